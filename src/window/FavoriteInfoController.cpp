/*
 * A modal dialog for editing citation styles and formatting a favourite list's articles with them.
 * The left side lists styles from a FormatStyleModel. The right side holds
 * FormatStyles::contentCount rows, each a content pop-up and a separator field, which format()
 * flattens into one list. Selecting a style loads its format into the controls, and user edits to
 * the controls are written back into the selected style. openInfoPanel gathers citation records
 * for the list's articles, Reformat renders them into the references text and Copy puts that text
 * on the clipboard. awakeFromNib, guarded to run once, loads the stored styles and saves them when
 * the application is about to terminate.
 */
#include "window/FavoriteInfoController.h"

#include "citation/CitationSource.h"
#include "citation/FormatStyleModel.h"
#include "library/MyFavorite.h"
#include "library/PMIDLibrary.h"
#include "platform/ApplicationNotifications.h"
#include "platform/NotificationCenter.h"
#include "platform/Settings.h"
#include "store/accessDB.h"
#include "window/WindowLog.h"

#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Selects the pop-up item titled `title`, adding it when the pop-up has none
// (a style file may name a record key the list does not offer).
void selectTitle(QComboBox* popUp, const QString& title)
{
    // The match is exact and case-sensitive, so a title differing only in case is added as a new
    // item.
    int index = popUp->findText(title, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0) {
        // Appended items go at the end, so their index is count − 1.
        popUp->addItem(title);
        index = popUp->count() - 1;
    }
    popUp->setCurrentIndex(index);
}

QPushButton* namedButton(const QString& text, const QString& name)
{
    auto* button = new QPushButton(text);
    button->setObjectName(name);
    // With autoDefault off, these buttons never become the default button that Return presses.
    button->setAutoDefault(false);
    return button;
}

} // namespace

FavoriteInfoController::FavoriteInfoController(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("favoriteInfoPanel"));
    setWindowTitle(tr("Citation Styles"));
    setWindowModality(Qt::ApplicationModal);
    // The model is created before buildLayout because the style table is bound to it there.
    formatStyle = new FormatStyleModel(this);
    buildLayout();
}

FavoriteInfoController::~FavoriteInfoController() = default;

void FavoriteInfoController::buildLayout()
{
    styleView = new QTableView;
    styleView->setObjectName(QStringLiteral("styleTable"));
    styleView->setModel(formatStyle);
    styleView->setSelectionBehavior(QAbstractItemView::SelectRows);
    styleView->setSelectionMode(QAbstractItemView::SingleSelection);
    // Style names are edited in place; add() opens this editor for a new style.
    styleView->setEditTriggers(QAbstractItemView::DoubleClicked |
                               QAbstractItemView::EditKeyPressed);
    styleView->horizontalHeader()->hide();
    styleView->horizontalHeader()->setStretchLastSection(true);
    styleView->verticalHeader()->hide();
    // The selection model exists only after setModel, so this connection has to follow it.
    connect(styleView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { selectStyle(); });

    references = new QPlainTextEdit;
    references->setObjectName(QStringLiteral("references"));
    references->setLineWrapMode(QPlainTextEdit::WidgetWidth);

    auto* styles = new QVBoxLayout;
    styles->addWidget(new QLabel(tr("Styles")));
    styles->addWidget(styleView);
    auto* styleButtons = new QHBoxLayout;
    auto* addButton = namedButton(tr("Add"), QStringLiteral("add"));
    auto* removeButton = namedButton(tr("Remove"), QStringLiteral("remove"));
    connect(addButton, &QPushButton::clicked, this, [this] { add(); });
    connect(removeButton, &QPushButton::clicked, this, [this] { remove(); });
    styleButtons->addWidget(addButton);
    styleButtons->addWidget(removeButton);
    styleButtons->addStretch();
    styles->addLayout(styleButtons);

    auto* top = new QHBoxLayout;
    top->addLayout(styles, 1);
    top->addWidget(buildFormatControls(), 2);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(new QLabel(tr("References")));
    layout->addWidget(references, 1);
    layout->addWidget(buildButtons());
    resize(720, 520);
}

QWidget* FavoriteInfoController::buildFormatControls()
{
    auto* box = new QWidget;
    auto* grid = new QGridLayout(box);
    grid->addWidget(new QLabel(tr("Content")), 0, 1);
    grid->addWidget(new QLabel(tr("Separator")), 0, 2);
    const QStringList items = FormatStyles::contentItems();
    for (int i = 0; i < FormatStyles::contentCount; ++i) {
        auto* popUp = new QComboBox;
        popUp->setObjectName(QStringLiteral("Contents%1").arg(i + 1));
        popUp->addItems(items);
        // Only the user's choices go into the selected style, never the
        // pop-ups being loaded from one.
        connect(popUp, &QComboBox::activated, this, [this] { controlsChanged(); });
        auto* field = new QLineEdit;
        field->setObjectName(QStringLiteral("Separator%1").arg(i + 1));
        // editingFinished fires on Return or on focus loss, not on setText, so setStyle loading a
        // style does not write it back.
        connect(field, &QLineEdit::editingFinished, this, [this] { controlsChanged(); });
        Contents[i] = popUp;
        Separator[i] = field;
        grid->addWidget(new QLabel(QString::number(i + 1)), i + 1, 0);
        grid->addWidget(popUp, i + 1, 1);
        grid->addWidget(field, i + 1, 2);
    }
    // The stretch row below the last content row keeps the rows at the top.
    grid->setRowStretch(FormatStyles::contentCount + 1, 1);
    return box;
}

QWidget* FavoriteInfoController::buildButtons()
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* reformatButton = namedButton(tr("Reformat"), QStringLiteral("reformat"));
    auto* copyButton = namedButton(tr("Copy"), QStringLiteral("copy"));
    connect(reformatButton, &QPushButton::clicked, this, [this] { reformat(); });
    connect(copyButton, &QPushButton::clicked, this, [this] { copyBuffer(); });
    layout->addWidget(reformatButton);
    layout->addWidget(copyButton);
    layout->addStretch();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("ok"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { okAction(); });
    connect(buttons, &QDialogButtonBox::rejected, this, [this] { cancelAction(); });
    layout->addWidget(buttons);
    return row;
}

QPushButton* FavoriteInfoController::button(const QString& objectName) const
{
    return findChild<QPushButton*>(objectName);
}

void FavoriteInfoController::awakeFromNib()
{
    // The guard keeps a second call from adding another terminate observer.
    if (awoken)
        return;
    awoken = true;
    NotificationCenter::defaultCenter().addObserver(
        this, ApplicationNotifications::willTerminate,
        [this](const Notification&) { saveFormatStyle(); });

    // The default style fills the controls before the stored styles load, so they show something
    // even with no style selected.
    setStyle(FormatStyles::defaultStyle());
    formatStyle->load();
}

void FavoriteInfoController::openInfoPanel(const FavoriteList& list)
{
    articles = list.list;
    // Cleared first so records from a previous opening do not linger when no library is available.
    info.clear();
    if (Favorite != nullptr && Favorite->lib() != nullptr) {
        accessDB& store = Favorite->lib()->DB();
        // Records are built with DOIs but without abstracts, using the cache directory from the
        // settings.
        info = CitationSource::records(store.articleInformationOfArticleIDs(articles), store,
                                       Settings::cacheDir.read(),
                                       CitationNeeds{.abstract = false, .doi = true});
    }
    // The log compares the record count with the article count.
    qCDebug(lcWindow) << "style panel for" << list.name << ":" << info.size() << "of"
                      << articles.size() << "articles";
    show();
    raise();
    activateWindow();
}

void FavoriteInfoController::reformat()
{
    // Uses the controls' current values, not the stored style, so changes show before any style is
    // selected.
    reformatting(format());
}

void FavoriteInfoController::reformatting(const QStringList& format)
{
    references->setPlainText(FormatStyles::reformatting(format, info));
}

void FavoriteInfoController::copyBuffer()
{
    QGuiApplication::clipboard()->setText(references->toPlainText());
}

void FavoriteInfoController::okAction()
{
    close(QDialog::Accepted);
}

void FavoriteInfoController::cancelAction()
{
    close(QDialog::Rejected);
}

// Both buttons only close the panel: nothing is saved here.
void FavoriteInfoController::close(int result)
{
    // The records are dropped on closing; openInfoPanel builds them again.
    info.clear();
    done(result);
}

void FavoriteInfoController::add()
{
    // The new style copies the controls' format with an empty name; it is then selected and its
    // name editor opened.
    const int row = formatStyle->add(style());
    const QModelIndex index = formatStyle->index(row);
    styleView->selectRow(row);
    styleView->scrollTo(index);
    styleView->edit(index);
}

void FavoriteInfoController::remove()
{
    formatStyle->remove(selectedRow());
}

void FavoriteInfoController::selectStyle()
{
    const int row = selectedRow();
    // With no selection, the controls are left as they are.
    if (row >= 0)
        setStyle(formatStyle->style(row));
}

void FavoriteInfoController::controlsChanged()
{
    const int row = selectedRow();
    // User edits go only into the selected style; with none selected, they stay in the controls
    // alone.
    if (row >= 0)
        formatStyle->setFormat(row, format());
}

int FavoriteInfoController::selectedRow() const
{
    const QModelIndexList rows = styleView->selectionModel()->selectedRows();
    // The model's own row check also turns a stale selection into -1.
    if (rows.isEmpty() || !formatStyle->isValidRow(rows.first().row()))
        return -1;
    return rows.first().row();
}

QStringList FavoriteInfoController::format() const
{
    QStringList items;
    // Items alternate content and separator. For two rows the list reads content1, sep1, content2,
    // sep2, so row i's content is at 2i and its separator at 2i + 1, which setStyle relies on.
    for (int i = 0; i < FormatStyles::contentCount; ++i)
        items << Contents[i]->currentText() << Separator[i]->text();
    return items;
}

FormatStyle FavoriteInfoController::style() const
{
    // The style has no name; add() relies on the user entering one.
    return FormatStyle{QString(), format()};
}

void FavoriteInfoController::setStyle(const FormatStyle& style)
{
    // A format of any other length is ignored, and the controls keep their values.
    if (style.format.size() != FormatStyles::formatLength)
        return;
    for (int i = 0; i < FormatStyles::contentCount; ++i) {
        selectTitle(Contents[i], style.format.at(2 * i));
        Separator[i]->setText(style.format.at(2 * i + 1));
    }
}

bool FavoriteInfoController::saveFormatStyle()
{
    // Returns the model's result; the terminate observer discards it.
    return formatStyle->save();
}
