/*
 * Moves folders by copying and checking rather than renaming, so the originals stay until every
 * copy reads back whole. refusal resolves each move's paths and rejects a destination that is, or
 * lies inside, its source; copy then lists every source entry, makes the destination roots, copies
 * each item and compares each file byte for byte. Callers stop it through cancelled and follow it
 * through done against total and itemCopied. unchangedSinceCopy, removeOriginals and removeCopies
 * work on the lists copy fills, so they mean something only after it.
 */
#include "FolderMove.h"

#include "ShellLog.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace {

// Files are read, written and compared in 1 MiB pieces, and cancellation is looked at between
// pieces.
constexpr qint64 chunkSize = 1 << 20;

// The path with symbolic links resolved as far as it exists, so that two
// spellings of one folder compare equal.
QString realPath(const QString& path)
{
    // Cuts off trailing levels that do not exist yet, resolves what exists, then puts the cut part
    // back. Example: with /a/link pointing to /b, "/a/link/new/sub" gives existing "/a/link", rest
    // "/new/sub" and the result "/b/new/sub".
    QString existing = QDir::cleanPath(QDir(path).absolutePath());
    QString rest;
    while (!existing.isEmpty() && !QFileInfo::exists(existing)) {
        const qsizetype slash = existing.lastIndexOf(u'/');
        if (slash < 0)
            break;
        rest = existing.mid(slash) + rest;
        existing = existing.left(slash);
    }
    // Stripping every level of an absolute path leaves an empty string, which stands for the root;
    // a failed resolution keeps the cleaned path.
    const QString canonical =
        QFileInfo(existing.isEmpty() ? QStringLiteral("/") : existing).canonicalFilePath();
    return QDir::cleanPath((canonical.isEmpty() ? existing : canonical) + rest);
}

bool isInside(const QString& path, const QString& folder)
{
    // The added slash keeps "/data2" from counting as inside "/data"; the root already ends in
    // one, so nothing is added to it.
    return path == folder || path.startsWith(folder == u"/" ? folder : folder + u'/');
}

FolderMoveFailure failure(const QString& path, const QString& reason)
{
    return FolderMoveFailure{path, reason};
}

} // namespace

FolderMover::FolderMover(QList<FolderMove> moves) : moves(std::move(moves)) {}

std::optional<FolderMoveFailure> FolderMover::refusal() const
{
    // Comparing resolved paths catches two spellings of one folder; a destination under its source
    // would end up inside what is being copied.
    for (const FolderMove& move : moves) {
        const QString from = realPath(move.from);
        const QString to = realPath(move.to);
        if (from == to)
            return failure(move.to, QStringLiteral("it is the folder being moved"));
        if (isInside(to, from))
            return failure(
                move.to,
                QStringLiteral("it lies inside the folder being moved, %1").arg(move.from));
    }
    return std::nullopt;
}

std::optional<FolderMoveFailure> FolderMover::copy()
{
    if (auto refused = refusal())
        return refused;
    items.clear();
    for (const FolderMove& move : moves) {
        if (auto failed = list(move))
            return failed;
    }
    qint64 bytes = 0;
    for (const Item& item : std::as_const(items))
        bytes += item.size;
    // Each file's bytes count twice: once as copyFile writes them, once as sameBytes reads them
    // back.
    total = 2 * bytes;
    done = 0;

    for (const FolderMove& move : moves) {
        // A source that does not exist was listed as empty and gets no destination folder.
        if (QFileInfo(move.from).isDir()) {
            if (auto failed = makeFolder(move.to))
                return failed;
        }
    }
    for (const Item& item : std::as_const(items)) {
        if (cancelled)
            return failure(item.from, QStringLiteral("the move was cancelled"));
        if (auto failed = copyItem(item))
            return failed;
        if (itemCopied)
            itemCopied();
    }
    // Only what reads back whole counts as moved.
    for (const Item& item : std::as_const(items)) {
        if (cancelled)
            return failure(item.from, QStringLiteral("the move was cancelled"));
        if (auto failed = check(item))
            return failed;
    }
    return std::nullopt;
}

std::optional<FolderMoveFailure> FolderMover::list(const FolderMove& move)
{
    const QFileInfo root(move.from);
    if (!root.exists())
        return std::nullopt; // nothing there yet: nothing to move
    if (!root.isDir())
        return failure(move.from, QStringLiteral("it is not a folder"));
    const QDir from(move.from);
    const auto leftOut = [&move](const QString& path) {
        return std::any_of(move.leaveOut.cbegin(), move.leaveOut.cend(),
                           [&path](const QString& folder) {
                               return isInside(QDir::cleanPath(path), QDir::cleanPath(folder));
                           });
    };
    QDirIterator entries(move.from,
                         QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QFileInfo entry = entries.nextFileInfo();
        const QString path = entry.filePath();
        // Anything at or below a left-out folder is skipped, since isInside matches by prefix.
        if (leftOut(path))
            continue;
        // Example: moving /old to /new, "/old/pdf/1.pdf" becomes "/new/pdf/1.pdf".
        const QString to = move.to + u'/' + from.relativeFilePath(path);
        // isSymLink is asked first because isDir and isFile follow the link; without
        // FollowSymlinks the iterator does not descend into a linked folder, so it stays one link.
        if (entry.isSymLink()) {
            items.append(Item{path, to, 0, Kind::Link});
        } else if (entry.isDir()) {
            sourceFolders.append(path);
            items.append(Item{path, to, 0, Kind::Folder});
        } else if (entry.isFile()) {
            // An unreadable file stops the move at listing, before any folder or file has been
            // made.
            if (!entry.isReadable())
                return failure(path, QStringLiteral("it cannot be read"));
            items.append(Item{path, to, entry.size(), Kind::File});
        }
        // Sockets and pipes are not files to move; they stay.
    }
    sourceFolders.sort();
    return std::nullopt;
}

std::optional<FolderMoveFailure> FolderMover::makeFolder(const QString& path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return std::nullopt;
    if (info.exists())
        return failure(path, QStringLiteral("a file of that name is in the way"));
    // Each missing level is noted, so that a failed move leaves none behind.
    QStringList missing;
    // Walks up until a level exists, prepending each, so they are made top-down. Example: for
    // /new/a/b with only /new present, missing is [/new/a, /new/a/b].
    for (QString level = QDir::cleanPath(path); !level.isEmpty() && !QFileInfo::exists(level);
         level = QFileInfo(level).path()) {
        missing.prepend(level);
        if (level == u"/")
            break;
    }
    for (const QString& level : std::as_const(missing)) {
        if (!QDir().mkdir(level)) {
            const QString parent = QFileInfo(level).path();
            const QFileInfo parentInfo(parent);
            QString reason = QStringLiteral("the folder could not be made");
            // mkdir gives no reason, so the parent is examined to name a likelier one.
            if (parentInfo.exists() && !parentInfo.isDir())
                reason = QStringLiteral("%1 is a file, not a folder").arg(parent);
            else if (parentInfo.exists() && !parentInfo.isWritable())
                reason = QStringLiteral("%1 cannot be written to").arg(parent);
            return failure(level, reason);
        }
        // Only folders this call made are recorded, so removeCopies never takes down one that was
        // already there.
        createdFolders.append(level);
    }
    return std::nullopt;
}

std::optional<FolderMoveFailure> FolderMover::copyItem(const Item& item)
{
    const QFileInfo source(item.from);
    if (item.kind == Kind::Folder)
        return makeFolder(item.to);
    // The parent is made here too, so an item can be copied before the folder item that holds it.
    if (auto failed = makeFolder(QFileInfo(item.to).path()))
        return failed;
    if (item.kind == Kind::Link) {
        const QFileInfo there(item.to);
        // A link with the same target left by an earlier move counts as copied and is not recorded
        // as created.
        if (there.isSymLink() && there.symLinkTarget() == source.symLinkTarget())
            return std::nullopt;
        if (there.exists() || there.isSymLink())
            return failure(item.to, QStringLiteral("something else of that name is already there"));
        // symLinkTarget is the resolved absolute path, so the new link points there even when the
        // original was relative.
        if (!QFile::link(source.symLinkTarget(), item.to))
            return failure(item.to, QStringLiteral("the link could not be made"));
        createdFiles.append(item.to);
        return std::nullopt;
    }
    return copyFile(item);
}

std::optional<FolderMoveFailure> FolderMover::copyFile(const Item& item)
{
    const QFileInfo original(item.from);
    // Size and modification time as the copy starts; unchangedSinceCopy compares against them.
    copiedState.insert(item.from, {original.size(), original.lastModified()});
    if (QFileInfo::exists(item.to)) {
        // A copy left by an earlier move counts when it is the same file.
        QString why;
        const auto same = sameBytes(item.from, item.to, &why);
        if (!same)
            return failure(item.to, why);
        if (!*same)
            return failure(item.to,
                           QStringLiteral("a different file of that name is already there"));
        // A matching earlier copy is not added to createdFiles, so removeCopies leaves it in
        // place.
        return std::nullopt;
    }
    QFile in(item.from);
    if (!in.open(QIODevice::ReadOnly))
        return failure(item.from, in.errorString());
    QFile out(item.to);
    // NewOnly refuses to overwrite anything that appeared after the existence check.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return failure(item.to, out.errorString());
    // Recorded as soon as it exists, so removeCopies also takes away a copy cut short.
    createdFiles.append(item.to);
    while (!in.atEnd()) {
        if (cancelled)
            return failure(item.from, QStringLiteral("the move was cancelled"));
        const QByteArray chunk = in.read(chunkSize);
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError)
            return failure(item.from, in.errorString());
        // Flushing each piece makes a write error show up on the piece that caused it.
        if (out.write(chunk) != chunk.size() || !out.flush())
            return failure(item.to, out.errorString());
        done += chunk.size();
    }
    // On the disk, not only in the cache, before the original may go.
    if (::fsync(out.handle()) != 0)
        return failure(item.to, QString::fromLocal8Bit(strerror(errno)));
    out.setPermissions(in.permissions());
    out.setFileTime(QFileInfo(in).lastModified(), QFileDevice::FileModificationTime);
    out.close();
    if (out.error() != QFileDevice::NoError)
        return failure(item.to, out.errorString());
    return std::nullopt;
}

std::optional<FolderMoveFailure> FolderMover::check(const Item& item)
{
    // Links compare by target, folders by existence, files by size and then byte by byte.
    const QFileInfo source(item.from);
    const QFileInfo copied(item.to);
    if (item.kind == Kind::Link)
        return copied.isSymLink() && copied.symLinkTarget() == source.symLinkTarget()
                   ? std::nullopt
                   : std::optional(failure(item.to, QStringLiteral("the link did not arrive")));
    if (item.kind == Kind::Folder)
        return copied.isDir() ? std::nullopt
                              : std::optional(failure(item.to, QStringLiteral("it is missing")));
    if (!copied.exists())
        return failure(item.to, QStringLiteral("the copy is missing"));
    if (copied.size() != source.size())
        return failure(
            item.to,
            QStringLiteral("the copy holds %1 bytes of %2").arg(copied.size()).arg(source.size()));
    QString why;
    const auto same = sameBytes(item.from, item.to, &why);
    if (!same)
        return failure(item.to, why);
    if (!*same)
        return failure(item.to, QStringLiteral("the copy differs from the original"));
    return std::nullopt;
}

// No value, with why filled in, when either file cannot be opened or the move is cancelled; false
// when sizes or bytes differ.
std::optional<bool> FolderMover::sameBytes(const QString& a, const QString& b, QString* why)
{
    QFile first(a), second(b);
    if (!first.open(QIODevice::ReadOnly)) {
        *why = first.errorString();
        return std::nullopt;
    }
    if (!second.open(QIODevice::ReadOnly)) {
        *why = second.errorString();
        return std::nullopt;
    }
    if (first.size() != second.size())
        return false;
    while (!first.atEnd()) {
        if (cancelled) {
            *why = QStringLiteral("the move was cancelled");
            return std::nullopt;
        }
        const QByteArray chunk = first.read(chunkSize);
        if (second.read(chunk.size()) != chunk)
            return false;
        done += chunk.size();
    }
    // True only when the second file also has nothing left.
    return second.atEnd();
}

std::optional<FolderMoveFailure> FolderMover::unchangedSinceCopy() const
{
    for (const Item& item : items) {
        if (item.kind != Kind::File)
            continue;
        const QFileInfo source(item.from);
        // A file copy never reached has no recorded state; the default of size 0 and an invalid
        // time then reports it as changed.
        const auto state = copiedState.value(item.from);
        if (!source.exists() || source.size() != state.first ||
            source.lastModified() != state.second)
            return failure(item.from, QStringLiteral("it changed while it was being moved"));
    }
    return std::nullopt;
}

QStringList FolderMover::removeOriginals()
{
    QStringList kept;
    for (const Item& item : std::as_const(items)) {
        // Files and links are removed; one that stays goes into the result and the log.
        if (item.kind != Kind::Folder) {
            if (!QFile::remove(item.from))
                kept.append(item.from);
        }
    }
    // Deepest first; a folder that still holds something stays.
    QStringList folders = sourceFolders;
    for (const FolderMove& move : std::as_const(moves))
        folders.append(move.from);
    // A folder's path is always longer than its parent's, so sorting by length removes children
    // first; rmdir leaves any folder not empty, such as one holding left-out entries.
    std::sort(folders.begin(), folders.end(),
              [](const QString& a, const QString& b) { return a.size() > b.size(); });
    for (const QString& folder : std::as_const(folders))
        QDir().rmdir(folder);
    for (const QString& path : std::as_const(kept))
        qCWarning(lcShell) << "an original could not be removed after the move:" << path;
    return kept;
}

void FolderMover::removeCopies()
{
    // Files first, then folders in reverse order of making, which puts the deepest first; rmdir
    // leaves any folder still holding something this mover did not make.
    for (auto file = createdFiles.crbegin(); file != createdFiles.crend(); ++file)
        QFile::remove(*file);
    for (auto folder = createdFolders.crbegin(); folder != createdFolders.crend(); ++folder)
        QDir().rmdir(*folder);
    createdFiles.clear();
    createdFolders.clear();
}
