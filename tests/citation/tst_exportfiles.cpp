// Every export format over one shared list of articles: the exact bytes
// against a golden file, and each file read back by the tools people use.

#include "CitationTestRecords.h"
#include "TempHome.h"
#include "ToolRun.h"
#include "citation/BibTeXKeys.h"
#include "citation/ExportWriter.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Built on the OLVANE_SOURCE_DIR macro, so the path points into the source tree from whatever
// folder the test runs in; goldenFiles reads the golden file here and, with OLVANE_UPDATE_GOLDEN
// set, writes it here too.
QString goldenPath(const QString& name)
{
    return QStringLiteral(OLVANE_SOURCE_DIR "/tests/citation/golden/") + name;
}

// Reader scripts sit beside the golden files in the source tree and are run by mustRun with the
// exported file as their argument.
QString readerScript(const QString& name)
{
    return QStringLiteral(OLVANE_SOURCE_DIR "/tests/citation/readers/") + name;
}

// The golden file's name for each format.
QString goldenName(ExportFormat format)
{
    // With command name c and extension e the name is articles.c.e; exportFile uses the same name
    // in the temporary folder, so a failing export and its golden file can be matched by name.
    return QStringLiteral("articles.") + ExportFormats::commandName(format) + u'.' +
           ExportFormats::fileExtension(format);
}

} // namespace

// Every test works on the one article list loaded in initTestCase, and the read-back tests write
// their exports into the one temporary folder.
class TestExportFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void goldenFiles_data();
    void goldenFiles();
    void emptyList_data();
    void emptyList();
    void endNoteXmlReadsBack();
    void bibTeXReadsBack();
    void risReadsBack();
    void csvReadsBack();
    void lineFormatsKeepOneArticlePerLine_data();
    void lineFormatsKeepOneArticlePerLine();

private:
    // The export of the shared list in `format`, written to a file.
    QString exportFile(ExportFormat format);
    // The tool's run, or a failed test when it is missing or fails.
    ToolRun mustRun(const QString& program, const QStringList& arguments);

    // Filled once in initTestCase and never changed afterwards. The read-back tests compare the
    // tool output with it index by index, so they expect the writers to keep this order.
    QList<CitationRecord> articles;
    // Holds the exported files for the read-back tools. QTemporaryDir removes the folder and its
    // files when the test object is destroyed.
    QTemporaryDir dir;
};

void TestExportFiles::initTestCase()
{
    // Further down, the CSV and BibTeX checks index into this list position by position.
    articles = sharedArticles();
    // The fixture replies, the NLM sample and the hand-made cases.
    QVERIFY2(articles.size() >= 100, qPrintable(QString::number(articles.size())));
}

QString TestExportFiles::exportFile(ExportFormat format)
{
    // Exporting the same format twice overwrites the same file.
    const QString path = dir.filePath(goldenName(format));
    QFile file(path);
    // A write error ends the whole run with qFatal, because the tools would otherwise read a
    // missing or partial file and report something misleading.
    if (!file.open(QIODevice::WriteOnly) || file.write(exportText(format, articles)) < 0)
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

ToolRun TestExportFiles::mustRun(const QString& program, const QStringList& arguments)
{
    // An empty result is taken to mean that the program is not installed, and the test then fails
    // with a hint.
    const auto run = runTool(program, arguments);
    if (!run) {
        QTest::qFail(qPrintable(program + QStringLiteral(" is not installed; scripts/install-deps "
                                                         "installs it")),
                     __FILE__, __LINE__);
        return {};
    }
    // A run that fails only gets a warning here: the exit code and at most the first 2000 bytes of
    // stderr go to the log. Each caller's own QVERIFY decides whether the test fails.
    if (!run->succeeded())
        qWarning("%s failed (%d): %s", qPrintable(program), run->exitCode,
                 run->err.left(2000).constData());
    return *run;
}

void TestExportFiles::goldenFiles_data()
{
    QTest::addColumn<ExportFormat>("format");
    // One row per format, named by its command name, so a mismatch names the format.
    for (ExportFormat format : ExportFormats::all())
        QTest::newRow(qPrintable(ExportFormats::commandName(format))) << format;
}

// OLVANE_UPDATE_GOLDEN=1 rewrites the golden files from the writers; read
// the difference before committing it.
void TestExportFiles::goldenFiles()
{
    QFETCH(ExportFormat, format);
    const QByteArray text = exportText(format, articles);
    QFile golden(goldenPath(goldenName(format)));
    // In update mode the writer's text becomes the golden file, and the test is skipped so that it
    // is not counted as a pass.
    if (qEnvironmentVariableIsSet("OLVANE_UPDATE_GOLDEN")) {
        QVERIFY(golden.open(QIODevice::WriteOnly));
        golden.write(text);
        QSKIP("golden file rewritten");
    }
    QVERIFY2(golden.open(QIODevice::ReadOnly), qPrintable(golden.fileName()));
    const QByteArray expected = golden.readAll();
    // QCOMPARE stops at the first unequal line. value() gives an empty array past the end of the
    // shorter list, so an extra or missing trailing line shows up too.
    if (text != expected) {
        // The first line that differs says more than two long texts.
        const QList<QByteArray> got = text.split('\n');
        const QList<QByteArray> want = expected.split('\n');
        for (qsizetype line = 0; line < std::max(got.size(), want.size()); ++line)
            QCOMPARE(got.value(line), want.value(line));
    }
    // On the passing path this whole-text comparison is the one that succeeds.
    QCOMPARE(text, expected);
}

void TestExportFiles::emptyList_data()
{
    QTest::addColumn<ExportFormat>("format");
    QTest::addColumn<QByteArray>("expected");
    for (ExportFormat format : ExportFormats::all()) {
        // Only EndNote XML has a head and a tail; every other file is empty.
        const QByteArray expected =
            format == ExportFormat::EndNoteXML
                ? QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<xml>\n<records>\n"
                             "</records>\n</xml>")
                : QByteArray("");
        QTest::newRow(qPrintable(ExportFormats::commandName(format))) << format << expected;
    }
}

void TestExportFiles::emptyList()
{
    QFETCH(ExportFormat, format);
    QFETCH(QByteArray, expected);
    // An empty list of articles is passed straight to the writer.
    QCOMPARE(exportText(format, {}), expected);
}

void TestExportFiles::endNoteXmlReadsBack()
{
    const QString path = exportFile(ExportFormat::EndNoteXML);
    // With --noout, xmllint only parses the file. Requiring an empty stderr makes parser warnings
    // fail the test as well as errors.
    const ToolRun lint = mustRun(QStringLiteral("xmllint"), {QStringLiteral("--noout"), path});
    QVERIFY2(lint.succeeded() && lint.err.isEmpty(), lint.err.left(2000).constData());
    // bibutils turns each record into one MODS record.
    const ToolRun mods = mustRun(QStringLiteral("endx2xml"), {path});
    QVERIFY(mods.succeeded());
    // Each record should become exactly one MODS record, so a record that is dropped or split in
    // two changes this count.
    QCOMPARE(mods.out.count("<mods "), articles.size());
    // The tool's own count of references, printed on stderr, must match the number of articles as
    // well.
    QVERIFY2(mods.err.contains(QByteArray(QByteArray::number(articles.size()) + " references")),
             mods.err.constData());
}

void TestExportFiles::bibTeXReadsBack()
{
    const QString path = exportFile(ExportFormat::BibTeX);
    // The script prints each entry's key on a line by itself, followed by its fields as lines of
    // the form "  name=value". The loop below depends on that layout.
    const ToolRun btparse =
        mustRun(QStringLiteral("perl"), {readerScript("check_bibtex.pl"), path});
    QVERIFY2(btparse.succeeded(), btparse.err.left(2000).constData());

    // One entry per article, each key unique and of [A-Za-z0-9_:-], the
    // PubMed ID and the DOI (as written: braces left out) read back whole.
    QStringList keys;
    QList<QMap<QString, QString>> entries;
    for (const QString& line : QString::fromUtf8(btparse.out).split(u'\n', Qt::SkipEmptyParts)) {
        if (!line.startsWith(u"  ")) {
            keys.append(line);
            entries.append(QMap<QString, QString>());
        } else if (!entries.isEmpty()) {
            const qsizetype equals = line.indexOf(u'=');
            // The name sits between the two-space indent and the first '='; the value is
            // everything after it. For example, "  pmid=123" gives pmid and 123.
            entries.last().insert(line.mid(2, equals - 2), line.mid(equals + 1));
        }
    }
    QCOMPARE(keys.size(), articles.size());
    // A set with as many members as the list means no key occurs twice.
    QCOMPARE(QSet<QString>(keys.begin(), keys.end()).size(), keys.size());
    static const QRegularExpression keyCharacters(QStringLiteral("^[A-Za-z0-9_:-]+$"));
    for (qsizetype i = 0; i < articles.size(); ++i) {
        QVERIFY2(keyCharacters.match(keys.at(i)).hasMatch(), qPrintable(keys.at(i)));
        QCOMPARE(entries.at(i).value(QStringLiteral("pmid")), articles.at(i).pmid());
        // The DOI is expected to read back as stored but without any braces.
        QCOMPARE(entries.at(i).value(QStringLiteral("doi")),
                 QString(articles.at(i).doi).remove(u'{').remove(u'}'));
    }

    const ToolRun mods = mustRun(QStringLiteral("bib2xml"), {path});
    QVERIFY(mods.succeeded());
    QCOMPARE(mods.out.count("<mods "), articles.size());
}

void TestExportFiles::risReadsBack()
{
    const QString path = exportFile(ExportFormat::RIS);
    const ToolRun mods = mustRun(QStringLiteral("ris2xml"), {path});
    QVERIFY(mods.succeeded());
    QCOMPARE(mods.out.count("<mods "), articles.size());
    QVERIFY2(mods.err.contains(QByteArray(QByteArray::number(articles.size()) + " references")),
             mods.err.constData());
}

void TestExportFiles::csvReadsBack()
{
    const QString path = exportFile(ExportFormat::CSV);
    // The script is expected to print a JSON array holding one array of strings per CSV row.
    const ToolRun python = mustRun(QStringLiteral("python3"), {readerScript("read_csv.py"), path});
    QVERIFY2(python.succeeded(), python.err.constData());
    const QJsonArray rows = QJsonDocument::fromJson(python.out).array();
    QCOMPARE(rows.size(), articles.size());
    for (qsizetype i = 0; i < articles.size(); ++i) {
        const ArticleRecord& a = articles.at(i).article;
        // These are the eight columns in the writer's order. Comparing them as strings checks that
        // quotes, commas, blanks and line feeds survive a standard CSV reader.
        const QStringList stored{a.authors, a.title,  a.journal, a.year,
                                 a.volume,  a.number, a.pages,   a.filepath};
        QStringList read;
        for (const QJsonValue& value : rows.at(i).toArray())
            read.append(value.toString());
        QCOMPARE(read, stored);
    }
}

void TestExportFiles::lineFormatsKeepOneArticlePerLine_data()
{
    QTest::addColumn<ExportFormat>("format");
    QTest::addColumn<QString>("linePattern"); // every non-empty line
    QTest::addColumn<QString>("articleStart");
    // EndNote lines start with a percent tag, and an article starts at its %0 line.
    QTest::newRow("endnote") << ExportFormat::EndNoteText << QStringLiteral("^%[0ATJVPXRMD] ")
                             << QStringLiteral("%0 ");
    // RIS lines start with a two-character tag followed by "  - ", and an article starts at TY.
    QTest::newRow("ris") << ExportFormat::RIS << QStringLiteral("^[A-Z][A-Z0-9]  - ")
                         << QStringLiteral("TY  - ");
    // Vancouver has no tags: each article is one line ending in a full stop, so the number of
    // lines is the number of articles.
    QTest::newRow("vancouver") << ExportFormat::Vancouver << QStringLiteral("\\.$") << QString();
}

// A line break inside a value would start a line that is no tag, or split
// one reference in two.
void TestExportFiles::lineFormatsKeepOneArticlePerLine()
{
    QFETCH(ExportFormat, format);
    QFETCH(QString, linePattern);
    QFETCH(QString, articleStart);
    const QString text = QString::fromUtf8(exportText(format, articles));
    // Carriage returns are checked for separately, because splitting at line feeds would leave a
    // CR inside a line.
    QVERIFY(!text.contains(u'\r'));
    const QRegularExpression pattern(linePattern);
    qsizetype starts = 0, lines = 0;
    for (const QString& line : text.split(u'\n', Qt::SkipEmptyParts)) {
        QVERIFY2(pattern.match(line).hasMatch(), qPrintable(line.left(200)));
        ++lines;
        if (!articleStart.isEmpty() && line.startsWith(articleStart))
            ++starts;
    }
    // For example, 100 articles need exactly 100 lines starting with the article tag, or 100 lines
    // in all for Vancouver.
    QCOMPARE(articleStart.isEmpty() ? lines : starts, articles.size());
}

QTEST_GUILESS_MAIN(TestExportFiles)
#include "tst_exportfiles.moc"
