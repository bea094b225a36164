// The PubMed search view in the main window: the source list's search field
// sends free queries, the check column knows the library's PDFs, results
// dragged onto the library row or a favorites list are imported, and a PDF
// dropped on a result is imported as that article's PDF. An article without
// PDF opened from the article list shows the browser.

#include "../library/ImportTestSupport.h"
#include "ArticleKeys.h"
#include "FakeEUtilities.h"
#include "ScriptedPanels.h"

#include "commands/CommandRegistry.h"
#include "library/MyFavorite.h"
#include "library/PMIDLibrary.h"
#include "platform/Settings.h"
#include "shell/Composition.h"
#include "shell/MainWindow.h"
#include "shell/SourceController.h"
#include "store/accessDB.h"
#include "web/ImportPDFPanel.h"
#include "web/PlainTableView.h"
#include "web/SearchResultModel.h"
#include "web/WebBrowser.h"
#include "web/WebController.h"
#include "window/ArticleController.h"
#include "window/ArticleTableModel.h"
#include "window/ArticleTableView.h"
#include "window/SourceListModel.h"
#include "window/SourceTableView.h"

#include <QBuffer>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QTest>

namespace {

// A real one-page PDF, drawn by Qt, whose first page Qt PDF can show.
QByteArray onePagePDF(const QString& text)
{
    // The writer sends its bytes into this in-memory buffer, so no file on disk is needed to get
    // the PDF.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setCreator(text);
    QPainter painter(&writer);
    painter.drawText(QRect(0, 0, 4000, 1000), text);
    // Ending the painter closes the PDF document; reading the buffer before this would give an
    // unfinished file.
    painter.end();
    return buffer.data();
}

// One article in the library with its PDF (900001) and a favorites list
// "A" (row 2); the fake service knows 900001, 31000001 and 31000002.
struct Run
{
    // The cached article and its PDF in the paper folder are put in place before the controller
    // starts, so the import below finds them. The fake service and base URL are set up before any
    // query can be sent. qFatal stops the whole run, because no case can go on without a port or a
    // started controller.
    explicit Run(bool incrementalSearch = false)
    {
        home.cacheArticle("900001");
        home.pdf(home.paperFolder, "900001.pdf");
        if (!fake.start())
            qFatal("no port for the fake service");
        pubmed::setBaseUrl(fake.baseUrl());
        fake.answerEveryTerm({"900001", "31000001", "31000002"});
        Settings::numberOfResultOFWarning.write(50);
        Settings::incrementalSearch.write(incrementalSearch);
        if (!controller.init())
            qFatal("start-up failed");
        // The list is added before the window is composed; the struct comment places it at row 2
        // of the source list.
        controller.favorite()->addNewFavorite("A");
        composeMainWindow(controller, window);
        controller.applicationDidFinishLanching();
        // This imports what the home laid out, so the library holds 900001 with its PDF before any
        // case runs.
        controller.importNewInArticleDirectory();
        window.show();
        // Drops and clicks use on-screen geometry from visualRect, so the window must be shown and
        // exposed first.
        if (!QTest::qWaitForWindowExposed(&window))
            qFatal("window not exposed");
    }
    WebController& web() { return *controller.webController(); }
    // The IDs are sorted so that a comparison with a sorted list does not depend on the library's
    // order.
    QStringList libraryIDs()
    {
        QStringList ids;
        for (const ArticleKey& key : controller.library()->articlesInLibraries())
            ids.append(key.ID);
        ids.sort();
        return ids;
    }
    // Chooses the PubMed row and searches from the source list's field.
    bool searchFromField(const QString& text)
    {
        // Row 1 is the PubMed row. The field is cleared before typing so earlier text cannot
        // become part of the query.
        window.sourceView()->setCurrentRow(1);
        controller.openSource();
        window.searchControl()->setFocus();
        window.searchControl()->clear();
        // keyClicks types one character at a time, which lets the incremental-search row check
        // that typing alone sends no query.
        QTest::keyClicks(window.searchControl(), text);
        QTest::keyClick(window.searchControl(), Qt::Key_Return);
        // Returns false if the controller is still busy after 30 s.
        return QTest::qWaitFor([this] { return !web().isBusy(); }, 30000);
    }

    // The result row of `pmid`, or -1.
    int resultRow(const QString& pmid)
    {
        // This is a linear scan that returns the first row whose pubmed matches.
        const auto& list = web().resultModel()->articleList();
        for (int row = 0; row < list.size(); ++row) {
            if (list.at(row).pubmed == pmid)
                return row;
        }
        return -1;
    }
    // Drops `files` on the result row of `pmid` (on its top edge when
    // `betweenRows`), as the window system delivers a drop; true when the
    // table took it.
    bool dropOn(const QString& pmid, const QStringList& files, bool betweenRows = false)
    {
        PlainTableView* table = web().resultView();
        const QModelIndex index = web().resultModel()->index(resultRow(pmid), 2);
        // Scrolling first puts the cell inside the viewport, so visualRect gives a rectangle the
        // drop can hit.
        table->scrollTo(index);
        const QRect rect = table->visualRect(index);
        // rect.top() is the border shared with the row above, so the table sees a position between
        // rows rather than on this row.
        const QPoint at = betweenRows ? QPoint(rect.center().x(), rect.top()) : rect.center();
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& file : files)
            urls.append(QUrl::fromLocalFile(file));
        data.setUrls(urls);
        QWidget* viewport = table->viewport();
        // The events follow the window system's order: enter, move, then drop, all sent to the
        // viewport, where the view handles drags.
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &enter);
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // A QEvent starts out accepted, so ignore() is needed first; otherwise isAccepted() would
        // be true even when the table refused the move.
        move.ignore();
        QCoreApplication::sendEvent(viewport, &move);
        if (!move.isAccepted()) {
            // When the move is refused, the drag is closed the way the window system closes it,
            // and no drop is sent.
            QDragLeaveEvent leave;
            QCoreApplication::sendEvent(viewport, &leave);
            return false;
        }
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // This is cleared for the same reason as the move event, so the result shows whether the
        // table really took the drop.
        drop.ignore();
        QCoreApplication::sendEvent(viewport, &drop);
        return drop.isAccepted();
    }
    QString filepathOf(const QString& pmid)
    {
        const QList<ArticleRecord> records =
            controller.library()->DB().articleInformationOfArticleIDs(pmidKeys({pmid}));
        // When there is no single record, the result is the text that the "none" cases of
        // aPDFDroppedOnAResult expect.
        return records.size() == 1 ? records.first().filepath : QStringLiteral("<no row>");
    }

    // Members are built in declaration order: the home and the fake service exist before the
    // controller, and commands exists before the window, which takes it by reference. They are
    // destroyed in reverse order, so the window goes before the controller.
    ImportHome home;
    ScriptedPanelsScope panels;
    FakeEUtilities fake;
    SourceController controller;
    CommandRegistry commands;
    MainWindow window{commands};
};

} // namespace

// Every test function builds its own Run, so no library, setting or window state carries over from
// one case to the next.
class TestSearchWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void freeQueryFromTheSearchField_data();
    void freeQueryFromTheSearchField();
    void resultsDraggedOntoARow_data();
    void resultsDraggedOntoARow();
    void aPDFDroppedOnAResult_data();
    void aPDFDroppedOnAResult();
    void dropsOnTheResults_data();
    void dropsOnTheResults();
    void anArticleWithoutPDFOpensTheBrowser();
};

void TestSearchWindow::freeQueryFromTheSearchField_data()
{
    QTest::addColumn<bool>("incrementalSearch");
    // With incremental search off, only Return sends the query.
    QTest::newRow("on Return") << false;
    // Typing does not query PubMed letter by letter: one query, on Return.
    QTest::newRow("search while typing") << true;
}

void TestSearchWindow::freeQueryFromTheSearchField()
{
    QFETCH(bool, incrementalSearch);
    Run run{incrementalSearch};
    // The query holds &, + and spaces, which have a meaning in a URL query. Comparing terms()
    // checks that the service received the exact text.
    QVERIFY(run.searchFromField("p53 & apoptosis+C++"));
    QCOMPARE(run.window.rightBoxContent(), run.web().mainView());
    QCOMPARE(run.fake.terms(), QStringList{"p53 & apoptosis+C++"});
    SearchResultModel* results = run.web().resultModel();
    // There are three rows because the fake service answers every term with the same three IDs.
    QCOMPARE(results->rowCount(), 3);
    // The PDF icon for the article the library holds with its PDF only.
    for (int row = 0; row < 3; ++row) {
        // Among the three results, only 900001 is in the library with a PDF, so only its check
        // cell has a decoration.
        const bool held = results->articleList().at(row).pubmed == u"900001";
        QCOMPARE(results->index(row, SearchResultModel::Check).data(Qt::DecorationRole).isValid(),
                 held);
    }
    // The library row searches the library again, not PubMed.
    run.window.sourceView()->setCurrentRow(0);
    run.controller.openSource();
    run.controller.search("p53");
    // The count is still 1, which shows the library search sent nothing to the service.
    QCOMPARE(run.fake.terms().size(), 1);
}

void TestSearchWindow::resultsDraggedOntoARow_data()
{
    QTest::addColumn<int>("row");
    // The row numbers are source-list rows: 0 is the library and 2 is list "A".
    QTest::newRow("the library") << 0;
    QTest::newRow("a favorites list") << 2;
}

void TestSearchWindow::resultsDraggedOntoARow()
{
    QFETCH(int, row);
    Run run;
    QVERIFY(run.searchFromField("new"));
    SearchResultModel* results = run.web().resultModel();
    QModelIndexList dragged;
    // Only the two articles that are not yet in the library are dragged, so the drop must import
    // exactly these two.
    for (int i = 0; i < results->rowCount(); ++i) {
        if (results->articleList().at(i).pubmed != u"900001")
            dragged.append(results->index(i, SearchResultModel::Title));
    }
    QCOMPARE(dragged.size(), 2);
    std::unique_ptr<QMimeData> drag(results->mimeData(dragged));
    SourceListModel& sources = *run.controller.sourceModel();
    // Passing row -1 and column 0 with a parent index is a drop onto the source row itself, not
    // between rows.
    QVERIFY(sources.canDropMimeData(drag.get(), Qt::CopyAction, -1, 0, sources.index(row)));
    QVERIFY(sources.dropMimeData(drag.get(), Qt::CopyAction, -1, 0, sources.index(row)));

    const QStringList expected{"31000001", "31000002", "900001"};
    // The import is asynchronous; after it, the library holds the two dropped articles plus
    // 900001, which it already had.
    QVERIFY(QTest::qWaitFor([&] { return run.libraryIDs() == expected; }, 30000));
    // Index 0 is "A", the only list the Run adds.
    const FavoriteList* list = run.controller.favorite()->aFavoriteAtIndex(0);
    QStringList listed;
    for (const ArticleKey& key : list->list)
        listed.append(key.ID);
    listed.sort();
    // A drop on the library row files nothing in the list; a drop on the list adds both articles
    // to the library and to "A".
    QCOMPARE(listed, row == 2 ? QStringList({"31000001", "31000002"}) : QStringList());
    QCOMPARE(run.panels->alerts.size(), 0);
}

void TestSearchWindow::aPDFDroppedOnAResult_data()
{
    QTest::addColumn<QString>("pmid");
    QTest::addColumn<QString>("droppedName");
    QTest::addColumn<QByteArray>("otherFile"); // already named <pmid>.pdf beside it
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("copyToFolder");
    QTest::addColumn<QString>("stored"); // the article's file afterwards
    QTest::addColumn<QStringList>("alerts");
    // The markers are replaced with the home's real folders before comparing; none is the text
    // filepathOf returns when the article has no record.
    const QString paper = "<paper>/31000001.pdf", none = "<no row>";
    QTest::newRow("imported") << "31000001"
                              << "paper.pdf" << QByteArray() << true << true << paper
                              << QStringList();
    QTest::newRow("cancelled") << "31000001"
                               << "paper.pdf" << QByteArray() << false << true << none
                               << QStringList();
    QTest::newRow("dropped file has the name")
        << "31000001"
        << "31000001.pdf" << QByteArray() << true << true << paper << QStringList();
    QTest::newRow("the name is another file")
        << "31000001"
        << "paper.pdf" << QByteArray("someone else's") << true << true << none
        << QStringList{"The PDF was not imported."};
    // The library holds it already: nothing is imported, its PDF stays.
    QTest::newRow("already in the library")
        << "900001"
        << "paper.pdf" << QByteArray() << true << true << "<paper>/900001.pdf" << QStringList();
    // Told to keep PDFs where they are, the library keeps the second name.
    QTest::newRow("PDFs left where they are") << "31000001"
                                              << "paper.pdf" << QByteArray() << true << false
                                              << "<downloads>/31000001.pdf" << QStringList();
}

void TestSearchWindow::aPDFDroppedOnAResult()
{
    QFETCH(QString, pmid);
    QFETCH(QString, droppedName);
    QFETCH(QByteArray, otherFile);
    QFETCH(bool, ok);
    QFETCH(bool, copyToFolder);
    QFETCH(QString, stored);
    QFETCH(QStringList, alerts);
    Run run;
    // The setting is written after Run starts but before the drop, so the import sees it.
    Settings::copyPDFtoFolder.write(copyToFolder);
    // This keeps the held article's PDF, to show later that no case touches it.
    const QByteArray oldPDF = readAll(run.home.paperFolder + "/900001.pdf");
    const QByteArray bytes = onePagePDF("the user's copy");
    const QString dropped = ImportHome::write(run.home.downloads + "/" + droppedName, bytes);
    const QString secondName = run.home.downloads + "/" + pmid + ".pdf";
    if (!otherFile.isEmpty())
        ImportHome::write(secondName, otherFile);
    // The downloads folder should end with the dropped file, plus <pmid>.pdf when another file
    // already had that name or when PDFs stay in place. For example, "PDFs left where they are"
    // expects {"31000001.pdf", "paper.pdf"}. Removing duplicates makes "dropped file has the name"
    // expect only "31000001.pdf".
    QStringList expectedFiles{droppedName};
    if (!otherFile.isEmpty() || !copyToFolder)
        expectedFiles.append(pmid + ".pdf");
    expectedFiles.removeDuplicates();
    expectedFiles.sort();
    QVERIFY(run.searchFromField("new"));
    const int row = run.resultRow(pmid);
    QVERIFY(row >= 0);

    QVERIFY(run.dropOn(pmid, {dropped}));
    ImportPDFPanel* panel = run.web().importPDFPanel();
    QVERIFY(panel->isVisible());
    const auto shown = [&](int column) {
        return run.web().resultModel()->index(row, column).data().toString();
    };
    // The panel shows the same text as the cells of the row the file was dropped on.
    QCOMPARE(panel->author()->text(), shown(SearchResultModel::Authors));
    QCOMPARE(panel->title()->text(), shown(SearchResultModel::Title));
    QCOMPARE(panel->journal()->text(), shown(SearchResultModel::Journal));
    QCOMPARE(panel->volume()->text(), shown(SearchResultModel::Volume));
    QCOMPARE(panel->year()->text(), shown(SearchResultModel::Year));
    QVERIFY(!panel->title()->text().isEmpty());
    // The image comes from the preview of the dropped PDF, which onePagePDF makes readable.
    QVERIFY(!panel->image()->pixmap().isNull());

    QTest::mouseClick(ok ? panel->okButton() : panel->cancelButton(), Qt::LeftButton);
    QVERIFY(!panel->isVisible());
    // The wait applies only to cases where the article is newly added. The cancelled, failed and
    // already-held cases add nothing, so waiting would time out.
    if (stored != u"<no row>" && stored != "<paper>/900001.pdf")
        QVERIFY(QTest::qWaitFor([&] { return run.libraryIDs().contains(pmid); }, 30000));
    // The checks on the folder below run only after secondNames() is empty.
    QVERIFY(QTest::qWaitFor([&] { return run.web().secondNames().isEmpty(); }, 30000));

    stored.replace("<paper>", run.home.paperFolder).replace("<downloads>", run.home.downloads);
    QCOMPARE(run.filepathOf(pmid), stored);
    // The copied bytes are checked only for a new article stored in the paper folder. 900001's
    // file is checked by the next line against the old bytes.
    if (stored.startsWith(run.home.paperFolder) && pmid != u"900001")
        QCOMPARE(readAll(stored), bytes);
    QCOMPARE(readAll(run.home.paperFolder + "/900001.pdf"), oldPDF);
    // The user's files are as they were; a second name made is gone.
    QCOMPARE(readAll(dropped), bytes);
    if (!otherFile.isEmpty())
        QCOMPARE(readAll(secondName), otherFile);
    QCOMPARE(QDir(run.home.downloads).entryList(QDir::Files, QDir::Name), expectedFiles);
    QStringList messages;
    for (const Alert& alert : run.panels->alerts)
        messages.append(alert.message);
    QCOMPARE(messages, alerts);
}

void TestSearchWindow::dropsOnTheResults_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<bool>("betweenRows");
    QTest::addColumn<bool>("accepted");
    // The extension is upper case, so the drop is accepted whatever the case of ".pdf".
    QTest::newRow("one PDF on a row") << QStringList{"a.PDF"} << false << true;
    // A file Qt PDF cannot read may still do for the import: the panel
    // shows, with a text where the page would be.
    QTest::newRow("a PDF without preview") << QStringList{"broken.pdf"} << false << true;
    // The drop is refused when it carries two files, lands between rows, is not a PDF, or names a
    // file that does not exist.
    QTest::newRow("two files") << QStringList{"a.pdf", "b.pdf"} << false << false;
    QTest::newRow("between two rows") << QStringList{"a.pdf"} << true << false;
    QTest::newRow("not a PDF") << QStringList{"a.txt"} << false << false;
    QTest::newRow("a file that is gone") << QStringList{"gone.pdf"} << false << false;
}

void TestSearchWindow::dropsOnTheResults()
{
    QFETCH(QStringList, names);
    QFETCH(bool, betweenRows);
    QFETCH(bool, accepted);
    Run run;
    QStringList files;
    for (const QString& name : names) {
        files.append(run.home.downloads + "/" + name);
        // This file starts with a PDF header but has no readable body. gone.pdf is added to the
        // list but never written.
        if (name == u"broken.pdf")
            ImportHome::write(files.last(), "%PDF-1.4\nnot really\n");
        else if (name != u"gone.pdf")
            ImportHome::write(files.last(), onePagePDF(name));
    }
    QVERIFY(run.searchFromField("new"));
    // Every case drops on 31000002, a result the library does not hold.
    QCOMPARE(run.dropOn("31000002", files, betweenRows), accepted);
    ImportPDFPanel* panel = run.web().importPDFPanel();
    QCOMPARE(panel->isVisible(), accepted);
    if (accepted) {
        // A preview is expected only when the dropped file is readable. For broken.pdf, the image
        // label shows a text instead of a pixmap.
        const bool preview = !names.contains("broken.pdf");
        QCOMPARE(!panel->image()->pixmap().isNull(), preview);
        QCOMPARE(panel->image()->text().contains("Cannot show a preview"), !preview);
    }
}

void TestSearchWindow::anArticleWithoutPDFOpensTheBrowser()
{
    Run run;
    // The article is imported without a PDF, which sets up the case this test is about.
    run.controller.importPubMedArticles({"31000001"});
    QVERIFY(QTest::qWaitFor([&] { return run.libraryIDs().contains("31000001"); }, 30000));
    run.window.sourceView()->setCurrentRow(0);
    run.controller.openSource();
    ArticleTableView* list = run.controller.articleController()->articleView();
    // The cast relies on the article view's model being an ArticleTableModel.
    const auto* model = static_cast<const ArticleTableModel*>(list->model());
    int row = 0;
    // The loop stops at rowCount when the ID is missing, and the next check turns that into a
    // failure.
    while (row < model->rowCount() && model->record(row).ID != u"31000001")
        ++row;
    QVERIFY(row < model->rowCount());
    const QRect rect = list->visualRect(list->model()->index(row, 1));
    // The single click selects the row, and the double click opens it; both land on the centre of
    // column 1.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());

    WebBrowser* browser = run.web().browser();
    QCOMPARE(run.window.rightBoxContent(), browser->webBrowseView());
    // The browser is aimed at the article: the naming target, the journal ID and the status
    // message all carry 31000001.
    QCOMPARE(browser->automaticNamingTarget()->text(), QString("PMID:31000001"));
    QCOMPARE(browser->journalID(), QString("31000001"));
    QVERIFY(run.window.statusMessage()->text().contains("id=31000001"));
}

QTEST_MAIN(TestSearchWindow)
#include "tst_searchwindow.moc"
