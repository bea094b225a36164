/*
 * Turns citation records into reference-list text. Each format item "authors" becomes the joined
 * author list, an item naming a record value becomes that value, and any other item is copied
 * literally. Each record ends with a line feed.
 */
#include "citation/FormatStyle.h"

#include "store/accessDB.h"

#include <optional>

namespace {

// The record's value under `key`: one of the record's own keys, "doi" or
// "pmid"; no value for any other text. The title loses its last character,
// the full stop stored titles end with.
std::optional<QString> valueOf(const CitationRecord& record, const QString& key)
{
    if (key == u"doi")
        return record.doi;
    if (key == u"pmid")
        return record.pmid();
    // fieldNamed() gives a pointer to an ArticleRecord member, or nothing for a key that is not a
    // field.
    const auto field = ArticleRecord::fieldNamed(key);
    if (!field)
        return std::nullopt;
    const QString& value = record.article.*(*field);
    // An empty title stays empty, because chopped() may not remove more than the text holds.
    // "Heart failure." gives "Heart failure".
    return key == u"title" ? value.chopped(value.isEmpty() ? 0 : 1) : value;
}

} // namespace

namespace FormatStyles {

FormatStyle defaultStyle()
{
    return {QStringLiteral("Vancouver Style"),
            {QStringLiteral("authors"), QStringLiteral(" "), QStringLiteral("title"),
             QStringLiteral(" "), QStringLiteral("journal"), QStringLiteral(" "),
             QStringLiteral("year"), QStringLiteral(";"), QStringLiteral("volume"),
             QStringLiteral(":"), QStringLiteral("pages"), QStringLiteral(".")}};
}

QStringList contentItems()
{
    return {QStringLiteral("authors"), QStringLiteral("title"),  QStringLiteral("journal"),
            QStringLiteral("year"),    QStringLiteral("volume"), QStringLiteral("number"),
            QStringLiteral("pages"),   QStringLiteral("ID"),     QStringLiteral("doi"),
            QStringLiteral("pmid")};
}

QString authorText(const QString& authors)
{
    const QStringList list = accessDB::authorsArrayFromAuthorsString(authors);
    QString text;
    // With ["Smith, J", "Doe, A", "Roe, B"] this gives "Smith, J., Doe, A. & Roe, B.". A single
    // author has no " & ", and no authors gives an empty text.
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (i == 0)
            text += list.at(i) + u'.';
        else if (i == list.size() - 1)
            text += u" & " + list.at(i) + u'.';
        else
            text += u", " + list.at(i) + u'.';
    }
    return text;
}

QString reformatting(const QStringList& format, const QList<CitationRecord>& records)
{
    QString text;
    for (const CitationRecord& record : records) {
        for (const QString& item : format) {
            if (item == u"authors")
                text += authorText(record.article.authors);
            else
                text += valueOf(record, item).value_or(item);
        }
        text += u'\n';
    }
    return text;
}

} // namespace FormatStyles
