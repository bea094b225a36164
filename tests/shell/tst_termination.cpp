#include "TempHome.h"
#include "platform/PropertyList.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <csignal>

// The real program, ended by the signals a logout, a shutdown or Ctrl+C send.
class TestTermination : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void signalQuitsAndSaves_data();
    void signalQuitsAndSaves();
    void signalDuringStartupAlertQuits();
};

void TestTermination::signalQuitsAndSaves_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
}

void TestTermination::signalQuitsAndSaves()
{
    QFETCH(int, signalNumber);
    TempHome home;
    const QString settings = home.path() + "/.config/Olvane/Olvane.plist";
    const QString library = home.defaultPreferenceDir() + "/library.dat";

    QProcess olvane;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.insert("XDG_CONFIG_HOME", home.path() + "/.config");
    env.insert("XDG_STATE_HOME", home.path() + "/.local/state");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    olvane.setProcessEnvironment(env);
    olvane.setProcessChannelMode(QProcess::ForwardedChannels);
    olvane.start(OLVANE_EXECUTABLE, QStringList());
    QVERIFY(olvane.waitForStarted());

    // Start-up has saved the settings once the window is about to show.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(settings) && QFileInfo::exists(library), 20000);
    QVERIFY(!PropertyList::readFile(settings)->toMap().contains("Olvane Rect"));

    ::kill(pid_t(olvane.processId()), signalNumber);
    QVERIFY(olvane.waitForFinished(20000));
    QCOMPARE(olvane.exitStatus(), QProcess::NormalExit);
    QCOMPARE(olvane.exitCode(), 0);

    const QVariantMap stored = PropertyList::readFile(settings)->toMap();
    QVERIFY(stored.contains("Olvane Rect"));
    QVERIFY(stored.contains("Olvane Source Selected Row")); // an absent value reads as 0 too
    QCOMPARE(stored.value("Olvane Source Selected Row").toLongLong(), 0);
}

// Regression: a signal while the start-up alert about unreadable settings
// waited was logged ("signal 15 received; quitting"), but the program went
// on running, so a logout hung on it.
void TestTermination::signalDuringStartupAlertQuits()
{
    TempHome home;
    const QString config = home.path() + "/.config/Olvane";
    home.writeFile(".config/Olvane/Olvane.plist", "not a property list");

    QProcess olvane;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.insert("XDG_CONFIG_HOME", home.path() + "/.config");
    env.insert("XDG_STATE_HOME", home.path() + "/.local/state");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    olvane.setProcessEnvironment(env);
    olvane.setProcessChannelMode(QProcess::ForwardedChannels);
    olvane.start(OLVANE_EXECUTABLE, QStringList());
    QVERIFY(olvane.waitForStarted());

    // The unreadable file is set aside just before the alert tells so.
    QTRY_VERIFY_WITH_TIMEOUT(QDir(config).entryList({"Olvane.plist.*"}, QDir::Files).size() == 1,
                             20000);
    QTest::qWait(500);
    QCOMPARE(olvane.state(), QProcess::Running); // waiting for an answer

    ::kill(pid_t(olvane.processId()), SIGTERM);
    QVERIFY(olvane.waitForFinished(20000));
    QCOMPARE(olvane.exitStatus(), QProcess::NormalExit);
    QCOMPARE(olvane.exitCode(), 0);
    // It quit as a quit does: the settings are saved anew.
    const auto stored = PropertyList::readFile(config + "/Olvane.plist");
    QVERIFY(stored);
    QVERIFY(stored->toMap().contains("Olvane Rect"));
}

QTEST_GUILESS_MAIN(TestTermination)
#include "tst_termination.moc"
