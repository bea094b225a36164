/*
 * Two reader threads each fetch the abstracts of every second piece of keys over their own store
 * connection and queue them, at most four pieces ahead. One mutex and condition variable guard all
 * the queues. next() takes pieces from the queues in turn, so the caller gets them in key order.
 * The destructor sets the stop flag, wakes every wait and joins the threads.
 */
#include "citation/AbstractPrefetch.h"

#include "store/accessDB.h"

#include <algorithm>
#include <memory>

AbstractPrefetch::AbstractPrefetch(const QString& preferenceDir, QList<ArticleKey> keys,
                                   qsizetype pieceSize)
    : keys(std::move(keys)), pieceSize(std::max<qsizetype>(1, pieceSize))
{
    for (int reader = 0; reader < readerCount; ++reader)
        readers.emplace_back([this, preferenceDir, reader] { read(preferenceDir, reader); });
}

AbstractPrefetch::~AbstractPrefetch()
{
    {
        const std::lock_guard<std::mutex> guard(lock);
        stopping = true;
    }
    changed.notify_all();
    for (std::thread& reader : readers)
        reader.join();
}

void AbstractPrefetch::read(const QString& preferenceDir, int reader)
{
    // The connection belongs to this thread alone.
    const std::unique_ptr<accessDB> store = accessDB::openForReading(preferenceDir);
    Queue& queue = queues[reader];
    // With pieceSize 10, reader 1 reads keys 10 to 19, then 30 to 39, and so on. A store that did
    // not open skips the loop and marks its queue failed and finished.
    for (qsizetype first = reader * pieceSize; store && first < keys.size();
         first += readerCount * pieceSize) {
        QStringList abstracts = store->abstracts(keys.mid(first, pieceSize));
        std::unique_lock<std::mutex> guard(lock);
        // Blocks while four pieces wait untaken, so reading stays a bounded distance ahead of
        // next().
        changed.wait(guard,
                     [&] { return stopping || qsizetype(queue.ready.size()) < piecesAhead; });
        // Returns without setting finished; the destructor only joins.
        if (stopping)
            return;
        queue.ready.push_back(std::move(abstracts));
        changed.notify_all();
    }
    const std::lock_guard<std::mutex> guard(lock);
    queue.failed = !store;
    queue.finished = true;
    changed.notify_all();
}

std::optional<QStringList> AbstractPrefetch::next()
{
    std::unique_lock<std::mutex> guard(lock);
    // Piece number `taken` always lies in queue taken % 2, which keeps the pieces in key order.
    Queue& queue = queues[taken % readerCount];
    changed.wait(guard, [&] { return !queue.ready.empty() || queue.finished; });
    if (queue.ready.empty() || queue.failed)
        return std::nullopt;
    QStringList piece = std::move(queue.ready.front());
    queue.ready.pop_front();
    ++taken;
    // Wakes this queue's reader, which may be waiting for room.
    changed.notify_all();
    return piece;
}
