#include "citation/AbstractPrefetch.h"

#include "store/accessDB.h"

#include <algorithm>
#include <memory>

AbstractPrefetch::AbstractPrefetch(const QString& preferenceDir, QList<ArticleKey> keys,
                                   qsizetype pieceSize)
    : keys(std::move(keys)), pieceSize(std::max<qsizetype>(1, pieceSize)),
      reader([this, preferenceDir] { read(preferenceDir); })
{
}

AbstractPrefetch::~AbstractPrefetch()
{
    {
        const std::lock_guard<std::mutex> guard(lock);
        stopping = true;
    }
    changed.notify_all();
    reader.join();
}

void AbstractPrefetch::read(const QString& preferenceDir)
{
    // The connection belongs to this thread alone.
    const std::unique_ptr<accessDB> store = accessDB::openForReading(preferenceDir);
    for (qsizetype first = 0; store && first < keys.size(); first += pieceSize) {
        QStringList abstracts = store->abstracts(keys.mid(first, pieceSize));
        std::unique_lock<std::mutex> guard(lock);
        changed.wait(guard, [this] { return stopping || qsizetype(ready.size()) < piecesAhead; });
        if (stopping)
            return;
        ready.push_back(std::move(abstracts));
        changed.notify_all();
    }
    const std::lock_guard<std::mutex> guard(lock);
    failed = !store;
    finished = true;
    changed.notify_all();
}

std::optional<QStringList> AbstractPrefetch::next()
{
    std::unique_lock<std::mutex> guard(lock);
    changed.wait(guard, [this] { return !ready.empty() || finished; });
    if (ready.empty() || failed)
        return std::nullopt;
    QStringList piece = std::move(ready.front());
    ready.pop_front();
    changed.notify_all();
    return piece;
}
