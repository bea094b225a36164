/*
 * Gives a dropped PDF the extra name "<pmid>.pdf" in its own folder and leaves every existing file
 * as it is. make acts only on a free name: an occupied name is IsOriginal when stat finds the same
 * device and inode as the original, and Taken otherwise. A free name gets a hard link through the
 * injectable link function. An EEXIST race counts as Taken, and only the errors that copyInstead
 * lists fall back to a QFile copy.
 */
#include "web/SecondName.h"

#include "web/WebLog.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace secondname {

namespace {

// The same file under two names: same device, same inode.
bool sameFile(const QString& a, const QString& b)
{
    struct stat first
    {
    };
    struct stat second
    {
    };
    // Both stats must succeed; a name that cannot be stat'ed makes the pair count as two different
    // files.
    return ::stat(QFile::encodeName(a).constData(), &first) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// Failures where a copy serves as well as a link would.
bool copyInstead(int error)
{
    // Any errno outside this list makes make return Failed with the strerror text, and no copy is
    // tried.
    return error == EXDEV || error == EPERM || error == ENOTSUP || error == EOPNOTSUPP ||
           error == EMLINK;
}

} // namespace

int hardLink(const QByteArray& from, const QByteArray& to)
{
    // errno is read straight after the failing call, before anything else can overwrite it.
    return ::link(from.constData(), to.constData()) == 0 ? 0 : errno;
}

QString pathFor(const QString& original, const QString& pmid)
{
    // For /data/papers/a.pdf and 12345 this gives /data/papers/12345.pdf; the original's own file
    // name plays no part.
    return QFileInfo(original).absolutePath() + u'/' + pmid + QStringLiteral(".pdf");
}

Result make(const QString& original, const QString& pmid, const LinkFunction& link)
{
    const QString target = pathFor(original, pmid);
    // exists() follows symlinks, so a dangling link looks absent; isSymLink makes such a name
    // count as occupied too.
    if (QFileInfo::exists(target) || QFileInfo(target).isSymLink()) {
        if (sameFile(original, target))
            return {Made::IsOriginal, target, {}};
        return {Made::Taken, {}, QStringLiteral("%1 is another file").arg(target)};
    }
    const int error = link(QFile::encodeName(original), QFile::encodeName(target));
    if (error == 0)
        return {Made::Linked, target, {}};
    if (error == EEXIST) // made by someone else meanwhile: not ours to use
        return {Made::Taken, {}, QStringLiteral("%1 is another file").arg(target)};
    if (!copyInstead(error))
        return {Made::Failed, {}, QString::fromLocal8Bit(std::strerror(error))};
    qCDebug(lcWeb) << "no hard link for" << original << "(" << std::strerror(error)
                   << "); copying it";
    QFile source(original);
    // QFile::copy never replaces an existing file.
    if (!source.copy(target))
        return {Made::Failed, {}, source.errorString()};
    return {Made::Copied, target, {}};
}

} // namespace secondname
