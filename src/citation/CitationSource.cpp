#include "citation/CitationSource.h"

#include "pubmed/ArticleDoi.h"
#include "store/accessDB.h"

#include <algorithm>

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

DoiPrefetch::DoiPrefetch(QList<ArticleKey> keys, const QString& cacheDir)
    : keys(std::move(keys)), cacheDir(cacheDir), dois(this->keys.size())
{
    // Each thread reads its share of the files into its share of the list,
    // which is never resized while they run.
    QString* const slots = dois.data();
    const qsizetype share = (this->keys.size() + readerThreads - 1) / readerThreads;
    for (qsizetype first = 0; first < this->keys.size(); first += share) {
        const qsizetype end = std::min(first + share, this->keys.size());
        readers.emplace_back([this, slots, first, end] {
            ArticleDoi::FolderReader folder(this->cacheDir);
            for (qsizetype i = first; i < end; ++i) {
                const ArticleKey& key = this->keys.at(i);
                const QString doi = key.type == u"pmid" && !key.ID.isEmpty()
                                        ? folder.doiOfArticleFile(key.ID)
                                        : QString();
                slots[i] = doi.isNull() ? QStringLiteral("") : doi;
            }
        });
    }
}

DoiPrefetch::~DoiPrefetch()
{
    waitForReaders();
}

void DoiPrefetch::waitForReaders()
{
    for (std::thread& reader : readers)
        reader.join();
    readers.clear();
}

QString DoiPrefetch::doi(const ArticleKey& key)
{
    waitForReaders();
    if (key.type != u"pmid")
        return QStringLiteral("");
    if (positions.isEmpty()) {
        positions.reserve(keys.size());
        for (qsizetype i = keys.size() - 1; i >= 0; --i)
            positions.insert(keys.at(i), i); // the first of a repeated key
    }
    const auto found = positions.constFind(key);
    return found != positions.cend() ? dois.at(*found) : CitationSource::doi(key, cacheDir);
}

QString DoiPrefetch::doiAt(qsizetype index)
{
    waitForReaders();
    return dois.at(index);
}

} // namespace CitationSource
