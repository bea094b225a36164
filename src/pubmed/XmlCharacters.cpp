/*
 * Classifies and decodes what the article set scanner meets in XML text. It says which code points
 * XML allows, how long a sound UTF-8 sequence at a byte is, and what a predefined entity or
 * character reference stands for. The reference readers report failure as 0, which isXmlChar never
 * accepts, so a failure cannot be mistaken for a character.
 */
#include "pubmed/XmlCharacters.h"

#include <QByteArrayView>

namespace pubmedxml::xmlchars {
namespace {

bool isContinuation(char byte)
{
    // Continuation bytes have the bit form 10xxxxxx.
    return (uchar(byte) & 0xC0) == 0x80;
}

// The value of `c` as a digit of the base, or -1.
int digitValue(char c, int base)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (base == 16 && c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (base == 16 && c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// "&#...;" or "&#x...;" from `at` (its '&').
char32_t readCharacterReference(const char*& at, const char* end)
{
    // Skips the "&#" that brought the call here.
    const char* p = at + 2;
    int base = 10;
    if (p < end && *p == 'x') {
        base = 16;
        ++p;
    }
    char32_t value = 0;
    const char* digits = p;
    for (int digit; p < end && (digit = digitValue(*p, base)) >= 0; ++p) {
        value = value * base + char32_t(digit);
        // Stopping as soon as the value passes U+10FFFF keeps a long run of digits from
        // overflowing char32_t.
        if (value > 0x10FFFF)
            return 0;
    }
    // For example, "&#x41;" gives 0x41. "&#;", a reference without its ';', or "&#0;" gives 0, and
    // `at` stays where it was.
    if (p == digits || p == end || *p != ';' || !isXmlChar(value))
        return 0;
    at = p + 1;
    return value;
}

} // namespace

bool isXmlChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

int utf8SequenceLength(const char* at, const char* end)
{
    const uchar lead = uchar(*at);
    const qsizetype left = end - at;
    // C0 and C1 could only encode ASCII in overlong form, so two-byte leads start at C2. The
    // caller must pass at < end, since the lead byte is read first.
    if (lead >= 0xC2 && lead <= 0xDF)
        return left >= 2 && isContinuation(at[1]) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (left < 3 || !isContinuation(at[1]) || !isContinuation(at[2]))
            return 0;
        const uchar second = uchar(at[1]);
        if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F))
            return 0; // overlong, or a surrogate
        if (lead == 0xEF && second == 0xBF && uchar(at[2]) >= 0xBE)
            return 0; // U+FFFE and U+FFFF are not characters
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (left < 4 || !isContinuation(at[1]) || !isContinuation(at[2]) || !isContinuation(at[3]))
            return 0;
        const uchar second = uchar(at[1]);
        if ((lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F))
            return 0; // overlong, or above U+10FFFF
        return 4;
    }
    return 0;
}

char32_t readReference(const char*& at, const char* end)
{
    // Only "&#" starts a character reference. Anything else must match a predefined entity in
    // full, its ';' included.
    if (end - at >= 2 && at[1] == '#')
        return readCharacterReference(at, end);
    struct Predefined
    {
        QByteArrayView reference;
        char32_t character;
    };
    static constexpr Predefined predefined[] = {
        {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''},
    };
    const QByteArrayView rest(at, end - at);
    for (const Predefined& entity : predefined) {
        // The whole reference text must match, so "&amp" without ';' or "&ampx" gives 0 and leaves
        // `at` unmoved.
        if (rest.startsWith(entity.reference)) {
            at += entity.reference.size();
            return entity.character;
        }
    }
    return 0;
}

} // namespace pubmedxml::xmlchars
