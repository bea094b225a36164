#include "Launch.h"

#include "commands/CommandRegistry.h"
#include "library/MyFavorite.h"
#include "library/PMIDLibrary.h"
#include "platform/ApplicationNotifications.h"
#include "platform/NotificationCenter.h"
#include "platform/Panels.h"
#include "platform/UserDefaults.h"
#include "shell/Composition.h"
#include "shell/MainWindow.h"
#include "shell/SourceController.h"
#include "window/SourceTableView.h"

#include <QApplication>
#include <QTimer>

#include <memory>

namespace {

// Nobody answers questions during a benchmark: every alert is counted and
// answered with its default button.
class CountingPanels final : public Panels
{
public:
    // Remembers only the latest message, but counts every alert, so `once` can report that
    // start-up asked something.
    AlertResponse runAlert(const Alert& alert) override
    {
        lastAlert = alert.message;
        ++alerts;
        return AlertResponse::Default;
    }
    // File and credential panels give empty answers, and `beep` does nothing, so nothing ever
    // waits for a user.
    QStringList runOpenPanel(const FilePanelRequest&) override { return {}; }
    QString runSavePanel(const FilePanelRequest&) override { return {}; }
    void beep() override {}
    std::optional<Credentials> runAuthPanel(const AuthRequest&) override { return std::nullopt; }

    int alerts = 0;
    QString lastAlert;
};

} // namespace

QString Launch::once(const std::function<void(const std::function<void()>&)>& timed)
{
    auto panels = std::make_unique<CountingPanels>();
    CountingPanels* counting = panels.get();
    // The previous panels are held and reinstalled at the end, after the window and controller are
    // gone.
    auto previous = Panels::install(std::move(panels));
    // The settings are read from disk again, as at a real start.
    UserDefaults::resetStandard();

    CommandRegistry commands;
    std::unique_ptr<SourceController> controller;
    std::unique_ptr<MainWindow> window;
    bool started = false;
    timed([&] {
        controller = std::make_unique<SourceController>();
        started = controller->init();
        // When `init` fails, no window is made; `started` stays false and is reported below.
        if (!started)
            return;
        window = std::make_unique<MainWindow>(commands);
        composeMainWindow(*controller, *window);
        NotificationCenter::defaultCenter().post(ApplicationNotifications::willFinishLaunching);
        window->show();
        // exit(), not quit(): quit() closes every window on its way out.
        QTimer::singleShot(0, &app, [] { QCoreApplication::exit(0); });
        // The event loop runs until the queued exit fires, so the pending work from showing the
        // window is done inside the timing.
        app.exec();
    });

    QString problem;
    // The checks run in order and only the first failing one is reported. Each later check relies
    // on the earlier ones, e.g. `window` exists only when `started` is true.
    if (!started)
        problem = QStringLiteral("start-up refused to go on");
    else if (counting->alerts > 0)
        problem = QStringLiteral("start-up asked: %1").arg(counting->lastAlert);
    else if (!window->isVisible())
        problem = QStringLiteral("the main window is not shown");
    else if (controller->library()->journalList().isEmpty() ||
             controller->library()->authorList().isEmpty())
        problem = QStringLiteral("the library file was not read");
    else if (controller->favorite()->numberOfFavorite() == 0)
        problem = QStringLiteral("the favorites file was not read");
    else if (window->sourceView()->count() != 2 + controller->favorite()->numberOfFavorite())
        problem = QStringLiteral("the source list does not show the favorites");
    // The window is destroyed before the controller it was composed from.
    window.reset();
    controller.reset();
    Panels::install(std::move(previous));
    return problem;
}
