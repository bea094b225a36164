/*
 * Builds PubMed query texts from form fields and converts a term to and from the query form of an
 * address. decode reverses encode byte for byte. leadingInteger reads the numeric fields, and the
 * date helpers pad months and days to two digits for the [dp] range that keywordSearch writes.
 */
#include "web/SearchTerms.h"

namespace searchterms {
namespace {

bool unreserved(char c)
{
    // The RFC 3986 unreserved characters, the only bytes encode passes through unchanged.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.' || c == '~';
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // -1 marks a byte that is not a hex digit, so decode keeps that '%' as a plain character.
    return -1;
}

// "/05" for 5, "/12" for 12, nothing outside 1..`highest`.
QString datePart(const QString& field, int highest)
{
    // Month "5" gives "/05"; month "13", "0" or "abc" gives nothing, and the date then lacks that
    // part.
    const int value = leadingInteger(field);
    if (value < 1 || value > highest)
        return QString();
    return QStringLiteral("/%1").arg(value, 2, 10, QLatin1Char('0'));
}

QString date(const DateFields& fields)
{
    // Year "2004", month "5" and day "1" give "2004/05/01".
    return QString::number(leadingInteger(fields.year)) + datePart(fields.month, 12) +
           datePart(fields.day, 31);
}

} // namespace

QByteArray encode(const QString& term)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    const QByteArray utf8 = term.toUtf8();
    QByteArray encoded;
    // The worst case is every byte becoming three characters.
    encoded.reserve(utf8.size() * 3);
    for (const char c : utf8) {
        if (c == ' ') {
            encoded.append('+');
        } else if (unreserved(c)) {
            encoded.append(c);
        } else {
            // The unsigned cast lets bytes above 0x7F index hex by their value: "é" (UTF-8 C3 A9)
            // becomes "%C3%A9".
            const auto byte = static_cast<unsigned char>(c);
            encoded.append('%').append(hex[byte >> 4]).append(hex[byte & 0xF]);
        }
    }
    return encoded;
}

QString decode(const QByteArray& encoded)
{
    QByteArray bytes;
    bytes.reserve(encoded.size());
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        const char c = encoded[i];
        if (c == '+') {
            bytes.append(' ');
        } else if (c == '%' && i + 2 < encoded.size() && hexValue(encoded[i + 1]) >= 0 &&
                   hexValue(encoded[i + 2]) >= 0) {
            bytes.append(char(hexValue(encoded[i + 1]) * 16 + hexValue(encoded[i + 2])));
            i += 2;
        } else {
            bytes.append(c);
        }
    }
    // Bytes that are not valid UTF-8 become replacement characters.
    return QString::fromUtf8(bytes);
}

int leadingInteger(const QString& text)
{
    const QString trimmed = text.trimmed();
    qsizetype end = 0;
    // One leading sign is allowed: "-3" gives -3, while "+" alone or "abc" leaves no digits, toInt
    // fails, and the result is 0. Too many digits also fail and give 0.
    if (end < trimmed.size() && (trimmed[end] == u'-' || trimmed[end] == u'+'))
        ++end;
    while (end < trimmed.size() && trimmed[end] >= u'0' && trimmed[end] <= u'9')
        ++end;
    bool ok = false;
    const int value = trimmed.left(end).toInt(&ok);
    return ok ? value : 0;
}

std::optional<QString> citationMatcher(const QString& journal, const QString& volume,
                                       const QString& page)
{
    // Any empty field gives no query; volume and page are not checked for digits.
    if (journal.isEmpty() || page.isEmpty() || volume.isEmpty())
        return std::nullopt;
    return journal + u"[jour] AND " + volume + u"[volume] AND " + page + u"[page]";
}

std::optional<QString> keywordSearch(const QString& keywords, const DateFields& from,
                                     const DateFields& to)
{
    // An empty or non-numeric year rejects the search; empty keywords do not.
    if (leadingInteger(from.year) == 0 || leadingInteger(to.year) == 0)
        return std::nullopt;
    // Keywords "heart", from 2004/5/1 to 2005/12/31 give "heart AND 2004/05/01:2005/12/31 [dp]".
    return keywords + u" AND " + date(from) + u':' + date(to) + u" [dp]";
}

} // namespace searchterms
