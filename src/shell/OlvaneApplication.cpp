#include "OlvaneApplication.h"

#include "CommandLine.h"
#include "Composition.h"
#include "Folders.h"
#include "MainWindow.h"
#include "SingleInstance.h"
#include "SourceController.h"
#include "TerminationSignals.h"

#include "commands/CommandRegistry.h"
#include "platform/ApplicationNotifications.h"
#include "platform/DesktopWorkspace.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/QtPanels.h"
#include "platform/UserDefaults.h"
#include "pubmed/pubmed.h"

#include <QApplication>
#include <QTimer>
#include <QUrl>

namespace {

// A test and debugging hook: OLVANE_EUTILITIES_URL, read once at start-up,
// points the E-utilities client at another server (a local fake), e.g.
// http://127.0.0.1:8080/entrez/eutils.
void applyEUtilitiesOverride()
{
    const QString url = qEnvironmentVariable("OLVANE_EUTILITIES_URL");
    if (url.isEmpty())
        return;
    Log::message(QStringLiteral("E-utilities at %1 (OLVANE_EUTILITIES_URL)").arg(url));
    pubmed::setBaseUrl(QUrl(url));
}

void bringToFront(QWidget& window)
{
    window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    window.activateWindow();
}

} // namespace

int runOlvane(QApplication& app)
{
    // An option it does not know ends the start before anything is touched.
    const auto parsed = CommandLine::files(QCoreApplication::arguments());
    if (const int* status = std::get_if<int>(&parsed))
        return *status;
    const QStringList files = std::get<QStringList>(parsed);

    // First, so that a signal arriving during start-up is kept until the
    // event loop can act on it.
    TerminationSignals signals;
    bool quitAsked = false;
    QObject::connect(&signals, &TerminationSignals::terminationRequested, &app,
                     [&quitAsked](int number) {
                         Log::message(QStringLiteral("signal %1 received; quitting").arg(number));
                         quitAsked = true;
                         // Nobody is left to answer: an open panel closes as
                         // if cancelled, a later one is not shown.
                         QtPanels::dismissAll();
                         QApplication::quit();
                     });

    Panels::install(std::make_unique<QtPanels>());
    Workspace::install(std::make_unique<DesktopWorkspace>());
    applyEUtilitiesOverride();

    // One process per library, settled before anything in the preference
    // folder is read or written; a later start hands its files over here.
    const QString preferenceDir = settlePreferenceDir(UserDefaults::standard());
    createFoldersAlong(preferenceDir);
    SingleInstance instance(preferenceDir);
    switch (instance.claim(files)) {
    case SingleInstance::Role::Owner:
        break;
    case SingleInstance::Role::HandedOver:
        return 0;
    case SingleInstance::Role::Unanswered:
        return 1;
    }

    SourceController controller;
    if (!controller.init())
        return 1;

    CommandRegistry commands;
    MainWindow window(commands);
    composeMainWindow(controller, window);
    QApplication::setQuitOnLastWindowClosed(
        SourceController::applicationShouldTerminateAfterLastWindowClosed());
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &controller, [] {
        NotificationCenter::defaultCenter().post(ApplicationNotifications::willTerminate);
    });

    NotificationCenter::defaultCenter().post(ApplicationNotifications::willFinishLaunching);
    // A quit asked before the event loop ran (a signal while a start-up
    // alert waited) is lost to quit(), which acts only on a running loop:
    // carry it out as soon as the loop runs, saving as any quit does.
    if (quitAsked)
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
    else
        window.show();
    // Files named on the command line (the desktop file's "%F") are imported
    // once the event loop runs, as files handed over by a later start are.
    if (!files.isEmpty() && !quitAsked)
        QTimer::singleShot(0, &controller,
                           [&controller, files] { controller.applicationOpenFiles(files); });
    instance.setReceiver([&controller, &window](const QStringList& handed) {
        bringToFront(window);
        if (!handed.isEmpty())
            controller.applicationOpenFiles(handed);
    });
    return app.exec();
}
