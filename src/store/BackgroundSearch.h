#pragma once

#include "store/ArticleKey.h"
#include "store/accessDB.h"

#include <QList>
#include <QString>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

// The library search while the user types: each search runs on a thread
// and read-only connection of its own, so that the window never waits for
// one, and a newer search supersedes the one still running (it is stopped
// at once) and any result not yet shown. Only the latest search's result is
// ever delivered.
class BackgroundSearch final
{
public:
    using Result = std::optional<QList<ArticleKey>>;
    using Done = std::function<void(const Result&)>;

    // Opens "<preferenceDir>/articles.db" for reading.
    explicit BackgroundSearch(const QString& preferenceDir);
    ~BackgroundSearch();
    BackgroundSearch(const BackgroundSearch&) = delete;
    BackgroundSearch& operator=(const BackgroundSearch&) = delete;

    // False when the file could not be opened; search() then does nothing.
    bool isAvailable() const { return store != nullptr; }

    // Searches as accessDB::searchArticleIDs does (within `keys` when given)
    // and calls `done` with the result on the thread of `context`, unless
    // another search() or cancel() came first. `context` must outlive this
    // object (the thread has ended when it is destroyed).
    void search(const QString& word, const std::optional<QList<ArticleKey>>& keys,
                const accessDB::SearchColumns& columns, QObject* context, Done done);
    // No result of a search started so far will be delivered.
    void cancel();

private:
    std::unique_ptr<accessDB> store; // used on the thread only, but interrupt()
    QThread thread;
    std::unique_ptr<QObject> worker; // lives on `thread`
    // The number of the newest search; shared with results still queued.
    std::shared_ptr<std::atomic<quint64>> latest = std::make_shared<std::atomic<quint64>>(0);
};
