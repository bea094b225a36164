/*
 * Carries the central controller through start-up, window wiring and quitting. init() runs before
 * any window exists: it reports a settings file that was moved aside, refuses an SQLite 2 database
 * before the folders are settled and created, probes the preference folder for writing, then
 * creates the library and the favorites and links them. The set* methods take ownership of the
 * composed parts, awakeFromNib() restores the frame, registers the notification observers and
 * places the views, and applicationDidFinishLanching() hands the library and favorites to the
 * article controller and shows the saved row. applicationWillTerminate() saves everything at most
 * once.
 */
#include "SourceController.h"

#include "Folders.h"
#include "MainWindow.h"
#include "StartupDefaults.h"
#include "WindowFrame.h"

#include "library/MyFavorite.h"
#include "library/PMIDLibrary.h"
#include "platform/ApplicationNotifications.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/OlvaneNotifications.h"
#include "platform/Panels.h"
#include "platform/Settings.h"
#include "store/BackgroundSearch.h"
#include "store/accessDB.h"
#include "web/WebController.h"
#include "window/ArticleController.h"
#include "window/SourceListModel.h"
#include "window/SourceTableView.h"

#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTemporaryFile>

namespace {

// True when the available area of any screen overlaps the frame, even by one pixel. With no
// screens it is false, so a saved frame is then ignored and the window keeps its default geometry.
bool fitsOnAScreen(const QRect& frame)
{
    const auto screens = QGuiApplication::screens();
    return std::any_of(screens.begin(), screens.end(), [&](const QScreen* screen) {
        return screen->availableGeometry().intersects(frame);
    });
}

} // namespace

SourceController::SourceController() = default;

SourceController::~SourceController()
{
    // Drops every observer registered with this object as owner, so none of the lambdas that
    // capture `this` runs after destruction.
    NotificationCenter::defaultCenter().removeObserver(this);
}

// The order of steps matters: settings problems are shown first, the legacy check runs before
// anything is created, and the library objects exist only once their folders do. Only the legacy
// database makes it return false; an unwritable folder or settings file raises an alert and
// start-up goes on.
bool SourceController::init()
{
    UserDefaults& defaults = UserDefaults::standard();
    reportSettingsProblems();

    // An old-format database is never touched: check before anything is
    // created or written.
    if (refuseLegacyDatabase(settlePreferenceDir(defaults)))
        return false;

    const Folders folders = settleFolders(defaults);
    // The database and the library file live directly in the preference
    // folder; without it nothing the user does could be saved.
    createFoldersAlong(folders.preferenceDir);
    // Only warns; the library and favorites are created even when the probe fails.
    checkPreferenceFolderWritable(folders.preferenceDir);

    PMIDlib = std::make_unique<PMIDLibrary>();
    _favorite = std::make_unique<MyFavorite>();
    // The favorites keep a plain pointer to the library. The library member is declared first, so
    // it is destroyed after the favorites.
    _favorite->setLibrary(PMIDlib.get());

    // init() still returns true here; the alert names the settings path and its last error.
    if (!establishStartupDefaults(defaults)) {
        Alert alert;
        alert.style = Alert::Style::Critical;
        alert.message = tr("Olvane cannot save its settings");
        alert.informativeText =
            tr("The settings file %1 cannot be written: %2. Changes to your "
               "settings will be lost when Olvane quits.")
                .arg(QDir::toNativeSeparators(defaults.path()), defaults.lastError());
        Panels::shared().runAlert(alert);
    }
    return true;
}

// Checks only the file "articles.db" in the preference folder and never opens it for writing. A
// true result ends start-up after the user has been told how to convert the file.
bool SourceController::refuseLegacyDatabase(const QString& preferenceDir) const
{
    const QString path = preferenceDir + "/articles.db";
    if (!accessDB::isLegacySQLite2File(path))
        return false;
    Log::message(QStringLiteral("%1 is an SQLite 2 database; not opened").arg(path));
    Alert alert;
    alert.style = Alert::Style::Critical;
    alert.message = tr("Olvane cannot open your article database");
    alert.informativeText =
        tr("The file %1 was written by an older version in the SQLite 2 format, which this "
           "version cannot read. The file has not been changed.\n\n"
           "To convert it, on a computer that has the SQLite 2 command-line tool (sqlite) and "
           "SQLite 3 (sqlite3), run:\n\n"
           "    sqlite articles.db .dump | sqlite3 articles-new.db\n\n"
           "in that folder, keep the old file somewhere safe, rename articles-new.db to "
           "articles.db, and start Olvane again. Olvane will now quit.")
            .arg(QDir::toNativeSeparators(path));
    alert.defaultButton = tr("Quit");
    Panels::shared().runAlert(alert);
    return true;
}

void SourceController::reportSettingsProblems() const
{
    // An empty result means the settings were read normally and no alert is needed.
    const QString aside = UserDefaults::standard().movedAsideTo();
    if (aside.isEmpty())
        return;
    Alert alert;
    alert.message = tr("Olvane could not read its settings");
    alert.informativeText = tr("The settings file could not be read. It has been kept as %1, "
                               "and Olvane starts with its default settings.")
                                .arg(QDir::toNativeSeparators(aside));
    Panels::shared().runAlert(alert);
}

void SourceController::checkPreferenceFolderWritable(const QString& preferenceDir) const
{
    // QTemporaryFile replaces the trailing XXXXXX with a unique suffix and creates the file on
    // open(). The file is removed when `probe` goes out of scope, so a passing check leaves
    // nothing behind.
    QTemporaryFile probe(preferenceDir + "/.olvane-write-check-XXXXXX");
    if (probe.open())
        return;
    Log::message(QStringLiteral("preference folder %1 is not writable: %2")
                     .arg(preferenceDir, probe.errorString()));
    Alert alert;
    alert.style = Alert::Style::Critical;
    alert.message = tr("Olvane cannot save to its preference folder");
    alert.informativeText =
        tr("The folder %1 cannot be written (%2). Your article database, library and favorites "
           "are kept there: changes cannot be saved until the folder can be written, or "
           "another folder is chosen in Preferences.")
            .arg(QDir::toNativeSeparators(preferenceDir), probe.errorString());
    Panels::shared().runAlert(alert);
}

void SourceController::setArticleController(std::unique_ptr<ArticleController> controller)
{
    _articleController = std::move(controller);
    // The article view is taken from the controller, so this must come before awakeFromNib(),
    // which places `mainView`. A null controller clears the view.
    mainView = _articleController ? _articleController->mainView() : nullptr;
}

void SourceController::setSourceListModel(std::unique_ptr<SourceListModel> model)
{
    sourceListModel = std::move(model);
}

void SourceController::setWebController(std::unique_ptr<WebController> controller)
{
    _webController = std::move(controller);
}

void SourceController::awakeFromNib(MainWindow* window)
{
    mainWindow = window;
    UserDefaults& defaults = UserDefaults::standard();

    // An absent or unparsable setting gives no rectangle, and the window then keeps the geometry
    // it was built with.
    const auto frame = rectFromString(Settings::OlvaneRect.read(defaults));
    if (frame && fitsOnAScreen(*frame))
        window->setGeometry(*frame);

    auto& center = NotificationCenter::defaultCenter();
    // The finish-launching work runs on the "will finish launching" notification. Each lambda
    // captures `this`; the destructor removes them.
    center.addObserver(this, ApplicationNotifications::willFinishLaunching,
                       [this](const Notification&) { applicationDidFinishLanching(); });
    center.addObserver(this, ApplicationNotifications::willTerminate,
                       [this](const Notification&) { applicationWillTerminate(); });
    center.addObserver(this, OlvaneNotifications::removeArticle,
                       [this](const Notification& n) { removeArticle(n); });
    center.addObserver(this, OlvaneNotifications::updateView,
                       [this](const Notification&) { updateView(); });
    center.addObserver(this, OlvaneNotifications::openSource,
                       [this](const Notification&) { openSource(); });
    observeImports();

    // Row 1 shows the PubMed search view (an empty one when there is none).
    if (_webController) {
        pubmedSearchView = _webController->mainView();
    } else {
        // A placeholder is created so the right box always gets a search view, even without a web
        // controller.
        pubmedSearchView = new QWidget;
        pubmedSearchView->setObjectName(QStringLiteral("pubmedSearchView"));
    }
    window->setRightBoxContent(pubmedSearchView);
    window->setRightBoxContent(mainView);
}

void SourceController::applicationDidFinishLanching()
{
    // Without awakeFromNib() there is no window and nothing is wired. Otherwise the article
    // controller set by setArticleController() is used without a null check.
    if (!mainWindow)
        return;
    _articleController->setLibrary(PMIDlib.get());
    _articleController->setFavorite(_favorite.get());
    mainWindow->statusMessage()->setText(QString());
    sourceView()->setFocus();
    applySearchFieldMode();

    const qint64 saved = Settings::OlvaneSourceSelectedRow.read();
    // A zero or negative saved value selects row 0. For example, a saved 5 with only 4 rows also
    // falls back to row 0.
    int row = saved > 0 ? int(saved) : 0;
    // A list removed since the last run: fall back to the library.
    if (row >= sourceView()->count())
        row = 0;
    sourceView()->setCurrentRow(row);

    _articleController->setDrawer(mainWindow->drawer());
    _articleController->setStatusText(mainWindow->statusMessage());

    // Observers of didFinishLaunching run before the first source is opened.
    NotificationCenter::defaultCenter().post(OlvaneNotifications::didFinishLaunching);
    openSource();
    // A library from before the search index gets it now, while the user works.
    PMIDlib->DB().buildSearchIndexInBackground();
}

void SourceController::applicationWillTerminate()
{
    // Quitting can announce termination more than once; the flag makes the saving happen only on
    // the first call.
    if (terminated)
        return;
    terminated = true;
    UserDefaults& defaults = UserDefaults::standard();
    // A failed save is only logged; quitting is never stopped.
    if (PMIDlib && !PMIDlib->writeToFile())
        Log::message(QStringLiteral("the library file could not be saved at quit"));
    if (_favorite && !_favorite->writeToFile())
        Log::message(QStringLiteral("the favorites file could not be saved at quit"));
    // The frame and the selected row are stored only while the window still exists.
    if (mainWindow) {
        Settings::OlvaneRect.write(stringFromRect(mainWindow->geometry()), defaults);
        Settings::OlvaneSourceSelectedRow.write(sourceView()->currentRow(), defaults);
    }
    // synchronize() writes the values set above to disk; without it they could be lost when the
    // process ends.
    if (!defaults.synchronize())
        Log::message(
            QStringLiteral("settings could not be saved at quit: %1").arg(defaults.lastError()));
}

// Runs on the "updateView" notification. The search mode, the model's style, the view and finally
// the list contents are refreshed, in that order.
void SourceController::updateView()
{
    if (!mainWindow)
        return;
    applySearchFieldMode();
    // The row height follows the font the model has just read.
    if (sourceListModel)
        sourceListModel->updateStyle();
    sourceView()->updateView();
    reloadSourceList();
}

void SourceController::applySearchFieldMode()
{
    // Incremental search off means the field sends the whole string at once.
    mainWindow->setSendsWholeSearchString(!Settings::incrementalSearch.read());
}

void SourceController::reloadSourceList()
{
    if (sourceListModel)
        sourceListModel->reload();
}

SourceTableView* SourceController::sourceView() const
{
    // Null before awakeFromNib() or once the window is destroyed, since `mainWindow` is a
    // QPointer.
    return mainWindow ? mainWindow->sourceView() : nullptr;
}

int SourceController::selectedRow() const
{
    // -1 when there is no window, which callers read as "no selection".
    return mainWindow ? mainWindow->sourceView()->currentRow() : -1;
}
