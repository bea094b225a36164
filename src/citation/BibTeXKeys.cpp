/*
 * Builds citation keys from author, year and ID, and remembers each key handed out so that a
 * repeated base gets the first free letter suffix.
 */
#include "citation/BibTeXKeys.h"

#include "citation/ExportText.h"

namespace {

// a, b, ... z, aa, ab, ...: the n-th letter suffix, counting from 0.
QString letters(qsizetype n)
{
    QString suffix;
    // Bijective base 26. n = 0 gives a, 25 gives z, and 26 becomes 27, whose digits give "aa".
    for (++n; n > 0; n = (n - 1) / 26)
        suffix.prepend(QChar(u'a' + char16_t((n - 1) % 26)));
    return suffix;
}

} // namespace

QString BibTeXKeys::firstAuthor(const QString& authors)
{
    const qsizetype comma = authors.indexOf(u',');
    return comma < 0 ? authors : authors.left(comma);
}

QString BibTeXKeys::keyFor(const QString& authors, const QString& year, const QString& ID)
{
    using ExportText::asciiAlphanumeric;
    const QString base = asciiAlphanumeric(firstAuthor(authors)) + u'_' + asciiAlphanumeric(year) +
                         u'_' + asciiAlphanumeric(ID);
    QString key = base;
    // The bare base is tried first, then a, then b, so the third article with the same base gets
    // b.
    for (qsizetype n = 0; used.contains(key); ++n)
        key = base + letters(n);
    used.insert(key);
    return key;
}
