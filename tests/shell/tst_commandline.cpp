// The command line of the real program: --help and --version answer in a
// terminal without a display and without touching the library or a running
// Olvane; an unknown option is refused before anything is touched.
#include "FolderState.h"
#include "OlvaneProcess.h"
#include "TempHome.h"

#include <QProcess>
#include <QTest>

namespace {

struct Run
{
    int status = -1;
    QString out;
    QString err;
};

Run run(const QProcessEnvironment& env, const QStringList& arguments)
{
    QProcess olvane;
    olvane.setProcessEnvironment(env);
    olvane.start(OLVANE_EXECUTABLE, arguments);
    Run result;
    if (!olvane.waitForFinished(30000) || olvane.exitStatus() != QProcess::NormalExit) {
        olvane.kill();
        olvane.waitForFinished();
        return result;
    }
    result.status = olvane.exitCode();
    result.out = QString::fromUtf8(olvane.readAllStandardOutput());
    result.err = QString::fromUtf8(olvane.readAllStandardError());
    return result;
}

// A terminal without any display: the program must not need one.
QProcessEnvironment withoutDisplay(const TempHome& home)
{
    QProcessEnvironment env = olvaneEnvironment(home);
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(name);
    return env;
}

const QString version = QStringLiteral("Olvane " OLVANE_PROJECT_VERSION "\n");

} // namespace

class TestCommandLine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void questionsAreAnsweredWithoutTouchingAnything_data();
    void questionsAreAnsweredWithoutTouchingAnything();
    void unknownOptionIsRefusedBeforeAnythingIsTouched();
    void versionIsToldBesideARunningOlvane();
};

void TestCommandLine::questionsAreAnsweredWithoutTouchingAnything_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("expected"); // a line of standard output

    const QString usage = "Usage: " OLVANE_EXECUTABLE " [options] [PDF...]";
    QTest::newRow("--version") << QStringList{"--version"} << version;
    QTest::newRow("-v") << QStringList{"-v"} << version;
    QTest::newRow("--help") << QStringList{"--help"} << usage;
    QTest::newRow("-h") << QStringList{"-h"} << usage;
    // A PDF beside the question is not imported.
    QTest::newRow("PDF and --version") << QStringList{"12345678.pdf", "--version"} << version;
    QTest::newRow("Qt option and --help") << QStringList{"-platform", "xcb", "--help"} << usage;
}

void TestCommandLine::questionsAreAnsweredWithoutTouchingAnything()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, expected);
    TempHome home;
    home.writeFile("12345678.pdf", "%PDF-1.4\n");
    const auto before = folderState(home.path());

    const Run answer = run(withoutDisplay(home), arguments);

    QCOMPARE(answer.status, 0);
    QVERIFY2(answer.out.contains(expected), qPrintable(answer.out));
    QVERIFY2(answer.err.isEmpty(), qPrintable(answer.err));
    QCOMPARE(folderState(home.path()), before); // no settings, library, lock or log
}

void TestCommandLine::unknownOptionIsRefusedBeforeAnythingIsTouched()
{
    TempHome home;
    const auto before = folderState(home.path());
    // Options of the application object still pass.
    const Run answer = run(olvaneEnvironment(home), {"-style", "fusion", "--import", "1.pdf"});
    QCOMPARE(answer.status, 2);
    QVERIFY2(answer.err.contains("Unknown option 'import'"), qPrintable(answer.err));
    QCOMPARE(folderState(home.path()), before);
}

void TestCommandLine::versionIsToldBesideARunningOlvane()
{
    TempHome home;
    const QProcessEnvironment env = olvaneEnvironment(home);
    const auto owner = startOlvane(env);
    QVERIFY(owner);
    QVERIFY(waitUntilOwner(*owner, home.defaultPreferenceDir()));

    // A start that handed over to the running one would end silently.
    const Run answer = run(withoutDisplay(home), {"--version"});
    QCOMPARE(answer.status, 0);
    QCOMPARE(answer.out, version);

    owner->terminate();
    QVERIFY(owner->waitForFinished(20000));
    QCOMPARE(owner->exitCode(), 0);
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
