// The abstracts of a long list read ahead on threads of their own: taken in
// pieces, in the list's order, the same as the store gives them.

#include "TempHome.h"
#include "citation/AbstractPrefetch.h"
#include "store/accessDB.h"

#include <QDir>
#include <QtTest>

class TestAbstractPrefetch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void piecesInOrder_data();
    void piecesInOrder();
    void stoppedBeforeTheEnd();
    void noDatabase();

private:
    QString library(TempHome& home, int articles);
};

QString TestAbstractPrefetch::library(TempHome& home, int articles)
{
    const QString dir = home.defaultPreferenceDir();
    QDir().mkpath(dir);
    accessDB store(dir);
    store.open();
    for (int n = 1; n <= articles; ++n) {
        UserArticleEntry entry;
        entry.uniqueID = QString::number(n);
        entry.type = QStringLiteral("User");
        entry.id = QString::number(n);
        entry.abstract = QStringLiteral("Abstract %1.").arg(n);
        store.insertUserArticleIntoDB(entry);
    }
    if (!store.close())
        qFatal("cannot write the test library");
    return dir;
}

void TestAbstractPrefetch::piecesInOrder_data()
{
    QTest::addColumn<int>("pieceSize");
    QTest::newRow("one key each") << 1;
    QTest::newRow("uneven pieces") << 7;
    QTest::newRow("one piece") << 500;
}

void TestAbstractPrefetch::piecesInOrder()
{
    QFETCH(int, pieceSize);
    TempHome home;
    const QString dir = library(home, 100);
    // Out of the store's order, with a key it does not hold.
    QList<ArticleKey> keys;
    for (int n = 100; n >= 1; n -= 3)
        keys.append({"User", QString::number(n)});
    keys.insert(5, {"User", "none"});

    AbstractPrefetch prefetch(dir, keys, pieceSize);
    QStringList read;
    while (read.size() < keys.size()) {
        const auto piece = prefetch.next();
        QVERIFY(piece);
        QCOMPARE(piece->size(), std::min<qsizetype>(pieceSize, keys.size() - read.size()));
        read += *piece;
    }
    QVERIFY(!prefetch.next());
    accessDB store(dir);
    QCOMPARE(read, store.abstracts(keys));
    QCOMPARE(read.at(5), QString());
    QCOMPARE(read.first(), "Abstract 100.");
}

// The writer may stop early (a failed write): the threads end with it.
void TestAbstractPrefetch::stoppedBeforeTheEnd()
{
    TempHome home;
    const QString dir = library(home, 300);
    QList<ArticleKey> keys;
    for (int n = 1; n <= 300; ++n)
        keys.append({"User", QString::number(n)});
    AbstractPrefetch prefetch(dir, keys, 2);
    QCOMPARE(prefetch.next(), std::optional(QStringList{"Abstract 1.", "Abstract 2."}));
}

void TestAbstractPrefetch::noDatabase()
{
    TempHome home;
    AbstractPrefetch prefetch(home.defaultPreferenceDir(), {{"User", "1"}}, 10);
    QVERIFY(!prefetch.next());
    QVERIFY(!QFile::exists(home.defaultPreferenceDir() + "/articles.db"));
}

QTEST_GUILESS_MAIN(TestAbstractPrefetch)
#include "tst_abstractprefetch.moc"
