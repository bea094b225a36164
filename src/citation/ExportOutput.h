#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <memory>

class QSaveFile;

// Where olvane-export writes: a file that replaces the one at its path only
// once it is complete, or standard output. The text is handed on in pieces,
// so that memory stays flat however large the library.
class ExportOutput
{
public:
    static constexpr qsizetype pieceBytes = qsizetype(1) << 20;

    // An empty path is standard output.
    explicit ExportOutput(const QString& path);
    ~ExportOutput();
    ExportOutput(const ExportOutput&) = delete;
    ExportOutput& operator=(const ExportOutput&) = delete;

    bool isOpen() const;
    // Hands `text` on, and empties it, once it has grown to a piece, or
    // always when `last`. False when the write failed.
    bool write(QByteArray& text, bool last = false);
    // Puts the complete file in place (or flushes standard output).
    bool finish();
    // "cannot write <where>: <why>"
    QString failure() const;

private:
    std::unique_ptr<QIODevice> device;
    QSaveFile* saveFile = nullptr; // the device, when writing a file
    QString name;
};
