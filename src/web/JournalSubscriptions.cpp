/*
 * Holds the journal subscription list and mirrors it to a property-list file in the preference
 * folder. load fills it from the file, or from the library's journals when there is none, and
 * setSubscribed, sort and setLastCheckDate change it. check builds one PubMed query over the
 * subscribed journals, and their dates move only once checkSucceeded is called afterwards. write
 * always stores the whole list; doNotWrite, set by load, names an unreadable file that was left in
 * place.
 */
#include "web/JournalSubscriptions.h"

#include "library/StoredFiles.h"
#include "platform/CalendarDate.h"
#include "platform/PropertyList.h"

#include <QFileInfo>
#include <QTimeZone>
#include <QVariantList>
#include <QVariantMap>

#include <algorithm>

namespace {

const StoredFiles::Part subscriptionsPart{QStringLiteral("subscription file"),
                                          QStringLiteral("no journal subscribed")};

const QString subscribedKey = QStringLiteral("subscribed");
const QString journalKey = QStringLiteral("journal");
const QString dateKey = QStringLiteral("lastCheckDate");

// The file's entries; none (with a reason) when it is not an array of
// dictionaries holding the three texts.
std::optional<QList<JournalSubscriptions::Entry>> entriesOf(const QVariant& root, QString* why)
{
    if (root.typeId() != QMetaType::QVariantList) {
        *why = QStringLiteral("the root is not an array");
        return std::nullopt;
    }
    QList<JournalSubscriptions::Entry> entries;
    // One bad entry rejects the whole file, so a partly read list is never kept; an empty array is
    // accepted and gives an empty list.
    for (const QVariant& element : root.toList()) {
        const QVariantMap map = element.toMap();
        const auto text = [&map](const QString& key) -> std::optional<QString> {
            const QVariant value = map.value(key);
            if (value.typeId() != QMetaType::QString)
                return std::nullopt;
            return value.toString();
        };
        const auto subscribed = text(subscribedKey);
        const auto journal = text(journalKey);
        const auto date = text(dateKey);
        if (element.typeId() != QMetaType::QVariantMap || !subscribed || !journal || !date) {
            *why = QStringLiteral("an entry lacks its subscribed, journal or lastCheckDate text");
            return std::nullopt;
        }
        entries.append({*subscribed, *journal, *date});
    }
    return entries;
}

QString since(const QString& lastCheckDate, const QDateTime& fallback)
{
    // An unreadable stored date falls back to `now`, so that journal's range starts on the check's
    // own day.
    const QDateTime date = CalendarDate::fromDescription(lastCheckDate);
    return CalendarDate::format(date.isValid() ? date : fallback, QStringLiteral("%Y/%m/%d"));
}

} // namespace

void JournalSubscriptions::load(const QStringList& libraryJournals, const QDateTime& now)
{
    list.clear();
    doNotWrite.clear();
    const QString path = StoredFiles::pathInPreferenceDir(fileName);
    if (!path.isEmpty() && QFileInfo::exists(path)) {
        QString why;
        const std::optional<QVariant> root = PropertyList::readFile(path, &why);
        if (root) {
            if (auto entries = entriesOf(*root, &why)) {
                list = std::move(*entries);
                // A readable file is taken as it is: no library journal is appended and nothing is
                // written here.
                return;
            }
        }
        // If the file cannot be moved aside, the list stays empty and its path goes to doNotWrite;
        // if it can, the list is rebuilt below as for a missing file.
        if (!StoredFiles::setAsideUnreadable(path, why, subscriptionsPart)) {
            doNotWrite = path;
            return;
        }
    }
    addNewJournals(libraryJournals, now);
    write();
}

int JournalSubscriptions::addNewJournals(const QStringList& libraryJournals, const QDateTime& now)
{
    QSet<QString> known;
    for (const Entry& entry : std::as_const(list))
        known.insert(entry.journal);
    const QString date = CalendarDate::description(now);
    int added = 0;
    for (const QString& journal : libraryJournals) {
        if (known.contains(journal))
            continue;
        // known also takes each journal as it is appended, so a repeated name gets one entry: with
        // A listed and [A, B, B] given, only B is appended and 1 is answered.
        known.insert(journal);
        list.append({QStringLiteral("false"), journal, date});
        ++added;
    }
    return added;
}

bool JournalSubscriptions::setSubscribed(int row, bool subscribed)
{
    if (row < 0 || row >= size())
        return false;
    list[row].subscribed = subscribed ? QStringLiteral("true") : QStringLiteral("false");
    return true;
}

std::optional<JournalSubscriptions::Check> JournalSubscriptions::check(const QDateTime& now) const
{
    Check made;
    made.checkedAt = CalendarDate::description(now);
    const QString to = CalendarDate::format(now, QStringLiteral("%Y/%m/%d"));
    QStringList clauses;
    for (const Entry& entry : list) {
        if (!entry.isSubscribed())
            continue;
        // Entrez date: when the article entered PubMed. An article published
        // weeks before it is indexed is still found by the next check.
        clauses.append(QStringLiteral("(%1[jour] AND %2:%3[edat])")
                           .arg(entry.journal, since(entry.lastCheckDate, now), to));
        // made.journals holds exactly the journals in the term, which are the ones checkSucceeded
        // later moves.
        made.journals.append(entry.journal);
    }
    if (clauses.isEmpty())
        return std::nullopt;
    // Two subscribed journals give (A[jour] AND 2005/03/07:2005/04/01[edat]) OR (B[jour] AND ...):
    // one search for all of them, each running from its own last check to today.
    made.term = clauses.join(QStringLiteral(" OR "));
    return made;
}

void JournalSubscriptions::checkSucceeded(const Check& done)
{
    for (Entry& entry : list) {
        // Journals are matched by name, so every entry with a listed name moves.
        if (done.journals.contains(entry.journal))
            entry.lastCheckDate = done.checkedAt;
    }
    write();
}

const QStringList& JournalSubscriptions::monthNames()
{
    static const QStringList names{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    return names;
}

bool JournalSubscriptions::setLastCheckDate(int row, const QString& month, const QString& day,
                                            const QString& year)
{
    if (row < 0 || row >= size() || year.isEmpty())
        return false;
    QString dayText = day.isEmpty() ? QStringLiteral("01") : day;
    if (dayText.size() == 1)
        dayText.prepend(u'0');
    bool dayOk = false;
    bool yearOk = false;
    // An unknown month gives indexOf -1, so month 0, which QDate rejects. Feb 30 2005 is rejected
    // too, while Mar, 7, 2005 gives 2005-03-07 at midnight UTC.
    const QDate date(year.toInt(&yearOk), int(monthNames().indexOf(month)) + 1,
                     dayText.toInt(&dayOk));
    if (!dayOk || !yearOk || !date.isValid())
        return false;
    list[row].lastCheckDate = CalendarDate::description(QDateTime(date, QTime(0, 0), Qt::UTC));
    write();
    return true;
}

void JournalSubscriptions::sort(int column, bool ascending)
{
    const auto key = [column](const Entry& entry) {
        switch (column) {
        case 0:
            return entry.subscribed;
        case 2:
            // Dates are compared as UTC ISO text, which orders like time; an unreadable date gives
            // an empty key and comes first when ascending.
            return CalendarDate::fromDescription(entry.lastCheckDate).toUTC().toString(Qt::ISODate);
        default:
            return entry.journal;
        }
    };
    // stable_sort keeps rows with equal keys in their previous order, so sorting by the flag keeps
    // each group's earlier order.
    std::stable_sort(list.begin(), list.end(), [&](const Entry& a, const Entry& b) {
        const int order = QString::compare(key(a), key(b), Qt::CaseInsensitive);
        return ascending ? order < 0 : order > 0;
    });
}

bool JournalSubscriptions::write() const
{
    QVariantList root;
    for (const Entry& entry : list)
        root.append(QVariantMap{{subscribedKey, entry.subscribed},
                                {journalKey, entry.journal},
                                {dateKey, entry.lastCheckDate}});
    return StoredFiles::write(fileName, doNotWrite, [&root](const QString& path, QString* why) {
        return PropertyList::writeFile(path, root, why);
    });
}

QString JournalSubscriptions::shownDate(const QString& lastCheckDate)
{
    const QDateTime date = CalendarDate::fromDescription(lastCheckDate);
    return date.isValid() ? CalendarDate::format(date, QStringLiteral("%b %d %Y")) : QString();
}
