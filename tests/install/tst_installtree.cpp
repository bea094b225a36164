// `cmake --install` into a temporary prefix, checked as a desktop checks it:
// the files and their sizes, the desktop entry and the software catalogue's
// metadata through their validators, the manual pages through man, and the
// installed programs answering from a terminal.
#include "InstalledFiles.h"
#include "TempHome.h"

#include <QDir>
#include <QDirIterator>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The entries of the desktop file's one group, by key.
QMap<QString, QString> desktopEntry(const QString& path)
{
    QMap<QString, QString> entries;
    QFile file(path);
    // A missing file gives an empty map. The Exec check then fails on an empty program name.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return entries;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        // Splits at the first '=', so values may contain '='. The group header, and lines with no
        // '=' or starting with '=', are skipped. A repeated key keeps its last value.
        const qsizetype equals = line.indexOf(u'=');
        if (equals > 0 && !line.startsWith(u'#'))
            entries.insert(line.left(equals), line.mid(equals + 1));
    }
    return entries;
}

// The installed programs and tools run in a terminal without any display.
QProcessEnvironment terminal(const TempHome& home)
{
    // Without a display variable, the programs and validators cannot open a window.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(name);
    // The temporary home keeps tools from reading or writing the real user's files. MANWIDTH fixes
    // man's line width so its output does not depend on the terminal.
    env.insert("HOME", home.path());
    env.insert("MANWIDTH", "80");
    return env;
}

} // namespace

// The installation is made once in initTestCase into `prefix` and checked by every test. `home`
// serves as HOME for the child processes.
class TestInstallTree : public QObject
{
    Q_OBJECT

    QTemporaryDir prefix;
    TempHome home;

    QString installed(const QString& relative) const { return prefix.filePath(relative); }

private Q_SLOTS:
    void initTestCase();
    void treeHoldsEveryFileAndNothingElse();
    void iconIsDrawnAtEverySize_data();
    void iconIsDrawnAtEverySize();
    void desktopEntryValidatesAndNamesInstalledFiles();
    void metainfoValidatesAndNamesThisRelease();
    void manPagesRead_data();
    void manPagesRead();
    void installedProgramsAnswer_data();
    void installedProgramsAnswer();
};

void TestInstallTree::initTestCase()
{
    QVERIFY(prefix.isValid());
    // `--prefix` overrides the prefix configured in the build tree, so nothing goes outside the
    // temporary folder.
    const ToolRun install =
        runTool(OLVANE_CMAKE, {"--install", OLVANE_BUILD_DIR, "--prefix", prefix.path()});
    QVERIFY2(install.finished && install.status == 0, install.what());
}

void TestInstallTree::treeHoldsEveryFileAndNothingElse()
{
    QStringList files;
    // Relative paths, sorted, so the list compares directly with installedFiles(), which is also
    // sorted.
    QDirIterator it(prefix.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(prefix.path()).relativeFilePath(it.next()));
    files.sort();
    QCOMPARE(files, installedFiles());
    for (const char* program : {"bin/olvane", "bin/olvane-export"})
        QVERIFY2(QFileInfo(installed(program)).isExecutable(), program);
}

void TestInstallTree::iconIsDrawnAtEverySize_data()
{
    QTest::addColumn<int>("size");
    // One row per size, named for example "48x48".
    for (int size : iconSizes())
        QTest::addRow("%dx%d", size, size) << size;
}

void TestInstallTree::iconIsDrawnAtEverySize()
{
    QFETCH(int, size);
    // A missing or unreadable PNG gives a null image, whose size fails the comparison.
    const QImage icon(installed(iconPng(size)));
    QCOMPARE(icon.size(), QSize(size, size));
    // The drawing, not an empty canvas: a good part of the square is painted.
    qsizetype painted = 0;
    // Counts pixels more than half opaque. Example: at 48x48 there are 2304 pixels, so more than
    // 768 must pass.
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            painted += qAlpha(icon.pixel(x, y)) > 128 ? 1 : 0;
    QVERIFY2(painted > size * size / 3, qPrintable(QString::number(painted)));
}

void TestInstallTree::desktopEntryValidatesAndNamesInstalledFiles()
{
    const QString path = installed("share/applications/olvane.desktop");
    // Hints (such as a program listed under two menus) count as failures too.
    const ToolRun check = runTool("desktop-file-validate", {path}, terminal(home));
    QVERIFY2(check.finished && check.status == 0 && check.out.isEmpty() && check.err.isEmpty(),
             check.what());

    const auto entry = desktopEntry(path);
    // The first word of Exec is the program name, looked up in the prefix's bin folder.
    const QStringList exec = entry.value("Exec").split(u' ');
    QCOMPARE(exec.value(0), QStringLiteral("olvane"));
    QVERIFY(QFileInfo(installed("bin/" + exec.value(0))).isExecutable());
    QVERIFY2(exec.contains("%F"), "files opened from a file manager reach the program");
    // Icon holds a bare name; the scalable SVG of that name must be installed.
    QVERIFY(QFileInfo::exists(
        installed("share/icons/hicolor/scalable/apps/" + entry.value("Icon") + ".svg")));
}

void TestInstallTree::metainfoValidatesAndNamesThisRelease()
{
    const QString path = installed("share/metainfo/" OLVANE_APPSTREAM_ID ".metainfo.xml");
    // `--no-net` keeps the validator from fetching URLs, so the check works offline.
    const ToolRun check = runTool("appstreamcli", {"validate", "--no-net", path}, terminal(home));
    QVERIFY2(check.finished && check.status == 0, check.what());

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QDomDocument document;
    QVERIFY(document.setContent(&file));
    const QDomElement component = document.documentElement();
    QCOMPARE(component.firstChildElement("id").text(), QStringLiteral(OLVANE_APPSTREAM_ID));
    // The newest release comes first; it is the version being installed.
    const QDomElement release =
        component.firstChildElement("releases").firstChildElement("release");
    QCOMPARE(release.attribute("version"), QStringLiteral(OLVANE_PROJECT_VERSION));
    const QDomElement launchable = component.firstChildElement("launchable");
    // The launchable names the desktop file, which must be the one installed.
    QVERIFY(QFileInfo::exists(installed("share/applications/" + launchable.text())));
    QVERIFY(!component.firstChildElement("screenshots").firstChildElement("screenshot").isNull());
    // Each listed binary must exist in bin. With no provides element, the loop checks nothing.
    for (QDomElement binary = component.firstChildElement("provides").firstChildElement("binary");
         !binary.isNull(); binary = binary.nextSiblingElement("binary"))
        QVERIFY2(QFileInfo::exists(installed("bin/" + binary.text())), qPrintable(binary.text()));
}

void TestInstallTree::manPagesRead_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("title"); // the NAME line
    QTest::newRow("olvane") << "olvane"
                            << "olvane - keep a library of journal articles";
    QTest::newRow("olvane-export") << "olvane-export"
                                   << "olvane-export - write the articles of the Olvane library";
}

void TestInstallTree::manPagesRead()
{
    QFETCH(QString, page);
    QFETCH(QString, title);
    // `-l` reads the given file instead of searching the manual path. `--warnings` makes troff
    // report problems on standard error.
    const ToolRun man = runTool(
        "man", {"--warnings", "-l", installed("share/man/man1/" + page + ".1.gz")}, terminal(home));
    QVERIFY2(man.finished && man.status == 0, man.what());
    QVERIFY2(man.err.isEmpty(), man.err); // no troff warning
    // simplified() folds line breaks and runs of spaces, so the NAME line matches however man
    // wraps it.
    const QString text = QString::fromUtf8(man.out).simplified();
    QVERIFY2(text.contains(title), qPrintable(text));
    QVERIFY2(text.contains("Olvane " OLVANE_PROJECT_VERSION), qPrintable(text));
}

void TestInstallTree::installedProgramsAnswer_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("expected");
    // This row includes the newline, so the version line must end right after the version.
    QTest::newRow("olvane --version") << "bin/olvane"
                                      << "--version"
                                      << "Olvane " OLVANE_PROJECT_VERSION "\n";
    QTest::newRow("olvane --help") << "bin/olvane"
                                   << "--help"
                                   << "[options] [PDF...]";
    QTest::newRow("olvane-export --help") << "bin/olvane-export"
                                          << "--help"
                                          << "[options] FORMAT";
}

void TestInstallTree::installedProgramsAnswer()
{
    QFETCH(QString, program);
    QFETCH(QString, option);
    QFETCH(QString, expected);
    // A 30 s limit: a program that hangs, for example waiting for a display, is killed and the
    // test fails.
    const ToolRun answer = runTool(installed(program), {option}, terminal(home), 30000);
    QVERIFY2(answer.finished && answer.status == 0, answer.what());
    // A substring check, so text around the expected part is allowed.
    QVERIFY2(QString::fromUtf8(answer.out).contains(expected), answer.out);
}

QTEST_GUILESS_MAIN(TestInstallTree)
#include "tst_installtree.moc"
