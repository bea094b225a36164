// The store opened for reading only, as a program beside a running Olvane
// opens it, and the abstracts of many articles at once.

#include "FolderState.h"
#include "StoreTestSupport.h"
#include "TempHome.h"
#include "store/accessDB.h"

#include <QFile>
#include <QTest>

namespace {

UserArticleEntry withAbstract(int n, const QString& type, const QString& id,
                              const QString& abstract)
{
    UserArticleEntry entry = userEntry(n, type, id);
    entry.abstract = abstract;
    return entry;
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

QTEST_GUILESS_MAIN(StoreReadingTest)
#include "tst_storereading.moc"
