// A PDF dropped on a search result: the drop, the import-PDF panel, the
// second name the import reads, and its removal once the import has ended.
#include "web/WebController.h"

#include "library/PMIDLibrary.h"
#include "platform/NotificationCenter.h"
#include "platform/OlvaneNotifications.h"
#include "platform/Panels.h"
#include "store/accessDB.h"
#include "web/ImportPDFPanel.h"
#include "web/PlainTableView.h"
#include "web/WebLog.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

#include <utility>

namespace {

// The one local file of a drop, or none.
QString droppedFile(const QMimeData* data)
{
    if (data == nullptr || !data->hasUrls())
        return QString();
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.first().isLocalFile())
        return QString();
    return urls.first().toLocalFile();
}

// The PMIDs an "importArticleDone" is about: the one article of a single
// import, the successes and failures of a batch, the skipped ones of an
// import that started nothing.
QStringList pmidsOf(const Notification& notification)
{
    const QVariantMap& info = notification.userInfo;
    if (info.value(QStringLiteral("userInfo")).toString() == u"single")
        return notification.object.isValid() ? QStringList{notification.object.toString()}
                                             : QStringList();
    return info.value(QStringLiteral("success")).toStringList() +
           info.value(QStringLiteral("fail")).toStringList() +
           info.value(QStringLiteral("skipped")).toStringList();
}

} // namespace

void WebController::buildImportPDFPanel()
{
    importPanel = new ImportPDFPanel(view);
    connect(importPanel, &ImportPDFPanel::okPressed, this, &WebController::importOK);
    connect(importPanel, &QDialog::rejected, this, &WebController::importCancel);
    SearchResultView->setDropHandlers(
        [this](const QMimeData* data, int row, bool onRow) {
            return validateDrop(data, row, onRow);
        },
        [this](const QMimeData* data, int row) { return acceptDrop(data, row); });
}

bool WebController::validateDrop(const QMimeData* data, int row, bool onRow) const
{
    if (!onRow || row < 0 || row >= results->rowCount())
        return false;
    const QString file = droppedFile(data);
    const QFileInfo info(file);
    return !file.isEmpty() && info.isFile() &&
           info.suffix().compare(u"pdf", Qt::CaseInsensitive) == 0;
}

bool WebController::acceptDrop(const QMimeData* data, int row)
{
    if (!validateDrop(data, row, true))
        return false;
    importPDFTarget = results->articleList().at(row);
    importPDFOriginalFile = QFileInfo(droppedFile(data)).absoluteFilePath();
    openDialog();
    return true;
}

void WebController::openDialog()
{
    if (!importPDFTarget)
        return;
    const SearchResultModel::Article& article = *importPDFTarget;
    importPanel->showRecord({SearchResultModel::authorsText(article), article.title,
                             article.journal, article.volume, article.year},
                            importPDFOriginalFile);
    // Window-modal over the search view; the event loop keeps running.
    importPanel->open();
    importPanel->raise();
}

void WebController::importOK()
{
    const QString original = std::exchange(importPDFOriginalFile, QString());
    const auto target = std::exchange(importPDFTarget, std::nullopt);
    if (importPanel->isVisible())
        importPanel->accept();
    if (original.isEmpty() || !target || target->pubmed.isEmpty() ||
        !QFileInfo(original).isFile()) {
        qCDebug(lcWeb) << "dropped file gone or result without PMID; nothing imported";
        return;
    }
    const QString& pmid = target->pubmed;
    const secondname::Result name = secondname::make(original, pmid, linkFunction);
    switch (name.made) {
    case secondname::Made::Linked:
    case secondname::Made::Copied:
        // Remembered before the post: an import that starts nothing ends
        // within it.
        hardLinkFiles.insert(pmid, name.path);
        break;
    case secondname::Made::IsOriginal:
        break;
    case secondname::Made::Taken:
        Panels::tell(Alert::Style::Warning, tr("The PDF was not imported."),
                     tr("The import needs the name %1, and a different file already has it. "
                        "That file was left as it is. Rename or move it, then drop the PDF "
                        "again.")
                         .arg(secondname::pathFor(original, pmid)));
        return;
    case secondname::Made::Failed:
        Panels::tell(Alert::Style::Warning, tr("The PDF was not imported."),
                     tr("The file %1 could not be given the name %2 that the import needs (%3).")
                         .arg(original, secondname::pathFor(original, pmid), name.why));
        return;
    }
    NotificationCenter::defaultCenter().post(OlvaneNotifications::importArticle,
                                             QStringList{name.path});
}

void WebController::importCancel()
{
    importPDFOriginalFile.clear();
    importPDFTarget.reset();
    if (importPanel && importPanel->isVisible())
        importPanel->reject();
}

bool WebController::libraryKeeps(const QString& pmid, const QString& path) const
{
    if (PMIDlib == nullptr)
        return false;
    const QList<ArticleRecord> records =
        PMIDlib->DB().articleInformationOfArticleIDs({ArticleKey{QStringLiteral("pmid"), pmid}});
    return std::any_of(records.cbegin(), records.cend(),
                       [&](const ArticleRecord& record) { return record.filepath == path; });
}

void WebController::importArticleDone(const Notification& notification)
{
    QStringList ended = pmidsOf(notification);
    // An import that names no article (one the store could not commit)
    // ends whatever was waiting.
    if (ended.isEmpty())
        ended = hardLinkFiles.keys();
    for (const QString& pmid : std::as_const(ended)) {
        const QString path = hardLinkFiles.take(pmid);
        if (path.isEmpty() || !QFileInfo::exists(path))
            continue;
        // Told to leave PDFs where they are, the import made the second
        // name the article's file.
        if (libraryKeeps(pmid, path))
            continue;
        if (!QFile::remove(path))
            qCWarning(lcWeb) << "cannot remove" << path;
    }
    updateJournalInformation();
    results->forgetPDFs();
}
