// The store's side of the search index: whether it is complete, building it
// now or in the background. What it holds and how it is kept in step is in
// SearchIndex.h.
#include "store/SQLiteDatabase.h"
#include "store/SearchIndex.h"
#include "store/SearchIndexBuilder.h"
#include "store/accessDB.h"

bool accessDB::searchIndexComplete()
{
    if (!indexComplete && _database && (_database->isOpen() || _database->open()))
        indexComplete = SearchIndex::state(*_database) == SearchIndex::State::Complete;
    return indexComplete;
}

bool accessDB::buildSearchIndex()
{
    if (readOnly || foundDamage || !_database || bracketDepth > 0 ||
        !(_database->isOpen() || _database->open()))
        return false;
    for (;;) {
        const auto state = SearchIndex::buildStep(*_database, SearchIndexBuilder::rowsPerStep);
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
    indexBuilder = std::make_unique<SearchIndexBuilder>(dbPath);
}

void accessDB::interrupt()
{
    if (_database)
        _database->interrupt();
}
