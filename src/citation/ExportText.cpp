#include "citation/ExportText.h"

#include <QList>
#include <QStringEncoder>
#include <QUrl>

#include <algorithm>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// Whether appendXml() writes `c` other than as itself; surrogates are
// looked at in pairs. Tested for every character of every abstract, so the
// characters below "@" are looked up in one word.
bool needsXmlCare(char16_t c)
{
    constexpr auto bit = [](char16_t b) { return quint64(1) << b; };
    constexpr quint64 belowAt = ((bit(0x20) - 1) & ~bit(0x09) & ~bit(0x0a) & ~bit(0x0d)) |
                                bit(u'&') | bit(u'<') | bit(u'>');
    if (c < 0x40)
        return (belowAt >> c) & 1;
    if (c < 0xd800)
        return false;
    return c < 0xe000 || c >= 0xfffe;
}

// The index of the first character at or after `from` that needsXmlCare()
// picks, or the size of `value`. Every character of every abstract passes
// here, so where SSE2 is at hand eight characters are tested at once for
// anything that might need care (below a blank, "&", "<", ">", or at or
// above U+8000, which a signed comparison takes for negative); only such a
// group is looked at one character at a time.
qsizetype firstXmlCare(QStringView value, qsizetype from)
{
    constexpr qsizetype group = 8;
    const char16_t* text = value.utf16();
    qsizetype i = from;
    while (i < value.size()) {
#ifdef __SSE2__
        const __m128i blank = _mm_set1_epi16(0x20);
        const __m128i amp = _mm_set1_epi16(u'&');
        const __m128i lt = _mm_set1_epi16(u'<');
        const __m128i gt = _mm_set1_epi16(u'>');
        for (; i + group <= value.size(); i += group) {
            const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
            const __m128i suspect = _mm_or_si128(
                _mm_or_si128(_mm_cmplt_epi16(chars, blank), _mm_cmpeq_epi16(chars, amp)),
                _mm_or_si128(_mm_cmpeq_epi16(chars, lt), _mm_cmpeq_epi16(chars, gt)));
            if (_mm_movemask_epi8(suspect) != 0)
                break;
        }
#endif
        // The suspect group, or the characters after the last whole group.
        for (const qsizetype end = std::min(i + group, value.size()); i < end; ++i) {
            if (needsXmlCare(text[i]))
                return i;
        }
    }
    return value.size();
}

bool isTexSpecial(char16_t c)
{
    switch (c) {
    case u'&':
    case u'%':
    case u'$':
    case u'#':
    case u'_':
    case u'~':
    case u'^':
    case u'\\':
    case u'{':
    case u'}':
        return true;
    default:
        return false;
    }
}

// The index of the first character of `value` that `special` picks, or its
// size: everything before it is written as it is, in one piece.
template <typename Predicate> qsizetype firstSpecial(QStringView value, Predicate special)
{
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (special(value.at(i).unicode()))
            return i;
    }
    return value.size();
}

bool isAsciiAlphanumeric(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9');
}

// Latin letters that no decomposition takes back to ASCII.
const char* spelledOut(char16_t c)
{
    switch (c) {
    case u'ß':
        return "ss";
    case u'æ':
        return "ae";
    case u'Æ':
        return "AE";
    case u'œ':
        return "oe";
    case u'Œ':
        return "OE";
    case u'ø':
        return "o";
    case u'Ø':
        return "O";
    case u'ł':
        return "l";
    case u'Ł':
        return "L";
    case u'đ':
    case u'ð':
        return "d";
    case u'Đ':
    case u'Ð':
        return "D";
    case u'þ':
        return "th";
    case u'Þ':
        return "Th";
    case u'ı':
        return "i";
    default:
        return nullptr;
    }
}

// For each character of `value`, whether it is a brace that pairs with
// another in the value.
QList<bool> pairedBraces(QStringView value)
{
    QList<bool> paired(value.size(), false);
    QList<qsizetype> open;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value.at(i) == u'{') {
            open.append(i);
        } else if (value.at(i) == u'}' && !open.isEmpty()) {
            paired[open.takeLast()] = true;
            paired[i] = true;
        }
    }
    return paired;
}

// The first line break of `value`, or its size. Every character of every
// abstract passes here too: with SSE2, eight characters are tested at once
// for both breaks.
qsizetype firstLineBreak(QStringView value)
{
    const char16_t* text = value.utf16();
    qsizetype i = 0;
#ifdef __SSE2__
    constexpr qsizetype group = 8;
    const __m128i feed = _mm_set1_epi16(u'\n');
    const __m128i ret = _mm_set1_epi16(u'\r');
    for (; i + group <= value.size(); i += group) {
        const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        const int breaks = _mm_movemask_epi8(
            _mm_or_si128(_mm_cmpeq_epi16(chars, feed), _mm_cmpeq_epi16(chars, ret)));
        if (breaks != 0)
            return i + __builtin_ctz(unsigned(breaks)) / 2; // two bits a character
    }
#endif
    for (; i < value.size(); ++i) {
        if (text[i] == u'\n' || text[i] == u'\r')
            return i;
    }
    return value.size();
}

// Writes `c`, a character outside the surrogates, as UTF-8 at `to`; the
// byte after it.
char* writeUtf8(char* to, char32_t c)
{
    if (c < 0x80) {
        *to++ = char(c);
    } else if (c < 0x800) {
        *to++ = char(0xc0 | (c >> 6));
        *to++ = char(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
        *to++ = char(0xe0 | (c >> 12));
        *to++ = char(0x80 | ((c >> 6) & 0x3f));
        *to++ = char(0x80 | (c & 0x3f));
    } else {
        *to++ = char(0xf0 | (c >> 18));
        *to++ = char(0x80 | ((c >> 12) & 0x3f));
        *to++ = char(0x80 | ((c >> 6) & 0x3f));
        *to++ = char(0x80 | (c & 0x3f));
    }
    return to;
}

template <size_t size> char* writeAscii(char* to, const char (&text)[size])
{
    std::memcpy(to, text, size - 1);
    return to + size - 1;
}

// What the UTF-8 encoder writes for `value` when more text follows it (a
// surrogate without its partner becomes U+FFFD), from `to`, which has room
// for 3 bytes a character; with BreakAsBlank, each line break (CR LF, CR or
// LF) is written as one blank. The byte after the last one written.
enum LineBreaks { BreakAsIs, BreakAsBlank };
template <LineBreaks breaks> char* writeUtf8Value(char* to, QStringView value)
{
    const char16_t* const text = value.utf16();
    const qsizetype size = value.size();
    constexpr qsizetype group = 16;
    qsizetype i = 0;
    while (i < size) {
#ifdef __SSE2__
        // As in writeXmlUtf8(): sixteen characters between a blank and U+007F
        // at a time; only a group holding a control character (a line break
        // among them) or anything beyond ASCII is looked at one by one.
        const __m128i blank = _mm_set1_epi8(0x20);
        for (; i + group <= size; i += group) {
            const __m128i bytes = _mm_packus_epi16(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i)),
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i + group / 2)));
            if (_mm_movemask_epi8(_mm_cmplt_epi8(bytes, blank)) != 0)
                break;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to), bytes);
            to += group;
        }
#endif
        for (const qsizetype end = std::min(i + group, size); i < end; ++i) {
            const char16_t c = text[i];
            if (breaks == BreakAsBlank && (c == u'\r' || c == u'\n')) {
                *to++ = ' ';
                if (c == u'\r' && i + 1 < size && text[i + 1] == u'\n')
                    ++i; // CR LF is one break
            } else if (!QChar::isSurrogate(c)) {
                to = writeUtf8(to, c);
            } else if (QChar::isHighSurrogate(c) && i + 1 < size &&
                       QChar::isLowSurrogate(text[i + 1])) {
                to = writeUtf8(to, QChar::surrogateToUcs4(c, text[i + 1]));
                ++i;
            } else {
                // What the UTF-8 encoder writes for a surrogate without its
                // partner (a layout's text always follows a value).
                to = writeUtf8(to, QChar::ReplacementCharacter);
            }
        }
    }
    return to;
}

} // namespace

namespace ExportText {

void appendXml(QString& out, QStringView value)
{
    // Runs of characters written as they are go in one piece each.
    qsizetype run = 0; // where the run not written yet begins
    for (qsizetype i = firstXmlCare(value, 0); i < value.size(); i = firstXmlCare(value, i + 1)) {
        const char16_t c = value.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < value.size() && value.at(i + 1).isLowSurrogate()) {
            ++i; // a pair stays in the run
            continue;
        }
        out += value.sliced(run, i - run);
        run = i + 1;
        switch (c) {
        case u'&':
            out += u"&amp;";
            break;
        case u'<':
            out += u"&lt;";
            break;
        case u'>':
            out += u"&gt;";
            break;
        default:
            break; // not allowed in XML: left out
        }
    }
    out += value.sliced(run);
}

char* writeXmlUtf8(char* to, QStringView value)
{
    const char16_t* const text = value.utf16();
    const qsizetype size = value.size();
    constexpr qsizetype group = 16;
    qsizetype i = 0;
    while (i < size) {
#ifdef __SSE2__
        // Most of every abstract is plain ASCII: sixteen such characters at a
        // time become sixteen bytes. Packing saturates: a character above
        // U+00FF becomes 0xFF, one of U+8000 and above (negative to the
        // packing) 0x00. So a group is plain when every byte lies between a
        // blank and 0x7F (a signed comparison takes 0x80 and above for
        // negative) and none is "&", "<" or ">"; any other group is written
        // one character at a time below.
        const __m128i blank = _mm_set1_epi8(0x20);
        const __m128i amp = _mm_set1_epi8('&');
        const __m128i lt = _mm_set1_epi8('<');
        const __m128i gt = _mm_set1_epi8('>');
        for (; i + group <= size; i += group) {
            const __m128i bytes = _mm_packus_epi16(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i)),
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i + group / 2)));
            const __m128i suspect =
                _mm_or_si128(_mm_or_si128(_mm_cmplt_epi8(bytes, blank), _mm_cmpeq_epi8(bytes, amp)),
                             _mm_or_si128(_mm_cmpeq_epi8(bytes, lt), _mm_cmpeq_epi8(bytes, gt)));
            if (_mm_movemask_epi8(suspect) != 0)
                break;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to), bytes);
            to += group;
        }
#endif
        // The suspect group, or the characters after the last whole group;
        // a surrogate pair may reach one past it.
        for (const qsizetype end = std::min(i + group, size); i < end; ++i) {
            const char16_t c = text[i];
            if (!needsXmlCare(c)) {
                to = writeUtf8(to, c);
            } else if (c == u'&') {
                to = writeAscii(to, "&amp;");
            } else if (c == u'<') {
                to = writeAscii(to, "&lt;");
            } else if (c == u'>') {
                to = writeAscii(to, "&gt;");
            } else if (QChar::isHighSurrogate(c) && i + 1 < size &&
                       QChar::isLowSurrogate(text[i + 1])) {
                to = writeUtf8(to, QChar::surrogateToUcs4(c, text[i + 1]));
                ++i;
            }
            // Anything else is not allowed in XML: left out.
        }
    }
    return to;
}

void appendXmlUtf8(QByteArray& out, QStringView value)
{
    const qsizetype start = out.size();
    out.resize(start + value.size() * maxXmlUtf8Bytes);
    char* const end = writeXmlUtf8(out.data() + start, value);
    out.resize(end - out.constData());
}

QString xml(const QString& value)
{
    if (firstXmlCare(value, 0) == value.size())
        return value;
    QString text;
    appendXml(text, value);
    return text;
}

void appendTex(QString& out, QStringView value)
{
    const qsizetype clean = firstSpecial(value, isTexSpecial);
    if (clean == value.size()) {
        out += value;
        return;
    }
    const QList<bool> paired = pairedBraces(value);
    qsizetype run = 0; // where the run not written yet begins
    for (qsizetype i = clean; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (!isTexSpecial(c.unicode()))
            continue;
        out += value.sliced(run, i - run);
        run = i + 1;
        switch (c.unicode()) {
        case u'~':
            out += u"\\textasciitilde{}";
            break;
        case u'^':
            out += u"\\textasciicircum{}";
            break;
        case u'\\':
            out += u"\\textbackslash{}";
            break;
        case u'{':
            out += paired.at(i) ? u"\\{" : u"\\textbraceleft{}";
            break;
        case u'}':
            out += paired.at(i) ? u"\\}" : u"\\textbraceright{}";
            break;
        default: // & % $ # _
            out += u'\\';
            out += c;
        }
    }
    out += value.sliced(run);
}

char* writeUtf8Text(char* to, QStringView value)
{
    return writeUtf8Value<BreakAsIs>(to, value);
}

QStringView texView(QStringView value, QString& scratch)
{
    if (firstSpecial(value, isTexSpecial) == value.size())
        return value;
    scratch.resize(0);
    appendTex(scratch, value);
    return scratch;
}

void appendTexUtf8(QByteArray& out, QStringView value)
{
    QString scratch;
    const QStringView escaped = texView(value, scratch);
    const qsizetype start = out.size();
    out.resize(start + escaped.size() * maxUtf8Bytes);
    char* const end = writeUtf8Text(out.data() + start, escaped);
    out.resize(end - out.constData());
}

QString tex(const QString& value)
{
    if (firstSpecial(value, isTexSpecial) == value.size())
        return value;
    QString text;
    appendTex(text, value);
    return text;
}

void appendOneLine(QString& out, QStringView value)
{
    if (firstLineBreak(value) == value.size()) {
        out += value;
        return;
    }
    // The next line feed and carriage return at or after `run`, each found
    // by a search of its own that never looks at a character twice.
    qsizetype feed = value.indexOf(u'\n');
    qsizetype ret = value.indexOf(u'\r');
    qsizetype run = 0; // where the run not written yet begins
    while (feed >= 0 || ret >= 0) {
        const qsizetype i = feed < 0 ? ret : ret < 0 ? feed : std::min(feed, ret);
        out += value.sliced(run, i - run);
        out += u' ';
        // CR LF is one break.
        run = i == ret && i + 1 == feed ? i + 2 : i + 1;
        if (feed >= 0 && feed < run)
            feed = value.indexOf(u'\n', run);
        if (ret >= 0 && ret < run)
            ret = value.indexOf(u'\r', run);
    }
    out += value.sliced(run);
}

char* writeOneLineUtf8(char* to, QStringView value)
{
    return writeUtf8Value<BreakAsBlank>(to, value);
}

void appendOneLineUtf8(QByteArray& out, QStringView value)
{
    const qsizetype start = out.size();
    out.resize(start + value.size() * maxUtf8Bytes);
    char* const end = writeOneLineUtf8(out.data() + start, value);
    out.resize(end - out.constData());
}

QString oneLine(const QString& value)
{
    if (firstLineBreak(value) == value.size())
        return value;
    QString text;
    appendOneLine(text, value);
    return text;
}

QString csvQuoted(const QString& value)
{
    QString inner = value;
    inner.replace(u'"', QStringLiteral("\"\""));
    return u'"' + inner + u'"';
}

QString csvBare(const QString& value)
{
    const bool leadingBlank = value.startsWith(u' ') || value.startsWith(u'\t');
    if (leadingBlank || value.contains(u',') || value.contains(u'"') || value.contains(u'\n') ||
        value.contains(u'\r'))
        return csvQuoted(value);
    return value;
}

QString asciiAlphanumeric(const QString& value)
{
    // ASCII is its own decomposition: most keys need no normalizing, and
    // their letters and digits are picked out in place.
    const bool ascii =
        std::all_of(value.cbegin(), value.cend(), [](QChar c) { return c.unicode() < 0x80; });
    if (ascii) {
        QString text(value.size(), Qt::Uninitialized);
        QChar* const begin = text.data();
        text.truncate(std::copy_if(value.cbegin(), value.cend(), begin, isAsciiAlphanumeric) -
                      begin);
        return text;
    }
    QString text;
    for (const QChar c : value.normalized(QString::NormalizationForm_KD)) {
        if (isAsciiAlphanumeric(c))
            text += c;
        else if (const char* spelling = spelledOut(c.unicode()))
            text += QLatin1StringView(spelling);
    }
    return text;
}

QString fileUrl(const QString& path)
{
    // Not "//", which names a host, nor a "." or ".." segment, nor anything
    // a URL writes encoded but the blank.
    qsizetype blanks = 0;
    bool plain = path.startsWith(u'/') && !path.startsWith(u"//");
    for (qsizetype i = 0; plain && i < path.size(); ++i) {
        const QChar c = path.at(i);
        if (c == u' ')
            ++blanks;
        else if (c == u'.')
            plain = path.at(i - 1) != u'/';
        else
            plain = isAsciiAlphanumeric(c) || c == u'-' || c == u'_' || c == u'~' || c == u'/';
    }
    if (!plain)
        return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
    constexpr QStringView scheme = u"file://";
    QString url(scheme.size() + path.size() + 2 * blanks, Qt::Uninitialized);
    QChar* to = std::copy(scheme.begin(), scheme.end(), url.data());
    for (const QChar c : path) {
        if (c == u' ')
            to = std::copy_n(u"%20", 3, to);
        else
            *to++ = c;
    }
    return url;
}

void appendUtf8(QByteArray& out, QStringView text)
{
    QStringEncoder encoder(QStringEncoder::Utf8);
    const qsizetype start = out.size();
    out.resize(start + encoder.requiredSpace(text.size()));
    char* end = encoder.appendToBuffer(out.data() + start, text);
    out.resize(end - out.constData());
}

} // namespace ExportText
