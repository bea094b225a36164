// The second name "<PMID>.pdf" given to a dropped PDF: a hard link, a copy
// where the file system refuses links, and never a file that already has
// the name, on real files.

#include "TempHome.h"

#include "web/SecondName.h"

#include <QFile>
#include <QTest>

#include <cerrno>
#include <sys/stat.h>

// Registers Made so it can serve as a test data column and be read back with QFETCH.
Q_DECLARE_METATYPE(secondname::Made)

namespace {

// Gives an empty array when the file cannot be opened, so a missing file never compares equal to
// the non-empty test contents.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Gives 0 when stat fails, so a missing path yields 0 and not an error.
ino_t inode(const QString& path)
{
    struct stat info
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

} // namespace

class TestSecondName : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void madeBesideTheDroppedFile_data();
    void madeBesideTheDroppedFile();
};

// The link function's error decides between link, copy and failure. The other-file column decides
// whether the name is already occupied, and by what.
void TestSecondName::madeBesideTheDroppedFile_data()
{
    using M = secondname::Made;
    QTest::addColumn<QString>("dropped");
    QTest::addColumn<int>("linkError");     // -1: the real link
    QTest::addColumn<QString>("otherFile"); // a file already named 123.pdf
    QTest::addColumn<M>("made");
    QTest::addColumn<bool>("sameInode");
    QTest::newRow("linked") << "paper.pdf" << -1 << "" << M::Linked << true;
    // EXDEV, EPERM and ENOTSUP each lead to a copy. EACCES in the "refused" row leads to Failed
    // with no file, so only those three errors let the copy happen.
    QTest::newRow("another file system") << "paper.pdf" << EXDEV << "" << M::Copied << false;
    QTest::newRow("no links here") << "paper.pdf" << EPERM << "" << M::Copied << false;
    QTest::newRow("links not supported") << "paper.pdf" << ENOTSUP << "" << M::Copied << false;
    QTest::newRow("refused") << "paper.pdf" << EACCES << "" << M::Failed << false;
    // The EXDEV here is never seen: the dropped file already bears the name, so the link function
    // is not called at all.
    QTest::newRow("dropped file has the name") << "123.pdf" << EXDEV << "" << M::IsOriginal << true;
    QTest::newRow("name is another file")
        << "paper.pdf" << -1 << "someone else's" << M::Taken << false;
    // "<link>" is a marker, not contents. The test hard-links the original to 123.pdf itself, so
    // the name already shares its inode.
    QTest::newRow("name is a link to it") << "paper.pdf" << -1 << "<link>" << M::IsOriginal << true;
}

void TestSecondName::madeBesideTheDroppedFile()
{
    QFETCH(QString, dropped);
    QFETCH(int, linkError);
    QFETCH(QString, otherFile);
    QFETCH(secondname::Made, made);
    QFETCH(bool, sameInode);
    TempHome home;
    const QByteArray bytes = "%PDF-1.4\n% the user's paper\n%%EOF\n";
    // writeFile gives back the full path. The second name is expected in the same folder as the
    // dropped file.
    const QString original = home.writeFile("Papers/" + dropped, bytes);
    const QString name = home.path() + "/Papers/123.pdf";
    QCOMPARE(secondname::pathFor(original, "123"), name);
    // Prepares an occupied name: a real hard link for the marker, otherwise a separate file
    // holding the row's text.
    if (otherFile == u"<link>")
        QCOMPARE(secondname::hardLink(QFile::encodeName(original), QFile::encodeName(name)), 0);
    else if (!otherFile.isEmpty())
        home.writeFile("Papers/123.pdf", otherFile.toUtf8());

    int calls = 0;
    // Counts calls and either performs the real link or returns the row's errno without touching
    // the disk. This lets every refusal be tried on a single file system.
    const auto link = [&](const QByteArray& from, const QByteArray& to) {
        ++calls;
        return linkError < 0 ? secondname::hardLink(from, to) : linkError;
    };
    const secondname::Result result = secondname::make(original, "123", link);
    QCOMPARE(result.made, made);
    // A name is made only where none is.
    QCOMPARE(calls, otherFile.isEmpty() && dropped != u"123.pdf" ? 1 : 0);
    // The dropped file must keep its bytes in every case.
    QCOMPARE(readAll(original), bytes);
    switch (made) {
    case secondname::Made::Linked:
    case secondname::Made::Copied:
    case secondname::Made::IsOriginal:
        QCOMPARE(result.path, name);
        QCOMPARE(readAll(name), bytes);
        // A copy matches in content but not in inode. A link, or a name that already was the
        // original, matches in both.
        QCOMPARE(inode(name) == inode(original), sameInode);
        break;
    // Taken gives no path and leaves the other file's contents untouched.
    case secondname::Made::Taken:
        QVERIFY(result.path.isEmpty());
        QCOMPARE(readAll(name), otherFile.toUtf8());
        break;
    // Failed must give a reason and leave no partial file under the name.
    case secondname::Made::Failed:
        QVERIFY(result.path.isEmpty());
        QVERIFY(!result.why.isEmpty());
        QVERIFY(!QFile::exists(name));
        break;
    }
}

// No widgets are used, so a GUI-less application is enough.
QTEST_GUILESS_MAIN(TestSecondName)
#include "tst_secondname.moc"
