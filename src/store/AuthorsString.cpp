// Splitting an authors string back into author entries.
#include "store/accessDB.h"

namespace {

constexpr qsizetype separatorSize = 2; // ", "

bool isAlphanumeric(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
        return true;
    default:
        return false;
    }
}

// Index of the first letter, mark or digit of `text` in [from, end), or -1.
// A surrogate pair that begins before `end` counts whole.
qsizetype firstAlphanumeric(QStringView text, qsizetype from, qsizetype end)
{
    for (qsizetype i = from; i < end; ++i) {
        char32_t c = text.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
        if (isAlphanumeric(c))
            return i;
        if (c > 0xFFFF)
            ++i;
    }
    return -1;
}

// The first ", " of `text` at or after `from`, or -1: found by its comma,
// which a search for one character finds fastest.
qsizetype findSeparator(QStringView text, qsizetype from)
{
    for (qsizetype at = text.indexOf(QChar(u','), from); at >= 0;
         at = text.indexOf(QChar(u','), at + 1)) {
        if (at + 1 < text.size() && text.at(at + 1) == u' ')
            return at;
    }
    return -1;
}

// The text of [from, end) from its first alphanumeric character on; empty
// when it holds none.
QStringView fromFirstAlphanumeric(QStringView text, qsizetype from, qsizetype end)
{
    const qsizetype start = firstAlphanumeric(text, from, end);
    if (start < 0)
        return {};
    return text.sliced(start, end - start);
}

} // namespace

// Each entry is two pieces of the string: the last name with its ", ", then
// the initials up to the next ", ". A piece's leading blanks and punctuation
// are dropped.
void accessDB::forEachAuthor(QStringView authors,
                             const std::function<void(QStringView, QStringView)>& entry)
{
    // Read in place, from `rest` on: exports split every article's authors.
    qsizetype rest = 0;
    bool more = true;
    while (more) {
        QStringView lastName, initials;
        const qsizetype first = findSeparator(authors, rest);
        if (first >= 0) {
            const qsizetype end = first + separatorSize;
            lastName = fromFirstAlphanumeric(authors, rest, end);
            rest = end;
        }
        const qsizetype second = findSeparator(authors, rest);
        if (second >= 0) {
            initials = fromFirstAlphanumeric(authors, rest, second);
            rest = second + separatorSize;
        } else {
            initials = authors.sliced(rest);
        }
        entry(lastName, initials);
        more = first >= 0 && second >= 0;
    }
}

QStringList accessDB::authorsArrayFromAuthorsString(const QString& authors)
{
    // Each entry made in one piece.
    QStringList entries;
    forEachAuthor(authors, [&entries](QStringView lastName, QStringView initials) {
        QString entry;
        entry.reserve(lastName.size() + initials.size());
        entry.append(lastName).append(initials);
        entries.append(entry);
    });
    return entries;
}
