// Rebuilding the author and journal trees from the store and the cache
// folder: File › Rebuild, and a start whose library file could not be read.
#include "library/PMIDLibrary.h"

#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "pubmed/PubMedXML.h"
#include "store/accessDB.h"

namespace {

const QString pmidType = QStringLiteral("pmid");

// Reads the article's cached XML file as the import does; false when it is
// missing or no PubMed record.
bool readCached(PubMedXML& reader, const QString& pmid, const QString& cacheDir)
{
    return !cacheDir.isEmpty() && reader.openFile(pmid, cacheDir) && reader.isValid() &&
           !reader.pubmed().isEmpty();
}

} // namespace

qsizetype
PMIDLibrary::rebuildIndexFromCache(const std::function<void(const ArticleKey&)>& onArticle)
{
    const QString cacheDir = UserDefaults::standard().stringForKey(QStringLiteral("cacheDir"));
    // Only articles with a live row: a removed article keeps its XML file,
    // and filing it would leave a key that names no article.
    const QList<accessDB::IndexFields> articles = _DB->liveArticleIndexFields();
    qsizetype fromRows = 0;
    for (const accessDB::IndexFields& article : articles) {
        const ArticleKey& key = article.key;
        if (onArticle)
            onArticle(key);
        PubMedXML reader;
        if (key.type == pmidType && readCached(reader, key.ID, cacheDir)) {
            const QString year = reader.year();
            updateJournalList(reader.journal(), key.type, key.ID, year);
            updateAuthorList(reader.authors().value_or(QStringList()), key.type, key.ID, year);
            continue;
        }
        ++fromRows;
        updateJournalList(article.journal, key.type, key.ID, article.year);
        updateAuthorList(accessDB::authorsArrayFromAuthorsString(article.authors), key.type, key.ID,
                         article.year);
    }
    if (!articles.isEmpty())
        Log::message(
            QStringLiteral("author and journal lists rebuilt: %1 articles filed, %2 of them "
                           "from the database without a cached PubMed record")
                .arg(articles.size())
                .arg(fromRows));
    return articles.size();
}
