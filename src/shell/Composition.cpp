#include "Composition.h"

#include "AboutOlvane.h"
#include "MainWindow.h"
#include "PreferenceController.h"
#include "SourceController.h"

#include "commands/CommandRegistry.h"
#include "web/WebController.h"
#include "window/ArticleController.h"
#include "window/FavoriteInfoController.h"
#include "window/Icons.h"
#include "window/InfoController.h"
#include "window/SourceListModel.h"
#include "window/SourceTableView.h"

#include "library/MyFavorite.h"
#include "library/PMIDLibrary.h"
#include "store/accessDB.h"

#include "platform/Log.h"

#include <QAction>
#include <QStackedWidget>

namespace {

// Clicks, keys and drops on the source list, and the search field.
void connectSourceList(SourceController& delegate, MainWindow& window, SourceListModel& model)
{
    SourceTableView* view = window.sourceView();
    QObject::connect(view, &SourceTableView::openSourceRequested, &delegate,
                     &SourceController::clickSource);
    QObject::connect(&window, &MainWindow::searchRequested, &delegate, &SourceController::search);
    QObject::connect(&window, &MainWindow::searchTyped, &delegate,
                     &SourceController::searchWhileTyping);
    QObject::connect(&model, &SourceListModel::favoriteShown, &delegate,
                     [&delegate, view](int row) {
                         view->setCurrentRow(row);
                         delegate.openSource();
                     });
    // Imports start once the drop is over, so that no alert or pause of
    // theirs runs inside the drag and drop.
    QObject::connect(
        &model, &SourceListModel::filesDropped, &delegate,
        [&delegate](const QStringList& paths, int row) {
            delegate.droppedRow = unsigned(row);
            delegate.importArticlesByDandD(paths);
        },
        Qt::QueuedConnection);
    QObject::connect(
        &model, &SourceListModel::pubmedArticlesDropped, &delegate,
        [&delegate](const QStringList& pmids, int row) {
            delegate.droppedRow = unsigned(row);
            delegate.importPubMedArticles(pmids);
        },
        Qt::QueuedConnection);
}

// The commands the delegate and the window carry out; the article
// controller connects its own (ArticleController::setCommands).
void connectCommands(SourceController& delegate, MainWindow& window, CommandRegistry& commands)
{
    const auto on = [&commands](Command command, QObject* context, auto slot) {
        QObject::connect(commands.action(command), &QAction::triggered, context, slot);
    };
    SourceController* d = &delegate;
    on(Command::NewFavorite, d, [d] { d->addNewFavorite(); });
    on(Command::ImportNewArticles, d, [d] { d->importNewInArticleDirectory(); });
    on(Command::ImportFromFolder, d, [d] { d->importArticlesFromDirectory(); });
    on(Command::RebuildView, d, [d] { d->reconstructAuthorJournal(); });
    on(Command::ShowRecentlyImported, d, [d] { d->searchRecently(); });
    on(Command::ShowAbstract, d, [d] { d->toggleDrawer(); });
    on(Command::FavoriteInfo, d, [d] { d->openFavoriteInfo(); });
    on(Command::RenameFavorite, d, [d] { d->editFavoriteName(); });
    on(Command::DeleteFavorite, d, [d] { d->removeFavorite(); });

    MainWindow* w = &window;
    // Exactly as closing the window: the application quits after its last
    // window, and everything is saved on the way out.
    on(Command::Quit, w, [w] { w->close(); });
    on(Command::Copy, d, [d, w] {
        if (!w->copySelectedText())
            d->copyToBuffer();
    });
    on(Command::SelectAll, w, [w] { w->selectAllInFocus(); });
    on(Command::About, w, [] { showAboutOlvane(); });
}

// The citation style panel, made once and kept with the window; the source
// list's "Show Information" opens it for the selected favorites list.
void addFavoriteInfoPanel(SourceController& delegate, MainWindow& window)
{
    auto* panel = new FavoriteInfoController(&window);
    panel->setFavorite(delegate.favorite());
    panel->awakeFromNib();
    MyFavorite* favorite = delegate.favorite();
    QObject::connect(&delegate, &SourceController::favoriteInfoRequested, panel,
                     [panel, favorite](int listIndex) {
                         if (const FavoriteList* list = favorite->aFavoriteAtIndex(listIndex))
                             panel->openInfoPanel(*list);
                     });
}

// The article information panel, made once and kept with the window: Open
// Info (menu, context menu, Return in the table) and File › New Article…
void addInfoPanel(SourceController& delegate, MainWindow& window)
{
    auto* panel = new InfoController(&window);
    panel->setLibrary(delegate.library());
    panel->setArticleController(delegate.articleController());
    panel->setCommands(&window.commands());
}

// The preferences panel, made once and kept with the window. When the
// preference folder moves, the article store follows it before the old
// files go.
void addPreferencePanel(SourceController& delegate, MainWindow& window)
{
    auto* panel = new PreferenceController(&window);
    QObject::connect(window.commands().action(Command::Preferences), &QAction::triggered, panel,
                     &PreferenceController::openPreferencePanel);
    PMIDLibrary* library = delegate.library();
    QObject::connect(panel, &PreferenceController::preferenceFolderMoved, panel,
                     [library](const QString& folder) {
                         if (library && !library->DB().moveTo(folder))
                             Log::message(QStringLiteral("the article store stays in its old "
                                                         "folder until the next start"));
                     });
}

// The PubMed search view and its controller; before the delegate takes the
// window, so that it saves its state at quitting before the defaults are written.
void addPubMedSearch(SourceController& delegate, MainWindow& window)
{
    auto web = std::make_unique<WebController>();
    web->awakeFromNib();
    web->setLibrary(delegate.library());
    web->setPacer(&delegate.library()->pacer());
    web->setStatusText(window.statusMessage());
    web->setProgressIndicator(window.progressIndicator());
    web->setDrawer(window.drawer());
    web->setBox(window.findChild<QStackedWidget*>(QStringLiteral("rightBox")));
    web->setCommands(&window.commands());
    web->setIcons(Icons::named(QStringLiteral("pdf")), Icons::named(QStringLiteral("check")));
    delegate.setWebController(std::move(web));
}

} // namespace

void composeMainWindow(SourceController& delegate, MainWindow& window)
{
    CommandRegistry& commands = window.commands();

    // The article view first: it registers its observers now, so that at
    // quitting it saves its state before the delegate writes the defaults.
    auto articles = std::make_unique<ArticleController>();
    articles->awakeFromNib();
    articles->setCommands(&commands);
    delegate.setArticleController(std::move(articles));

    addPubMedSearch(delegate, window);

    auto sources = std::make_unique<SourceListModel>(delegate.library(), delegate.favorite());
    SourceListModel& model = *sources;
    window.sourceView()->setModel(sources.get());
    window.sourceView()->setCommands(&commands);
    delegate.setSourceListModel(std::move(sources));

    addFavoriteInfoPanel(delegate, window);
    addInfoPanel(delegate, window);
    addPreferencePanel(delegate, window);

    delegate.awakeFromNib(&window);
    connectSourceList(delegate, window, model);
    connectCommands(delegate, window, commands);
}
