#include "AtomicFile.h"

#include "DiskFull.h"
#include "Log.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One failed step of a write: what was being done and the errno it gave.
struct Failure
{
    QString step;
    int errorNumber = 0;
};

QString describe(const Failure& failure)
{
    return QStringLiteral("%1: %2").arg(failure.step,
                                        QString::fromLocal8Bit(std::strerror(failure.errorNumber)));
}

// The file a write replaces: `path`, or the file its symbolic links lead to,
// so that a link the user made keeps pointing at the data.
QString finalPath(const QString& path)
{
    QFileInfo info(path);
    for (int depth = 0; depth < 40 && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    return info.isSymLink() ? path : info.filePath();
}

// A new file beside `path`, hidden and named at random, that no one else
// uses. Its mode comes from the umask, as a new `path` would get.
int createTemporaryBeside(const QString& path, QByteArray* name, Failure* failure)
{
    const QFileInfo info(path);
    const QString stem = info.absolutePath() + QStringLiteral("/.") + info.fileName() + u'.';
    for (int attempt = 0; attempt < 100; ++attempt) {
        *name =
            QFile::encodeName(stem + QString::number(QRandomGenerator::global()->generate(), 36));
        const int fd = ::open(name->constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0)
            return fd;
        if (errno != EEXIST && errno != EINTR) {
            *failure = {QStringLiteral("creating a temporary file"), errno};
            return -1;
        }
    }
    *failure = {QStringLiteral("creating a temporary file"), EEXIST};
    return -1;
}

bool writeAll(int fd, const QByteArray& bytes, Failure* failure)
{
    const int errorNumber = AtomicFile::writeAll(fd, bytes.constData(), bytes.size());
    if (errorNumber != 0)
        *failure = {QStringLiteral("writing"), errorNumber};
    return errorNumber == 0;
}

// The new file takes the permissions of the one it replaces.
bool keepMode(int fd, const QByteArray& replaced, Failure* failure)
{
    struct stat old
    {
    };
    if (::stat(replaced.constData(), &old) != 0)
        return true; // nothing to replace
    if (::fchmod(fd, old.st_mode & 07777) == 0)
        return true;
    *failure = {QStringLiteral("setting the permissions"), errno};
    return false;
}

// Writes, forces to disk and closes the temporary file; closes it whatever
// happens.
bool fillAndClose(int fd, const QByteArray& bytes, const QByteArray& replaced, Failure* failure)
{
    bool done = writeAll(fd, bytes, failure) && keepMode(fd, replaced, failure);
    if (done && ::fdatasync(fd) != 0) {
        *failure = {QStringLiteral("forcing to disk"), errno};
        done = false;
    }
    // A close that fails is a write that failed (NFS reports errors there);
    // after it the descriptor is gone either way.
    if (::close(fd) != 0 && done) {
        *failure = {QStringLiteral("closing"), errno};
        done = false;
    }
    return done;
}

// The rename is on disk once its folder is. A folder that cannot be forced
// (some file systems refuse) leaves the new file in place all the same.
void syncFolderOf(const QByteArray& path)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(QFile::decodeName(path)).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    const int errorNumber = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    if (errorNumber != 0 && errorNumber != EINVAL)
        Log::message(QStringLiteral("cannot force the folder %1 to disk: %2")
                         .arg(QFile::decodeName(folder),
                              QString::fromLocal8Bit(std::strerror(errorNumber))));
}

} // namespace

namespace AtomicFile {

bool write(const QString& path, const QByteArray& bytes, QString* error, Sync sync)
{
    const QByteArray target = QFile::encodeName(finalPath(path));
    QByteArray temporary;
    Failure failure;
    bool done = false;
    const int fd = createTemporaryBeside(QFile::decodeName(target), &temporary, &failure);
    if (fd >= 0) {
        done = fillAndClose(fd, bytes, target, &failure);
        if (done && ::rename(temporary.constData(), target.constData()) != 0) {
            failure = {QStringLiteral("renaming into place"), errno};
            done = false;
        }
        if (!done)
            ::unlink(temporary.constData());
    }
    if (!done) {
        DiskFull::reportFailedWrite(path, failure.step, failure.errorNumber);
        if (error)
            *error = describe(failure);
        return false;
    }
    if (sync == Sync::Durable)
        syncFolderOf(target);
    return true;
}

int writeAll(int fd, const char* data, qint64 size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size_t(std::min<qint64>(size, 1 << 30)));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return written < 0 ? errno : EIO;
        data += written;
        size -= written;
    }
    return 0;
}

QString moveAside(const QString& path)
{
    const QString stem = path + ".unreadable-" +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = stem;
    for (int n = 2; QFile::exists(target); ++n)
        target = stem + "-" + QString::number(n);
    return QFile::rename(path, target) ? target : QString();
}

} // namespace AtomicFile
