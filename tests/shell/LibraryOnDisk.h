#pragma once

// What a library holds on disk, read the way a new start reads it: the
// library file with the program's own reader, the database with SQLite, the
// favorites with the program's own reader.

#include "library/FavoriteFile.h"
#include "library/LibraryFile.h"
#include "store/ArticleKey.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <optional>

#include <sqlite3.h>

using KeySet = QSet<ArticleKey>;

// Every key filed anywhere in `tree`.
inline KeySet keysIn(const IndexTree& tree)
{
    return IndexTrees::keysFiled(tree);
}

// The names of `tree` under which `id` is filed, sorted.
inline QStringList namesFiling(const IndexTree& tree, const QString& id)
{
    QStringList found;
    for (const NameMap& names : tree)
        for (auto name = names.cbegin(); name != names.cend(); ++name)
            for (const QList<ArticleKey>& list : *name)
                if (std::any_of(list.begin(), list.end(),
                                [&](const ArticleKey& key) { return key.ID == id; }))
                    found.append(name.key());
    found.sort();
    found.removeDuplicates();
    return found;
}

// The keys of the rows not marked removed. Opened for writing, as the
// program opens it: a transaction cut short by a crash is rolled back first,
// which is what the next start would see. No value when it cannot be read.
inline std::optional<KeySet> liveKeys(const QString& databasePath, QString* error)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(databasePath.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) !=
        SQLITE_OK) {
        *error = QString::fromUtf8(db ? sqlite3_errmsg(db) : "cannot open");
        sqlite3_close(db);
        return std::nullopt;
    }
    sqlite3_stmt* statement = nullptr;
    KeySet keys;
    int rc = sqlite3_prepare_v2(db,
                                "SELECT idtype, id FROM articles "
                                "WHERE substr(idtype, 1, 8) <> 'deleted_'",
                                -1, &statement, nullptr);
    if (rc == SQLITE_OK) {
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            const auto text = [&](int column) {
                return QString::fromUtf8(
                    reinterpret_cast<const char*>(sqlite3_column_text(statement, column)));
            };
            keys.insert(ArticleKey{text(0), text(1)});
        }
    }
    const bool done = rc == SQLITE_DONE;
    if (!done)
        *error = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return done ? std::optional<KeySet>(keys) : std::nullopt;
}

// Every key in any favorites list.
inline KeySet favoriteKeys(const FavoriteRecord& favorites)
{
    KeySet keys;
    for (const FavoriteList& list : favorites.favoriteList)
        for (const ArticleKey& key : list.list)
            keys.insert(key);
    return keys;
}

// "3: 10001, 10002, 10003" (at most the first five IDs, in order).
inline QString describe(const KeySet& keys)
{
    QStringList ids;
    for (const ArticleKey& key : keys)
        ids.append(key.ID);
    std::sort(ids.begin(), ids.end(), [](const QString& a, const QString& b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    const QString shown = ids.mid(0, 5).join(QStringLiteral(", "));
    return QString::number(ids.size()) + (ids.isEmpty() ? QString() : ": " + shown) +
           (ids.size() > 5 ? QStringLiteral(", ...") : QString());
}
