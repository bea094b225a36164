/*
 * Sends export bytes either to standard output, through a QFile opened on stdout, or to a
 * QSaveFile whose path is replaced only when it commits. Callers append text to one buffer and
 * call write() after each article. Bytes leave only once the buffer reaches pieceBytes, or on the
 * last call; finish() then commits or flushes.
 */
#include "citation/ExportOutput.h"

#include <QFile>
#include <QSaveFile>

#include <cstdio>

ExportOutput::ExportOutput(const QString& path)
{
    if (path.isEmpty()) {
        auto out = std::make_unique<QFile>();
        out->open(stdout, QIODevice::WriteOnly);
        device = std::move(out);
        name = QStringLiteral("standard output");
    } else {
        auto file = std::make_unique<QSaveFile>(path);
        file->open(QIODevice::WriteOnly);
        saveFile = file.get();
        device = std::move(file);
        name = u'"' + path + u'"';
    }
}

// A file never finished is discarded: the one at its path stays as it was.
ExportOutput::~ExportOutput() = default;

bool ExportOutput::isOpen() const
{
    return device->isOpen();
}

bool ExportOutput::write(QByteArray& text, bool last)
{
    // A buffer below one piece stays in memory: 300 KB waits, while 1 MB or more is written at
    // once.
    if (text.size() < pieceBytes && !last)
        return true;
    const bool written = device->write(text) == text.size();
    text.resize(0); // keeps the buffer for the next piece
    return written;
}

bool ExportOutput::finish()
{
    if (saveFile)
        return saveFile->commit();
    // With no save file, the device is the QFile the constructor opened on stdout, so this cast
    // holds.
    return static_cast<QFile*>(device.get())->flush();
}

QString ExportOutput::failure() const
{
    return QStringLiteral("cannot write %1: %2").arg(name, device->errorString());
}
