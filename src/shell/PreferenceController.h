#pragma once

#include "FolderMove.h"

#include <QDialog>
#include <QList>
#include <QPointer>

#include <memory>
#include <optional>

class AppearancePage;
class LibraryPage;
class PreferencePage;
class PubMedPage;
class QProgressDialog;
class QTabWidget;
class QThread;
class QTimer;
class SearchPage;

// Where the folders go on OK, and which contents move to get them there.
struct FolderPlan
{
    QString preferenceDir;
    QString cacheDir;
    QString paperFolder;
    QList<FolderMove> moves;
    bool preferenceDirMoves = false;
};

// From the stored folders and the two fields of the panel. The cache and
// paper folders inside the preference folder travel with it; a paper folder
// given a place of its own moves there and is left out of the other move.
FolderPlan planFolders(const QString& storedPreferenceDir, const QString& storedCacheDir,
                       const QString& storedPaperFolder, const QString& newPreferenceDir,
                       const QString& newPaperFolder);

// The preferences panel: one tab per page of settings. OK moves the
// contents of a folder whose place changed, then stores every setting and
// posts "updateView"; Cancel changes nothing. A move copies off the window's
// thread behind a progress dialog that can be cancelled, and switches to the
// new folders only once every file arrived whole; when it fails the user is
// told why, and the settings and the old folders stay as they were.
class PreferenceController final : public QDialog
{
    Q_OBJECT

public:
    explicit PreferenceController(QWidget* parent = nullptr);
    ~PreferenceController() override;

    // Shows the panel with the stored settings.
    void openPreferencePanel();
    QTabWidget* tabView() const { return tabID; }
    // While folders are being moved; null otherwise.
    QProgressDialog* moveProgressDialog() const;
    bool isMoving() const { return worker != nullptr; }
    // Handed to every move's FolderMover::setItemCopied().
    void setMoveObserver(std::function<void()> observer) { moveObserver = std::move(observer); }

    // OK and Cancel.
    void accept() override;
    void reject() override;

Q_SIGNALS:
    // The article store's folder moved (after the files arrived, before the
    // old copies go): the store follows it.
    void preferenceFolderMoved(const QString& folder);
    // Bytes copied and checked so far, out of `total`, while moving.
    void moveProgress(qint64 done, qint64 total);
    // A move ended: the panel closed (true) or stays open (false).
    void moveEnded(bool moved);

private:
    QTabWidget* tabID;
    LibraryPage* library;
    AppearancePage* appearance;
    SearchPage* search;
    PubMedPage* pubmed;
    QList<PreferencePage*> pages;

    std::optional<FolderPlan> plan;
    std::unique_ptr<FolderMover> mover;
    std::function<void()> moveObserver;
    std::optional<FolderMoveFailure> moveResult;
    QThread* worker = nullptr;
    QPointer<QProgressDialog> progress;
    QTimer* progressTimer;

    void startMoving();
    void showProgress();
    void movingEnded();
    // Stores the pages and the plan's folders; false when the settings file
    // could not be written (the user has been told).
    bool storeSettings();
    void finish();
    void tellMoveFailed(const FolderMoveFailure& failure);
};
