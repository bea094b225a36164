#include "citation/CitationSource.h"

#include "pubmed/ArticleDoi.h"
#include "store/accessDB.h"

namespace CitationSource {

QString doi(const ArticleKey& key, const QString& cacheDir)
{
    if (key.type != u"pmid" || key.ID.isEmpty() || key.ID.contains(u'/'))
        return QStringLiteral("");
    const QString doi = ArticleDoi::doiOfArticleFile(key.ID, cacheDir);
    return doi.isNull() ? QStringLiteral("") : doi;
}

QList<CitationRecord> records(const QList<ArticleRecord>& articles, accessDB& store,
                              const QString& cacheDir, CitationNeeds needs)
{
    QList<CitationRecord> citations;
    citations.reserve(articles.size());
    QList<ArticleKey> keys;
    keys.reserve(articles.size());
    for (const ArticleRecord& article : articles) {
        citations.append(CitationRecord{article, QStringLiteral(""), QStringLiteral("")});
        keys.append(article.key());
    }
    if (needs.abstract) {
        const QStringList abstracts = store.abstracts(keys);
        for (qsizetype i = 0; i < citations.size(); ++i)
            citations[i].abstract = abstracts.at(i);
    }
    if (needs.doi) {
        for (CitationRecord& citation : citations)
            citation.doi = doi(citation.article.key(), cacheDir);
    }
    return citations;
}

DoiPrefetch::DoiPrefetch(const QList<ArticleKey>& keys, const QString& cacheDir)
    : cacheDir(cacheDir)
{
    // Each thread reads its share of the files.
    const qsizetype share = (keys.size() + readerThreads - 1) / readerThreads;
    for (qsizetype first = 0; first < keys.size(); first += share) {
        readings.push_back(
            std::async(std::launch::async, [part = keys.mid(first, share), cacheDir] {
                ArticleDoi::FolderReader folder(cacheDir);
                QHash<QString, QString> found;
                found.reserve(part.size());
                for (const ArticleKey& key : part) {
                    if (key.type != u"pmid" || key.ID.isEmpty())
                        continue;
                    const QString doi = folder.doiOfArticleFile(key.ID);
                    found.insert(key.ID, doi.isNull() ? QStringLiteral("") : doi);
                }
                return found;
            }));
    }
}

DoiPrefetch::~DoiPrefetch() = default; // waits for the thread

QString DoiPrefetch::doi(const ArticleKey& key)
{
    if (!done) {
        for (std::future<QHash<QString, QString>>& reading : readings)
            dois.insert(reading.get());
        done = true;
    }
    if (key.type != u"pmid")
        return QStringLiteral("");
    const auto found = dois.constFind(key.ID);
    return found != dois.cend() ? *found : CitationSource::doi(key, cacheDir);
}

} // namespace CitationSource
