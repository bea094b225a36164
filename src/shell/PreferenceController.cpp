/*
 * Runs the preferences dialog and, when the library or paper folder changes, moves their contents
 * before storing the new settings. planFolders turns the stored and requested folders into a
 * FolderPlan. accept builds a FolderMover from that plan, and startMoving runs its copy on a
 * QThread while a timer polls its byte counters into a progress dialog. movingEnded then either
 * removes the copies and reports why, or stores the settings and only after that removes the
 * originals. The plan, mover and worker are shared across these steps.
 */
#include "PreferenceController.h"

#include "PreferencePages.h"
#include "ShellLog.h"

#include "library/LibraryFolders.h"
#include "platform/NotificationCenter.h"
#include "platform/OlvaneNotifications.h"
#include "platform/Panels.h"
#include "platform/Settings.h"
#include "platform/UserDefaults.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QProgressDialog>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A path counts as inside only at a separator, so /a/bc is not inside /a.
bool isInside(const QString& path, const QString& folder)
{
    return path == folder || path.startsWith(folder + u'/');
}

} // namespace

FolderPlan planFolders(const QString& storedPreferenceDir, const QString& storedCacheDir,
                       const QString& storedPaperFolder, const QString& newPreferenceDir,
                       const QString& newPaperFolder)
{
    // Only the stored paths are cleaned before comparing; the new paths are compared as given.
    const QString oldPreferences = QDir::cleanPath(storedPreferenceDir);
    const QString oldCache = QDir::cleanPath(storedCacheDir);
    const QString oldPapers = QDir::cleanPath(storedPaperFolder);
    // The plan starts with no moves; the cache keeps its place unless the preference folder moves.
    FolderPlan plan{newPreferenceDir, oldCache, newPaperFolder, {}, false};
    const bool papersMove = newPaperFolder != oldPapers;

    if (newPreferenceDir != oldPreferences) {
        plan.preferenceDirMoves = true;
        FolderMove move{oldPreferences, newPreferenceDir, {}};
        const auto below = [&](const QString& inside) {
            return newPreferenceDir + inside.mid(oldPreferences.size());
        };
        // A paper folder inside the old preference folder is left out of that move when it has a
        // new place of its own. Otherwise it travels along and is rebased. For example, old /p
        // with papers in /p/Papers and new /q gives /q/Papers.
        if (isInside(oldPapers, oldPreferences)) {
            if (papersMove)
                move.leaveOut.append(oldPapers);
            else
                plan.paperFolder = below(oldPapers);
        }
        plan.moves.append(move);
        // A cache outside the old preference folder is moved to its default place below the new
        // preference folder, as a move of its own.
        if (isInside(oldCache, oldPreferences)) {
            plan.cacheDir = below(oldCache);
        } else {
            plan.cacheDir = newPreferenceDir + Settings::cacheDirBelowPreferenceDir;
            plan.moves.append(FolderMove{oldCache, plan.cacheDir, {}});
        }
    }
    // Appended last, after the preference move that leaves this folder out.
    if (papersMove)
        plan.moves.append(FolderMove{oldPapers, newPaperFolder, {}});
    return plan;
}

PreferenceController::PreferenceController(QWidget* parent)
    : QDialog(parent), tabID(new QTabWidget(this)), library(new LibraryPage),
      appearance(new AppearancePage), search(new SearchPage), pubmed(new PubMedPage),
      progressTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("preferencePanel"));
    setModal(true);
    pages = {library, appearance, search, pubmed};
    tabID->addTab(library, tr("Library"));
    tabID->addTab(appearance, tr("Appearance"));
    tabID->addTab(search, tr("Search"));
    tabID->addTab(pubmed, tr("PubMed"));
    // The panel is titled by the tab it shows.
    connect(tabID, &QTabWidget::currentChanged, this,
            [this](int tab) { setWindowTitle(tabID->tabText(tab)); });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &PreferenceController::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &PreferenceController::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabID);
    layout->addWidget(buttons);

    progressTimer->setInterval(100);
    connect(progressTimer, &QTimer::timeout, this, &PreferenceController::showProgress);
}

// Destruction during a copy cancels it and waits for the thread before removing the copies, so the
// worker never outlives the mover it uses.
PreferenceController::~PreferenceController()
{
    if (worker) {
        mover->cancel();
        worker->wait();
        mover->removeCopies();
    }
}

QProgressDialog* PreferenceController::moveProgressDialog() const
{
    return progress;
}

void PreferenceController::openPreferencePanel()
{
    const UserDefaults& defaults = UserDefaults::standard();
    for (PreferencePage* page : std::as_const(pages))
        page->load(defaults);
    setWindowTitle(tabID->tabText(tabID->currentIndex()));
    show();
    raise();
    activateWindow();
}

void PreferenceController::accept()
{
    if (isMoving())
        return;
    for (const QString& folder : {library->preferenceFolder(), library->paperFolder()}) {
        if (!QDir::isAbsolutePath(folder)) {
            tellMoveFailed({folder, tr("a folder is given by its full path, beginning with /")});
            return;
        }
    }
    const UserDefaults& defaults = UserDefaults::standard();
    const QString preferenceDir = LibraryFolders::preferenceDir(defaults);
    const QString paperFolder = Settings::paperFolder.read(defaults);
    // An empty stored paper folder stands for the default below the current preference folder.
    plan =
        planFolders(preferenceDir, LibraryFolders::cacheDir(defaults),
                    paperFolder.isEmpty() ? preferenceDir + Settings::paperFolderBelowPreferenceDir
                                          : paperFolder,
                    library->preferenceFolder(), library->paperFolder());
    // With nothing to move, the settings are stored at once; if storing fails, the dialog stays
    // open.
    if (plan->moves.isEmpty()) {
        if (storeSettings())
            finish();
        return;
    }
    mover = std::make_unique<FolderMover>(plan->moves);
    // Set before the thread starts, because copy calls the observer on the worker.
    mover->setItemCopied(moveObserver);
    if (const auto refused = mover->refusal()) {
        mover.reset();
        tellMoveFailed(*refused);
        return;
    }
    startMoving();
}

void PreferenceController::reject()
{
    // While moving, Cancel only asks the copy to stop. movingEnded then removes the copies without
    // closing the dialog.
    if (isMoving()) {
        mover->cancel();
        return;
    }
    QDialog::reject();
}

void PreferenceController::startMoving()
{
    moveResult.reset();
    FolderMover* work = mover.get();
    // The worker writes moveResult, and movingEnded reads it only after finished fires.
    worker = QThread::create([this, work] { moveResult = work->copy(); });
    connect(worker, &QThread::finished, this, &PreferenceController::movingEnded);

    progress = new QProgressDialog(tr("Moving the files to their new folders..."), tr("Cancel"), 0,
                                   1000, this);
    progress->setObjectName(QStringLiteral("moveProgress"));
    progress->setWindowModality(Qt::WindowModal);
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    // Auto close and auto reset are off so the dialog stays until movingEnded hides it. It appears
    // only if the move lasts half a second.
    progress->setMinimumDuration(500);
    connect(progress, &QProgressDialog::canceled, this, [work] { work->cancel(); });
    progress->setValue(0);

    qCDebug(lcShell) << "moving folder contents:" << plan->moves.size() << "folders";
    worker->start();
    progressTimer->start();
}

void PreferenceController::showProgress()
{
    if (!mover)
        return;
    const qint64 total = mover->bytesTotal();
    const qint64 done = mover->bytesDone();
    if (progress && total > 0)
        progress->setValue(int(std::min<qint64>(999, done * 1000 / total)));
    Q_EMIT moveProgress(done, total);
}

void PreferenceController::movingEnded()
{
    progressTimer->stop();
    worker->deleteLater();
    worker = nullptr;
    if (progress) {
        progress->hide();
        progress->deleteLater();
    }

    // A cancel that came before this point wins, even over a finished copy.
    std::optional<FolderMoveFailure> failed = moveResult;
    // The originals are compared with their state at copy time only after a copy that succeeded
    // and was not cancelled.
    if (!failed && !mover->wasCancelled())
        failed = mover->unchangedSinceCopy();
    if (mover->wasCancelled() || failed) {
        mover->removeCopies();
        if (!mover->wasCancelled())
            tellMoveFailed(*failed);
        else
            qCDebug(lcShell) << "folder move cancelled";
        mover.reset();
        Q_EMIT moveEnded(false);
        return;
    }

    const bool stored = storeSettings();
    // Sent even when the settings could not be stored.
    if (plan->preferenceDirMoves)
        Q_EMIT preferenceFolderMoved(plan->preferenceDir);
    // Without the new folders in the settings file the next start would
    // look in the old ones: they stay until the file can be written.
    if (stored) {
        const QStringList kept = mover->removeOriginals();
        if (!kept.isEmpty())
            Panels::tell(Alert::Style::Warning, tr("Some old files could not be removed."),
                         tr("Every file was copied to its new folder, but these are still in the "
                            "old one: %1")
                             .arg(kept.join(QStringLiteral(", "))));
    }
    mover.reset();
    finish();
    Q_EMIT moveEnded(true);
}

bool PreferenceController::storeSettings()
{
    UserDefaults& defaults = UserDefaults::standard();
    for (const PreferencePage* page : std::as_const(pages))
        page->save(defaults);
    Settings::preferenceDir.write(plan->preferenceDir, defaults);
    Settings::cacheDir.write(plan->cacheDir, defaults);
    Settings::paperFolder.write(plan->paperFolder, defaults);
    // The pages and folders are already in the defaults either way, so a failed synchronize still
    // leaves them in use for this run.
    if (defaults.synchronize())
        return true;
    Panels::tell(Alert::Style::Critical, tr("The settings could not be saved."),
                 tr("%1: %2. They are used until Olvane quits; any old folders were kept.")
                     .arg(defaults.path(), defaults.lastError()));
    return false;
}

void PreferenceController::finish()
{
    NotificationCenter::defaultCenter().post(OlvaneNotifications::updateView);
    QDialog::accept();
}

void PreferenceController::tellMoveFailed(const FolderMoveFailure& failure)
{
    Panels::tell(Alert::Style::Critical, tr("The files could not be moved."),
                 tr("%1: %2.\n\nNothing was changed: the settings and the files in the old "
                    "folders are as they were.")
                     .arg(failure.path, failure.reason));
}
