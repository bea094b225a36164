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

// The abstracts of a long article list, read a piece at a time on a thread
// of their own over a second read-only connection to the store, a few pieces
// ahead of the writer that takes them in order: the lookups then run while
// the articles before them are written.
class AbstractPrefetch
{
public:
    // Starts reading "<preferenceDir>/articles.db" for the keys, in pieces of
    // `pieceSize` keys.
    AbstractPrefetch(const QString& preferenceDir, QList<ArticleKey> keys, qsizetype pieceSize);
    // Stops the thread, also before every piece was taken.
    ~AbstractPrefetch();
    AbstractPrefetch(const AbstractPrefetch&) = delete;
    AbstractPrefetch& operator=(const AbstractPrefetch&) = delete;

    // The abstracts of the next piece, in key order, waiting for them when
    // they are not read yet. No value once the store could not be opened or
    // every piece was taken.
    std::optional<QStringList> next();

private:
    void read(const QString& preferenceDir);

    static constexpr qsizetype piecesAhead = 8;

    const QList<ArticleKey> keys;
    const qsizetype pieceSize;
    std::mutex lock;
    std::condition_variable changed;
    std::deque<QStringList> ready; // read, not taken yet
    bool finished = false;         // no piece will follow those in `ready`
    bool failed = false;
    bool stopping = false;
    std::thread reader; // last: started once everything above exists
};
