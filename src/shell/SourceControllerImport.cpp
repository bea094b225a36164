// The import flows of the application delegate: the paper-folder scan, a
// chosen folder, dropped and opened files, PubMed search results, and what
// the window does when an import is done.
#include "SourceController.h"

#include "MainWindow.h"

#include "library/MyFavorite.h"
#include "library/PMIDLibrary.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/OlvaneNotifications.h"
#include "platform/Panels.h"
#include "platform/Settings.h"
#include "pubmed/PubMedXML.h"
#include "pubmed/pubmed.h"
#include "store/accessDB.h"
#include "window/SourceTableView.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QUrl>

namespace {

// PubMed is asked for at most this many articles at a time.
constexpr qsizetype maxBatch = 100;

// The type of every ArticleKey built in this file, so that library lookups and favorites entries
// all use the same key type.
const QString pmidType = QStringLiteral("pmid");

// The files of a folder (not its subfolders), by name.
QStringList filesIn(const QString& folder)
{
    // Hidden files are listed too, sorted by name. A folder that does not exist gives an empty
    // list, so the import then finds nothing.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// One key per PMID, in the given order; duplicates are kept.
QList<ArticleKey> pmidKeys(const QStringList& pmids)
{
    QList<ArticleKey> keys;
    keys.reserve(pmids.size());
    for (const QString& pmid : pmids)
        keys.append(ArticleKey{pmidType, pmid});
    return keys;
}

} // namespace

// Called from awakeFromNib(); the destructor removes these observers together with the others.
void SourceController::observeImports()
{
    auto& center = NotificationCenter::defaultCenter();
    center.addObserver(this, OlvaneNotifications::importArticle,
                       [this](const Notification& n) { importArticleWithNotificatioin(n); });
    center.addObserver(this, OlvaneNotifications::importArticleDone,
                       [this](const Notification& n) { importArticleDone(n); });
}

void SourceController::startActivity()
{
    if (!mainWindow)
        return;
    QProgressBar* indicator = mainWindow->progressIndicator();
    indicator->setRange(0, 0); // busy: it animates on its own while the loop runs
    indicator->show();
    // repaint() draws the bar at once instead of waiting for the next pass through the event loop.
    indicator->repaint();
}

void SourceController::stopActivity()
{
    if (!mainWindow)
        return;
    // Undoes startActivity(): the status text is cleared and the bar hidden.
    mainWindow->statusMessage()->clear();
    mainWindow->progressIndicator()->hide();
}

void SourceController::setStatus(const QString& text)
{
    if (!mainWindow)
        return;
    mainWindow->statusMessage()->setText(text);
    mainWindow->statusMessage()->repaint();
}

void SourceController::selectRowWithoutOpening(int row)
{
    if (!mainWindow)
        return;
    mainWindow->sourceView()->setCurrentRow(row);
}

std::optional<int> SourceController::droppedList() const
{
    // Row 0 is the library and row 1 the PubMed search view, so favorites lists start at row 2.
    // For example, droppedRow 3 gives index 1; droppedRow 5 with only three lists gives no value.
    if (droppedRow < 2 || !_favorite)
        return std::nullopt;
    const int index = int(droppedRow) - 2;
    if (index >= _favorite->numberOfFavorite())
        return std::nullopt; // the list was removed since the drop
    return index;
}

void SourceController::importNewInArticleDirectory()
{
    const QString paperFolder = Settings::paperFolder.read();
    const QStringList names = filesIn(paperFolder);
    // The status is set before the scan so that it is visible while the files are checked.
    setStatus(tr("Checking new articles in Olvane paper folder"));
    importNewInArticle(names, paperFolder);
}

void SourceController::importArticlesFromDirectory()
{
    FilePanelRequest request;
    request.title = tr("Import Articles from Folder");
    request.directory = QDir::homePath();
    request.chooseDirectories = true;
    request.chooseFiles = false;
    const QStringList chosen = Panels::shared().runOpenPanel(request);
    // An empty result means the panel was cancelled. Only the first chosen folder is imported.
    if (chosen.isEmpty())
        return;
    importNewInArticle(filesIn(chosen.first()), chosen.first());
}

void SourceController::importNewInArticle(const QStringList& names, const QString& inDirectory)
{
    QList<FileInFolder> files;
    files.reserve(names.size());
    for (const QString& name : names)
        files.append(FileInFolder{inDirectory, name});
    // Every name is passed on; importFiles() keeps only those that yield a PMID the library does
    // not hold. The count it returns is not used here.
    importFiles(files);
}

qsizetype SourceController::importArticlesByDandD(const QStringList& paths)
{
    QList<FileInFolder> files;
    files.reserve(paths.size());
    for (const QString& path : paths) {
        const QFileInfo info(path);
        // Each path is split into its own folder and file name, so one call can mix several
        // folders.
        files.append(FileInFolder{info.absolutePath(), info.fileName()});
    }
    // An empty list returns 0 without starting the progress indicator.
    return files.isEmpty() ? 0 : importFiles(files);
}

qsizetype SourceController::importFiles(const QList<FileInFolder>& files)
{
    if (!PMIDlib)
        return 0;
    startActivity();

    // One batch holds PDFs of one folder, at most maxBatch of them.
    struct Batch
    {
        QString folder;
        QStringList pmids;
    };
    QList<Batch> batches;
    qsizetype count = 0;
    // The database stays open for the whole lookup loop and is closed before any request is sent;
    // haveArticleWithoutOpen() is called only while it is open.
    accessDB& db = PMIDlib->DB();
    db.open();
    for (const FileInFolder& file : files) {
        const auto pmid = PMIDLibrary::pmidOfFile(file.name);
        // Names without a PMID and articles already in the library are skipped and not counted.
        if (!pmid || PMIDlib->haveArticleWithoutOpen(ArticleKey{pmidType, *pmid}))
            continue;
        // A new batch starts when the folder changes or the current batch is full. For example,
        // 250 new PDFs of one folder give batches of 100, 100 and 50; files alternating between
        // folders A, B, A give three batches, since only the last batch is compared.
        if (batches.isEmpty() || batches.last().folder != file.folder ||
            batches.last().pmids.size() >= maxBatch)
            batches.append(Batch{file.folder, {}});
        batches.last().pmids.append(*pmid);
        ++count;
    }
    db.close();

    setStatus(tr("%1 articles are being imported").arg(count));
    // The pacer spaces the requests; the window keeps running meanwhile.
    for (const Batch& batch : std::as_const(batches))
        PMIDlib->addArticlesOfPDFFiles(batch.pmids, batch.folder);
    // With no batches no request was sent and no "done" notification will follow, so the indicator
    // is stopped here; otherwise it keeps running until importArticleDone().
    if (batches.isEmpty())
        stopActivity();
    return count;
}

void SourceController::applicationOpenFiles(const QStringList& paths)
{
    QStringList existing;
    for (const QString& given : paths) {
        // A "file:" URL is turned into a local path; anything else is taken as a path already.
        const QString path =
            given.startsWith(QStringLiteral("file:")) ? QUrl(given).toLocalFile() : given;
        const QFileInfo info(path);
        // The log names the argument as given, not the converted path.
        if (path.isEmpty() || !info.isFile()) {
            Log::message(QStringLiteral("%1 does not exist; not imported").arg(given));
            continue;
        }
        existing.append(info.absoluteFilePath());
    }
    importArticlesByDandD(existing);
}

void SourceController::importArticleWithNotificatioin(const Notification& notification)
{
    const int selected = selectedRow();
    // The current selection decides where the imported articles go: a favorites row (2 and up) is
    // kept, any other row or no selection means the library (0).
    droppedRow = selected >= 2 ? unsigned(selected) : 0;
    const QStringList paths = notification.object.toStringList();
    // An empty list is no import: nothing to end.
    if (importArticlesByDandD(paths) == 0 && !paths.isEmpty()) {
        const QVariantMap info{{QStringLiteral("userInfo"), QStringLiteral("none")},
                               {QStringLiteral("skipped"), getPMIDsFromFilenames(paths)}};
        NotificationCenter::defaultCenter().post(OlvaneNotifications::importArticleDone, QVariant(),
                                                 info);
    }
}

void SourceController::importPubMedArticles(const QStringList& pmids)
{
    if (!PMIDlib)
        return;
    startActivity();
    // The count shown includes IDs that are rejected just below.
    setStatus(tr("%1 articles are being imported").arg(pmids.size()));
    QStringList wanted;
    for (const QString& pmid : pmids) {
        if (PMIDLibrary::isPMID(pmid))
            wanted.append(pmid);
        else
            Log::message(QStringLiteral("\"%1\" is not a PubMed ID; not imported").arg(pmid));
    }
    // The callback runs with this object as context; `result` has no value when the fetch failed.
    PMIDlib->fetchArticles(wanted, QString(), this,
                           [this](std::optional<MultiArticleResult> result) {
                               importPubMedArticlesInfomation(std::move(result));
                           });
}

void SourceController::importPubMedArticlesInfomation(std::optional<MultiArticleResult> result)
{
    if (!PMIDlib)
        return;
    // A failed fetch imports an empty list. No value back means the database could not take the
    // rows, so the user is told and nothing is selected.
    const auto imported = PMIDlib->importCachedArticles(result ? result->success : QStringList());
    if (!imported) {
        stopActivity();
        tellImportNotSaved(PMIDlib->lastImportError());
        return;
    }
    // `droppedRow` is not changed by this flow; it is the row kept by the last drop or import.
    if (const auto list = droppedList()) {
        _favorite->addArticle(pmidKeys(*imported), *list);
        selectRowWithoutOpening(int(droppedRow));
    } else {
        selectRowWithoutOpening(0);
    }
    stopActivity();
}

void SourceController::tellImportNotSaved(const QString& why) const
{
    // Without a library the alert names an empty database path.
    const QString database = PMIDlib ? PMIDlib->DB().databasePath() : QString();
    Panels::tell(Alert::Style::Critical, tr("The articles could not be imported."),
                 tr("The database %1 could not be written (%2). Nothing was imported, and the "
                    "library is as it was before. Try again once the file can be written.")
                     .arg(database, why.isEmpty() ? tr("unknown error") : why));
}

void SourceController::importArticleDone(const Notification& notification)
{
    const QString form = notification.userInfo.value(QStringLiteral("userInfo")).toString();
    const QVariant databaseError = notification.userInfo.value(QStringLiteral("databaseError"));
    // A database error wins over every other form: the indicator stops, the user is told and the
    // source is shown again.
    if (databaseError.isValid()) {
        stopActivity();
        tellImportNotSaved(databaseError.toString());
        openSource();
        return;
    }
    // Nothing was imported: the window stays as it is.
    if (form == u"none") {
        stopActivity();
        return;
    }
    if (form == u"single") {
        const QString pmid = notification.object.toString();
        if (!pmid.isEmpty()) {
            const int selected = selectedRow();
            const auto list = droppedList();
            // In the single form the article joins the list only when the selection is still the
            // row it was dropped on; otherwise the library row is selected.
            if (list && selected == int(droppedRow)) {
                _favorite->addArticle({ArticleKey{pmidType, pmid}}, *list);
                selectRowWithoutOpening(int(droppedRow));
            } else {
                selectRowWithoutOpening(0);
            }
        }
    } else {
        const QStringList success =
            notification.userInfo.value(QStringLiteral("success")).toStringList();
        const QStringList fail = notification.userInfo.value(QStringLiteral("fail")).toStringList();
        // In the other forms the successful PMIDs join the list without checking the current
        // selection.
        if (const auto list = droppedList()) {
            _favorite->addArticle(pmidKeys(success), *list);
            selectRowWithoutOpening(int(droppedRow));
        } else {
            selectRowWithoutOpening(0);
        }
        // PMIDs that could not be obtained are listed, comma-separated, in one alert after the
        // selection has been changed.
        if (!fail.isEmpty()) {
            Alert alert;
            alert.style = Alert::Style::Critical;
            alert.message = QStringLiteral(
                "The file you are attempting to import does not have the PubMed ID. Olvane "
                "application does not work with this type of files.");
            alert.informativeText = fail.join(QStringLiteral(", "));
            alert.defaultButton = QStringLiteral("OK");
            Panels::shared().runAlert(alert);
        }
    }
    stopActivity();
    openSource();
}

void SourceController::reconstructAuthorJournal()
{
    if (!PMIDlib)
        return;
    startActivity();
    // The status names the article being filed, redrawn a few times a
    // second: a redraw per article would cost more than the filing.
    QElapsedTimer sinceStatus;
    PMIDlib->rebuildIndexFromCache([&](const ArticleKey& key) {
        // The timer is invalid before the first call, so the first article always updates the
        // status; later ones do so at most once per 100 ms.
        if (sinceStatus.isValid() && sinceStatus.elapsed() < 100)
            return;
        sinceStatus.start();
        setStatus(tr("Reconstracting author/journal view of %1").arg(key.ID));
    });
    // Only the indicator is hidden; unlike stopActivity(), the "Done" text stays in the status
    // line.
    setStatus(tr("Done"));
    if (mainWindow)
        mainWindow->progressIndicator()->hide();
}

QStringList SourceController::getPMIDsFromFilenames(const QStringList& paths)
{
    QStringList pmids;
    for (const QString& path : paths) {
        // Paths that yield no PMID are left out, so the result can be shorter than `paths`.
        if (const auto pmid = PMIDLibrary::pmidOfFile(path))
            pmids.append(*pmid);
    }
    return pmids;
}
