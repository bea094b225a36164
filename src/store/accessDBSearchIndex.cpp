// The store's side of the search index: whether it is complete, building it
// now or in the background, and the store's turn on the file that keeps the
// background build out of the store's operations. What the index holds and
// how it is kept in step is in SearchIndex.h.
#include "store/SQLiteDatabase.h"
#include "store/SearchIndex.h"
#include "store/SearchIndexBuilder.h"
#include "store/accessDB.h"

namespace {

// Rows per transaction of a build in the foreground.
constexpr int rowsPerForegroundStep = 2000;

} // namespace

void accessDB::holdFile() const
{
    if (fileHolds++ == 0)
        fileInUse.lock();
}

void accessDB::releaseFile() const
{
    if (--fileHolds == 0)
        fileInUse.unlock();
}

bool accessDB::searchIndexComplete()
{
    const FileHold hold(*this);
    if (!indexComplete && _database && (_database->isOpen() || _database->open()))
        indexComplete = SearchIndex::state(*_database) == SearchIndex::State::Complete;
    return indexComplete;
}

bool accessDB::buildSearchIndex()
{
    const FileHold hold(*this);
    if (readOnly || foundDamage || !_database || bracketDepth > 0 ||
        !(_database->isOpen() || _database->open()))
        return false;
    for (;;) {
        const auto state = SearchIndex::buildStep(*_database, rowsPerForegroundStep);
        if (!state)
            return false;
        if (*state == SearchIndex::State::Complete)
            return indexComplete = true;
    }
}

void accessDB::buildSearchIndexInBackground()
{
    if (readOnly || foundDamage || !_database || indexBuilder || searchIndexComplete())
        return;
    indexBuilder =
        std::make_unique<SearchIndexBuilder>(dbPath, [this](const std::function<void()>& work) {
            const std::lock_guard turn(fileInUse);
            work();
        });
}

void accessDB::interrupt()
{
    if (_database)
        _database->interrupt();
}
