#include "store/accessDB.h"

#include "platform/Log.h"
#include "pubmed/PubMedXML.h"
#include "store/Connection.h"
#include "store/SQLiteDatabase.h"
#include "store/SearchIndex.h"
#include "store/SearchIndexBuilder.h"
#include "store/StoreText.h"

#include <QFileInfo>

#include <algorithm>

using StoreText::orEmpty;

namespace {

const QString createTableStatement = QStringLiteral(
    "CREATE TABLE articles (OlvaneID INTEGER, mark TEXT, author TEXT, title TEXT, journal TEXT, "
    "year INTEGER, volume TEXT, number INTEGER, pages TEXT, idtype TEXT, id INTEGER, filepath "
    "TEXT, memo TEXT, submitdate TIMESTAMP, lastaccess TIMESTAMP, abstract TEXT )");

const QStringList createIndexStatements = {
    QStringLiteral("CREATE INDEX id_Index ON articles(id)"),
    QStringLiteral("CREATE INDEX idtype_Index ON articles(idtype)"),
    QStringLiteral("CREATE INDEX author_Index ON articles(author)"),
    QStringLiteral("CREATE INDEX journal_Index ON articles(journal)"),
};

// Ordered by the leading integer of the cell, the number the store reads
// back, so a stray text value cannot hide the highest number. The second
// column is that order's value, which a bracket keeps to hand out numbers.
const QString highestUniqueIDStatement =
    QStringLiteral("SELECT OlvaneID, CAST(OlvaneID AS INTEGER) FROM articles ORDER BY 2 DESC "
                   "LIMIT 1");
const QString highestUserIDStatement =
    QStringLiteral("SELECT id FROM articles where idtype='User' ORDER BY CAST(id AS INTEGER) DESC "
                   "LIMIT 1");

const QString existenceStatement =
    QStringLiteral("SELECT OlvaneID FROM articles where idtype = ? AND id = ? LIMIT 1");

// All sixteen columns in table order.
const QString insertStatement =
    QStringLiteral("INSERT INTO articles VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");

const QString updateFromPubMedStatement = QStringLiteral(
    "UPDATE articles SET author = ?, title = ?, journal = ?, year = ?, volume = ?, number = ?, "
    "pages = ?, idtype = ?, id = ?, filepath = ?, abstract = ?  where idtype = ? AND id = ?");

const QString removeStatement =
    QStringLiteral("UPDATE articles SET idtype = ? where idtype = ? AND id = ?");

const QString pmidType = QStringLiteral("pmid");
const QString noMark = QStringLiteral("none");

// The leading integer of the first cell, or 0 (also for no table or no row).
quint64 firstNumber(const std::optional<ResultTable>& table)
{
    if (!table || table->rowCount() == 0)
        return 0;
    return quint64(std::max<qint64>(0, StoreText::leadingInteger(table->cell(0, 0)).value_or(0)));
}

} // namespace

accessDB::accessDB(const QString& preferenceDir)
    : preferenceDir(preferenceDir), dbPath(preferenceDir + QStringLiteral("/articles.db"))
{
    if (isLegacySQLite2File(dbPath)) {
        Log::message(
            QStringLiteral("%1 is an SQLite 2 database; the article store leaves it untouched")
                .arg(dbPath));
        return;
    }
    // SQLite 3 takes an empty file for an empty database, so a file left
    // empty by an interrupted first start still gets its table.
    const QFileInfo file(dbPath);
    const bool newFile = !file.exists() || (file.isFile() && file.size() == 0);
    _database = std::make_unique<SQLiteDatabase>(dbPath);
    if (!newFile && ((foundDamage = damageNotedBefore()) || (foundDamage = damageIn(*_database)))) {
        _database.reset(); // nothing is written into a damaged file
        return;
    }
    watchForDamage();
    createTableAndIndexes(newFile);
}

accessDB::accessDB(const QString& preferenceDir, ReadOnly)
    : preferenceDir(preferenceDir), dbPath(preferenceDir + QStringLiteral("/articles.db")),
      readOnly(true)
{
}

std::unique_ptr<accessDB> accessDB::openForReading(const QString& preferenceDir, QString* why)
{
    std::unique_ptr<accessDB> store(new accessDB(preferenceDir, ReadOnly{}));
    const auto refuse = [why](const QString& reason) {
        if (why)
            *why = reason;
        return nullptr;
    };
    if (!QFileInfo::exists(store->dbPath))
        return refuse(QStringLiteral("there is no such file"));
    if (isLegacySQLite2File(store->dbPath))
        return refuse(QStringLiteral("it is an SQLite 2 database, which Olvane does not read"));
    auto database =
        std::make_unique<SQLiteDatabase>(store->dbPath, SQLiteDatabase::Access::ReadOnly);
    if (!database->open())
        return refuse(database->lastError());
    if (const auto damage = store->damageNotedBefore())
        return refuse(*damage);
    if (const auto damage = damageIn(*database))
        return refuse(*damage);
    // An empty or foreign database opens as well; it has no article table.
    if (!database->run(QStringLiteral("SELECT count(*) FROM articles")))
        return refuse(database->lastError());
    store->_database = std::move(database);
    return store;
}

accessDB::~accessDB() = default;

bool accessDB::moveTo(const QString& folder)
{
    if (bracketDepth > 0 || keyTableDepth > 0)
        return false;
    preferenceDir = folder;
    dbPath = folder + QStringLiteral("/articles.db");
    if (_database) {
        _database = std::make_unique<SQLiteDatabase>(dbPath);
        watchForDamage();
    }
    return true;
}

bool accessDB::isLegacySQLite2File(const QString& path)
{
    return SQLiteDatabase::isSQLite2File(path);
}

void accessDB::createTableAndIndexes(bool newFile)
{
    if (newFile) {
        const bool created = _database->open() && _database->run(createTableStatement);
        if (!created)
            Log::message(QStringLiteral("fail to create db"));
        // An empty table is indexed as soon as the index exists.
        else if (!SearchIndex::create(*_database, true))
            Log::message(QStringLiteral("%1: the search index could not be created (%2)")
                             .arg(dbPath, _database->lastError()));
    }
    // On an existing file these fail because the indexes exist; that is expected.
    if (_database->open()) {
        for (const QString& statement : createIndexStatements)
            _database->run(statement);
    }
}

bool accessDB::open()
{
    if (!_database)
        return false;
    if (bracketDepth > 0) {
        ++bracketDepth;
        return true;
    }
    holdFile(); // until the bracket closes
    if (!_database->open()) {
        releaseFile();
        return false;
    }
    bracketDepth = 1;
    storageFailuresAtBracketStart = _database->storageFailureCount();
    // Should "begin;" fail, the statements commit one by one; nothing is lost.
    _database->run(QStringLiteral("begin;"));
    return true;
}

bool accessDB::close(QString* why)
{
    if (bracketDepth == 0)
        return false;
    const bool failed = bracketFailed();
    if (--bracketDepth > 0)
        return true;
    const FileHold releasedAtReturn(*this);
    releaseFile(); // the bracket's hold
    bracketHighestID.reset();
    if (failed) {
        const QString reason = _database->lastError();
        Log::message(QStringLiteral("%1 could not be written (%2); the changes are rolled back")
                         .arg(dbPath, reason));
        if (_database->inTransaction())
            _database->run(QStringLiteral("rollback;"));
        if (why)
            *why = reason;
        return false;
    }
    const bool committed = _database->run(QStringLiteral("commit;")).has_value();
    if (!committed) {
        if (why)
            *why = _database->lastError();
        Log::message(QStringLiteral("fail to commit: %1").arg(_database->lastError()));
        // The connection stays open: without this, every later write would
        // join the transaction that failed and never be committed.
        if (_database->inTransaction())
            _database->run(QStringLiteral("rollback;"));
    }
    return committed;
}

bool accessDB::bracketFailed() const
{
    return bracketDepth > 0 && _database &&
           _database->storageFailureCount() != storageFailuresAtBracketStart;
}

QString accessDB::lastError() const
{
    if (!_database)
        return QStringLiteral("the database file cannot be used");
    return _database->lastError();
}

QString accessDB::canonicalID(const QString& id)
{
    const QString trimmed = id.trimmed();
    qsizetype digits = trimmed.startsWith(u'+') ? 1 : 0;
    if (digits == trimmed.size())
        return id;
    for (qsizetype i = digits; i < trimmed.size(); ++i) {
        if (trimmed.at(i) < u'0' || trimmed.at(i) > u'9')
            return id;
    }
    while (digits < trimmed.size() - 1 && trimmed.at(digits) == u'0')
        ++digits;
    // Longer than any 64-bit integer: SQLite keeps it as text, so it is
    // compared as typed and stays so.
    const QString number = trimmed.mid(digits);
    return number.size() > 18 ? id : number;
}

quint64 accessDB::currentUniqueID()
{
    Connection connection(*this);
    return firstNumber(connection.run(highestUniqueIDStatement));
}

quint64 accessDB::nextUniqueID(Connection& connection)
{
    // Only while the bracket's transaction holds the table: then no other
    // connection can add a number between two of our inserts.
    if (bracketDepth == 0 || !_database->inTransaction()) {
        bracketHighestID.reset();
        return firstNumber(connection.run(highestUniqueIDStatement)) + 1;
    }
    if (!bracketHighestID)
        bracketHighestID = readHighestUniqueID(connection.run(highestUniqueIDStatement));
    return bracketHighestID ? bracketHighestID->number + 1 : 1;
}

std::optional<accessDB::HighestUniqueID>
accessDB::readHighestUniqueID(const std::optional<ResultTable>& table)
{
    if (!table)
        return std::nullopt; // the statement failed: ask again next time
    // Without a row, or with only NULL numbers, any stored number orders above.
    HighestUniqueID highest;
    const QString orderValue = table->cell(0, 1);
    if (!orderValue.isNull())
        highest.orderValue = StoreText::leadingInteger(orderValue).value_or(0);
    highest.number = firstNumber(table);
    return highest;
}

void accessDB::noteUniqueIDStored(qint64 olvaneID)
{
    // A number stored as an integer orders as itself: it tops the table when
    // it orders above the highest so far (a tie changes neither number).
    if (bracketHighestID && olvaneID > bracketHighestID->orderValue)
        bracketHighestID = HighestUniqueID{olvaneID, quint64(std::max<qint64>(0, olvaneID))};
}

void accessDB::forgetHighestUniqueID()
{
    bracketHighestID.reset();
}

quint64 accessDB::currentUserID()
{
    Connection connection(*this);
    return firstNumber(connection.run(highestUserIDStatement));
}

void accessDB::insertArtilceInfoIntoDB(const PubMedXML& reader, const QString& filepath,
                                       const QString& givenPMID)
{
    if (givenPMID.trimmed().isEmpty())
        return; // names no article
    const QString pmid = canonicalID(givenPMID);
    Connection connection(*this);
    const QString authors = orEmpty(reader.authorsAsString());
    const QString title = orEmpty(reader.title());
    const QString journal = orEmpty(reader.journal());
    const QString year = orEmpty(reader.year());
    const QString volume = orEmpty(reader.volume());
    const QString number = orEmpty(reader.number());
    const QString pages = orEmpty(reader.pages());
    const QString abstract = orEmpty(reader.abstract());
    const QString path = orEmpty(filepath);

    if (haveArticleWithoutOpen(ArticleKey{pmidType, pmid})) {
        connection.run(updateFromPubMedStatement,
                       {authors, title, journal, year, volume, number, pages, pmidType, pmid, path,
                        abstract, pmidType, pmid});
        return;
    }
    const quint64 next = nextUniqueID(connection);
    const QString now = StoreText::timestampNow();
    if (connection.run(insertStatement, {QString::number(next), noMark, authors, title, journal,
                                         year, volume, number, pages, pmidType, pmid, path,
                                         QStringLiteral(""), now, now, abstract}))
        noteUniqueIDStored(qint64(next));
}

void accessDB::insertUserArticleIntoDB(const UserArticleEntry& entry)
{
    Connection connection(*this);
    const qint64 uniqueID = StoreText::leadingInteger(entry.uniqueID).value_or(0);
    const QString now = StoreText::timestampNow();
    if (connection.run(insertStatement,
                       {QString::number(uniqueID), noMark, orEmpty(entry.authors),
                        orEmpty(entry.title), orEmpty(entry.journal), orEmpty(entry.year),
                        orEmpty(entry.volume), orEmpty(entry.number), orEmpty(entry.pages),
                        orEmpty(entry.type), canonicalID(orEmpty(entry.id)), orEmpty(entry.PDFpath),
                        orEmpty(entry.memo), now, now, orEmpty(entry.abstract)}))
        noteUniqueIDStored(uniqueID);
}

bool accessDB::removeArtilce(const ArticleKey& key)
{
    Connection connection(*this);
    return connection
        .run(removeStatement, {QStringLiteral("deleted_") + key.type, key.type, key.ID})
        .has_value();
}

bool accessDB::haveArticle(const ArticleKey& key)
{
    return haveArticleWithoutOpen(key);
}

bool accessDB::haveArticleWithoutOpen(const ArticleKey& key)
{
    Connection connection(*this);
    const auto table = connection.run(existenceStatement, {key.type, key.ID});
    return table && table->rowCount() > 0;
}
