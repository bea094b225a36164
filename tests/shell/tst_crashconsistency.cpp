// The real program killed with SIGKILL at several moments of a 250-PDF
// import from the fake E-utilities server. After each kill, and again after
// a normal restart, what is on disk must agree with itself: every key filed
// in library.dat has a live row and a cached XML file, every live row is
// filed under its journal and its authors, and the favorites hold no key
// without a row.
#include "../library/ImportTestSupport.h"
#include "FakeEUtilities.h"
#include "LibraryOnDisk.h"
#include "OlvaneProcess.h"

#include "library/MyFavorite.h"
#include "library/PMIDLibrary.h"

#include <QTest>

#include <atomic>
#include <csignal>
#include <functional>
#include <thread>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

constexpr int articleCount = 250;
const QString seedPMID = QStringLiteral("4242");

// Sends SIGKILL from a thread of its own the moment a folder gains the
// `count`-th entry whose name `matches` (created or renamed into it): much
// nearer to that moment than the test's event loop could be.
class KillOnArrival
{
public:
    KillOnArrival(const QString& folder, std::function<bool(const QString&)> matches, int count)
        : folder(folder), matches(std::move(matches)), count(count)
    {
    }
    ~KillOnArrival()
    {
        stop = true;
        if (watcher.joinable())
            watcher.join();
    }

    bool arm(pid_t pid)
    {
        const int fd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        if (fd < 0 || inotify_add_watch(fd, QFile::encodeName(folder).constData(),
                                        IN_CREATE | IN_MOVED_TO) < 0)
            return false;
        watcher = std::thread([this, fd, pid] {
            watch(fd, pid);
            ::close(fd);
        });
        return true;
    }
    bool fired() const { return done; }

private:
    void watch(int fd, pid_t pid)
    {
        int seen = 0;
        alignas(inotify_event) char buffer[8192];
        while (!stop) {
            pollfd ready{fd, POLLIN, 0};
            if (::poll(&ready, 1, 20) <= 0)
                continue;
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                at += ssize_t(sizeof(inotify_event) + event->len);
                if (event->len > 0 && matches(QFile::decodeName(event->name)) && ++seen == count) {
                    ::kill(pid, SIGKILL);
                    done = true;
                    return;
                }
            }
        }
    }

    QString folder;
    std::function<bool(const QString&)> matches;
    int count;
    std::thread watcher;
    std::atomic<bool> stop = false;
    std::atomic<bool> done = false;
};

// What the files of the library say, read as the next start reads them.
struct Snapshot
{
    QString unreadable; // what could not be read, and why
    KeySet filed;       // under a journal or an author
    KeySet filedUnderBoth;
    KeySet withoutXml; // filed PubMed articles without their cached file
    KeySet live;
    KeySet favorites;

    static Snapshot read(const ImportHome& home)
    {
        Snapshot s;
        QString error;
        const auto library = LibraryFile::readFile(home.preferenceDir + "/library.dat", &error);
        if (!library)
            s.unreadable += "library.dat: " + error + "; ";
        const auto live = liveKeys(home.preferenceDir + "/articles.db", &error);
        if (!live)
            s.unreadable += "articles.db: " + error + "; ";
        const auto favorites = FavoriteFile::readFile(home.preferenceDir + "/favorite.dat", &error);
        if (!favorites)
            s.unreadable += "favorite.dat: " + error + "; ";
        if (!s.unreadable.isEmpty())
            return s;

        const KeySet journals = keysIn(library->journalList);
        const KeySet authors = keysIn(library->authorList);
        s.filed = journals + authors;
        s.filedUnderBoth = journals & authors;
        for (const ArticleKey& key : std::as_const(s.filed))
            if (key.type == "pmid" && !QFileInfo::exists(home.cacheDir + "/" + key.ID + ".xml"))
                s.withoutXml.insert(key);
        s.live = *live;
        s.favorites = favoriteKeys(*favorites);
        return s;
    }
};

// The broken promises, each named with the keys that break it and the
// totals: empty when the files agree.
QStringList inconsistencies(const ImportHome& home)
{
    const Snapshot s = Snapshot::read(home);
    if (!s.unreadable.isEmpty())
        return {s.unreadable};
    QStringList broken;
    const auto check = [&](const KeySet& offending, const char* promise) {
        if (!offending.isEmpty())
            broken.append(QString::fromLatin1(promise) + " " + describe(offending));
    };
    check(s.filed - s.live, "filed keys without a live row");
    check(s.withoutXml, "filed keys without a cached XML file");
    check(s.live - s.filedUnderBoth, "live rows not filed under their journal and authors");
    check(s.favorites - s.live, "favorite keys without a live row");
    if (!broken.isEmpty())
        broken.append(QStringLiteral("(%1 filed, %2 live)").arg(s.filed.size()).arg(s.live.size()));
    return broken;
}

// A library that already holds one article, in a favorites list "Reading";
// 250 PDFs named by PMID wait in a folder of their own; the pause between
// requests is the shortest there is.
struct CrashHome : ImportHome
{
    CrashHome()
    {
        cacheArticle(seedPMID);
        {
            PMIDLibrary library;
            MyFavorite favorites;
            favorites.setLibrary(&library);
            if (!library.addArticlePDFFile(pdf(downloads, seedPMID + ".pdf")))
                qFatal("the seed article was not imported");
            favorites.addNewFavorite("Reading");
            favorites.addArticle({ArticleKey{"pmid", seedPMID}}, 0);
            if (!favorites.writeToFile())
                qFatal("the seed favorites were not written");
        }
        for (int i = 1; i <= articleCount; ++i) {
            pmids.append(QString::number(10000 + i));
            pdfs.append(pdf(downloads + "/import", pmids.last() + ".pdf"));
        }
        if (!UserDefaults::standard().synchronize())
            qFatal("cannot save the test's settings");
    }
    QStringList pmids;
    QStringList pdfs;
};

enum class Moment { FirstRequest, MidBatch, LibraryFileReplaced };

bool waitUntilEnded(QProcess& olvane, int milliseconds)
{
    return QTest::qWaitFor([&] { return olvane.state() == QProcess::NotRunning; }, milliseconds);
}

bool quit(QProcess& olvane)
{
    ::kill(pid_t(olvane.processId()), SIGTERM);
    return waitUntilEnded(olvane, 20000) && olvane.exitStatus() == QProcess::NormalExit &&
           olvane.exitCode() == 0;
}

} // namespace

Q_DECLARE_METATYPE(Moment)

class TestCrashConsistency : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void killedImport_data();
    void killedImport();
};

void TestCrashConsistency::killedImport_data()
{
    QTest::addColumn<Moment>("moment");
    QTest::newRow("first request reached the server") << Moment::FirstRequest;
    QTest::newRow("mid-way, 150 of 250 PDFs placed") << Moment::MidBatch;
    QTest::newRow("just after library.dat was replaced") << Moment::LibraryFileReplaced;
}

void TestCrashConsistency::killedImport()
{
    QFETCH(Moment, moment);
    CrashHome home;
    FakeEUtilities server;
    QVERIFY(server.start());
    server.addArticles(home.pmids);
    const QProcessEnvironment env = olvaneEnvironment(home.home, server.baseUrl());

    // The import, killed.
    const auto killed = startOlvane(env, home.pdfs);
    QVERIFY(killed);
    const auto pid = pid_t(killed->processId());
    KillOnArrival pdfPlaced(
        home.paperFolder,
        [](const QString& name) { return name.endsWith(".pdf") && !name.startsWith('.'); }, 150);
    KillOnArrival libraryReplaced(
        home.preferenceDir, [](const QString& name) { return name == "library.dat"; }, 1);
    if (moment == Moment::MidBatch)
        QVERIFY(pdfPlaced.arm(pid));
    // Start-up has written its files by the time the first request comes.
    QObject::connect(&server, &FakeEUtilities::requestReceived, &server, [&] {
        if (server.requests().size() != 1)
            return;
        if (moment == Moment::FirstRequest)
            ::kill(pid, SIGKILL);
        else if (moment == Moment::LibraryFileReplaced && !libraryReplaced.arm(pid))
            qWarning("cannot watch the preference folder");
    });
    QVERIFY(waitUntilEnded(*killed, 30000));
    QCOMPARE(killed->exitStatus(), QProcess::CrashExit);
    QVERIFY(moment == Moment::FirstRequest || pdfPlaced.fired() || libraryReplaced.fired());
    // Checked below, once the restart has shown what it makes of it.
    const QStringList afterKill = inconsistencies(home);
    if (!afterKill.isEmpty())
        qWarning("after the kill: %s", qPrintable(afterKill.join("; ")));

    // A normal restart: up, idle, asked to quit.
    const auto restarted = startOlvane(env);
    QVERIFY(restarted);
    QVERIFY(waitUntilOwner(*restarted, home.preferenceDir));
    QCOMPARE(handOverNothing(env), 0);
    QVERIFY(quit(*restarted));
    const QStringList afterRestart = inconsistencies(home);
    QVERIFY2(afterRestart.isEmpty(),
             qPrintable("after a normal restart: " + afterRestart.join("; ")));
    QVERIFY2(afterKill.isEmpty(), qPrintable("after the kill: " + afterKill.join("; ")));

    // The same files again: the import completes, nothing is lost for good.
    const auto again = startOlvane(env, home.pdfs);
    QVERIFY(again);
    QVERIFY(waitUntilOwner(*again, home.preferenceDir));
    // Not checked here: the checks below say what is missing.
    (void)QTest::qWaitFor(
        [&] {
            const auto library = LibraryFile::readFile(home.preferenceDir + "/library.dat");
            return library && keysIn(library->journalList).size() == articleCount + 1;
        },
        30000);
    QCOMPARE(handOverNothing(env), 0);
    QVERIFY(quit(*again));
    const QStringList afterImport = inconsistencies(home);
    QVERIFY2(afterImport.isEmpty(),
             qPrintable("after the import was done again: " + afterImport.join("; ")));
    const Snapshot done = Snapshot::read(home);
    QCOMPARE(done.live.size(), articleCount + 1);
    QCOMPARE(done.filedUnderBoth, done.live);
    QVERIFY(done.favorites.contains(ArticleKey{"pmid", seedPMID}));
}

QTEST_MAIN(TestCrashConsistency)
#include "tst_crashconsistency.moc"
