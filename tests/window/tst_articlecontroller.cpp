/*
 * Exercises the article controller against a real library store kept in a temporary home. Fixture
 * writes the preferences, installs a recording desktop opener and fills the store with user and
 * PubMed articles. Its start() then wires the controller to a command registry, a status label and
 * the store's batch receiver, and posts the launch notification. Each test drives the controller
 * through its own calls, key and mouse events on the table, context-menu actions and posted
 * notifications. It checks the rows, the status line, the stored marks, the URLs handed to the
 * opener, the notifications posted and the preferences written at termination. Every test builds a
 * Fixture, calls start() and, where widgets must be on screen, show(), before it shows any
 * articles.
 */
#include "../library/LibraryTestSupport.h"
#include "RecordingWorkspace.h"
#include "commands/CommandRegistry.h"
#include "library/PMIDLibrary.h"
#include "platform/ApplicationNotifications.h"
#include "platform/ArchivedColor.h"
#include "platform/NotificationCenter.h"
#include "platform/OlvaneNotifications.h"
#include "platform/UserDefaults.h"
#include "pubmed/PubMedXML.h"
#include "pubmed/pubmed.h"
#include "store/UserArticleEntry.h"
#include "store/accessDB.h"
#include "window/ArticleController.h"
#include "window/ArticleTableModel.h"
#include "window/ArticleTableView.h"
#include "window/AuthorJournalBrowser.h"

#include <QAbstractItemModelTester>
#include <QDockWidget>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QSet>
#include <QSignalSpy>
#include <QSplitter>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>

#include <memory>

namespace {

// doiPMID is the ID the showWeb notification and the DOI journal link are checked against;
// noDoiPMID is the ID for the link-out rows.
const QString doiPMID = QStringLiteral("31789841");  // ncbi/metapub__31789841.xml, has a DOI
const QString noDoiPMID = QStringLiteral("4455667"); // articles/no-doi.xml

// A real library in a temporary home, the controller over it as the
// application wires it, and the desktop's opener recording what it is asked.
struct Fixture
{
    // The defaults are written into the shared standard store before the library and the
    // controller are created. Sorting by submitDate ascending gives tests that set no order of
    // their own a fixed database order.
    Fixture()
    {
        UserDefaults& defaults = UserDefaults::standard();
        cacheDir = folder.path("cache");
        paperFolder = folder.path("Olvane paper");
        QDir().mkpath(cacheDir);
        defaults.setObject(cacheDir, "cacheDir");
        defaults.setObject(paperFolder, "paperFolder");
        defaults.setBool(true, "copyPDFtoFolder");
        defaults.setObject("submitDate", "sortBy");
        defaults.setObject("ASC", "orderBy");
        // install hands back the workspace it replaces, which the destructor puts back. `opened`
        // is a shared pointer held by both the fixture and the recording workspace, so the list
        // stays valid whichever of the two is destroyed first.
        previousWorkspace = Workspace::install(std::make_unique<RecordingWorkspace>(opened));
        library = std::make_unique<PMIDLibrary>();
        controller = std::make_unique<ArticleController>();
    }
    // The controller goes first, while the recording workspace is still installed. The other
    // members then fall in reverse declaration order.
    ~Fixture()
    {
        controller.reset();
        Workspace::install(std::move(previousWorkspace));
    }

    // Wires the controller and launches it; every batch is recorded on its way.
    void start()
    {
        // awakeFromNib runs before the commands, library and status label are handed over. The
        // launch notification is posted last, once the library is set.
        controller->awakeFromNib();
        controller->setCommands(&commands);
        controller->setLibrary(library.get());
        controller->setStatusText(&status);
        // Each batch's size is recorded before the batch is handed on, so a test can compare how a
        // list was split, e.g. 50, 50, 20 for 120 articles. The lambda captures the fixture, which
        // owns the library and so outlives the receiver.
        library->DB().setRecieverOfArticles([this](QList<ArticleRecord>& batch) {
            batches.append(int(batch.size()));
            controller->appendArticles(batch);
        });
        NotificationCenter::defaultCenter().post(OlvaneNotifications::didFinishLaunching);
    }

    void show()
    {
        controller->mainView()->resize(900, 600);
        controller->mainView()->show();
        // QVERIFY inside this helper returns from show() only; the failure is still recorded
        // against the running test.
        QVERIFY(QTest::qWaitForWindowExposed(controller->mainView()));
    }

    // The entry is written straight into the store, which is opened and closed around the insert.
    // The id doubles as uniqueID, and the title pads it to three digits so that string order
    // matches number order: "7" gives "Title 007", "12" gives "Title 012". The default path "none"
    // marks an article without a PDF.
    ArticleKey addUser(const QString& id, const QString& path = "none")
    {
        UserArticleEntry entry;
        entry.uniqueID = id;
        entry.id = id;
        entry.type = "User";
        entry.authors = "Author, " + id;
        entry.title = QString("Title %1").arg(id.toInt(), 3, 10, QChar('0'));
        entry.journal = "Journal";
        entry.year = "2001";
        entry.PDFpath = path;
        library->DB().open();
        library->DB().insertUserArticleIntoDB(entry);
        library->DB().close();
        return ArticleKey{"User", id};
    }

    // IDs run from 1 to count; a count of 0 gives an empty list.
    QList<ArticleKey> addUsers(int count)
    {
        QList<ArticleKey> keys;
        for (int i = 1; i <= count; ++i)
            keys.append(addUser(QString::number(i)));
        return keys;
    }

    // A PubMed article read from a fixture; its XML file in the cache folder
    // when `cached`.
    ArticleKey addPubMed(const QString& fixture, const QString& pmid, const QString& path,
                         bool cached = true)
    {
        // The same fixture bytes are parsed for the store and, when `cached`, copied to
        // <cacheDir>/<pmid>.xml. webAddresses turns this off to check the case where that XML is
        // missing. qFatal ends the whole run, not just one test.
        PubMedXML reader;
        reader.setData(fixtureBytes(fixture));
        library->DB().open();
        library->DB().insertArtilceInfoIntoDB(reader, path, pmid);
        library->DB().close();
        if (cached) {
            QFile file(cacheDir + "/" + pmid + ".xml");
            if (!file.open(QIODevice::WriteOnly) || file.write(fixtureBytes(fixture)) < 0)
                qFatal("cannot write the cache file");
        }
        return ArticleKey{"pmid", pmid};
    }

    // The view and the model come from the controller, so they reflect whatever awakeFromNib
    // built.
    ArticleTableView* view() const { return controller->articleView(); }
    ArticleTableModel* model() const { return controller->articleModel(); }

    // Scans the rows in order and selects the first whose key matches. QFAIL returns from the
    // helper only, and the calling test goes on with no selection change.
    void selectRowOf(const ArticleKey& key)
    {
        for (int row = 0; row < model()->rowCount(); ++row) {
            if (model()->record(row).key() == key) {
                view()->selectRow(row);
                return;
            }
        }
        QFAIL("no row for the key");
    }

    // A click aimed here lands on a cell of the title column, not on a header or on the empty area
    // below the rows.
    QPoint centreOfRow(int row) const
    {
        return view()->visualRect(model()->index(row, ArticleTableModel::TitleColumn)).center();
    }

    // The label holds rich text. Passing it through a QTextDocument drops the markup, so "100 of
    // 120 papers" compares the same whatever colour the count has.
    QString statusPlainText() const
    {
        QTextDocument document;
        document.setHtml(status.text());
        return document.toPlainText();
    }

    // Whether the count (the status line's first character) is drawn in red.
    bool countIsRed() const
    {
        // A cursor reports the format of the character before it, so one step forward reads the
        // format of the first character.
        QTextDocument document;
        document.setHtml(status.text());
        QTextCursor cursor(&document);
        cursor.movePosition(QTextCursor::NextCharacter);
        return cursor.charFormat().foreground().color() == QColor(Qt::red);
    }

    // A temporary home; cacheDir and paperFolder are paths inside it.
    PreferenceFolder folder;
    QString cacheDir;
    QString paperFolder;
    // Each URL the recording workspace is asked to open is appended here, in order.
    std::shared_ptr<QList<QUrl>> opened = std::make_shared<QList<QUrl>>();
    std::unique_ptr<Workspace> previousWorkspace;
    std::unique_ptr<PMIDLibrary> library;
    // The controller writes its status line into this label.
    QLabel status;
    CommandRegistry commands;
    std::unique_ptr<ArticleController> controller;
    // Batch sizes, one per delivery from the store.
    QList<int> batches;
};

// Keeps the records' order, so the result also shows how the rows are sorted.
QStringList titlesOf(const QList<ArticleRecord>& records)
{
    QStringList titles;
    for (const ArticleRecord& record : records)
        titles.append(record.title);
    return titles;
}

// Posts of one notification while in scope.
struct Posts
{
    // The observer QObject is the key the subscription is made under; each notification of `name`
    // posted while it is registered is copied into `received`.
    explicit Posts(const QString& name)
    {
        NotificationCenter::defaultCenter().addObserver(
            &observer, name, [this](const Notification& n) { received.append(n); });
    }
    QObject observer;
    QList<Notification> received;
};

} // namespace

class ArticleControllerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before every test function and turns Qt's "Ambiguous shortcut overload" warning into a
    // failure. Qt gives that warning when two actions claim the same shortcut.
    void init() { QTest::failOnWarning(QRegularExpression("Ambiguous shortcut overload")); }
    void showArticles_data();
    void showArticles();
    void databaseOrder_data();
    void databaseOrder();
    void emptyAndMissingKeys();
    void browserChoiceShowsArticles();
    void marksAreStored_data();
    void marksAreStored();
    void openFile_data();
    void openFile();
    void webAddresses_data();
    void webAddresses();
    void removeAndInfo();
    void marksAndRemovalTakeEverySelectedRow();
    void drawerShowsAbstract();
    void drawerShowsSectionLabelsInBold();
    void collapseTwiceExpandOnce();
    void browserPaneNeverStaysShut_data();
    void browserPaneNeverStaysShut();
    void droppedFilesGoToTheImport();
    void launchAndShutdown();
    void preferencesChanged();
};

void ArticleControllerTest::showArticles_data()
{
    QTest::addColumn<int>("shown");
    QTest::addColumn<bool>("limitOn");
    QTest::addColumn<int>("limitMax");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QList<int>>("batches");
    QTest::addColumn<bool>("red");
    // With no limit, the store delivers 120 articles in batches of 50: 50, 50, 20. With the limit
    // on at 100, delivery stops after two batches and the count turns red. The last row reaches a
    // maximum of 3 with the limit off: all 3 rows are shown and the count is not red, so reaching
    // the maximum alone does not colour it.
    QTest::newRow("120 articles in three batches")
        << 120 << false << 100 << 120 << QList<int>{50, 50, 20} << false;
    QTest::newRow("cut at the display limit")
        << 120 << true << 100 << 100 << QList<int>{50, 50} << true;
    QTest::newRow("a list of 3 under the limit") << 3 << true << 100 << 3 << QList<int>{3} << false;
    QTest::newRow("limit reached but not on") << 3 << false << 3 << 3 << QList<int>{3} << false;
}

void ArticleControllerTest::showArticles()
{
    QFETCH(int, shown);
    QFETCH(bool, limitOn);
    QFETCH(int, limitMax);
    QFETCH(int, rows);
    QFETCH(QList<int>, batches);
    QFETCH(bool, red);
    Fixture f;
    const QList<ArticleKey> keys = f.addUsers(120);
    // Adding and removing article 999 leaves the library at 120 papers, the denominator every row
    // expects.
    f.library->DB().removeArtilce(f.addUser("999")); // not counted among the papers
    UserDefaults::standard().setBool(limitOn, "isLimitDisplayArticle");
    UserDefaults::standard().setInteger(limitMax, "isLimitMaxNumber");
    f.start();
    // The tester checks the model's signals and indexes while rows arrive and reports any breach
    // as a QtTest failure.
    QAbstractItemModelTester tester(f.model(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Descending by title: thanks to the zero padding, "Title 120" comes first and "Title 001"
    // last.
    f.model()->setSortDescriptors({{"title", false}});
    QSignalSpy inserted(f.model(), &QAbstractItemModel::rowsInserted);

    f.controller->showArticles(keys.mid(0, shown));

    QCOMPARE(f.batches, batches);
    QCOMPARE(inserted.count(), 0); // shown once, not batch by batch
    QCOMPARE(f.model()->rowCount(), rows);
    const QStringList titles = titlesOf(f.controller->articleList());
    QStringList sorted = titles;
    // std::greater compares QStrings lexically, which the padded titles turn into numeric order.
    std::sort(sorted.begin(), sorted.end(), std::greater<>());
    QCOMPARE(titles, sorted);
    QCOMPARE(f.statusPlainText(), QString("%1 of 120 papers").arg(rows));
    QCOMPARE(f.countIsRed(), red);
}

void ArticleControllerTest::databaseOrder_data()
{
    QTest::addColumn<QString>("sortBy");
    QTest::addColumn<QString>("orderBy");
    QTest::addColumn<QString>("first");
    // Regression: "author" (the table's column) was sent as "authors" and the
    // store, refusing an unknown column, delivered nothing.
    QTest::newRow("author ascending") << "author"
                                      << "ASC"
                                      << "Title 001";
    // Twelve users titled 001 to 012. By author ascending, "Author, 1" sorts before "Author, 10"
    // because it is a prefix of it, so "Title 001" leads. By title descending, "Title 012" leads.
    QTest::newRow("title descending") << "title"
                                      << "DESC"
                                      << "Title 012";
}

// Without sort descriptors the rows keep the order of "sortBy"/"orderBy".
void ArticleControllerTest::databaseOrder()
{
    QFETCH(QString, sortBy);
    QFETCH(QString, orderBy);
    QFETCH(QString, first);
    Fixture f;
    const QList<ArticleKey> keys = f.addUsers(12);
    UserDefaults::standard().setObject(sortBy, "sortBy");
    UserDefaults::standard().setObject(orderBy, "orderBy");
    f.start();

    f.controller->showArticles(keys);

    QCOMPARE(f.model()->rowCount(), 12);
    QCOMPARE(titlesOf(f.controller->articleList()).first(), first);
}

void ArticleControllerTest::emptyAndMissingKeys()
{
    Fixture f;
    const QList<ArticleKey> keys = f.addUsers(3);
    f.start();
    f.controller->showArticles(keys);
    // The raw HTML is kept so the next check can require an unchanged line, markup included.
    const QString status = f.status.text();
    QCOMPARE(f.statusPlainText(), QString("3 of 3 papers"));

    // std::nullopt leaves both the rows and the status line as they were, unlike an empty list,
    // which clears both.
    f.controller->showArticles(std::nullopt);
    QCOMPARE(f.model()->rowCount(), 3);
    QCOMPARE(f.status.text(), status);
    // Regression: an empty result left the line at "3 of 3 papers".
    f.controller->showArticles(QList<ArticleKey>{});
    QCOMPARE(f.model()->rowCount(), 0);
    QCOMPARE(f.statusPlainText(), QString("0 of 3 papers"));
}

void ArticleControllerTest::browserChoiceShowsArticles()
{
    Fixture f;
    const QList<ArticleKey> keys = f.addUsers(4);
    f.start();
    // The author/journal browser's articlesChosen signal reaches the same display as showArticles;
    // mid(1, 2) picks users 2 and 3.
    Q_EMIT f.controller->authorJournalTab()->articlesChosen(keys.mid(1, 2));
    QCOMPARE(titlesOf(f.controller->articleList()), (QStringList{"Title 002", "Title 003"}));
}

void ArticleControllerTest::marksAreStored_data()
{
    QTest::addColumn<char>("key");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QString>("mark");
    // Each mark key stores its mark; 'u' sets "none". With no selection, the "question" mark set
    // before start stays.
    QTest::newRow("r") << 'r' << true << "read";
    QTest::newRow("i") << 'i' << true << "important";
    QTest::newRow("q") << 'q' << true << "question";
    QTest::newRow("u") << 'u' << true << "none";
    QTest::newRow("r without a selection") << 'r' << false << "question";
}

void ArticleControllerTest::marksAreStored()
{
    QFETCH(char, key);
    QFETCH(bool, selected);
    QFETCH(QString, mark);
    Fixture f;
    const QList<ArticleKey> keys = f.addUsers(3);
    // keys[1] starts as "question", so every row except the last one has to change the stored
    // value.
    f.library->DB().open();
    f.library->DB().setMark("question", keys[1]);
    f.library->DB().close();
    f.start();
    f.show();
    f.controller->showArticles(keys);
    if (selected)
        f.selectRowOf(keys[1]);
    else
        f.view()->clearSelection();

    // The key goes to the table view itself, with no focus handling involved.
    QTest::keyClick(f.view(), key);

    // Reads the store directly, so the check covers what was written, not just what the model
    // shows.
    const QList<ArticleRecord> stored = f.library->DB().articleInformationOfArticleIDs({keys[1]});
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.first().mark, mark);
    // Row 1 is keys[1] under the fixture's submitDate ascending order.
    QCOMPARE(f.model()->record(1).mark, mark);
}

void ArticleControllerTest::openFile_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("copy");
    QTest::addColumn<QString>("opened"); // under the paper folder when relative; empty: none
    QTest::addColumn<bool>("showWeb");
    QTest::addColumn<bool>("storedExists"); // `stored` is then a real file in the home
    QTest::addColumn<bool>("copyExists");   // and a file of its name in the paper folder
    // With copying on, only the stored path's file name survives. A user PDF is expected at
    // <paperFolder>/User/a.pdf, a PubMed PDF directly at <paperFolder>/31789841.pdf.
    QTest::newRow("user PDF in the paper folder")
        << "User"
        << "/x/y/a.pdf" << true << "User/a.pdf" << false << false << false;
    QTest::newRow("PubMed PDF in the paper folder")
        << "pmid"
        << "/x/y/31789841.pdf" << true << "31789841.pdf" << false << false << false;
    // With copying off, the stored absolute path is opened as it is.
    QTest::newRow("not copied: the stored path")
        << "User"
        << "/x/y/a.pdf" << false << "/x/y/a.pdf" << false << false << false;
    // Regression: a PDF the import could not copy keeps the user's own path;
    // the paper folder's name for it named no file.
    QTest::newRow("copy missing, own file there")
        << "User"
        << "own/a.pdf" << true << "own/a.pdf" << false << true << false;
    // Regression: with a file of the same name in the paper folder, that
    // file was opened instead of the one the article names.
    QTest::newRow("copy there too, own file there")
        << "User"
        << "own/a.pdf" << true << "own/a.pdf" << false << true << true;
    // A PubMed article without a PDF opens nothing and posts showWeb instead. A user article
    // without one does neither.
    QTest::newRow("PubMed without PDF") << "pmid"
                                        << "none" << true << "" << true << false << false;
    QTest::newRow("user article without PDF") << "User"
                                              << "none" << true << "" << false << false << false;
}

void ArticleControllerTest::openFile()
{
    QFETCH(QString, type);
    QFETCH(QString, stored);
    QFETCH(bool, copy);
    QFETCH(QString, opened);
    QFETCH(bool, showWeb);
    QFETCH(bool, storedExists);
    QFETCH(bool, copyExists);
    Fixture f;
    UserDefaults::standard().setBool(copy, "copyPDFtoFolder");
    // write returns the full path of the file it made. That path replaces `stored`, so the article
    // records it, and it replaces `opened`, so the open is expected there.
    if (storedExists) {
        QDir().mkpath(QFileInfo(f.folder.path(stored)).path());
        stored = f.folder.write(stored, "%PDF-1.4\n");
        opened = stored;
    }
    // Opening for writing creates an empty file of the same name under <paperFolder>/User. It is
    // closed when `file` leaves the block.
    if (copyExists) {
        const QString inFolder = f.paperFolder + "/User/" + QFileInfo(stored).fileName();
        QDir().mkpath(QFileInfo(inFolder).path());
        QFile file(inFolder);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // Every PubMed row uses the metapub fixture under doiPMID, whatever the stored path is called.
    const ArticleKey key = type == "pmid"
                               ? f.addPubMed("ncbi/metapub__31789841.xml", doiPMID, stored)
                               : f.addUser("7", stored);
    f.start();
    f.show();
    f.controller->showArticles(QList<ArticleKey>{key});
    // Subscribed only after showArticles, so only what the double click posts is counted.
    Posts web(OlvaneNotifications::showWeb);

    // What a real double click sends: press, release, double click, release.
    QWidget* viewport = f.view()->viewport();
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, f.centreOfRow(0));
    QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, f.centreOfRow(0));
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, f.centreOfRow(0));

    // A relative expectation is joined to the paper folder: "User/a.pdf" becomes
    // <paperFolder>/User/a.pdf. An empty one means nothing may be opened.
    QList<QUrl> expected;
    if (!opened.isEmpty())
        expected.append(
            QUrl::fromLocalFile(opened.startsWith('/') ? opened : f.paperFolder + "/" + opened));
    QCOMPARE(*f.opened, expected);
    QCOMPARE(web.received.size(), showWeb ? 1 : 0);
    if (showWeb) {
        QCOMPARE(web.received.first().userInfo.value("ID").toString(), doiPMID);
        QCOMPARE(web.received.first().userInfo.value("type").toString(), QString("pmid"));
        QCOMPARE(web.received.first().userInfo.value("title").toString(),
                 QString("The Positivism Paradigm of Research."));
        // Everything the web view needs travels in userInfo; the notification's object stays
        // empty.
        QVERIFY(!web.received.first().object.isValid());
    }
}

void ArticleControllerTest::webAddresses_data()
{
    QTest::addColumn<QString>("fixture"); // empty: a user article
    QTest::addColumn<QString>("pmid");
    QTest::addColumn<bool>("cached");
    QTest::addColumn<QString>("menuItem");
    QTest::addColumn<QString>("expected");   // empty: nothing opened
    QTest::addColumn<QString>("eutilities"); // the E-utilities base; empty: NCBI's
    // The link-out address under NCBI's default base; %1 takes the PMID.
    const QString linkOut = "https://eutils.ncbi.nlm.nih.gov/entrez/eutils/elink.fcgi?"
                            "dbfrom=pubmed&id=%1&retmode=ref&cmd=prlinks";
    QTest::newRow("PubMed page")
        << "ncbi/metapub__31789841.xml" << doiPMID << true << "Browser open Pubmed Site"
        << "https://eutils.ncbi.nlm.nih.gov/entrez/query.fcgi?cmd=Retrieve&db=PubMed&list_uids="
           "31789841&dopt=Abstract"
        << "";
    // The NCBI addresses follow the E-utilities base (OLVANE_EUTILITIES_URL).
    QTest::newRow("PubMed page, E-utilities elsewhere")
        << "ncbi/metapub__31789841.xml" << doiPMID << true << "Browser open Pubmed Site"
        << "http://127.0.0.1:8080/entrez/query.fcgi?cmd=Retrieve&db=PubMed&list_uids="
           "31789841&dopt=Abstract"
        << "http://127.0.0.1:8080/entrez/eutils/";
    // A base given without its trailing slash still yields ".../entrez/eutils/elink.fcgi", so
    // joining the base and the script name does not depend on that slash.
    QTest::newRow("link-out, E-utilities elsewhere")
        << "articles/no-doi.xml" << noDoiPMID << true << "Browser open Journal Site"
        << "http://127.0.0.1:8080/entrez/eutils/elink.fcgi?dbfrom=pubmed&id=4455667&"
           "retmode=ref&cmd=prlinks"
        << "http://127.0.0.1:8080/entrez/eutils";
    // With a DOI in the article, the journal page is the DOI's address at doi.org.
    QTest::newRow("journal page by DOI")
        << "ncbi/metapub__31789841.xml" << doiPMID << true << "Browser open Journal Site"
        << "https://doi.org/10.1097/ACM.0000000000003093"
        << "";
    QTest::newRow("journal page without DOI")
        << "articles/no-doi.xml" << noDoiPMID << true << "Browser open Journal Site"
        << linkOut.arg(noDoiPMID) << "";
    // With no cached XML, the journal page still falls back to the link-out address.
    QTest::newRow("journal page, XML file missing")
        << "articles/no-doi.xml" << noDoiPMID << false << "Browser open Journal Site"
        << linkOut.arg(noDoiPMID) << "";
    // For a user article both web actions are present in the menu but open nothing.
    QTest::newRow("user article: no PubMed page") << ""
                                                  << "" << false << "Browser open Pubmed Site"
                                                  << ""
                                                  << "";
    QTest::newRow("user article: no journal page") << ""
                                                   << "" << false << "Browser open Journal Site"
                                                   << ""
                                                   << "";
}

void ArticleControllerTest::webAddresses()
{
    QFETCH(QString, fixture);
    QFETCH(QString, pmid);
    QFETCH(bool, cached);
    QFETCH(QString, menuItem);
    QFETCH(QString, expected);
    QFETCH(QString, eutilities);
    // The base URL is process-wide. The scope guard restores it even when a QVERIFY returns early,
    // so each row starts from NCBI's base.
    const QUrl ncbi = pubmed::baseUrl();
    const auto restore = qScopeGuard([ncbi] { pubmed::setBaseUrl(ncbi); });
    if (!eutilities.isEmpty())
        pubmed::setBaseUrl(QUrl(eutilities));
    Fixture f;
    const ArticleKey key =
        fixture.isEmpty() ? f.addUser("3") : f.addPubMed(fixture, pmid, "none", cached);
    f.start();
    f.show();
    f.controller->showArticles(QList<ArticleKey>{key});

    // menuForEvent hands over a menu that the caller owns; the unique_ptr deletes it.
    const std::unique_ptr<QMenu> menu(f.view()->menuForEvent(f.centreOfRow(0)));
    QVERIFY(menu);
    const QList<QAction*> actions = menu->actions();
    const auto action = std::find_if(actions.cbegin(), actions.cend(),
                                     [&](QAction* a) { return a->text() == menuItem; });
    // The action has to exist even in rows where triggering it opens nothing.
    QVERIFY(action != actions.cend());
    (*action)->trigger();

    QCOMPARE(*f.opened, expected.isEmpty() ? QList<QUrl>() : QList<QUrl>{QUrl(expected)});
}

void ArticleControllerTest::removeAndInfo()
{
    Fixture f;
    const QList<ArticleKey> keys = f.addUsers(3);
    f.start();
    f.show();
    f.controller->showArticles(keys);
    Posts removals(OlvaneNotifications::removeArticle);
    QSignalSpy info(f.controller.get(), &ArticleController::infoRequested);

    // With nothing selected, Delete and Return must post nothing and request no info.
    f.view()->clearSelection();
    QTest::keyClick(f.view(), Qt::Key_Delete);
    QTest::keyClick(f.view(), Qt::Key_Return);
    QCOMPARE(removals.received.size(), 0);
    QCOMPARE(info.count(), 0);

    f.selectRowOf(keys[2]);
    // Backspace and Enter act like Delete and Return, here on the selected third user.
    QTest::keyClick(f.view(), Qt::Key_Backspace);
    QTest::keyClick(f.view(), Qt::Key_Enter);
    QCOMPARE(removals.received.size(), 1);
    // The removal names the article by a map of its ID and type.
    QCOMPARE(removals.received.first().object.toMap(),
             (QVariantMap{{"ID", "3"}, {"type", "User"}}));
    QCOMPARE(info.count(), 1);
    QCOMPARE(info.first().first().value<ArticleKey>(), keys[2]);
    QCOMPARE(f.model()->rowCount(), 3); // the source list removes; this list stays
}

// Ctrl+A or Shift with the arrows select several articles; a mark key marks
// them all in the store, and Delete asks for all of them at once.
void ArticleControllerTest::marksAndRemovalTakeEverySelectedRow()
{
    Fixture f;
    const QList<ArticleKey> keys = f.addUsers(4);
    f.start();
    f.show();
    f.controller->showArticles(keys);
    f.selectRowOf(keys[0]);
    // Two Shift+Down presses from row 0 extend the selection over rows 0 to 2.
    QTest::keyClick(f.view(), Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(f.view(), Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(f.view()->selectedRows(), (QList<int>{0, 1, 2}));
    // The keys and IDs are read from the selected rows, not from `keys`, so the check does not
    // depend on the row order.
    QVariantList selectedKeys;
    QSet<QString> selectedIDs;
    for (int row : f.view()->selectedRows()) {
        selectedKeys.append(f.model()->record(row).key().toVariant());
        selectedIDs.insert(f.model()->record(row).ID);
    }

    QTest::keyClick(f.view(), Qt::Key_I);

    // All four articles are read back: the three selected ones must be "important" and the fourth
    // still "none".
    const QList<ArticleRecord> stored = f.library->DB().articleInformationOfArticleIDs(keys);
    QCOMPARE(stored.size(), 4);
    for (const ArticleRecord& record : stored)
        QCOMPARE(record.mark, QString(selectedIDs.contains(record.ID) ? "important" : "none"));
    QCOMPARE(f.model()->record(3).mark, QString("none"));

    // Subscribed by the plain name, so any notification posted under "removeArticle" is counted.
    Posts removals("removeArticle");
    QTest::keyClick(f.view(), Qt::Key_Delete);
    QCOMPARE(removals.received.size(), 1);
    // One notification carries every selected key as a list of variants, in the order of the
    // selected rows.
    QCOMPARE(removals.received.first().object.toList(), selectedKeys);
}

void ArticleControllerTest::drawerShowsAbstract()
{
    Fixture f;
    const ArticleKey pubmed = f.addPubMed("ncbi/metapub__31789841.xml", doiPMID, "none");
    const ArticleKey user = f.addUser("5");
    f.start();
    f.show();
    // The drawer lives on the stack. setDrawer installs the controller's abstract view as its
    // widget.
    QDockWidget drawer;
    f.controller->setDrawer(&drawer);
    QCOMPARE(drawer.widget(), f.controller->abstractView());
    f.controller->showArticles(QList<ArticleKey>{pubmed, user});
    // The row order of the two articles is not assumed; the PubMed row is looked up.
    const int pubmedRow = f.model()->record(0).key() == pubmed ? 0 : 1;

    QTest::mouseClick(f.view()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      f.centreOfRow(pubmedRow));
    QVERIFY(f.controller->abstractTextView()->toPlainText().startsWith(
        "Research paradigms guide scientific discoveries"));

    // The arrow key moves the selection to the other row, the user article. It has no abstract, so
    // the drawer's text is emptied.
    QTest::keyClick(f.view(), pubmedRow == 0 ? Qt::Key_Down : Qt::Key_Up);
    QCOMPARE(f.model()->record(f.view()->selectedRow()).key(), user);
    QCOMPARE(f.controller->abstractTextView()->toPlainText(), QString());
}

// A structured abstract shows every section on its own line, labels in bold.
void ArticleControllerTest::drawerShowsSectionLabelsInBold()
{
    Fixture f;
    const ArticleKey structured = f.addPubMed("ncbi/biopython__pubmed4.xml", "27797938", "none");
    f.start();
    f.show();
    QDockWidget drawer;
    f.controller->setDrawer(&drawer);
    f.controller->showArticles(QList<ArticleKey>{structured});
    QTest::mouseClick(f.view()->viewport(), Qt::LeftButton, Qt::NoModifier, f.centreOfRow(0));

    QTextDocument* document = f.controller->abstractTextView()->document();
    // One block for each of the fixture's four sections.
    QCOMPARE(document->blockCount(), 4);
    const QStringList labels{"OBJECTIVE:", "DESIGN:", "RESULTS:", "CONCLUSIONS:"};
    for (int i = 0; i < 4; ++i) {
        const QTextBlock block = document->findBlockByNumber(i);
        QVERIFY2(block.text().startsWith(labels[i] + " "), qPrintable(block.text()));
        QTextCursor cursor(block);
        cursor.movePosition(QTextCursor::NextCharacter); // inside the label
        QCOMPARE(cursor.charFormat().fontWeight(), int(QFont::Bold));
        // Position label length + 2 reads the character after the label and its space. For
        // "OBJECTIVE:", 10 characters, position 12 reads index 11, the first letter of the section
        // text.
        cursor.setPosition(block.position() + int(labels[i].size()) + 2); // inside the text
        QCOMPARE(cursor.charFormat().fontWeight(), int(QFont::Normal));
    }
    QVERIFY(document->toPlainText().endsWith("associated with risk of pancreatic cancer."));
}

void ArticleControllerTest::collapseTwiceExpandOnce()
{
    Fixture f;
    f.start();
    f.show();
    QSplitter* split = f.controller->mainSplitView();
    // The sizes are read back, not assumed, because the splitter may adjust what it is given.
    split->setSizes({180, 380});
    const QList<int> before = split->sizes();
    QVERIFY(before.at(0) > 0);

    // A second collapse must not overwrite the saved heights with the collapsed 0. The first
    // unCollapsed restores them exactly, and a second one changes nothing.
    f.controller->collapsed();
    f.controller->collapsed();
    QVERIFY(f.controller->isCollapsed());
    QCOMPARE(split->sizes().at(0), 0);
    f.controller->unCollapsed();
    QVERIFY(!f.controller->isCollapsed());
    QCOMPARE(split->sizes(), before);
    f.controller->unCollapsed();
    QCOMPARE(split->sizes(), before);

    // Quitting while a favorites list is shown keeps the expanded heights.
    f.controller->collapsed();
    // Posted while still collapsed, so the heights written are the saved expanded ones, not 0.
    NotificationCenter::defaultCenter().post(ApplicationNotifications::willTerminate);
    QCOMPARE(UserDefaults::standard().floatForKey("mainSplitTopHeight"), double(before.at(0)));
    QCOMPARE(UserDefaults::standard().floatForKey("mainSplitBottomHeight"), double(before.at(1)));
}

void ArticleControllerTest::browserPaneNeverStaysShut_data()
{
    QTest::addColumn<double>("storedTop"); // -1: none stored
    QTest::addColumn<bool>("listFirst");   // a favorites list shown before the window
    QTest::addColumn<bool>("draggedShut"); // the user drags the pane to 0 in the library
    // Regression: the heights read before the window was laid out were 0,
    // and the library's browser pane stayed at 0 from then on.
    QTest::newRow("first start on a favorites list") << -1.0 << true << false;
    // A stored top height of 0 must not be applied as it is.
    QTest::newRow("a height of 0 stored by an earlier run") << 0.0 << false << false;
    QTest::newRow("dragged shut, then a list and the library") << 200.0 << false << true;
}

void ArticleControllerTest::browserPaneNeverStaysShut()
{
    QFETCH(double, storedTop);
    QFETCH(bool, listFirst);
    QFETCH(bool, draggedShut);
    Fixture f;
    UserDefaults& defaults = UserDefaults::standard();
    // The bottom height of 300 is stored only together with a top height.
    if (storedTop >= 0) {
        defaults.setFloat(storedTop, "mainSplitTopHeight");
        defaults.setFloat(300, "mainSplitBottomHeight");
    }
    f.start(); // before the window is shown, as at a real start
    if (listFirst)
        f.controller->collapsed();
    f.show();
    QSplitter* split = f.controller->mainSplitView();
    if (draggedShut) {
        // Simulates dragging the pane shut in the library view.
        split->setSizes({0, split->height()});
        QCOMPARE(split->sizes().at(0), 0);
    }
    f.controller->collapsed();
    f.controller->unCollapsed();

    // The lower bound is the browser's own minimum height hint; the restored pane may not be
    // smaller.
    const int minimum = f.controller->authorJournalTab()->minimumSizeHint().height();
    QVERIFY2(split->sizes().at(0) >= minimum, qPrintable(QString::number(split->sizes().at(0))));
    QVERIFY(f.controller->authorJournalTab()->isVisible());
    // Nor does the next start begin shut.
    split->setSizes({0, split->height()});
    NotificationCenter::defaultCenter().post(ApplicationNotifications::willTerminate);
    QVERIFY(defaults.floatForKey("mainSplitTopHeight") >= minimum);
    QVERIFY(defaults.floatForKey("mainSplitBottomHeight") > 0);
}

void ArticleControllerTest::droppedFilesGoToTheImport()
{
    // The table's model hands dropped PDFs on; the controller asks for their import.
    Fixture f;
    const QList<ArticleKey> keys = f.addUsers(2);
    f.start();
    f.controller->showArticles(keys);
    Posts imports(OlvaneNotifications::importArticle);

    QMimeData data;
    data.setUrls({QUrl::fromLocalFile("/in/123.pdf"), QUrl::fromLocalFile("/in/4.pdf")});
    // The drop targets row 1 under the root. It succeeds and turns into one importArticle
    // notification listing the local paths in the order given.
    QVERIFY(f.model()->dropMimeData(&data, Qt::CopyAction, 1, 0, QModelIndex()));
    QCOMPARE(imports.received.size(), 1);
    QCOMPARE(imports.received.first().object.toStringList(),
             QStringList({"/in/123.pdf", "/in/4.pdf"}));
    QCOMPARE(f.model()->rowCount(), 2); // the list itself waits for the import
}

void ArticleControllerTest::launchAndShutdown()
{
    Fixture f;
    UserDefaults& defaults = UserDefaults::standard();
    // Two sort descriptors, restored in this order: title descending, then authors ascending.
    defaults.setObject(QVariantList{QVariantMap{{"key", "title"}, {"ascending", false}},
                                    QVariantMap{{"key", "authors"}, {"ascending", true}}},
                       "articleViewSortDescription");
    defaults.setFloat(150, "mainSplitTopHeight");
    defaults.setFloat(350, "mainSplitBottomHeight");
    defaults.setObject("journal", "selectedTabIdentifierInJournalAuthor");
    // The stored columns put "author" first and "mark" second.
    defaults.setObject(QVariantMap{{"columns", QStringList{"author", "mark"}}},
                       "articleViewStatus");
    f.start();
    f.show();

    QCOMPARE(f.controller->authorJournalTab()->selectedTabIdentifier(), QString("journal"));
    // The browser pane comes back at its stored height (the table takes the
    // rest of the window), and a pane the user moves afterwards is saved as moved.
    QSplitter* split = f.controller->mainSplitView();
    const QList<int> applied = split->sizes();
    // The pane comes back at its stored 150 even though the window is 600 high.
    QCOMPARE(applied.at(0), 150);
    // Moves the divider by 40 pixels and reads the result back, since that is what termination
    // must save.
    split->setSizes({applied.at(0) + 40, applied.at(1) - 40});
    const QList<int> moved = split->sizes();
    QHeaderView* header = f.view()->horizontalHeader();
    // The header's visual order follows the stored columns, so visual position 0 shows the author
    // column.
    QCOMPARE(header->logicalIndex(0), int(ArticleTableModel::AuthorColumn));
    QCOMPARE(header->sortIndicatorSection(), int(ArticleTableModel::TitleColumn));
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    QCOMPARE(f.model()->sortDescriptors(),
             (QList<SortDescriptor>{{"title", false}, {"authors", true}}));

    // A click on the "year" header puts it first.
    const int year = ArticleTableModel::YearColumn;
    // A click at the centre of the year section puts year ascending in front and keeps the earlier
    // descriptors behind it.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(header->sectionViewportPosition(year) + header->sectionSize(year) / 2,
                             header->height() / 2));
    QCOMPARE(f.model()->sortDescriptors(),
             (QList<SortDescriptor>{{"year", true}, {"title", false}, {"authors", true}}));

    NotificationCenter::defaultCenter().post(ApplicationNotifications::willTerminate);
    // resetStandard discards the in-memory defaults and reads the file again, so the checks below
    // see only what termination saved.
    UserDefaults::resetStandard(); // what reached the file
    const UserDefaults& saved = UserDefaults::standard();
    // QVariantMap compares by content, so the key order inside these literals does not matter.
    QCOMPARE(saved.objectForKey("articleViewSortDescription").toList(),
             (QVariantList{QVariantMap{{"ascending", true}, {"key", "year"}},
                           QVariantMap{{"ascending", false}, {"key", "title"}},
                           QVariantMap{{"ascending", true}, {"key", "authors"}}}));
    QCOMPARE(saved.floatForKey("mainSplitTopHeight"), double(moved.at(0)));
    QCOMPARE(saved.floatForKey("mainSplitBottomHeight"), double(moved.at(1)));
    QCOMPARE(saved.stringForKey("selectedTabIdentifierInJournalAuthor"), QString("journal"));
    const QVariantMap status = saved.objectForKey("articleViewStatus").toMap();
    QCOMPARE(status.value("columns").toStringList().mid(0, 2), (QStringList{"author", "mark"}));
    // Besides the columns, the saved status holds the width of the submit date column.
    QVERIFY(status.contains("SubmitDateWidth"));
}

void ArticleControllerTest::preferencesChanged()
{
    Fixture f;
    const ArticleKey key = f.addPubMed("ncbi/metapub__31789841.xml", doiPMID, "none");
    // Set before start, so the first layout uses 12 points.
    UserDefaults::standard().setFloat(12, "ArticleViewFontSize");
    f.start();
    f.show();
    f.controller->showArticles(QList<ArticleKey>{key});
    // Row height at 12 points, to compare against after the change.
    const int rowHeight = f.view()->rowHeight(0);
    // Without "textColors" the colour comes from the table's palette.
    QCOMPARE(f.model()->index(0, 1).data(Qt::ForegroundRole).value<QColor>(),
             ArticleTableModel::defaultKindColor(f.view()->palette(), true));

    // Neither change takes effect on its own. Posting updateView makes the controller apply the
    // 24-point font and the archived colour to the model, the row height and the abstract view.
    UserDefaults::standard().setFloat(24, "ArticleViewFontSize");
    UserDefaults::standard().setObject(QVariantMap{{"PubMed", archiveColor(QColor(0, 0, 200))}},
                                       "textColors");
    NotificationCenter::defaultCenter().post(OlvaneNotifications::updateView);

    QCOMPARE(f.model()->index(0, 1).data(Qt::FontRole).value<QFont>().pointSizeF(), 24.0);
    QCOMPARE(f.model()->index(0, 1).data(Qt::ForegroundRole).value<QColor>(), QColor(0, 0, 200));
    QVERIFY(f.view()->rowHeight(0) > rowHeight);
    QCOMPARE(f.controller->abstractTextView()->font().pointSizeF(), 24.0);
}

// Creates the application object the widgets need and runs every private slot as a test, with init
// before each one.
QTEST_MAIN(ArticleControllerTest)
#include "tst_articlecontroller.moc"
