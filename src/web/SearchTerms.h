#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The PubMed queries the search view builds, as the service is to read them,
// and their form in an esearch address.
namespace searchterms {

// The term as the query of an address: a space becomes "+" (which the
// service reads as a space), letters, digits and "-_.~" stay, and every other
// byte of the UTF-8 text becomes %XX. "&", "+", "#", "=" and the rest thus
// reach the service exactly as typed.
QByteArray encode(const QString& term);
// What a server reads from encode()'s bytes: "+" is a space, %XX a byte.
QString decode(const QByteArray& encoded);

// The integer at the start of a field's text, after blanks ("12a" is 12);
// 0 when there is none.
int leadingInteger(const QString& text);

// The citation matcher: "<journal>[jour] AND <volume>[volume] AND
// <page>[page]", the three texts as typed; none when one of them is empty.
std::optional<QString> citationMatcher(const QString& journal, const QString& volume,
                                       const QString& page);

struct DateFields
{
    QString year, month, day;
};
// The keyword search over a publication-date range: "<keywords> AND
// 2004/05/01:2005/12/31 [dp]". A month outside 1 to 12 or a day outside 1
// to 31 is left out of its date; none when either year reads as 0.
std::optional<QString> keywordSearch(const QString& keywords, const DateFields& from,
                                     const DateFields& to);

} // namespace searchterms
