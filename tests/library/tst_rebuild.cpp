// A library that comes back: trees rebuilt when the library file is lost,
// the database rebuilt when its file is damaged.
#include "ImportTestSupport.h"
#include "LibraryTestSupport.h"
#include "ScriptedPanels.h"
#include "library/PMIDLibrary.h"
#include "pubmed/PubMedXML.h"
#include "store/SQLiteDatabase.h"
#include "store/accessDB.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

namespace {

const QString libraryDat = QStringLiteral("library.dat");
const QString articlesDb = QStringLiteral("articles.db");

// A row written from the cached XML, as an import writes it, but filed nowhere.
void insertRowFromCache(PMIDLibrary& library, const ImportHome& home, const QString& pmid)
{
    PubMedXML reader;
    QVERIFY(reader.openFile(pmid, home.cacheDir));
    library.DB().open();
    library.DB().insertArtilceInfoIntoDB(reader, "none", pmid);
    library.DB().close();
}

void addUserArticle(PMIDLibrary& library, const QString& id, const QString& authors,
                    const QString& journal, const QString& year)
{
    insertUserArticle(library.DB(), id, authors, journal, year);
    library.updateJournalList(journal, "User", id, year);
    library.updateAuthorList(accessDB::authorsArrayFromAuthorsString(authors), "User", id, year);
}

// Every ID filed anywhere in the trees.
QSet<QString> filedIDs(const LibraryRecord& record)
{
    QSet<QString> ids;
    for (const IndexTree* tree : {&record.journalList, &record.authorList})
        for (const NameMap& names : *tree)
            for (const YearMap& years : names)
                for (const QList<ArticleKey>& keys : years)
                    for (const ArticleKey& key : keys)
                        ids.insert(key.ID);
    return ids;
}

QList<ArticleRecord> allRecords(PMIDLibrary& library)
{
    return library.DB().articleInformationOfArticleIDs(library.DB().allArticleIDs());
}

QStringList cachedPMIDs(const ImportHome& home)
{
    QStringList pmids;
    for (const QString& name : QDir(home.cacheDir).entryList({"*.xml"}, QDir::Files))
        pmids.append(name.chopped(4));
    return pmids;
}

constexpr int pageSize = 4096; // SQLite's default, which the store keeps

// A library of many pages: 80 articles with PDFs, one without, one entered
// by hand; every one marked and annotated. Its library file is written.
struct MarkedLibrary
{
    QList<ArticleRecord> records;
    QSet<QString> pmidsWithPDF;
    QByteArray libraryFile;
};

MarkedLibrary makeMarkedLibrary(ImportHome& home)
{
    MarkedLibrary made;
    PMIDLibrary library;
    QStringList pmids;
    for (int i = 1; i <= 80; ++i) {
        const QString pmid = QString::number(1000 + i);
        home.cacheArticle(pmid);
        home.pdf(home.downloads, pmid + ".pdf");
        pmids.append(pmid);
        made.pmidsWithPDF.insert(pmid);
    }
    library.addArticlesOfPDFFiles(pmids.mid(0, 40), home.downloads);
    library.addArticlesOfPDFFiles(pmids.mid(40), home.downloads);
    home.cacheArticle("2000");
    insertRowFromCache(library, home, "2000");
    addUserArticle(library, "1", "Doe, B", "Own Notes", "2021");
    library.DB().open();
    for (const ArticleKey& key : library.DB().allArticleIDs()) {
        library.DB().setMark("read", key);
        library.DB().setMemo("memo of " + key.ID, key);
    }
    library.DB().close();
    made.records = allRecords(library);
    library.writeToFile();
    made.libraryFile = readAll(home.preferenceDir + "/" + libraryDat);
    return made;
}

// The page number of the table leaf in the middle of the table's leaves.
int middleTableLeaf(const QString& dbPath)
{
    // Leaves of the article table only: the file holds the search index's
    // tables as well.
    SQLiteDatabase db(dbPath);
    const auto leaves =
        db.open() ? db.run("SELECT pageno FROM dbstat WHERE name = 'articles' AND pagetype = "
                           "'leaf' ORDER BY pageno")
                  : std::nullopt;
    if (!leaves || leaves->rowCount() < 3)
        return 0;
    return leaves->cell(leaves->rowCount() / 2, 0).toInt();
}

// Checks the store rebuilt from `damaged` and what the user was told;
// answers how many rows were read back from the damaged file.
qsizetype checkRecovered(PMIDLibrary& library, const ImportHome& home, const MarkedLibrary& made,
                         const QByteArray& damaged, const Alert& alert)
{
    // Set aside with its bytes as they were.
    const QStringList aside =
        QDir(home.preferenceDir).entryList({articlesDb + ".unreadable-*"}, QDir::Files);
    const QString keptAs = home.preferenceDir + "/" + aside.value(0);
    [&] {
        QCOMPARE(aside.size(), 1);
        QCOMPARE(readAll(keptAs), damaged);
    }();

    // A row for every cached PMID; the rows read back keep everything.
    const QList<ArticleRecord> after = allRecords(library);
    qsizetype survived = 0;
    [&] {
        for (const QString& pmid : cachedPMIDs(home))
            QVERIFY2(library.DB().haveArticle(::pmid(pmid)), qPrintable(pmid));
        for (const ArticleRecord& record : after) {
            if (record.mark == "read") {
                ++survived;
                QVERIFY(made.records.contains(record));
                continue;
            }
            QCOMPARE(record.type, QString("pmid"));
            QCOMPARE(record.mark, QString("none"));
            QCOMPARE(record.memo, QString(""));
            const QString pdf = home.paperFolder + "/" + record.ID + ".pdf";
            QCOMPARE(record.filepath, made.pmidsWithPDF.contains(record.ID) ? pdf : "none");
        }
        QCOMPARE(after.size(), 81 + (library.DB().haveArticle({"User", "1"}) ? 1 : 0));
    }();

    // The user is told which file, where it is kept, and what came back.
    [&] {
        const QString told = alert.informativeText;
        QVERIFY2(told.contains(library.DB().databasePath()) && told.contains(keptAs),
                 qPrintable(told));
        QVERIFY2(told.contains(QString("%1 articles came back: %2 read from the damaged file")
                                   .arg(after.size())
                                   .arg(survived)),
                 qPrintable(told));
        QVERIFY2(told.contains(QString("and %1 rebuilt").arg(after.size() - survived)),
                 qPrintable(told));
        QVERIFY(told.contains("marks and memos"));
    }();

    // The library file was sound and kept its keys, which name rows again.
    [&] {
        QCOMPARE(readAll(home.preferenceDir + "/" + libraryDat), made.libraryFile);
        for (const QString& id : filedIDs(library.library()))
            QVERIFY2(id == "1" || library.DB().haveArticle(pmid(id)), qPrintable(id));
    }();

    // The new file is sound: the next start says nothing.
    [&] {
        ScriptedPanelsScope quiet;
        PMIDLibrary next;
        QVERIFY(quiet->alerts.isEmpty());
        QCOMPARE(next.DB().numberOfAllArticles(), qint64(after.size()));
    }();
    return survived;
}

} // namespace

// A real record under another PMID: its first article's PMID replaced
// wherever it stands, as a cached file for that PMID holds it.
QByteArray renumbered(QByteArray xml, const QString& pmid)
{
    static const QRegularExpression first(QStringLiteral("<PMID[^>]*>([0-9]+)</PMID>"));
    const QString original = first.match(QString::fromUtf8(xml)).captured(1);
    if (original.isEmpty())
        qFatal("the record has no PMID");
    return xml.replace(original.toUtf8(), pmid.toUtf8());
}

class TestRebuild : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void lostLibraryFileIsRebuiltAsImported_data();
    void lostLibraryFileIsRebuiltAsImported();
    void damagedDatabaseIsSetAsideAndRebuilt_data();
    void damagedDatabaseIsSetAsideAndRebuilt();
    void damageMetWhileRunningIsRebuiltAtTheNextStart();
};

void TestRebuild::lostLibraryFileIsRebuiltAsImported_data()
{
    QTest::addColumn<bool>("unreadable");
    QTest::newRow("garbage") << true;
    QTest::newRow("missing") << false;
}

void TestRebuild::lostLibraryFileIsRebuiltAsImported()
{
    QFETCH(bool, unreadable);
    ImportHome home;
    ScriptedPanelsScope panels;
    const QString path = home.preferenceDir + "/" + libraryDat;
    LibraryRecord imported;
    {
        PMIDLibrary library;
        // Real records: a suffix, Greek letters, a group author.
        const QStringList fixtures{"metapub__31789841.xml", "metapub__37167981.xml",
                                   "biopython__pubmed7.xml", "biopython__pubmed4.xml"};
        QStringList pmids;
        for (int i = 0; i < fixtures.size(); ++i) {
            const QString pmid = QString::number(301 + i);
            home.cacheFile(pmid, renumbered(fixtureBytes("ncbi/" + fixtures.at(i)), pmid));
            home.pdf(home.downloads, pmid + ".pdf");
            pmids.append(pmid);
        }
        QVERIFY(library.addArticlesOfPDFFiles(pmids, home.downloads));
        addUserArticle(library, "7", "Doe, B, Roe, C", "Own Notes", "2021");
        // A live row whose XML file is gone: filed from its row.
        home.cacheFile("398", renumbered(fixtureBytes("ncbi/biopython__pubmed2.xml"), "398"));
        insertRowFromCache(library, home, "398");
        QVERIFY(QFile::remove(home.cacheDir + "/398.xml"));
        const ArticleRecord row = library.DB().articleInformationOfArticleIDs({pmid("398")}).at(0);
        library.updateJournalList(row.journal, "pmid", "398", row.year);
        library.updateAuthorList(library.authors(pmid("398")), "pmid", "398", row.year);
        // A removed article keeps its XML file, and must not come back.
        home.cacheArticle("399");
        insertRowFromCache(library, home, "399");
        library.DB().removeArtilce(pmid("399"));

        imported = library.library();
        QCOMPARE(filedIDs(imported), QSet<QString>({"301", "302", "303", "304", "7", "398"}));

        // File › Rebuild over the filed trees adds nothing, and files no ghost.
        QCOMPARE(library.rebuildIndexFromCache(), qsizetype(6));
        QCOMPARE(linesOf(library.library()), linesOf(imported));
        QVERIFY(library.writeToFile());
    }
    const QByteArray garbage = "not a library\n\x01\x02";
    if (unreadable)
        home.write(path, garbage);
    else
        QVERIFY(QFile::remove(path));
    panels->alerts.clear();

    PMIDLibrary library;

    QCOMPARE(linesOf(library.journalList()), linesOf(imported.journalList));
    QCOMPARE(linesOf(library.authorList()), linesOf(imported.authorList));
    QCOMPARE(fileLines(path), linesOf(imported));
    if (!unreadable) {
        QVERIFY(panels->alerts.isEmpty());
        return;
    }
    QCOMPARE(panels->alerts.size(), 1);
    const QString told = panels->alerts.first().informativeText;
    QVERIFY2(told.contains(path) && told.contains("rebuilt") && told.contains("6 articles filed"),
             qPrintable(told));
    const QStringList aside =
        QDir(home.preferenceDir).entryList({libraryDat + ".unreadable-*"}, QDir::Files);
    QCOMPARE(aside.size(), 1);
    QCOMPARE(readAll(home.preferenceDir + "/" + aside.first()), garbage);
}

void TestRebuild::damagedDatabaseIsSetAsideAndRebuilt_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("toldWhat");
    QTest::addColumn<bool>("rowsSurvive");
    QTest::newRow("random bytes") << "random"
                                  << "not a database file" << false;
    QTest::newRow("first 9,000 bytes") << "cut 9000"
                                       << "damaged or missing" << false;
    QTest::newRow("last quarter cut") << "cut 3/4"
                                      << "damaged or missing" << true;
}

void TestRebuild::damagedDatabaseIsSetAsideAndRebuilt()
{
    QFETCH(QString, damage);
    QFETCH(QString, toldWhat);
    QFETCH(bool, rowsSurvive);
    ImportHome home;
    ScriptedPanelsScope panels;
    const MarkedLibrary made = makeMarkedLibrary(home);
    const QByteArray original = readAll(home.preferenceDir + "/" + articlesDb);
    QVERIFY2(original.size() > 20 * 4096, "the library must span many pages");
    QByteArray damaged;
    if (damage == "random") {
        damaged.resize(original.size());
        QRandomGenerator(9).fillRange(reinterpret_cast<quint32*>(damaged.data()),
                                      damaged.size() / 4);
    } else if (damage == "cut 9000") {
        damaged = original.left(9000);
    } else {
        damaged = original.left(original.size() * 3 / 4);
    }
    home.write(home.preferenceDir + "/" + articlesDb, damaged);
    panels->alerts.clear();

    PMIDLibrary library;

    QCOMPARE(panels->alerts.size(), 1);
    const qsizetype survived = checkRecovered(library, home, made, damaged, panels->alerts.first());
    QCOMPARE(survived > 0, rowsSurvive);
    QVERIFY2(panels->alerts.first().informativeText.contains(toldWhat),
             qPrintable(panels->alerts.first().informativeText));
}

void TestRebuild::damageMetWhileRunningIsRebuiltAtTheNextStart()
{
    ImportHome home;
    ScriptedPanelsScope panels;
    const MarkedLibrary made = makeMarkedLibrary(home);
    // One page of rows in the middle of the table becomes garbage: the look
    // at start-up reads only the ends of the table and its indexes.
    const QString dbPath = home.preferenceDir + "/" + articlesDb;
    const int page = middleTableLeaf(dbPath);
    QByteArray damaged = readAll(dbPath);
    QVERIFY(page > 0);
    damaged.replace(qsizetype(page - 1) * pageSize, pageSize, QByteArray(pageSize, '\xff'));
    home.write(dbPath, damaged);
    panels->alerts.clear();
    {
        PMIDLibrary library;
        QVERIFY(panels->alerts.isEmpty());
        // The keys come from the indexes; reading the rows fails on the page.
        const QList<ArticleKey> keys = library.DB().allArticleIDs();
        QVERIFY(!keys.isEmpty());
        QVERIFY(library.DB().articleInformationOfArticleIDs(keys).isEmpty());
        library.DB().articleInformationOfArticleIDs(keys);
        QTRY_COMPARE(panels->alerts.size(), 1); // told once, after the read
        QVERIFY(panels->alerts.first().informativeText.contains(dbPath));
        QVERIFY(panels->alerts.first().informativeText.contains("start it again"));
    }
    QCOMPARE(readAll(dbPath), damaged);
    panels->alerts.clear();

    PMIDLibrary library;

    QCOMPARE(panels->alerts.size(), 1);
    const qsizetype survived = checkRecovered(library, home, made, damaged, panels->alerts.first());
    QVERIFY(survived > 0);
    QVERIFY(panels->alerts.first().informativeText.contains("while Olvane last ran"));
}

QTEST_GUILESS_MAIN(TestRebuild)
#include "tst_rebuild.moc"
