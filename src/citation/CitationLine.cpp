/*
 * Joins the fields of each selected record into one comma-separated line and concatenates the
 * lines, each ending in its own line feed.
 */
#include "citation/CitationLine.h"

namespace CitationLine {

QString line(const ArticleRecord& record)
{
    return record.authors + u", " + record.title + u", " + record.journal + u", " + record.volume +
           u", " + record.number + u", " + record.year + u'\n';
}

QString selectedArticleString(const QList<ArticleRecord>& selected)
{
    QString text;
    for (const ArticleRecord& record : selected)
        text += line(record);
    return text;
}

} // namespace CitationLine
