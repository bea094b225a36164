// The read side of the store: searches, lists, columns.
#include "platform/Settings.h"
#include "store/Connection.h"
#include "store/KeyTable.h"
#include "store/SearchIndex.h"
#include "store/StoreText.h"
#include "store/accessDB.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace {

const QString liveRows = QStringLiteral("NOT idtype LIKE ('delete%')");

// The library search: the ID always, then one column per search flag.
const std::pair<const Settings::Key<bool>*, const char*> searchFlags[] = {
    {&Settings::searchAuthor, "author"},     {&Settings::searchTitle, "title"},
    {&Settings::searchAbstract, "abstract"}, {&Settings::searchMemo, "memo"},
    {&Settings::searchNumber, "number"},     {&Settings::searchVolume, "volume"},
    {&Settings::searchPage, "pages"},        {&Settings::searchYear, "year"},
    {&Settings::searchJournal, "journal"},
};

QString wordClauses(const QStringList& columns)
{
    const QString contains = QStringLiteral(" LIKE ('%' || ?1 || '%') ");
    QString clauses = QStringLiteral(" ( id") + contains;
    for (const QString& column : columns)
        clauses += QStringLiteral("OR ") + column + contains;
    return clauses + QStringLiteral(" ) ");
}

// The rows the search index finds for the match text ?2.
const QString indexedRows =
    QStringLiteral(" rowid IN (SELECT rowid FROM search_index WHERE search_index MATCH ?2) ");

// The texts of a column that holds few distinct values, shared instead of
// made anew for every row.
class KnownTexts
{
public:
    QString text(const ResultRow& row, int column)
    {
        const QByteArrayView bytes = row.utf8(column);
        for (const auto& [utf8, text] : known) {
            if (bytes == utf8 && bytes.isNull() == utf8.isNull())
                return text;
        }
        QString text = row.cell(column);
        if (known.size() < maximum)
            known.append({bytes.toByteArray(), text});
        return text;
    }

private:
    static constexpr qsizetype maximum = 8;
    QList<std::pair<QByteArray, QString>> known;
};

using RowReader = std::function<bool(const QString& statement, const SQLiteDatabase::RowHandler&)>;

// A column's values as an index lists them, each with its row's rowid, then
// put in rowid order.
struct IndexColumn
{
    std::vector<QString> texts; // in the index's order
    // Of the same value: stored as a text (the type) or an integer or a text
    // (the ID), so that its key names its row.
    std::vector<bool> plain;
    std::vector<std::pair<qint64, int>> byRowid; // rowid, index into texts

    void add(qint64 rowid, QString text, bool plainValue)
    {
        byRowid.emplace_back(rowid, int(texts.size()));
        texts.push_back(std::move(text));
        plain.push_back(plainValue);
    }
    void sortByRowid() { std::sort(byRowid.begin(), byRowid.end()); }
};

// The live keys read from the two small indexes on the ID type and the ID
// instead of from the table, which holds the abstracts too: a few megabytes
// read instead of the whole file. Each index lists its column's value with
// the row's rowid, so the two are joined by rowid here. No value when either
// index is missing (INDEXED BY then fails) or the two disagree.
std::optional<accessDB::LiveKeys> liveKeysFromIndexes(const RowReader& forEachRow)
{
    IndexColumn types;
    KnownTexts typeTexts;
    if (!forEachRow(QStringLiteral("SELECT rowid, idtype, typeof(idtype) = 'text' FROM articles "
                                   "INDEXED BY idtype_Index WHERE ") +
                        liveRows,
                    [&](const ResultRow& row) {
                        types.add(row.integer(0), typeTexts.text(row, 1), row.integer(2) == 1);
                    }))
        return std::nullopt;
    IndexColumn ids;
    ids.texts.reserve(types.texts.size());
    ids.byRowid.reserve(types.texts.size());
    if (!forEachRow(QStringLiteral("SELECT rowid, id, typeof(id) IN ('integer', 'text') FROM "
                                   "articles INDEXED BY id_Index"),
                    [&](const ResultRow& row) {
                        ids.add(row.integer(0), row.cell(1), row.integer(2) == 1);
                    }))
        return std::nullopt;
    types.sortByRowid();
    ids.sortByRowid();

    // Every row has its entry in the ID index; the live ones also in the other.
    accessDB::LiveKeys live;
    live.keys.reserve(qsizetype(types.byRowid.size()));
    live.rowids.reserve(qsizetype(types.byRowid.size()));
    auto id = ids.byRowid.cbegin();
    for (const auto& [rowid, type] : types.byRowid) {
        while (id != ids.byRowid.cend() && id->first < rowid)
            ++id;
        if (id == ids.byRowid.cend() || id->first != rowid)
            return std::nullopt;
        live.keys.append(ArticleKey{types.texts[type], std::move(ids.texts[id->second])});
        live.rowids.append(rowid);
        if (!types.plain[type] || !ids.plain[id->second])
            live.plain = false;
    }
    return live;
}

} // namespace

QList<ArticleKey> accessDB::keysFromRows(const ResultTable& table, int typeColumn, int idColumn,
                                         int limit)
{
    QList<ArticleKey> keys;
    const int rows = limit < 0 ? table.rowCount() : std::min(limit, table.rowCount());
    keys.reserve(rows);
    for (int row = 0; row < rows; ++row)
        keys.append(ArticleKey{table.cell(row, typeColumn), table.cell(row, idColumn)});
    return keys;
}

accessDB::SearchColumns accessDB::SearchColumns::chosen()
{
    SearchColumns columns;
    for (const auto& [flag, column] : searchFlags) {
        if (flag->read())
            columns.names.append(QString::fromLatin1(column));
    }
    return columns;
}

std::optional<QList<ArticleKey>> accessDB::searchArticleIDs(const QString& word)
{
    return searchArticleIDs(SearchColumns::chosen(), word);
}

std::optional<QList<ArticleKey>> accessDB::searchArticleIDs(const SearchColumns& columns,
                                                            const QString& word)
{
    if (word.isEmpty())
        return std::nullopt;
    Connection connection(*this);
    const auto query =
        searchIndexComplete() ? SearchIndex::queryFor(word, columns.names) : std::nullopt;
    if (query) {
        // Exact: the keys straight from the index, in the order of the rows
        // as the scan below meets them. Otherwise the index's rows are
        // candidates that LIKE still tests.
        const auto table =
            query->exact
                ? connection.run(QStringLiteral("SELECT id,idtype FROM search_keys WHERE article "
                                                "IN (SELECT rowid FROM search_index WHERE "
                                                "search_index MATCH ?1) AND NOT idtype LIKE "
                                                "('delete%') ORDER BY article"),
                                 {query->match})
                : connection.run(QStringLiteral("SELECT id,idtype FROM articles WHERE ") +
                                     indexedRows + QStringLiteral(" AND ") + liveRows +
                                     QStringLiteral(" AND ") + wordClauses(columns.names) +
                                     QStringLiteral(" ORDER BY rowid"),
                                 {word, query->match});
        if (table)
            return keysFromRows(*table, 1, 0);
    }
    const auto table =
        connection.run(QStringLiteral("SELECT id,idtype FROM articles WHERE ") + liveRows +
                           QStringLiteral(" AND ") + wordClauses(columns.names),
                       {word});
    return table ? keysFromRows(*table, 1, 0) : QList<ArticleKey>();
}

std::optional<QList<ArticleKey>> accessDB::searchArticleIDs(const QString& word,
                                                            const QList<ArticleKey>& withIDAndTypes)
{
    return searchArticleIDs(SearchColumns::chosen(), word, withIDAndTypes);
}

std::optional<QList<ArticleKey>> accessDB::searchArticleIDs(const SearchColumns& columns,
                                                            const QString& word,
                                                            const QList<ArticleKey>& withIDAndTypes)
{
    if (word.isEmpty())
        return std::nullopt;
    if (withIDAndTypes.isEmpty())
        return QList<ArticleKey>();
    Connection connection(*this);
    const KeyTable keyTable(keyTableDepth, connection, withIDAndTypes);
    if (!keyTable.isLoaded())
        return QList<ArticleKey>();
    const QString search = QStringLiteral("SELECT id,idtype FROM articles WHERE ") + liveRows +
                           QStringLiteral(" AND ");
    // A short list is quicker read key by key than narrowed by the index.
    const auto query = keyTable.isLongList() && searchIndexComplete()
                           ? SearchIndex::queryFor(word, columns.names)
                           : std::nullopt;
    if (query) {
        // The rows the index finds, each tested against the keys and LIKE,
        // in the order the key-by-key reading below gives them.
        const auto table =
            connection.run(search + keyTable.probedClause() + QStringLiteral(" AND ") +
                               indexedRows + QStringLiteral(" AND ") + wordClauses(columns.names) +
                               QStringLiteral(" ORDER BY id, rowid"),
                           {word, query->match});
        if (table)
            return keysFromRows(*table, 1, 0);
    }
    const auto table = connection.run(
        search + keyTable.clause() + QStringLiteral(" AND ") + wordClauses(columns.names), {word});
    return table ? keysFromRows(*table, 1, 0) : QList<ArticleKey>();
}

QList<ArticleKey> accessDB::searchImportedRecentlyIDs()
{
    Connection connection(*this);
    // Rows inserted within the same second come newest first as well.
    const auto table =
        connection.run(QStringLiteral("SELECT idtype,id FROM articles WHERE ") + liveRows +
                       QStringLiteral(" ORDER BY submitdate DESC, rowid DESC "
                                      "LIMIT 100"));
    return table ? keysFromRows(*table, 0, 1, 100) : QList<ArticleKey>();
}

QList<ArticleKey> accessDB::allArticleIDs()
{
    return liveKeys().keys;
}

accessDB::LiveKeys accessDB::liveKeys()
{
    // The whole library is listed whenever it is shown: from the indexes
    // where they serve, both read in one snapshot of the file.
    Connection connection(*this);
    const bool snapshot = connection.run(QStringLiteral("SAVEPOINT live_keys")).has_value();
    std::optional<LiveKeys> indexed =
        liveKeysFromIndexes([&](const QString& statement, const SQLiteDatabase::RowHandler& onRow) {
            return connection.forEachRow(statement, {}, onRow);
        });
    if (snapshot)
        connection.run(QStringLiteral("RELEASE live_keys"));
    if (indexed)
        return std::move(*indexed);

    // Else row by row from the table, with one shared text per ID type.
    LiveKeys live;
    KnownTexts types;
    const bool done = connection.forEachRow(
        QStringLiteral("SELECT idtype, id, typeof(id) IN ('integer', 'text') AND "
                       "typeof(idtype) = 'text', rowid FROM articles WHERE ") +
            liveRows,
        {}, [&](const ResultRow& row) {
            live.keys.append(ArticleKey{types.text(row, 0), row.cell(1)});
            if (row.utf8(2) != "1")
                live.plain = false;
            live.rowids.append(row.utf8(3).toLongLong());
        });
    if (!done) {
        live.keys.clear();
        live.rowids.clear();
    }
    return live;
}

QString accessDB::liveRowCondition()
{
    return liveRows;
}

qint64 accessDB::numberOfAllArticles()
{
    Connection connection(*this);
    const auto table =
        connection.run(QStringLiteral("SELECT COUNT(*) FROM articles WHERE ") + liveRows);
    return table ? StoreText::leadingInteger(table->cell(0, 0)).value_or(0) : 0;
}

QStringList accessDB::journals()
{
    Connection connection(*this);
    const auto table = connection.run(QStringLiteral("SELECT journal FROM articles WHERE ") +
                                      liveRows + QStringLiteral(" ORDER BY journal ASC"));
    QStringList journals;
    if (!table)
        return journals;
    QSet<QString> seen;
    for (int row = 0; row < table->rowCount(); ++row) {
        const QString journal = StoreText::orEmpty(table->cell(row, 0));
        if (!seen.contains(journal)) {
            seen.insert(journal);
            journals.append(journal);
        }
    }
    return journals;
}

QString accessDB::singleColumn(const QString& statement, const ArticleKey& key)
{
    Connection connection(*this);
    const auto table = connection.run(statement, {key.type, key.ID});
    return StoreText::orEmpty(table ? table->cell(0, 0) : QString());
}

QString accessDB::abstract(const ArticleKey& key)
{
    return singleColumn(QStringLiteral("SELECT abstract FROM articles WHERE idtype=? AND id=?"),
                        key);
}

QStringList accessDB::abstracts(const QList<ArticleKey>& keys)
{
    QStringList texts(keys.size(), QStringLiteral(""));
    if (keys.isEmpty())
        return texts;
    QHash<ArticleKey, QList<qsizetype>> positions;
    positions.reserve(keys.size());
    for (qsizetype i = 0; i < keys.size(); ++i)
        positions[keys.at(i)].append(i);
    Connection connection(*this);
    const KeyTable keyTable(keyTableDepth, connection, keys);
    if (!keyTable.isLoaded())
        return texts;
    connection.forEachRow(
        QStringLiteral("SELECT idtype, id, abstract FROM articles") + keyTable.rowsOfKeys(), {},
        [&](const ResultRow& row) {
            // The first row of a key, as abstract() reads it.
            const auto found = positions.find(ArticleKey{row.cell(0), row.cell(1)});
            if (found == positions.end() || found->isEmpty())
                return;
            const QString text = StoreText::orEmpty(row.cell(2));
            for (qsizetype position : std::as_const(*found))
                texts[position] = text;
            found->clear();
        });
    return texts;
}

QString accessDB::memo(const ArticleKey& key)
{
    return singleColumn(QStringLiteral("SELECT memo FROM articles WHERE idtype=? AND id=?"), key);
}

QString accessDB::authors(const ArticleKey& key)
{
    return singleColumn(QStringLiteral("SELECT author FROM articles WHERE idtype=? AND id=?"), key);
}

QStringList accessDB::authorsAsArray(const ArticleKey& key)
{
    return authorsArrayFromAuthorsString(authors(key));
}

bool accessDB::searchPMIDPDFFileFromIDs(const QString& pmid)
{
    Connection connection(*this);
    const auto table = connection.run(
        QStringLiteral("SELECT OlvaneID,filepath FROM articles WHERE (idtype='pmid' AND id=?) "),
        {pmid});
    if (!table || table->rowCount() == 0)
        return false;
    // An empty path names no file either.
    const QString path = table->cell(0, 1);
    return !path.isEmpty() && path != QStringLiteral("none");
}
