#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// The second name of a PDF dropped on a search result: "<PMID>.pdf" beside
// the dropped file, under which the import finds the article's PMID. It is
// a hard link where the file system allows one and a copy where it does
// not (another file system, or no links at all). The dropped file itself is
// never moved, renamed, replaced or removed, and neither is any other file
// that already bears the name.
namespace secondname {

enum class Made {
    Linked,     // a new hard link: the caller removes it after the import
    Copied,     // a new copy: the caller removes it after the import
    IsOriginal, // the name already is the dropped file; nothing was made
    Taken,      // another file has the name; nothing was made
    Failed,     // neither link nor copy could be made
};

struct Result
{
    Made made = Made::Failed;
    QString path; // the name to import (empty unless linked, copied or original)
    QString why;  // for Taken and Failed
};

// Makes a hard link `to` for `from`; 0 or the errno of the failure.
using LinkFunction = std::function<int(const QByteArray& from, const QByteArray& to)>;
int hardLink(const QByteArray& from, const QByteArray& to);

// "<folder of original>/<pmid>.pdf".
QString pathFor(const QString& original, const QString& pmid);

Result make(const QString& original, const QString& pmid, const LinkFunction& link = hardLink);

} // namespace secondname
