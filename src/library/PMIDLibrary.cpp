/*
 * Owns the article store and the in-memory library record, and keeps the journal and author trees
 * in step with the store's rows. The constructor opens the store, recovering it when damaged, then
 * loads the library file and reconciles it after an interrupted change, or else converts a legacy
 * library or rebuilds the trees from the store. Each change that touches both store and trees
 * brackets the commit with a pending marker beside the library file: created before the rows
 * change, removed only once the trees are written, so a start that finds it reconciles. Imports
 * record what they file, so a failed commit can take it back out.
 */
#include "library/PMIDLibrary.h"

#include "library/LegacyLibraries.h"
#include "library/LibraryFile.h"
#include "library/StoredFiles.h"
#include "platform/Log.h"
#include "platform/Settings.h"
#include "store/DatabaseRecovery.h"
#include "store/accessDB.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace {

// The second text is the fresh start reported when the file is set aside; load() replaces it when
// a rebuild filed articles.
const StoredFiles::Part libraryPart{QStringLiteral("library file"),
                                    QStringLiteral("an empty library")};

// A year list of the old file with every PMID turned into a "pmid" key.
QList<ArticleKey> convertedKeys(const QVariant& oldYear)
{
    QList<ArticleKey> keys;
    for (const QVariant& value : oldYear.toList()) {
        // Values that pmidText turns down are dropped, not kept as empty keys.
        if (const auto pmid = LegacyLibraries::pmidText(value))
            keys.append(ArticleKey{QStringLiteral("pmid"), *pmid});
    }
    return keys;
}

// year -> [PMID] of the old file.
YearMap convertedYears(const QVariant& oldYears)
{
    YearMap years;
    const QVariantMap map = LegacyLibraries::mapOf(oldYears);
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        // Only list values become years; any other value under a year is skipped.
        if (LegacyLibraries::isList(it.value()))
            years.insert(it.key(), convertedKeys(it.value()));
    }
    return years;
}

} // namespace

PMIDLibrary::PMIDLibrary()
{
    // The store comes first: loading, reconciling and rebuilding below all read its rows.
    _DB = std::make_unique<accessDB>(Settings::preferenceDir.read());
    if (_DB->damage())
        DatabaseRecovery::recover(*_DB, Settings::cacheDir.read(), Settings::paperFolder.read());

    // An empty path is handled like a missing file: it falls through to the legacy conversion or
    // the rebuild.
    const QString path = StoredFiles::pathInPreferenceDir(fileName());
    if (!path.isEmpty() && QFileInfo::exists(path)) {
        load(path);
        // The marker means a run stopped between a store commit and the library file's write, so
        // the loaded trees may disagree with the rows.
        if (indexChangeWasInterrupted())
            reconcileWithStore();
        else
            writeToFile();
        return;
    }
    // Only without a library file: a legacy library is converted; failing that, the trees are
    // rebuilt from the store's live rows.
    const auto old = LegacyLibraries::read();
    if (old)
        _library = convertNewStyle(*old);
    else if (const qsizetype filed = rebuildIndexFromCache(); filed > 0)
        // The file was lost over a database that still holds articles.
        Log::message(QStringLiteral("%1 is missing; its author and journal lists were rebuilt "
                                    "from %2 articles")
                         .arg(path.isEmpty() ? fileName() : path)
                         .arg(filed));
    // The old cache is copied into the store only once the converted library
    // is on disk: a start that cannot write it would otherwise copy the same
    // articles again next time.
    const bool written = writeToFile();
    if (written)
        clearIndexPending(); // the trees were made from the store just now
    if (written && old)
        _DB->convertOldCacheFileToDB();
}

PMIDLibrary::~PMIDLibrary() = default;

QString PMIDLibrary::fileName()
{
    return QStringLiteral("library.dat");
}

void PMIDLibrary::load(const QString& path)
{
    QString why;
    // A successful read replaces the whole record; nothing is merged with the defaults.
    if (auto record = LibraryFile::readFile(path, &why)) {
        _library = std::move(*record);
        return;
    }
    // Rebuilt before the user is told, so that the message can say so.
    const qsizetype filed = rebuildIndexFromCache();
    StoredFiles::Part part = libraryPart;
    if (filed > 0)
        part.freshStart = QStringLiteral("its author and journal lists rebuilt from the article "
                                         "database and the cache folder (%1 articles filed)")
                              .arg(filed);
    // When setting the file aside fails, its path is kept in doNotWrite, which each writeToFile
    // hands to StoredFiles::write.
    if (!StoredFiles::setAsideUnreadable(path, why, part))
        doNotWrite = path;
}

void PMIDLibrary::updateJournalList(const QString& journal, const QString& type, const QString& id,
                                    const QString& year)
{
    const ArticleKey key{type, id};
    // Only a key actually added is noted, so a failed import's unfile() never takes out a key that
    // was filed before it.
    if (IndexTrees::file(_library.journalList, journal, year, key))
        noteFiled(_library.journalList, journal, year, key);
}

void PMIDLibrary::updateAuthorList(const QStringList& authors, const QString& type,
                                   const QString& id, const QString& year)
{
    const ArticleKey key{type, id};
    // Each author is filed separately under the same key and year; IndexTrees::file skips an empty
    // author name.
    for (const QString& author : authors) {
        if (IndexTrees::file(_library.authorList, author, year, key))
            noteFiled(_library.authorList, author, year, key);
    }
}

void PMIDLibrary::noteFiled(IndexTree& tree, const QString& name, const QString& year,
                            const ArticleKey& key)
{
    // filedInTransaction is set only inside inImportTransaction; outside it, filing is not
    // recorded.
    if (filedInTransaction)
        filedInTransaction->append(Filed{&tree, name, year, key});
}

void PMIDLibrary::unfile(const QList<Filed>& filed)
{
    // Removal is by ID only, followed by one prune for all entries instead of one per removal.
    for (const Filed& entry : filed)
        IndexTrees::remove(*entry.tree, entry.name, entry.year, entry.key.ID);
    cleanupLibrary();
}

void PMIDLibrary::cleanupLibrary()
{
    IndexTrees::prune(_library.journalList);
    IndexTrees::prune(_library.authorList);
}

bool PMIDLibrary::deleteArticle(const ArticleKey& key)
{
    // A false answer with an error set means the lookup failed, not that the row is absent;
    // without an error, a key with no row counts as deleted.
    if (!_DB->haveArticle(key)) {
        if (!_DB->lastError().isEmpty()) {
            Log::message(QStringLiteral("article %1 %2 could not be looked up: %3")
                             .arg(key.type, key.ID, _DB->lastError()));
            return false;
        }
        Log::message(QStringLiteral("article %1 %2 is not in the database; nothing is deleted")
                         .arg(key.type, key.ID));
        return true;
    }
    // The row goes first: a key left filed without a row is what a start
    // after an interruption looks for, a row that is filed nowhere is not.
    markIndexPending();
    if (!_DB->removeArtilce(key)) {
        Log::message(QStringLiteral("article %1 %2 could not be deleted: %3")
                         .arg(key.type, key.ID, _DB->lastError()));
        // The row is still there, so the trees are still right and the marker can go at once.
        clearIndexPending();
        return false;
    }
    // Wherever it is filed: the authors text in the row need not split into
    // the names it was filed under (a group author, a name with a comma, an
    // edit since).
    IndexTrees::removeEverywhere(_library.authorList, key);
    IndexTrees::removeEverywhere(_library.journalList, key);
    // A failed write leaves the marker, so the next start reconciles the file's trees with the
    // store.
    if (writeToFile())
        clearIndexPending();
    return true;
}

bool PMIDLibrary::deleteArticles(const QList<ArticleKey>& keys)
{
    // Zero or one key goes through deleteArticle, which first checks that the row exists; the
    // batch below does not.
    if (keys.size() <= 1)
        return keys.isEmpty() || deleteArticle(keys.first());
    // As for one article, the rows first; all of them in one bracket, so
    // that either every row is marked removed or, when the store cannot
    // commit, none is.
    if (!_DB->open()) {
        Log::message(QStringLiteral("%1 articles could not be deleted: %2")
                         .arg(keys.size())
                         .arg(_DB->lastError()));
        return false;
    }
    markIndexPending();
    QSet<ArticleKey> removed;
    bool everyRow = true;
    for (const ArticleKey& key : keys) {
        if (!_DB->removeArtilce(key)) {
            Log::message(QStringLiteral("article %1 %2 could not be deleted: %3")
                             .arg(key.type, key.ID, _DB->lastError()));
            everyRow = false;
            // The loop stops at the first failing row; the trees then lose only the keys in
            // `removed`, and the call answers false.
            break;
        }
        removed.insert(key);
    }
    QString why;
    // The trees change only after the store closes successfully; when it does not, the marker goes
    // and the trees stay as they were.
    if (!_DB->close(&why)) {
        Log::message(
            QStringLiteral("%1 articles could not be deleted: %2").arg(keys.size()).arg(why));
        clearIndexPending();
        return false;
    }
    IndexTrees::removeEverywhere(_library.authorList, removed);
    IndexTrees::removeEverywhere(_library.journalList, removed);
    if (writeToFile())
        clearIndexPending();
    return everyRow;
}

QString PMIDLibrary::pendingMarkerPath()
{
    // The marker is the library file's name plus ".pending" in the preference folder; the path is
    // empty when that folder's is.
    return StoredFiles::pathInPreferenceDir(fileName() + QStringLiteral(".pending"));
}

void PMIDLibrary::markIndexPending()
{
    const QString path = pendingMarkerPath();
    QFile marker(path);
    // An existing marker is left as it is; a marker that cannot be created is only logged, and the
    // change goes ahead.
    if (!path.isEmpty() && !marker.exists() && !marker.open(QIODevice::WriteOnly))
        Log::message(QStringLiteral("cannot create %1: %2").arg(path, marker.errorString()));
}

void PMIDLibrary::clearIndexPending()
{
    const QString path = pendingMarkerPath();
    if (!path.isEmpty())
        QFile::remove(path);
}

bool PMIDLibrary::inImportTransaction(const std::function<void()>& body)
{
    // `filed` lives on this frame; filedInTransaction is reset right after body() so that it no
    // longer points at it once the call returns.
    QList<Filed> filed;
    filedInTransaction = &filed;
    _DB->open();
    body();
    filedInTransaction = nullptr;
    // Set after body() but before the commit: a stop after the commit and before the write leaves
    // rows the file's trees lack, which the marker flags.
    markIndexPending();
    // On failure close() leaves its message in importError, and every key filed during body() is
    // taken back out.
    if (!_DB->close(&importError)) {
        unfile(filed);
        clearIndexPending();
        return false;
    }
    importError.clear();
    if (writeToFile())
        clearIndexPending();
    return true;
}

bool PMIDLibrary::writeToFile()
{
    return StoredFiles::write(fileName(), doNotWrite, [this](const QString& path, QString* why) {
        return LibraryFile::writeFile(path, _library, why);
    });
}

LibraryRecord PMIDLibrary::convertNewStyle(const QVariantList& old)
{
    LibraryRecord record;
    // Only the first element of the old list is read; it holds both trees.
    const QVariantMap trees = LegacyLibraries::mapOf(old.value(0));

    // The author tree already has its initials.
    const QVariantMap authors = LegacyLibraries::mapOf(trees.value(QStringLiteral("authorList")));
    for (auto initial = authors.cbegin(); initial != authors.cend(); ++initial) {
        const QVariantMap names = LegacyLibraries::mapOf(initial.value());
        for (auto name = names.cbegin(); name != names.cend(); ++name)
            record.authorList[initial.key()][name.key()] = convertedYears(name.value());
    }

    // The journal tree gains one: "Nature" and "nature" both go under "N".
    const QVariantMap journals = LegacyLibraries::mapOf(trees.value(QStringLiteral("journalList")));
    for (auto journal = journals.cbegin(); journal != journals.cend(); ++journal) {
        const QString initial = IndexTrees::initialOf(journal.key());
        // A journal with an empty name has no initial and is dropped.
        if (!initial.isEmpty())
            record.journalList[initial][journal.key()] = convertedYears(journal.value());
    }

    // Drops the empty year lists and names the conversion can leave, such as a name whose years
    // were all non-list values.
    IndexTrees::prune(record.journalList);
    IndexTrees::prune(record.authorList);
    return record;
}

QList<ArticleKey> PMIDLibrary::articlesInLibraries()
{
    // The display setting picks either every stored article or only the recently imported ones.
    if (Settings::DisplayOfLibrary.read() == Settings::showAllInLibrary)
        return _DB->allArticleIDs();
    return _DB->searchImportedRecentlyIDs();
}

QList<ArticleKey> PMIDLibrary::articles(const BrowserSelection& selection,
                                        const QString& inListName) const
{
    const IndexTree* tree = nullptr;
    // Only these two tree names are known; any other name, or a selection without an initial,
    // yields no keys.
    if (inListName == u"journalList")
        tree = &_library.journalList;
    else if (inListName == u"authorList")
        tree = &_library.authorList;
    if (!tree || !selection.initial)
        return {};
    return IndexTrees::keysUnder(*tree, *selection.initial, selection.name, selection.year);
}

std::optional<QList<ArticleKey>> PMIDLibrary::searchInLibraries(const QString& text)
{
    return _DB->searchArticleIDs(text);
}

std::optional<QList<ArticleKey>> PMIDLibrary::searchInFavorite(const QString& text,
                                                               const QList<ArticleKey>& idAndTypes)
{
    // The same store search as searchInLibraries, narrowed to the given keys.
    return _DB->searchArticleIDs(text, idAndTypes);
}

QList<ArticleKey> PMIDLibrary::searchImportedRecentlyIDs()
{
    return _DB->searchImportedRecentlyIDs();
}

QString PMIDLibrary::abstract(const ArticleKey& key)
{
    return _DB->abstract(key);
}

QStringList PMIDLibrary::authors(const ArticleKey& key)
{
    return _DB->authorsAsArray(key);
}

QStringList PMIDLibrary::journals()
{
    // The journal names come from the store's rows, not from the journal tree.
    return _DB->journals();
}
