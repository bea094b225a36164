#pragma once

#include <QString>
#include <QTemporaryDir>

// A small file system of its own for one test (a tmpfs), so that writes fail
// for a full disk as they do on a user's machine. Mounting needs root: when it
// cannot be done, isMounted() is false and whyNot() says why, for QSKIP. The
// file system is unmounted when the object goes, whatever the test did.
class SmallDisk
{
public:
    explicit SmallDisk(qint64 bytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool isMounted() const { return mounted; }
    QString whyNot() const { return reason; }
    QString path() const { return mountPoint.path(); }

    // Takes the free space with a filler file, all of it or all but about
    // `leaving` bytes (whole pages); true when that much is left.
    bool fill(qint64 leaving = 0);
    qint64 freeBytes() const;
    // Every file and folder on the disk but the filler, hidden ones too, as
    // paths relative to path(), sorted.
    QStringList entries() const;

private:
    QTemporaryDir mountPoint;
    bool mounted = false;
    QString reason;
};
