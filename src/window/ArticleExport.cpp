/*
 * Builds an export of article records and saves it. The citation text for the records is produced
 * first. A save panel then asks where to put it, the format's extension is added when missing, and
 * the bytes go through an atomic write. A failed write is logged and shown to the user as a
 * critical alert, and an empty string tells the caller nothing was written.
 */
#include "window/ArticleExport.h"

#include "citation/CitationSource.h"
#include "citation/ExportWriter.h"
#include "platform/AtomicFile.h"
#include "platform/Panels.h"
#include "window/WindowLog.h"

#include <QCoreApplication>
#include <QDir>

namespace ArticleExport {

// The check ignores case: withExtension("refs.RIS", "ris") returns the path unchanged, while
// "refs.txt" becomes "refs.txt.ris".
QString withExtension(const QString& path, const QString& extension)
{
    const QString suffix = u'.' + extension;
    return path.endsWith(suffix, Qt::CaseInsensitive) ? path : path + suffix;
}

QString run(ExportFormat format, const QList<ArticleRecord>& articles, accessDB& store,
            const QString& cacheDir)
{
    // The text is made first: the file holds the list as it was when the
    // user asked, whatever happens while the panel is open.
    const QByteArray text = exportText(
        format, CitationSource::records(articles, store, cacheDir, ExportFormats::needs(format)));

    const QString extension = ExportFormats::fileExtension(format);
    FilePanelRequest request;
    request.title = QCoreApplication::translate("ArticleExport", "Export");
    request.directory = QDir::homePath();
    request.fileTypes = {extension};
    const QString chosen = Panels::shared().runSavePanel(request);
    // A cancelled panel returns before any file is touched, so an existing file stays as it was.
    if (chosen.isEmpty())
        return QString();
    const QString path = withExtension(chosen, extension);
    QString reason;
    if (!AtomicFile::write(path, text, &reason)) {
        qCWarning(lcWindow) << "export to" << path << "failed:" << reason;
        Panels::tell(Alert::Style::Critical,
                     QCoreApplication::translate("ArticleExport", "The export could not be saved."),
                     QCoreApplication::translate("ArticleExport", "%1 could not be written: %2")
                         .arg(QDir::toNativeSeparators(path), reason));
        return QString();
    }
    qCInfo(lcWindow) << "exported" << articles.size() << "articles to" << path;
    return path;
}

} // namespace ArticleExport
