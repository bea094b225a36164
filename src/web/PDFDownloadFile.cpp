#include "web/PDFDownloadFile.h"

#include <QFile>
#include <QFileInfo>

namespace PDFDownloadFile {

QString destination(const QString& paperFolder, const QString& pmid)
{
    return QStringLiteral("%1/%2.pdf").arg(paperFolder, pmid);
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
