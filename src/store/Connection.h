#pragma once

#include "store/SQLiteDatabase.h"
#include "store/accessDB.h"

// The store's connection for one operation. The connection stays open for
// the store's lifetime; one that could not be opened yet (or was refused) is
// tried again here, and without it every statement fails. Once the open
// bracket has failed, every further statement fails at once instead of
// waiting for a lock again: the bracket is rolled back anyway.
class accessDB::Connection final
{
public:
    explicit Connection(const accessDB& store)
        : store(store), hold(store),
          database(store._database != nullptr &&
                           (store._database->isOpen() || store._database->open())
                       ? store._database.get()
                       : nullptr)
    {
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // No value without a connection, as for a failed statement.
    std::optional<ResultTable> run(const QString& statement, const QStringList& values = {})
    {
        if (!usable())
            return std::nullopt;
        return database->run(statement, values);
    }

    // Rows one by one, as SQLiteDatabase::forEachRow; false without a connection.
    bool forEachRow(const QString& statement, const QStringList& values,
                    const SQLiteDatabase::RowHandler& onRow)
    {
        return usable() && database->forEachRow(statement, values, onRow);
    }

    bool runRepeated(const QString& statement, const QList<QStringList>& valueSets)
    {
        return usable() && database->runRepeated(statement, valueSets);
    }

private:
    bool usable() const { return database != nullptr && !store.bracketFailed(); }

    const accessDB& store;
    FileHold hold;            // first: opening the file waits for it too
    SQLiteDatabase* database; // null without a connection
};
