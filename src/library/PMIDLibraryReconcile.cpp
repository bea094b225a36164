// Bringing the index trees back in step with the store after a run that
// ended between the store's commit and the library file's write.
#include "library/PMIDLibrary.h"

#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "pubmed/PubMedXML.h"
#include "store/accessDB.h"

#include <QFileInfo>
#include <QSet>

namespace {

QSet<ArticleKey> keysFiledIn(const IndexTree& tree)
{
    QSet<ArticleKey> keys;
    for (const NameMap& names : tree)
        for (const YearMap& years : names)
            for (const QList<ArticleKey>& list : years)
                for (const ArticleKey& key : list)
                    keys.insert(key);
    return keys;
}

} // namespace

// True only when the marker path is non-empty and a file exists there; with no path set, no change
// counts as interrupted.
bool PMIDLibrary::indexChangeWasInterrupted()
{
    const QString marker = pendingMarkerPath();
    return !marker.isEmpty() && QFileInfo::exists(marker);
}

// Takes out of both trees every key the store no longer holds and files every stored article that
// neither tree holds. It then logs both counts. The pending marker is cleared only after the
// library file was written, so a failed write leaves it for the next start to reconcile again.
void PMIDLibrary::reconcileWithStore()
{
    const QList<ArticleKey> live = _DB->allArticleIDs();
    const QSet<ArticleKey> liveSet(live.cbegin(), live.cend());
    // The union of both trees: a key held by only one tree counts as filed and is not filed again.
    QSet<ArticleKey> filed = keysFiledIn(_library.journalList);
    filed.unite(keysFiledIn(_library.authorList));

    int removed = 0;
    // Removals change only the trees, not `filed`, so the check below still sees every key that
    // was filed before.
    for (const ArticleKey& key : std::as_const(filed)) {
        if (liveSet.contains(key))
            continue;
        IndexTrees::removeEverywhere(_library.journalList, key);
        IndexTrees::removeEverywhere(_library.authorList, key);
        ++removed;
    }
    // Example: the store holds A, B and C and the trees hold B and D. D is taken out (removed = 1)
    // and A and C are filed again (2).
    QList<ArticleKey> unfiled;
    for (const ArticleKey& key : live) {
        if (!filed.contains(key))
            unfiled.append(key);
    }
    fileStoredArticles(unfiled);
    Log::message(QStringLiteral("the last run ended during a change of the library: %1 keys "
                                "without an article taken out, %2 articles filed again")
                     .arg(removed)
                     .arg(unfiled.size()));
    if (writeToFile())
        clearIndexPending();
}

void PMIDLibrary::fileStoredArticles(const QList<ArticleKey>& keys)
{
    // An empty list returns before the cache folder is read or the store is queried.
    if (keys.isEmpty())
        return;
    const QString xmlDirectory = UserDefaults::standard().stringForKey(QStringLiteral("cacheDir"));
    const QString pmidType = QStringLiteral("pmid");
    for (const ArticleRecord& record : _DB->articleInformationOfArticleIDs(keys)) {
        // A PubMed article is filed as its import files it: from its XML.
        PubMedXML reader;
        // The XML is used only for a "pmid" record whose file opens from the cache folder,
        // validates and has non-empty PubMed content. Any other record, or a failed read, falls
        // back to the stored journal, year and authors.
        if (record.type == pmidType && reader.openFile(record.ID, xmlDirectory) &&
            reader.isValid() && !reader.pubmed().isEmpty()) {
            const QString year = reader.year();
            updateJournalList(reader.journal(), pmidType, record.ID, year);
            // XML without authors files the article under an empty author list.
            updateAuthorList(reader.authors().value_or(QStringList()), pmidType, record.ID, year);
            continue;
        }
        updateJournalList(record.journal, record.type, record.ID, record.year);
        updateAuthorList(accessDB::authorsArrayFromAuthorsString(record.authors), record.type,
                         record.ID, record.year);
    }
}
