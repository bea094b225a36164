#pragma once

#include "citation/ExportText.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <cstring>

// Writes an export's bytes at the end of a QByteArray through a pointer,
// making room a stretch at a time: appending to the array piece by piece
// costs more than the writing itself for the short pieces a record is made
// of. The array holds exactly what was written once the writer is gone; it
// must not be touched otherwise while the writer lives.
class ByteWriter
{
public:
    explicit ByteWriter(QByteArray& out);
    ~ByteWriter();
    ByteWriter(const ByteWriter&) = delete;
    ByteWriter& operator=(const ByteWriter&) = delete;

    // A text written as it is, such as a fixed part of a layout.
    template <size_t size> void ascii(const char (&text)[size])
    {
        room(size - 1);
        std::memcpy(at, text, size - 1);
        at += size - 1;
    }
    void ascii(char c)
    {
        room(1);
        *at++ = c;
    }
    // ExportText::appendXmlUtf8() of the value.
    void xml(QStringView value)
    {
        room(value.size() * ExportText::maxXmlUtf8Bytes);
        at = ExportText::writeXmlUtf8(at, value);
    }
    // ExportText::appendOneLineUtf8() of the value.
    void oneLine(QStringView value)
    {
        room(value.size() * ExportText::maxUtf8Bytes);
        at = ExportText::writeOneLineUtf8(at, value);
    }
    // ExportText::appendTexUtf8() of the value.
    void tex(QStringView value) { utf8(ExportText::texView(value, scratch)); }
    // The value in UTF-8, as it is.
    void utf8(QStringView value)
    {
        room(value.size() * ExportText::maxUtf8Bytes);
        at = ExportText::writeUtf8Text(at, value);
    }

private:
    // Makes sure `bytes` more can be written at `at`.
    void room(qsizetype bytes)
    {
        if (end - at < bytes)
            grow(bytes);
    }
    void grow(qsizetype bytes);

    QByteArray& out;
    char* at;        // where the next byte goes
    char* end;       // the end of the room made so far
    QString scratch; // for values that need escaping first
};
