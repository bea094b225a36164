// The PubMed search view in the main window: the source list's search field
// sends free queries, the check column knows the library's PDFs, and results
// dragged onto the library row or a favorites list are imported.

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
#include "web/SearchResultModel.h"
#include "web/WebController.h"
#include "window/SourceListModel.h"
#include "window/SourceTableView.h"

#include <QLineEdit>
#include <QMimeData>
#include <QTest>

namespace {

// One article in the library with its PDF (900001) and a favorites list
// "A" (row 2); the fake service knows 900001, 31000001 and 31000002.
struct Run
{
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
        controller.favorite()->addNewFavorite("A");
        composeMainWindow(controller, window);
        controller.applicationDidFinishLanching();
        controller.importNewInArticleDirectory();
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            qFatal("window not exposed");
    }
    WebController& web() { return *controller.webController(); }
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
        window.sourceView()->setCurrentRow(1);
        controller.openSource();
        window.searchControl()->setFocus();
        window.searchControl()->clear();
        QTest::keyClicks(window.searchControl(), text);
        QTest::keyClick(window.searchControl(), Qt::Key_Return);
        return QTest::qWaitFor([this] { return !web().isBusy(); }, 30000);
    }

    ImportHome home;
    ScriptedPanelsScope panels;
    FakeEUtilities fake;
    SourceController controller;
    CommandRegistry commands;
    MainWindow window{commands};
};

} // namespace

class TestSearchWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void freeQueryFromTheSearchField_data();
    void freeQueryFromTheSearchField();
    void resultsDraggedOntoARow_data();
    void resultsDraggedOntoARow();
};

void TestSearchWindow::freeQueryFromTheSearchField_data()
{
    QTest::addColumn<bool>("incrementalSearch");
    QTest::newRow("on Return") << false;
    // Typing does not query PubMed letter by letter: one query, on Return.
    QTest::newRow("search while typing") << true;
}

void TestSearchWindow::freeQueryFromTheSearchField()
{
    QFETCH(bool, incrementalSearch);
    Run run{incrementalSearch};
    QVERIFY(run.searchFromField("p53 & apoptosis+C++"));
    QCOMPARE(run.window.rightBoxContent(), run.web().mainView());
    QCOMPARE(run.fake.terms(), QStringList{"p53 & apoptosis+C++"});
    SearchResultModel* results = run.web().resultModel();
    QCOMPARE(results->rowCount(), 3);
    // The PDF icon for the article the library holds with its PDF only.
    for (int row = 0; row < 3; ++row) {
        const bool held = results->articleList().at(row).pubmed == u"900001";
        QCOMPARE(results->index(row, SearchResultModel::Check).data(Qt::DecorationRole).isValid(),
                 held);
    }
    // The library row searches the library again, not PubMed.
    run.window.sourceView()->setCurrentRow(0);
    run.controller.openSource();
    run.controller.search("p53");
    QCOMPARE(run.fake.terms().size(), 1);
}

void TestSearchWindow::resultsDraggedOntoARow_data()
{
    QTest::addColumn<int>("row");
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
    for (int i = 0; i < results->rowCount(); ++i) {
        if (results->articleList().at(i).pubmed != u"900001")
            dragged.append(results->index(i, SearchResultModel::Title));
    }
    QCOMPARE(dragged.size(), 2);
    std::unique_ptr<QMimeData> drag(results->mimeData(dragged));
    SourceListModel& sources = *run.controller.sourceModel();
    QVERIFY(sources.canDropMimeData(drag.get(), Qt::CopyAction, -1, 0, sources.index(row)));
    QVERIFY(sources.dropMimeData(drag.get(), Qt::CopyAction, -1, 0, sources.index(row)));

    const QStringList expected{"31000001", "31000002", "900001"};
    QVERIFY(QTest::qWaitFor([&] { return run.libraryIDs() == expected; }, 30000));
    const FavoriteList* list = run.controller.favorite()->aFavoriteAtIndex(0);
    QStringList listed;
    for (const ArticleKey& key : list->list)
        listed.append(key.ID);
    listed.sort();
    QCOMPARE(listed, row == 2 ? QStringList({"31000001", "31000002"}) : QStringList());
    QCOMPARE(run.panels->alerts.size(), 0);
}

QTEST_MAIN(TestSearchWindow)
#include "tst_searchwindow.moc"
