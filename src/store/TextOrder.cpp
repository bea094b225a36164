#include "store/TextOrder.h"

#include <QChar>
#include <QCollator>
#include <QLocale>
#include <QString>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <bit>
#include <vector>

namespace TextOrder {

namespace {

// Latin-1 and Latin Extended-A and -B: the letters of most author names.
constexpr char16_t rankedLimit = 0x250;

bool isDigit(char16_t unit)
{
    return unit >= u'0' && unit <= u'9';
}

QString text(char16_t unit, char16_t after = 0)
{
    QString result(QChar{unit});
    if (after != 0)
        result += QChar{after};
    return result;
}

// The collator, and the ranks of the characters a prefix can hold: each
// printable ASCII character by its place in the collator's order (letters
// of both cases alike, every digit as "0"), and each other Latin letter that
// the collator orders as one ASCII letter with an accent (é as e, Ø as o) as
// that letter: the accent only orders texts that are equal otherwise.
// 0: not ranked; a prefix stops there.
class Collation
{
public:
    Collation() : collator(QLocale(QLocale::English, QLocale::UnitedStates))
    {
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        collator.setNumericMode(true);
        collator.setIgnorePunctuation(false);
        rankAscii();
        rankOtherLetters();
    }

    QCollator collator;
    std::array<quint8, rankedLimit> ranks{};

private:
    int compare(const QString& a, const QString& b) const { return collator.compare(a, b); }
    // True when `a` orders before `b` by its base weight, so that a later
    // difference cannot turn the order round: "az" still before "ba".
    bool differsFirst(char16_t a, char16_t b) const
    {
        return compare(text(a, u'z'), text(b, u'a')) < 0;
    }
    // True when `letter` has the base weight of `ascii` and nothing more (an
    // accent at most): followed by anything, it orders as `ascii` would.
    // A letter the collator spells as two (æ, ß) fails.
    bool actsAs(char16_t letter, char16_t ascii) const
    {
        return compare(text(letter, u'z'), text(ascii, u'a')) > 0 &&
               compare(text(ascii, u'z'), text(letter, u'a')) > 0 &&
               compare(text(letter, u'a'), text(ascii, u'b')) < 0 &&
               compare(text(ascii, u'a'), text(letter, u'b')) < 0;
    }
    void rankAscii();
    void rankOtherLetters();
};

void Collation::rankAscii()
{
    std::vector<char16_t> characters;
    for (char16_t unit = 0x20; unit < 0x7f; ++unit) {
        // An ignorable character has no place of its own.
        if ((!isDigit(unit) || unit == u'0') && compare(text(unit), QString()) != 0)
            characters.push_back(unit);
    }
    std::stable_sort(characters.begin(), characters.end(),
                     [this](char16_t a, char16_t b) { return compare(text(a), text(b)) < 0; });
    quint8 rank = 1;
    for (std::size_t i = 0; i < characters.size(); ++i) {
        if (i > 0 && differsFirst(characters[i - 1], characters[i]))
            ++rank;
        ranks[characters[i]] = rank;
    }
    for (char16_t digit = u'1'; digit <= u'9'; ++digit)
        ranks[digit] = ranks[u'0'];
}

void Collation::rankOtherLetters()
{
    for (char16_t unit = 0x80; unit < rankedLimit; ++unit) {
        const QChar letter(unit);
        if (!letter.isLetter())
            continue;
        // The letter it is made from comes first; then any other.
        const QString parts = letter.decomposition();
        std::vector<char16_t> candidates;
        if (!parts.isEmpty() && parts.front().unicode() < 0x80)
            candidates.push_back(QChar::toLower(parts.front().unicode()));
        for (char16_t ascii = u'a'; ascii <= u'z'; ++ascii)
            candidates.push_back(ascii);
        for (char16_t ascii : candidates) {
            if (QChar::isLetter(ascii) && actsAs(unit, ascii)) {
                ranks[unit] = ranks[ascii];
                break;
            }
        }
    }
}

const Collation& collation()
{
    static const Collation shared;
    return shared;
}

} // namespace

int compare(QStringView a, QStringView b)
{
    return collation().collator.compare(a, b);
}

Prefix prefixOf(QStringView text)
{
    const auto& ranks = collation().ranks;
    // The ranks byte by byte, then read as big-endian words: the first rank
    // in the highest byte.
    std::array<uchar, Prefix::capacity> bytes{};
    const char16_t* units = text.utf16();
    const qsizetype count = std::min<qsizetype>(text.size(), Prefix::capacity);
    int length = 0;
    while (length < count) {
        const char16_t unit = units[length];
        const quint8 rank = unit < rankedLimit ? ranks[unit] : 0;
        if (rank == 0)
            break;
        bytes[length++] = rank;
        if (isDigit(unit))
            break;
    }
    Prefix prefix;
    prefix.length = length;
    for (std::size_t word = 0; word < prefix.words.size(); ++word)
        prefix.words[word] = qFromBigEndian<quint64>(bytes.data() + 8 * word);
    return prefix;
}

int comparePrefixes(const Prefix& a, const Prefix& b)
{
    for (std::size_t word = 0; word < a.words.size(); ++word) {
        const quint64 difference = a.words[word] ^ b.words[word];
        if (difference == 0)
            continue;
        // Only a difference where both prefixes still rank their text decides.
        const int at = int(word) * 8 + std::countl_zero(difference) / 8;
        if (at >= std::min(a.length, b.length))
            return 0;
        return a.words[word] < b.words[word] ? -1 : 1;
    }
    return 0;
}

} // namespace TextOrder
