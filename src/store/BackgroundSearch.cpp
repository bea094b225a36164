/*
 * Searches run on a worker object moved to a thread of its own, and a shared generation counter
 * drops stale work. Each search() first cancels, which bumps the counter and interrupts the store,
 * and then captures the new number. The queued lambda compares it before searching, after
 * searching, and once more on the context's thread just before calling done. The destructor
 * cancels, then quits and joins the thread, so no worker lambda can still touch the store once it
 * is freed.
 */
#include "store/BackgroundSearch.h"

BackgroundSearch::BackgroundSearch(const QString& preferenceDir)
    : store(accessDB::openForReading(preferenceDir)), worker(std::make_unique<QObject>())
{
    thread.setObjectName(QStringLiteral("library search"));
    worker->moveToThread(&thread);
    thread.start();
}

BackgroundSearch::~BackgroundSearch()
{
    cancel();
    thread.quit();
    thread.wait();
}

void BackgroundSearch::cancel()
{
    ++*latest;
    if (store)
        store->interrupt();
}

void BackgroundSearch::search(const QString& word, const std::optional<QList<ArticleKey>>& keys,
                              const accessDB::SearchColumns& columns, QObject* context, Done done)
{
    cancel();
    if (!store)
        return;
    const quint64 generation = *latest;
    QMetaObject::invokeMethod(
        worker.get(),
        [this, generation, word, keys, columns, context, done = std::move(done)] {
            // Typing outruns the search: only the newest request is run.
            if (generation != *latest)
                return;
            const Result found = keys ? store->searchArticleIDs(columns, word, *keys)
                                      : store->searchArticleIDs(columns, word);
            if (generation != *latest)
                return;
            QMetaObject::invokeMethod(
                context,
                [latest = latest, generation, found, done] {
                    if (generation == *latest)
                        done(found);
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}
