/*
 * Keeps an FTS5 trigram index of `articles` and turns a search word into a query against it.
 * create() makes the state row, key table, contentless index and triggers in one transaction.
 * buildStep() then indexes rows in rowid batches and raises `built_upto`, while the triggers
 * maintain only rows at or below it. state() reads `built_upto`: no readable row means Missing,
 * and the qint64 maximum means Complete. queryFor() lowers ASCII letters the same way the indexed
 * texts were lowered, so its phrases meet the stored trigrams.
 */
#include "store/SearchIndex.h"

#include "store/SQLiteDatabase.h"
#include "store/StoreLog.h"
#include "store/StoreText.h"

#include <QRegularExpression>

#include <limits>

namespace {

// Marks completion: every rowid is at or below it, so after the build every trigger condition
// holds for every row.
constexpr qint64 complete = std::numeric_limits<qint64>::max();

const QString stateStatement = QStringLiteral("SELECT built_upto FROM search_index_state");

// `prefix.column` for each indexed column, lowered as LIKE folds letters.
QString loweredColumns(const QString& prefix)
{
    // With prefix "old." this yields "lower(old.id), lower(old.author), …" in indexedColumns()
    // order; an empty prefix gives bare column names for the bulk insert in buildStep().
    QStringList lowered;
    for (const QString& column : SearchIndex::indexedColumns())
        lowered.append(QStringLiteral("lower(%1%2)").arg(prefix, column));
    return lowered.join(QStringLiteral(", "));
}

QStringList creationStatements()
{
    const QString columns = SearchIndex::indexedColumns().join(QStringLiteral(", "));
    // Only rows the build has reached: the rest are indexed when it gets there.
    const QString indexedOld =
        QStringLiteral("old.rowid <= (SELECT built_upto FROM search_index_state)");
    const QString indexedNew =
        QStringLiteral("new.rowid <= (SELECT built_upto FROM search_index_state)");
    // A contentless FTS5 table forgets a row only through this 'delete' command, and the values
    // given must be the ones indexed, hence the same lower() as on insert.
    const QString deleteOld = QStringLiteral("INSERT INTO search_index(search_index, rowid, %1) "
                                             "VALUES ('delete', old.rowid, %2); ")
                                  .arg(columns, loweredColumns(QStringLiteral("old.")));
    const QString insertNew =
        QStringLiteral("INSERT INTO search_index(rowid, %1) VALUES (new.rowid, %2); ")
            .arg(columns, loweredColumns(QStringLiteral("new.")));
    // The edit trigger on the texts removes the old entry before inserting the new one, so an
    // edited row never keeps stale trigrams.
    return {
        QStringLiteral("CREATE TABLE search_index_state (built_upto INTEGER NOT NULL)"),
        QStringLiteral("CREATE TABLE search_keys (article INTEGER PRIMARY KEY, id INTEGER, "
                       "idtype TEXT)"),
        // The texts are not kept twice (content=''), only the trigrams with
        // their positions; LIKE's folding is done by lower(), so trigrams
        // compare exactly (case_sensitive 1).
        QStringLiteral("CREATE VIRTUAL TABLE search_index USING fts5(%1, content='', "
                       "columnsize=0, tokenize='trigram case_sensitive 1')")
            .arg(columns),
        QStringLiteral("CREATE TRIGGER search_index_insert AFTER INSERT ON articles WHEN %1 "
                       "BEGIN INSERT INTO search_keys VALUES (new.rowid, new.id, new.idtype); "
                       "%2END")
            .arg(indexedNew, insertNew),
        QStringLiteral("CREATE TRIGGER search_index_delete AFTER DELETE ON articles WHEN %1 "
                       "BEGIN DELETE FROM search_keys WHERE article = old.rowid; %2END")
            .arg(indexedOld, deleteOld),
        // A removal changes the type only: the texts stay indexed.
        QStringLiteral("CREATE TRIGGER search_keys_update AFTER UPDATE OF id, idtype ON articles "
                       "WHEN %1 BEGIN UPDATE search_keys SET id = new.id, idtype = new.idtype "
                       "WHERE article = old.rowid; END")
            .arg(indexedOld),
        QStringLiteral("CREATE TRIGGER search_index_update AFTER UPDATE OF %1 ON articles WHEN %2 "
                       "BEGIN %3%4END")
            .arg(columns, indexedOld, deleteOld, insertNew),
    };
}

std::optional<qint64> builtUpTo(SQLiteDatabase& database)
{
    const auto table = database.run(stateStatement);
    // A failing statement, as when the state table was never created, also ends here, and state()
    // reports Missing.
    if (!table || table->rowCount() == 0)
        return std::nullopt;
    return StoreText::leadingInteger(table->cell(0, 0));
}

bool runAll(SQLiteDatabase& database, const QStringList& statements, const QStringList& values = {})
{
    for (const QString& statement : statements) {
        if (!database.run(statement, values))
            return false;
    }
    return true;
}

// Runs `work` inside one write transaction; rolled back when it fails.
template <typename Work> bool inTransaction(SQLiteDatabase& database, Work work)
{
    // IMMEDIATE takes the write lock before `work` reads anything, so the rowids it reads cannot
    // change before COMMIT.
    if (!database.run(QStringLiteral("BEGIN IMMEDIATE")))
        return false;
    if (work() && database.run(QStringLiteral("COMMIT")))
        return true;
    // Read before ROLLBACK, whose own run may replace the error text.
    const QString why = database.lastError();
    if (database.inTransaction())
        database.run(QStringLiteral("ROLLBACK"));
    qCDebug(lcStore) << "search index not written:" << why;
    return false;
}

// FTS5 string: in double quotes, each double quote doubled.
QString quoted(const QString& text)
{
    // For example, ab"c becomes "ab""c", read by FTS5 as one string.
    return u'"' + QString(text).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

// As SQLite's lower() (and LIKE) fold: ASCII letters only.
QString asciiLowered(const QString& text)
{
    QString lowered = text;
    for (QChar& c : lowered) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    }
    return lowered;
}

// Counts code points, so a surrogate pair counts as one character, as the trigram tokenizer counts
// it.
qsizetype characterCount(const QString& text)
{
    return text.toUcs4().size();
}

} // namespace

namespace SearchIndex {

const QStringList& indexedColumns()
{
    // The FTS5 columns, the triggers and the bulk insert all pair values with columns by this
    // order.
    static const QStringList columns = {
        QStringLiteral("id"),       QStringLiteral("author"), QStringLiteral("title"),
        QStringLiteral("abstract"), QStringLiteral("memo"),   QStringLiteral("number"),
        QStringLiteral("volume"),   QStringLiteral("pages"),  QStringLiteral("year"),
        QStringLiteral("journal"),
    };
    return columns;
}

State state(SQLiteDatabase& database)
{
    const auto upTo = builtUpTo(database);
    if (!upTo)
        return State::Missing;
    return *upTo == complete ? State::Complete : State::Building;
}

bool create(SQLiteDatabase& database, bool done)
{
    return inTransaction(database, [&] {
        if (!runAll(database, creationStatements()))
            return false;
        // Before the first row, wherever the rowids begin.
        return database
            .run(QStringLiteral("INSERT INTO search_index_state VALUES (CASE WHEN ?1 = '1' THEN "
                                "9223372036854775807 ELSE (SELECT coalesce(min(rowid), 1) - 1 "
                                "FROM articles) END)"),
                 {done ? QStringLiteral("1") : QStringLiteral("0")})
            .has_value();
    });
}

std::optional<State> buildStep(SQLiteDatabase& database, int rows)
{
    // A library without an index gets one here, created as unbuilt, and is then stepped in the
    // same call.
    if (state(database) == State::Missing && !create(database, false))
        return std::nullopt;
    State after = State::Building;
    const bool stepped = inTransaction(database, [&] {
        const auto upTo = builtUpTo(database);
        if (!upTo)
            return false;
        if (*upTo == complete) {
            after = State::Complete;
            return true;
        }
        // The next `rows` rows, wherever gaps in the rowids fall.
        const QString from = QString::number(*upTo);
        // With built_upto 100 and rows 300, this reads the first 300 rowids above 100, however
        // sparse. If only 40 are left, the count is 40 < 300, so this step ends the build. If none
        // are left, max is NULL and the range below is empty.
        const auto last = database.run(
            QStringLiteral("SELECT max(rowid), count(*) FROM (SELECT rowid FROM articles WHERE "
                           "rowid > CAST(?1 AS INTEGER) ORDER BY rowid LIMIT CAST(?2 AS INTEGER))"),
            {from, QString::number(rows)});
        if (!last)
            return false;
        // When exactly `rows` rows remain, the step does not see the end, and the next step finds
        // a count of 0 and completes.
        const bool reachedEnd = last->cell(0, 1).toLongLong() < rows;
        const QString to = last->cell(0, 0).isNull() ? from : last->cell(0, 0);
        const QString range =
            QStringLiteral(" FROM articles WHERE rowid > CAST(?1 AS INTEGER) AND rowid <= CAST(?2 "
                           "AS INTEGER)");
        const QStringList bounds = {from, to};
        if (!database.run(QStringLiteral("INSERT INTO search_keys SELECT rowid, id, idtype") +
                              range,
                          bounds) ||
            !database.run(QStringLiteral("INSERT INTO search_index(rowid, %1) SELECT rowid, %2")
                                  .arg(indexedColumns().join(QStringLiteral(", ")),
                                       loweredColumns(QString())) +
                              range,
                          bounds))
            return false;
        // The write lock is held: no row can come after the last one now.
        after = reachedEnd ? State::Complete : State::Building;
        return database
            .run(QStringLiteral("UPDATE search_index_state SET built_upto = CAST(?1 AS INTEGER)"),
                 {reachedEnd ? QString::number(complete) : to})
            .has_value();
    });
    if (!stepped)
        return std::nullopt;
    return after;
}

std::optional<Query> queryFor(const QString& word, const QStringList& columns)
{
    // The literal runs between wildcards; each must appear in a matching
    // column, so each of three or more characters narrows the candidates.
    QStringList phrases;
    // "Ab%cde_fg" lowers to "ab%cde_fg" and splits into "ab", "cde" and "fg". Only "cde" becomes a
    // phrase.
    const QStringList runs =
        asciiLowered(word).split(QRegularExpression(QStringLiteral("[%_]")), Qt::SkipEmptyParts);
    for (const QString& run : runs) {
        if (characterCount(run) >= 3)
            phrases.append(quoted(run));
    }
    if (phrases.isEmpty())
        return std::nullopt;
    // The ID is searched first in every case. Duplicates of it and columns outside the index are
    // dropped.
    QStringList searched = {QStringLiteral("id")};
    for (const QString& column : columns) {
        if (column != QStringLiteral("id") && indexedColumns().contains(column))
            searched.append(column);
    }
    Query query;
    // Without wildcards, the whole word is one phrase of three or more characters, matching just
    // where LIKE '%word%' does.
    query.exact = !word.contains(u'%') && !word.contains(u'_');
    // Word "Cancer" over {title} gives `{id title} : ("cancer")`.
    query.match = QStringLiteral("{%1} : (%2)")
                      .arg(searched.join(u' '), phrases.join(QStringLiteral(" AND ")));
    return query;
}

} // namespace SearchIndex
