#pragma once

#include "store/Connection.h"
#include "store/accessDB.h"

// A list of article keys in a temporary table of the connection, so that a
// query can name any number of keys. Duplicates are dropped.
//
// The tables live as long as the connection and are reused: each level of
// nesting has its own (a receiver may run a key-list query of its own while
// an outer query is still delivering rows from its table), and the table is
// emptied again when the object goes.
class accessDB::KeyTable final
{
public:
    KeyTable(int& depth, Connection& connection, const QList<ArticleKey>& keys);
    ~KeyTable();
    KeyTable(const KeyTable&) = delete;
    KeyTable& operator=(const KeyTable&) = delete;

    // False when the keys could not be stored; the query then fails.
    bool isLoaded() const { return loaded; }
    // A condition on the rows of articles: their (idtype, id) is in the table.
    QString clause() const;
    // The same condition, tested on each row a query finds by other means
    // instead of used to find the rows.
    QString probedClause() const;
    // True when the keys name a good part of the table (see rowsOfKeys).
    bool isLongList() const { return longList; }
    // What follows "SELECT <columns> FROM articles" to keep only the rows of
    // the keys. For a short list the articles are looked up key by key
    // through their id index; for a list of a good part of the library one
    // pass over the table, probing the key table, is several times faster.
    // Both give the same rows.
    QString rowsOfKeys() const;

    // Whether a list of `keyCount` keys counts as long: rowsOfKeys() then
    // reads the articles in one pass over the table, in the table's order.
    static bool isLongList(Connection& connection, qsizetype keyCount);

private:
    bool load(const QList<ArticleKey>& keys);

    int& depth;
    Connection& connection;
    QString name;
    bool loaded = false;
    bool longList = false;
};
