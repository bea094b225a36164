#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class accessDB;

// Bringing a library back from a damaged database file.
namespace DatabaseRecovery {

struct Outcome
{
    QString keptAs;                // where the damaged file was kept; empty when it stayed in place
    qsizetype fromDamagedFile = 0; // live articles read back from it, marks and memos included
    qsizetype fromCache = 0;       // articles made anew from their cached PubMed XML
};

// Hands every row of the table that can still be read from the database
// file at `path` to `onRow`, its sixteen column values in table order (SQL
// NULL as empty text), in the order they were written. Opens the file read
// only and steps over damaged pages. Answers how many rows were handed out.
qsizetype readSurvivingRows(const QString& path,
                            const std::function<void(const QStringList& columns)>& onRow);

// For a store whose file was found damaged (accessDB::damage()): sets the
// file aside, starts a new one, stores every row that can still be read from
// the old one, then a row made from its cached XML for every PMID in
// `cacheDir` that got none (its PDF "<paperFolder>/<pmid>.pdf" when there is
// one). The user is told once what happened and how many articles came back.
Outcome recover(accessDB& db, const QString& cacheDir, const QString& paperFolder);

} // namespace DatabaseRecovery
