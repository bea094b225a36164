#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class ArticleController;
class BackgroundSearch;
class MainWindow;
class MyFavorite;
class PMIDLibrary;
class QSize;
class QWidget;
class SourceListModel;
class SourceTableView;
class WebController;
struct ArticleKey;
struct MultiArticleResult;
struct Notification;

// The application's central object: settles the folders, creates the library
// model and the favorites, wires the window's controllers together, shows the
// first source, and saves everything when the program ends.
//
// Start-up runs in three steps, as the application object calls them:
// init() before any window exists, awakeFromNib() once the main window is
// built and composeMainWindow() (Composition.h) has handed over the article
// controller and the source list's model, applicationDidFinishLanching()
// just before the first event; then applicationWillTerminate() once,
// however the program is asked to quit.
class SourceController final : public QObject
{
    Q_OBJECT

public:
    SourceController();
    ~SourceController() override;

    // False when the program must not go on (the user has been told why);
    // nothing has then been written.
    bool init();
    // The parts composeMainWindow() makes; before awakeFromNib().
    void setArticleController(std::unique_ptr<ArticleController> controller);
    void setSourceListModel(std::unique_ptr<SourceListModel> model);
    void setWebController(std::unique_ptr<WebController> controller);
    void awakeFromNib(MainWindow* window);
    void applicationDidFinishLanching();
    void applicationWillTerminate();
    static bool applicationShouldTerminateAfterLastWindowClosed() { return true; }

    void updateView();

    PMIDLibrary* library() const { return PMIDlib.get(); }
    MyFavorite* favorite() const { return _favorite.get(); }
    MainWindow* window() const { return mainWindow; }
    ArticleController* articleController() const { return _articleController.get(); }
    SourceListModel* sourceModel() const { return sourceListModel.get(); }
    WebController* webController() const { return _webController.get(); }

    // --- The source list (SourceControllerSources.cpp) ---

    // Shows the selected row on the right: the library's articles (also
    // with nothing selected), the PubMed search view, or a favorites list.
    void openSource();
    // The list's click, Up and Down.
    void clickSource() { openSource(); }
    // Searches within the selected source; nothing without a selection. The
    // empty text shows the source whole again.
    void search(const QString& text);
    // The same for a keystroke of incremental search: the search runs in
    // the background, and a newer keystroke supersedes it; the list shows
    // the latest result when it arrives.
    void searchWhileTyping(const QString& text);
    // Shows the recently imported articles; the selection stays.
    void searchRecently();
    // Appends a list named "Favorite", selects it (without showing it) and
    // starts editing its name.
    void addNewFavorite();
    void editFavoriteName();
    // Deletes the selected favorites list after the user confirmed.
    void removeFavorite();
    void openFavoriteInfo();
    // "removeArticle" (one article key, or a list of keys): from the shown
    // favorites list, or after one confirmation from the library and every
    // list.
    void removeArticle(const Notification& notification);
    // Puts the selected article's citation line on the clipboard as plain
    // text; nothing without a selected article.
    void copyToBuffer();
    // Opens the abstract drawer, or closes it when it is open.
    void toggleDrawer();
    // The size the drawer gets when it opens.
    QSize drawerSize() const;

    // Source-list row that a running import adds its articles to.
    unsigned droppedRow = 0;

    // --- Import (SourceControllerImport.cpp) ---

    // Actions: import the new PDFs of the paper folder / of a folder the
    // user chooses; rebuild the journal and author trees from the cache.
    void importNewInArticleDirectory();
    void importArticlesFromDirectory();
    void reconstructAuthorJournal();

    // The folder import: the PDFs among `names` (file names in
    // `inDirectory`) that the library does not hold yet, fetched in batches
    // of at most 100 spaced by the pacer.
    void importNewInArticle(const QStringList& names, const QString& inDirectory);
    // Imports files given by absolute path, each from its own folder. An
    // empty list does nothing. The number of articles whose import started.
    qsizetype importArticlesByDandD(const QStringList& paths);
    // Files handed to the program (its command line): those that do not
    // exist are logged and left out; droppedRow is not changed.
    void applicationOpenFiles(const QStringList& paths);
    // "importArticle": PDF paths dropped on the article list or imported
    // from the web view; they go to the selected favorites list, if any.
    // Every such import of one or more paths ends with "importArticleDone":
    // one that starts nothing (the articles are in the library already, or
    // no name is a PMID) posts it at once, form "none", with the PMIDs it
    // skipped.
    void importArticleWithNotificatioin(const Notification& notification);
    // PubMed search results, imported without PDF.
    void importPubMedArticles(const QStringList& pmids);
    void importPubMedArticlesInfomation(std::optional<MultiArticleResult> result);
    // "importArticleDone": favorites, selection, the alert for PMIDs that
    // were not obtained, then the selected source is shown again.
    void importArticleDone(const Notification& notification);

    // The PMID of each path whose name contains ".pdf", in order.
    static QStringList getPMIDsFromFilenames(const QStringList& paths);

Q_SIGNALS:
    // "Show Information" of a favorites list: the citation style panel of
    // that list (its index) is to open.
    void favoriteInfoRequested(int listIndex);

private:
    struct FileInFolder
    {
        QString folder;
        QString name;
    };
    // The number of articles whose import started.
    qsizetype importFiles(const QList<FileInFolder>& files);
    // The alert for an import whose rows the database could not take.
    void tellImportNotSaved(const QString& why) const;
    void observeImports();
    void startActivity();
    void stopActivity();
    void setStatus(const QString& text);
    // Replaces the source-list selection without showing the row.
    void selectRowWithoutOpening(int row);
    // The favorites list index of droppedRow, or no value when droppedRow
    // names no existing list.
    std::optional<int> droppedList() const;

    bool refuseLegacyDatabase(const QString& preferenceDir) const;
    void reportSettingsProblems() const;
    void checkPreferenceFolderWritable(const QString& preferenceDir) const;
    void reloadSourceList();
    void applySearchFieldMode();
    void setCaption(const QString& caption);
    // Asks before deleting `keys` from the library; true to go on.
    bool confirmDeletion(const QList<ArticleKey>& keys) const;
    SourceTableView* sourceView() const;
    int selectedRow() const;

    std::unique_ptr<PMIDLibrary> PMIDlib;
    std::unique_ptr<MyFavorite> _favorite;
    QPointer<MainWindow> mainWindow;
    std::unique_ptr<SourceListModel> sourceListModel;
    std::unique_ptr<ArticleController> _articleController;
    std::unique_ptr<WebController> _webController;
    QPointer<QWidget> mainView;         // the article view
    QPointer<QWidget> pubmedSearchView; // the PubMed search view
    bool terminated = false;
    // Made at the first keystroke search.
    std::unique_ptr<BackgroundSearch> typingSearch;
};
