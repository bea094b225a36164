#include "citation/ExportText.h"

#include <QList>
#include <QStringEncoder>

#include <algorithm>

namespace {

bool isAllowedInXml(char16_t c)
{
    if (c < 0x20)
        return c == 0x09 || c == 0x0a || c == 0x0d;
    return c != 0xfffe && c != 0xffff;
}

// Whether appendXml() writes `c` other than as itself; surrogates are
// looked at in pairs.
bool needsXmlCare(char16_t c)
{
    // Most text lies between ">" and the surrogates: one test for it.
    if (c > u'>' && c < 0xd800)
        return false;
    return c == u'&' || c == u'<' || c == u'>' || !isAllowedInXml(c) || QChar::isSurrogate(c);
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

// The first line break of `value`, or its size.
qsizetype firstLineBreak(QStringView value)
{
    // Two searches for one character each: QStringView's are vectorised,
    // a loop testing both characters is not.
    const qsizetype feed = value.indexOf(u'\n');
    const qsizetype end = feed < 0 ? value.size() : feed;
    const qsizetype ret = value.first(end).indexOf(u'\r');
    return ret < 0 ? end : ret;
}

} // namespace

namespace ExportText {

void appendXml(QString& out, QStringView value)
{
    // Runs of characters written as they are go in one piece each: a
    // hundred thousand abstracts pass through here.
    qsizetype run = 0; // where the run not written yet begins
    for (qsizetype i = firstSpecial(value, needsXmlCare); i < value.size(); ++i) {
        const char16_t c = value.at(i).unicode();
        if (!needsXmlCare(c))
            continue;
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

QString xml(const QString& value)
{
    if (firstSpecial(value, needsXmlCare) == value.size())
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
    QString text;
    for (const QChar c : value.normalized(QString::NormalizationForm_KD)) {
        if (isAsciiAlphanumeric(c))
            text += c;
        else if (const char* spelling = spelledOut(c.unicode()))
            text += QLatin1StringView(spelling);
    }
    return text;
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
