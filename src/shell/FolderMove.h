#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <optional>

// The contents of one folder going to another: every file below `from`
// arrives at the same relative place below `to`. Folders in `leaveOut`
// (absolute, below `from`) stay where they are with everything in them.
struct FolderMove
{
    QString from;
    QString to;
    QStringList leaveOut;
};

// Why a move did not happen: the file or folder concerned and the reason.
struct FolderMoveFailure
{
    QString path;
    QString reason;
};

// Moves folder contents without ever losing a file: copy() copies every
// file and then reads each copy back against its original; only after that
// has succeeded may the caller switch over to the new folders and call
// removeOriginals(). After a failure or a cancel, removeCopies() takes away
// what copy() made, and the originals are as they were.
//
// copy() may run on a worker thread; cancel() and the progress counters may
// be used from any thread meanwhile. Everything else belongs to one thread.
class FolderMover
{
public:
    explicit FolderMover(QList<FolderMove> moves);

    // Why the moves cannot be made at all (a folder onto itself or into
    // itself), found without touching the disk.
    std::optional<FolderMoveFailure> refusal() const;

    // Copies and checks. No value when every file arrived whole.
    std::optional<FolderMoveFailure> copy();
    void cancel() { cancelled = true; }
    // Called on the copying thread after each file or folder is copied,
    // before the next one: a way to watch (or hold) a move item by item.
    void setItemCopied(std::function<void()> observer) { itemCopied = std::move(observer); }
    bool wasCancelled() const { return cancelled; }
    // Bytes copied plus bytes checked, out of twice the bytes to move.
    qint64 bytesDone() const { return done; }
    qint64 bytesTotal() const { return total; }

    // After copy(): no value when every original still has the size and
    // time it had when copied, so that nothing written meanwhile is lost.
    std::optional<FolderMoveFailure> unchangedSinceCopy() const;
    // Removes the originals that were copied, then every folder of theirs
    // left empty. What cannot be removed is returned (and stays).
    QStringList removeOriginals();
    // Removes the files and folders copy() created.
    void removeCopies();

private:
    enum class Kind { File, Folder, Link };
    struct Item
    {
        QString from;
        QString to;
        qint64 size = 0;
        Kind kind = Kind::File;
    };

    std::optional<FolderMoveFailure> list(const FolderMove& move);
    std::optional<FolderMoveFailure> makeFolder(const QString& path);
    std::optional<FolderMoveFailure> copyItem(const Item& item);
    std::optional<FolderMoveFailure> copyFile(const Item& item);
    std::optional<FolderMoveFailure> check(const Item& item);
    // Whether the two files hold the same bytes; reads both to the end
    // unless cancelled, adding to `done`.
    std::optional<bool> sameBytes(const QString& a, const QString& b, QString* why);

    QList<FolderMove> moves;
    QList<Item> items;
    QStringList sourceFolders;  // every folder below the sources, deepest last
    QStringList createdFolders; // in the order made
    QStringList createdFiles;
    // Each original file's size and time as copy() found it.
    QHash<QString, std::pair<qint64, QDateTime>> copiedState;
    std::function<void()> itemCopied;
    std::atomic<bool> cancelled = false;
    std::atomic<qint64> done = 0;
    std::atomic<qint64> total = 0;
};
