#pragma once

#include <QString>

// The user-default keys the exports read, in one place until the program's
// shared table of keys takes them over.
namespace CitationSettings {

// The article table's saved order: an array of {"key": record key,
// "ascending": bool}, first level first.
inline const QString sortDescription = QStringLiteral("articleViewSortDescription");
// The order the store delivers the article list in: a column of the article
// table and "ASC" or "DESC"; "submitDate" and "ASC" when unset.
inline const QString sortBy = QStringLiteral("sortBy");
inline const QString orderBy = QStringLiteral("orderBy");
// The window's limit on the rows it shows; the command-line export writes
// every article whatever it says.
inline const QString limitDisplay = QStringLiteral("isLimitDisplayArticle");

} // namespace CitationSettings
