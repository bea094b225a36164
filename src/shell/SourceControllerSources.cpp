// The application delegate as the source list's controller: what each row
// shows, the search field, the favorites lists, removing articles, the
// clipboard and the abstract drawer.
#include "SourceController.h"

#include "MainWindow.h"

#include "library/MyFavorite.h"
#include "library/PMIDLibrary.h"
#include "platform/NotificationCenter.h"
#include "platform/Panels.h"
#include "platform/Settings.h"
#include "store/BackgroundSearch.h"
#include "store/accessDB.h"
#include "web/WebController.h"
#include "window/ArticleController.h"
#include "window/SourceListModel.h"
#include "window/SourceTableView.h"

#include <QClipboard>
#include <QDockWidget>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>

namespace {

// Favorites lists start at this row, so row N shows list N - firstListRow; the code treats row 0
// as the library and row 1 as PubMed.
constexpr int firstListRow = SourceListModel::startRowOfFavorite;

} // namespace

// repaint draws the field at once instead of waiting for the event loop.
void SourceController::setCaption(const QString& caption)
{
    mainWindow->searchTextField()->setText(caption);
    mainWindow->searchTextField()->repaint();
}

// The selected row picks the view: row 1 shows the PubMed view, a row that maps to a favorites
// list shows that list's articles collapsed, and every other row (row 0, or a list row with no
// list) shows the whole library uncollapsed.
void SourceController::openSource()
{
    if (!mainWindow || !_articleController)
        return;
    if (typingSearch)
        typingSearch->cancel(); // a keystroke's result would replace this row's
    const int row = selectedRow();
    if (row == 1) {
        mainWindow->setRightBoxContent(pubmedSearchView);
        if (_webController) {
            _webController->setContentViewOfDrawer();
            _webController->updatePanel();
        }
        setCaption(tr("Search PubMed"));
        mainWindow->statusMessage()->setText(QString());
        mainWindow->statusMessage()->repaint();
        return;
    }
    // When aFavoriteAtIndex yields null, the else branch shows the library.
    const FavoriteList* list =
        row >= firstListRow ? _favorite->aFavoriteAtIndex(row - firstListRow) : nullptr;
    if (list != nullptr) {
        const QList<ArticleKey> keys = list->list;
        _articleController->collapsed();
        _articleController->setContentViewOfDrawer();
        _articleController->showArticles(keys);
        setCaption(tr("Search the Favorite"));
    } else {
        _articleController->unCollapsed();
        _articleController->setContentViewOfDrawer();
        _articleController->showArticles(PMIDlib->articlesInLibraries());
        setCaption(tr("Search Library"));
    }
    // The PubMed branch has already returned with its own right-hand view, so this line is reached
    // only for the library and list views.
    mainWindow->setRightBoxContent(mainView);
}

// This search runs at once, unlike searchWhileTyping's. Empty text restores the unfiltered view
// for the library and list rows, and does nothing on row 1.
void SourceController::search(const QString& text)
{
    if (!_articleController)
        return;
    // A pending typing result must not overwrite the result computed here.
    if (typingSearch)
        typingSearch->cancel();
    const int row = selectedRow();
    if (text.isEmpty()) {
        if (row == 0 || row >= firstListRow)
            openSource();
        return;
    }
    if (row == 0) {
        _articleController->showArticles(PMIDlib->searchInLibraries(text));
    } else if (row >= firstListRow) {
        if (const FavoriteList* list = _favorite->aFavoriteAtIndex(row - firstListRow)) {
            const QList<ArticleKey> keys = list->list;
            _articleController->showArticles(PMIDlib->searchInFavorite(text, keys));
        }
    }
    // Row 1: a PubMed query, the text as typed.
    if (row == 1 && _webController)
        _webController->search(text);
}

// The background search is used only for non-empty text on row 0 or a row with a list; all other
// cases go through search(). For example, row 1 with the field cleared reaches search(""), which
// does nothing for row 1.
void SourceController::searchWhileTyping(const QString& text)
{
    const int row = selectedRow();
    // PubMed is asked on Return only: a query per keystroke would spend the
    // request allowance on half-typed words, and while one runs the view
    // ignores the next, so the word as finally typed would never be sent.
    if (row == 1 && !text.isEmpty())
        return;
    const FavoriteList* list =
        row >= firstListRow ? _favorite->aFavoriteAtIndex(row - firstListRow) : nullptr;
    if (!_articleController || text.isEmpty() || (row != 0 && !list))
        return search(text);
    // The searcher is built once, on first use, for the folder that holds the library's database
    // file (absolutePath gives the directory, not the file).
    if (!typingSearch) {
        typingSearch = std::make_unique<BackgroundSearch>(
            QFileInfo(PMIDlib->DB().databasePath()).absolutePath());
    }
    // When the file cannot be opened, each keystroke falls back to the synchronous search.
    if (!typingSearch->isAvailable())
        return search(text);
    // nullopt means the whole library; otherwise the list's keys are copied for the worker thread.
    const std::optional<QList<ArticleKey>> keys =
        list ? std::optional<QList<ArticleKey>>(list->list) : std::nullopt;
    // this is the context, so the result comes back on the thread of this object.
    typingSearch->search(
        text, keys, accessDB::SearchColumns::chosen(), this,
        [this](const BackgroundSearch::Result& found) { _articleController->showArticles(found); });
}

void SourceController::searchRecently()
{
    // Without this, a typing search still pending could replace the recently imported list.
    if (typingSearch)
        typingSearch->cancel();
    if (_articleController)
        _articleController->showArticles(PMIDlib->searchImportedRecentlyIDs());
}

void SourceController::addNewFavorite()
{
    if (!mainWindow)
        return;
    // The new list is appended after the existing ones. With two lists before the call,
    // numberOfFavorite() is 3 and the new row is firstListRow + 2.
    _favorite->addNewFavorite(QStringLiteral("Favorite"));
    // The reload must come first so the model already has the new row to select and edit.
    reloadSourceList();
    const int row = firstListRow + _favorite->numberOfFavorite() - 1;
    const QModelIndex index = sourceListModel->index(row);
    sourceView()->setCurrentRow(row);
    sourceView()->scrollTo(index);
    sourceView()->edit(index);
}

void SourceController::editFavoriteName()
{
    const int row = selectedRow();
    // Only list rows can be renamed; the library and PubMed rows are left as they are.
    if (row >= firstListRow)
        sourceView()->edit(sourceListModel->index(row));
}

void SourceController::removeFavorite()
{
    const int row = selectedRow();
    // Rows before the lists and rows past the last list are ignored.
    if (row < firstListRow || row - firstListRow >= _favorite->numberOfFavorite())
        return;
    _favorite->removeFavoriteAtIndexWithAlerm(row - firstListRow);
    reloadSourceList();
}

void SourceController::openFavoriteInfo()
{
    const int row = selectedRow();
    if (row >= firstListRow && row - firstListRow < _favorite->numberOfFavorite())
        Q_EMIT favoriteInfoRequested(row - firstListRow);
}

namespace {

// The object of "removeArticle": one article key, or a list of them.
QList<ArticleKey> keysToRemove(const QVariant& object)
{
    // Entries that ArticleKey::fromVariant rejects are skipped, so the result may be empty.
    QList<ArticleKey> keys;
    if (object.typeId() == QMetaType::QVariantList) {
        for (const QVariant& entry : object.toList()) {
            if (const auto key = ArticleKey::fromVariant(entry))
                keys.append(*key);
        }
    } else if (const auto key = ArticleKey::fromVariant(object)) {
        keys.append(*key);
    }
    return keys;
}

} // namespace

// On a list row, the keys are taken out of that list only, with no confirmation. On row 0, they
// are deleted from the library after confirmation and then from every list. Row 1 removes nothing.
void SourceController::removeArticle(const Notification& notification)
{
    const QList<ArticleKey> keys = keysToRemove(notification.object);
    if (keys.isEmpty())
        return;
    const int row = selectedRow();
    if (row >= firstListRow) {
        if (row - firstListRow >= _favorite->numberOfFavorite())
            return;
        _favorite->removeArticle(keys, row - firstListRow);
        openSource();
        return;
    }
    // Row 1 (PubMed) never deletes, and neither does a cancelled confirmation.
    if (row != 0 || !confirmDeletion(keys))
        return;
    // When the delete fails, the favorites lists are left as they were, so they still name the
    // articles.
    if (!PMIDlib->deleteArticles(keys)) {
        Panels::tell(Alert::Style::Critical,
                     keys.size() == 1 ? tr("The article could not be deleted.")
                                      : tr("The articles could not be deleted."),
                     tr("The database %1 could not be written (%2).")
                         .arg(PMIDlib->DB().databasePath(), PMIDlib->DB().lastError()));
        openSource();
        return;
    }
    // The lists are cleaned only after the database delete succeeded.
    _favorite->removeArticleFromAllFavorites(keys);
    openSource();
}

// Returns true only when the user picks Delete, the alternate button; Cancel is the default, so
// pressing Return keeps the articles.
bool SourceController::confirmDeletion(const QList<ArticleKey>& keys) const
{
    Alert alert;
    alert.style = Alert::Style::Critical;
    // A single key is shown by its type and ID, several by their count.
    if (keys.size() == 1) {
        alert.message = QStringLiteral("Are you sure you want to delete it?");
        alert.informativeText =
            QStringLiteral("Delete type: %1, ID: %2").arg(keys.first().type, keys.first().ID);
    } else {
        alert.message = tr("Are you sure you want to delete these %1 articles?").arg(keys.size());
        alert.informativeText =
            tr("The %1 articles are removed from the library and from every favorites list.")
                .arg(keys.size());
    }
    alert.defaultButton = QStringLiteral("Cancel");
    alert.alternateButton = QStringLiteral("Delete");
    return Panels::shared().runAlert(alert) == AlertResponse::Alternate;
}

void SourceController::copyToBuffer()
{
    const QString line =
        _articleController ? _articleController->selectedArticleString() : QString();
    // Without a selected article the clipboard keeps what it holds.
    if (!line.isEmpty())
        QGuiApplication::clipboard()->setText(line);
}

// mainWindow is used without a check; toggleDrawer checks it before calling.
QSize SourceController::drawerSize() const
{
    // The drawer is docked inside the window: it takes a third of the
    // window's width at the side, or of its height at the bottom.
    const QDockWidget* drawer = mainWindow->drawer();
    // Only one dimension is replaced; the other keeps the drawer's current size. A 900-wide window
    // on the side gives a width of 300.
    QSize size = drawer->size();
    if (Settings::drawerPosition.read() == Settings::drawerOnSide)
        size.setWidth(mainWindow->width() / 3);
    else
        size.setHeight(mainWindow->height() / 3);
    return size;
}

void SourceController::toggleDrawer()
{
    if (!mainWindow)
        return;
    QDockWidget* drawer = mainWindow->drawer();
    if (!drawer->isHidden()) {
        drawer->hide();
        return;
    }
    const bool side = Settings::drawerPosition.read() == Settings::drawerOnSide;
    const Qt::DockWidgetArea edge = side ? Qt::RightDockWidgetArea : Qt::BottomDockWidgetArea;
    // The drawer is docked again only when the setting now names a different edge from the one it
    // sits on.
    if (mainWindow->dockWidgetArea(drawer) != edge)
        mainWindow->addDockWidget(edge, drawer);
    const QSize size = drawerSize();
    drawer->show();
    // The size is given along the dock's orientation: the width for the right edge and the height
    // for the bottom, matching drawerSize's choice.
    mainWindow->resizeDocks({drawer}, {side ? size.width() : size.height()},
                            side ? Qt::Horizontal : Qt::Vertical);
    _articleController->openDrawer();
}
