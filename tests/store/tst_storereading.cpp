// The store opened for reading only, as a program beside a running Olvane
// opens it, the abstracts of many articles at once, and every live article
// read in one pass in the order a search of all their keys gives.

#include "FolderState.h"
#include "StoreTestSupport.h"
#include "TempHome.h"
#include "store/accessDB.h"

#include <QFile>
#include <QTest>

#include <algorithm>

namespace {

UserArticleEntry withAbstract(int n, const QString& type, const QString& id,
                              const QString& abstract)
{
    UserArticleEntry entry = userEntry(n, type, id);
    entry.abstract = abstract;
    return entry;
}

// A row of articles written as given, as an old or damaged library may hold
// it; the columns not named stay NULL.
void insertRow(SQLiteDatabase& db, const QString& columns, const QString& values)
{
    QVERIFY2(db.run(QStringLiteral("INSERT INTO articles (%1) VALUES (%2)").arg(columns, values)),
             qPrintable(db.lastError()));
}

// A library of 60 articles in which every column holds few distinct values,
// stored in an order no column follows, so that each order has runs of
// equal values, and rows removed among them.
void fillWithEqualValues(const QString& dir)
{
    {
        accessDB store(dir);
    } // the table and its indexes
    SQLiteDatabase db(dir + QStringLiteral("/articles.db"));
    QVERIFY(db.open());
    const QString columns = QStringLiteral("OlvaneID, mark, author, title, journal, year, volume, "
                                           "number, pages, idtype, id, filepath, memo, "
                                           "submitdate, lastaccess, abstract");
    QVERIFY(db.run(QStringLiteral("BEGIN"))); // one commit
    for (int i = 0; i < 60; ++i) {
        const int n = (i * 37) % 60; // a shuffle of 0..59
        const QString id = n % 7 == 0 ? QStringLiteral("'x%1'").arg(n) : QString::number(n);
        insertRow(db, columns,
                  QStringLiteral("%1, '%2', '%3', 'Title %4.', '%5', %6, '%7', %8, '%9', '%10', "
                                 "%11, 'none', '%12', '2024-01-0%13', '2024-02-0%14', '%15'")
                      .arg(n % 5)
                      .arg(QStringList{"unread", "read", "flag", "unread"}.at(n % 4))
                      .arg(QStringList{"Smith, J", "Doe, A", "Roe, B"}.at(n % 3))
                      .arg(n % 4)
                      .arg(QStringList{"J One", "J Two"}.at(n % 2))
                      .arg(2000 + n % 3)
                      .arg(n % 6)
                      .arg(n % 2)
                      .arg(n % 4 + 1)
                      .arg(n % 3 ? QStringLiteral("pmid") : QStringLiteral("User"))
                      .arg(id)
                      .arg(n % 2 ? QStringLiteral("memo") : QString())
                      .arg(n % 3 + 1)
                      .arg(n % 4 + 1)
                      .arg(n % 5 ? QStringLiteral("Abstract %1.").arg(n % 8) : QString()));
    }
    QVERIFY(db.run(QStringLiteral("UPDATE articles SET idtype = 'deleted_' || idtype "
                                  "WHERE OlvaneID = 0 AND year = 2001")));
    QVERIFY(db.run(QStringLiteral("COMMIT")));
}

} // namespace

class StoreReadingTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsWithoutWriting();
    void refusesWhatItCannotRead_data();
    void refusesWhatItCannotRead();
    void abstractsOfManyKeys();
    void libraryPassInSearchOrder_data();
    void libraryPassInSearchOrder();
    void libraryPassOnlyWhereItAgrees_data();
    void libraryPassOnlyWhereItAgrees();
    void liveKeysAsTheTableHoldsThem_data();
    void liveKeysAsTheTableHoldsThem();
};

void StoreReadingTest::readsWithoutWriting()
{
    TempHome home;
    const QString dir = makePreferenceDir(home);
    {
        accessDB store(dir);
        store.insertUserArticleIntoDB(withAbstract(1, "User", "1", "First."));
        store.insertUserArticleIntoDB(withAbstract(2, "pmid", "22", "Second."));
    }
    const auto before = folderState(dir);

    QString why;
    const auto reader = accessDB::openForReading(dir, &why);
    QVERIFY2(reader, qPrintable(why));
    QCOMPARE(reader->numberOfAllArticles(), 2);
    QCOMPARE(reader->abstract({"pmid", "22"}), "Second.");
    // Every write fails and leaves the file as it was.
    reader->setTitle("Changed", {"User", "1"});
    QVERIFY(!reader->removeArtilce({"User", "1"}));
    reader->open();
    reader->insertUserArticleIntoDB(userEntry(3, "User", "3"));
    QVERIFY(!reader->close());
    QCOMPARE(reader->numberOfAllArticles(), 2);
    QCOMPARE(folderState(dir), before);
}

void StoreReadingTest::refusesWhatItCannotRead_data()
{
    QTest::addColumn<QByteArray>("bytes"); // null: no file
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << QByteArray() << "no such file";
    QTest::newRow("SQLite 2") << QByteArray("** This file contains an SQLite 2.1 database **\0rest",
                                            53)
                              << "SQLite 2";
    QTest::newRow("not a database") << QByteArray(4096, 'x') << "not a database";
    QTest::newRow("empty") << QByteArray("") << "no such table";
}

void StoreReadingTest::refusesWhatItCannotRead()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    TempHome home;
    const QString dir = makePreferenceDir(home);
    if (!bytes.isNull())
        home.writeFile("Documents/Olvane/articles.db", bytes);
    const auto before = folderState(dir);

    QString why;
    QVERIFY(!accessDB::openForReading(dir, &why));
    QVERIFY2(why.contains(reason), qPrintable(why));
    // Neither created nor moved aside nor noted.
    QCOMPARE(folderState(dir), before);
}

void StoreReadingTest::abstractsOfManyKeys()
{
    TempHome home;
    accessDB store(makePreferenceDir(home));
    store.open();
    for (int n = 1; n <= 3000; ++n)
        store.insertUserArticleIntoDB(withAbstract(n, n % 2 ? "pmid" : "User", QString::number(n),
                                                   "Abstract " + QString::number(n)));
    store.insertUserArticleIntoDB(withAbstract(5000, "pmid", "5000", ""));
    QVERIFY(store.close());
    QVERIFY(store.removeArtilce({"pmid", "3"}));

    // Any order, repeated keys, keys of no live article, a short list and a
    // long one: each as abstract() reads it.
    const QList<QList<ArticleKey>> lists{
        {{"pmid", "5"},
         {"User", "2"},
         {"pmid", "5"},
         {"pmid", "2"},
         {"pmid", "3"},
         {"pmid", "5000"},
         {"User", "x"}},
        {},
    };
    QList<ArticleKey> many;
    for (int n = 2999; n >= 1; n -= 2)
        many.append({n % 2 ? "pmid" : "User", QString::number(n)});
    for (const QList<ArticleKey>& keys : lists + QList<QList<ArticleKey>>{many}) {
        QStringList expected;
        for (const ArticleKey& key : keys)
            expected.append(store.abstract(key));
        QCOMPARE(store.abstracts(keys), expected);
    }
    QCOMPARE(store.abstracts(lists.first()).mid(0, 5),
             (QStringList{"Abstract 5", "Abstract 2", "Abstract 5", "", ""}));
}

void StoreReadingTest::libraryPassInSearchOrder_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("direction");
    // Every column, indexed ones (whose order the search may take from the
    // index) among them; a column or direction of no other text.
    for (const QString& column : articleColumns + QStringList{"submitDate", "nocolumn"}) {
        for (const char* direction : {"ASC", "DESC"})
            QTest::newRow(qPrintable(column + u' ' + direction)) << column << QString(direction);
    }
    QTest::newRow("sideways") << "title"
                              << "SIDEWAYS";
}

void StoreReadingTest::libraryPassInSearchOrder()
{
    QFETCH(QString, column);
    QFETCH(QString, direction);
    TempHome home;
    const QString dir = makePreferenceDir(home);
    fillWithEqualValues(dir);
    const auto store = accessDB::openForReading(dir);
    QVERIFY(store);

    QList<ArticleRecord> searched;
    store->setRecieverOfArticles([&](QList<ArticleRecord>& batch) { searched += batch; });
    store->searchFromIDs(store->allArticleIDs(), {column}, direction);
    QList<ArticleKey> searchedKeys;
    for (const ArticleRecord& record : std::as_const(searched))
        searchedKeys.append(record.key());

    const accessDB::LiveKeys live = store->liveKeys();
    QCOMPARE(live.keys, store->allArticleIDs());
    QVERIFY(live.plain);
    for (const bool withAbstracts : {true, false}) {
        QList<ArticleRecord> passed;
        QStringList abstracts;
        QList<ArticleKey> keysAtIndex; // the live key at each article's index
        const auto pass = store->forEachLiveArticle(
            live, {column}, direction, withAbstracts,
            [&](ArticleRecord& record, QString& abstract, qsizetype keyIndex) {
                passed.append(record);
                abstracts.append(abstract);
                keysAtIndex.append(live.keys.value(keyIndex));
            });
        QCOMPARE(pass, accessDB::LibraryPass::Read);
        QCOMPARE(passed, searched);
        QCOMPARE(keysAtIndex, searchedKeys);
        QCOMPARE(abstracts,
                 withAbstracts ? store->abstracts(searchedKeys) : QStringList(searched.size(), ""));
    }
    if (column != "nocolumn" && direction != "SIDEWAYS")
        QCOMPARE(searched.size(), 56);
}

void StoreReadingTest::libraryPassOnlyWhereItAgrees_data()
{
    QTest::addColumn<QString>("columns");
    QTest::addColumn<QString>("values"); // of a row added to the library
    QTest::addColumn<int>("removed");    // live rows removed then
    QTest::addColumn<bool>("plain");
    QTest::addColumn<bool>("withAbstracts"); // a pass with the abstracts is suitable
    QTest::addColumn<bool>("without");       // and one without

    QTest::newRow("as it is") << ""
                              << "" << 0 << true << true << true;
    // abstract() reads a shared key's first row for both.
    QTest::newRow("a key of two rows") << "OlvaneID, idtype, id, abstract"
                                       << "9, 'pmid', 1, 'Another.'" << 0 << true << false << true;
    // Keys read back from these name no row: the search leaves the row out.
    QTest::newRow("no ID") << "OlvaneID, idtype, abstract"
                           << "9, 'pmid', 'None.'" << 0 << false << false << false;
    QTest::newRow("a blob ID") << "OlvaneID, idtype, id"
                               << "9, 'pmid', X'3132'" << 0 << false << false << false;
    QTest::newRow("a blob type") << "OlvaneID, idtype, id"
                                 << "9, X'706D6964', 77" << 0 << false << false << false;
    QTest::newRow("a real ID") << "OlvaneID, idtype, id"
                               << "9, 'pmid', 1.5" << 0 << false << false << false;
    // So few keys among the rows that the search looks them up one by one.
    QTest::newRow("most rows removed") << ""
                                       << "" << 44 << true << false << false;
    QTest::newRow("many rows removed") << ""
                                       << "" << 40 << true << true << true;
}

void StoreReadingTest::libraryPassOnlyWhereItAgrees()
{
    QFETCH(QString, columns);
    QFETCH(QString, values);
    QFETCH(int, removed);
    QFETCH(bool, plain);
    QFETCH(bool, withAbstracts);
    QFETCH(bool, without);
    TempHome home;
    const QString dir = makePreferenceDir(home);
    fillWithEqualValues(dir);
    {
        SQLiteDatabase db(dir + QStringLiteral("/articles.db"));
        QVERIFY(db.open());
        if (!columns.isEmpty())
            insertRow(db, columns, values);
        QVERIFY(db.run(QStringLiteral("UPDATE articles SET idtype = 'deleted_' || idtype "
                                      "WHERE rowid IN (SELECT rowid FROM articles WHERE NOT "
                                      "idtype LIKE 'delete%' ORDER BY rowid LIMIT %1)")
                           .arg(removed)));
    }
    const auto store = accessDB::openForReading(dir);
    QVERIFY(store);
    const accessDB::LiveKeys live = store->liveKeys();
    QCOMPARE(live.plain, plain);

    QList<ArticleRecord> searched;
    store->setRecieverOfArticles([&](QList<ArticleRecord>& batch) { searched += batch; });
    store->searchFromIDs(live.keys, {"title"}, "DESC");
    for (const bool abstracts : {true, false}) {
        QList<ArticleRecord> passed;
        const auto pass = store->forEachLiveArticle(
            live, {"title"}, "DESC", abstracts,
            [&](ArticleRecord& record, QString&, qsizetype) { passed.append(record); });
        const bool suitable = abstracts ? withAbstracts : without;
        QCOMPARE(pass, suitable ? accessDB::LibraryPass::Read : accessDB::LibraryPass::NotSuitable);
        // Where it is suitable the pass gives what the search gives.
        QCOMPARE(passed, suitable ? searched : QList<ArticleRecord>());
    }
}

void StoreReadingTest::liveKeysAsTheTableHoldsThem_data()
{
    QTest::addColumn<QString>("columns");
    QTest::addColumn<QString>("values"); // of a row added to the library
    QTest::addColumn<bool>("plain");

    QTest::newRow("as it is") << ""
                              << "" << true;
    QTest::newRow("no ID") << "OlvaneID, idtype, abstract"
                           << "9, 'pmid', 'None.'" << false;
    QTest::newRow("a blob ID") << "OlvaneID, idtype, id"
                               << "9, 'pmid', X'3132'" << false;
    QTest::newRow("a blob type") << "OlvaneID, idtype, id"
                                 << "9, X'706D6964', 77" << false;
    QTest::newRow("a real ID") << "OlvaneID, idtype, id"
                               << "9, 'pmid', 1.5" << false;
    // Only the live rows count.
    QTest::newRow("a removed blob ID") << "OlvaneID, idtype, id"
                                       << "9, 'deleted_pmid', X'3132'" << true;
    QTest::newRow("removed in capitals") << "OlvaneID, idtype, id"
                                         << "9, 'DELETED_pmid', 78" << true;
    QTest::newRow("a key of two rows") << "OlvaneID, idtype, id"
                                       << "9, 'pmid', 1" << true;
}

// The live keys in the order of their rows, with or without the indexes on
// the ID and its type (an old library may lack them, and the keys are then
// read from the table).
void StoreReadingTest::liveKeysAsTheTableHoldsThem()
{
    QFETCH(QString, columns);
    QFETCH(QString, values);
    QFETCH(bool, plain);
    for (const bool indexed : {true, false}) {
        TempHome home;
        const QString dir = makePreferenceDir(home);
        fillWithEqualValues(dir);
        QList<ArticleKey> expected;
        {
            SQLiteDatabase db(dir + QStringLiteral("/articles.db"));
            QVERIFY(db.open());
            if (!columns.isEmpty())
                insertRow(db, columns, values);
            // A row added after some others were removed lands in a gap.
            QVERIFY(db.run(QStringLiteral("DELETE FROM articles WHERE rowid IN (3, 4, 20)")));
            if (!indexed) {
                QVERIFY(db.run(QStringLiteral("DROP INDEX id_Index")));
                QVERIFY(db.run(QStringLiteral("DROP INDEX idtype_Index")));
            }
            QVERIFY(db.forEachRow(QStringLiteral("SELECT idtype, id FROM articles NOT INDEXED "
                                                 "WHERE NOT idtype LIKE 'delete%' ORDER BY rowid"),
                                  {}, [&](const ResultRow& row) {
                                      expected.append(ArticleKey{row.cell(0), row.cell(1)});
                                  }));
        }
        const auto store = accessDB::openForReading(dir);
        QVERIFY(store);
        const accessDB::LiveKeys live = store->liveKeys();
        QCOMPARE(live.keys, expected);
        QCOMPARE(live.plain, plain);
        QCOMPARE(live.rowids.size(), expected.size());
        QVERIFY(std::is_sorted(live.rowids.cbegin(), live.rowids.cend()));
    }
}

QTEST_GUILESS_MAIN(StoreReadingTest)
#include "tst_storereading.moc"
