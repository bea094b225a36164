/*
 * Gathers what exports need beyond the stored record: abstracts from the store, and DOIs from the
 * cached PubMed files. records() fetches both for a whole list at once. DoiPrefetch instead reads
 * DOIs on background threads in pieces of keys. Each thread takes the next piece number from a
 * shared counter and flags that piece once it is read, and doi() waits only for the piece that
 * holds the asked key.
 */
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
    // A missing DOI is returned as empty rather than null, like the empty default that records
    // start with.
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
        // Relies on the store giving one abstract per key, in key order, since abstracts.at(i) is
        // read for each citation.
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
    // Rounds up, so a short last piece counts. No keys gives no pieces and no threads.
    const qsizetype pieces = (this->keys.size() + pieceSize - 1) / pieceSize;
    pieceRead = std::make_unique<std::atomic<bool>[]>(size_t(pieces));
    // `dois` is never resized while the threads run, and each writes only
    // the places of the pieces it took.
    QString* const slots = dois.data();
    // No more threads are started than there are pieces.
    for (qsizetype reader = 0; reader < std::min(readerThreads, pieces); ++reader)
        readers.emplace_back([this, slots] { readPieces(slots); });
}

DoiPrefetch::~DoiPrefetch()
{
    stopping = true;
    for (std::thread& reader : readers)
        reader.join();
}

void DoiPrefetch::readPieces(QString* slots)
{
    ArticleDoi::FolderReader folder(cacheDir);
    // The loop ends once the counter passes the last piece, or once stopping is set.
    for (qsizetype piece = nextPiece++; piece * pieceSize < keys.size() && !stopping;
         piece = nextPiece++) {
        const qsizetype end = std::min((piece + 1) * pieceSize, keys.size());
        for (qsizetype i = piece * pieceSize; i < end; ++i) {
            const ArticleKey& key = keys.at(i);
            const QString doi = key.type == u"pmid" && !key.ID.isEmpty()
                                    ? folder.doiOfArticleFile(key.ID)
                                    : QString();
            slots[i] = doi.isNull() ? QStringLiteral("") : doi;
        }
        // The release store pairs with the acquire wait in waitForPiece, so the slots written
        // above are visible to the thread that reads dois.
        pieceRead[size_t(piece)].store(true, std::memory_order_release);
        pieceRead[size_t(piece)].notify_all();
    }
}

void DoiPrefetch::waitForPiece(qsizetype piece)
{
    // wait() returns once the value is no longer false.
    pieceRead[size_t(piece)].wait(false, std::memory_order_acquire);
}

QString DoiPrefetch::doi(const ArticleKey& key)
{
    if (key.type != u"pmid")
        return QStringLiteral("");
    if (positions.isEmpty()) {
        positions.reserve(keys.size());
        // Filled backwards, so for a repeated key the earliest index is inserted last and wins.
        for (qsizetype i = keys.size() - 1; i >= 0; --i)
            positions.insert(keys.at(i), i); // the first of a repeated key
    }
    const auto found = positions.constFind(key);
    // A key missing from the prefetch list is read straight from the cache, on the calling thread.
    return found != positions.cend() ? doiAt(*found) : CitationSource::doi(key, cacheDir);
}

QString DoiPrefetch::doiAt(qsizetype index)
{
    // Blocks until the thread holding piece index / pieceSize has flagged it.
    waitForPiece(index / pieceSize);
    return dois.at(index);
}

} // namespace CitationSource
