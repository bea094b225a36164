#pragma once

#include "store/ArticleKey.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// The abstracts of a long article list, read a piece at a time on threads of
// their own, each over its own read-only connection to the store, a few pieces
// ahead of the writer that takes them in order: the lookups then run while
// the articles before them are written.
class AbstractPrefetch
{
public:
    // Starts reading "<preferenceDir>/articles.db" for the keys, in pieces of
    // `pieceSize` keys.
    AbstractPrefetch(const QString& preferenceDir, QList<ArticleKey> keys, qsizetype pieceSize);
    // Stops the threads, also before every piece was taken.
    ~AbstractPrefetch();
    AbstractPrefetch(const AbstractPrefetch&) = delete;
    AbstractPrefetch& operator=(const AbstractPrefetch&) = delete;

    // The abstracts of the next piece, in key order, waiting for them when
    // they are not read yet. No value once the store could not be opened or
    // every piece was taken.
    std::optional<QStringList> next();

private:
    // Reader r reads pieces r, r + readerCount, r + 2 * readerCount, ...
    void read(const QString& preferenceDir, int reader);

    // Two readers keep pace with the writer on a machine of two cores.
    static constexpr int readerCount = 2;
    static constexpr qsizetype piecesAhead = 4; // per reader

    struct Queue
    {
        std::deque<QStringList> ready; // read, not taken yet
        bool finished = false;         // no piece will follow those in `ready`
        bool failed = false;
    };

    const QList<ArticleKey> keys;
    const qsizetype pieceSize;
    std::mutex lock;
    std::condition_variable changed;
    Queue queues[readerCount];
    qsizetype taken = 0;
    bool stopping = false;
    std::vector<std::thread> readers; // last: started once everything above exists
};
