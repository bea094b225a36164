// Copying the old per-article cache records ("<preferenceDir>/cache/<pmid>.dat")
// into the article table.
#include "platform/CalendarDate.h"
#include "platform/Log.h"
#include "platform/PropertyList.h"
#include "platform/Settings.h"
#include "pubmed/PubMedXML.h"
#include "store/Connection.h"
#include "store/StoreText.h"
#include "store/accessDB.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace {

// Sixteen placeholders, one per column in table order. The values list in
// insertArticleInfoFromOldFile must keep exactly that order.
const QString insertStatement =
    QStringLiteral("INSERT INTO articles VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");

// `fallback` is used when the record has no such key or StoreText::textOf gives no text for its
// value.
QString textOr(const QVariantMap& record, const QString& key, const QString& fallback)
{
    return StoreText::textOf(record.value(key)).value_or(fallback);
}

// A date's text form; a text is taken as it stands; anything else is now.
QString dateText(const QVariant& value)
{
    // A valid QDateTime is described in local time. An invalid one, or any other value, is tried
    // as text. For example, a record without "importDate" yields an invalid QVariant, so it is
    // stamped with the current time.
    if (value.metaType().id() == QMetaType::QDateTime && value.toDateTime().isValid())
        return CalendarDate::description(value.toDateTime().toLocalTime());
    const QString text = StoreText::textOf(value).value_or(QString());
    return text.isEmpty() ? StoreText::timestampNow() : text;
}

// The abstract from the article's XML file in the cache folder, or empty text.
QString abstractFromCache(const QString& pmid)
{
    // With no cache folder set, no XML is looked for and the abstract column gets empty text.
    const QString cacheDir = Settings::cacheDir.read();
    if (cacheDir.isEmpty())
        return QStringLiteral("");
    PubMedXML reader;
    reader.openFile(pmid, cacheDir);
    return StoreText::orEmpty(reader.abstract());
}

} // namespace

void accessDB::convertOldCacheFileToDB()
{
    const QDir cache(preferenceDir + QStringLiteral("/cache"));
    // Hidden and system entries are listed too, sorted by name, so records are converted in name
    // order.
    const QStringList names = cache.entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : names) {
        // The first ".dat" anywhere in the name is cut out. "123.dat.bak" gives "123.bak", whose
        // path "cache/123.bak.dat" is then not found, so that entry is skipped.
        const qsizetype at = name.indexOf(QStringLiteral(".dat"));
        if (at < 0)
            continue;
        insertArticleInfoFromOldFile(QString(name).remove(at, 4));
    }
}

void accessDB::insertArticleInfoFromOldFile(const QString& pmid)
{
    // A file named just ".dat" gives an empty PMID and is ignored.
    if (pmid.isEmpty())
        return;
    const QString path = preferenceDir + QStringLiteral("/cache/") + pmid + QStringLiteral(".dat");
    if (!QFileInfo::exists(path))
        return;

    QString error;
    const auto plist = PropertyList::readFile(path, &error);
    // An unreadable or non-dictionary file is logged and skipped; nothing is written for it.
    if (!plist) {
        Log::message(QStringLiteral("%1 cannot be read (%2); not converted").arg(path, error));
        return;
    }
    if (plist->metaType().id() != QMetaType::QVariantMap) {
        Log::message(QStringLiteral("%1 is not a dictionary; not converted").arg(path));
        return;
    }
    const QVariantMap record = plist->toMap();

    // The record's own PMID; the file's name when the record has none.
    QString id = pmid;
    // A present "pmid" key that is blank rejects the record rather than falling back to the file
    // name. " 123 " is stored as "123".
    if (record.contains(QStringLiteral("pmid"))) {
        id = StoreText::textOf(record.value(QStringLiteral("pmid"))).value_or(QString()).trimmed();
        if (id.isEmpty()) {
            Log::message(QStringLiteral("%1 has no usable pmid; not converted").arg(path));
            return;
        }
    }

    Connection connection(*this);
    // The old number is kept; a record without one gets the next free number.
    const auto oldNumber = StoreText::leadingInteger(record.value(QStringLiteral("uniqueID")));
    // Example: no "uniqueID" and a highest OlvaneID of 41 gives 42. currentUniqueID() runs its own
    // statement per record.
    const qint64 uniqueID = oldNumber ? *oldNumber : qint64(currentUniqueID()) + 1;
    // A year with no usable number is stored as 0.
    const qint64 year = StoreText::leadingInteger(record.value(QStringLiteral("year"))).value_or(0);
    const QString empty = QStringLiteral("");
    const QString none = QStringLiteral("none");

    // The record is always stored with type "pmid". "none" as mark and PDF path is the default for
    // a missing key.
    const QStringList values = {
        QString::number(uniqueID),
        textOr(record, QStringLiteral("mark"), none),
        textOr(record, QStringLiteral("authors"), empty),
        textOr(record, QStringLiteral("title"), empty),
        textOr(record, QStringLiteral("journal"), empty),
        QString::number(year),
        textOr(record, QStringLiteral("volume"), empty),
        textOr(record, QStringLiteral("number"), empty),
        textOr(record, QStringLiteral("pages"), empty),
        QStringLiteral("pmid"),
        id,
        textOr(record, QStringLiteral("PDFfile"), none),
        textOr(record, QStringLiteral("memo"), empty),
        dateText(record.value(QStringLiteral("importDate"))),
        dateText(record.value(QStringLiteral("lastCheckDate"))),
        abstractFromCache(pmid),
    };
    // A failed insert is only logged; conversion goes on with the next file.
    if (!connection.run(insertStatement, values))
        Log::message(QStringLiteral("fail: %1 (%2)").arg(insertStatement, path));
    forgetHighestUniqueID(); // the old number may be anything
}
