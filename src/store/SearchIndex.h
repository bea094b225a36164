#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class SQLiteDatabase;

// A trigram index of the columns the library search looks in, kept in the
// database file beside `articles`:
// - `search_index`, an FTS5 table of the columns' texts with ASCII letters
//   lowered (as LIKE folds them), so that a trigram phrase finds exactly the
//   rows LIKE ('%word%') finds;
// - `search_keys`, the ID and type of each indexed row by rowid, small enough
//   to stay in memory, so that the keys of the found rows are read without a
//   visit to the large article rows;
// - `search_index_state`, how far the index has been built: every row of
//   `articles` with a rowid up to `built_upto` is indexed.
// Triggers on `articles` keep both tables in step with every insert, edit and
// removal, whichever program writes, for the rows already indexed; rows above
// `built_upto` are picked up by the build. Once the build has passed the last
// row, `built_upto` is the highest integer and the index is complete.
//
// Building runs in short transactions of some rows each, so the library stays
// writable meanwhile, and a build cut off (even by SIGKILL) leaves a library
// whose index is merely incomplete; the next build goes on from there.
namespace SearchIndex {

enum class State {
    Missing,  // no index (a library from before it, or a read-only file)
    Building, // created, not every row indexed yet
    Complete,
};

State state(SQLiteDatabase& database);

// Creates the tables and triggers in one transaction; with `complete` (for a
// new, empty file) the index counts as built. False on failure, when nothing
// was created.
bool create(SQLiteDatabase& database, bool complete);

// Indexes up to `rows` further rows in one transaction (creating the index
// first when missing). The state afterwards; no value when the step failed
// (the library is busy or cannot be written) and nothing was changed.
std::optional<State> buildStep(SQLiteDatabase& database, int rows);

// What the index is asked for a search word over the given columns (the ID
// always comes first).
struct Query
{
    QString match; // the FTS5 query text
    // True when the rows found are exactly those LIKE ('%word%') finds; false
    // when they are candidates still to be tested with LIKE (a word with %
    // or _ wildcards).
    bool exact = false;
};
// No value when the index cannot narrow the search: no run of three
// characters between wildcards (trigrams need three).
std::optional<Query> queryFor(const QString& word, const QStringList& columns);

// The columns the index holds, in its order: the ID and every column the
// search flags can choose.
const QStringList& indexedColumns();

} // namespace SearchIndex
