#pragma once

#include <QByteArray>
#include <QString>

// Writing and setting aside the program's own files.
namespace AtomicFile {

// How far a write is forced to disk before it returns.
enum class Sync {
    // The data before the rename and the folder after it: once write()
    // returns, the new file survives a power cut. For the program's own files.
    Durable,
    // The data before the rename only: after a power cut the folder may show
    // the old file again, but never a damaged one. Cheaper by one flush of
    // the folder; for files that can be fetched again, written by the hundred.
    ContentsOnly,
};

// Writes `bytes` to a temporary file beside `path`, forces it to disk and
// renames it into place; a symbolic link at `path` is followed, and the new
// file keeps the old one's permissions. Every write, the flush to disk and the
// close are checked: when any fails, nothing is renamed, the temporary file is
// removed, the old file (if any) is untouched, `error` says why and the
// failure is reported to DiskFull (a full disk is told to the user).
bool write(const QString& path, const QByteArray& bytes, QString* error = nullptr,
           Sync sync = Sync::Durable);

// Writes all `size` bytes at `data` to the open descriptor `fd`, continuing
// short writes. Returns 0, or the errno of the write that failed.
int writeAll(int fd, const char* data, qint64 size);

// Renames an unreadable file out of the way instead of overwriting it:
// "library.dat" becomes "library.dat.unreadable-20261211-110800" (a counter is
// added when that name is taken). Returns the new path, or an empty string
// when the rename failed.
QString moveAside(const QString& path);

} // namespace AtomicFile
