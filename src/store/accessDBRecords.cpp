// Article records of key lists: returned whole, or handed to the receiver in
// batches, sorted and limited for the article list.
#include "platform/Settings.h"
#include "store/Connection.h"
#include "store/KeyTable.h"
#include "store/RecordMaker.h"
#include "store/StoreText.h"
#include "store/accessDB.h"

#include <QLatin1StringView>
#include <QPointer>
#include <QSet>

#include <algorithm>

#include <optional>
#include <utility>

namespace {

constexpr qsizetype batchSize = 50;

// The columns of the table, spelled as in its CREATE TABLE statement.
const char* const tableColumns[] = {
    "OlvaneID", "mark",   "author", "title",    "journal", "year",       "volume",     "number",
    "pages",    "idtype", "id",     "filepath", "memo",    "submitdate", "lastaccess", "abstract"};

// SQLite matches identifiers and keywords ignoring the case of ASCII letters
// only, so "submitDate" names submitdate but "ſubmitdate" names nothing.
bool sameName(QStringView given, QLatin1StringView name)
{
    if (given.size() != name.size())
        return false;
    for (qsizetype i = 0; i < given.size(); ++i) {
        const char16_t c = given.at(i).unicode();
        if (c > 0x7f || QChar::toLower(c) != QChar::toLower(char16_t(name.at(i).unicode())))
            return false;
    }
    return true;
}

// " ORDER BY <column> <direction>" in the table's own spelling, or no value
// when the first element of `sortBy` is not a column of the table or
// `orderBy` not a direction. Identifiers cannot be bound as values, so only
// these fixed texts ever enter the statement.
std::optional<QString> orderingClause(const QStringList& sortBy, const QString& orderBy)
{
    if (sortBy.isEmpty())
        return std::nullopt;
    const char* direction = nullptr;
    for (const char* known : {"ASC", "DESC"}) {
        if (sameName(orderBy, QLatin1StringView(known)))
            direction = known;
    }
    if (direction == nullptr)
        return std::nullopt;
    for (const char* column : tableColumns) {
        if (sameName(sortBy.first(), QLatin1StringView(column)))
            return QStringLiteral(" ORDER BY %1 %2")
                .arg(QLatin1StringView(column), QLatin1StringView(direction));
    }
    return std::nullopt;
}

} // namespace

void accessDB::setRecieverOfArticles(ArticleReceiver receiver)
{
    recieverOfArticles = std::move(receiver);
}

void accessDB::setRecieverOfArticles(QObject* context, ArticleReceiver receiver)
{
    recieverOfArticles = [context = QPointer<QObject>(context),
                          receiver = std::move(receiver)](QList<ArticleRecord>& batch) {
        if (context)
            receiver(batch);
    };
}

void accessDB::searchFromIDs(const QList<ArticleKey>& keys, const QStringList& sortBy,
                             const QString& orderBy)
{
    if (keys.isEmpty())
        return;
    // A column or direction of any other text is a statement that fails.
    if (const auto ordering = orderingClause(sortBy, orderBy))
        searchByQuery(keys, *ordering);
}

void accessDB::searchFromIDs(const QList<ArticleKey>& keys)
{
    if (keys.isEmpty())
        return;
    searchByQuery(keys, QString());
}

void accessDB::searchByQuery(const QList<ArticleKey>& keys, const QString& ordering)
{
    // A copy, so that a receiver may replace itself while it runs.
    const ArticleReceiver receiver = recieverOfArticles;
    if (!receiver)
        return;
    Connection connection(*this);
    const KeyTable keyTable(keyTableDepth, connection, keys);
    if (!keyTable.isLoaded())
        return;
    QString statement = RecordMaker::statementHead() + keyTable.rowsOfKeys() + ordering;
    // Read now: the preferences panel may have changed them since the last query.
    if (Settings::isLimitDisplayArticle.read())
        statement += QStringLiteral(" LIMIT %1").arg(Settings::isLimitMaxNumber.read());

    RecordMaker maker;
    QList<ArticleRecord> batch; // one list for every batch of this query
    batch.reserve(batchSize);
    qint64 rows = 0;
    const bool ran = connection.forEachRow(statement, {}, [&](const ResultRow& row) {
        if (rows % batchSize == 0)
            batch.clear();
        batch.append(maker.make(row));
        if (++rows % batchSize == 0)
            receiver(batch);
    });
    // After a failure part way through, no further batch.
    if (ran && rows % batchSize != 0)
        receiver(batch);
}

accessDB::LibraryPass accessDB::forEachLiveArticle(const LiveKeys& live, const QStringList& sortBy,
                                                   const QString& orderBy, bool withAbstracts,
                                                   const LiveArticleReceiver& receiver)
{
    if (live.keys.isEmpty())
        return LibraryPass::Read; // the search runs no statement either
    const auto ordering = orderingClause(sortBy, orderBy);
    if (!ordering)
        return LibraryPass::Read; // the search's statement fails: nothing
    if (!live.plain || live.rowids.size() != live.keys.size() ||
        !std::is_sorted(live.rowids.cbegin(), live.rowids.cend()))
        return LibraryPass::NotSuitable;
    if (withAbstracts &&
        QSet<ArticleKey>(live.keys.cbegin(), live.keys.cend()).size() < live.keys.size())
        return LibraryPass::NotSuitable;
    Connection connection(*this);
    // The search reads the keys of a long list in one pass over the table, in
    // its order (or through the index that gives the order asked for), as
    // this statement does; SQLite's sort keeps rows of equal values in the
    // order it met them. So both give the same order.
    if (!KeyTable::isLongList(connection, live.keys.size()))
        return LibraryPass::NotSuitable;

    const QString statement =
        RecordMaker::statementHead(withAbstracts ? QLatin1StringView(",rowid,abstract")
                                                 : QLatin1StringView(",rowid")) +
        QStringLiteral(" WHERE ") + liveRowCondition() + *ordering;
    constexpr int rowidColumn = 14; // after the record's columns
    constexpr int abstractColumn = 15;
    RecordMaker maker;
    const bool ran = connection.forEachRow(statement, {}, [&](const ResultRow& row) {
        ArticleRecord record = maker.make(row);
        QString abstract =
            withAbstracts ? StoreText::orEmpty(row.cell(abstractColumn)) : QStringLiteral("");
        // The key's index, found by the row's place among the keys' rows.
        const qint64 rowid = row.utf8(rowidColumn).toLongLong();
        const qsizetype keyIndex =
            std::lower_bound(live.rowids.cbegin(), live.rowids.cend(), rowid) -
            live.rowids.cbegin();
        receiver(record, abstract, keyIndex);
    });
    return ran ? LibraryPass::Read : LibraryPass::Failed;
}

QList<ArticleRecord> accessDB::articleInformationOfArticleIDs(const QList<ArticleKey>& keys)
{
    QList<ArticleRecord> records;
    if (keys.isEmpty())
        return records;
    Connection connection(*this);
    const KeyTable keyTable(keyTableDepth, connection, keys);
    if (!keyTable.isLoaded())
        return records;
    RecordMaker maker;
    const bool ran =
        connection.forEachRow(RecordMaker::statementHead() + keyTable.rowsOfKeys(), {},
                              [&](const ResultRow& row) { records.append(maker.make(row)); });
    if (!ran)
        records.clear(); // a failed statement gives no records, not some
    return records;
}
