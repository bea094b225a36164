// The store's side of a damaged database file: finding the damage at start-up,
// replacing the file, storing rows read back from it, and the fields the
// library files its articles under.
#include "platform/AtomicFile.h"
#include "platform/Log.h"
#include "platform/Panels.h"
#include "store/Connection.h"
#include "store/SQLiteDatabase.h"
#include "store/StoreLog.h"
#include "store/StoreText.h"
#include "store/accessDB.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

namespace {

// Each reads the schema and then walks from a b-tree's root to one end of
// it: a few pages in all, yet a file that is no database, or one cut short,
// fails here. SQLite itself compares the page count in the header with the
// file's length as it reads the schema.
const QStringList damageProbes = {
    QStringLiteral("SELECT count(*) FROM sqlite_master"),
    QStringLiteral("SELECT rowid FROM articles ORDER BY rowid ASC LIMIT 1"),
    QStringLiteral("SELECT rowid FROM articles ORDER BY rowid DESC LIMIT 1"),
    // Each of these is read through its index.
    QStringLiteral("SELECT id FROM articles ORDER BY id DESC LIMIT 1"),
    QStringLiteral("SELECT idtype FROM articles ORDER BY idtype DESC LIMIT 1"),
    QStringLiteral("SELECT author FROM articles ORDER BY author DESC LIMIT 1"),
    QStringLiteral("SELECT journal FROM articles ORDER BY journal DESC LIMIT 1"),
};

// All sixteen columns in table order.
const QString restoreStatement =
    QStringLiteral("INSERT INTO articles VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");

const QString liveIndexFieldsStatement =
    QStringLiteral("SELECT idtype, id, author, journal, year FROM articles "
                   "WHERE NOT idtype LIKE ('delete%') ORDER BY rowid");

// What the user reads about the damage SQLite reported.
QString describeDamage(int code, const QString& sqliteText)
{
    if (code == SQLITE_NOTADB)
        return QStringLiteral("it is not a database file (%1)").arg(sqliteText);
    return QStringLiteral("parts of it are damaged or missing (%1)").arg(sqliteText);
}

// Beside the database: what a statement met while the program ran, so that
// the next start sets the file aside even where its quick look finds nothing.
QString damageMarkerPath(const QString& dbPath)
{
    return dbPath + QStringLiteral(".damaged");
}

void tellDamagedWhileRunning(const QString& path, const QString& sqliteText)
{
    Panels::tell(
        Alert::Style::Critical, QStringLiteral("Olvane's article database is damaged"),
        QStringLiteral("Reading the file \"%1\" failed: %2. Some articles may be missing, and "
                       "changes may not be saved. Quit Olvane and start it again: it will keep "
                       "the damaged file aside and rebuild your library from what survives of "
                       "it and from the PubMed records in the cache folder.")
            .arg(path, sqliteText));
}

} // namespace

std::optional<QString> accessDB::damageNotedBefore() const
{
    QFile marker(damageMarkerPath(dbPath));
    if (!marker.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QString text = QString::fromUtf8(marker.readAll()).trimmed();
    Log::message(
        QStringLiteral("%1 was found damaged while Olvane last ran: %2").arg(dbPath, text));
    return QStringLiteral("parts of it were found damaged while Olvane last ran (%1)").arg(text);
}

void accessDB::watchForDamage()
{
    // A note left for a file that is gone no longer means anything.
    const QFileInfo file(dbPath);
    if (!file.exists() || file.size() == 0)
        QFile::remove(damageMarkerPath(dbPath));
    if (_database)
        _database->setDamageHandler([this](const QString& text) { noteDamage(text); });
}

void accessDB::noteDamage(const QString& sqliteText)
{
    if (damageNoted)
        return;
    damageNoted = true;
    Log::message(QStringLiteral("%1 is damaged: %2; it is set aside at the next start")
                     .arg(dbPath, sqliteText));
    QString why;
    if (!AtomicFile::write(damageMarkerPath(dbPath), sqliteText.toUtf8(), &why))
        Log::message(QStringLiteral("the damage could not be noted: %1").arg(why));
    // Told once the statement's caller is done, not in the middle of its work.
    const QString path = dbPath;
    if (auto* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [path, sqliteText] { tellDamagedWhileRunning(path, sqliteText); },
            Qt::QueuedConnection);
    else
        tellDamagedWhileRunning(path, sqliteText);
}

std::optional<QString> accessDB::damageIn(SQLiteDatabase& database)
{
    // A file that cannot be opened at all (no permission) is not damaged:
    // the store fails as it always did and the file stays as it is.
    if (!database.open())
        return std::nullopt;
    for (const QString& probe : damageProbes) {
        if (database.run(probe))
            continue;
        const int code = database.lastErrorCode();
        if (code == SQLITE_CORRUPT || code == SQLITE_NOTADB) {
            Log::message(QStringLiteral("%1 is damaged: %2; it is not used as it is")
                             .arg(database.path(), database.lastError()));
            const QString damage = describeDamage(code, database.lastError());
            database.close();
            return damage;
        }
    }
    return std::nullopt;
}

QString accessDB::replaceDamagedFile()
{
    _database.reset();
    const QString keptAs = AtomicFile::moveAside(dbPath);
    if (keptAs.isEmpty()) {
        Log::message(QStringLiteral("%1 could not be moved aside; the article store stays unusable")
                         .arg(dbPath));
        return keptAs;
    }
    Log::message(QStringLiteral("damaged %1 kept as %2").arg(dbPath, keptAs));
    // A journal left by the damaged file would be played into the new one.
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        const QString companion = dbPath + QLatin1String(suffix);
        if (QFileInfo::exists(companion)) {
            const QString companionKeptAs = AtomicFile::moveAside(companion);
            Log::message(QStringLiteral("%1 kept as %2").arg(companion, companionKeptAs));
        }
    }
    foundDamage.reset();
    QFile::remove(damageMarkerPath(dbPath));
    _database = std::make_unique<SQLiteDatabase>(dbPath);
    watchForDamage();
    createTableAndIndexes(true);
    return keptAs;
}

void accessDB::restoreRow(const QStringList& columns)
{
    Connection connection(*this);
    if (!connection.run(restoreStatement, columns))
        qCDebug(lcStore) << "a recovered row was not stored:" << columns.mid(0, 1);
    forgetHighestUniqueID();
}

QList<accessDB::IndexFields> accessDB::liveArticleIndexFields()
{
    using StoreText::orEmpty;
    Connection connection(*this);
    QList<IndexFields> fields;
    connection.forEachRow(liveIndexFieldsStatement, {}, [&fields](const ResultRow& row) {
        fields.append(IndexFields{ArticleKey{orEmpty(row.cell(0)), orEmpty(row.cell(1))},
                                  orEmpty(row.cell(2)), orEmpty(row.cell(3)),
                                  orEmpty(row.cell(4))});
    });
    return fields;
}
