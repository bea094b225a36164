// The library under faults a user's machine produces: deletions of articles
// whose authors do not split back into the names they were filed under, and
// a database that another program keeps locked.
#include "ImportTestSupport.h"
#include "LibraryTestSupport.h"
#include "ScriptedPanels.h"

#include "library/PMIDLibrary.h"
#include "store/SQLiteDatabase.h"
#include "store/accessDB.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <atomic>
#include <thread>

namespace {

// The real article 31789841 under `pmid`, with its author list replaced.
QByteArray articleWithAuthors(const QString& pmid, const QByteArray& authorList)
{
    QByteArray xml = articleXml(pmid);
    // Greedy and matched once: the span runs from the first opening tag to the last closing tag,
    // so the whole list is swapped in one piece; static so the pattern is compiled once for all
    // rows.
    static const QRegularExpression list(QStringLiteral("<AuthorList.*</AuthorList>"));
    const auto match = list.match(QString::fromUtf8(xml));
    if (!match.hasMatch())
        qFatal("the fixture has no author list");
    // Replaces every occurrence of the captured text, which is the full list, with the caller's
    // list, which must bring its own AuthorList tags.
    return xml.replace(match.captured(0).toUtf8(), authorList);
}

// Text goes in unescaped, so a name holding markup characters would change the XML; person("Park",
// "YS") gives an Author with LastName Park and Initials YS.
QByteArray person(const char* last, const char* initials)
{
    return QByteArray("<Author ValidYN=\"Y\"><LastName>") + last + "</LastName><Initials>" +
           initials + "</Initials></Author>";
}

// An author with only a CollectiveName and no last name or initials, the kind whose filed name
// need not split back into the parts it came from.
QByteArray group(const char* name)
{
    return QByteArray("<Author ValidYN=\"Y\"><CollectiveName>") + name +
           "</CollectiveName></Author>";
}

// Every key filed in the tree, each once per place it is filed.
QList<ArticleKey> keysIn(const IndexTree& tree)
{
    // Walks name, then year, then list, so a key filed under three authors appears three times;
    // contains() asks whether it is filed anywhere, count() asks in how many places.
    QList<ArticleKey> keys;
    for (const NameMap& names : tree)
        for (const YearMap& years : names)
            for (const QList<ArticleKey>& list : years)
                keys.append(list);
    return keys;
}

// The sqlite3 shell holding an exclusive lock on a database until stopped,
// as another program would.
class LockingProgram
{
public:
    // Returns only once the lock is held: the shell echoes 'locked' only after the BEGIN line was
    // read, and the loop keeps reading until that text shows up.
    explicit LockingProgram(const QString& database)
    {
        shell.start(QStringLiteral("sqlite3"), {database});
        if (!shell.waitForStarted())
            qFatal("sqlite3 did not start");
        shell.write("BEGIN EXCLUSIVE;\nSELECT 'locked';\n");
        while (!shell.readAllStandardOutput().contains("locked"))
            shell.waitForReadyRead(5000);
    }
    ~LockingProgram()
    {
        // COMMIT releases the exclusive lock; closing the write channel gives the shell end of
        // input in case .quit is not reached.
        shell.write("COMMIT;\n.quit\n");
        shell.closeWriteChannel();
        shell.waitForFinished(5000);
    }

private:
    // The lock lasts as long as this process, so a LockingProgram's scope is the span during which
    // the database is locked.
    QProcess shell;
};

} // namespace

class TestLibrarySafety : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void deletionLeavesNoGhostEntries_data();
    void deletionLeavesNoGhostEntries();
    void briefLockIsWaitedFor();
    void lockPastTheWaitImportsNothing();
    void interruptedChangeIsSettledAtStart();
    void idsAreStoredCanonical_data();
    void idsAreStoredCanonical();
};

void TestLibrarySafety::deletionLeavesNoGhostEntries_data()
{
    QTest::addColumn<QByteArray>("authors");
    // Each row is an author list whose filed names may not map back to the XML: a group author
    // mid-list, one leading, a comma inside a last name, and a single author.
    QTest::newRow("group author in the middle")
        << (person("Smith", "J") + group("Genome Consortium") + person("Doe", "A"));
    QTest::newRow("group author first") << (group("TB Study Group") + person("Kim", "H"));
    QTest::newRow("name with a comma")
        << (person("Smith, Jr", "J") + person("Lee", "K") + person("Wu", "X"));
    QTest::newRow("one author") << person("Park", "YS");
}

void TestLibrarySafety::deletionLeavesNoGhostEntries()
{
    QFETCH(QByteArray, authors);
    ImportHome home;
    ScriptedPanelsScope panels;
    PMIDLibrary library;
    home.cacheFile("501", articleWithAuthors("501", "<AuthorList>" + authors + "</AuthorList>"));
    // 502 is the control: its untouched entries must be all that remains after 501 goes.
    home.cacheArticle("502");
    for (const char* name : {"501.pdf", "502.pdf"})
        home.pdf(home.downloads, name);
    library.addArticlesOfPDFFiles({"501", "502"}, home.downloads);
    // Confirms 501 was filed under some author before deleting, so the later absence proves
    // removal, not a failed import.
    QVERIFY(keysIn(library.authorList()).contains(pmid("501")));

    QVERIFY(library.deleteArticle(pmid("501")));

    QVERIFY(!keysIn(library.authorList()).contains(pmid("501")));
    QVERIFY(!keysIn(library.journalList()).contains(pmid("501")));
    // Only the other article's entries are left, on disk as in memory.
    QCOMPARE(linesOf(library.authorList()),
             QStringList({"A/Artino, AR/2020: pmid 502", "K/Konge, L/2020: pmid 502",
                          "P/Park, YS/2020: pmid 502"}));
    // The file written on disk must match memory line for line, and no pending marker may outlive
    // the deletion.
    QCOMPARE(fileLines(home.preferenceDir + "/library.dat"), linesOf(library.library()));
    QVERIFY(!QFileInfo::exists(home.preferenceDir + "/library.dat.pending"));
}

void TestLibrarySafety::briefLockIsWaitedFor()
{
    ImportHome home;
    ScriptedPanelsScope panels;
    PMIDLibrary library;
    DoneRecorder done;
    home.cacheArticle("601");
    home.pdf(home.downloads, "601.pdf");

    // Another connection holds the file for a second and a half.
    std::atomic<bool> locked = false;
    // A second connection on its own thread, so the lock is held by another connection while the
    // import runs on this thread.
    std::thread holder([&] {
        SQLiteDatabase other(library.DB().databasePath());
        other.open();
        other.run("BEGIN EXCLUSIVE");
        locked = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        other.run("COMMIT");
    });
    // Spin until the lock is taken; starting the import earlier could slip in before it and prove
    // nothing.
    while (!locked)
        std::this_thread::yield();
    library.addArticlesOfPDFFiles({"601"}, home.downloads);
    holder.join();

    // One completion post with 601 as a success and no databaseError: the import waited out the
    // 1.5 s lock instead of giving up.
    QCOMPARE(done.posts.size(), 1);
    QCOMPARE(done.posts.last().userInfo.value("success").toStringList(), QStringList{"601"});
    QVERIFY(!done.posts.last().userInfo.contains("databaseError"));
    QVERIFY(library.haveArticle(pmid("601")));
}

void TestLibrarySafety::lockPastTheWaitImportsNothing()
{
    ImportHome home;
    ScriptedPanelsScope panels;
    PMIDLibrary library;
    DoneRecorder done;
    for (const QString id : {"701", "702", "703"}) {
        home.cacheArticle(id);
        home.pdf(home.downloads, id + ".pdf");
    }
    // 701 is imported first so there is a filed state whose preservation can be checked afterward.
    library.addArticlesOfPDFFiles({"701"}, home.downloads);
    const QString libraryDat = home.preferenceDir + "/library.dat";
    const QByteArray fileBefore = readAll(libraryDat);
    const LibraryRecord before = library.library();

    {
        // The lock is held for this block only; LockingProgram's destructor commits at the closing
        // brace.
        LockingProgram other(library.DB().databasePath());
        library.addArticlesOfPDFFiles({"702", "703"}, home.downloads);
        // A deletion cannot happen either, and says so.
        QVERIFY(!library.deleteArticle(pmid("701")));
    }

    const QVariantMap info = done.posts.last().userInfo;
    // The failure is reported through databaseError, not through the per-PMID fail list.
    QVERIFY2(!info.value("databaseError").toString().isEmpty(), "no reason was given");
    QVERIFY(info.value("success").toStringList().isEmpty());
    // No PMID is blamed for what the database did.
    QVERIFY(info.value("fail").toStringList().isEmpty());
    // Neither the library file nor the in-memory record changed, and no pending marker is left.
    QCOMPARE(readAll(libraryDat), fileBefore);
    QCOMPARE(library.library(), before);
    QVERIFY(!QFileInfo::exists(libraryDat + ".pending"));
    QVERIFY(!library.haveArticle(pmid("702")));
    QVERIFY(library.haveArticle(pmid("701")));

    // Once the file is free, the same import goes through.
    library.addArticlesOfPDFFiles({"702", "703"}, home.downloads);
    QCOMPARE(done.posts.last().userInfo.value("success").toStringList(),
             QStringList({"702", "703"}));
    QVERIFY(keysIn(library.journalList()).contains(pmid("703")));
}

void TestLibrarySafety::interruptedChangeIsSettledAtStart()
{
    ImportHome home;
    ScriptedPanelsScope panels;
    const QString marker = home.preferenceDir + "/library.dat.pending";
    LibraryRecord filedBeforeTheCrash;
    {
        PMIDLibrary library;
        for (const QString id : {"801", "802"}) {
            home.cacheArticle(id);
            home.pdf(home.downloads, id + ".pdf");
        }
        library.addArticlesOfPDFFiles({"801", "802"}, home.downloads);
        filedBeforeTheCrash = library.library();
        // As a run killed between the store's commit and the library file:
        // 803 has a row but is filed nowhere, 801's row is gone while its
        // key is still filed.
        home.cacheArticle("803");
        home.pdf(home.downloads, "803.pdf");
        library.addArticlesOfPDFFiles({"803"}, home.downloads);
        QVERIFY(library.DB().removeArtilce(pmid("801")));
        // Rewrites the file with the record from before 803 was imported: 801 still filed, 803
        // absent, which the store no longer matches.
        QVERIFY(LibraryFile::writeFile(home.preferenceDir + "/library.dat", filedBeforeTheCrash,
                                       nullptr));
        // An empty marker beside the library file; the temporary QFile closes it at the end of the
        // statement.
        QFile(marker).open(QIODevice::WriteOnly);
    }

    // Constructing the library must reconcile the file with the store and delete the marker.
    PMIDLibrary library;
    const QList<ArticleKey> filed = keysIn(library.journalList()) + keysIn(library.authorList());
    QVERIFY(!filed.contains(pmid("801")));
    // 4 = one journal entry plus one entry for each of the article's three authors.
    QCOMPARE(filed.count(pmid("802")), 4); // its journal and three authors
    QCOMPARE(filed.count(pmid("803")), 4);
    QCOMPARE(fileLines(home.preferenceDir + "/library.dat"), linesOf(library.library()));
    QVERIFY(!QFileInfo::exists(marker));
}

void TestLibrarySafety::idsAreStoredCanonical_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    // Leading zeros, blanks and a plus sign are dropped; a non-numeric ID is stored as typed.
    QTest::newRow("leading zeros") << "007"
                                   << "7";
    QTest::newRow("blanks and plus") << " +12 "
                                     << "12";
    QTest::newRow("zero") << "000"
                          << "0";
    QTest::newRow("plain") << "42"
                           << "42";
    QTest::newRow("text stays") << "A7"
                                << "A7";
}

void TestLibrarySafety::idsAreStoredCanonical()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    // Checks the conversion on its own, then below through the store: inserted as typed, found
    // under the canonical form.
    QCOMPARE(accessDB::canonicalID(typed), stored);

    PreferenceFolder folder;
    PMIDLibrary library;
    UserArticleEntry entry;
    entry.uniqueID = "1";
    entry.type = "User";
    entry.id = typed;
    library.DB().insertUserArticleIntoDB(entry);
    // Looked up only by the canonical key, so a row stored under the typed form would yield no
    // rows here.
    const auto rows = library.DB().articleInformationOfArticleIDs({ArticleKey{"User", stored}});
    QCOMPARE(rows.size(), 1);
    // The key the store hands back is the canonical one.
    QCOMPARE(rows.first().ID, stored);
}

// Runs the tests without a GUI application; the moc include is needed because the Q_OBJECT class
// is declared in this source file.
QTEST_GUILESS_MAIN(TestLibrarySafety)
#include "tst_librarysafety.moc"
