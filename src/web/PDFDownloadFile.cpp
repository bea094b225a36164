/*
 * Builds the file names of a PDF download in the paper folder and checks the files there. Only
 * keepAside touches a file, and it only renames one.
 */
#include "web/PDFDownloadFile.h"

#include <QFile>
#include <QFileInfo>

namespace PDFDownloadFile {

QString destination(const QString& paperFolder, const QString& pmid)
{
    return QStringLiteral("%1/%2.pdf").arg(paperFolder, pmid);
}

QString unnamedDestination(const QString& folder, const QString& suggested)
{
    // A suggested "dir/.paper.PDF" loses its folder, its extension and its leading dot, giving
    // "<folder>/paper.pdf", or "<folder>/paper-2.pdf" when that name is taken.
    QString base = QFileInfo(suggested).fileName();
    if (base.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        base.chop(4);
    // Not a hidden file.
    while (base.startsWith(u'.'))
        base.remove(0, 1);
    if (base.isEmpty())
        base = QStringLiteral("download");
    QString path = QStringLiteral("%1/%2.pdf").arg(folder, base);
    // isSymLink also counts a link whose target is missing, which exists alone would report as
    // free.
    for (int n = 2; QFileInfo::exists(path) || QFileInfo(path).isSymLink(); ++n)
        path = QStringLiteral("%1/%2-%3.pdf").arg(folder, base).arg(n);
    return path;
}

QString partial(const QString& destination)
{
    return destination + QStringLiteral(".download");
}

QByteArray head(const QString& path, qint64 limit)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(limit) : QByteArray();
}

bool startsAsPDF(const QString& path)
{
    return head(path, 4) == "%PDF";
}

QString keepAside(const QString& path)
{
    QString aside = path + QStringLiteral(".replaced");
    for (int n = 2; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n)
        aside = path + QStringLiteral(".replaced-%1").arg(n);
    return QFile::rename(path, aside) ? aside : QString();
}

} // namespace PDFDownloadFile
