// The source list wired into the main window: what each row shows, the
// favorites lists, drops, removing articles, searching and the drawer,
// through the application delegate with a real library.
#include "../library/ImportTestSupport.h"
#include "ArticleKeys.h"
#include "ScriptedPanels.h"
#include "commands/CommandRegistry.h"

#include "library/FavoriteFile.h"
#include "library/MimeTypes.h"
#include "library/MyFavorite.h"
#include "library/PMIDLibrary.h"
#include "platform/ApplicationNotifications.h"
#include "platform/OlvaneNotifications.h"
#include "platform/PropertyList.h"
#include "shell/Composition.h"
#include "shell/MainWindow.h"
#include "shell/SourceController.h"
#include "store/accessDB.h"
#include "window/ArticleController.h"
#include "window/ArticleTableModel.h"
#include "window/ArticleTableView.h"
#include "window/AuthorJournalBrowser.h"
#include "window/FavoriteInfoController.h"
#include "window/SourceListModel.h"
#include "window/SourceTableView.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDockWidget>
#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>

#include <functional>

// Qt Test cases that drive the main window's source list through a SourceController running on a
// real library in a temporary import home. Row 0 is the library, row 1 is the PubMed search, and
// rows 2 and up are favorites lists. Each test builds a fresh Run, which caches two articles,
// creates three lists, composes and launches the window, and then shows it. Tests act through
// mouse and key events sent to viewports, hand-built drag events, triggered commands and posted
// notifications. They check the rows, the caption, the shown article IDs, the favorites file on
// disk and the alerts the scripted panels recorded. Alert answers must be queued on the panels
// before the action that asks, because the panels read them from that queue.
Q_DECLARE_METATYPE(AlertResponse)

namespace {

// Two articles in the library (PMIDs 900001 and 900002, their XML in the
// cache folder and their PDFs in the paper folder) and three favorites lists
// "A", "B", "C" (rows 2, 3, 4); the window shown.
struct Run
{
    // `beforeLaunch` runs once the lists exist, just before the launch.
    explicit Run(const std::function<void(SourceController&)>& beforeLaunch = {})
    {
        // Each PMID gets cached XML and a PDF named after it in the paper folder, so the import in
        // the paper folder after the launch gives the library its two articles.
        for (const QString& id : {QString("900001"), QString("900002")}) {
            home.cacheArticle(id);
            home.pdf(home.paperFolder, id + ".pdf");
        }
        // A failed start-up ends the whole test binary through qFatal rather than failing one
        // test, because nothing after it could work without the controller.
        if (!controller.init())
            qFatal("start-up failed");
        // The lists are appended in order after the two fixed rows, so A, B and C sit at rows 2, 3
        // and 4; addArticle's index counts from the first list, which is why tests pass row - 2.
        for (const char* name : {"A", "B", "C"})
            favorite().addNewFavorite(name);
        // The window is composed before the hook and the launch, so anything the launch restores,
        // such as the selected row, lands in a window that is already built.
        composeMainWindow(controller, window);
        if (beforeLaunch)
            beforeLaunch(controller);
        // The launch reads the saved defaults, so a row stored by beforeLaunch is selected here.
        controller.applicationDidFinishLanching();
        // The import runs after the launch, so the two PDFs from the paper folder become the
        // library's two articles.
        controller.importNewInArticleDirectory();
        // Showing the window and waiting for exposure gives the view real geometry, which
        // visualRect, centreOf and the clicks depend on.
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            qFatal("window not exposed");
    }

    // These accessors dereference the controller's pointers unchecked; they rely on init having
    // succeeded above.
    MyFavorite& favorite() { return *controller.favorite(); }
    PMIDLibrary& library() { return *controller.library(); }
    ArticleController& articles() { return *controller.articleController(); }
    SourceTableView* view() { return window.sourceView(); }
    SourceListModel& model() { return *controller.sourceModel(); }
    // The tests read this text to tell which source is open: "Search Library", "Search PubMed" or
    // "Search the Favorite".
    QString caption() const { return window.searchTextField()->text(); }
    // The point is in viewport coordinates, which is what mouse, context-menu and drag events sent
    // to the viewport expect.
    QPoint centreOf(int row) { return view()->visualRect(model().index(row)).center(); }
    void click(int row)
    {
        // Sent to the viewport, where the item view takes its mouse events. Unlike setCurrentRow,
        // a click both selects the row and opens its source.
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, centreOf(row));
    }

    // The IDs the article list shows, sorted.
    QStringList shownIDs() const
    {
        // The records come in the table's sort order, so the IDs are sorted to make the
        // comparisons independent of it.
        QStringList ids;
        for (const ArticleRecord& record : controller.articleController()->articleList())
            ids.append(record.ID);
        ids.sort();
        return ids;
    }
    // The favorites file: "name: ID ID" per list.
    QStringList listsOnDisk() const
    {
        // If the file is missing or unreadable, the loop runs over an empty list and the result is
        // empty.
        const auto record = FavoriteFile::readFile(home.preferenceDir + "/favorite.dat");
        QStringList lines;
        for (const FavoriteList& list : record ? record->favoriteList : QList<FavoriteList>()) {
            QStringList ids;
            for (const ArticleKey& key : list.list)
                ids.append(key.ID);
            // The space is added only before IDs, so an empty list reads "C:" and a list holding
            // two articles reads "B: 900001 900002".
            lines.append(list.name + ":" + (ids.isEmpty() ? QString() : " " + ids.join(' ')));
        }
        return lines;
    }
    QStringList rowTexts()
    {
        QStringList texts;
        // The rows are counted by the view and read through the model's display role.
        for (int row = 0; row < view()->count(); ++row)
            texts.append(model().index(row).data().toString());
        return texts;
    }
    // Selects the article in the article table.
    void selectArticle(const QString& id)
    {
        const auto& list = articles().articleList();
        // Every row whose ID matches is selected; an ID not in the list selects nothing.
        for (int row = 0; row < list.size(); ++row) {
            if (list[row].ID == id)
                articles().articleView()->selectRow(row);
        }
    }

    // The window active and `widget` holding the keyboard focus, as when
    // the user works in it.
    void focus(QWidget* widget)
    {
        // Keyboard focus and window-wide shortcuts work only in the active window, so both the
        // activation and the focus are waited for, and a timeout aborts the run.
        window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window))
            qFatal("window not active");
        widget->setFocus();
        // qWaitFor keeps the event loop running until focus actually arrives.
        if (!QTest::qWaitFor([widget] { return widget->hasFocus(); }))
            qFatal("no focus");
    }
    // This is the widget that key presses meant for the article table are sent to.
    QWidget* articleTable() { return articles().articleView(); }

    // Members are built in declaration order. The home and its folders come first, the scripted
    // panels are in place before the controller can raise an alert, and the registry exists before
    // the window that takes it by reference.
    ImportHome home;
    ScriptedPanelsScope panels;
    SourceController controller;
    CommandRegistry commands;
    MainWindow window{commands};
};

// Sends a drag over `row` (its centre, or the top edge: above it) and drops
// it there; true when the list offered to take it.
bool dragAndDrop(SourceTableView* view, const QMimeData& data, int row, bool above = false)
{
    // The rect comes from column 0 of the given row.
    const QRect rect = view->visualRect(view->model()->index(row, 0));
    // One pixel below the row's top edge counts as "above" the row, a drop between rows rather
    // than onto it.
    const QPoint pos = above ? QPoint(rect.center().x(), rect.top() + 1) : rect.center();
    // The enter and move events mimic a real drag. Whether the view takes the drop at this
    // position shows in the move event's acceptance.
    QDragEnterEvent enter(pos, Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(view->viewport(), &enter);
    QDragMoveEvent move(pos, Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(view->viewport(), &move);
    // A refused move sends no drop, just as a real drag would end there.
    if (!move.isAccepted())
        return false;
    // QDropEvent takes the position as a QPointF.
    QDropEvent drop(QPointF(pos), Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(view->viewport(), &drop);
    return true;
}

} // namespace

// Each private slot is one test. Qt Test pairs a slot ending in _data with the slot of the same
// name, running it once per row, and calls init before every test.
class TestSourceWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt warns "Ambiguous shortcut overload" when two active actions share a key, and then neither
    // fires. Failing on that warning catches any clash in every test.
    void init() { QTest::failOnWarning(QRegularExpression("Ambiguous shortcut overload")); }
    void rowsShowTheirSources();
    void keysAtTheEndsDoNothing_data();
    void keysAtTheEndsDoNothing();
    void reorderLists_data();
    void reorderLists();
    void articlesDroppedTwiceOnAList();
    void pdfDrops_data();
    void pdfDrops();
    void removeArticle_data();
    void removeArticle();
    void rightClickOnLibrary();
    void renameKeepsTheListFocused();
    void searchPerRow_data();
    void searchPerRow();
    void newFavoriteList();
    void deleteFavoriteList_data();
    void deleteFavoriteList();
    void drawer_data();
    void drawer();
    void preferencesRestyleTheList();
    void quittingSavesBothControllers();
    void menuBar();
    void commandKeys_data();
    void commandKeys();
    void f2RenamesTheSelectedList();
    void tabLeavesTheSourceList();
    void severalArticlesRemoved_data();
    void severalArticlesRemoved();
    void searchFieldEmptied_data();
    void searchFieldEmptied();
    void copyPutsTheCitationOnTheClipboard();
    void showInformationOpensTheStylePanel();
    void aboutNamesVersionAndLicence();
    void deletingTheShownListLeavesTheLibraryWorking();
    void browserPaneOpensAfterAStartOnAList();
    void shiftDropFromAFileManagerCopies_data();
    void shiftDropFromAFileManagerCopies();
};

void TestSourceWindow::rowsShowTheirSources()
{
    Run run;
    // Two fixed sources plus the three lists.
    QCOMPARE(run.view()->count(), 5);
    QCOMPARE(run.rowTexts(), QStringList({"Library", "PubMed Search", "A", "B", "C"}));
    // With no saved row, the launch selects and opens the library.
    QCOMPARE(run.view()->currentRow(), 0);
    QCOMPARE(run.window.rightBoxContent(), run.articles().mainView());

    // A status text set beforehand lets the test check that opening the PubMed search clears it.
    run.window.statusMessage()->setText("2 of 2 papers");
    run.click(1);
    QCOMPARE(run.window.rightBoxContent()->objectName(), QString("pubmedSearchView"));
    QCOMPARE(run.caption(), QString("Search PubMed"));
    QCOMPARE(run.window.statusMessage()->text(), QString());

    run.click(0);
    QCOMPARE(run.window.rightBoxContent(), run.articles().mainView());
    QCOMPARE(run.caption(), QString("Search Library"));
    QCOMPARE(run.shownIDs(), QStringList({"900001", "900002"}));
    // The library shows the browser pane; a list collapses it, as checked below.
    QVERIFY(!run.articles().isCollapsed());

    // A list: its articles, the browser pane collapsed.
    run.favorite().addArticle(pmidKeys({"900002"}), 1);
    // addArticle index 1 is list B, which sits at row 3.
    run.click(3);
    QCOMPARE(run.caption(), QString("Search the Favorite"));
    QCOMPARE(run.shownIDs(), QStringList{"900002"});
    QVERIFY(run.articles().isCollapsed());
}

void TestSourceWindow::keysAtTheEndsDoNothing_data()
{
    // setCurrentRow moves the selection without opening, so the caption stays "Search Library"
    // until a key really moves the row. For example, Down from row 0 lands on row 1 and opens the
    // PubMed search, while Down on row 4 stays put and opens nothing.
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("after");
    QTest::addColumn<QString>("caption");
    QTest::newRow("up on library") << 0 << int(Qt::Key_Up) << 0 << "Search Library";
    QTest::newRow("down on last") << 4 << int(Qt::Key_Down) << 4 << "Search Library";
    QTest::newRow("down from library") << 0 << int(Qt::Key_Down) << 1 << "Search PubMed";
    QTest::newRow("up from a list") << 2 << int(Qt::Key_Up) << 1 << "Search PubMed";
}

void TestSourceWindow::keysAtTheEndsDoNothing()
{
    QFETCH(int, row);
    QFETCH(int, key);
    QFETCH(int, after);
    QFETCH(QString, caption);
    Run run;
    run.view()->setCurrentRow(row); // by program: not shown
    // The key goes to the view itself, which handles arrow keys.
    QTest::keyClick(run.view(), Qt::Key(key));
    QCOMPARE(run.view()->currentRow(), after);
    QCOMPARE(run.caption(), caption);
}

void TestSourceWindow::reorderLists_data()
{
    // from and above are source rows. above equal to the row count, 5, means past the last list.
    // For example, "4 above 2" moves C in front of A.
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("above");
    QTest::addColumn<QStringList>("order");
    QTest::newRow("4 above 2: first") << 4 << 2 << QStringList{"C", "A", "B"};
    QTest::newRow("2 above 5: last") << 2 << 5 << QStringList{"B", "C", "A"};
    // Dropping a list above itself, or just above the row below it, leaves the order as it was.
    QTest::newRow("3 above 3: unchanged") << 3 << 3 << QStringList{"A", "B", "C"};
    QTest::newRow("3 above 4: unchanged") << 3 << 4 << QStringList{"A", "B", "C"};
}

void TestSourceWindow::reorderLists()
{
    QFETCH(int, from);
    QFETCH(int, above);
    QFETCH(QStringList, order);
    Run run;
    // The moved list gets 900001, so the disk check proves the articles travel with their list's
    // name.
    run.favorite().addArticle(pmidKeys({"900001"}), from - 2);
    // mimeData returns a new object that the caller owns, hence the unique_ptr.
    std::unique_ptr<QMimeData> drag(run.model().mimeData({run.model().index(from)}));
    QVERIFY(drag);
    // A row of -1 with an invalid parent stands for past the last row in the model's drop API.
    const int row = above == run.view()->count() ? -1 : above;

    QVERIFY(run.model().canDropMimeData(drag.get(), Qt::CopyAction, row, 0, QModelIndex()));
    QVERIFY(run.model().dropMimeData(drag.get(), Qt::CopyAction, row, 0, QModelIndex()));

    QStringList expected;
    for (const QString& name : order)
        expected.append(name + ":" + (name == QChar('A' + from - 2) ? " 900001" : ""));
    QCOMPARE(run.listsOnDisk(), expected);
    QCOMPARE(run.rowTexts().mid(2), order);
    // The drop went straight to the model, not through the view, so no source was opened.
    QCOMPARE(run.caption(), QString("Search Library")); // nothing was opened
}

void TestSourceWindow::articlesDroppedTwiceOnAList()
{
    Run run;
    // Both library articles are shown, since the library is open after the launch.
    ArticleTableModel* table = run.articles().articleModel();
    QCOMPARE(table->rowCount(), 2);
    // The article list's own drag record of both rows.
    std::unique_ptr<QMimeData> drag(table->mimeData({table->index(0, 1), table->index(1, 1)}));
    QVERIFY(drag);

    QVERIFY(dragAndDrop(run.view(), *drag, 3));
    // The same two articles are dropped on list B twice; the disk check shows each stored once.
    QVERIFY(dragAndDrop(run.view(), *drag, 3));
    // The same data at the top edge of row 3 is a drop between rows, and the list refuses it.
    QVERIFY(!dragAndDrop(run.view(), *drag, 3, true)); // between rows: refused

    QCOMPARE(run.listsOnDisk(), QStringList({"A:", "B: 900001 900002", "C:"}));
    // An accepted drop selects and opens the target list, so B's two articles are shown.
    QCOMPARE(run.view()->currentRow(), 3);
    QCOMPARE(run.caption(), QString("Search the Favorite"));
    QCOMPARE(run.shownIDs(), QStringList({"900001", "900002"}));
}

void TestSourceWindow::pdfDrops_data()
{
    // The PubMed search row refuses a PDF. The library imports it without touching any list, and a
    // list imports it and adds it to itself, here list C at row 4.
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QStringList>("lists");
    QTest::newRow("onto PubMed search") << 1 << false << QStringList{"A:", "B:", "C:"};
    QTest::newRow("onto the library") << 0 << true << QStringList{"A:", "B:", "C:"};
    QTest::newRow("onto a list") << 4 << true << QStringList{"A:", "B:", "C: 900003"};
}

void TestSourceWindow::pdfDrops()
{
    QFETCH(int, row);
    QFETCH(bool, accepted);
    QFETCH(QStringList, lists);
    Run run;
    // The XML for 900003 is cached, and its PDF is put in the downloads folder, outside the paper
    // folder.
    run.home.cacheArticle("900003");
    const QString pdf = run.home.pdf(run.home.downloads, "900003.pdf");
    // 7 is not a row of the list, so it works as a marker: an accepted drop overwrites it with the
    // target row, and a refused one leaves it.
    run.controller.droppedRow = 7;
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(pdf)});

    QCOMPARE(dragAndDrop(run.view(), data, row), accepted);

    if (accepted) {
        // QTRY_COMPARE keeps the event loop running, because the import may finish after the drop
        // event returns.
        QTRY_COMPARE(run.controller.droppedRow, unsigned(row));
        QTRY_COMPARE(run.library().DB().numberOfAllArticles(), 3);
        // The imported PDF ends up in the paper folder under its own name.
        QCOMPARE(run.library().storedFilePath(ArticleKey{"pmid", "900003"}).value_or(""),
                 run.home.paperFolder + "/900003.pdf");
    } else {
        // Short wait so that an import, had one started, could have run before the counts are
        // checked.
        QTest::qWait(50);
        QCOMPARE(run.controller.droppedRow, 7u);
        QCOMPARE(run.library().DB().numberOfAllArticles(), 2);
    }
    QCOMPARE(run.listsOnDisk(), lists);
    // Neither case raises an alert.
    QVERIFY(run.panels->alerts.isEmpty());
}

void TestSourceWindow::removeArticle_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("answer"); // AlertResponse; -1: no alert expected
    QTest::addColumn<int>("inLibrary");
    QTest::addColumn<QStringList>("lists");
    // Removing from list A (row 2) touches only that list and asks nothing. On the library,
    // Default answers Cancel and Alternate answers Delete, which removes the article from the
    // library and from every list.
    QTest::newRow("from a list") << 2 << -1 << 2 << QStringList{"A: 900002", "B: 900001", "C:"};
    QTest::newRow("from the library, cancelled")
        << 0 << int(AlertResponse::Default) << 2
        << QStringList{"A: 900001 900002", "B: 900001", "C:"};
    QTest::newRow("from the library")
        << 0 << int(AlertResponse::Alternate) << 1 << QStringList{"A: 900002", "B:", "C:"};
}

void TestSourceWindow::removeArticle()
{
    QFETCH(int, row);
    QFETCH(int, answer);
    QFETCH(int, inLibrary);
    QFETCH(QStringList, lists);
    Run run;
    // A holds both articles and B holds 900001, so deleting from the library must also clear B.
    run.favorite().addArticle(pmidKeys({"900001", "900002"}), 0);
    run.favorite().addArticle(pmidKeys({"900001"}), 1);
    run.click(row);
    run.selectArticle("900001");
    // The answer is queued before the trigger, because the alert is answered from that queue
    // during the call.
    if (answer >= 0)
        run.panels->alertAnswers.enqueue(AlertResponse(answer));

    // The command is triggered directly, so no key or focus is involved.
    run.window.command(Command::DeleteArticle)->trigger();

    QCOMPARE(run.panels->alerts.size(), answer >= 0 ? 1 : 0);
    if (answer >= 0) {
        const Alert& alert = run.panels->alerts.first();
        QCOMPARE(alert.style, Alert::Style::Critical);
        QCOMPARE(alert.message, QString("Are you sure you want to delete it?"));
        QCOMPARE(alert.informativeText, QString("Delete type: pmid, ID: 900001"));
        QCOMPARE(alert.defaultButton, QString("Cancel"));
        QCOMPARE(alert.alternateButton, QString("Delete"));
    }
    // Only the confirmed library delete lowers the count, from 2 to 1.
    QCOMPARE(run.library().DB().numberOfAllArticles(), inLibrary);
    QCOMPARE(run.listsOnDisk(), lists);
    // The source is shown again without the article.
    const bool gone = answer != int(AlertResponse::Default);
    QCOMPARE(run.shownIDs().contains("900001"), !gone);
}

void TestSourceWindow::rightClickOnLibrary()
{
    Run run;
    // List B is opened first, so the caption shows whether the right-click opened the library.
    run.click(3);
    QCOMPARE(run.caption(), QString("Search the Favorite"));
    // The position is given both in viewport and in global coordinates, as a real right-click
    // would be.
    QContextMenuEvent event(QContextMenuEvent::Mouse, run.centreOf(0),
                            run.view()->viewport()->mapToGlobal(run.centreOf(0)));
    QCoreApplication::sendEvent(run.view()->viewport(), &event);
    // The right-click moves the selection to row 0, but the caption stays on the list: nothing was
    // opened.
    QCOMPARE(run.view()->currentRow(), 0);
    QCOMPARE(run.caption(), QString("Search the Favorite")); // selected, not opened
    // Only list rows get a context menu; the library and the PubMed search rows get none.
    QVERIFY(run.view()->menuForEvent(run.centreOf(0)) == nullptr);
    QVERIFY(run.view()->menuForEvent(run.centreOf(1)) == nullptr);
    QVERIFY(run.view()->menuForEvent(run.centreOf(2)) != nullptr);
}

void TestSourceWindow::renameKeepsTheListFocused()
{
    Run run;
    run.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&run.window));
    // The two fixed rows have no editable name, so the call opens no editor on them.
    for (int row : {0, 1}) {
        run.view()->setCurrentRow(row);
        run.controller.editFavoriteName();
        QVERIFY(!run.view()->isEditing());
    }
    run.view()->setCurrentRow(3);
    run.controller.editFavoriteName();
    // The row editor is a QLineEdit child of the viewport. After typing, the row reads just
    // "Reading", so the typed text replaced the whole old name.
    auto* editor = run.view()->viewport()->findChild<QLineEdit*>();
    QVERIFY(editor);
    QTest::keyClicks(editor, "Reading");
    QTest::keyClick(editor, Qt::Key_Return);

    QVERIFY(!run.view()->isEditing());
    QVERIFY(run.view()->hasFocus());
    QCOMPARE(run.view()->currentRow(), 3);
    QCOMPARE(run.rowTexts().value(3), QString("Reading"));
    // Saved with the next favorites write.
    QCOMPARE(run.listsOnDisk().value(1), QString("B:"));
    // Termination writes the favorites file, and only then does the new name reach the disk.
    run.controller.applicationWillTerminate();
    QCOMPARE(run.listsOnDisk().value(1), QString("Reading:"));
}

void TestSourceWindow::searchPerRow_data()
{
    // A search filters whatever source is open. List A holds only 900002, so searching 900001
    // there shows nothing, while on the PubMed search row the table keeps both library articles.
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("library") << 0 << "900001" << QStringList{"900001"};
    QTest::newRow("list holding it") << 2 << "900002" << QStringList{"900002"};
    QTest::newRow("list without it") << 2 << "900001" << QStringList();
    QTest::newRow("PubMed search: list unchanged")
        << 1 << "900001" << QStringList{"900001", "900002"};
}

void TestSourceWindow::searchPerRow()
{
    QFETCH(int, row);
    QFETCH(QString, text);
    QFETCH(QStringList, shown);
    Run run;
    // List A at row 2 holds 900002.
    run.favorite().addArticle(pmidKeys({"900002"}), 0);
    run.click(row);
    run.window.searchControl()->setText(text);
    // Return sends the search, which the whole-string mode waits for.
    QTest::keyClick(run.window.searchControl(), Qt::Key_Return);
    QCOMPARE(run.shownIDs(), shown);
}

void TestSourceWindow::newFavoriteList()
{
    Run run;
    run.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&run.window));
    // The command appends a list named "Favorite" as row 5, selects it without opening it, starts
    // editing with the name selected, and writes the file at once.
    run.window.command(Command::NewFavorite)->trigger();

    QCOMPARE(run.view()->count(), 6);
    QCOMPARE(run.view()->currentRow(), 5);
    QCOMPARE(run.caption(), QString("Search Library")); // not opened
    QVERIFY(run.view()->isEditing());
    auto* editor = run.view()->viewport()->findChild<QLineEdit*>();
    QVERIFY(editor);
    QCOMPARE(editor->selectedText(), QString("Favorite"));
    QCOMPARE(run.listsOnDisk(), QStringList({"A:", "B:", "C:", "Favorite:"}));
}

void TestSourceWindow::deleteFavoriteList_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("lists");
    // Backspace on list B asks first: Alternate deletes it and Default keeps it. On the library
    // row the queued answer goes unused, because no alert is raised.
    QTest::newRow("confirmed") << 3 << int(AlertResponse::Alternate) << QStringList{"A:", "C:"};
    QTest::newRow("cancelled") << 3 << int(AlertResponse::Default) << QStringList{"A:", "B:", "C:"};
    QTest::newRow("library row") << 0 << int(AlertResponse::Alternate)
                                 << QStringList{"A:", "B:", "C:"};
}

void TestSourceWindow::deleteFavoriteList()
{
    QFETCH(int, row);
    QFETCH(int, answer);
    QFETCH(QStringList, lists);
    Run run;
    run.click(row);
    run.panels->alertAnswers.enqueue(AlertResponse(answer));
    QTest::keyClick(run.view(), Qt::Key_Backspace);
    // Only rows 2 and up, the lists, raise the alert.
    QCOMPARE(run.panels->alerts.size(), row >= 2 ? 1 : 0);
    QCOMPARE(run.listsOnDisk(), lists);
    // The row count is the two fixed rows plus the lists left on disk.
    QCOMPARE(run.view()->count(), 2 + lists.size());
}

void TestSourceWindow::drawer_data()
{
    // The stored drawerPosition picks the dock area: "side" docks right and "bottom" docks at the
    // bottom.
    QTest::addColumn<QString>("position");
    QTest::addColumn<int>("area");
    QTest::newRow("side") << "side" << int(Qt::RightDockWidgetArea);
    QTest::newRow("bottom") << "bottom" << int(Qt::BottomDockWidgetArea);
}

void TestSourceWindow::drawer()
{
    QFETCH(QString, position);
    QFETCH(int, area);
    Run run;
    // The position is set after the launch, so it is read when the drawer opens.
    UserDefaults::standard().setObject(position, "drawerPosition");
    QDockWidget* drawer = run.window.drawer();
    QVERIFY(drawer->isHidden());
    // An article is selected, so the abstract has text to show.
    run.selectArticle("900001");

    run.window.command(Command::ShowAbstract)->trigger();
    QVERIFY(!drawer->isHidden());
    QCOMPARE(int(run.window.dockWidgetArea(drawer)), area);
    QCOMPARE(drawer->widget(), run.articles().abstractView());
    QVERIFY(!run.articles().abstractTextView()->toPlainText().isEmpty());

    // Toggling hides the drawer that ShowAbstract opened.
    run.controller.toggleDrawer();
    QVERIFY(drawer->isHidden());
}

void TestSourceWindow::preferencesRestyleTheList()
{
    // The list reads its font once, and again only when the preferences
    // were confirmed.
    Run run;
    // The defaults change without any notice, so the list keeps its 12-point font and the search
    // still waits for the whole string.
    UserDefaults::standard().setObject(QString("DejaVu Serif"), "fontType");
    UserDefaults::standard().setFloat(20.0, "fontSize");
    UserDefaults::standard().setBool(true, "incrementalSearch");
    QCOMPARE(run.model().index(2).data(Qt::FontRole).value<QFont>().pointSizeF(), 12.0);
    QVERIFY(run.window.sendsWholeSearchString());

    // Posting updateView makes every row take the new family and size, and it switches the search
    // to incremental.
    NotificationCenter::defaultCenter().post(OlvaneNotifications::updateView);
    for (int row = 0; row < run.view()->count(); ++row) {
        const QFont font = run.model().index(row).data(Qt::FontRole).value<QFont>();
        QCOMPARE(font.family(), QString("DejaVu Serif"));
        QCOMPARE(font.pointSizeF(), 20.0);
    }
    // Regression: 20 + 6 pixels, less than the text itself.
    QFont font("DejaVu Serif");
    font.setPointSizeF(20.0);
    // The row height is compared with the metrics of the same font measured for the view.
    QVERIFY(run.view()->rowHeight() > QFontMetrics(font, run.view()).height());
    QVERIFY(!run.window.sendsWholeSearchString());
}

void TestSourceWindow::quittingSavesBothControllers()
{
    Run run;
    run.click(3);
    // The willTerminate notification makes both controllers save. The source list stores its
    // selected row, and the article view stores its sort description and split height in the user
    // defaults file.
    NotificationCenter::defaultCenter().post(ApplicationNotifications::willTerminate);
    const QVariantMap saved =
        PropertyList::readFile(UserDefaults::defaultPath()).value_or(QVariant()).toMap();
    // Row 3 is list B, opened above.
    QCOMPARE(saved.value("Olvane Source Selected Row").toLongLong(), 3);
    QVERIFY(saved.contains("articleViewSortDescription"));
    QVERIFY(saved.contains("mainSplitTopHeight"));
}

// The menu bar holds the commands themselves, each once, in the menus of a
// Linux desktop; the context menus show the same objects.
void TestSourceWindow::menuBar()
{
    Run run;
    QStringList menus;
    QList<QAction*> shown;
    // Every top-level entry must carry a menu; a bare action fails here.
    for (QAction* menuAction : run.window.menuBar()->actions()) {
        QMenu* menu = menuAction->menu();
        QVERIFY(menu);
        QStringList items;
        QStringList submenus;
        for (QAction* action : menu->actions()) {
            // Separators are recorded as "-" so their places are checked as well.
            items.append(action->isSeparator() ? "-" : action->text());
            if (QMenu* submenu = action->menu()) {
                QStringList subitems;
                for (QAction* subaction : submenu->actions()) {
                    subitems.append(subaction->text());
                    // Submenu items are gathered as actions too, so duplicates across menus are
                    // caught.
                    shown.append(subaction);
                }
                // A submenu's line is listed right after its parent menu's line, which is why the
                // Export line follows File.
                submenus.append(submenu->title() + ": " + subitems.join(" | "));
            } else if (!action->isSeparator()) {
                // Separators and submenu holders are left out, so only commands are counted.
                shown.append(action);
            }
        }
        menus.append(menu->title() + ": " + items.join(" | "));
        menus.append(submenus);
    }
    QCOMPARE(
        menus,
        (QStringList{"&File: &New Favorite List | New &Article... | - | "
                     "&Import New Articles in Paper Folder | "
                     "Import Articles from &Folder... | - | &Rebuild Author/Journal View | - | "
                     "&Export | - | &Quit",
                     "&Export: &CSV... | EndNote &XML... | EndNote &Tagged Text... | &BibTeX... | "
                     "&RIS... | &Vancouver List...",
                     "&Edit: &Copy | Select &All | - | &Preferences...",
                     "&View: Show &Recently Imported | Show &Abstract",
                     "&Article: Mark Read | Mark Important | Mark Question | remove mark | - | "
                     "Open Info | Open File | - | Browser open Pubmed Site | "
                     "Browser open Journal Site | - | Delete",
                     "&Help: &About Olvane"}));
    // Each command appears once across all the menus.
    for (QAction* action : shown)
        QCOMPARE(shown.count(action), 1);
    // The menus hold the registry's own action objects, found here by identity.
    QVERIFY(shown.contains(run.window.command(Command::OpenInfo)));
    QVERIFY(shown.contains(run.window.command(Command::ExportRIS)));
    QCOMPARE(run.window.command(Command::Quit)->shortcut(), QKeySequence("Ctrl+Q"));
}

void TestSourceWindow::commandKeys_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QKeyCombination>("key");
    QTest::addColumn<QString>("focus"); // articles, sources or search
    QTest::addColumn<int>("given");     // how often the command was given
    // These helpers build Ctrl and Ctrl+Shift combinations for the rows below.
    const auto ctrl = [](Qt::Key key) { return QKeyCombination(Qt::ControlModifier, key); };
    const auto ctrlShift = [](Qt::Key key) {
        return QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, key);
    };
    // Regression: the context menu showed Ctrl+I and Ctrl+O, which started
    // the imports instead.
    QTest::newRow("Ctrl+I: Open Info") << "openInfo" << ctrl(Qt::Key_I) << "articles" << 1;
    QTest::newRow("Ctrl+O: Open File") << "openFile" << ctrl(Qt::Key_O) << "articles" << 1;
    // Ctrl+P is given with the source list focused, to check that the key still reaches an article
    // command from there.
    QTest::newRow("Ctrl+P from the list") << "openPubmedSite" << ctrl(Qt::Key_P) << "sources" << 1;
    QTest::newRow("Ctrl+J") << "openJournalSite" << ctrl(Qt::Key_J) << "articles" << 1;
    QTest::newRow("Ctrl+D") << "deleteArticle" << ctrl(Qt::Key_D) << "articles" << 1;
    QTest::newRow("Ctrl+Shift+I: import")
        << "importNewArticles" << ctrlShift(Qt::Key_I) << "articles" << 1;
    QTest::newRow("Ctrl+Shift+O: import a folder")
        << "importFromFolder" << ctrlShift(Qt::Key_O) << "articles" << 1;
    QTest::newRow("Ctrl+N") << "newFavorite" << ctrl(Qt::Key_N) << "sources" << 1;
    QTest::newRow("Ctrl+Shift+N") << "newArticle" << ctrlShift(Qt::Key_N) << "articles" << 1;
    QTest::newRow("Ctrl+Shift+R") << "showRecentlyImported" << ctrlShift(Qt::Key_R) << "articles"
                                  << 1;
    QTest::newRow("F9") << "showAbstract" << QKeyCombination(Qt::Key_F9) << "articles" << 1;
    QTest::newRow("Ctrl+C in the table") << "copy" << ctrl(Qt::Key_C) << "articles" << 1;
    QTest::newRow("Ctrl+A in the table") << "selectAll" << ctrl(Qt::Key_A) << "articles" << 1;
    QTest::newRow("Ctrl+Q") << "quit" << ctrl(Qt::Key_Q) << "articles" << 1;
    QTest::newRow("F2 in the list")
        << "editFavoriteName" << QKeyCombination(Qt::Key_F2) << "sources" << 1;
    // F2 with the article table focused must not start a rename.
    QTest::newRow("F2 in the table: no rename")
        << "editFavoriteName" << QKeyCombination(Qt::Key_F2) << "articles" << 0;
    // A text field keeps the desktop's editing keys for itself.
    QTest::newRow("Ctrl+C in the search field") << "copy" << ctrl(Qt::Key_C) << "search" << 0;
    QTest::newRow("Ctrl+A in the search field") << "selectAll" << ctrl(Qt::Key_A) << "search" << 0;
}

// A key shown in a menu gives its command, once, wherever it works.
void TestSourceWindow::commandKeys()
{
    QFETCH(QString, command);
    QFETCH(QKeyCombination, key);
    QFETCH(QString, focus);
    QFETCH(int, given);
    Run run;
    // List B is opened, 900001 is added, and openSource reloads it, so the article can be selected
    // for the article commands.
    run.click(3);
    run.favorite().addArticle(pmidKeys({"900001"}), 1);
    run.controller.openSource();
    run.selectArticle("900001");
    // The search field holds selected text, so Ctrl+C and Ctrl+A in the field have something to
    // act on.
    run.window.searchControl()->setText("900001");
    run.window.searchControl()->selectAll();
    // The focus column picks the widget: the article table, the source list or the search field.
    QWidget* target = focus == "articles"  ? run.articleTable()
                      : focus == "sources" ? static_cast<QWidget*>(run.view())
                                           : run.window.searchControl();
    run.focus(target);
    // Commands are found by object name among the registry's children.
    QAction* action = run.window.commands().findChild<QAction*>(command);
    QVERIFY(action);
    // The spy counts triggered emissions, so a key that fired twice, or not at all, shows up.
    QSignalSpy triggered(action, &QAction::triggered);

    // The key goes to the focused target, where Qt resolves it as a shortcut.
    QTest::keyClick(target, key.key(), key.keyboardModifiers());

    QCOMPARE(triggered.size(), given);
}

// Regression: F2 did nothing.
void TestSourceWindow::f2RenamesTheSelectedList()
{
    Run run;
    // List B is opened and the list focused, so F2 reaches the view.
    run.click(3);
    run.focus(run.view());
    QTest::keyClick(run.view(), Qt::Key_F2);
    QVERIFY(run.view()->isEditing());
    auto* editor = run.view()->viewport()->findChild<QLineEdit*>();
    QVERIFY(editor);
    QTest::keyClicks(editor, "Reading");
    QTest::keyClick(editor, Qt::Key_Return);
    QCOMPARE(run.rowTexts().value(3), QString("Reading"));

    // The library's row has no name of its own.
    run.click(0);
    // The list takes focus again after the rename so that F2 goes to it.
    run.focus(run.view());
    QTest::keyClick(run.view(), Qt::Key_F2);
    QVERIFY(!run.view()->isEditing());
}

void TestSourceWindow::tabLeavesTheSourceList()
{
    Run run;
    run.focus(run.view());
    // Tab must move focus out of the list to another widget in the window, not between rows.
    QTest::keyClick(run.view(), Qt::Key_Tab);
    QVERIFY(!run.view()->hasFocus());
    QVERIFY(run.window.isAncestorOf(QApplication::focusWidget()));
    run.focus(run.view());
    // Shift+Tab from the list lands on the search field and leaves the selected row unchanged.
    QTest::keyClick(run.view(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), run.window.searchControl());
    QCOMPARE(run.view()->currentRow(), 0);
}

void TestSourceWindow::severalArticlesRemoved_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("answer"); // AlertResponse; -1: no alert expected
    QTest::addColumn<int>("inLibrary");
    QTest::addColumn<QStringList>("lists");
    // From list A both articles leave A while B keeps 900001, and nothing asks. A confirmed delete
    // on the library removes both articles everywhere.
    QTest::newRow("from a list") << 2 << -1 << 2 << QStringList{"A:", "B: 900001", "C:"};
    QTest::newRow("from the library, cancelled")
        << 0 << int(AlertResponse::Default) << 2
        << QStringList{"A: 900001 900002", "B: 900001", "C:"};
    QTest::newRow("from the library")
        << 0 << int(AlertResponse::Alternate) << 0 << QStringList{"A:", "B:", "C:"};
}

// Delete with several articles selected asks once, with their number, and
// removes all of them.
void TestSourceWindow::severalArticlesRemoved()
{
    QFETCH(int, row);
    QFETCH(int, answer);
    QFETCH(int, inLibrary);
    QFETCH(QStringList, lists);
    Run run;
    run.favorite().addArticle(pmidKeys({"900001", "900002"}), 0);
    run.favorite().addArticle(pmidKeys({"900001"}), 1);
    run.click(row);
    if (answer >= 0)
        run.panels->alertAnswers.enqueue(AlertResponse(answer));
    run.focus(run.articleTable());
    // Ctrl+A in the table selects every shown article, two in both cases.
    QTest::keyClick(run.articleTable(), Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(run.articles().articleView()->selectedRows().size(), 2);

    // The plain Delete key is sent to the table, not the Ctrl+D command key.
    QTest::keyClick(run.articleTable(), Qt::Key_Delete);

    QCOMPARE(run.panels->alerts.size(), answer >= 0 ? 1 : 0);
    if (answer >= 0) {
        const Alert& alert = run.panels->alerts.first();
        // One alert covers the whole selection and names how many articles it holds.
        QCOMPARE(alert.message, QString("Are you sure you want to delete these 2 articles?"));
        QCOMPARE(alert.defaultButton, QString("Cancel"));
        QCOMPARE(alert.alternateButton, QString("Delete"));
    }
    QCOMPARE(run.library().DB().numberOfAllArticles(), inLibrary);
    QCOMPARE(run.listsOnDisk(), lists);
    const bool gone = answer != int(AlertResponse::Default);
    // After a removal the open source shows nothing; after a cancel it shows both articles.
    QCOMPARE(run.shownIDs().isEmpty(), gone);
    if (row == 0 && gone) {
        // Out of the browser's trees too, and the library file says so.
        QVERIFY(run.library().journalList().isEmpty());
        QVERIFY(run.library().authorList().isEmpty());
    }
}

void TestSourceWindow::searchFieldEmptied_data()
{
    QTest::addColumn<bool>("incremental");
    QTest::addColumn<QString>("how"); // Escape or the clear button
    QTest::newRow("on Return, Escape") << false << "Escape";
    QTest::newRow("on Return, clear button") << false << "button";
    QTest::newRow("incremental, Escape") << true << "Escape";
    QTest::newRow("incremental, clear button") << true << "button";
}

// Regression: in the Return mode the clear button left the list filtered,
// and Escape did nothing.
void TestSourceWindow::searchFieldEmptied()
{
    QFETCH(bool, incremental);
    QFETCH(QString, how);
    Run run;
    // The mode only takes effect through updateView, as in preferencesRestyleTheList.
    UserDefaults::standard().setBool(incremental, "incrementalSearch");
    run.controller.updateView();
    QLineEdit* field = run.window.searchControl();
    run.focus(field);
    // Typed and then sent with Return, which works in both modes.
    QTest::keyClicks(field, "900002");
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(run.shownIDs(), QStringList{"900002"});

    if (how == "Escape") {
        QTest::keyClick(field, Qt::Key_Escape);
    } else {
        // The line edit's visible tool button is taken as its clear button.
        QToolButton* clear = nullptr;
        for (QToolButton* button : field->findChildren<QToolButton*>()) {
            if (button->isVisible())
                clear = button;
        }
        QVERIFY(clear);
        QTest::mouseClick(clear, Qt::LeftButton);
    }

    // Either way the field, the filter and the caption all return to the unfiltered library.
    QCOMPARE(field->text(), QString());
    QCOMPARE(run.shownIDs(), QStringList({"900001", "900002"}));
    QCOMPARE(run.caption(), QString("Search Library"));
}

void TestSourceWindow::copyPutsTheCitationOnTheClipboard()
{
    Run run;
    // The clipboard is seeded, so an unchanged value proves Ctrl+C with no selection wrote
    // nothing.
    QGuiApplication::clipboard()->setText("before");
    run.focus(run.articleTable());
    run.articles().articleView()->clearSelection();
    QTest::keyClick(run.articleTable(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("before")); // nothing selected

    run.selectArticle("900002");
    QTest::keyClick(run.articleTable(), Qt::Key_C, Qt::ControlModifier);
    // The expected text is built from the stored record, so only the layout is fixed here: the
    // authors, then the rest joined by commas and a closing newline.
    const ArticleRecord record =
        run.library().DB().articleInformationOfArticleIDs({ArticleKey{"pmid", "900002"}}).value(0);
    QVERIFY(record.authors.startsWith("Park, YS"));
    QCOMPARE(QGuiApplication::clipboard()->text(),
             record.authors + ", The Positivism Paradigm of Research., Acad Med, 95, 5, 2020\n");
}

void TestSourceWindow::showInformationOpensTheStylePanel()
{
    Run run;
    run.favorite().addArticle(pmidKeys({"900001"}), 0);
    run.favorite().addArticle(pmidKeys({"900002"}), 1);
    // The panel exists from the start and stays hidden until it is asked for.
    auto* panel = run.window.findChild<FavoriteInfoController*>();
    QVERIFY(panel != nullptr);
    QVERIFY(!panel->isVisible());

    // The context menu of list "B" (row 3): its first item, Show Information.
    QMenu* menu = run.view()->menuForEvent(run.centreOf(3));
    QVERIFY(menu != nullptr);
    // Asking for the menu also selects row 3, the list whose information is shown.
    QCOMPARE(run.view()->currentRow(), 3);
    // The first item of the list's menu is Show Information.
    menu->actions().value(0)->trigger();
    QVERIFY(panel->isVisible());
    QVERIFY(panel->isModal());
    // The panel shows list B's articles, only 900002.
    QCOMPARE(panel->shownArticles(), pmidKeys({"900002"}));

    // Reformat fills the references view with one line per article; one article gives one newline.
    QTest::mouseClick(panel->button("reformat"), Qt::LeftButton);
    const QString text = panel->referencesView()->toPlainText();
    QCOMPARE(text.count('\n'), 1);
    QVERIFY2(text.startsWith("Park, YS.") && text.contains(" Acad Med 2020;95:"), qPrintable(text));
    // OK closes the panel.
    QTest::mouseClick(panel->button("ok"), Qt::LeftButton);
    QVERIFY(!panel->isVisible());
}

void TestSourceWindow::aboutNamesVersionAndLicence()
{
    Run run;
    run.window.command(Command::About)->trigger();
    QCOMPARE(run.panels->alerts.size(), 1);
    // The version macro is joined to the literal at compile time.
    QCOMPARE(run.panels->alerts.first().message, QString("Olvane " OLVANE_PROJECT_VERSION));
    QVERIFY(run.panels->alerts.first().informativeText.contains("Licence: "));
}

// Regression: deleting the shown list, the last one, left no row selected;
// the search field and Delete then did nothing.
void TestSourceWindow::deletingTheShownListLeavesTheLibraryWorking()
{
    Run run;
    // Index 2 is list C at row 4, the last row.
    run.favorite().addArticle(pmidKeys({"900002"}), 2);
    run.click(4);
    QCOMPARE(run.shownIDs(), QStringList{"900002"});
    run.panels->alertAnswers.enqueue(AlertResponse::Alternate);
    // Backspace on the open list, answered Delete.
    QTest::keyClick(run.view(), Qt::Key_Backspace);
    QCOMPARE(run.listsOnDisk(), QStringList({"A:", "B:"}));

    // After the deletion the library is selected, opened, filled and shows its browser pane.
    QCOMPARE(run.view()->currentRow(), 0);
    QCOMPARE(run.caption(), QString("Search Library"));
    QCOMPARE(run.shownIDs(), QStringList({"900001", "900002"}));
    QVERIFY(!run.articles().isCollapsed());

    run.window.searchControl()->setText("900001");
    QTest::keyClick(run.window.searchControl(), Qt::Key_Return);
    QCOMPARE(run.shownIDs(), QStringList{"900001"});

    run.selectArticle("900001");
    // Cancel keeps the library intact; the count of 2 includes the alert from deleting the list.
    run.panels->alertAnswers.enqueue(AlertResponse::Default);
    run.window.command(Command::DeleteArticle)->trigger();
    QCOMPARE(run.panels->alerts.size(), 2);
    QCOMPARE(run.panels->alerts.last().message, QString("Are you sure you want to delete it?"));
}

// Regression: started on a favorites list with no heights saved, the
// browser pane stayed at height 0 once the library was chosen.
void TestSourceWindow::browserPaneOpensAfterAStartOnAList()
{
    // The hook runs before the launch, so the saved row 3 is what the launch restores.
    Run run([](SourceController& controller) {
        UserDefaults::standard().setInteger(3, "Olvane Source Selected Row");
        controller.droppedRow = 3; // the import at the start stays on the list
    });
    QCOMPARE(run.view()->currentRow(), 3);
    QVERIFY(run.articles().isCollapsed());

    run.click(0);

    QVERIFY(!run.articles().isCollapsed());
    // The browser pane's share of the split must be at least the tab's minimum height.
    const int minimum = run.articles().authorJournalTab()->minimumSizeHint().height();
    QVERIFY(run.articles().mainSplitView()->sizes().at(0) >= minimum);
    QVERIFY(run.articles().authorJournalTab()->isVisible());
}

void TestSourceWindow::shiftDropFromAFileManagerCopies_data()
{
    QTest::addColumn<int>("offered");
    QTest::addColumn<bool>("taken");
    // Regression: the move was refused; had it been taken as a move, the
    // file manager would have deleted the user's PDF.
    QTest::newRow("copy or move offered") << int(Qt::CopyAction | Qt::MoveAction) << true;
    QTest::newRow("a move only: refused") << int(Qt::MoveAction) << false;
}

// Shift held over the list: the file manager proposes a move. The PDF is
// imported as a copy and the user's file stays where it was.
void TestSourceWindow::shiftDropFromAFileManagerCopies()
{
    QFETCH(int, offered);
    QFETCH(bool, taken);
    Run run;
    run.home.cacheArticle("900003");
    const QString pdf = run.home.pdf(run.home.downloads, "900003.pdf");
    // The PDF's bytes are kept so the file can be checked unchanged after the drop.
    QFile original(pdf);
    QVERIFY(original.open(QIODevice::ReadOnly));
    const QByteArray bytes = original.readAll();
    original.close();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(pdf)});
    const QPoint onto = run.centreOf(0);
    const auto actions = Qt::DropActions(offered);

    QDragEnterEvent enter(onto, actions, &data, Qt::LeftButton, Qt::ShiftModifier);
    // With Shift held, Qt proposes a move for both offered sets.
    QCOMPARE(enter.proposedAction(), Qt::MoveAction);
    QCoreApplication::sendEvent(run.view()->viewport(), &enter);
    QDragMoveEvent move(onto, actions, &data, Qt::LeftButton, Qt::ShiftModifier);
    QCoreApplication::sendEvent(run.view()->viewport(), &move);
    // The drop is taken only when a copy is among the offered actions.
    QCOMPARE(move.isAccepted(), taken);
    QDropEvent drop(QPointF(onto), actions, &data, Qt::LeftButton, Qt::ShiftModifier);
    QCoreApplication::sendEvent(run.view()->viewport(), &drop);
    QCOMPARE(drop.isAccepted(), taken);

    if (taken) {
        // The drop action reports a copy, so the file manager keeps its file.
        QCOMPARE(drop.dropAction(), Qt::CopyAction); // what the file manager is told
        QTRY_COMPARE(run.library().DB().numberOfAllArticles(), 3);
        QCOMPARE(run.library().storedFilePath(ArticleKey{"pmid", "900003"}).value_or(""),
                 run.home.paperFolder + "/900003.pdf");
    } else {
        QTest::qWait(50);
        QCOMPARE(run.library().DB().numberOfAllArticles(), 2);
    }
    // The user's PDF is still in place with the same bytes, whether or not the drop was taken.
    QVERIFY(original.open(QIODevice::ReadOnly));
    QCOMPARE(original.readAll(), bytes);
    QVERIFY(run.panels->alerts.isEmpty());
}

// QTEST_MAIN creates the application and runs every test slot. The moc file is included because
// Q_OBJECT is declared in this source file.
QTEST_MAIN(TestSourceWindow)
#include "tst_sourcewindow.moc"
