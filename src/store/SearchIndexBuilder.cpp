#include "store/SearchIndexBuilder.h"

#include "platform/Log.h"
#include "store/SQLiteDatabase.h"
#include "store/SearchIndex.h"

#include <chrono>

namespace {

// Between steps, so that other connections get the write lock in between.
constexpr int pauseMilliseconds = 20;
// After a step found the library busy or unwritable.
constexpr int retryMilliseconds = 2000;
// Failed steps in a row after which the build gives up for this run.
constexpr int attempts = 10;

} // namespace

SearchIndexBuilder::SearchIndexBuilder(QString databasePath, FileTurn holdFile)
    : path(std::move(databasePath)), holdFile(std::move(holdFile)), thread([this] { run(); })
{
}

SearchIndexBuilder::~SearchIndexBuilder()
{
    {
        const std::lock_guard lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    thread.join();
}

bool SearchIndexBuilder::pause(int milliseconds)
{
    std::unique_lock lock(mutex);
    return !wake.wait_for(lock, std::chrono::milliseconds(milliseconds),
                          [this] { return stopping; });
}

void SearchIndexBuilder::run()
{
    SQLiteDatabase database(path);
    if (SQLiteDatabase::isSQLite2File(path) || !database.open())
        return;
    int failures = 0;
    while (pause(pauseMilliseconds)) {
        std::optional<SearchIndex::State> state;
        holdFile([&] { state = SearchIndex::buildStep(database, rowsPerStep); });
        if (state == SearchIndex::State::Complete) {
            complete = true;
            return;
        }
        if (state) {
            failures = 0;
            continue;
        }
        if (++failures == attempts) {
            Log::message(QStringLiteral("the search index of %1 could not be built (%2); the "
                                        "search reads every article instead")
                             .arg(path, database.lastError()));
            return;
        }
        if (!pause(retryMilliseconds))
            return;
    }
}
