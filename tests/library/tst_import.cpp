// The library half of the import: batch and single completions on real
// cached XML files, placing PDFs, bad input, and the request pacer.
#include "FakeEUtilities.h"
#include "ImportTestSupport.h"
#include "LibraryTestSupport.h"
#include "ScriptedPanels.h"

#include "library/PMIDLibrary.h"
#include "library/PubMedPacer.h"
#include "pubmed/PubMedXML.h"
#include "store/accessDB.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

// Asks the store for the row of one PMID and gives nullopt unless exactly one row comes back, so a
// missing row and a duplicated row both fail the caller's QVERIFY instead of one copy being
// picked.
std::optional<ArticleRecord> recordOf(PMIDLibrary& library, const QString& id)
{
    const QList<ArticleRecord> records = library.DB().articleInformationOfArticleIDs({pmid(id)});
    if (records.size() != 1)
        return std::nullopt;
    return records.first();
}

// Returns "<no row>" when recordOf finds nothing, which differs from the "none" the library stores
// for an article without a PDF, so a failed comparison shows which of the two went wrong.
QString filepathOf(PMIDLibrary& library, const QString& id)
{
    const auto record = recordOf(library, id);
    return record ? record->filepath : QStringLiteral("<no row>");
}

// Matches by substring, not whole lines, so a log line with a prefix or more text after the
// checked words still counts.
bool logged(const LogCapture& log, const QString& text)
{
    return std::any_of(log.lines.begin(), log.lines.end(),
                       [&](const QString& line) { return line.contains(text); });
}

} // namespace

// Each _data slot fills the table of the slot with the same name, which runs once per row and
// reads the row's columns through QFETCH and QTEST.
class TestImport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fileNames_data();
    void fileNames();
    void cachedBatchImportsEverything();
    void badInputInABatchIsReportedNotSent();
    void unrequestedArticleAndMissingPDFKeepStoredPaths();
    void reimportAfterRemoval();
    void badCachedFileIsFetchedAgain_data();
    void badCachedFileIsFetchedAgain();
    void bookChapterIsImported();
    void placingPDFs_data();
    void placingPDFs();
    void singlePDF_data();
    void singlePDF();
    void pacerSpacesRequestsWithoutBlocking();
    void pacerPausesOnlyAfterRequests();
};

// A null pmid means pmidOfFile must return nothing; the two bool columns are checked only when a
// name is found. The rows show that a name is taken from the last path component with the first
// ".pdf" removed, so "123.pdf.bak" gives "123.bak", and that "0042", "123.bak" and names holding
// spaces or search syntax pass checkPMID but fail isPMID, while "0" and Arabic-Indic digits fail
// both.
void TestImport::fileNames_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("pmid"); // null: not an article file
    QTest::addColumn<bool>("checkPMID");
    QTest::addColumn<bool>("isPMID");
    QTest::newRow("PMID") << "/a/123.pdf"
                          << "123" << true << true;
    QTest::newRow("first .pdf only") << "123.pdf.bak"
                                     << "123.bak" << true << false;
    QTest::newRow("last component only") << "/x.pdf/77.pdf"
                                         << "77" << true << true;
    QTest::newRow("case-sensitive") << "/a/123.PDF" << QString() << false << false;
    QTest::newRow("no extension") << "/a/123" << QString() << false << false;
    QTest::newRow("leading zero") << "0042.pdf"
                                  << "0042" << true << false;
    QTest::newRow("zero") << "0.pdf"
                          << "0" << false << false;
    QTest::newRow("SQL") << "1 OR 1=1.pdf"
                         << "1 OR 1=1" << true << false;
    QTest::newRow("search syntax") << "1[UID]+OR+2.pdf"
                                   << "1[UID]+OR+2" << true << false;
    QTest::newRow("other digits") << QString::fromUtf8("١٢.pdf") << QString::fromUtf8("١٢") << false
                                  << false;
}

void TestImport::fileNames()
{
    QFETCH(QString, path);
    QFETCH(QString, pmid);
    const auto got = PMIDLibrary::pmidOfFile(path);
    // Comparing value_or(QString()) with the expected string, and separately has_value with
    // !isNull, tells an absent name apart from an extracted empty one.
    QCOMPARE(got.value_or(QString()), pmid);
    QCOMPARE(got.has_value(), !pmid.isNull());
    if (got) {
        QTEST(PMIDLibrary::checkPMID(*got), "checkPMID");
        QTEST(PMIDLibrary::isPMID(*got), "isPMID");
    }
}

// Both articles have cached XML, so the batch finishes inside addArticlesOfPDFFiles: one done
// post, whose object is the last PMID of the batch and whose userInfo holds the "multi" tag and
// the success and fail lists in batch order.
void TestImport::cachedBatchImportsEverything()
{
    ImportHome home;
    ScriptedPanelsScope panels;
    PMIDLibrary library;
    DoneRecorder done;
    for (const QString id : {"101", "102"}) {
        home.cacheArticle(id);
        home.pdf(home.downloads, id + ".pdf");
    }

    QVERIFY(library.addArticlesOfPDFFiles({"101", "102"}, home.downloads));

    // Everything was cached: done inside the call, no request, no pause.
    QCOMPARE(done.posts.size(), 1);
    const Notification& n = done.posts.first();
    QCOMPARE(n.object.toString(), QString("102"));
    QCOMPARE(n.userInfo.value("userInfo").toString(), QString("multi"));
    QCOMPARE(n.userInfo.value("success").toStringList(), QStringList({"101", "102"}));
    QCOMPARE(n.userInfo.value("fail").toStringList(), QStringList());
    QVERIFY(library.pacer().requestTimes().isEmpty());
    QVERIFY(panels->alerts.isEmpty());

    // Each PDF is copied into the paper folder byte for byte and the copy becomes the stored path,
    // while the file in the downloads folder is left in place.
    for (const QString id : {"101", "102"}) {
        const QString copy = home.paperFolder + "/" + id + ".pdf";
        QCOMPARE(filepathOf(library, id), copy);
        QCOMPARE(readAll(copy), readAll(home.downloads + "/" + id + ".pdf"));
        QVERIFY(QFileInfo::exists(home.downloads + "/" + id + ".pdf")); // the user's file stays
    }
    const auto record = recordOf(library, "101");
    QVERIFY(record);
    QCOMPARE(record->journal, QString("Acad Med"));
    QCOMPARE(record->year, QString("2020"));
    // A fresh store numbers its first row 1; reimportAfterRemoval relies on the same count and
    // expects 2 there.
    QCOMPARE(record->OlvaneID, QString("1"));

    // Filed in both trees, and the library file written with them.
    const QStringList journal{"A/Acad Med/2020: pmid 101, pmid 102"};
    // A tree line reads initial/name/year, then "type id" for each article in filing order;
    // library.dat holds the same line after a "journalList " prefix.
    QCOMPARE(linesOf(library.journalList()), journal);
    QVERIFY(linesOf(library.authorList()).contains("P/Park, YS/2020: pmid 101, pmid 102"));
    const QStringList onDisk = fileLines(home.preferenceDir + "/library.dat");
    QVERIFY(onDisk.contains("journalList " + journal.first()));
}

// The batch mixes two cached good PMIDs with three names that fail isPMID. The fail list keeps the
// batch order of the rejected names, and the done object is the last PMID that succeeded, not the
// last of the batch. "0042" has both a PDF and a cached file, yet it is neither copied nor read,
// and its cached file is left where it was.
void TestImport::badInputInABatchIsReportedNotSent()
{
    ImportHome home;
    ScriptedPanelsScope panels;
    LogCapture log;
    PMIDLibrary library;
    DoneRecorder done;
    home.cacheArticle("201");
    home.cacheArticle("204");
    for (const QString id : {"201", "204", "0042"})
        home.pdf(home.downloads, id + ".pdf");
    // A cached file under a name that is no PMID is never looked at.
    home.cacheArticle("0042");

    // One bad term would spoil the search for every PMID of the batch.
    const QStringList batch{"201", "123.bak", "1;DROP TABLE articles", "0042", "204"};
    library.addArticlesOfPDFFiles(batch, home.downloads);

    // Only good, cached PMIDs reached the client, so nothing was requested.
    QVERIFY(library.pacer().requestTimes().isEmpty());
    QVERIFY(panels->alerts.isEmpty());
    QCOMPARE(done.posts.size(), 1);
    const QVariantMap info = done.posts.first().userInfo;
    QCOMPARE(info.value("success").toStringList(), QStringList({"201", "204"}));
    QCOMPARE(info.value("fail").toStringList(),
             QStringList({"123.bak", "1;DROP TABLE articles", "0042"}));
    QCOMPARE(done.posts.first().object.toString(), QString("204"));

    // The good rows are whole; nothing else was written, the table is intact.
    QCOMPARE(library.DB().numberOfAllArticles(), 2);
    QCOMPARE(filepathOf(library, "204"), home.paperFolder + "/204.pdf");
    QVERIFY(!QFileInfo::exists(home.paperFolder + "/0042.pdf"));
    QVERIFY(QFileInfo::exists(home.cacheDir + "/0042.xml"));
    QCOMPARE(linesOf(library.journalList()), QStringList{"A/Acad Med/2020: pmid 201, pmid 204"});
}

// 301 is first imported normally so that it has a stored paper-folder path. Both copies of its PDF
// are then deleted and a MultiArticleResult is handed straight to
// importArticlesInfomationFromXMLofPMIDPDF, skipping the search: three ids in order, an empty
// second list and the downloads folder. The success list comes back in that same order.
void TestImport::unrequestedArticleAndMissingPDFKeepStoredPaths()
{
    ImportHome home;
    ScriptedPanelsScope panels;
    LogCapture log;
    PMIDLibrary library;
    DoneRecorder done;
    for (const QString id : {"301", "302", "303"})
        home.cacheArticle(id);
    home.pdf(home.downloads, "301.pdf");
    library.addArticlesOfPDFFiles({"301"}, home.downloads);
    QCOMPARE(filepathOf(library, "301"), home.paperFolder + "/301.pdf");

    // The PDFs of 301 and 302 are not in the folder: 301 came along in a
    // reply for 302 (nobody asked for it), 303 is simply missing.
    QFile::remove(home.downloads + "/301.pdf");
    QFile::remove(home.paperFolder + "/301.pdf");
    library.importArticlesInfomationFromXMLofPMIDPDF(
        MultiArticleResult{{"302", "301", "303"}, {}, home.downloads});

    QCOMPARE(done.posts.last().userInfo.value("success").toStringList(),
             QStringList({"302", "301", "303"}));
    QVERIFY(panels->alerts.isEmpty());
    // A PDF that is not there never becomes the stored path of a new row.
    QCOMPARE(filepathOf(library, "302"), QString("none"));
    QCOMPARE(filepathOf(library, "303"), QString("none"));
    // A path the library already holds is kept although its file is gone
    // for now: the paper folder may lie on a disk that is not mounted, and a
    // re-import without a PDF must not make the user link it again.
    QVERIFY(!QFileInfo::exists(home.paperFolder + "/301.pdf"));
    QCOMPARE(filepathOf(library, "301"), home.paperFolder + "/301.pdf");
    // The missing-PDF message is checked in the library's own words, with the full downloads path
    // in front.
    QVERIFY(logged(log, home.downloads + "/302.pdf is not exist."));
}

// Deleting the only article also takes its journal entry away. The re-import then makes a new row
// instead of reviving the removed one, and it takes the PDF copied the first time from the paper
// folder, as the "paper folder has it from before" row of placingPDFs does.
void TestImport::reimportAfterRemoval()
{
    ImportHome home;
    ScriptedPanelsScope panels;
    PMIDLibrary library;
    home.cacheArticle("401");
    home.pdf(home.downloads, "401.pdf");
    library.addArticlesOfPDFFiles({"401"}, home.downloads);
    library.deleteArticle(pmid("401"));
    QVERIFY(!library.haveArticle(pmid("401")));
    QVERIFY(linesOf(library.journalList()).isEmpty());

    library.addArticlesOfPDFFiles({"401"}, home.downloads);

    QVERIFY(library.haveArticle(pmid("401")));
    const auto record = recordOf(library, "401");
    QVERIFY(record);
    QCOMPARE(record->OlvaneID, QString("2")); // a new row; the removed one keeps number 1
    // The PDF copied the first time is still in the paper folder and is used.
    QCOMPARE(record->filepath, home.paperFolder + "/401.pdf");
    QCOMPARE(linesOf(library.journalList()), QStringList{"A/Acad Med/2020: pmid 401"});
}

// Five kinds of damaged cache content for 602, each run once as a batch and once as a single PDF,
// which gives ten rows. "cut short" is the first half of a valid 602 document, and "another PMID's
// article" is well-formed XML for 999.
void TestImport::badCachedFileIsFetchedAgain_data()
{
    QTest::addColumn<QByteArray>("bad"); // what the cache folder holds for 602
    QTest::addColumn<bool>("single");    // one PDF, else a batch

    const QByteArray cut = articleXml("602").left(articleXml("602").size() / 2);
    const QList<std::pair<const char*, QByteArray>> files{
        {"garbage", "\x89PNG\r\n\x1a\n not XML at all"},
        {"cut short", cut},
        {"empty", QByteArray()},
        {"another PMID's article", articleXml("999")},
        {"an error document", "<eFetchResult><ERROR>Empty result</ERROR></eFetchResult>"}};
    // addRow formats the row name, so every row shows both the mode and the kind of damage.
    for (const auto& [name, bytes] : files) {
        QTest::addRow("batch, %s", name) << bytes << false;
        QTest::addRow("single, %s", name) << bytes << true;
    }
}

// Regression: a damaged cached file failed its PMID on every import.
void TestImport::badCachedFileIsFetchedAgain()
{
    // A local fake E-utilities server answers for 601 and 602 and becomes the PubMed base URL. A
    // wait of 0 lets the pacer send without a pause. 601 is cached correctly and 602 holds the bad
    // bytes, so only 602 needs the network.
    QFETCH(QByteArray, bad);
    QFETCH(bool, single);
    ImportHome home;
    ScriptedPanelsScope panels;
    PMIDLibrary library;
    DoneRecorder done;
    FakeEUtilities server;
    QVERIFY(server.start());
    server.addArticles({"601", "602"});
    pubmed::setBaseUrl(server.baseUrl());
    UserDefaults::standard().setInteger(0, "waitTimeForPubmed");
    home.cacheArticle("601");
    home.cacheFile("602", bad);
    for (const QString id : {"601", "602"})
        home.pdf(home.downloads, id + ".pdf");

    if (single)
        QVERIFY(library.addArticlePDFFile(home.downloads + "/602.pdf"));
    else
        QVERIFY(library.addArticlesOfPDFFiles({"601", "602"}, home.downloads));
    // The request runs through the event loop, so the done post comes later; QTRY keeps the loop
    // turning for up to 10 seconds while it waits.
    QTRY_COMPARE_WITH_TIMEOUT(done.posts.size(), 1, 10000);

    const QStringList imported = single ? QStringList{"602"} : QStringList{"601", "602"};
    if (single)
        QCOMPARE(done.posts.first().object.toString(), QString("602"));
    else
        QCOMPARE(done.posts.first().userInfo.value("success").toStringList(), imported);
    QVERIFY(panels->alerts.isEmpty());
    // In single mode only 602 is imported, so the row count follows the size of the imported list
    // rather than a fixed 2.
    QCOMPARE(library.DB().numberOfAllArticles(), imported.size());
    QCOMPARE(filepathOf(library, "602"), home.paperFolder + "/602.pdf");
    QCOMPARE(recordOf(library, "602")->journal, QString("Cryobiology"));

    // Only 602 was asked for; its new file reads as its article.
    QCOMPARE(server.searches().size(), 1);
    QVERIFY(server.searches().first().target.contains("602%5BUID%5D"));
    QVERIFY(!server.searches().first().target.contains("601"));
    QCOMPARE(server.fetches().size(), 1);
    PubMedXML reader;
    QVERIFY(reader.openFile("602", home.cacheDir));
    QCOMPARE(reader.pubmed(), QString("602"));

    // The bad file was set aside, whole, never deleted.
    const QStringList aside =
        QDir(home.cacheDir).entryList({"602.xml.*"}, QDir::Files | QDir::Hidden);
    QCOMPARE(aside.size(), 1);
    QCOMPARE(readAll(home.cacheDir + "/" + aside.first()), bad);
}

// Regression: a book chapter was refused as having no PubMed ID.
void TestImport::bookChapterIsImported()
{
    // The books fixture holds three records, and writeToFilesFromXMLData writes and reports all
    // three even though only two ids are passed. The import then reads both chapters from the
    // cache without a request.
    ImportHome home;
    ScriptedPanelsScope panels;
    PMIDLibrary library;
    DoneRecorder done;
    const QByteArray reply = fixtureBytes("pubmed/books.xml");
    QCOMPARE(
        pubmed::writeToFilesFromXMLData(reply, home.cacheDir, {"9000002", "9000003"}, {}).success,
        QStringList({"9000001", "9000002", "9000003"}));
    for (const QString id : {"9000002", "9000003"})
        home.pdf(home.downloads, id + ".pdf");

    library.addArticlesOfPDFFiles({"9000002", "9000003"}, home.downloads);

    QCOMPARE(done.posts.size(), 1);
    QCOMPARE(done.posts.first().userInfo.value("success").toStringList(),
             QStringList({"9000002", "9000003"}));
    QVERIFY(library.pacer().requestTimes().isEmpty());
    const auto chapter = recordOf(library, "9000002");
    QVERIFY(chapter);
    // The chapter's title, its book as journal (with the registered sign), its year, its authors
    // joined by ", " and its sectioned abstract all come from the book record; editors are never
    // filed in the author tree.
    QCOMPARE(chapter->title, QString("Example Syndrome"));
    QCOMPARE(chapter->journal, QStringLiteral("GeneReviews\u00ae"));
    QCOMPARE(chapter->year, QString("1993"));
    QCOMPARE(chapter->authors, QString("Writer, WB, Author, A"));
    QVERIFY(library.DB()
                .abstract(pmid("9000002"))
                .startsWith("CLINICAL CHARACTERISTICS: Example syndrome is rare.\nDIAGNOSIS"));
    QCOMPARE(chapter->filepath, home.paperFolder + "/9000002.pdf");
    QCOMPARE(recordOf(library, "9000003")->year, QString("2017"));
    QVERIFY(linesOf(library.journalList()).contains("S/StatPearls/2017: pmid 9000003"));
    QVERIFY(linesOf(library.authorList()).contains("W/Writer, WB/1993: pmid 9000002"));
    QVERIFY(!linesOf(library.authorList()).join(u'|').contains("Editor"));
}

// "present" lists the files made before the call; a path ending in "/x" makes the part before it a
// folder. The "User" rows place into the User subfolder and pick the first free "-N" suffix: with
// "a.pdf" and "a-2.pdf" taken, the result is "a-3.pdf". With copyPDFtoFolder off, an existing
// source is returned where it is.
void TestImport::placingPDFs_data()
{
    // Paths are relative to the home folder; "paper/" is the paper folder.
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("copy");
    QTest::addColumn<QStringList>("present"); // files made first
    QTest::addColumn<QString>("expected");    // "none": no value
    QTest::addColumn<bool>("copied");         // expected holds a new copy of source
    QTest::addColumn<bool>("paperIsFile");    // the paper folder cannot be written

    const QStringList none;
    QTest::newRow("PubMed PDF copied")
        << "in/5.pdf"
        << "pmid" << true << QStringList{"in/5.pdf"} << "paper/5.pdf" << true << false;
    QTest::newRow("already in the paper folder")
        << "paper/5.pdf"
        << "pmid" << true << QStringList{"paper/5.pdf"} << "paper/5.pdf" << false << false;
    QTest::newRow("paper folder has it from before")
        << "in/5.pdf"
        << "pmid" << true << QStringList{"in/5.pdf", "paper/5.pdf"} << "paper/5.pdf" << false
        << false;
    QTest::newRow("copying off") << "in/5.pdf"
                                 << "pmid" << false << QStringList{"in/5.pdf"} << "in/5.pdf"
                                 << false << false;
    QTest::newRow("copying off, missing") << "in/5.pdf"
                                          << "pmid" << false << none << "none" << false << false;
    QTest::newRow("missing") << "in/5.pdf"
                             << "pmid" << true << none << "none" << false << false;
    QTest::newRow("a folder, not a file")
        << "in/5.pdf"
        << "pmid" << true << QStringList{"in/5.pdf/x"} << "none" << false << false;
    QTest::newRow("user PDF") << "in/a.pdf"
                              << "User" << true << QStringList{"in/a.pdf"} << "paper/User/a.pdf"
                              << true << false;
    QTest::newRow("user PDF, names taken")
        << "in/a.pdf"
        << "User" << true << QStringList{"in/a.pdf", "paper/User/a.pdf", "paper/User/a-2.pdf"}
        << "paper/User/a-3.pdf" << true << false;
    // The user's file stays where it is, and nothing half-copied is left.
    QTest::newRow("paper folder cannot be written")
        << "in/5.pdf"
        << "pmid" << true << QStringList{"in/5.pdf"} << "in/5.pdf" << false << true;
    // The absolute path is kept as it is, and the row expects the source path back with nothing
    // added to the paper folder.
    QTest::newRow("read fails midway")
        << "/proc/self/mem"
        << "pmid" << true << none << "/proc/self/mem" << false << false;
}

void TestImport::placingPDFs()
{
    QFETCH(QString, source);
    QFETCH(QString, type);
    QFETCH(bool, copy);
    QFETCH(QStringList, present);
    QFETCH(QString, expected);
    QFETCH(bool, copied);
    QFETCH(bool, paperIsFile);
    ImportHome home;
    ScriptedPanelsScope panels;
    LogCapture log;
    PMIDLibrary library;
    UserDefaults::standard().setBool(copy, "copyPDFtoFolder");
    if (paperIsFile) {
        QDir(home.paperFolder).removeRecursively();
        home.write(home.paperFolder, "a file where the paper folder belongs");
    }
    // Absolute paths pass through unchanged. "paper/5.pdf".mid(5) keeps the leading slash
    // ("/5.pdf"), which is appended to the paper folder; any other path is taken relative to the
    // home folder.
    const auto full = [&](QString relative) {
        if (relative.startsWith("/"))
            return relative;
        return relative.startsWith("paper/") ? QString(home.paperFolder + relative.mid(5))
                                             : QString(home.home.path() + "/" + relative);
    };
    // home.pdf gets the parent folder and the file name, so "in/5.pdf/x" turns in/5.pdf into a
    // folder and the source cannot be read as a file.
    for (const QString& file : present)
        home.pdf(QFileInfo(full(file)).absolutePath(), QFileInfo(file).fileName());
    const QByteArray sourceBytes = readAll(full(source));
    // Files of the paper folder and of its User subfolder, hidden ones included, so the check also
    // catches a partial copy left under a hidden name.
    const auto paperFiles = [&] {
        const auto filter = QDir::Files | QDir::Hidden;
        return QDir(home.paperFolder).entryList(filter) +
               QDir(home.paperFolder + "/User").entryList(filter);
    };
    const QStringList paperBefore = paperFiles();

    const auto placed = library.copyPDFtoOlvaneFolder(full(source), type);

    QCOMPARE(placed.value_or("none"), expected == "none" ? expected : full(expected));
    if (expected == "none")
        QVERIFY(logged(log, full(source) + " is not exist."));
    // Getting the source path back while copying was on, for a source outside the paper folder,
    // means a copy failed; that failure must be logged with the full source path.
    if (expected == source && copy && !source.startsWith("paper/"))
        QVERIFY(logged(log, "cannot copy " + full(source)));
    // When a new copy is expected it must equal the source bytes. Otherwise the paper folder's
    // file list must be unchanged, with no new and no partial file.
    if (copied)
        QCOMPARE(readAll(*placed), sourceBytes);
    else
        QCOMPARE(paperFiles(), paperBefore);
    QCOMPARE(readAll(full(source)), sourceBytes); // never moved or changed
}

// "501abc" is cached too, so the refusal of "501abc.pdf" comes from the name check and not from a
// missing cache entry.
void TestImport::singlePDF_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("PMID") << "501.pdf" << true;
    QTest::newRow("zero") << "0.pdf" << false;
    QTest::newRow("no number") << "paper.pdf" << false;
    QTest::newRow("number and text") << "501abc.pdf" << false;
    QTest::newRow("not a PDF name") << "501.txt" << false;
}

void TestImport::singlePDF()
{
    QFETCH(QString, name);
    QFETCH(bool, accepted);
    ImportHome home;
    ScriptedPanelsScope panels;
    PMIDLibrary library;
    DoneRecorder done;
    home.cacheArticle("501");
    home.cacheArticle("501abc");
    const QString path = home.pdf(home.downloads, name);

    // addArticlePDFFile reports acceptance as its return value; a refused name gives no done post
    // and no row.
    QCOMPARE(library.addArticlePDFFile(path), accepted);

    QVERIFY(library.pacer().requestTimes().isEmpty());
    QCOMPARE(done.posts.size(), accepted ? 1 : 0);
    QCOMPARE(library.DB().numberOfAllArticles(), accepted ? 1 : 0);
    if (accepted) {
        QCOMPARE(done.posts.first().object.toString(), QString("501"));
        // A single import posts userInfo holding only the "single" tag, with no success or fail
        // lists as a batch posts.
        QCOMPARE(done.posts.first().userInfo, QVariantMap({{"userInfo", "single"}}));
        QCOMPARE(filepathOf(library, "501"), home.paperFolder + "/501.pdf");
        QVERIFY(fileLines(home.preferenceDir + "/library.dat")
                    .contains("journalList A/Acad Med/2020: pmid 501"));
    }
}

// With a wait of 1 second, the first job runs inside submit and the other two stay pending. A job
// that returns true counts as a request, so the next job starts only after the wait: ran[1] and
// ran[2] each come at least 1000 ms after the one before.
void TestImport::pacerSpacesRequestsWithoutBlocking()
{
    TempHome home;
    UserDefaults::standard().setInteger(1, "waitTimeForPubmed");
    PubMedPacer pacer;
    QElapsedTimer clock;
    clock.start();
    QList<qint64> ran;
    QStringList order;
    for (const QString name : {"a", "b", "c"}) {
        // name is captured by value because the loop variable changes; the clock and the lists are
        // captured by reference so that later runs see them.
        pacer.submit(&pacer, [&, name] {
            ran.append(clock.elapsed());
            order.append(name);
            return true;
        });
    }
    // The first runs at once; the others wait their turn.
    QCOMPARE(order, QStringList{"a"});
    QCOMPARE(pacer.pending(), 2);

    int ticks = 0;
    QTimer ticker;
    // A 50 ms timer counts ticks while the test waits; if the pacer blocked the thread instead of
    // using timers, few ticks would arrive. The threshold of 20 leaves room below the roughly 40
    // expected.
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(50);
    QTRY_COMPARE_WITH_TIMEOUT(order.size(), 3, 5000);

    QCOMPARE(order, QStringList({"a", "b", "c"}));
    QVERIFY2(ran[1] - ran[0] >= 1000 && ran[2] - ran[1] >= 1000,
             qPrintable(QString("ran at %1, %2, %3 ms").arg(ran[0]).arg(ran[1]).arg(ran[2])));
    // The event loop ran all along: about 40 ticks in two seconds.
    QVERIFY2(ticks >= 20, qPrintable(QString::number(ticks)));
    QCOMPARE(pacer.requestTimes().size(), 3);
}

// Jobs that return false start no pause, so the two cached jobs and the first request all run
// inside their submit calls. Only after a true result does the next submission queue.
void TestImport::pacerPausesOnlyAfterRequests()
{
    TempHome home;
    UserDefaults::standard().setInteger(1, "waitTimeForPubmed");
    PubMedPacer pacer;
    QStringList order;
    // Answered from the cache: nothing was sent, so nothing to wait for.
    pacer.submit(&pacer, [&] {
        order.append("cached 1");
        return false;
    });
    pacer.submit(&pacer, [&] {
        order.append("cached 2");
        return false;
    });
    pacer.submit(&pacer, [&] {
        order.append("request");
        return true;
    });
    QCOMPARE(order, QStringList({"cached 1", "cached 2", "request"}));

    // A window closed while its request waits: that request is dropped.
    auto* window = new QObject;
    // The first argument of submit is the job's context object; deleting it before the pause ends
    // removes the job, so "closed window" never runs and only one request time is recorded.
    pacer.submit(window, [&] {
        order.append("closed window");
        return true;
    });
    pacer.submit(&pacer, [&] {
        order.append("after request");
        return false;
    });
    QCOMPARE(pacer.pending(), 2); // both wait for the pause after the request
    delete window;
    // The 3-second timeout leaves room for the 1-second pause before "after request" runs.
    QTRY_COMPARE_WITH_TIMEOUT(pacer.pending(), 0, 3000);
    QCOMPARE(order, QStringList({"cached 1", "cached 2", "request", "after request"}));
    QCOMPARE(pacer.requestTimes().size(), 1);
}

QTEST_GUILESS_MAIN(TestImport)
#include "tst_import.moc"
