#include "ScriptedPanels.h"
#include "SmallDisk.h"
#include "platform/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

namespace {

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

int modeOf(const QString& path)
{
    struct stat info
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

QByteArray pattern(qsizetype size, char fill)
{
    QByteArray bytes(size, fill);
    if (size > 0)
        bytes.back() = '\n';
    return bytes;
}

} // namespace

class TestAtomicFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void followsLinkAndKeepsPermissions();
    void fullDiskKeepsOldFile_data();
    void fullDiskKeepsOldFile();
};

// Guards the replacement of a file a user linked elsewhere or locked down:
// the link stays a link and the data keeps its permissions.
void TestAtomicFile::followsLinkAndKeepsPermissions()
{
    QTemporaryDir dir;
    QVERIFY(QDir().mkpath(dir.filePath("synced")));
    const QString real = dir.filePath("synced/library.dat");
    const QString link = dir.filePath("library.dat");
    QVERIFY(AtomicFile::write(real, "old"));
    QVERIFY(QFile::setPermissions(real, QFile::ReadOwner | QFile::WriteOwner));
    QVERIFY(QFile::link(real, link));

    QString error;
    QVERIFY2(AtomicFile::write(link, "new", &error), qPrintable(error));

    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(bytesOf(real), QByteArray("new"));
    QCOMPARE(modeOf(real), 0600);
    const auto everything = QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot;
    QCOMPARE(QDir(dir.path()).entryList(everything), (QStringList{"library.dat", "synced"}));
    QCOMPARE(QDir(dir.filePath("synced")).entryList(everything), QStringList{"library.dat"});
}

void TestAtomicFile::fullDiskKeepsOldFile_data()
{
    QTest::addColumn<qsizetype>("oldSize");
    QTest::addColumn<qsizetype>("newSize");
    QTest::addColumn<qint64>("leftFree");
    // A few bytes fit a buffered writer's buffer: only the flush can fail
    // then, and the old file must stay all the same.
    QTest::newRow("few bytes, disk full") << qsizetype(40) << qsizetype(60) << qint64(0);
    QTest::newRow("many pages, disk full") << qsizetype(100000) << qsizetype(300000) << qint64(0);
    // Part of the new file is written before the space runs out.
    QTest::newRow("more than the space left")
        << qsizetype(10000) << qsizetype(300000) << qint64(64 * 1024);
}

void TestAtomicFile::fullDiskKeepsOldFile()
{
    QFETCH(qsizetype, oldSize);
    QFETCH(qsizetype, newSize);
    QFETCH(qint64, leftFree);
    SmallDisk disk(1024 * 1024);
    if (!disk.isMounted())
        QSKIP(qPrintable(disk.whyNot()));
    const QString path = disk.path() + "/favorite.dat";
    const QByteArray old = pattern(oldSize, 'o');
    QVERIFY(AtomicFile::write(path, old));
    QVERIFY(disk.fill(leftFree));
    LogCapture log;

    QString error;
    QVERIFY(!AtomicFile::write(path, pattern(newSize, 'n'), &error));

    QCOMPARE(bytesOf(path), old);
    QCOMPARE(disk.entries(), QStringList{"favorite.dat"}); // no temporary file left
    QVERIFY2(error.contains(QString::fromLocal8Bit(std::strerror(ENOSPC))), qPrintable(error));
    QCOMPARE(log.lines.filter("cannot write " + path).size(), 1);
}

QTEST_GUILESS_MAIN(TestAtomicFile)
#include "tst_atomicfile.moc"
