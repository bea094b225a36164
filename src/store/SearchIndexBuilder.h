#pragma once

#include <QString>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

// Builds the search index of a library file in the background, on a thread
// and connection of its own, a few hundred rows per transaction with a pause
// between them, so that the window and the store's own writes are never held
// up for long. Stops when the index is complete or when destroyed (within
// one step); a stopped build goes on where it stopped the next time.
class SearchIndexBuilder final
{
public:
    explicit SearchIndexBuilder(QString databasePath);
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
    std::atomic<bool> complete{false};
    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false; // under mutex
    std::thread thread;
};
