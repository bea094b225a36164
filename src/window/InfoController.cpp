/*
 * Builds and drives the article information dialog: three tab pages of fields, a message line and
 * a button row. openInfoPanel and openInfoPanelForImport fill the controls through reset, then
 * call begin, which creates a fresh session object and shows the panel. updateControls works out
 * again which controls can be changed whenever the edit state, the type or the mode changes. OK
 * runs validate, then either enters the hand entry built by entry or stores the difference between
 * the opened article and a copy filled by apply, and posts library notifications. A PubMed
 * re-fetch is started with the session object, which done destroys on every close.
 */
#include "window/InfoController.h"

#include "commands/CommandRegistry.h"
#include "library/PMIDLibrary.h"
#include "platform/CalendarDate.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/OlvaneNotifications.h"
#include "platform/Panels.h"
#include "platform/Settings.h"
#include "pubmed/PubMedXML.h"
#include "store/accessDB.h"
#include "window/ArticleController.h"
#include "window/WindowLog.h"

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Type strings: only pmid articles can be fetched again, and their copied PDFs sit in the paper
// folder itself, while User ones sit in its User subfolder.
const QString pmidType = QStringLiteral("pmid");
const QString userType = QStringLiteral("User");
// Marker for an article without a PDF; apply, entry and validate treat it like a cleared path
// field.
const QString noFile = QStringLiteral("none");

QLineEdit* lineEdit(const char* name, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

QPlainTextEdit* textView(const char* name, QWidget* parent)
{
    auto* view = new QPlainTextEdit(parent);
    view->setObjectName(QString::fromLatin1(name));
    // Tab moves the focus out of the text view instead of inserting a tab character, so the whole
    // panel can be crossed by keyboard.
    view->setTabChangesFocus(true);
    return view;
}

QPushButton* button(const QString& text, const char* name, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    // Without auto-default a focused button does not take over Return, so Return keeps going to
    // the OK button, which is set as default.
    b->setAutoDefault(false);
    return b;
}

// A field that only shows: read-only and looking so.
void showOnly(QLineEdit* edit)
{
    edit->setReadOnly(true);
    edit->setFrame(false);
}

} // namespace

InfoController::InfoController(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("infoPanel"));
    setWindowTitle(tr("Article Information"));
    // Blocks every other window of the program while shown; begin uses show rather than exec, so
    // the callers return at once.
    setWindowModality(Qt::ApplicationModal);
    buildLayout();
    // EditButton starts unchecked and UserImport false, so every field starts read-only.
    updateControls();
}

InfoController::~InfoController() = default;

void InfoController::buildLayout()
{
    pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("tabs"));
    pages->addTab(buildArticlePage(), tr("Article"));
    pages->addTab(buildTextPage(), tr("Abstract and Memo"));
    pages->addTab(buildFilePage(), tr("PDF File"));

    message = new QLabel(this);
    message->setObjectName(QStringLiteral("message"));
    message->setWordWrap(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages);
    layout->addWidget(message);
    layout->addWidget(buildButtons());
    resize(620, 520);
}

QWidget* InfoController::buildArticlePage()
{
    auto* page = new QWidget;
    Type = new QComboBox(page);
    Type->setObjectName(QStringLiteral("Type"));
    // Only the two known types are listed; reset adds any other type it meets.
    Type->addItems({pmidType, userType});
    jID = lineEdit("jID", page);
    OlvaneID = lineEdit("OlvaneID", page);
    // The library's unique number is never edited, not even for a hand entry: updateControls
    // leaves it out of the changeable fields.
    showOnly(OlvaneID);
    Author = lineEdit("Author", page);
    Title = lineEdit("Title", page);
    Journal = lineEdit("Journal", page);
    Year = lineEdit("Year", page);
    Volume = lineEdit("Volume", page);
    Number = lineEdit("Number", page);
    Page = lineEdit("Page", page);
    Author->setPlaceholderText(tr("Last name, initials, Last name, initials, …"));

    auto* key = new QHBoxLayout;
    key->addWidget(Type);
    key->addWidget(jID, 1);
    key->addWidget(new QLabel(tr("No."), page));
    key->addWidget(OlvaneID);

    auto* form = new QFormLayout(page);
    form->addRow(tr("ID:"), key);
    form->addRow(tr("Authors:"), Author);
    form->addRow(tr("Title:"), Title);
    form->addRow(tr("Journal:"), Journal);
    form->addRow(tr("Year:"), Year);
    form->addRow(tr("Volume:"), Volume);
    form->addRow(tr("Number:"), Number);
    form->addRow(tr("Pages:"), Page);

    // Setting the type, by reset or by the user during a hand entry, reruns updateControls,
    // because the re-fetch button shows only for pmid articles.
    connect(Type, &QComboBox::currentTextChanged, this, [this] { updateControls(); });
    return page;
}

QWidget* InfoController::buildTextPage()
{
    auto* page = new QWidget;
    Abstract = textView("Abstract", page);
    Memo = textView("Memo", page);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(tr("Abstract:"), page));
    layout->addWidget(Abstract, 3);
    layout->addWidget(new QLabel(tr("Memo:"), page));
    layout->addWidget(Memo, 1);
    return page;
}

QWidget* InfoController::buildFilePage()
{
    auto* page = new QWidget;
    FilePath = lineEdit("FilePath", page);
    openFileButton = button(tr("Choose…"), "openFileButton", page);
    FileSize = lineEdit("FileSize", page);
    LastModifiedDate = lineEdit("LastModifiedDate", page);
    SubmitDate = lineEdit("SubmitDate", page);
    // Size and modified date come from the file system through showFileAttributes, the import date
    // from the record; none of the three can be edited.
    for (QLineEdit* shown : {FileSize, LastModifiedDate, SubmitDate})
        showOnly(shown);

    auto* path = new QHBoxLayout;
    path->addWidget(FilePath, 1);
    path->addWidget(openFileButton);
    auto* form = new QFormLayout(page);
    form->addRow(tr("PDF file:"), path);
    form->addRow(tr("Size:"), FileSize);
    form->addRow(tr("Modified:"), LastModifiedDate);
    form->addRow(tr("Imported:"), SubmitDate);

    connect(openFileButton, &QPushButton::clicked, this, &InfoController::openFile);
    return page;
}

QWidget* InfoController::buildButtons()
{
    auto* row = new QWidget(this);
    EditButton = button(tr("Edit"), "EditButton", row);
    // The checked state is the edit mode itself: isEditing and updateControls read it, and each
    // toggle calls editable.
    EditButton->setCheckable(true);
    RefetchReloadButton = button(tr("Fetch Again from PubMed"), "RefetchReloadButton", row);
    QPushButton* cancel = button(tr("Cancel"), "cancelButton", row);
    QPushButton* ok = button(tr("OK"), "okButton", row);
    ok->setDefault(true);

    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(EditButton);
    layout->addWidget(RefetchReloadButton);
    layout->addStretch(1);
    layout->addWidget(cancel);
    layout->addWidget(ok);

    connect(EditButton, &QPushButton::toggled, this, &InfoController::editable);
    connect(RefetchReloadButton, &QPushButton::clicked, this, &InfoController::refetchAndReload);
    connect(cancel, &QPushButton::clicked, this, &InfoController::cancelAction);
    connect(ok, &QPushButton::clicked, this, &InfoController::okAction);
    return row;
}

void InfoController::setArticleController(ArticleController* articles)
{
    // The controller's request carries the article key, which goes straight to openInfoPanel.
    connect(articles, &ArticleController::infoRequested, this, &InfoController::openInfoPanel);
}

void InfoController::setCommands(CommandRegistry* commands)
{
    // The lambda drops the action's checked flag, so a hand entry from the menu opens with no PDF
    // path.
    connect(commands->action(Command::NewArticle), &QAction::triggered, this,
            [this] { openInfoPanelForImport(); });
}

QList<QLineEdit*> InfoController::textGroup() const
{
    return {Author, Title, Journal, Volume, Number, Year, Page};
}

bool InfoController::isEditing() const
{
    return EditButton->isChecked();
}

void InfoController::begin()
{
    // Each opening gets a new session object for a re-fetch to report to; assigning it destroys
    // any earlier one.
    session = std::make_unique<QObject>();
    refetching = false;
    message->clear();
    // The panel always opens on the Article page, whichever page was shown when it last closed.
    pages->setCurrentIndex(0);
    show();
    raise();
    activateWindow();
}

void InfoController::openInfoPanel(const ArticleKey& key)
{
    // Without a library there is nothing to read, so the panel stays closed.
    if (PMIDlib == nullptr)
        return;
    // The store is asked with a one-key list, and only the first record it returns is shown.
    const QList<ArticleRecord> records = PMIDlib->DB().articleInformationOfArticleIDs({key});
    if (records.isEmpty()) {
        Log::message(QStringLiteral("%1 %2 is not in the database; no information to show")
                         .arg(key.type, key.ID));
        return;
    }
    // UserImport must be set before reset, which uses it to choose between the stored path and an
    // empty one.
    UserImport = false;
    reset(ArticleInfo{records.first(), PMIDlib->DB().abstract(key)});
    EditButton->setChecked(false);
    // setChecked reaches editable only when the state actually changes, so updateControls is
    // called here in any case.
    updateControls();
    begin();
}

void InfoController::openInfoPanelForImport(const QString& path)
{
    if (PMIDlib == nullptr)
        return;
    UserImport = true;
    accessDB& db = PMIDlib->DB();
    ArticleInfo info;
    info.record.type = userType;
    // Both numbers are the current counters plus one, e.g. a current user ID of 41 proposes user
    // article 42; the ID field stays editable and validate checks it.
    info.record.ID = QString::number(db.currentUserID() + 1);
    info.record.OlvaneID = QString::number(db.currentUniqueID() + 1);
    reset(info);
    // FilePath is set after reset, which left openedPath empty in this mode, so any path given
    // here counts as a new PDF when OK is pressed.
    FilePath->setText(path);
    // A hand entry starts in edit mode, and updateControls hides the Edit button so it stays
    // there.
    EditButton->setChecked(true);
    updateControls();
    begin();
}

void InfoController::reset(const ArticleInfo& info)
{
    // This copy is the state before any edit: okAction passes it to the store as the old values,
    // and refetchAndReload takes the PMID from it.
    article = info;
    const ArticleRecord& record = info.record;
    Author->setText(record.authors);
    Title->setText(record.title);
    Journal->setText(record.journal);
    Year->setText(record.year);
    Volume->setText(record.volume);
    Number->setText(record.number);
    Page->setText(record.pages);
    Abstract->setPlainText(info.abstract);
    Memo->setPlainText(record.memo);
    jID->setText(record.ID);
    // A type the pop-up does not list yet (one chosen in an earlier version)
    // joins it, so that the article's own type shows.
    if (Type->findText(record.type, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
        Type->addItem(record.type);
    Type->setCurrentText(record.type);
    OlvaneID->setText(record.OlvaneID);
    SubmitDate->setText(record.submitDate);
    // For a hand entry openedPath is empty, so any path typed later differs from it; for a stored
    // article it is the shown path, e.g. with copying on, a pmid article stored as /d/a.pdf and a
    // paper folder P show P/a.pdf.
    openedPath = UserImport ? QString() : shownPath(record);
    FilePath->setText(openedPath);
    showFileAttributes(openedPath);
}

// Only the editable text fields go into the copy: type, ID and unique number stay as they were,
// and a path equal to openedPath leaves record.filepath untouched, so the shown paper-folder form
// of a path is not written back.
void InfoController::apply(ArticleInfo& info) const
{
    ArticleRecord& record = info.record;
    record.authors = Author->text();
    record.title = Title->text();
    record.journal = Journal->text();
    record.year = Year->text();
    record.volume = Volume->text();
    record.number = Number->text();
    record.pages = Page->text();
    record.memo = Memo->toPlainText();
    info.abstract = Abstract->toPlainText();
    // The path as shown stands for the stored one; a cleared field or "none"
    // takes the PDF away; anything else is a new PDF.
    const QString path = FilePath->text().trimmed();
    if (path != openedPath)
        record.filepath = path.isEmpty() ? noFile : path;
}

// Builds the hand entry from the controls; unlike apply it always carries the path, with none for
// an empty field.
UserArticleEntry InfoController::entry() const
{
    UserArticleEntry entry;
    entry.uniqueID = OlvaneID->text();
    entry.authors = Author->text();
    entry.title = Title->text();
    entry.journal = Journal->text();
    entry.year = Year->text();
    entry.volume = Volume->text();
    entry.number = Number->text();
    entry.pages = Page->text();
    entry.type = Type->currentText();
    // An ID the check rejects is passed as typed, but okAction only gets here after validate has
    // refused any such ID.
    entry.id = ArticleEdits::checkedID(jID->text()).value_or(jID->text());
    const QString path = FilePath->text().trimmed();
    entry.PDFpath = path.isEmpty() ? noFile : path;
    entry.memo = Memo->toPlainText();
    entry.abstract = Abstract->toPlainText();
    return entry;
}

// Returns the first refusal found, in this order: a new PDF path that is not a file; then, only
// for hand entries, missing authors, journal or year, an ID the check rejects, and a type and ID
// the library already holds.
QString InfoController::validate() const
{
    const QString path = FilePath->text().trimmed();
    // A new PDF is a path other than the opened one that is neither empty nor none; e.g. an
    // unchanged shown path P/a.pdf is not checked again even if the file has gone.
    const bool newPDF = path != openedPath && !path.isEmpty() && path != noFile;
    if (newPDF && !QFileInfo(path).isFile())
        return tr("The PDF file %1 does not exist.").arg(path);
    if (!UserImport)
        return QString();

    if (Author->text().trimmed().isEmpty() || Journal->text().trimmed().isEmpty() ||
        Year->text().trimmed().isEmpty())
        return tr("A new article needs its authors, journal and year.");
    QString why;
    const auto id = ArticleEdits::checkedID(jID->text(), &why);
    if (!id)
        return why;
    const ArticleKey key{Type->currentText(), *id};
    if (PMIDlib != nullptr && PMIDlib->haveArticle(key)) {
        const QList<ArticleRecord> held = PMIDlib->DB().articleInformationOfArticleIDs({key});
        // The held article's title, when the store returns it, is quoted in the refusal so that
        // the user sees which article owns the ID.
        const QString title = held.isEmpty() ? QString() : held.first().title;
        return tr("The library already holds the %1 article %2%3. Give the new article another ID.")
            .arg(key.type, key.ID,
                 title.isEmpty() ? QString() : QStringLiteral(", \"%1\"").arg(title));
    }
    return QString();
}

// Called by the button's toggle and by other code; a direct call with a new state re-enters
// through toggled, so updateControls then runs twice.
void InfoController::editable(bool on)
{
    if (EditButton->isChecked() != on)
        EditButton->setChecked(on);
    updateControls();
}

void InfoController::updateControls()
{
    const bool editing = EditButton->isChecked();
    // Fields that can be changed look like fields; the others like text.
    QList<QLineEdit*> changeable = textGroup();
    changeable.append(FilePath);
    for (QLineEdit* field : std::as_const(changeable)) {
        field->setReadOnly(!editing);
        field->setFrame(editing);
    }
    Abstract->setReadOnly(!editing);
    // The key of a stored article stays: favorites lists and the library
    // file name the article by it.
    Type->setEnabled(UserImport);
    jID->setReadOnly(!UserImport);
    jID->setFrame(UserImport);
    // A hand entry is always in edit mode, so its Edit button is hidden.
    EditButton->setVisible(!UserImport);
    openFileButton->setVisible(editing);
    // A re-fetch is offered only while a stored pmid article is being edited, and the button is
    // disabled while one runs.
    RefetchReloadButton->setVisible(editing && !UserImport && Type->currentText() == pmidType);
    RefetchReloadButton->setEnabled(!refetching);
}

QString InfoController::shownPath(const ArticleRecord& record)
{
    // Empty and none both show as none. With copying off the stored path shows as it is; with it
    // on only the file name is kept under the paper folder, e.g. a User article stored as /d/x.pdf
    // and a folder P give P/User/x.pdf.
    if (record.filepath.isEmpty() || record.filepath == noFile)
        return noFile;
    if (!Settings::copyPDFtoFolder.read())
        return record.filepath;
    const QString folder = Settings::paperFolder.read();
    const QString name = QFileInfo(record.filepath).fileName();
    return record.type == pmidType ? QStringLiteral("%1/%2").arg(folder, name)
                                   : QStringLiteral("%1/User/%2").arg(folder, name);
}

void InfoController::showFileAttributes(const QString& path)
{
    FileSize->clear();
    LastModifiedDate->clear();
    if (path.isEmpty() || path == noFile)
        return;
    const QFileInfo file(path); // follows links
    // A missing file leaves both fields empty and is only logged.
    if (!file.exists()) {
        Log::message(QStringLiteral("file is not found."));
        return;
    }
    FileSize->setText(tr("%1 byte").arg(file.size()));
    LastModifiedDate->setText(CalendarDate::description(file.lastModified()));
}

void InfoController::openFile()
{
    FilePanelRequest request;
    request.title = tr("Choose the article's PDF");
    request.directory = Settings::paperFolder.read();
    request.fileTypes = {QStringLiteral("pdf")};
    const QStringList chosen = Panels::shared().runOpenPanel(request);
    // An empty list means the choice was cancelled; the field then keeps its text.
    if (!chosen.isEmpty()) {
        FilePath->setText(chosen.first());
        showFileAttributes(chosen.first());
    }
}

void InfoController::refetchAndReload()
{
    // The PMID is the ID of the article as opened, not the text in the jID field.
    const QString pmid = article.record.ID;
    // Nothing starts with the panel closed, that is without a session, or while a fetch runs;
    // refetching also disables the button through updateControls.
    if (PMIDlib == nullptr || pmid.isEmpty() || refetching || !session)
        return;
    refetching = true;
    updateControls();
    message->setText(tr("Fetching PubMed article %1 again…").arg(pmid));
    // The session object goes with the callback, and reloadInfo handles whatever the fetch ends
    // with.
    ArticleRefetch::start(*PMIDlib, pmid, session.get(),
                          [this](ArticleRefetch::Result result) { reloadInfo(result); });
}

void InfoController::reloadInfo(const ArticleRefetch::Result& result)
{
    using Outcome = ArticleRefetch::Result::Outcome;
    // The button is enabled again before the outcome is shown, whatever the outcome is.
    refetching = false;
    updateControls();
    const QString kept = tr("The fields and the cached record are kept as they were.");
    switch (result.outcome) {
    // Only the controls change, while article keeps the old record, so OK writes the fetched
    // values through apply and the store like a hand edit; the memo is left as it is.
    case Outcome::Replaced: {
        const PubMedXML& reader = *result.reader;
        Author->setText(reader.authorsAsString());
        Title->setText(reader.title());
        Journal->setText(reader.journal());
        Volume->setText(reader.volume());
        Number->setText(reader.number());
        Page->setText(reader.pages());
        Year->setText(reader.year());
        Abstract->setPlainText(reader.abstract());
        message->setText(tr("Fetched again from PubMed; OK stores the new record."));
        break;
    }
    case Outcome::NetworkFailure:
        // The client has shown its network alert already.
        message->setText(result.why + u' ' + kept);
        break;
    // These outcomes are reported both in the message line and in a warning alert.
    case Outcome::NotInReply:
    case Outcome::NotSaved:
        message->setText(result.why + u' ' + kept);
        tell(tr("The article was not fetched again."), result.why + u' ' + kept);
        break;
    }
    qCDebug(lcWindow) << "re-fetch of" << article.record.ID << "ended:" << int(result.outcome);
    // Emitted for every outcome, after the controls and message have been updated.
    Q_EMIT refetchFinished(result.outcome);
}

void InfoController::tell(const QString& text, const QString& why)
{
    Panels::tell(Alert::Style::Warning, text, why);
}

void InfoController::okAction()
{
    // Without a session the panel is not open, so OK does nothing.
    if (PMIDlib == nullptr || !session)
        return;
    const QString refusal = validate();
    // A refusal keeps the panel open, with the reason both in the message line and in an alert.
    if (!refusal.isEmpty()) {
        message->setText(refusal);
        tell(UserImport ? tr("The article cannot be added.") : tr("The changes cannot be stored."),
             refusal);
        return;
    }
    auto& center = NotificationCenter::defaultCenter();
    QString why;
    if (UserImport) {
        // A failed entry leaves the panel open and posts nothing.
        if (!ArticleEdits::enter(*PMIDlib, entry(), &why)) {
            tell(tr("The article cannot be added."), why);
            return;
        }
        // The import notice is marked single in its userInfo, then the library is told to update.
        center.post(OlvaneNotifications::importArticleDone, QVariant(),
                    {{QStringLiteral("userInfo"), QStringLiteral("single")}});
        center.post(OlvaneNotifications::updateLibrary);
    } else {
        // The opened article is the state before, the filled copy the state after; the store
        // compares them and reports whether it wrote anything.
        ArticleInfo after = article;
        apply(after);
        switch (ArticleEdits::store(*PMIDlib, article, after, &why)) {
        case ArticleEdits::Stored::Failed:
            tell(tr("The changes cannot be stored."),
                 tr("The database could not be written (%1). Nothing was changed.").arg(why));
            return;
        case ArticleEdits::Stored::Written: {
            const ArticleRecord& a = article.record;
            const ArticleRecord& b = after.record;
            // updateLibrary is posted only when authors, journal or year changed; openSource
            // follows every write.
            if (a.authors != b.authors || a.journal != b.journal || a.year != b.year)
                center.post(OlvaneNotifications::updateLibrary);
            center.post(OlvaneNotifications::openSource);
            break;
        }
        // When nothing differed, the panel just closes without notifications.
        case ArticleEdits::Stored::Nothing:
            break;
        }
    }
    accept();
}

void InfoController::cancelAction()
{
    reject();
}

// OK, Cancel and Escape all close through here; Edit is turned off so that the next opening starts
// read-only.
void InfoController::done(int result)
{
    // Ends a re-fetch still under way: its answer is not wanted any more.
    session.reset();
    refetching = false;
    EditButton->setChecked(false);
    QDialog::done(result);
}
