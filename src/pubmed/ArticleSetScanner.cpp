#include "pubmed/ArticleSetBuilder.h"
#include "pubmed/ArticleSetEngines.h"
#include "pubmed/TagAttributes.h"
#include "pubmed/XmlCharacters.h"

#include <QVarLengthArray>

#include <cstring>

namespace pubmedxml {
namespace {

using namespace xmlchars;

constexpr qsizetype MaxTagAttributes = 32;

// Reads a document in one pass over its bytes, handing its elements and
// text to the builder. Every read function gives false when it stops: the
// builder refused the document (`refused`), or the scanner met something it
// leaves to the stream reading.
class Scanner
{
public:
    explicit Scanner(QByteArrayView xml) : at(xml.begin()), end(xml.end()) {}

    std::optional<ArticleSet> scan();

private:
    bool prolog();
    bool xmlDeclaration();
    bool pseudoAttribute(QByteArrayView name, QByteArrayView* value);
    bool documentType();
    bool quotedLiteral(bool (*allowed)(char), QByteArrayView* value);
    bool elements();
    bool startTag();
    bool attribute(Attribute* attribute);
    bool endTag();
    bool characterData(bool cdata);
    bool textReference();
    bool comment();
    bool epilogue();

    bool startsWith(QByteArrayView s) const
    {
        return end - at >= s.size() && std::memcmp(at, s.data(), size_t(s.size())) == 0;
    }
    bool skipSpace();
    QByteArrayView name();
    bool namePart();

    // Character data read but not yet handed over.
    struct TextRun
    {
        const char* from;
        bool keep;         // the builder captures it
        bool ascii = true; // no byte above 0x7F since `from`
    };
    void handOver(TextRun& run);

    const char* at;
    const char* const end;
    ArticleSetBuilder builder;
    bool refused = false;
    QVarLengthArray<QByteArrayView, 32> openElements;
    TagAttributes attributes;
};

std::optional<ArticleSet> Scanner::scan()
{
    if (prolog() && elements() && epilogue())
        return builder.finish();
    if (refused)
        return ArticleSet();
    return std::nullopt;
}

bool Scanner::skipSpace()
{
    const char* const from = at;
    while (at < end && isSpace(*at))
        ++at;
    return at != from;
}

// An ASCII name at `at`, a prefix and a colon before it or none; empty when
// there is no such name.
QByteArrayView Scanner::name()
{
    const char* const from = at;
    if (!namePart())
        return {};
    if (at < end && *at == ':') {
        ++at;
        if (!namePart() || (at < end && *at == ':'))
            return {};
    }
    return QByteArrayView(from, at - from);
}

// Moves past a name without colons; false when there is none.
bool Scanner::namePart()
{
    if (at == end || !isNameStart(*at))
        return false;
    ++at;
    while (at < end && isNameChar(*at))
        ++at;
    return true;
}

// The XML declaration, comments and the document type before the top-level
// element; true with `at` on that element's '<'.
bool Scanner::prolog()
{
    if (startsWith("<?xml") && end - at > 5 && isSpace(at[5]) && !xmlDeclaration())
        return false;
    bool typeSeen = false;
    for (;;) {
        skipSpace();
        if (startsWith("<!--")) {
            if (!comment())
                return false;
        } else if (!typeSeen && startsWith("<!DOCTYPE")) {
            if (!documentType())
                return false;
            typeSeen = true;
        } else {
            return end - at >= 2 && at[0] == '<' && isNameStart(at[1]);
        }
    }
}

// <?xml version="1.0" encoding="UTF-8" standalone="no"?>, the last two
// optional; other versions and encodings are not read here.
bool Scanner::xmlDeclaration()
{
    at += 5;
    QByteArrayView value;
    skipSpace();
    if (!pseudoAttribute("version", &value) || value != "1.0")
        return false;
    bool spaced = skipSpace();
    if (spaced && startsWith("encoding")) {
        if (!pseudoAttribute("encoding", &value) ||
            QByteArray(value.data(), value.size()).toUpper() != "UTF-8")
            return false;
        spaced = skipSpace();
    }
    if (spaced && startsWith("standalone")) {
        if (!pseudoAttribute("standalone", &value) || (value != "yes" && value != "no"))
            return false;
        skipSpace();
    }
    if (!startsWith("?>"))
        return false;
    at += 2;
    return true;
}

// name="value" or name='value' in the XML declaration; the value in ASCII
// letters, digits and ".-_".
bool Scanner::pseudoAttribute(QByteArrayView name, QByteArrayView* value)
{
    if (!startsWith(name))
        return false;
    at += name.size();
    skipSpace();
    if (at == end || *at != '=')
        return false;
    ++at;
    skipSpace();
    return quotedLiteral(isNameChar, value);
}

// <!DOCTYPE Name>, with a SYSTEM or PUBLIC identifier or none. A document
// type with declarations of its own ('[') is not read here.
bool Scanner::documentType()
{
    at += 9;
    if (!skipSpace() || name().isEmpty())
        return false;
    const auto systemChar = [](char c) { return c >= 0x20 && c <= 0x7E && c != '&' && c != '<'; };
    const auto publicChar = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               QByteArrayView(" \r\n-'()+,./:=?;!*#@$_%").contains(c);
    };
    QByteArrayView literal;
    if (skipSpace()) {
        if (startsWith("SYSTEM")) {
            at += 6;
            if (!skipSpace() || !quotedLiteral(systemChar, &literal))
                return false;
        } else if (startsWith("PUBLIC")) {
            at += 6;
            if (!skipSpace() || !quotedLiteral(publicChar, &literal) || !skipSpace() ||
                !quotedLiteral(systemChar, &literal))
                return false;
        }
        skipSpace();
    }
    if (at == end || *at != '>')
        return false;
    ++at;
    return true;
}

// A quoted text of allowed characters (never the quote itself).
bool Scanner::quotedLiteral(bool (*allowed)(char), QByteArrayView* value)
{
    if (at == end || (*at != '"' && *at != '\''))
        return false;
    const char quote = *at++;
    const char* const from = at;
    while (at < end && *at != quote) {
        if (!allowed(*at))
            return false;
        ++at;
    }
    if (at == end)
        return false;
    *value = QByteArrayView(from, at - from);
    ++at;
    return true;
}

// The top-level element and everything in it; `at` is on its '<'.
bool Scanner::elements()
{
    ++at;
    if (!startTag())
        return false;
    while (!openElements.isEmpty()) {
        if (!characterData(false) || at == end)
            return false;
        if (*at == '&') {
            if (!textReference())
                return false;
            continue;
        }
        bool read = false;
        if (startsWith("</")) {
            at += 2;
            read = endTag();
        } else if (startsWith("<!--")) {
            read = comment();
        } else if (startsWith("<![CDATA[")) {
            at += 9;
            read = characterData(true);
        } else {
            ++at;
            read = startTag();
        }
        if (!read)
            return false;
    }
    return true;
}

// From the name of a start tag or empty-element tag through its '>'.
bool Scanner::startTag()
{
    const QByteArrayView tag = name();
    if (tag.isEmpty())
        return false;
    attributes.list.clear();
    bool empty = false;
    for (;;) {
        const bool spaced = skipSpace();
        if (at == end)
            return false;
        if (*at == '>') {
            ++at;
            break;
        }
        if (*at == '/') {
            if (end - at < 2 || at[1] != '>')
                return false;
            at += 2;
            empty = true;
            break;
        }
        // PubMed's tags carry a few attributes; checking many for namesakes
        // one against another would take quadratic time.
        Attribute read;
        if (!spaced || attributes.list.size() == MaxTagAttributes || !attribute(&read))
            return false;
        for (const Attribute& earlier : attributes.list) {
            if (earlier.name == read.name)
                return false;
        }
        attributes.list.append(read);
    }
    if (!builder.startElement(tag, attributes)) {
        refused = true;
        return false;
    }
    if (empty)
        builder.endElement();
    else
        openElements.append(tag);
    return true;
}

// name="value" in a start tag; the value is checked, not yet read.
bool Scanner::attribute(Attribute* attribute)
{
    attribute->name = name();
    if (attribute->name.isEmpty())
        return false;
    skipSpace();
    if (at == end || *at != '=')
        return false;
    ++at;
    skipSpace();
    if (at == end || (*at != '"' && *at != '\''))
        return false;
    const char quote = *at++;
    const char* const from = at;
    bool plain = true;
    while (at < end && *at != quote) {
        switch (textByte(*at)) {
        case TextByte::Markup:
            if (*at == '<' || readReference(at, end) == 0)
                return false;
            plain = false;
            break;
        case TextByte::High: {
            const int length = utf8SequenceLength(at, end);
            if (length == 0)
                return false;
            at += length;
            plain = false;
            break;
        }
        case TextByte::Faulty:
            return false;
        default:
            if (*at == '\t' || *at == '\n' || *at == '\r')
                plain = false;
            ++at;
            break;
        }
    }
    if (at == end)
        return false;
    attribute->value = QByteArrayView(from, at - from);
    attribute->plain = plain;
    ++at;
    return true;
}

// From the name of an end tag through its '>'; it must close the element
// opened last.
bool Scanner::endTag()
{
    if (name() != openElements.last())
        return false;
    skipSpace();
    if (at == end || *at != '>')
        return false;
    ++at;
    builder.endElement();
    openElements.removeLast();
    return true;
}

// Hands over the character data read since `run` began, when the builder
// keeps it, and begins the next run at `at`.
void Scanner::handOver(TextRun& run)
{
    if (run.keep && run.from != at) {
        const qsizetype size = at - run.from;
        if (run.ascii)
            builder.appendText(QLatin1StringView(run.from, size));
        else
            builder.appendText(QString::fromUtf8(run.from, size));
    }
    run.from = at;
    run.ascii = true;
}

// Character data: text up to the next '<' or '&', or a CDATA section's
// content through its "]]>". Line ends read as "\n".
bool Scanner::characterData(bool cdata)
{
    TextRun run{at, builder.capturesText()};
    for (;;) {
        while (at < end && textByte(*at) == TextByte::Plain)
            ++at;
        if (at == end) {
            handOver(run);
            return !cdata;
        }
        switch (textByte(*at)) {
        case TextByte::Markup:
            if (!cdata) {
                handOver(run);
                return true;
            }
            ++at;
            break;
        case TextByte::Bracket:
            if (startsWith("]]>")) {
                if (!cdata)
                    return false;
                handOver(run);
                at += 3;
                return true;
            }
            ++at;
            break;
        case TextByte::Return:
            handOver(run);
            if (run.keep)
                builder.appendText(QLatin1StringView("\n"));
            at += end - at >= 2 && at[1] == '\n' ? 2 : 1;
            run.from = at;
            break;
        case TextByte::High: {
            const int length = utf8SequenceLength(at, end);
            if (length == 0)
                return false;
            at += length;
            run.ascii = false;
            break;
        }
        default:
            return false;
        }
    }
}

bool Scanner::textReference()
{
    const char32_t c = readReference(at, end);
    if (c == 0)
        return false;
    if (builder.capturesText())
        builder.appendText(QStringView(QChar::fromUcs4(c)));
    return true;
}

// <!-- ... -->, from its '<'; "--" may only close it.
bool Scanner::comment()
{
    at += 4;
    while (at < end) {
        if (*at == '-' && end - at >= 2 && at[1] == '-') {
            if (end - at < 3 || at[2] != '>')
                return false;
            at += 3;
            return true;
        }
        const TextByte kind = textByte(*at);
        if (kind == TextByte::Faulty)
            return false;
        const int length = kind == TextByte::High ? utf8SequenceLength(at, end) : 1;
        if (length == 0)
            return false;
        at += length;
    }
    return false;
}

// Blanks and comments after the top-level element, through the end.
bool Scanner::epilogue()
{
    for (;;) {
        skipSpace();
        if (at == end)
            return true;
        if (!startsWith("<!--") || !comment())
            return false;
    }
}

} // namespace

std::optional<ArticleSet> scanArticleSet(QByteArrayView xml)
{
    return Scanner(xml).scan();
}

} // namespace pubmedxml
