#pragma once

#include "library/PubMedPacer.h"
#include "web/ImportPDFPanel.h"
#include "web/JournalSubscriptions.h"
#include "web/PubMedSearch.h"
#include "web/SearchResultModel.h"
#include "web/SecondName.h"

#include <QDialog>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTextBrowser>

#include <memory>
#include <optional>

class CommandRegistry;
class QMimeData;
class JournalTableModel;
class PMIDLibrary;
class PlainTableView;
class QComboBox;
class QDockWidget;
class QIcon;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QWidget;
class WebBrowser;
struct Notification;

// The controller of the PubMed search view, the right-hand side of the main
// window while the source list's "PubMed Search" row is chosen: the two
// search forms (citation matcher; keywords with a publication-date range),
// free queries from the source list's search field, the warning before a
// large result, the result table with its drawer, context menu and drags,
// and the journal subscriptions with their table and check.
//
// One search runs at a time (the busy state): from search() or Update()
// until the search has ended, whichever way, the search buttons are disabled
// and further searches are ignored. The network work is a PubMedSearch.
//
// The embedded web view hangs off this controller too (a WebBrowser): it
// opens in the right-hand box for a search result (openWebView) and for an
// article without a PDF ("showWeb").
//
// A PDF file dropped on a search result opens the import-PDF panel; its OK
// gives the file a second name "<PMID>.pdf" beside it and posts
// "importArticle" for that name, which is removed again once the import has
// ended ("importArticleDone").
class WebController final : public QObject
{
    Q_OBJECT

public:
    explicit WebController(QObject* parent = nullptr);
    ~WebController() override;

    // Builds the views and registers the observers ("OlvaneDidFinishLanching",
    // "importArticleDone", "updateView", the application's will-terminate).
    void awakeFromNib();

    QWidget* mainView() const { return view; }
    void setLibrary(PMIDLibrary* library);
    // The pause between requests that the fetch pages keep (the library's).
    void setPacer(PubMedPacer* pacer) { pagePacer = pacer; }
    void setStatusText(QLabel* status);
    void setProgressIndicator(QProgressBar* progress);
    // The window's right-hand box (a QStackedWidget); the web view shows
    // itself there.
    void setBox(QWidget* box) { rightBox = box; }
    WebBrowser* browser() const { return webBrowser; }
    // Opens the browser for the "showWeb" user info: "ID", else "location".
    void showWeb(const QVariantMap& info);
    // The browser's back action.
    void goBack();
    void setDrawer(QDockWidget* drawer);
    // The menu items of both tables' context menus.
    void setCommands(CommandRegistry* commands);
    void setIcons(const QIcon& pdf, const QIcon& check);

    // --- the search (WebController.cpp)
    void SearchAtCitmatch();
    void SearchAtDetail();
    // Starts a search for `term` as it stands; ignored while busy or empty.
    void search(const QString& term);
    bool isBusy() const { return !running.isNull(); }
    // Fills the date range with the last year up to today when "autofillYear"
    // is on.
    void updatePanel();
    // The drawer shows this controller's abstract view from now on.
    void setContentViewOfDrawer();
    void openDrawer();
    int selectedRow() const;
    void copyPMIDtoBuffer();
    void openPubmedSite();
    void openJournalSite();
    void openWebView();

    // --- the subscriptions (WebControllerSubscriptions.cpp)
    void applicationDidFinishLanching();
    void updateJournalInformation();
    void toggleSubscribeJournal();
    void markSubscribe();
    void markUnsubscribe();
    // Checks the subscribed journals: one search over all of them.
    void Update();
    void resetDate();
    void setDateOK();
    void setDateCancel();
    const JournalSubscriptions& subscribedJournalList() const { return subscriptions; }

    void applicationWillTerminate();

    // --- a PDF dropped on a search result (WebControllerImportPDF.cpp)
    // Exactly one local .pdf file, dropped on a row.
    bool validateDrop(const QMimeData* data, int row, bool onRow) const;
    bool acceptDrop(const QMimeData* data, int row);
    void openDialog();
    void importOK();
    void importCancel();
    // After any import: removes the second names this controller made for
    // the articles it names, then lets the subscriptions learn new journals.
    void importArticleDone(const Notification& notification);
    ImportPDFPanel* importPDFPanel() const { return importPanel; }
    // The second names made and not yet removed, by PMID.
    const QHash<QString, QString>& secondNames() const { return hardLinkFiles; }
    // How the second name is made; the tests put a failing link here.
    void setLinkFunction(secondname::LinkFunction link) { linkFunction = std::move(link); }

    // The views, for the window and the tests.
    SearchResultModel* resultModel() const { return results; }
    JournalTableModel* journalModel() const { return journals; }
    PlainTableView* resultView() const { return SearchResultView; }
    PlainTableView* journalView() const { return ScheduleJournalList; }
    QTabWidget* searchModeTabView() const { return searchModeTabs; }
    QComboBox* journalAtCitmatch() const { return journalCombo; }
    QLineEdit* volumeAtCitmatch() const { return volumeField; }
    QLineEdit* pageAtCitmatch() const { return pageField; }
    QLineEdit* keywordsAtDetail() const { return keywordsField; }
    // Year, month and day of the range's start and end.
    QLineEdit* fromField(int part) const { return fromFields[part]; }
    QLineEdit* toField(int part) const { return toFields[part]; }
    QPushButton* searchButtonAtCitmatch() const { return citmatchButton; }
    QPushButton* searchButtonAtDetail() const { return detailButton; }
    QPushButton* updateButton() const { return updateJournalsButton; }
    QTextBrowser* abstractView() const { return abstractText; }
    QDialog* setDatePanel() const { return datePanel; }
    QLineEdit* setDatePanelYear() const { return dateYear; }
    QComboBox* setDatePanelMonth() const { return dateMonth; }
    QLineEdit* setDatePanelDate() const { return dateDay; }

Q_SIGNALS:
    // The busy state has ended (the result table holds the outcome).
    void searchEnded();
    // The web view is to open the publisher's page of `pmid`.
    void webViewRequested(const QString& pmid);

private:
    void buildView();
    void buildCitmatchTab();
    void buildDetailTab();
    void buildSubscriptionTab();
    void buildSetDatePanel();
    void applyFonts();
    void reloadJournalCombo();
    void setSearchButtonsEnabled(bool all, bool enabled);
    void startSearch(const QString& term, const QString& status, bool allButtons);
    void didFinishFetchInfo(const PubMedSearch::Found& found);
    void searchResultForQueryKey(bool fetchAll);
    void didFinishSearch(std::optional<PubMedSearch::Articles> articles);
    void setStatus(const QString& text);
    std::optional<QString> selectedPMID() const;
    void buildImportPDFPanel();
    // True when the library keeps `path` as the article's file (the import
    // was told to leave PDFs where they are).
    bool libraryKeeps(const QString& pmid, const QString& path) const;
    void showInBox(QWidget* content);

    PMIDLibrary* PMIDlib = nullptr;
    QPointer<PubMedPacer> pagePacer;
    QPointer<QLabel> statusText;
    QPointer<QProgressBar> progressIndicator;
    QPointer<QWidget> rightBox;
    QPointer<QDockWidget> drawer;

    QPointer<QWidget> view;
    QTabWidget* searchModeTabs = nullptr;
    QComboBox* journalCombo = nullptr;
    QLineEdit* volumeField = nullptr;
    QLineEdit* pageField = nullptr;
    QPushButton* citmatchButton = nullptr;
    QLineEdit* keywordsField = nullptr;
    QLineEdit* fromFields[3] = {};
    QLineEdit* toFields[3] = {};
    QPushButton* detailButton = nullptr;
    PlainTableView* ScheduleJournalList = nullptr;
    QPushButton* updateJournalsButton = nullptr;
    QPushButton* setDateButton = nullptr;
    PlainTableView* SearchResultView = nullptr;
    QPointer<QTextBrowser> abstractText;
    QPointer<QDialog> datePanel;
    QLineEdit* dateYear = nullptr;
    QComboBox* dateMonth = nullptr;
    QLineEdit* dateDay = nullptr;

    WebBrowser* webBrowser = nullptr;
    SearchResultModel* results = nullptr;
    JournalSubscriptions subscriptions;
    JournalTableModel* journals = nullptr;

    QPointer<PubMedSearch> running; // present exactly while busy
    std::optional<SearchResult> searchInfo;
    // The subscription check the running search is, if it is one.
    std::optional<JournalSubscriptions::Check> runningCheck;

    QPointer<ImportPDFPanel> importPanel;
    // The record of the row the file was dropped on, kept as it was then.
    std::optional<SearchResultModel::Article> importPDFTarget;
    QString importPDFOriginalFile;
    QHash<QString, QString> hardLinkFiles;
    secondname::LinkFunction linkFunction = secondname::hardLink;
};
