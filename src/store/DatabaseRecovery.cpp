#include "store/DatabaseRecovery.h"

#include "platform/Log.h"
#include "platform/Panels.h"
#include "pubmed/PubMedXML.h"
#include "store/accessDB.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <limits>
#include <optional>

#include <sqlite3.h>

namespace {

constexpr int tableColumns = 16;
constexpr int typeColumn = 9; // idtype, among the sixteen
constexpr int idColumn = 10;

// The row ID first, then the sixteen columns in table order.
const char* const rowsStatement =
    "SELECT rowid, OlvaneID, mark, author, title, journal, year, volume, number, pages, idtype, "
    "id, filepath, memo, submitdate, lastaccess, abstract FROM articles WHERE rowid > ?1 "
    "ORDER BY rowid";
// A seek that reads no row's content: it fails only where the pages leading
// to that row ID are damaged.
const char* const nextRowIDStatement =
    "SELECT rowid FROM articles WHERE rowid > ?1 ORDER BY rowid LIMIT 1";

// Reads what survives of a damaged file: the table in row-ID order, and
// where a step fails, on from the first row ID past the damage that a seek
// reaches again.
class SurvivorReader
{
public:
    explicit SurvivorReader(const QString& path)
    {
        const QByteArray name = QFile::encodeName(path);
        if (sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            return;
        // Reads a file cut short as far as it goes instead of refusing it.
        sqlite3_exec(db, "PRAGMA writable_schema = ON", nullptr, nullptr, nullptr);
        if (sqlite3_prepare_v2(db, rowsStatement, -1, &rows, nullptr) != SQLITE_OK ||
            sqlite3_prepare_v2(db, nextRowIDStatement, -1, &seek, nullptr) != SQLITE_OK)
            Log::message(QStringLiteral("no rows can be read from %1: %2")
                             .arg(path, QString::fromUtf8(sqlite3_errmsg(db))));
    }
    ~SurvivorReader()
    {
        sqlite3_finalize(rows);
        sqlite3_finalize(seek);
        sqlite3_close(db);
    }
    SurvivorReader(const SurvivorReader&) = delete;
    SurvivorReader& operator=(const SurvivorReader&) = delete;

    qsizetype readAll(const std::function<void(const QStringList&)>& onRow)
    {
        if (rows == nullptr || seek == nullptr)
            return 0;
        qsizetype count = 0;
        qint64 after = std::numeric_limits<qint64>::min();
        for (;;) {
            sqlite3_reset(rows);
            sqlite3_bind_int64(rows, 1, after);
            int rc = SQLITE_ROW;
            while ((rc = sqlite3_step(rows)) == SQLITE_ROW) {
                // A damaged page can give cells that were never rows: they
                // come out of order and without a key.
                const qint64 rowID = sqlite3_column_int64(rows, 0);
                if (rowID <= after)
                    continue;
                after = rowID;
                const QStringList columns = currentColumns();
                if (columns.at(typeColumn).isEmpty() || columns.at(idColumn).isEmpty())
                    continue;
                onRow(columns);
                ++count;
            }
            if (rc == SQLITE_DONE)
                break;
            const auto resume = resumePointAfter(after);
            if (!resume)
                break;
            after = *resume;
        }
        return count;
    }

private:
    enum class Seek { Row, End, Damaged };

    Seek nextRowID(qint64 after, qint64* rowID)
    {
        sqlite3_reset(seek);
        sqlite3_bind_int64(seek, 1, after);
        const int rc = sqlite3_step(seek);
        if (rc == SQLITE_ROW) {
            *rowID = sqlite3_column_int64(seek, 0);
            return Seek::Row;
        }
        return rc == SQLITE_DONE ? Seek::End : Seek::Damaged;
    }

    // Where reading goes on after it failed past `after`: rows above the
    // returned row ID. No value when nothing further can be reached.
    std::optional<qint64> resumePointAfter(qint64 after)
    {
        qint64 next = 0;
        const Seek first = nextRowID(after, &next);
        if (first == Seek::End)
            return std::nullopt;
        // Only that row's content is damaged: step over it. A damaged page
        // may answer a row ID that does not lead on; then seek past it.
        if (first == Seek::Row && next > after)
            return next;
        // The pages holding the next rows are damaged. Seeks fail over one
        // run of row IDs: find its end, doubling the stride and then halving
        // the gap between the last failing and the first working seek.
        qint64 failing = after;
        qint64 stride = 1;
        qint64 working = 0;
        for (;;) {
            if (after > std::numeric_limits<qint64>::max() - stride)
                return std::nullopt;
            const qint64 at = after + stride;
            const Seek found = nextRowID(at, &next);
            if (found == Seek::End || (found == Seek::Row && next > at)) {
                working = at;
                break;
            }
            failing = at;
            if (stride > std::numeric_limits<qint64>::max() / 2)
                return std::nullopt;
            stride *= 2;
        }
        while (working - failing > 1) {
            const qint64 middle = failing + (working - failing) / 2;
            const Seek found = nextRowID(middle, &next);
            const bool works = found == Seek::End || (found == Seek::Row && next > middle);
            (works ? working : failing) = middle;
        }
        return working;
    }

    QStringList currentColumns() const
    {
        QStringList columns;
        columns.reserve(tableColumns);
        for (int column = 1; column <= tableColumns; ++column) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(rows, column));
            columns.append(text ? QString::fromUtf8(text, sqlite3_column_bytes(rows, column))
                                : QStringLiteral(""));
        }
        return columns;
    }

    sqlite3* db = nullptr;
    sqlite3_stmt* rows = nullptr;
    sqlite3_stmt* seek = nullptr;
};

bool isPMID(const QString& text)
{
    return !text.isEmpty() && text.size() < 19 && !text.startsWith(u'0') &&
           std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// The PMIDs of the cache folder's "<pmid>.xml" files, in numeric order.
QStringList cachedPMIDs(const QString& cacheDir)
{
    if (cacheDir.isEmpty())
        return {};
    QStringList pmids;
    for (const QString& name :
         QDir(cacheDir).entryList({QStringLiteral("*.xml")}, QDir::Files | QDir::Hidden)) {
        const QString pmid = name.chopped(4);
        if (isPMID(pmid))
            pmids.append(pmid);
    }
    std::sort(pmids.begin(), pmids.end(), [](const QString& a, const QString& b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    return pmids;
}

// A row from the cached XML of every PMID not in `haveRow`, in one bracket.
qsizetype rebuildFromCache(accessDB& db, const QSet<QString>& haveRow, const QString& cacheDir,
                           const QString& paperFolder)
{
    qsizetype rebuilt = 0;
    db.open();
    for (const QString& pmid : cachedPMIDs(cacheDir)) {
        if (haveRow.contains(pmid))
            continue;
        PubMedXML reader;
        if (!reader.openFile(pmid, cacheDir) || !reader.isValid() || reader.pubmed().isEmpty()) {
            Log::message(QStringLiteral("%1/%2.xml cannot be read; the article is not rebuilt")
                             .arg(cacheDir, pmid));
            continue;
        }
        const QString pdf = QDir::cleanPath(paperFolder + u'/' + pmid + QStringLiteral(".pdf"));
        const bool havePDF = !paperFolder.isEmpty() && QFileInfo(pdf).isFile();
        db.insertArtilceInfoIntoDB(reader, havePDF ? pdf : QStringLiteral("none"), pmid);
        ++rebuilt;
    }
    if (!db.close())
        Log::message(QStringLiteral("the articles rebuilt from the cache folder were not saved"));
    return rebuilt;
}

void tellNotMoved(const QString& path, const QString& damage)
{
    Panels::tell(
        Alert::Style::Critical, QStringLiteral("Olvane's article database is damaged"),
        QStringLiteral("The file \"%1\" cannot be used: %2. It could not be moved aside either, "
                       "so Olvane leaves it untouched and shows no articles while it runs; "
                       "nothing can be saved to the database. Move the file away and start "
                       "Olvane again to rebuild your library from it.")
            .arg(path, damage));
}

void tellRecovered(const QString& path, const QString& damage,
                   const DatabaseRecovery::Outcome& outcome)
{
    Alert alert;
    alert.style = Alert::Style::Warning;
    alert.message = QStringLiteral("Olvane's article database was damaged and has been rebuilt");
    alert.informativeText =
        QStringLiteral(
            "The file \"%1\" could not be used: %2. It was kept unchanged as \"%3\", and "
            "Olvane made a new database from what survives.\n\n"
            "%4 articles came back: %5 read from the damaged file with their marks and memos, "
            "and %6 rebuilt from their PubMed records in the cache folder. The marks and memos "
            "of the %6 rebuilt articles are lost. Articles without a PubMed record in the "
            "cache folder that were in the damaged part of the file could not be brought back.")
            .arg(path, damage, outcome.keptAs)
            .arg(outcome.fromDamagedFile + outcome.fromCache)
            .arg(outcome.fromDamagedFile)
            .arg(outcome.fromCache);
    Panels::shared().runAlert(alert);
}

} // namespace

namespace DatabaseRecovery {

qsizetype readSurvivingRows(const QString& path,
                            const std::function<void(const QStringList& columns)>& onRow)
{
    SurvivorReader reader(path);
    return reader.readAll(onRow);
}

Outcome recover(accessDB& db, const QString& cacheDir, const QString& paperFolder)
{
    Outcome outcome;
    const QString path = db.databasePath();
    const QString damage = db.damage().value_or(QStringLiteral("it is damaged"));
    outcome.keptAs = db.replaceDamagedFile();
    if (outcome.keptAs.isEmpty()) {
        tellNotMoved(path, damage);
        return outcome;
    }

    // PMIDs the old file still names, live or removed: a removed article
    // stays removed even though its XML is still cached.
    QSet<QString> haveRow;
    qsizetype removed = 0;
    db.open();
    readSurvivingRows(outcome.keptAs, [&](const QStringList& columns) {
        db.restoreRow(columns);
        const QString& type = columns.at(typeColumn);
        if (type == u"pmid" || type == u"deleted_pmid")
            haveRow.insert(columns.at(idColumn));
        if (type.startsWith(QStringLiteral("delete"), Qt::CaseInsensitive))
            ++removed;
        else
            ++outcome.fromDamagedFile;
    });
    if (!db.close())
        Log::message(QStringLiteral("the rows read back from %1 were not saved").arg(path));
    outcome.fromCache = rebuildFromCache(db, haveRow, cacheDir, paperFolder);

    Log::message(QStringLiteral("%1 rebuilt: %2 articles (and %3 removed rows) read back from %4, "
                                "%5 made from the cache folder")
                     .arg(path)
                     .arg(outcome.fromDamagedFile)
                     .arg(removed)
                     .arg(outcome.keptAs)
                     .arg(outcome.fromCache));
    tellRecovered(path, damage, outcome);
    return outcome;
}

} // namespace DatabaseRecovery
