#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The subscription list: one entry per journal that has been in the library,
// with its subscribed flag and the date of its last check, kept in
// "<preferenceDir>/schedule.dat" (an XML property list: an array of
// dictionaries of three strings). Entries are only ever appended. No widgets.
class JournalSubscriptions
{
public:
    static inline const QString fileName = QStringLiteral("schedule.dat");

    struct Entry
    {
        QString subscribed;    // "true" or "false"
        QString journal;       // as the article database stores it
        QString lastCheckDate; // "%Y-%m-%d %H:%M:%S %z"
        bool isSubscribed() const { return subscribed == u"true"; }
    };

    // A check of the subscribed journals: the query, and what moves their
    // dates once its search step has succeeded.
    struct Check
    {
        QString term;
        QStringList journals;
        QString checkedAt; // the moment of the check, in the default text form
    };

    // Reads the subscription file. A missing one is made from `libraryJournals`
    // (all unsubscribed, dated `now`) and written; an unreadable one is set
    // aside, the user is told, and the list starts over as if it were missing.
    void load(const QStringList& libraryJournals, const QDateTime& now);
    // Appends an entry for each journal not in the list yet; not written.
    // Answers how many were appended.
    int addNewJournals(const QStringList& libraryJournals, const QDateTime& now);

    const QList<Entry>& entries() const { return list; }
    int size() const { return int(list.size()); }
    // False for a row outside the list. Not written.
    bool setSubscribed(int row, bool subscribed);
    // The check of every subscribed journal since its last check, asked by
    // Entrez date; none when no journal is subscribed. Nothing moves yet.
    std::optional<Check> check(const QDateTime& now) const;
    // The search step of `done` succeeded: its journals' dates become its
    // moment, and the file is written.
    void checkSucceeded(const Check& done);
    // Sets a journal's last check to midnight GMT of the day given by the
    // set-date panel's fields (month as "Jan".."Dec"; a one-digit day gets a
    // "0" in front, an empty one is the 1st) and writes the file. False, and
    // nothing changes, without a year, for a row outside the list or for a
    // day the month does not have.
    bool setLastCheckDate(int row, const QString& month, const QString& day, const QString& year);
    // Orders the list by `column` (0 subscribed, 1 journal, 2 last check).
    void sort(int column, bool ascending);

    // The list to the subscription file, atomically; false when it failed
    // (logged) or the file is an unreadable one that could not be moved aside.
    bool write() const;

    // "%b %d %Y" of a stored date ("Mar 07 2005"); empty when unreadable.
    static QString shownDate(const QString& lastCheckDate);
    static const QStringList& monthNames();

private:
    QList<Entry> list;
    QString doNotWrite; // an unreadable file kept in place
};
