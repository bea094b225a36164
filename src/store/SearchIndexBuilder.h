#pragma once

#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// Builds the search index of a library file in the background, on a thread
// and connection of its own, a few hundred rows per transaction with a pause
// between them. Each step runs while `holdFile` holds the store's turn on the
// file: never during an operation or transaction bracket of the store, so
// the two connections never wait for each other's locks (a bracket that has
// read and then wants to write would fail at once against a writer holding
// its lock); the store waits at most one step. Stops when the index is
// complete or when destroyed (within one step); a stopped build goes on
// where it stopped the next time.
class SearchIndexBuilder final
{
public:
    // Runs `work` while the store is not using the file.
    using FileTurn = std::function<void(const std::function<void()>& work)>;
    SearchIndexBuilder(QString databasePath, FileTurn holdFile);
    ~SearchIndexBuilder();
    SearchIndexBuilder(const SearchIndexBuilder&) = delete;
    SearchIndexBuilder& operator=(const SearchIndexBuilder&) = delete;

    // True once the index is complete (the thread has ended then).
    bool isComplete() const { return complete; }

    // Rows per transaction: about a tenth of a second of work.
    static constexpr int rowsPerStep = 300;

private:
    void run();
    // Waits `milliseconds` unless stopped meanwhile; false when stopped.
    bool pause(int milliseconds);

    QString path;
    FileTurn holdFile;
    std::atomic<bool> complete{false};
    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false; // under mutex
    std::thread thread;
};
