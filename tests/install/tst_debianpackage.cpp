// `cpack -G DEB` into a temporary folder, and the package read back with
// dpkg-deb: its name, its control fields, dependencies that cover every
// library the programs load, and exactly the files an installation holds.
#include "InstalledFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Runs `dpkg --print-architecture` and trims the trailing newline. The result names the .deb file
// in initTestCase and anchors the Architecture pattern in the data function.
QString architecture()
{
    return QString::fromUtf8(runTool("dpkg", {"--print-architecture"}).out).trimmed();
}

// The package names of a Depends field, without versions or alternatives'
// punctuation.
QSet<QString> dependencyNames(const QString& depends)
{
    // Example: "a (>= 1.2), b | c" splits on commas into "a (>= 1.2)" and " b | c", then on '|'.
    // Each alternative is trimmed and cut at its first space, giving {a, b, c}.
    QSet<QString> names;
    for (const QString& clause : depends.split(u',', Qt::SkipEmptyParts))
        for (const QString& alternative : clause.split(u'|'))
            names.insert(alternative.trimmed().section(u' ', 0, 0));
    return names;
}

// The installed packages with a file of that name ("libQt6Core.so.6"), from
// dpkg's lines "package[:arch][, package...]: path".
QSet<QString> packagesHolding(const QString& fileName)
{
    QSet<QString> packages;
    const ToolRun search = runTool("dpkg", {"--search", "*/" + fileName});
    for (const QString& line : QString::fromUtf8(search.out).split(u'\n', Qt::SkipEmptyParts)) {
        // Diversion lines describe a diverted path, not which package holds the file, so they are
        // skipped.
        if (line.startsWith("diversion"))
            continue;
        // Example: "libx1:amd64, libx-dev: /usr/lib/libx.so.1". The text before the first ": " is
        // "libx1:amd64, libx-dev". It is split on commas, trimmed, and cut at ':' to give {libx1,
        // libx-dev}.
        for (const QString& package : line.section(QStringLiteral(": "), 0, 0).split(u','))
            packages.insert(package.trimmed().section(u':', 0, 0));
    }
    return packages;
}

} // namespace

// initTestCase builds the package once into `out`, and every test reads `deb` afterwards. The
// temporary folder must outlive the tests, so it is a member.
class TestDebianPackage : public QObject
{
    Q_OBJECT

    QTemporaryDir out;
    QString deb;

    // Reads one control field of the built package with `dpkg-deb --field`. A missing field gives
    // an empty string, which the patterns below then fail to match.
    QString field(const QString& name) const
    {
        return QString::fromUtf8(runTool("dpkg-deb", {"--field", deb, name}).out).trimmed();
    }

private Q_SLOTS:
    void initTestCase();
    void controlFieldsNameThePackage_data();
    void controlFieldsNameThePackage();
    void dependsCoversEveryLibraryTheProgramsLoad();
    void packageHoldsTheInstalledFilesUnderUsr();
};

void TestDebianPackage::initTestCase()
{
    QVERIFY(out.isValid());
    // `-B` sends the package into the temporary folder, and the configuration comes from the build
    // tree.
    const ToolRun cpack = runTool(OLVANE_CPACK, {"-G", "DEB", "-B", out.path(), "--config",
                                                 OLVANE_BUILD_DIR "/CPackConfig.cmake"});
    QVERIFY2(cpack.finished && cpack.status == 0, cpack.what());
    // Debian's file name is package_version_architecture.deb. If it is absent, the failure message
    // lists what cpack did write.
    deb = out.filePath(
        QStringLiteral("olvane_" OLVANE_PROJECT_VERSION "_%1.deb").arg(architecture()));
    QVERIFY2(QFileInfo::exists(deb), qPrintable(QDir(out.path()).entryList().join(u' ')));
}

void TestDebianPackage::controlFieldsNameThePackage_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("pattern");
    // Patterns are anchored, so only the exact value passes, not one that merely contains it.
    QTest::newRow("Package") << "Package"
                             << "^olvane$";
    QTest::newRow("Version") << "Version"
                             << "^" OLVANE_PROJECT_VERSION "$";
    QTest::newRow("Architecture") << "Architecture"
                                  << "^" + architecture() + "$";
    // A name, a space, then an e-mail address in angle brackets.
    QTest::newRow("Maintainer") << "Maintainer"
                                << "^.+ <.+@.+>$";
    QTest::newRow("Description") << "Description"
                                 << "PubMed";
    // The SVG icon engine is a plugin, which dpkg-shlibdeps cannot see.
    QTest::newRow("Depends names the icon engine") << "Depends"
                                                   << "(^|, )libqt6svg6(,|$)";
}

void TestDebianPackage::controlFieldsNameThePackage()
{
    QFETCH(QString, name);
    QFETCH(QString, pattern);
    const QString value = field(name);
    QVERIFY2(QRegularExpression(pattern).match(value).hasMatch(), qPrintable(value));
}

// Each NEEDED library of each program is looked up among the packages installed here. At least one
// package holding it must appear in Depends.
void TestDebianPackage::dependsCoversEveryLibraryTheProgramsLoad()
{
    const QSet<QString> depends = dependencyNames(field("Depends"));
    QTemporaryDir tree;
    const ToolRun extract = runTool("dpkg-deb", {"--extract", deb, tree.path()});
    QVERIFY2(extract.finished && extract.status == 0, extract.what());

    for (const char* program : {"usr/bin/olvane", "usr/bin/olvane-export"}) {
        // readelf prints the dynamic section, whose NEEDED entries are the libraries the loader
        // opens.
        const ToolRun dynamic = runTool("readelf", {"--dynamic", tree.filePath(program)});
        QVERIFY2(dynamic.finished && dynamic.status == 0, dynamic.what());
        // Captures the name between brackets in readelf's line "(NEEDED) Shared library: [name]".
        const QRegularExpression needed(R"(\(NEEDED\)\s+Shared library: \[(.+)\])");
        int libraries = 0;
        for (const auto& match : needed.globalMatch(QString::fromUtf8(dynamic.out))) {
            ++libraries;
            // A package that holds the library here must be depended on.
            const QString library = match.captured(1);
            const QSet<QString> owners = packagesHolding(library);
            const QString where = QString::fromUtf8(program) + ": " + library + " is in " +
                                  QStringList(owners.begin(), owners.end()).join(u',');
            // A library no installed package holds gives an empty owner set, so the check fails.
            // The message names the program, the library and its owners.
            QVERIFY2(owners.intersects(depends), qPrintable(where));
        }
        // If the regex matched nothing, the loop would pass with no checks; at least three
        // libraries rule that out.
        QVERIFY2(libraries >= 3, program);
    }
}

// Only regular and hidden files are listed, so directories do not count. Any stray file, or one
// not under usr/, breaks the comparison.
void TestDebianPackage::packageHoldsTheInstalledFilesUnderUsr()
{
    QTemporaryDir tree;
    const ToolRun extract = runTool("dpkg-deb", {"--extract", deb, tree.path()});
    QVERIFY2(extract.finished && extract.status == 0, extract.what());
    QStringList files;
    QDirIterator it(tree.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(tree.path()).relativeFilePath(it.next()));
    files.sort();
    QStringList expected;
    for (const QString& file : installedFiles())
        expected.append("usr/" + file);
    QCOMPARE(files, expected);
}

QTEST_GUILESS_MAIN(TestDebianPackage)
#include "tst_debianpackage.moc"
