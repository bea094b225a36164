#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

// How a stored value is written into each export format so that the file
// stays valid for the programs that read it. Every function is pure; each
// append... form adds to `out` what its namesake returns, without making a
// text of its own (the exports write a hundred thousand articles at a time).
namespace ExportText {

// Element text of an XML document: "&", "<" and ">" as references, and the
// characters XML 1.0 does not allow (control characters other than tab, line
// feed and carriage return, U+FFFE, U+FFFF, unpaired surrogates) left out.
QString xml(const QString& value);
void appendXml(QString& out, QStringView value);
// The same in UTF-8 at the end of `out`: the bytes appendUtf8() gives for
// what appendXml() writes, made in one pass without that text.
void appendXmlUtf8(QByteArray& out, QStringView value);
// The most bytes appendXmlUtf8() writes for one UTF-16 character ("&amp;").
constexpr qsizetype maxXmlUtf8Bytes = 5;
// Writes what appendXmlUtf8() appends at `to`, which has room for
// maxXmlUtf8Bytes a character; the byte after the last one written.
char* writeXmlUtf8(char* to, QStringView value);

// A BibTeX field value between braces: the TeX specials escaped (\& \% \$ \#
// \_ \textasciitilde{} \textasciicircum{} \textbackslash{}), braces that pair
// up within the value as \{ and \}, and a brace without a partner as
// \textbraceleft{} or \textbraceright{}: BibTeX counts every brace, escaped
// or not, so a lone \{ would leave the value open. Other characters,
// non-ASCII included, stay as they are.
QString tex(const QString& value);
void appendTex(QString& out, QStringView value);
// The same in UTF-8 at the end of `out`, with the bytes appendUtf8() gives
// when a layout's text follows (as for appendOneLineUtf8()).
void appendTexUtf8(QByteArray& out, QStringView value);
// What appendTex() writes: the value itself when it holds no special, else
// the escaped text, made in `scratch`.
QStringView texView(QStringView value, QString& scratch);

// One line of a line-based format: every line break (CR LF, CR or LF) becomes
// one space.
QString oneLine(const QString& value);
void appendOneLine(QString& out, QStringView value);
// The same in UTF-8 at the end of `out`: the bytes appendUtf8() gives for
// what appendOneLine() writes when a layout's text follows it (a surrogate
// without its partner becomes U+FFFD), made in one pass.
void appendOneLineUtf8(QByteArray& out, QStringView value);
// The most bytes appendOneLineUtf8(), appendTexUtf8() and writeUtf8Text()
// write for one UTF-16 character.
constexpr qsizetype maxUtf8Bytes = 3;
// Writes what appendOneLineUtf8() appends at `to`, which has room for
// maxUtf8Bytes a character; the byte after the last one written.
char* writeOneLineUtf8(char* to, QStringView value);

// A comma-separated value between double quotes, inner quotes doubled.
QString csvQuoted(const QString& value);
// A value the layout writes without quotes: as it is, unless a reader would
// take it apart (a comma, a double quote, a line break) or change it (a
// leading blank, which readers skip); then quoted as above.
QString csvBare(const QString& value);

// The letters and digits of `value` in ASCII: accents dropped (Järveläinen ->
// Jarvelainen), letters without a decomposition spelled out (ß -> ss, ø -> o,
// æ -> ae, ł -> l), everything else outside [A-Za-z0-9] left out (O'Brien ->
// OBrien, de Granda Orive -> deGrandaOrive).
QString asciiAlphanumeric(const QString& value);

// The file URL of a local path: QUrl::fromLocalFile(path).toString(
// QUrl::FullyEncoded). Absolute paths of letters, digits, "-._~/" and
// blanks, as PDF paths mostly are, are made without a QUrl, which costs more
// than the rest of a RIS record.
QString fileUrl(const QString& path);

// `text` in UTF-8 at the end of `out`.
void appendUtf8(QByteArray& out, QStringView text);
// Writes `text` as UTF-8 at `to`, which has room for maxUtf8Bytes a
// character, as appendUtf8() encodes it when more text follows (a surrogate
// without its partner becomes U+FFFD); the byte after the last one written.
char* writeUtf8Text(char* to, QStringView text);

} // namespace ExportText
