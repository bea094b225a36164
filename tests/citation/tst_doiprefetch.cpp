// The DOIs read ahead by olvane-export: taken in any order, each is the one
// its own file names, and a prefetch left early stops.

#include "citation/CitationSource.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A cached PubMed file naming `doi`.
QByteArray articleFile(const QString& doi)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PubmedArticleSet>\n"
           "<PubmedArticle><MedlineCitation><PMID>1</PMID><Article><ArticleTitle>T."
           "</ArticleTitle></Article></MedlineCitation><PubmedData><ArticleIdList>"
           "<ArticleId IdType=\"doi\">" +
           doi.toUtf8() +
           "</ArticleId></ArticleIdList></PubmedData></PubmedArticle>\n"
           "</PubmedArticleSet>\n";
}

// Keys over several pieces of files: PubMed articles with a file each, but
// every seventh, which has none, and every eleventh, which is no PubMed
// article.
QList<ArticleKey> writeCache(const QString& folder, int count)
{
    QList<ArticleKey> keys;
    for (int i = 0; i < count; ++i) {
        const QString id = QString::number(1000 + i);
        keys.append(ArticleKey{i % 11 == 0 ? QStringLiteral("user") : QStringLiteral("pmid"), id});
        if (i % 7 == 0)
            continue;
        QFile file(folder + u'/' + id + u".xml");
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(articleFile(u"10.1/" + id)) != articleFile(u"10.1/" + id).size())
            return {};
    }
    return keys;
}

} // namespace

class TestDoiPrefetch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void eachDoiInAnyOrder();
    void leftEarly();
};

void TestDoiPrefetch::eachDoiInAnyOrder()
{
    QTemporaryDir cache;
    const QList<ArticleKey> keys = writeCache(cache.path(), 500);
    QCOMPARE(keys.size(), 500);
    QCOMPARE(CitationSource::doi(keys.at(1), cache.path()), "10.1/1001");

    // From the last key back, so that the first taken is read last.
    CitationSource::DoiPrefetch backwards(keys, cache.path());
    for (qsizetype i = keys.size() - 1; i >= 0; --i)
        QCOMPARE(backwards.doiAt(i), CitationSource::doi(keys.at(i), cache.path()));

    // By key, every third, then a key that was not given.
    CitationSource::DoiPrefetch byKey(keys, cache.path());
    for (qsizetype i = 0; i < keys.size(); i += 3)
        QCOMPARE(byKey.doi(keys.at(i)), CitationSource::doi(keys.at(i), cache.path()));
    QFile extra(cache.filePath("77.xml"));
    QVERIFY(extra.open(QIODevice::WriteOnly));
    extra.write(articleFile(QStringLiteral("10.1/77")));
    extra.close();
    QCOMPARE(byKey.doi(ArticleKey{QStringLiteral("pmid"), QStringLiteral("77")}), "10.1/77");
}

void TestDoiPrefetch::leftEarly()
{
    QTemporaryDir cache;
    const QList<ArticleKey> keys = writeCache(cache.path(), 2000);
    QCOMPARE(keys.size(), 2000);
    {
        CitationSource::DoiPrefetch prefetch(keys, cache.path());
        QCOMPARE(prefetch.doiAt(1), "10.1/1001");
    } // gone long before its files are read: returns without reading them
    CitationSource::DoiPrefetch none({}, cache.path());
    QCOMPARE(none.doi(keys.at(1)), "10.1/1001");
}

QTEST_GUILESS_MAIN(TestDoiPrefetch)
#include "tst_doiprefetch.moc"
