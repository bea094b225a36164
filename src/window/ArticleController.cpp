/*
 * Drives the library window's article table, its author-and-journal browser pane and the abstract
 * drawer. The constructor builds the views. awakeFromNib subscribes to the application
 * notifications and wires the views, and it does this once only. setCommands binds the menu
 * actions to the mark, open, delete and export methods. setLibrary registers appendArticles as the
 * store's batch receiver, so showArticles brackets each query with beginDelivery and endDelivery
 * on the model and the batches land in between. The splitter heights and the sort descriptors are
 * read from settings at launch and written back at termination, and _isCollapsed decides which
 * heights are remembered.
 */
#include "window/ArticleController.h"

#include "citation/ArticleListOrder.h"
#include "citation/CitationLine.h"
#include "commands/CommandRegistry.h"
#include "library/PMIDLibrary.h"
#include "platform/ApplicationNotifications.h"
#include "platform/NotificationCenter.h"
#include "platform/OlvaneNotifications.h"
#include "platform/Settings.h"
#include "platform/Workspace.h"
#include "pubmed/ArticleAddresses.h"
#include "pubmed/PubMedXML.h"
#include "store/accessDB.h"
#include "window/ArticleExport.h"
#include "window/ArticleTableModel.h"
#include "window/ArticleTableView.h"
#include "window/AuthorJournalBrowser.h"

#include <QAction>
#include <QDockWidget>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QSplitter>
#include <QTextBrowser>
#include <QTextCursor>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A stored height, or `layout` when none is stored (or a height of 0 was).
int heightOr(const Settings::Key<double>& key, int layout)
{
    // Worked: a stored 0 or a negative stored value falls through to layout, and a stored 312.6
    // rounds to 313.
    const int stored = key.isStored() ? qRound(key.read()) : 0;
    return stored > 0 ? stored : layout;
}

// The saved levels as the table's sort descriptors. Unlike
// ArticleListOrder::savedLevels, a key that names no record field is kept:
// the table sorts by its columns' keys and writes them back at quitting.
QList<SortDescriptor> storedSortDescriptors()
{
    QList<SortDescriptor> descriptors;
    const QVariantList stored = Settings::articleViewSortDescription.read();
    for (const QVariant& entry : stored) {
        const QVariantMap map = entry.toMap();
        const QString key = map.value(QStringLiteral("key")).toString();
        // An entry whose key is empty or missing is dropped, and an entry without an "ascending"
        // value sorts ascending.
        if (!key.isEmpty())
            descriptors.append({key, map.value(QStringLiteral("ascending"), true).toBool()});
    }
    return descriptors;
}

// Returns the table column whose sort key equals key, or -1 when no column has it; -1 is the same
// value passed to showSortIndicator when no descriptor is stored.
int columnOfSortKey(const QString& key)
{
    for (int column = 0; column < ArticleTableModel::ColumnCount; ++column) {
        if (ArticleTableModel::sortKeyOfColumn(column) == key)
            return column;
    }
    return -1;
}

} // namespace

ArticleController::ArticleController(QObject* parent) : QObject(parent)
{
    buildViews();
}

ArticleController::~ArticleController()
{
    // Views handed to the window or the drawer belong to them now.
    if (_mainView && _mainView->parent() == nullptr)
        delete _mainView.data();
    if (_abstractView && _abstractView->parent() == nullptr)
        delete _abstractView.data();
}

void ArticleController::buildViews()
{
    model = new ArticleTableModel(this);

    _mainView = new QWidget;
    _mainView->setObjectName(QStringLiteral("mainView"));
    _mainSplitView = new QSplitter(Qt::Vertical, _mainView);
    _mainSplitView->setObjectName(QStringLiteral("mainSplitView"));
    AuthorJournalTab = new AuthorJournalBrowser(_mainSplitView);
    ArticleView = new ArticleTableView(_mainSplitView);
    ArticleView->setModel(model);
    _mainSplitView->addWidget(AuthorJournalTab);
    _mainSplitView->addWidget(ArticleView);
    // Index 0 is the browser and index 1 the table, in the order they were added. Only the browser
    // can be collapsed, and stretch factors 0 and 1 give all extra height to the table.
    _mainSplitView->setCollapsible(0, true);
    _mainSplitView->setCollapsible(1, false);
    _mainSplitView->setStretchFactor(0, 0);
    _mainSplitView->setStretchFactor(1, 1);
    auto* mainLayout = new QVBoxLayout(_mainView);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->addWidget(_mainSplitView);

    // Like _mainView, this container has no parent until setContentViewOfDrawer hands it to the
    // drawer.
    _abstractView = new QWidget;
    _abstractView->setObjectName(QStringLiteral("abstractView"));
    abstractText = new QTextBrowser(_abstractView);
    abstractText->setReadOnly(true);
    // Links in an abstract are not followed when clicked.
    abstractText->setOpenLinks(false);
    auto* abstractLayout = new QVBoxLayout(_abstractView);
    abstractLayout->setContentsMargins(0, 0, 0, 0);
    abstractLayout->addWidget(abstractText);

    // applyFonts reads model, abstractText and ArticleView, so it must run after all three exist.
    applyFonts();
}

void ArticleController::awakeFromNib()
{
    // Repeated calls return here, so the observers and the view connections are made only once.
    if (awoken)
        return;
    awoken = true;

    auto& center = NotificationCenter::defaultCenter();
    center.addObserver(this, ApplicationNotifications::willTerminate,
                       [this](const Notification&) { applicationWillTerminate(); });
    center.addObserver(this, OlvaneNotifications::didFinishLaunching,
                       [this](const Notification&) { applicationDidFinishLanching(); });
    center.addObserver(this, OlvaneNotifications::updateView,
                       [this](const Notification&) { updateView(); });
    center.addObserver(this, OlvaneNotifications::updateLibrary,
                       [this](const Notification&) { showArticleJournalBrowser(); });

    connectViews();
    AuthorJournalTab->restoreSelectedTab();
    // These run after the views are wired, so the restored tab and the column widths apply to the
    // live views.
    ArticleView->resizeColumns();
}

void ArticleController::connectViews()
{
    ArticleTableView* view = ArticleView;
    // A single click shows the row's abstract, and a double click opens its PDF or its web page.
    connect(view, &QAbstractItemView::clicked, this, [this] { openDrawer(); });
    connect(view, &QAbstractItemView::doubleClicked, this, [this] { openFile(); });
    connect(view, &ArticleTableView::openDrawerRequested, this, &ArticleController::openDrawer);
    connect(AuthorJournalTab, &AuthorJournalBrowser::articlesChosen, this,
            [this](const QList<ArticleKey>& keys) { showArticles(keys); });
    // Files dropped on the table go to the import as a list of paths in an importArticle
    // notification.
    connect(model, &ArticleTableModel::filesDropped, this, [](const QStringList& paths) {
        NotificationCenter::defaultCenter().post(OlvaneNotifications::importArticle, paths);
    });
}

void ArticleController::setCommands(CommandRegistry* commands)
{
    ArticleView->setCommands(commands);
    // on connects a command's action to a member function taking no arguments, through a pointer
    // to member.
    const auto on = [this, commands](Command command, void (ArticleController::*method)()) {
        connect(commands->action(command), &QAction::triggered, this,
                [this, method] { (this->*method)(); });
    };
    on(Command::MarkRead, &ArticleController::setReadMark);
    on(Command::MarkImportant, &ArticleController::setImportantMark);
    on(Command::MarkQuestion, &ArticleController::setQuestionMark);
    on(Command::RemoveMark, &ArticleController::unsetMark);
    on(Command::OpenInfo, &ArticleController::openInfo);
    on(Command::OpenFile, &ArticleController::openFile);
    on(Command::OpenPubmedSite, &ArticleController::openPubmedSite);
    on(Command::OpenJournalSite, &ArticleController::openJournalSite);
    on(Command::DeleteArticle, &ArticleController::removeArticle);

    // Each export command passes its own format to exportArticles; the string that exportArticles
    // returns is dropped by the slot.
    const std::pair<Command, ExportFormat> exports[] = {
        {Command::ExportCSV, ExportFormat::CSV},
        {Command::ExportEndNoteXML, ExportFormat::EndNoteXML},
        {Command::ExportEndNoteText, ExportFormat::EndNoteText},
        {Command::ExportBibTeX, ExportFormat::BibTeX},
        {Command::ExportRIS, ExportFormat::RIS},
        {Command::ExportVancouver, ExportFormat::Vancouver},
    };
    for (const auto& [command, format] : exports) {
        connect(commands->action(command), &QAction::triggered, this,
                [this, format] { exportArticles(format); });
    }
}

void ArticleController::applicationDidFinishLanching()
{
    // Before the window is first shown the panes have no real height yet:
    // the browser pane then gets a height of its own, never 0.
    const QList<int> sizes =
        _mainSplitView->isVisible() ? _mainSplitView->sizes() : QList<int>{0, 0};
    // Worked: with no stored top height and an unshown splitter, sizes are {0, 0}, so TopHeight
    // becomes browserPaneHeight(). For a splitter 900 high and a browser hint of 200, that is
    // max(200, 300) = 300.
    TopHeight = heightOr(Settings::mainSplitTopHeight, sizes.value(0));
    if (TopHeight <= 0)
        TopHeight = browserPaneHeight();
    BottomHeight = heightOr(Settings::mainSplitBottomHeight, sizes.value(1));
    // The bottom falls back to the rest of the splitter, but at least twice the top: for 900 and
    // 300 that is max(600, 600) = 600.
    if (BottomHeight <= 0)
        BottomHeight = std::max(_mainSplitView->height() - TopHeight, TopHeight * 2);
    // Cleared so that rememberHeights at quitting reads the panes again.
    _isCollapsed = false;
    // The pane comes back at the heights the user left it with.
    if (TopHeight + BottomHeight > 0)
        _mainSplitView->setSizes({TopHeight, BottomHeight});

    // The model sorts by all stored descriptors, but the header indicator shows only the first
    // one's column and direction.
    const QList<SortDescriptor> descriptors = storedSortDescriptors();
    model->setSortDescriptors(descriptors);
    if (descriptors.isEmpty())
        ArticleView->showSortIndicator(-1, Qt::AscendingOrder);
    else
        ArticleView->showSortIndicator(columnOfSortKey(descriptors.first().key),
                                       descriptors.first().ascending ? Qt::AscendingOrder
                                                                     : Qt::DescendingOrder);
}

void ArticleController::applicationWillTerminate()
{
    UserDefaults& defaults = UserDefaults::standard();
    QVariantList descriptions;
    // Each descriptor is written as a map of "ascending" and "key", the form storedSortDescriptors
    // reads back at launch.
    for (const SortDescriptor& descriptor : model->sortDescriptors())
        descriptions.append(QVariantMap{{QStringLiteral("ascending"), descriptor.ascending},
                                        {QStringLiteral("key"), descriptor.key}});
    Settings::articleViewSortDescription.write(descriptions, defaults);

    ArticleView->saveColumns();

    // A pane moved since launch is saved as it is now; a collapsed one, or
    // one the user dragged shut, as it was before.
    rememberHeights();
    Settings::mainSplitTopHeight.write(TopHeight, defaults);
    Settings::mainSplitBottomHeight.write(BottomHeight, defaults);
    AuthorJournalTab->saveSelectedTab();
    defaults.synchronize();
}

void ArticleController::setLibrary(PMIDLibrary* library)
{
    // PMIDlib may be null, and the methods below that use it check it first.
    PMIDlib = library;
    AuthorJournalTab->setLibrary(library);
    if (library == nullptr)
        return;
    // The store may outlive this controller: a late batch then goes nowhere.
    library->DB().setRecieverOfArticles(
        this, [this](QList<ArticleRecord>& batch) { appendArticles(batch); });
}

void ArticleController::setStatusText(QLabel* statusText)
{
    statusMessage = statusText;
}

void ArticleController::setDrawer(QDockWidget* newDrawer)
{
    // Handing over the drawer also fills it at once with the abstract of the selected row, if a
    // row is selected.
    drawer = newDrawer;
    setContentViewOfDrawer();
    openDrawer();
}

void ArticleController::setContentViewOfDrawer()
{
    // The check keeps a second call with the same drawer from setting the widget again.
    if (drawer && _abstractView && drawer->widget() != _abstractView) {
        drawer->setWidget(_abstractView);
        _abstractView->show();
    }
}

const QList<ArticleRecord>& ArticleController::articleList() const
{
    return model->articleList();
}

void ArticleController::rememberHeights()
{
    // While collapsed the top pane is 0, so the heights from before the collapse are kept.
    if (_isCollapsed)
        return;
    const QList<int> sizes = _mainSplitView->sizes();
    // A pane of height 0 (dragged shut), or below its least height (not
    // laid out yet), is not remembered: the pane would never come back.
    if (sizes.value(0) >= AuthorJournalTab->minimumSizeHint().height() && sizes.value(1) > 0) {
        TopHeight = sizes.value(0);
        BottomHeight = sizes.value(1);
    }
}

int ArticleController::browserPaneHeight() const
{
    // Worked: for a 600-high splitter and a browser hint of 150, this gives max(150, 200) = 200.
    return std::max(AuthorJournalTab->sizeHint().height(), _mainSplitView->height() / 3);
}

void ArticleController::collapsed()
{
    if (_isCollapsed)
        return;
    rememberHeights();
    // The table takes the whole remembered height, so unCollapsed can restore the same split.
    _mainSplitView->setSizes({0, TopHeight + BottomHeight});
    _isCollapsed = true;
}

void ArticleController::unCollapsed()
{
    if (!_isCollapsed)
        return;
    // Missing heights are rebuilt as at launch, except that here the bottom only has to be as
    // large as the top, not twice as large.
    if (TopHeight <= 0)
        TopHeight = browserPaneHeight();
    if (BottomHeight <= 0)
        BottomHeight = std::max(_mainSplitView->height() - TopHeight, TopHeight);
    _mainSplitView->setSizes({TopHeight, BottomHeight});
    _isCollapsed = false;
}

void ArticleController::showArticles(const std::optional<QList<ArticleKey>>& keys)
{
    // A missing key list leaves the table as it is, while an empty list still clears it.
    if (!keys)
        return;
    // The browser is refreshed only while its pane is open.
    if (!_isCollapsed)
        AuthorJournalTab->updateView();
    resetArticles();
    if (PMIDlib == nullptr)
        return;

    // Every batch arrives before the query returns: collect them all and
    // sort and show the list once.
    qsizetype expected = keys->size();
    // Worked: 250 keys with a limit of 100 expect 100, with a limit of 500 they expect 250, and a
    // negative limit clamps to 0.
    if (Settings::isLimitDisplayArticle.read())
        expected = std::clamp<qsizetype>(Settings::isLimitMaxNumber.read(), 0, expected);
    // While the model is delivering, appendArticles leaves the status line alone, so it is drawn
    // once after endDelivery.
    model->beginDelivery(expected);
    // The database order of the query: "sortBy" and "orderBy", read as the
    // exporter reads them.
    const UserDefaults& defaults = UserDefaults::standard();
    PMIDlib->DB().searchFromIDs(*keys, ArticleListOrder::sortBy(defaults),
                                ArticleListOrder::orderBy(defaults));
    model->endDelivery();
    // Also after an empty result, so that the line never counts the list
    // that was there before.
    updateStatusLine();
}

void ArticleController::resetArticles()
{
    model->resetArticles();
}

void ArticleController::appendArticles(QList<ArticleRecord>& batch)
{
    // The store calls this for each batch; outside a showArticles delivery, the status line is
    // updated after every batch.
    model->appendArticles(batch);
    if (!model->isDelivering())
        updateStatusLine();
}

void ArticleController::updateStatusLine()
{
    if (!statusMessage)
        return;
    const qint64 count = model->rowCount();
    const qint64 total = PMIDlib != nullptr ? PMIDlib->DB().numberOfAllArticles() : 0;
    // The count alone turns red when the query was cut at the display limit.
    const bool cut =
        Settings::isLimitDisplayArticle.read() && Settings::isLimitMaxNumber.read() == count;
    const QString number =
        cut ? QStringLiteral("<span style=\"color:#ff0000\">%1</span>").arg(count)
            : QString::number(count);
    statusMessage->setText(
        tr("<div align=\"center\">%1 of %2 papers</div>").arg(number, QString::number(total)));
    // repaint draws the label at once instead of at a later paint event.
    statusMessage->repaint();
}

std::optional<ArticleRecord> ArticleController::selectedRecord() const
{
    // nullopt when the view's selected row is negative or lies past the model's rows.
    const int row = ArticleView->selectedRow();
    if (row < 0 || row >= model->rowCount())
        return std::nullopt;
    return model->record(row);
}

void ArticleController::setReadMark()
{
    setMarkOnArticles(ArticleView->selectedRows(), QStringLiteral("read"));
}

void ArticleController::setImportantMark()
{
    setMarkOnArticles(ArticleView->selectedRows(), QStringLiteral("important"));
}

void ArticleController::setQuestionMark()
{
    setMarkOnArticles(ArticleView->selectedRows(), QStringLiteral("question"));
}

void ArticleController::unsetMark()
{
    setMarkOnArticles(ArticleView->selectedRows(), QStringLiteral("none"));
}

void ArticleController::setMarkOnArticle(int row, const QString& mark)
{
    setMarkOnArticles({row}, mark);
}

void ArticleController::setMarkOnArticles(const QList<int>& rows, const QString& mark)
{
    QList<int> marked;
    for (int row : rows) {
        // Rows outside the model are skipped. The model is marked first, then the store gets every
        // mark between a single open and close. Without a library the marks stay in the model
        // only.
        if (row >= 0 && row < model->rowCount()) {
            model->setMark(row, mark);
            marked.append(row);
        }
    }
    if (PMIDlib == nullptr || marked.isEmpty())
        return;
    // One bracket for all of them.
    accessDB& db = PMIDlib->DB();
    db.open();
    for (int row : std::as_const(marked))
        db.setMark(mark, model->record(row).key());
    db.close();
}

void ArticleController::removeArticle()
{
    QVariantList keys;
    // Each selected record is posted as its key turned into a variant.
    for (int row : ArticleView->selectedRows())
        keys.append(model->record(row).key().toVariant());
    if (keys.isEmpty())
        return;
    // One article goes as its key; several as the list of their keys, so
    // that the removal asks once.
    NotificationCenter::defaultCenter().post(OlvaneNotifications::removeArticle,
                                             keys.size() == 1 ? keys.first() : QVariant(keys));
}

QString ArticleController::selectedArticleString() const
{
    QList<ArticleRecord> selected;
    // Only rows inside the model are cited, in the order the view returns them.
    for (int row : ArticleView->selectedRows()) {
        if (row >= 0 && row < model->rowCount())
            selected.append(model->record(row));
    }
    return CitationLine::selectedArticleString(selected);
}

QString ArticleController::exportArticles(ExportFormat format)
{
    // Returns an empty string without a library. Otherwise it exports the whole shown list, not
    // only the selected rows.
    if (PMIDlib == nullptr)
        return QString();
    return ArticleExport::run(format, model->articleList(), PMIDlib->DB(),
                              Settings::cacheDir.read());
}

void ArticleController::openFile()
{
    const auto record = selectedRecord();
    if (!record)
        return;
    // A record with a PDF opens it, a PubMed record without one opens in the web view through
    // showWeb, and any other record does nothing.
    const bool pmid = record->type == u"pmid";
    if (ArticleTableModel::hasPDF(*record)) {
        Workspace::shared().openFile(pdfToOpen(*record));
    } else if (pmid) {
        NotificationCenter::defaultCenter().post(OlvaneNotifications::showWeb, QVariant(),
                                                 record->toVariant());
    }
}

QString ArticleController::pdfToOpen(const ArticleRecord& record)
{
    // The stored path first: it names the copy the import made (a user PDF
    // may carry a number after its name), or the user's own file where no
    // copy was made. The paper folder is asked only when that file is gone,
    // for instance after the folder moved.
    if (!Settings::copyPDFtoFolder.read() || QFileInfo::exists(record.filepath))
        return record.filepath;
    // Worked: with the folder /papers and a stored path /old/123.pdf that no longer exists, a pmid
    // record opens /papers/123.pdf and a user record opens /papers/User/123.pdf.
    const QString folder = Settings::paperFolder.read();
    const QString name = QFileInfo(record.filepath).fileName();
    return record.type == u"pmid" ? QStringLiteral("%1/%2").arg(folder, name)
                                  : QStringLiteral("%1/User/%2").arg(folder, name);
}

void ArticleController::openInfo()
{
    // Emits only when a row is selected, passing the record's key.
    if (const auto record = selectedRecord())
        Q_EMIT infoRequested(record->key());
}

void ArticleController::openPubmedSite()
{
    const auto record = selectedRecord();
    // Only PubMed records have a PubMed page.
    if (record && record->type == u"pmid")
        Workspace::shared().openUrl(ArticleAddresses::pubmedPage(record->ID));
}

void ArticleController::openJournalSite()
{
    const auto record = selectedRecord();
    if (!record || record->type != u"pmid")
        return;
    PubMedXML reader;
    QString pmid = record->ID;
    // The DOI page from the cached XML comes first. Without a DOI, the link-out uses the XML's
    // PubMed ID, or the record's ID when the XML has none.
    if (reader.openFile(record->ID, Settings::cacheDir.read()) && reader.isValid()) {
        const QString doi = reader.doi();
        if (!doi.isEmpty()) {
            Workspace::shared().openUrl(ArticleAddresses::doiPage(doi));
            return;
        }
        if (!reader.pubmed().isEmpty())
            pmid = reader.pubmed();
    }
    // Without a readable file the record's own ID goes into the link-out.
    Workspace::shared().openUrl(ArticleAddresses::linkOut(pmid));
}

void ArticleController::openDrawer()
{
    const auto record = selectedRecord();
    if (!record)
        return;
    // Without a library or without an abstract, the drawer is only emptied.
    const QString text = PMIDlib != nullptr ? PMIDlib->abstract(record->key()) : QString();
    abstractText->clear();
    if (!text.isEmpty()) {
        abstractText->setCurrentFont(model->articleFont());
        insertAbstract(text);
    }
    // The view scrolls back to the top of the new text.
    abstractText->moveCursor(QTextCursor::Start);
}

namespace {

// The length of the section label that opens a line of a structured
// abstract ("METHODS: ..." gives 8, through the colon); 0 when there is none.
// PubMed's labels are in capitals.
qsizetype labelLength(QStringView line)
{
    const qsizetype colon = line.indexOf(u": ");
    // A colon at index 0, which leaves no label, or a colon past 80 characters is not a label.
    if (colon <= 0 || colon > 80)
        return 0;
    const QStringView label = line.first(colon);
    bool letters = false;
    // Any lowercase character rejects the label, and at least one letter is needed. Worked: "2.
    // AIMS: x" gives 8, while "123: x" gives 0.
    for (const QChar c : label) {
        if (c.isLower())
            return 0;
        letters = letters || c.isLetter();
    }
    return letters ? colon + 1 : 0;
}

} // namespace

// One section per line, its label in bold.
void ArticleController::insertAbstract(const QString& text)
{
    QTextCursor cursor = abstractText->textCursor();
    // Both formats derive from the cursor's current format, so they carry the font openDrawer set
    // and differ only in weight.
    QTextCharFormat plain = cursor.charFormat();
    plain.setFontWeight(QFont::Normal);
    QTextCharFormat bold = plain;
    bold.setFontWeight(QFont::Bold);
    const QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QStringView line = lines[i];
        // A newline goes between lines only, so none follows the last section.
        if (i > 0)
            cursor.insertText(QStringLiteral("\n"), plain);
        const qsizetype label = labelLength(line);
        // With a label length of 0 the bold part is empty and the whole line is plain; the space
        // after the colon always stays in the plain part.
        cursor.insertText(line.first(label).toString(), bold);
        cursor.insertText(line.sliced(label).toString(), plain);
    }
}

void ArticleController::updateView()
{
    AuthorJournalTab->updateFonts();
    // Runs on each updateView notification: the browser's fonts and view are refreshed first, then
    // the model, the abstract and the row heights.
    AuthorJournalTab->updateView();
    applyFonts();
}

void ArticleController::applyFonts()
{
    // Runs first, because the next two lines read the model's articleFont.
    model->updateStyle();
    abstractText->setFont(model->articleFont());
    ArticleView->setRowHeightForFontSize(model->articleFont().pointSizeF());
}

void ArticleController::showArticleJournalBrowser()
{
    // Runs on each updateLibrary notification.
    AuthorJournalTab->showArticleJournalBrowser();
}
