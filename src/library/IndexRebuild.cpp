// Rebuilding the author and journal trees from the store and the cache
// folder: File › Rebuild, a start whose library file could not be read, and a
// start after a run that ended between the store's commit and the library
// file's write.
#include "library/PMIDLibrary.h"

#include "platform/Log.h"
#include "platform/Settings.h"
#include "pubmed/PubMedXML.h"
#include "store/accessDB.h"

#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace {

const QString pmidType = QStringLiteral("pmid");

// What a PubMed article is filed under, read from its cached XML file.
struct CachedFields
{
    bool read = false; // false: the file is missing or no PubMed record
    QString journal;
    QString year;
    QStringList authors;
};

// Reads the cached XML file of every PubMed article among `articles`, each
// once, on every core: reading them is most of a rebuild's time. The reader
// is pure, so each thread uses its own.
QList<CachedFields> readCachedFields(const QList<accessDB::IndexFields>& articles,
                                     const QString& cacheDir)
{
    QList<CachedFields> fields(articles.size());
    if (cacheDir.isEmpty())
        return fields;
    CachedFields* const out = fields.data(); // detached here, before the threads share it
    std::atomic<qsizetype> next{0};
    const auto work = [&] {
        for (qsizetype at = next++; at < articles.size(); at = next++) {
            const ArticleKey& key = articles.at(at).key;
            PubMedXML reader;
            if (key.type != pmidType || !reader.openFile(key.ID, cacheDir) || !reader.isValid() ||
                reader.pubmed().isEmpty())
                continue;
            out[at] = CachedFields{true, reader.journal(), reader.year(),
                                   reader.authors().value_or(QStringList())};
        }
    };
    const unsigned helpers = std::clamp(std::thread::hardware_concurrency(), 1u, 8u) - 1;
    std::vector<std::jthread> pool;
    for (unsigned n = 0; n < helpers; ++n)
        pool.emplace_back(work);
    work();
    return fields; // after the pool has joined
}

// Files `articles` in both trees of `library`: a PubMed article as the
// import files it, from its cached XML; any other article, and one whose XML
// file is missing or unreadable, from its row. Answers how many were filed
// from their rows.
qsizetype fileArticles(PMIDLibrary& library, const QList<accessDB::IndexFields>& articles,
                       const std::function<void(const ArticleKey&)>& onArticle)
{
    const QString cacheDir = Settings::cacheDir.read();
    const QList<CachedFields> cached = readCachedFields(articles, cacheDir);
    qsizetype fromRows = 0;
    for (qsizetype at = 0; at < articles.size(); ++at) {
        const accessDB::IndexFields& article = articles.at(at);
        const ArticleKey& key = article.key;
        if (onArticle)
            onArticle(key);
        if (const CachedFields& fromXML = cached.at(at); fromXML.read) {
            library.updateJournalList(fromXML.journal, key.type, key.ID, fromXML.year);
            library.updateAuthorList(fromXML.authors, key.type, key.ID, fromXML.year);
            continue;
        }
        ++fromRows;
        library.updateJournalList(article.journal, key.type, key.ID, article.year);
        library.updateAuthorList(accessDB::authorsArrayFromAuthorsString(article.authors), key.type,
                                 key.ID, article.year);
    }
    return fromRows;
}

} // namespace

qsizetype
PMIDLibrary::rebuildIndexFromCache(const std::function<void(const ArticleKey&)>& onArticle)
{
    // Only articles with a live row: a removed article keeps its XML file,
    // and filing it would leave a key that names no article.
    const QList<accessDB::IndexFields> articles = _DB->liveArticleIndexFields();
    const qsizetype fromRows = fileArticles(*this, articles, onArticle);
    if (!articles.isEmpty())
        Log::message(
            QStringLiteral("author and journal lists rebuilt: %1 articles filed, %2 of them "
                           "from the database without a cached PubMed record")
                .arg(articles.size())
                .arg(fromRows));
    return articles.size();
}

bool PMIDLibrary::indexChangeWasInterrupted()
{
    const QString marker = pendingMarkerPath();
    return !marker.isEmpty() && QFileInfo::exists(marker);
}

void PMIDLibrary::reconcileWithStore()
{
    const QList<accessDB::IndexFields> live = _DB->liveArticleIndexFields();
    QSet<ArticleKey> liveKeys;
    liveKeys.reserve(live.size());
    for (const accessDB::IndexFields& article : live)
        liveKeys.insert(article.key);
    QSet<ArticleKey> filed = IndexTrees::keysFiled(_library.journalList);
    filed.unite(IndexTrees::keysFiled(_library.authorList));

    qsizetype removed = 0;
    for (const ArticleKey& key : std::as_const(filed)) {
        if (liveKeys.contains(key))
            continue;
        IndexTrees::removeEverywhere(_library.journalList, key);
        IndexTrees::removeEverywhere(_library.authorList, key);
        ++removed;
    }
    QList<accessDB::IndexFields> unfiled;
    for (const accessDB::IndexFields& article : live) {
        if (!filed.contains(article.key))
            unfiled.append(article);
    }
    fileArticles(*this, unfiled, {});
    Log::message(QStringLiteral("the last run ended during a change of the library: %1 keys "
                                "without an article taken out, %2 articles filed again")
                     .arg(removed)
                     .arg(unfiled.size()));
    if (writeToFile())
        clearIndexPending();
}
