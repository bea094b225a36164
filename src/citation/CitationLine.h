#pragma once

#include "store/ArticleRecord.h"

#include <QList>
#include <QString>

// What the copy command puts on the clipboard as plain text.
namespace CitationLine {

// "authors, title, journal, volume, number, year" and a line feed, the values
// as stored.
QString line(const ArticleRecord& record);

// The lines of the selected articles in the order given (the table's);
// empty when none is selected.
QString selectedArticleString(const QList<ArticleRecord>& selected);

} // namespace CitationLine
