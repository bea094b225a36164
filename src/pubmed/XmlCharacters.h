#pragma once

#include <QtGlobal>

#include <array>

// The characters of an XML document held as UTF-8 bytes, for the article
// set scanner: which bytes it may pass over, which it must look at, and how
// references read. Anything an XML parser could doubt counts as faulty here.
namespace pubmedxml::xmlchars {

// What a byte of character data means to the scanner.
enum class TextByte : quint8 {
    Plain,   // a character of its own, nothing to do
    Markup,  // '<' or '&'
    Bracket, // ']', which must not start "]]>"
    Return,  // '\r', a line end to be read as "\n"
    High,    // the first byte of a multi-byte UTF-8 sequence, or a stray one
    Faulty,  // a control character XML does not allow
};

inline constexpr std::array<TextByte, 256> textBytes = [] {
    std::array<TextByte, 256> classes{};
    for (int byte = 0; byte < 256; ++byte) {
        TextByte& c = classes[byte];
        if (byte >= 0x80)
            c = TextByte::High;
        else if (byte < 0x20)
            c = byte == '\t' || byte == '\n' ? TextByte::Plain
                : byte == '\r'               ? TextByte::Return
                                             : TextByte::Faulty;
        else if (byte == '<' || byte == '&')
            c = TextByte::Markup;
        else if (byte == ']')
            c = TextByte::Bracket;
        else
            c = TextByte::Plain;
    }
    return classes;
}();

inline TextByte textByte(char byte)
{
    return textBytes[uchar(byte)];
}

inline bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Names are read in ASCII only, and with at most one colon, which must not
// end the name: "mml:mi". A name with other letters is not PubMed's.
inline bool isNameStart(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

inline bool isNameChar(char c)
{
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// Whether XML allows the code point in a document.
bool isXmlChar(char32_t c);

// The length of the UTF-8 sequence at `at` (before `end`) when it encodes,
// in its shortest form, a character XML allows; 0 when it does not.
int utf8SequenceLength(const char* at, const char* end);

// Reads the reference at `at` (its '&'): a predefined entity (&amp; ...) or
// a decimal or hexadecimal character reference. Moves `at` past the ';' and
// gives the character, or gives 0 when there is no such reference there.
char32_t readReference(const char*& at, const char* end);

} // namespace pubmedxml::xmlchars
