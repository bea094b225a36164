// One Olvane per library: the real program started twice on one preference
// folder, a lock left by a killed process, and an owner that does not answer.
#include "../library/ImportTestSupport.h"
#include "LibraryOnDisk.h"
#include "OlvaneProcess.h"
#include "ScriptedPanels.h"

#include "pubmed/PubMedXML.h"
#include "shell/SingleInstance.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <csignal>

namespace {

// The home of these tests: the defaults of ImportHome, saved where the
// child reads them, and the article's XML already in the cache folder so
// that nothing is fetched.
struct Home : ImportHome
{
    explicit Home(const QString& pmid)
    {
        cacheArticle(pmid);
        if (!UserDefaults::standard().synchronize())
            qFatal("cannot save the test's settings");
    }
    QString lockFile() const { return SingleInstance::lockFilePath(preferenceDir); }
    QProcessEnvironment env() const { return olvaneEnvironment(home); }
    qint64 lockOwner() const { return ::lockOwner(preferenceDir); }
};

// The first process, once it is up: it holds the lock and has written its
// library file. Null when it did not get there.
std::unique_ptr<QProcess> startFirst(const Home& home, const QStringList& arguments = {})
{
    auto first = startOlvane(home.env(), arguments);
    const bool up =
        first && waitUntilOwner(*first, home.preferenceDir) &&
        QTest::qWaitFor([&] { return QFileInfo::exists(home.preferenceDir + "/library.dat"); },
                        20000);
    return up ? std::move(first) : nullptr;
}

bool quit(QProcess& olvane)
{
    ::kill(pid_t(olvane.processId()), SIGTERM);
    return olvane.waitForFinished(20000) && olvane.exitStatus() == QProcess::NormalExit &&
           olvane.exitCode() == 0;
}

bool isFiled(const Home& home, const QString& pmid)
{
    const auto library = LibraryFile::readFile(home.preferenceDir + "/library.dat");
    return library && !namesFiling(library->journalList, pmid).isEmpty();
}

} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void secondStartHandsItsFileToTheFirst();
    void lockOfAKilledProcessDoesNotBlock();
    void ownerThatDoesNotAnswerIsReported();
};

void TestSingleInstance::secondStartHandsItsFileToTheFirst()
{
    const QString pmid = "91";
    Home home(pmid);
    home.pdf(home.downloads, pmid + ".pdf");
    const auto first = startFirst(home);
    QVERIFY(first);

    // As a file manager starts it: a name relative to its own folder.
    const auto second = startOlvane(home.env(), {pmid + ".pdf"}, home.downloads);
    QVERIFY(second);
    QVERIFY(second->waitForFinished(20000));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    QCOMPARE(first->state(), QProcess::Running);

    // The first one imports it: the PDF is copied and the article filed.
    QTRY_VERIFY_WITH_TIMEOUT(
        QFileInfo::exists(home.paperFolder + "/" + pmid + ".pdf") && isFiled(home, pmid), 20000);
    QVERIFY(quit(*first));

    // After both have quit, the article is filed under its journal and each
    // of its authors, and has its row.
    PubMedXML article;
    QVERIFY(article.openFile(pmid, home.cacheDir) && article.isValid());
    const QStringList authors = article.authors().value_or(QStringList());
    QVERIFY(!authors.isEmpty());
    const auto library = LibraryFile::readFile(home.preferenceDir + "/library.dat");
    QVERIFY(library);
    QCOMPARE(namesFiling(library->journalList, pmid), QStringList{article.journal()});
    QStringList expectedAuthors = authors;
    expectedAuthors.sort();
    QCOMPARE(namesFiling(library->authorList, pmid), expectedAuthors);
    QString error;
    const auto live = liveKeys(home.preferenceDir + "/articles.db", &error);
    QVERIFY2(live, qPrintable(error));
    QCOMPARE(*live, (KeySet{ArticleKey{"pmid", pmid}}));
    QVERIFY(!QFileInfo::exists(home.lockFile()));
}

void TestSingleInstance::lockOfAKilledProcessDoesNotBlock()
{
    const QString pmid = "92";
    Home home(pmid);
    const QString pdf = home.pdf(home.downloads, pmid + ".pdf");
    const auto killed = startFirst(home);
    QVERIFY(killed);
    const qint64 killedPid = killed->processId();
    ::kill(pid_t(killedPid), SIGKILL);
    QVERIFY(killed->waitForFinished(20000));
    QCOMPARE(home.lockOwner(), killedPid); // left behind

    const auto next = startOlvane(home.env(), {pdf});
    QVERIFY(next);
    QVERIFY(waitUntilOwner(*next, home.preferenceDir));
    QTRY_VERIFY_WITH_TIMEOUT(isFiled(home, pmid), 20000);
    // It listens, too: a later start is answered.
    QCOMPARE(handOverNothing(home.env()), 0);
    QVERIFY(quit(*next));
    QVERIFY(!QFileInfo::exists(home.lockFile()));
}

void TestSingleInstance::ownerThatDoesNotAnswerIsReported()
{
    const QString pmid = "93";
    Home home(pmid);
    const QString pdf = home.pdf(home.downloads, pmid + ".pdf");
    const auto owner = startFirst(home);
    QVERIFY(owner);
    QCOMPARE(handOverNothing(home.env()), 0); // answering so far

    // Stopped, it holds the lock but answers nothing. Its lock has been
    // there for an hour: a long run does not make a lock stale.
    ::kill(pid_t(owner->processId()), SIGSTOP);
    QFile lock(home.lockFile());
    QVERIFY(lock.open(QIODevice::ReadWrite));
    QVERIFY(lock.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                             QFileDevice::FileModificationTime));
    lock.close();

    ScriptedPanelsScope panels;
    {
        SingleInstance later(home.preferenceDir);
        later.setAnswerTimeout(1500);
        QCOMPARE(later.claim({pdf}), SingleInstance::Role::Unanswered);
    }
    QCOMPARE(panels->alerts.size(), 1);
    const Alert alert = panels->alerts.first();
    QCOMPARE(alert.style, Alert::Style::Critical);
    QVERIFY2(alert.informativeText.contains(home.preferenceDir), qPrintable(alert.informativeText));
    QVERIFY2(alert.informativeText.contains(QString::number(owner->processId())),
             qPrintable(alert.informativeText));
    QVERIFY2(alert.informativeText.contains("not imported"), qPrintable(alert.informativeText));
    QCOMPARE(home.lockOwner(), owner->processId());

    // Woken up, the owner finds only the abandoned connection: what the user
    // was told was not imported is not imported later behind their back.
    ::kill(pid_t(owner->processId()), SIGCONT);
    QCOMPARE(handOverNothing(home.env()), 0);
    QVERIFY(quit(*owner));
    QVERIFY(!isFiled(home, pmid));
    QVERIFY(!QFileInfo::exists(home.paperFolder + "/" + pmid + ".pdf"));
}

QTEST_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
