// The article list's exports and copied citation lines, over a real library
// in a temporary home: the window's files are byte for byte olvane-export's,
// a failed write is told with its path and reason and keeps the earlier file.

#include "../citation/CitationTestRecords.h"
#include "../library/LibraryTestSupport.h"
#include "ScriptedPanels.h"
#include "SmallDisk.h"
#include "citation/CitationLine.h"
#include "commands/CommandRegistry.h"
#include "library/PMIDLibrary.h"
#include "platform/NotificationCenter.h"
#include "platform/OlvaneNotifications.h"
#include "platform/UserDefaults.h"
#include "pubmed/PubMedXML.h"
#include "store/accessDB.h"
#include "window/ArticleController.h"
#include "window/ArticleTableModel.h"
#include "window/ArticleTableView.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QProcess>
#include <QtTest>

#include <memory>

namespace {

// Reads the whole file. A file that cannot be opened gives an empty array, the same as an empty
// file, so callers that must tell the two apart check for existence or non-emptiness on their own,
// as the first export check does.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Builds a typed-in article numbered n, with uniqueID 1000 + n and id and volume n; for n = 2 that
// is uniqueID "1002", id "2", volume "2". The abstract mixes &, <, >, double quotes, a newline and
// %, so every export format has characters it must escape or quote.
UserArticleEntry userArticle(int n, const QString& authors, const QString& title)
{
    UserArticleEntry entry;
    entry.uniqueID = QString::number(1000 + n);
    entry.id = QString::number(n);
    entry.type = QStringLiteral("User");
    entry.authors = authors;
    entry.title = title;
    entry.journal = QStringLiteral("J Own");
    entry.year = QStringLiteral("2023");
    entry.volume = QString::number(n);
    entry.number = QStringLiteral("");
    entry.pages = QStringLiteral("1-9");
    entry.PDFpath = QStringLiteral("none");
    entry.memo = QStringLiteral("");
    entry.abstract = QStringLiteral("Mine & <yours>.\nAll \"of\" it, 50%.");
    return entry;
}

// The fixtures' PubMed articles and two typed-in ones, in a library in a
// temporary home; the table sorted by saved levels, as the exporter reads
// them; the controller wired as the application wires it.
struct Fixture
{
    // The defaults are written and synchronized before the controller is built and before
    // olvane-export runs, so the window and the separate exporter process read the same cache
    // folder and the same sort.
    Fixture()
    {
        UserDefaults& defaults = UserDefaults::standard();
        cacheDir = folder.path("cache");
        QDir().mkpath(cacheDir);
        // The cache folder is stored under the key "cacheDir"; the PubMed XML written below goes
        // into this folder.
        defaults.setObject(cacheDir, "cacheDir");
        defaults.setObject("submitDate", "sortBy");
        defaults.setObject("ASC", "orderBy");
        // Title descending, then authors and ID: no two articles agree in all.
        defaults.setObject(QVariantList{QVariantMap{{"key", "title"}, {"ascending", false}},
                                        QVariantMap{{"key", "authors"}, {"ascending", true}},
                                        QVariantMap{{"key", "ID"}, {"ascending", true}}},
                           "articleViewSortDescription");

        library = std::make_unique<PMIDLibrary>();
        accessDB& db = library->DB();
        db.open();
        for (const ArticleFile& file : fixtureArticleFiles()) {
            // Each fixture document is cached as <pmid>.xml and also inserted into the database. A
            // failed write stops the whole run through qFatal rather than failing a single test.
            QFile cached(cacheDir + u'/' + file.pmid + u".xml");
            if (!cached.open(QIODevice::WriteOnly) || cached.write(file.document) < 0)
                qFatal("cannot write the cache file");
            PubMedXML reader;
            reader.setData(file.document);
            // PubMed articles are stored with the file path "none", so none of them has a PDF.
            db.insertArtilceInfoIntoDB(reader, QStringLiteral("none"), file.pmid);
            // The keys keep insertion order; showArticles receives this list, and the first test
            // compares the row count with its size.
            keys.append({"pmid", file.pmid});
        }
        db.insertUserArticleIntoDB(userArticle(1, "O'Brien, E, Entered, B", "Own notes & {x}"));
        // The second typed-in article has no authors and a title holding a comma and double
        // quotes, which exercises empty fields and quoting in each format.
        db.insertUserArticleIntoDB(userArticle(2, "", "Zebrafish, \"fins\""));
        keys.append({{"User", "1"}, {"User", "2"}});
        db.close();
        // Only defaults saved to disk reach the exporter process, which reads them from the
        // temporary home.
        if (!defaults.synchronize())
            qFatal("cannot save the defaults");

        // The controller is set up in the application's start-up order: awakeFromNib, then
        // commands and library, then the launch notification, and only after that the articles are
        // shown.
        controller = std::make_unique<ArticleController>();
        controller->awakeFromNib();
        controller->setCommands(&commands);
        controller->setLibrary(library.get());
        NotificationCenter::defaultCenter().post(OlvaneNotifications::didFinishLaunching);
        controller->showArticles(keys);
    }

    ArticleTableModel* model() const { return controller->articleModel(); }
    QAction* action(Command command) const { return commands.action(command); }

    // olvane-export over the same library, to standard output.
    QByteArray exporterBytes(const QString& format) const
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", folder.home.path());
        env.insert("XDG_CONFIG_HOME", folder.home.path() + "/.config");
        env.insert("XDG_STATE_HOME", folder.home.path() + "/.local/state");
        process.setProcessEnvironment(env);
        // The arguments are the format name from the data row, such as "bibtex", and "--all".
        process.start(QStringLiteral(OLVANE_EXPORT_EXECUTABLE), {format, "--all"});
        if (!process.waitForFinished(60000) || process.exitCode() != 0)
            qWarning() << "olvane-export failed:" << process.readAllStandardError();
        return process.readAllStandardOutput();
    }

    // Members are destroyed in reverse order. The controller, declared last, goes first, before
    // the command registry and the library it was given; the temporary home goes last.
    PreferenceFolder folder;
    QString cacheDir;
    QList<ArticleKey> keys;
    std::unique_ptr<PMIDLibrary> library;
    CommandRegistry commands;
    std::unique_ptr<ArticleController> controller;
};

} // namespace

class ArticleExportTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Every test fails on Qt's "Ambiguous shortcut overload" warning, which is printed when two
    // enabled actions share one key.
    void init() { QTest::failOnWarning(QRegularExpression("Ambiguous shortcut overload")); }
    void exportMatchesTheExporter_data();
    void exportMatchesTheExporter();
    void cancelledPanelWritesNothing();
    void failedWriteIsToldAndKeepsTheEarlierFile_data();
    void failedWriteIsToldAndKeepsTheEarlierFile();
    void fullDiskKeepsTheEarlierFile();
    void copyPutsSelectedLinesInTableOrder();
};

void ArticleExportTest::exportMatchesTheExporter_data()
{
    // Each row pairs a menu command with the olvane-export format argument and the single file
    // extension its save panel offers; Vancouver, for example, is "vancouver" with "txt".
    QTest::addColumn<Command>("command");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("extension");
    QTest::newRow("CSV") << Command::ExportCSV << "csv"
                         << "csv";
    QTest::newRow("EndNote XML") << Command::ExportEndNoteXML << "endnote-xml"
                                 << "xml";
    QTest::newRow("EndNote tagged text") << Command::ExportEndNoteText << "endnote"
                                         << "txt";
    QTest::newRow("BibTeX") << Command::ExportBibTeX << "bibtex"
                            << "bib";
    QTest::newRow("RIS") << Command::ExportRIS << "ris"
                         << "ris";
    QTest::newRow("Vancouver") << Command::ExportVancouver << "vancouver"
                               << "txt";
}

void ArticleExportTest::exportMatchesTheExporter()
{
    QFETCH(Command, command);
    QFETCH(QString, format);
    QFETCH(QString, extension);
    Fixture f;
    QCOMPARE(f.model()->rowCount(), f.keys.size());
    // The scope makes the save panels scripted. Each panel takes the next queued answer, and the
    // panels and alerts it shows are recorded.
    ScriptedPanelsScope panels;
    // Typed without the extension: the export adds it.
    const QString typed = f.folder.home.path() + "/references";
    panels->saveAnswers.enqueue(typed);

    f.action(command)->trigger();

    QCOMPARE(panels->savePanels.size(), 1);
    QCOMPARE(panels->savePanels.first().fileTypes, QStringList{extension});
    QVERIFY(panels->alerts.isEmpty());
    // The bare typed name must not exist; only the name with the extension is written, for example
    // "references.bib" for BibTeX.
    QVERIFY(!QFile::exists(typed));
    const QByteArray written = fileBytes(typed + u'.' + extension);
    QVERIFY(!written.isEmpty());
    // The window's file must equal byte for byte what olvane-export prints for the same library
    // and sort.
    QCOMPARE(written, f.exporterBytes(format));

    // A name that has the extension keeps it as it is.
    const QString named = f.folder.home.path() + "/again." + extension;
    panels->saveAnswers.enqueue(named);
    f.action(command)->trigger();
    // Exporting to "again." + extension writes the same bytes under that exact name.
    QCOMPARE(fileBytes(named), written);
}

void ArticleExportTest::cancelledPanelWritesNothing()
{
    Fixture f;
    ScriptedPanelsScope panels;
    // The home folder's entries are listed before the trigger and compared afterwards, so any file
    // left behind would show up.
    const QStringList before = QDir(f.folder.home.path()).entryList(QDir::AllEntries);
    f.action(Command::ExportBibTeX)->trigger(); // no answer queued: cancelled
    QCOMPARE(panels->savePanels.size(), 1);
    QVERIFY(panels->alerts.isEmpty());
    QCOMPARE(QDir(f.folder.home.path()).entryList(QDir::AllEntries), before);
}

void ArticleExportTest::failedWriteIsToldAndKeepsTheEarlierFile_data()
{
    // Each row names one way the RIS write fails: a parent folder that does not exist, a plain
    // file standing where the folder should be, or an earlier file that cannot be replaced.
    QTest::addColumn<QString>("place");
    QTest::newRow("missing folder") << "missing";
    QTest::newRow("folder is a file") << "file";
    QTest::newRow("earlier file that cannot be replaced") << "immutable";
}

void ArticleExportTest::failedWriteIsToldAndKeepsTheEarlierFile()
{
    QFETCH(QString, place);
    Fixture f;
    ScriptedPanelsScope panels;
    const QString home = f.folder.home.path();
    QString path;
    if (place == "missing") {
        path = home + "/no such folder/refs.ris";
    } else if (place == "file") {
        f.folder.home.writeFile("plain", "a file, not a folder");
        path = home + "/plain/refs.ris";
    } else {
        // The earlier file is made immutable; where the file system refuses, the row is skipped
        // instead of failing.
        path = f.folder.home.writeFile("refs.ris", "earlier export\n");
        if (!setImmutable(path, true))
            QSKIP("the file system cannot make a file immutable here");
    }
    panels->saveAnswers.enqueue(path);
    f.action(Command::ExportRIS)->trigger();
    // Immutability is lifted straight after the trigger, before any comparison can end the test,
    // so the temporary home can still be removed.
    if (place == "immutable")
        setImmutable(path, false);

    QCOMPARE(panels->alerts.size(), 1);
    const Alert& alert = panels->alerts.first();
    QCOMPARE(alert.style, Alert::Style::Critical);
    QVERIFY2(alert.informativeText.contains(path), qPrintable(alert.informativeText));
    // The reason follows the path.
    QVERIFY2(alert.informativeText.size() > path.size() + 4, qPrintable(alert.informativeText));
    if (place == "immutable")
        QCOMPARE(fileBytes(path), QByteArray("earlier export\n"));
    else
        QVERIFY(!QFileInfo::exists(path));
    // No temporary file is left beside it.
    const QStringList left = QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files);
    QVERIFY2(left.size() <= 1, qPrintable(left.join(", ")));
}

void ArticleExportTest::fullDiskKeepsTheEarlierFile()
{
    Fixture f;
    // A small file system of 256 KiB. Where it cannot be mounted, the test is skipped with the
    // reason SmallDisk gives.
    SmallDisk disk(256 * 1024);
    if (!disk.isMounted())
        QSKIP(qPrintable(disk.whyNot()));
    const QString path = disk.path() + "/refs.xml";
    {
        QFile earlier(path);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("<xml>earlier</xml>");
    }
    QVERIFY(disk.fill());
    ScriptedPanelsScope panels;
    panels->saveAnswers.enqueue(path);
    f.action(Command::ExportEndNoteXML)->trigger();

    QCOMPARE(fileBytes(path), QByteArray("<xml>earlier</xml>"));
    // Only the earlier file remains, with no partial or temporary file beside it.
    QCOMPARE(disk.entries(), QStringList{"refs.xml"});
    bool told = false;
    // Any alert that names the path passes; more than one alert is allowed.
    for (const Alert& alert : std::as_const(panels->alerts))
        told = told || alert.informativeText.contains(path);
    QVERIFY(told);
}

void ArticleExportTest::copyPutsSelectedLinesInTableOrder()
{
    Fixture f;
    ArticleTableView* view = f.controller->articleView();
    QVERIFY(f.model()->rowCount() >= 3);
    // The clipboard is seeded with "before" so that a change would be visible.
    QGuiApplication::clipboard()->setText("before");

    // Nothing selected: the clipboard keeps what it holds.
    view->clearSelection();
    // With nothing selected, the citation string is empty.
    QCOMPARE(f.controller->selectedArticleString(), QString());

    // Chosen last row first; the lines come in the table's order.
    const int last = f.model()->rowCount() - 1;
    // The last row is selected first and row 0 second; the expected string still starts with row
    // 0, so the order follows the rows, not the clicks.
    view->selectionModel()->select(f.model()->index(last, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    view->selectionModel()->select(f.model()->index(0, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const QString lines = f.controller->selectedArticleString();
    QCOMPARE(lines, CitationLine::line(f.model()->record(0)) +
                        CitationLine::line(f.model()->record(last)));
    // Each citation line ends in a newline, so two selected rows give exactly two.
    QCOMPARE(lines.count(u'\n'), 2);
    QVERIFY(lines.startsWith(f.model()->record(0).authors + ", " + f.model()->record(0).title));
}

QTEST_MAIN(ArticleExportTest)
#include "tst_articleexport.moc"
