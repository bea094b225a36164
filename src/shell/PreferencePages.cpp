/*
 * Builds the four tabs of the preferences panel and moves settings between their controls and
 * UserDefaults. Each page's load fills its controls from the stored values, putting a fallback in
 * place when nothing usable is stored; values collects what the controls now show as a map from
 * key name to value. The shared changed and save walk only that map, so a key a page leaves out of
 * values is neither compared nor written. LibraryPage's two folder fields are such keys: they are
 * read through preferenceFolder and paperFolder instead.
 */
#include "PreferencePages.h"

#include "platform/ArchivedColor.h"
#include "platform/Panels.h"
#include "platform/Settings.h"
#include "platform/UserDefaults.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Spin boxes yield an int; this wraps the number as a qint64 QVariant so the stored value carries
// the 64-bit type of the keys it is written to.
QVariant int64(qint64 value)
{
    return QVariant::fromValue(value);
}

// An emptied field removes its key (an invalid value) rather than storing "".
QVariant textOrNone(const QString& text)
{
    // Whitespace counts as empty: a field holding only spaces yields an invalid QVariant, and
    // other text is stored without its outer spaces.
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? QVariant() : QVariant(trimmed);
}

QCheckBox* checkBox(const QString& key, const QString& text, QWidget* parent)
{
    // The object name is the key's name, which SearchPage and PubMedPage later use to read and
    // write the box's setting.
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(key);
    return box;
}

QSpinBox* numberField(const QString& key, int minimum, int maximum, QWidget* parent)
{
    auto* field = new QSpinBox(parent);
    field->setObjectName(key);
    field->setRange(minimum, maximum);
    return field;
}

// Selects the item with `text`, adding it when the list lacks it.
void selectText(QComboBox* box, const QString& text)
{
    // When the stored text is missing from the list it is appended and selected, so the control
    // shows what is stored rather than the first item; on a later load findText finds it and no
    // duplicate is added.
    int index = box->findText(text);
    if (index < 0) {
        box->addItem(text);
        index = box->count() - 1;
    }
    box->setCurrentIndex(index);
}

QString homeFolder(const QString& below)
{
    // Joined by plain concatenation with no separator added, so `below` carries its own leading
    // separator.
    return QDir::homePath() + below;
}

// The sort choices: the title shown, the article table column stored.
const QList<std::pair<const char*, QString>>& sortColumns()
{
    // Built once on first use; the titles stay untranslated here and go through tr where the items
    // are added, while the column is kept as item data and is what gets stored.
    static const QList<std::pair<const char*, QString>> columns{
        {"Author", QStringLiteral("author")},
        {"Title", QStringLiteral("title")},
        {"Journal", QStringLiteral("journal")},
        {"Page", QStringLiteral("pages")},
        {"Year", QStringLiteral("year")},
        {"Volume", QStringLiteral("volume")},
        {"Import Date", QStringLiteral("submitDate")},
        {"Mark", QStringLiteral("mark")},
    };
    return columns;
}

} // namespace

// ---- PreferencePage

bool PreferencePage::changed(const UserDefaults& defaults) const
{
    // Returns true at the first key whose stored value differs from the shown one; keys that
    // values does not return never count as a change.
    const QVariantMap shown = values();
    for (auto it = shown.cbegin(); it != shown.cend(); ++it) {
        if (defaults.objectForKey(it.key()) != it.value())
            return true;
    }
    return false;
}

void PreferencePage::save(UserDefaults& defaults) const
{
    const QVariantMap shown = values();
    // Every key of values is written, unchanged ones included.
    for (auto it = shown.cbegin(); it != shown.cend(); ++it)
        defaults.setObject(it.value(), it.key());
}

// ---- ColorWell

ColorWell::ColorWell(QWidget* parent) : QToolButton(parent)
{
    setFixedSize(44, 22);
    // The dialog opens at the current colour; a cancelled dialog yields an invalid colour and
    // choosing the same colour is ignored, so colorChosen fires only on a real change.
    connect(this, &QToolButton::clicked, this, [this] {
        const QColor chosen = QColorDialog::getColor(shown, this);
        if (chosen.isValid() && chosen != shown) {
            setColor(chosen);
            Q_EMIT colorChosen(chosen);
        }
    });
}

void ColorWell::setColor(const QColor& color)
{
    shown = color;
    // HexArgb keeps the alpha channel in the stylesheet; `shown` is what color() returns and where
    // the next dialog starts.
    setStyleSheet(QStringLiteral("QToolButton { background: %1; border: 1px solid palette(mid); }")
                      .arg(color.name(QColor::HexArgb)));
}

// ---- LibraryPage

LibraryPage::LibraryPage(QWidget* parent)
    : PreferencePage(parent), OlvaneFolder(new QLineEdit(this)),
      paperFolderField(new QLineEdit(this)),
      copyPDFFile(checkBox(Settings::copyPDFtoFolder.name,
                           tr("Copy imported PDF files into the paper folder"), this)),
      DisplayLibrary(new QComboBox(this)),
      isLimit(checkBox(Settings::isLimitDisplayArticle.name, tr("Show at most"), this)),
      isLimitMaxNumber(
          numberField(Settings::isLimitMaxNumber.name, 1, std::numeric_limits<int>::max(), this)),
      sortBy(new QComboBox(this)), orderBy(new QComboBox(this))
{
    // The folder fields must carry their key names before folderRow runs below, because it names
    // the buttons after them.
    OlvaneFolder->setObjectName(Settings::preferenceDir.name);
    paperFolderField->setObjectName(Settings::paperFolder.name);
    DisplayLibrary->setObjectName(Settings::DisplayOfLibrary.name);
    // The order matters: load selects index 0 for showAllInLibrary and index 1 for anything else.
    DisplayLibrary->addItems({Settings::showAllInLibrary, Settings::showRecentArticles});
    sortBy->setObjectName(Settings::sortBy.name);
    // The column name is the item's data, and values stores that data rather than the translated
    // title.
    for (const auto& [title, column] : sortColumns())
        sortBy->addItem(tr(title), column);
    orderBy->setObjectName(Settings::orderBy.name);
    // load maps "DESC" to index 1 and everything else to index 0, so this order must stay.
    orderBy->addItems({QStringLiteral("ASC"), QStringLiteral("DESC")});
    isLimitMaxNumber->setSuffix(tr(" articles"));
    // The number field is shown only while the box is checked; load sets the visibility again
    // itself because setChecked with an unchanged state emits no toggled.
    connect(isLimit, &QCheckBox::toggled, isLimitMaxNumber, &QWidget::setVisible);

    auto* folders = new QGroupBox(tr("Folders"), this);
    auto* folderForm = new QFormLayout(folders);
    folderForm->addRow(tr("Library folder:"),
                       folderRow(OlvaneFolder, homeFolder(Settings::preferenceDirBelowHome)));
    folderForm->addRow(
        tr("Paper folder:"),
        folderRow(paperFolderField, homeFolder(Settings::preferenceDirBelowHome +
                                               Settings::paperFolderBelowPreferenceDir)));
    folderForm->addRow(copyPDFFile);

    auto* list = new QGroupBox(tr("Article list"), this);
    auto* listForm = new QFormLayout(list);
    listForm->addRow(tr("The library shows:"), DisplayLibrary);
    auto* limit = new QHBoxLayout;
    limit->addWidget(isLimit);
    limit->addWidget(isLimitMaxNumber);
    limit->addStretch();
    listForm->addRow(limit);
    auto* order = new QHBoxLayout;
    order->addWidget(sortBy);
    order->addWidget(orderBy);
    order->addStretch();
    listForm->addRow(tr("Sort by:"), order);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(folders);
    layout->addWidget(list);
    layout->addStretch();
}

// Returns a row of the field and its two buttons; the buttons are named after the field's object
// name with "Choose" or "Default" appended.
QWidget* LibraryPage::folderRow(QLineEdit* field, const QString& defaultPath)
{
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* choose = new QPushButton(tr("Choose..."), row);
    choose->setObjectName(field->objectName() + QStringLiteral("Choose"));
    auto* reset = new QPushButton(tr("Default"), row);
    reset->setObjectName(field->objectName() + QStringLiteral("Default"));
    layout->addWidget(field, 1);
    layout->addWidget(choose);
    layout->addWidget(reset);
    field->setMinimumWidth(320);
    // The chooser opens at the home folder; a cancelled panel returns an empty list and leaves the
    // field as it was, otherwise the first folder chosen is written in cleaned form.
    connect(choose, &QPushButton::clicked, this, [field] {
        FilePanelRequest request;
        request.title = tr("Choose a folder");
        request.directory = QDir::homePath();
        request.chooseDirectories = true;
        request.chooseFiles = false;
        const QStringList chosen = Panels::shared().runOpenPanel(request);
        if (!chosen.isEmpty())
            field->setText(QDir::cleanPath(chosen.first()));
    });
    // defaultPath is captured by value, so the button keeps resetting to the path given when the
    // row was built.
    connect(reset, &QPushButton::clicked, this,
            [field, defaultPath] { field->setText(defaultPath); });
    return row;
}

void LibraryPage::load(const UserDefaults& defaults)
{
    const QString folder = Settings::preferenceDir.read(defaults);
    // Nothing stored shows the default library folder below the home folder.
    OlvaneFolder->setText(folder.isEmpty() ? homeFolder(Settings::preferenceDirBelowHome) : folder);
    const QString papers = Settings::paperFolder.read(defaults);
    paperFolderField->setText(papers.isEmpty() ? homeFolder(Settings::preferenceDirBelowHome +
                                                            Settings::paperFolderBelowPreferenceDir)
                                               : papers);
    // Checked when the key was never stored; otherwise the stored flag decides.
    copyPDFFile->setChecked(!Settings::copyPDFtoFolder.isStored(defaults) ||
                            Settings::copyPDFtoFolder.read(defaults));
    // What the library shows now: anything but "All in Library" (nothing
    // stored too) shows the recent articles.
    DisplayLibrary->setCurrentIndex(
        Settings::DisplayOfLibrary.read(defaults) == Settings::showAllInLibrary ? 0 : 1);
    isLimit->setChecked(Settings::isLimitDisplayArticle.read(defaults));
    // Set here as well, since toggled does not fire when the checked state does not change.
    isLimitMaxNumber->setVisible(isLimit->isChecked());
    const qint64 limit = Settings::isLimitMaxNumber.read(defaults);
    // An unstored key or a stored value of 0 or less shows 100; a stored 5000000000 is cut to the
    // spin box maximum so it fits in an int.
    isLimitMaxNumber->setValue(Settings::isLimitMaxNumber.isStored(defaults) && limit > 0
                                   ? int(std::min<qint64>(limit, isLimitMaxNumber->maximum()))
                                   : 100);
    // A stored column missing from the list leaves the current selection alone, which on the first
    // load is the first item.
    const int sortIndex = sortBy->findData(Settings::sortBy.read(defaults));
    if (sortIndex >= 0)
        sortBy->setCurrentIndex(sortIndex);
    // Only the exact text "DESC" selects descending.
    orderBy->setCurrentIndex(Settings::orderBy.read(defaults) == u"DESC" ? 1 : 0);
}

QVariantMap LibraryPage::values() const
{
    // The library display is stored as the combo box text, which is one of the two Settings
    // strings added in the constructor.
    return {
        {Settings::copyPDFtoFolder.name, copyPDFFile->isChecked()},
        {Settings::DisplayOfLibrary.name, DisplayLibrary->currentText()},
        {Settings::isLimitDisplayArticle.name, isLimit->isChecked()},
        {Settings::isLimitMaxNumber.name, int64(isLimitMaxNumber->value())},
        {Settings::sortBy.name, sortBy->currentData().toString()},
        {Settings::orderBy.name, orderBy->currentText()},
    };
}

QString LibraryPage::preferenceFolder() const
{
    // Surrounding spaces are dropped and the path is cleaned, so "/a/b/ " comes back as "/a/b".
    return QDir::cleanPath(OlvaneFolder->text().trimmed());
}

QString LibraryPage::paperFolder() const
{
    return QDir::cleanPath(paperFolderField->text().trimmed());
}

// ---- AppearancePage

namespace {

// References to the Settings keys of one view together with its row title, which is translated
// where it is shown.
struct ViewKeys
{
    const char* title;
    const Settings::Key<QString>& font;
    const Settings::Key<double>& size;
};

// The loops of AppearancePage count exactly three views, in this order.
const ViewKeys viewKeys[3] = {
    {"Source list:", Settings::fontType, Settings::fontSize},
    {"Article list and abstract:", Settings::ArticleViewFontType, Settings::ArticleViewFontSize},
    {"Author and journal browser:", Settings::JournalAuthorViewFontType,
     Settings::JournalAuthorViewFontSize},
};

// The "textColors" entries, in the order of the wells.
const char* const colorEntries[4] = {"PubMedPDF", "PubMed", "UserPDF", "User"};

// The colour a row of each kind has while the user has chosen none.
QColor unchosenColor(int well)
{
    const QPalette palette = QApplication::palette();
    // Even wells (the two kinds with a PDF) get the palette's text colour; odd wells (without a
    // PDF) get its placeholder colour.
    return well % 2 == 0 ? palette.color(QPalette::Text) : palette.color(QPalette::PlaceholderText);
}

} // namespace

AppearancePage::AppearancePage(QWidget* parent)
    : PreferencePage(parent), drawerSide(new QRadioButton(tr("Side"), this)),
      drawerBottom(new QRadioButton(tr("Bottom"), this))
{
    auto* fonts = new QGroupBox(tr("Fonts"), this);
    auto* fontForm = new QFormLayout(fonts);
    for (int i = 0; i < 3; ++i) {
        View& view = views[i];
        view.font = new QComboBox(fonts);
        view.font->setObjectName(viewKeys[i].font.name);
        view.font->addItems({QStringLiteral("Times"), QStringLiteral("Gill Sans"),
                             QStringLiteral("Chalkboard"), QStringLiteral("Lucida Grande")});
        view.size = new QComboBox(fonts);
        view.size->setObjectName(viewKeys[i].size.name);
        view.size->addItems({QStringLiteral("11"), QStringLiteral("12"), QStringLiteral("13"),
                             QStringLiteral("14")});
        // activated fires only on a choice by the user, so heldSize keeps a fractional stored size
        // such as 12.5 (shown as "12") until the user picks a size.
        connect(view.size, &QComboBox::activated, this,
                [this, i] { views[i].heldSize = views[i].size->currentText().toDouble(); });
        auto* row = new QHBoxLayout;
        row->addWidget(view.font, 1);
        row->addWidget(view.size);
        fontForm->addRow(tr(viewKeys[i].title), row);
    }

    auto* drawer = new QGroupBox(tr("Abstract drawer opens at the"), this);
    auto* drawerRow = new QHBoxLayout(drawer);
    // Both buttons show the same key, so each gets the key name with its own suffix.
    drawerSide->setObjectName(Settings::drawerPosition.name + QStringLiteral(".side"));
    drawerBottom->setObjectName(Settings::drawerPosition.name + QStringLiteral(".bottom"));
    drawerRow->addWidget(drawerSide);
    drawerRow->addWidget(drawerBottom);
    drawerRow->addStretch();
    // The group keeps the two buttons exclusive.
    auto* edges = new QButtonGroup(this);
    edges->addButton(drawerSide);
    edges->addButton(drawerBottom);

    auto* colors = new QGroupBox(tr("Article row colours"), this);
    auto* colorForm = new QFormLayout(colors);
    const char* const labels[4] = {"PubMed article with PDF:", "PubMed article without PDF:",
                                   "User article with PDF:", "User article without PDF:"};
    for (int i = 0; i < 4; ++i) {
        wells[i] = new ColorWell(colors);
        // The wells are named after the key and the entry, with a dot between.
        wells[i]->setObjectName(Settings::textColors.name + u'.' + QLatin1String(colorEntries[i]));
        // Choosing any one colour marks all four to be stored.
        connect(wells[i], &ColorWell::colorChosen, this, [this] { colorsStored = true; });
        colorForm->addRow(tr(labels[i]), wells[i]);
    }

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fonts);
    layout->addWidget(drawer);
    layout->addWidget(colors);
    layout->addStretch();
}

void AppearancePage::load(const UserDefaults& defaults)
{
    for (int i = 0; i < 3; ++i) {
        View& view = views[i];
        const double size = viewKeys[i].size.read(defaults);
        // A stored size of 0 is taken as 12.
        view.heldSize = size == 0 ? 12 : size;
        // The shown size drops the fraction: a stored 12.5 selects "12" while heldSize keeps 12.5.
        selectText(view.size, QString::number(int(view.heldSize)));
        const QString font = viewKeys[i].font.read(defaults);
        // An empty font name selects "Geneva", which selectText appends because the list lacks it.
        selectText(view.font, font.isEmpty() ? QStringLiteral("Geneva") : font);
    }
    (Settings::drawerPosition.read(defaults) == Settings::drawerOnSide ? drawerSide : drawerBottom)
        ->setChecked(true);
    const QVariantMap stored = Settings::textColors.read(defaults);
    // Reset on every load, so a colour chosen before a cancel no longer counts.
    colorsStored = Settings::textColors.isStored(defaults);
    for (int i = 0; i < 4; ++i) {
        // An entry that is missing or cannot be turned back into a colour shows the palette colour
        // for that kind of row.
        wells[i]->setColor(unarchiveColor(stored.value(QLatin1String(colorEntries[i])))
                               .value_or(unchosenColor(i)));
    }
}

QVariantMap AppearancePage::values() const
{
    QVariantMap shown;
    for (int i = 0; i < 3; ++i) {
        shown.insert(viewKeys[i].font.name, views[i].font->currentText());
        // The size stored is heldSize, not the combo box text, so an untouched fractional size is
        // kept.
        shown.insert(viewKeys[i].size.name, views[i].heldSize);
    }
    shown.insert(Settings::drawerPosition.name,
                 drawerSide->isChecked() ? Settings::drawerOnSide : Settings::drawerAtBottom);
    // Colours the user never chose stay unstored, so that rows keep
    // following the desktop's palette.
    if (colorsStored) {
        QVariantMap colors;
        for (int i = 0; i < 4; ++i)
            colors.insert(QLatin1String(colorEntries[i]), archiveColor(wells[i]->color()));
        shown.insert(Settings::textColors.name, colors);
    }
    return shown;
}

// ---- SearchPage

namespace {

// A check box's key and its untranslated label.
struct BoxKey
{
    const Settings::Key<bool>& key;
    const char* text;
};

const BoxKey searchBoxes[] = {
    {Settings::searchAuthor, "Authors"},  {Settings::searchTitle, "Title"},
    {Settings::searchJournal, "Journal"}, {Settings::searchVolume, "Volume"},
    {Settings::searchPage, "Pages"},      {Settings::searchNumber, "Issue number"},
    {Settings::searchYear, "Year"},       {Settings::searchAbstract, "Abstract"},
    {Settings::searchMemo, "Memo"},
};

const BoxKey pubmedBoxes[] = {
    {Settings::automaticallyDownload, "Save PDF files offered by a web page without asking"},
    {Settings::automaticallyImport, "Import downloaded PDF files without asking"},
    {Settings::autofillYear, "Fill in the current year in the PubMed search"},
};

} // namespace

SearchPage::SearchPage(QWidget* parent) : PreferencePage(parent)
{
    auto* layout = new QVBoxLayout(this);
    auto* incremental = checkBox(Settings::incrementalSearch.name,
                                 tr("Search while typing, not only on Return"), this);
    // The incremental box sits in the same list as the field boxes, so load and values handle all
    // of them alike through their object names.
    boxes.append(incremental);
    layout->addWidget(incremental);
    auto* fields = new QGroupBox(tr("Besides the article ID, a search looks in"), this);
    auto* grid = new QGridLayout(fields);
    int n = 0;
    for (const BoxKey& box : searchBoxes) {
        auto* check = checkBox(box.key.name, tr(box.text), fields);
        boxes.append(check);
        // Three columns: the fifth box (n = 4) goes to row 1, column 1.
        grid->addWidget(check, n / 3, n % 3);
        ++n;
    }
    layout->addWidget(fields);
    layout->addStretch();
}

void SearchPage::load(const UserDefaults& defaults)
{
    for (QCheckBox* box : std::as_const(boxes))
        box->setChecked(defaults.boolForKey(box->objectName()));
}

QVariantMap SearchPage::values() const
{
    QVariantMap shown;
    for (const QCheckBox* box : boxes)
        shown.insert(box->objectName(), box->isChecked());
    return shown;
}

// ---- PubMedPage

PubMedPage::PubMedPage(QWidget* parent)
    : PreferencePage(parent),
      waitTimeForPubmed(numberField(Settings::waitTimeForPubmed.name, 1, 3600, this)),
      numberOfResultOFWarning(
          numberField(Settings::numberOfResultOFWarning.name, 1, 1000000, this)),
      pubmedEmail(new QLineEdit(this)), pubmedAPIKey(new QLineEdit(this))
{
    // The number fields get their ranges where they are created: 1 to 3600 seconds and 1 to
    // 1000000 results.
    waitTimeForPubmed->setSuffix(tr(" s"));
    pubmedEmail->setObjectName(Settings::pubmedEmail.name);
    pubmedEmail->setPlaceholderText(tr("you@example.org"));
    pubmedAPIKey->setObjectName(Settings::pubmedAPIKey.name);

    auto* account = new QGroupBox(tr("Sent with every request to NCBI"), this);
    auto* accountForm = new QFormLayout(account);
    accountForm->addRow(tr("E-mail address:"), pubmedEmail);
    accountForm->addRow(tr("API key:"), pubmedAPIKey);

    auto* requests = new QGroupBox(tr("Requests and results"), this);
    auto* requestForm = new QFormLayout(requests);
    requestForm->addRow(tr("Pause between requests of an import:"), waitTimeForPubmed);
    requestForm->addRow(tr("Ask before showing more results than:"), numberOfResultOFWarning);
    for (const BoxKey& box : pubmedBoxes) {
        auto* check = checkBox(box.key.name, tr(box.text), requests);
        boxes.append(check);
        requestForm->addRow(check);
    }

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(account);
    layout->addWidget(requests);
    layout->addStretch();
}

void PubMedPage::load(const UserDefaults& defaults)
{
    // A stored 0 stands for no choice: the start-up default.
    const qint64 wait = Settings::waitTimeForPubmed.read(defaults);
    // A stored 7200 is cut to 3600; 0 or less falls back to the key's start-up default.
    waitTimeForPubmed->setValue(wait > 0 ? int(std::min<qint64>(wait, 3600))
                                         : int(*Settings::waitTimeForPubmed.startupDefault));
    const qint64 warning = Settings::numberOfResultOFWarning.read(defaults);
    numberOfResultOFWarning->setValue(warning > 0
                                          ? int(std::min<qint64>(warning, 1000000))
                                          : int(*Settings::numberOfResultOFWarning.startupDefault));
    for (QCheckBox* box : std::as_const(boxes))
        box->setChecked(defaults.boolForKey(box->objectName()));
    pubmedEmail->setText(Settings::pubmedEmail.read(defaults));
    pubmedAPIKey->setText(Settings::pubmedAPIKey.read(defaults));
}

QVariantMap PubMedPage::values() const
{
    // An emptied e-mail or API key field gives an invalid value through textOrNone.
    QVariantMap shown{
        {Settings::waitTimeForPubmed.name, int64(waitTimeForPubmed->value())},
        {Settings::numberOfResultOFWarning.name, int64(numberOfResultOFWarning->value())},
        {Settings::pubmedEmail.name, textOrNone(pubmedEmail->text())},
        {Settings::pubmedAPIKey.name, textOrNone(pubmedAPIKey->text())},
    };
    for (const QCheckBox* box : boxes)
        shown.insert(box->objectName(), box->isChecked());
    return shown;
}
