// The import end to end, through the application delegate and the main
// window: fake E-utilities server -> client -> per-article files -> reader ->
// database -> trees -> library file -> favorites -> window.
#include "../library/ImportTestSupport.h"
#include "ArticleKeys.h"
#include "FakeEUtilities.h"
#include "ScriptedPanels.h"
#include "commands/CommandRegistry.h"

#include "library/LibraryFile.h"
#include "library/MyFavorite.h"
#include "library/PMIDLibrary.h"
#include "platform/OlvaneNotifications.h"
#include "platform/PropertyList.h"
#include "platform/UserDefaults.h"
#include "pubmed/PubMedXML.h"
#include "shell/Composition.h"
#include "shell/MainWindow.h"
#include "shell/SourceController.h"
#include "store/accessDB.h"

#include <QAction>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include <csignal>

namespace {

// Compared word for word with the critical alert in chosenFolderReportsWhatPubMedLacks, so any
// change to the program's wording must be made here as well.
const QString notPubMedAlert =
    QStringLiteral("The file you are attempting to import does not have the PubMed ID. Olvane "
                   "application does not work with this type of files.");

// One run of the program in process, its window shown offscreen.
struct Run
{
    // Members are built in declaration order and destroyed in reverse. So controller and commands
    // exist before window is built with a reference to commands, and both outlive it.
    SourceController controller;
    CommandRegistry commands;
    MainWindow window{commands};

    // Returns false only when the controller cannot initialise, and then leaves the window
    // uncomposed. In the tests below, row 0 of the source view is the library, row 1 the PubMed
    // search, and rows from 2 on are the favorites lists in the order given here. With
    // {"Favorite", "Reading"}, row 3 is therefore favorites index 1.
    bool start(const QStringList& favorites = {})
    {
        if (!controller.init())
            return false;
        // The lists are added to the controller's favorites before the window is composed from the
        // controller and shown.
        for (const QString& name : favorites)
            controller.favorite()->addNewFavorite(name);
        composeMainWindow(controller, window);
        controller.applicationDidFinishLanching();
        window.show();
        return true;
    }
    PMIDLibrary& library() { return *controller.library(); }
    // Reads the window's own status label, so a message the import sets or clears is seen exactly
    // as the user would see it.
    QString status() const { return window.statusMessage()->text(); }
    // "Busy" means the progress indicator is visible. The window is shown offscreen in start(), so
    // this follows whatever the program shows or hides.
    bool busy() const { return window.progressIndicator()->isVisible(); }
    int row() const { return window.sourceView()->currentRow(); }
};

// The E-utilities on 127.0.0.1 knowing `pmids`; the client is pointed at it.
struct Server
{
    // Points the process-wide PubMed client at the fake server, so every request made after this
    // goes to 127.0.0.1. Each request's arrival is stamped with the milliseconds since the clock
    // started. The test code relies on arrivals[i] belonging to requests()[i].
    explicit Server(const QStringList& pmids = {})
    {
        if (!fake.start())
            qFatal("no port for the fake E-utilities");
        fake.addArticles(pmids);
        pubmed::setBaseUrl(fake.baseUrl());
        clock.start();
        QObject::connect(&fake, &FakeEUtilities::requestReceived,
                         [this] { arrivals.append(clock.elapsed()); });
    }
    // The PMIDs a search asked for, in order.
    static QStringList terms(const FakeEUtilities::Request& search)
    {
        // The target is percent-decoded first, since brackets may arrive encoded.
        // fromPercentEncoding leaves '+' as it is, so the regular expression can still split terms
        // on it. In "+22[UID]+" it captures "22". A file name such as "22[UID]" that reached a
        // search would therefore show up here as a term.
        const QString target = QString::fromUtf8(QByteArray::fromPercentEncoding(search.target));
        QStringList pmids;
        static const QRegularExpression uid(QStringLiteral("\\+?([^+&]+)\\[UID\\]"));
        for (const auto& match : uid.globalMatch(target))
            pmids.append(match.captured(1));
        return pmids;
    }

    FakeEUtilities fake;
    // Started in the constructor, before any request, so arrivals and the ticks of a test share
    // one time base.
    QElapsedTimer clock;
    QList<qint64> arrivals;
};

// Consecutive PMIDs as strings: numbered(10000, 3) gives "10000", "10001" and "10002". A count of
// 0 gives an empty list.
QStringList numbered(int first, int count)
{
    QStringList pmids;
    for (int i = 0; i < count; ++i)
        pmids.append(QString::number(first + i));
    return pmids;
}

// The tests expect the stored path "none" for an article without its PDF. "<no row>" marks a key
// with no row, or with more than one, so the two cases cannot be confused.
QString filepathOf(PMIDLibrary& library, const QString& id)
{
    const auto records = library.DB().articleInformationOfArticleIDs({ArticleKey{"pmid", id}});
    return records.size() == 1 ? records.first().filepath : QStringLiteral("<no row>");
}

// Reads favorite.dat from disk as a property list, not from the running favorites, so a test sees
// only what was written. A missing file, or an index past the last list, yields an empty list.
QList<ArticleKey> favoriteKeys(const QString& preferenceDir, int index)
{
    const QVariantMap file =
        PropertyList::readFile(preferenceDir + "/favorite.dat").value_or(QVariant()).toMap();
    QList<ArticleKey> keys;
    const QVariantMap list = file.value("favoriteList").toList().value(index).toMap();
    for (const QVariant& key : list.value("list").toList())
        keys.append(*ArticleKey::fromVariant(key));
    return keys;
}

// The journal entries of the library file on disk, "journal/year: count".
QStringList journalsOnDisk(const QString& preferenceDir)
{
    QStringList lines;
    // A missing or unreadable file yields the single line "unreadable", so a comparison fails with
    // a readable value. Each line uses the journal's own key, not the outer key it is filed under,
    // as in "Cryobiology/2001: 250".
    const auto record = LibraryFile::readFile(preferenceDir + "/library.dat");
    if (!record)
        return {"unreadable"};
    for (const NameMap& names : record->journalList)
        for (auto name = names.cbegin(); name != names.cend(); ++name)
            for (auto year = name->cbegin(); year != name->cend(); ++year)
                lines.append(name.key() + "/" + year.key() + ": " + QString::number(year->size()));
    return lines;
}

} // namespace

// Each test builds its own ImportHome, panel script, fake server and Run, in that order. Locals
// are destroyed in reverse, so the Run goes before the server and the home it used.
class TestImportFlow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before every test function. Any warning matching this pattern fails the test, so two
    // actions that share a shortcut in the composed window are caught whichever test shows it.
    void init() { QTest::failOnWarning(QRegularExpression("Ambiguous shortcut overload")); }
    void paperFolderScanInPacedBatches();
    void folderAlreadyInLibrarySubmitsNothing();
    void emptyOrCancelledImportDoesNothing();
    void dropGoesToTheSelectedList_data();
    void dropGoesToTheSelectedList();
    void chosenFolderReportsWhatPubMedLacks_data();
    void chosenFolderReportsWhatPubMedLacks();
    void failureInOneBatchSparesTheOthers_data();
    void failureInOneBatchSparesTheOthers();
    void unrequestedArticleInReply();
    void ownPathsPresentArticlesAndReimport();
    void singlePDFFromTheWeb_data();
    void singlePDFFromTheWeb();
    void pubMedResultsWithoutPDF();
    void rebuildTreesFromCache();
    void openedFiles();
    void filesOnTheCommandLine();
};

void TestImportFlow::paperFolderScanInPacedBatches()
{
    ImportHome home;
    ScriptedPanelsScope panels;
    const QStringList pmids = numbered(10000, 250);
    // 250 PMIDs known to the server, each with a PDF already in the paper folder. notes.txt is
    // placed beside them and must not be imported.
    Server server(pmids);
    for (const QString& id : pmids)
        home.pdf(home.paperFolder, id + ".pdf");
    home.pdf(home.paperFolder, "notes.txt");
    Run run;
    QVERIFY(run.start());
    DoneRecorder done;
    QList<qint64> ticks; // on the server's clock
    QTimer ticker;
    // Every 50 ms the server's clock is recorded. The ticks between two requests show that the
    // event loop ran while the pacer waited.
    QObject::connect(&ticker, &QTimer::timeout, [&] { ticks.append(server.clock.elapsed()); });
    ticker.start(50);

    run.window.command(Command::ImportNewArticles)->trigger();

    // Read at once after the trigger: the message is set before any request leaves.
    QCOMPARE(run.status(), QString("250 articles are being imported"));
    QVERIFY(run.busy());
    // One completion post is awaited for each of the three batches.
    QTRY_COMPARE_WITH_TIMEOUT(done.posts.size(), 3, 20000);

    // Three requests of 100, 100 and 50, in order, a pause after each.
    const auto searches = server.fake.searches();
    QCOMPARE(searches.size(), 3);
    // 250 PMIDs split in order into searches of 100, 100 and 50.
    QCOMPARE(Server::terms(searches[0]), pmids.mid(0, 100));
    QCOMPARE(Server::terms(searches[1]), pmids.mid(100, 100));
    QCOMPARE(Server::terms(searches[2]), pmids.mid(200));
    const QList<qint64> sent = run.library().pacer().requestTimes();
    QCOMPARE(sent.size(), 3);
    // The pacer's own send times must lie at least 1000 ms apart.
    QVERIFY2(sent[1] - sent[0] >= 1000 && sent[2] - sent[1] >= 1000,
             qPrintable(QString("sent at %1, %2, %3 ms").arg(sent[0]).arg(sent[1]).arg(sent[2])));
    // requests() also holds fetches, so only the arrivals of searches are picked out, by their
    // shared index.
    QList<qint64> searchArrivals;
    for (int i = 0; i < server.fake.requests().size(); ++i)
        if (server.fake.requests()[i].isSearch())
            searchArrivals.append(server.arrivals[i]);
    // A looser 900 ms on the server side. Arrivals are timed after transit, and that delay can
    // differ from one request to the next.
    QVERIFY(searchArrivals[1] - searchArrivals[0] >= 900);
    QVERIFY(searchArrivals[2] - searchArrivals[1] >= 900);
    // The window kept running through each pause: a timer ticked between
    // every two requests (a sleeping pacer lets none through; a loaded
    // machine lets fewer than the forty or so of an idle one).
    for (int i = 1; i < searchArrivals.size(); ++i) {
        // Only ticks strictly between two search arrivals count. A pacer that blocked the event
        // loop would leave none there.
        const auto ticked = std::count_if(ticks.begin(), ticks.end(), [&](qint64 t) {
            return t > searchArrivals[i - 1] && t < searchArrivals[i];
        });
        QVERIFY2(ticked >= 1, qPrintable(QString("no tick before request %1").arg(i + 1)));
    }

    QTRY_VERIFY(!run.busy());
    // The import's message is gone: the library shown again counts its articles.
    QVERIFY2(run.status().contains(" of 250 papers"), qPrintable(run.status()));
    QVERIFY(panels->alerts.isEmpty());
    QCOMPARE(run.library().DB().numberOfAllArticles(), 250);
    // Already in the paper folder: stored where it is, not copied.
    QCOMPARE(filepathOf(run.library(), "10007"), home.paperFolder + "/10007.pdf");
    // 250 PDFs plus notes.txt, unchanged in number: nothing was copied in beside them.
    QCOMPARE(QDir(home.paperFolder).entryList(QDir::Files).size(), 251);
    // The fake server's articles all file under Cryobiology, 2001, so the whole import lands in
    // one year entry of 250.
    QCOMPARE(journalsOnDisk(home.preferenceDir), QStringList{"Cryobiology/2001: 250"});
    // One cached XML file per imported article; notes.txt leaves no trace in the cache.
    QCOMPARE(QDir(home.cacheDir).entryList(QDir::Files).size(), 250);
}

void TestImportFlow::folderAlreadyInLibrarySubmitsNothing()
{
    ImportHome home;
    ScriptedPanelsScope panels;
    Server server;
    // Both articles are cached, so importNewInArticleDirectory files them without a single
    // request, as the pacer's empty record below confirms.
    for (const QString id : {"71", "72"}) {
        home.cacheArticle(id);
        home.pdf(home.paperFolder, id + ".pdf");
    }
    Run run;
    QVERIFY(run.start());
    run.controller.importNewInArticleDirectory();
    QCOMPARE(run.library().DB().numberOfAllArticles(), 2);
    QVERIFY(run.library().pacer().requestTimes().isEmpty());

    DoneRecorder done;
    // A message is set so that clearing it can be observed.
    run.window.statusMessage()->setText("something");
    run.window.command(Command::ImportNewArticles)->trigger();

    QVERIFY(done.posts.isEmpty());
    QCOMPARE(run.library().pacer().pending(), 0);
    QCOMPARE(run.status(), QString()); // cleared at once
    QVERIFY(!run.busy());
    // Gives a request that was sent anyway time to reach the server before its list is checked.
    QTest::qWait(100);
    QVERIFY(server.fake.requests().isEmpty());
}

void TestImportFlow::emptyOrCancelledImportDoesNothing()
{
    ImportHome home;
    ScriptedPanelsScope panels;
    Server server;
    Run run;
    QVERIFY(run.start());
    DoneRecorder done;
    run.window.statusMessage()->setText("unchanged");

    // Three routes with nothing to import: an empty drop, an empty notification, and a folder
    // panel that no queued answer fills.
    run.controller.importArticlesByDandD({});
    NotificationCenter::defaultCenter().post(OlvaneNotifications::importArticle, QStringList());
    run.window.command(Command::ImportFromFolder)->trigger(); // the user cancels the panel

    // Only the folder command opens a panel. It asks for directories only and starts in the home
    // folder.
    QCOMPARE(panels->openPanels.size(), 1);
    const FilePanelRequest& asked = panels->openPanels.first();
    QVERIFY(asked.chooseDirectories && !asked.chooseFiles);
    QCOMPARE(asked.directory, home.home.path());
    QCOMPARE(run.status(), QString("unchanged"));
    QVERIFY(!run.busy());
    QVERIFY(done.posts.isEmpty());
    QCOMPARE(run.library().pacer().pending(), 0);
}

void TestImportFlow::dropGoesToTheSelectedList_data()
{
    QTest::addColumn<int>("selected");
    // With -1 neither favorites list may change.
    QTest::addColumn<int>("list"); // favorites index that gains the articles, -1 none
    QTest::addColumn<int>("rowAfter");
    QTest::addColumn<QString>("caption");
    QTest::newRow("favorites row") << 3 << 1 << 3 << "Search the Favorite";
    QTest::newRow("library row") << 0 << -1 << 0 << "Search Library";
    QTest::newRow("PubMed search row") << 1 << -1 << 0 << "Search Library";
}

void TestImportFlow::dropGoesToTheSelectedList()
{
    QFETCH(int, selected);
    QFETCH(int, list);
    QFETCH(int, rowAfter);
    QFETCH(QString, caption);
    ImportHome home;
    ScriptedPanelsScope panels;
    Server server({"11", "12"});
    const QStringList paths{home.pdf(home.downloads, "11.pdf"), home.pdf(home.downloads, "12.pdf")};
    Run run;
    QVERIFY(run.start({"Favorite", "Reading"}));
    run.window.sourceView()->setCurrentRow(selected);
    DoneRecorder done;

    NotificationCenter::defaultCenter().post(OlvaneNotifications::importArticle, paths);

    // The drop records the selected row only when it is a favorites row; the library and PubMed
    // rows record 0.
    QCOMPARE(run.controller.droppedRow, unsigned(list >= 0 ? selected : 0));
    QCOMPARE(run.status(), QString("2 articles are being imported"));
    QTRY_COMPARE_WITH_TIMEOUT(done.posts.size(), 1, 10000);
    QVERIFY(panels->alerts.isEmpty());
    QCOMPARE(run.row(), rowAfter);
    // The search field's caption belongs to the row shown after the import. It shows the row was
    // displayed again.
    QCOMPARE(run.window.searchTextField()->text(), caption); // the row was shown again
    QVERIFY(!run.busy());
    // Checks both lists: only the one at index `list` gains 11 and 12, and with -1 neither does.
    for (int i = 0; i < 2; ++i)
        QCOMPARE(favoriteKeys(home.preferenceDir, i),
                 i == list ? pmidKeys({"11", "12"}) : QList<ArticleKey>());
    QCOMPARE(filepathOf(run.library(), "12"), home.paperFolder + "/12.pdf");
    // The copy in the paper folder has the same bytes as the dropped file.
    QCOMPARE(readAll(home.paperFolder + "/12.pdf"), readAll(paths[1]));
}

void TestImportFlow::chosenFolderReportsWhatPubMedLacks_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("reported"); // the alert's text; empty: no alert
    QTest::addColumn<QStringList>("imported");
    QTest::addColumn<QStringList>("searched");
    QTest::newRow("unknown PMIDs") << QStringList{"1.pdf", "2.pdf", "3.pdf"} << "1, 2, 3"
                                   << QStringList() << QStringList{"1", "2", "3"};
    // readme.txt is neither reported nor searched, while "123.pdf.bak" is reported as "123.bak".
    QTest::newRow("not a PMID") << QStringList{"123.pdf.bak", "21.pdf", "readme.txt"} << "123.bak"
                                << QStringList{"21"} << QStringList{"21"};
    // Names that look like SQL or like search syntax must be reported to the user and never sent
    // to PubMed.
    QTest::newRow("names like SQL and search syntax")
        << QStringList{"1 OR 1=1.pdf", "21.pdf", "22[UID].pdf", "x');DROP TABLE articles;--.pdf"}
        << "1 OR 1=1, 22[UID], x');DROP TABLE articles;--" << QStringList{"21"}
        << QStringList{"21"};
    QTest::newRow("all known") << QStringList{"21.pdf", "22.pdf"} << "" << QStringList{"21", "22"}
                               << QStringList{"21", "22"};
}

void TestImportFlow::chosenFolderReportsWhatPubMedLacks()
{
    QFETCH(QStringList, files);
    QFETCH(QString, reported);
    QFETCH(QStringList, imported);
    QFETCH(QStringList, searched);
    ImportHome home;
    ScriptedPanelsScope panels;
    Server server({"21", "22"});
    const QString folder = home.home.path() + "/chosen";
    for (const QString& name : files)
        home.pdf(folder, name);
    // Queued before the trigger: the next open panel answers with this folder.
    panels->openAnswers.enqueue({folder});
    Run run;
    QVERIFY(run.start());
    DoneRecorder done;

    run.window.command(Command::ImportFromFolder)->trigger();

    QTRY_COMPARE_WITH_TIMEOUT(done.posts.size(), 1, 10000);
    QVERIFY(!run.busy());
    // Only real PMIDs ever reach PubMed.
    QStringList asked;
    for (const auto& search : server.fake.searches())
        asked += Server::terms(search);
    // The terms of all searches, joined in order, must equal exactly the PMIDs expected. A name
    // turned into a term would show up here.
    QCOMPARE(asked, searched);
    if (reported.isEmpty()) {
        QVERIFY(panels->alerts.isEmpty());
    } else {
        QCOMPARE(panels->alerts.size(), 1);
        const Alert& alert = panels->alerts.first();
        QCOMPARE(alert.style, Alert::Style::Critical);
        QCOMPARE(alert.message, notPubMedAlert);
        // The alert's detail lists the rejected names, joined with ", ".
        QCOMPARE(alert.informativeText, reported);
        QCOMPARE(alert.defaultButton, QString("OK"));
        QVERIFY(alert.alternateButton.isEmpty() && alert.otherButton.isEmpty());
    }
    QCOMPARE(run.library().DB().numberOfAllArticles(), imported.size());
    for (const QString& id : imported)
        QCOMPARE(filepathOf(run.library(), id), home.paperFolder + "/" + id + ".pdf");
    // Importing from a chosen folder never removes or renames the user's files, rejected ones
    // included.
    for (const QString& name : files)
        QVERIFY(QFileInfo::exists(folder + "/" + name)); // the user's files stay
}

void TestImportFlow::failureInOneBatchSparesTheOthers_data()
{
    using F = FakeEUtilities;
    // The enums are passed as ints and cast back in the test.
    QTest::addColumn<int>("endpoint");
    QTest::addColumn<int>("misbehaviour");
    QTest::addColumn<int>("times"); // requests of the second batch that misbehave
    // Every failure is told as the network failure it is; the second
    // batch's PMIDs are never reported as unknown to PubMed.
    QTest::newRow("500 on search")
        << int(F::Endpoint::Search) << int(F::Misbehaviour::Status500) << 1;
    // Regression: a rate-limited search made the whole batch look unknown.
    QTest::newRow("429 on search, beyond the retries")
        << int(F::Endpoint::Search) << int(F::Misbehaviour::Status429) << 4;
    QTest::newRow("search not XML")
        << int(F::Endpoint::Search) << int(F::Misbehaviour::NotXml) << 1;
    QTest::newRow("search times out")
        << int(F::Endpoint::Search) << int(F::Misbehaviour::NeverAnswer) << 1;
    QTest::newRow("fetch cut off") << int(F::Endpoint::Fetch) << int(F::Misbehaviour::CutOff) << 1;
    QTest::newRow("503 on fetch, beyond the retries")
        << int(F::Endpoint::Fetch) << int(F::Misbehaviour::Status503) << 4;
}

void TestImportFlow::failureInOneBatchSparesTheOthers()
{
    QFETCH(int, endpoint);
    QFETCH(int, misbehaviour);
    QFETCH(int, times);
    ImportHome home;
    ScriptedPanelsScope panels;
    const QStringList pmids = numbered(5000, 150);
    Server server(pmids);
    // Short timeouts and a 20 ms first retry pause make each failure quick. The scope guard puts
    // back 60 s, 300 s and 1 s when the function leaves, even when a check returns early, because
    // these settings are process-wide.
    pubmed::setTimeouts(std::chrono::milliseconds(500), std::chrono::milliseconds(500));
    pubmed::setFirstRetryPause(std::chrono::milliseconds(20));
    const auto restoreTimeouts = qScopeGuard([] {
        pubmed::setTimeouts(std::chrono::seconds(60), std::chrono::seconds(300));
        pubmed::setFirstRetryPause(std::chrono::seconds(1));
    });
    for (const QString& id : pmids)
        home.pdf(home.downloads, id + ".pdf");
    // Misbehave from the second batch's first request on.
    const auto endpointOf = FakeEUtilities::Endpoint(endpoint);
    // A rule catches only requests after it is added. For searches it is added when the first
    // batch's search arrives, so the second batch's search misbehaves. For fetches it waits for
    // the second search, so the first batch's fetch still succeeds.
    QObject::connect(&server.fake, &FakeEUtilities::requestReceived, [&] {
        if (server.fake.searches().size() ==
                (endpointOf == FakeEUtilities::Endpoint::Search ? 1 : 2) &&
            server.fake.requests().last().isSearch())
            server.fake.addRule(
                {endpointOf, FakeEUtilities::Misbehaviour(misbehaviour), times, {}, {}, false});
    });
    Run run;
    QVERIFY(run.start());
    DoneRecorder done;

    // 150 PMIDs: a first batch of 5000 to 5099 and a second of 5100 to 5149.
    run.controller.importNewInArticle(QDir(home.downloads).entryList(QDir::Files), home.downloads);

    // One post per batch, the failed one included.
    QTRY_COMPARE_WITH_TIMEOUT(done.posts.size(), 2, 20000);
    QVERIFY(!run.busy());
    QCOMPARE(run.library().DB().numberOfAllArticles(), 100); // the first batch
    // 5099 is the last PMID of the first batch and 5100 the first of the second.
    QCOMPARE(filepathOf(run.library(), "5099"), home.paperFolder + "/5099.pdf");
    QCOMPARE(filepathOf(run.library(), "5100"), QString("<no row>"));

    QStringList told;
    for (const Alert& alert : panels->alerts)
        told.append(alert.message);
    // Exactly one alert for the whole import, and it names the network. None reports the second
    // batch's PMIDs as unknown.
    QCOMPARE(told, QStringList{"Cannot access PubMed site"});
    // The second batch's PDFs are left where they were.
    for (const QString& id : pmids.mid(100))
        QVERIFY(QFileInfo::exists(home.downloads + "/" + id + ".pdf"));
}

void TestImportFlow::unrequestedArticleInReply()
{
    ImportHome home;
    ScriptedPanelsScope panels;
    Server server({"60"});
    // The fetch reply also carries 61, which no search asked for.
    server.fake.addRule({FakeEUtilities::Endpoint::Fetch,
                         FakeEUtilities::Misbehaviour::None,
                         1,
                         {},
                         {"61"},
                         false});
    const QString pdf = home.pdf(home.downloads, "60.pdf");
    Run run;
    QVERIFY(run.start({"Favorite"}));
    // Row 2 is the favorites list "Favorite", index 0.
    run.window.sourceView()->setCurrentRow(2);
    DoneRecorder done;

    NotificationCenter::defaultCenter().post(OlvaneNotifications::importArticle, QStringList{pdf});

    QTRY_COMPARE_WITH_TIMEOUT(done.posts.size(), 1, 10000);
    // The unrequested article is counted among the successes.
    QCOMPARE(done.posts.first().userInfo.value("success").toStringList(),
             QStringList({"60", "61"}));
    QVERIFY(panels->alerts.isEmpty());
    QCOMPARE(filepathOf(run.library(), "60"), home.paperFolder + "/60.pdf");
    // Stored without a PDF, as "none".
    QCOMPARE(filepathOf(run.library(), "61"), QString("none"));
    QCOMPARE(favoriteKeys(home.preferenceDir, 0), pmidKeys({"60", "61"}));
    QCOMPARE(run.row(), 2);
}

void TestImportFlow::ownPathsPresentArticlesAndReimport()
{
    ImportHome home;
    ScriptedPanelsScope panels;
    Server server({"21", "22"});
    // Turns off copying into the paper folder for this test.
    UserDefaults::standard().setBool(false, "copyPDFtoFolder");
    const QStringList paths{home.pdf(home.downloads, "21.pdf"), home.pdf(home.downloads, "22.pdf")};
    Run run;
    QVERIFY(run.start());
    DoneRecorder done;

    // Copying off: the articles point at the user's own files.
    run.controller.importArticlesByDandD(paths);
    QTRY_COMPARE_WITH_TIMEOUT(done.posts.size(), 1, 10000);
    QCOMPARE(filepathOf(run.library(), "21"), paths[0]);
    QVERIFY(QDir(home.paperFolder).entryList(QDir::Files).isEmpty());
    QCOMPARE(server.fake.searches().size(), 1);
    // Kept to show that a reimport after removal gets a fresh number.
    const QString firstNumber = run.library()
                                    .DB()
                                    .articleInformationOfArticleIDs({ArticleKey{"pmid", "21"}})
                                    .first()
                                    .OlvaneID;

    // Already in the library: nothing is asked of PubMed, nothing posted.
    run.controller.importArticlesByDandD(paths);
    // Nothing should happen. The wait gives a late post or request time to show.
    QTest::qWait(50);
    QCOMPARE(done.posts.size(), 1);
    QCOMPARE(server.fake.searches().size(), 1);

    // Removed, then imported again: a new row with a new number.
    run.library().deleteArticle(ArticleKey{"pmid", "21"});
    QCOMPARE(run.library().DB().numberOfAllArticles(), 1);
    run.controller.importArticlesByDandD({paths[0]});
    QTRY_COMPARE_WITH_TIMEOUT(done.posts.size(), 2, 10000);
    QCOMPARE(run.library().DB().numberOfAllArticles(), 2);
    const auto again =
        run.library().DB().articleInformationOfArticleIDs({ArticleKey{"pmid", "21"}});
    QCOMPARE(again.size(), 1);
    QVERIFY(again.first().OlvaneID != firstNumber);
    QCOMPARE(again.first().filepath, paths[0]);
    QVERIFY(panels->alerts.isEmpty());
}

void TestImportFlow::singlePDFFromTheWeb_data()
{
    QTest::addColumn<QString>("pmid");
    QTest::addColumn<bool>("known");
    QTest::newRow("known to PubMed") << "81" << true;
    QTest::newRow("unknown to PubMed") << "82" << false;
}

void TestImportFlow::singlePDFFromTheWeb()
{
    QFETCH(QString, pmid);
    QFETCH(bool, known);
    ImportHome home;
    ScriptedPanelsScope panels;
    Server server({"81"});
    const QString pdf = home.pdf(home.downloads, pmid + ".pdf");
    Run run;
    QVERIFY(run.start({"Favorite"}));
    run.window.sourceView()->setCurrentRow(2);
    // Set directly: this route does not pass through a drop, so favorites index 0 is chosen this
    // way.
    run.controller.droppedRow = 2;
    DoneRecorder done;

    // Returns true even for a PMID the server does not know. The result shows only in the post.
    QVERIFY(run.library().addArticlePDFFile(pdf));

    QTRY_COMPARE_WITH_TIMEOUT(done.posts.size(), 1, 10000);
    QCOMPARE(done.posts.first().userInfo, QVariantMap({{"userInfo", "single"}}));
    // The post carries the PMID when the article was imported, and an empty value otherwise.
    QCOMPARE(done.posts.first().object.toString(), known ? pmid : QString());
    QCOMPARE(run.library().DB().numberOfAllArticles(), known ? 1 : 0);
    QCOMPARE(favoriteKeys(home.preferenceDir, 0), known ? pmidKeys({pmid}) : QList<ArticleKey>());
    QCOMPARE(run.row(), 2);
    QVERIFY(panels->alerts.isEmpty());
    QVERIFY(!run.busy());
}

void TestImportFlow::pubMedResultsWithoutPDF()
{
    ImportHome home;
    ScriptedPanelsScope panels;
    LogCapture log;
    Server server({"32"});
    home.cacheArticle("31");
    home.pdf(home.downloads, "31.pdf");
    // A truncated XML file standing in the cache for 33.
    home.cacheFile("33", "<PubmedArticleSet><PubmedArt");
    Run run;
    QVERIFY(run.start({"Favorite"}));
    // 31 is filed from the cache with its PDF from downloads before the PubMed import starts.
    run.library().addArticlesOfPDFFiles({"31"}, home.downloads);
    QCOMPARE(filepathOf(run.library(), "31"), home.paperFolder + "/31.pdf");
    run.controller.droppedRow = 2;
    DoneRecorder done;

    run.controller.importPubMedArticles({"31", "33", "32"});

    QCOMPARE(run.status(), QString("3 articles are being imported"));
    QTRY_VERIFY_WITH_TIMEOUT(!run.busy(), 10000);
    // This route posts nothing to the recorder; its end shows only as the indicator hiding.
    QVERIFY(done.posts.isEmpty());
    // 33's cached file is unreadable: set aside and asked for again.
    QCOMPARE(Server::terms(server.fake.searches().value(0)), QStringList({"33", "32"}));
    QCOMPARE(filepathOf(run.library(), "32"), QString("none"));
    // Already in the library with its PDF: the PDF is kept.
    QCOMPARE(filepathOf(run.library(), "31"), home.paperFolder + "/31.pdf");
    // Unknown to PubMed: skipped, the rest still imported and the display stopped.
    QCOMPARE(filepathOf(run.library(), "33"), QString("<no row>"));
    // The broken file is moved aside under a name starting "33.xml.", and exactly one such file
    // remains.
    QCOMPARE(QDir(home.cacheDir).entryList({"33.xml.*"}, QDir::Files).size(), 1);
    QVERIFY(std::any_of(log.lines.cbegin(), log.lines.cend(), [](const QString& line) {
        return line.startsWith("the cached XML file of 33 is unreadable; moved to");
    }));
    // 33 has no row, so only 31 and 32 reach the favorites list chosen by droppedRow 2.
    QCOMPARE(favoriteKeys(home.preferenceDir, 0), pmidKeys({"31", "32"}));
    QCOMPARE(run.row(), 2);
    QCOMPARE(run.status(), QString());
    // The trees are keyed first by an initial letter, as "P" for "Park, YS".
    QVERIFY(run.library().authorList().value("P").contains("Park, YS"));
    QVERIFY(run.library().journalList().value("C").contains("Cryobiology"));
}

void TestImportFlow::rebuildTreesFromCache()
{
    ImportHome home;
    ScriptedPanelsScope panels;
    Server server;
    for (const char* name : {"metapub__31789841.xml", "metapub__37167981.xml"}) {
        // The PMID is taken from the fixture's name: "metapub__31789841.xml" gives "31789841.xml"
        // after "__", then "31789841" before the first dot.
        const QString pmid = QString(name).section("__", 1).section('.', 0, 0);
        home.cacheFile(pmid, fixtureBytes(QString("ncbi/") + name));
    }
    home.cacheFile("29963580", fixtureBytes("ncbi/biopython__pubmed7.xml"));
    // Neither the unparseable 999 nor notes.txt may reach a tree.
    home.cacheFile("999", "not xml at all");
    home.write(home.cacheDir + "/notes.txt", "x");
    // Removed: its XML file stays in the cache, but it is filed nowhere.
    home.cacheArticle("555");
    Run run;
    QVERIFY(run.start());
    // Rows written, trees left empty: what a lost library file leaves.
    accessDB& db = run.library().DB();
    db.open();
    for (const QString pmid : {"31789841", "37167981", "29963580", "555"}) {
        PubMedXML reader;
        QVERIFY(reader.openFile(pmid, home.cacheDir));
        db.insertArtilceInfoIntoDB(reader, "none", pmid);
    }
    db.close();
    db.removeArtilce(ArticleKey{"pmid", "555"});
    // Taken before the rebuild. Compared at the end, it shows that neither rebuild wrote
    // library.dat.
    const QByteArray fileBefore = readAll(home.preferenceDir + "/library.dat");

    run.window.command(Command::RebuildView)->trigger();

    QCOMPARE(run.status(), QString("Done"));
    QVERIFY(!run.busy());
    // One line per year, "letter/journal/year: keys". 999 and 555 are absent.
    const QStringList journals{"A/Acad Med/2020: pmid 31789841",
                               "J/J Med Imaging (Bellingham)/2018: pmid 29963580",
                               "P/Phys Med Biol/2023: pmid 37167981"};
    // Walks letter, journal, year and keys of the in-memory journal tree into comparable lines.
    const auto lines = [&] {
        QStringList all;
        for (auto i = run.library().journalList().cbegin(); i != run.library().journalList().cend();
             ++i)
            for (auto n = i->cbegin(); n != i->cend(); ++n)
                for (auto y = n->cbegin(); y != n->cend(); ++y) {
                    QStringList ids;
                    for (const ArticleKey& key : *y)
                        ids.append(key.type + " " + key.ID);
                    all.append(i.key() + "/" + n.key() + "/" + y.key() + ": " + ids.join(", "));
                }
        return all;
    };
    QCOMPARE(lines(), journals);
    // The author tree is filled by the same rebuild, here "Zambianchi, P" under Z with 2023.
    QVERIFY(run.library().authorList().value("Z").value("Zambianchi, P").contains("2023"));
    // Adds without duplicates, and leaves the file to the next write.
    run.controller.reconstructAuthorJournal();
    QCOMPARE(lines(), journals);
    QCOMPARE(readAll(home.preferenceDir + "/library.dat"), fileBefore);
}

void TestImportFlow::openedFiles()
{
    ImportHome home;
    ScriptedPanelsScope panels;
    LogCapture log;
    Server server;
    home.cacheArticle("41");
    home.cacheArticle("42");
    const QString first = home.pdf(home.downloads, "41.pdf");
    const QString second = home.pdf(home.home.path() + "/elsewhere", "42.pdf");
    Run run;
    QVERIFY(run.start({"Favorite"}));
    // Set as a drop would leave it. The current row is then moved to the library so that the two
    // differ.
    run.controller.droppedRow = 2;
    run.window.sourceView()->setCurrentRow(0);

    // A plain path, a path that does not exist, and a file URL, in that order.
    run.controller.applicationOpenFiles(
        {first, home.downloads + "/missing.pdf", QUrl::fromLocalFile(second).toString()});

    // A missing file is only logged; the other two are still imported.
    QVERIFY(log.lines.contains(home.downloads + "/missing.pdf does not exist; not imported"));
    // Opening files leaves droppedRow alone, so index 0 gains both articles below.
    QCOMPARE(run.controller.droppedRow, 2u); // as left by the last drop
    // Each file is taken from its own folder.
    QCOMPARE(filepathOf(run.library(), "41"), home.paperFolder + "/41.pdf");
    QCOMPARE(filepathOf(run.library(), "42"), home.paperFolder + "/42.pdf");
    // The file from "elsewhere" was copied byte for byte into the paper folder.
    QCOMPARE(readAll(home.paperFolder + "/42.pdf"), readAll(second));
    QCOMPARE(favoriteKeys(home.preferenceDir, 0), pmidKeys({"41", "42"}));
}

void TestImportFlow::filesOnTheCommandLine()
{
    // The real program, started the way the desktop file starts it.
    ImportHome home;
    home.cacheArticle("91");
    const QString pdf = home.pdf(home.downloads, "91.pdf");
    QProcess olvane;
    // Built by hand rather than with olvaneEnvironment: every proxy variable points at a closed
    // local port and no_proxy is removed, so any request fails on this machine.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.home.path());
    env.insert("XDG_CONFIG_HOME", home.home.path() + "/.config");
    env.insert("XDG_STATE_HOME", home.home.path() + "/.local/state");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // The article is in the cache folder, so nothing is fetched; should that
    // break, whatever is sent goes to a closed local port.
    for (const char* proxy : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY"})
        env.insert(proxy, "http://127.0.0.1:9");
    env.remove("no_proxy");
    env.remove("NO_PROXY");
    olvane.setProcessEnvironment(env);
    // The child's output and errors appear in the test's own output.
    olvane.setProcessChannelMode(QProcess::ForwardedChannels);
    // A real PDF and one that does not exist, as a desktop launcher would pass them.
    olvane.start(OLVANE_EXECUTABLE, {pdf, home.downloads + "/gone.pdf"});
    QVERIFY(olvane.waitForStarted());

    // The file lines name no initial letter, so "Acad Med/2020: 1" means the one article was filed
    // and library.dat was written.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(home.paperFolder + "/91.pdf") &&
                                 journalsOnDisk(home.preferenceDir) ==
                                     QStringList{"Acad Med/2020: 1"},
                             20000);
    ::kill(pid_t(olvane.processId()), SIGTERM);
    QVERIFY(olvane.waitForFinished(20000));
    QCOMPARE(olvane.exitCode(), 0);
    // The log sits under XDG_STATE_HOME as set above; the missing file must be named there.
    const QByteArray log = readAll(home.home.path() + "/.local/state/Olvane/olvane.log");
    QVERIFY(log.contains(
        QByteArray(home.downloads.toUtf8() + "/gone.pdf does not exist; not imported")));
}

// QTEST_MAIN builds the widget application object that MainWindow needs.
QTEST_MAIN(TestImportFlow)
#include "tst_importflow.moc"
