/*
 * Mounts a tmpfs of a given size on a temporary folder for one test, and unmounts it on
 * destruction. When mounting fails, the constructor records why instead of failing itself. fill()
 * takes the free space with an appended filler file and can give part of it back by truncating
 * that file. freeBytes() reads what statvfs reports as available, and entries() lists everything
 * else on the disk.
 */
#include "SmallDisk.h"

#include <QDirIterator>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

const QString fillerName = QStringLiteral(".filler");

} // namespace

SmallDisk::SmallDisk(qint64 bytes)
{
    // Each failed step leaves mounted false and reason set, and returns before the next step runs.
    if (::geteuid() != 0) {
        reason = QStringLiteral("mounting a small tmpfs needs root; run the test as root");
        return;
    }
    if (!mountPoint.isValid()) {
        reason = QStringLiteral("no temporary folder to mount on");
        return;
    }
    // The mount's root gets mode 0755; nosuid and nodev make set-id bits and device files
    // ineffective on it.
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
    if (::mount("olvane-test", QFile::encodeName(mountPoint.path()).constData(), "tmpfs",
                MS_NOSUID | MS_NODEV, options.constData()) != 0) {
        reason = QStringLiteral("cannot mount a tmpfs: %1").arg(std::strerror(errno));
        return;
    }
    mounted = true;
}

SmallDisk::~SmallDisk()
{
    // Detached at once even while a file on it is still open; the folder it
    // was mounted on then goes with the QTemporaryDir.
    if (mounted)
        ::umount2(QFile::encodeName(mountPoint.path()).constData(), MNT_DETACH);
}

bool SmallDisk::fill(qint64 leaving)
{
    const QByteArray filler = QFile::encodeName(path() + u'/' + fillerName);
    const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    // Large blocks first, then smaller ones down to a byte, so that even the
    // slack of the filler's last page is taken.
    const QByteArray block(1 << 16, 'f');
    // Sizes go 65536, 32768 and so on down to 1; each size is written until a write comes back
    // short or fails, as it does on a full disk.
    for (qsizetype size = block.size(); size > 0; size /= 2) {
        while (::write(fd, block.constData(), size_t(size)) == size) {
        }
    }
    if (leaving > 0) {
        const off_t size = ::lseek(fd, 0, SEEK_END);
        // A filler smaller than `leaving` cannot give that much back. The result is checked
        // against what statvfs reports, not against the bytes cut off.
        if (size < leaving || ::ftruncate(fd, size - off_t(leaving)) != 0) {
            ::close(fd);
            return false;
        }
    }
    ::close(fd);
    return leaving > 0 ? freeBytes() >= leaving : freeBytes() == 0;
}

qint64 SmallDisk::freeBytes() const
{
    struct statvfs info
    {
    };
    if (::statvfs(QFile::encodeName(path()).constData(), &info) != 0)
        return -1;
    // Example: 3 available blocks of 4096 bytes give 12288; -1 means statvfs failed.
    return qint64(info.f_bavail) * qint64(info.f_frsize);
}

QStringList SmallDisk::entries() const
{
    QStringList found;
    QDirIterator it(path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        // Strips the mount path and its slash, so "<path>/a/b" becomes "a/b". Only a top-level
        // .filler is left out.
        const QString relative = it.next().mid(path().size() + 1);
        if (relative != fillerName)
            found.append(relative);
    }
    // Sorted because the iterator gives no fixed order.
    std::sort(found.begin(), found.end());
    return found;
}
