/*
 * Runs the PubMed search view: it builds the forms and tables, runs one PubMedSearch at a time
 * into the result model, and connects the result table to the abstract drawer, the context
 * commands and the embedded browser. A search goes startSearch, didFinishFetchInfo (the count,
 * with a warning above the configured limit), searchResultForQueryKey, didFinishSearch; running is
 * non-null only in between, and isBusy reads that. awakeFromNib creates the browser that
 * setLibrary, setStatusText and setProgressIndicator dereference, so it must run before them.
 * Notifications drive termination, launch, import completion, font updates and showWeb.
 */
#include "web/WebController.h"

#include "commands/CommandRegistry.h"
#include "library/PMIDLibrary.h"
#include "library/PubMedPacer.h"
#include "platform/ApplicationNotifications.h"
#include "platform/NotificationCenter.h"
#include "platform/OlvaneNotifications.h"
#include "platform/Panels.h"
#include "platform/Settings.h"
#include "platform/Workspace.h"
#include "pubmed/ArticleAddresses.h"
#include "store/accessDB.h"
#include "web/JournalTableModel.h"
#include "web/PlainTableView.h"
#include "web/SearchResultModel.h"
#include "web/SearchTerms.h"
#include "web/WebBrowser.h"
#include "web/WebLog.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QDate>
#include <QDockWidget>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTextCursor>

#include <algorithm>

WebController::WebController(QObject* parent) : QObject(parent) {}

WebController::~WebController()
{
    // Deleted before the views so that a late callback from the search finds its targets still
    // alive.
    delete running; // aborts its request; nothing is reported any more
    // view and the other QPointer members are null if their widgets are already gone, and then
    // delete does nothing.
    delete view;
    delete abstractText;
    delete importPanel;
    delete webBrowser; // its view first, while this controller still lives
}

void WebController::awakeFromNib()
{
    // Each observer is registered with this as its key, and each lambda calls straight into this
    // controller.
    auto& center = NotificationCenter::defaultCenter();
    center.addObserver(this, ApplicationNotifications::willTerminate,
                       [this](const Notification&) { applicationWillTerminate(); });
    center.addObserver(this, OlvaneNotifications::didFinishLaunching,
                       [this](const Notification&) { applicationDidFinishLanching(); });
    center.addObserver(this, OlvaneNotifications::importArticleDone,
                       [this](const Notification& n) { importArticleDone(n); });
    center.addObserver(this, OlvaneNotifications::updateView,
                       [this](const Notification&) { applyFonts(); });
    center.addObserver(this, OlvaneNotifications::showWeb,
                       [this](const Notification& n) { showWeb(n.userInfo); });

    // The browser's parent is this controller, but the destructor deletes it explicitly, before
    // QObject would delete the children.
    webBrowser = new WebBrowser(this);
    connect(webBrowser, &WebBrowser::showRequested, this,
            [this]() { showInBox(webBrowser->webBrowseView()); });
    // view is the search view itself; the browser's back button at the start of the history lands
    // here.
    connect(webBrowser, &WebBrowser::searchViewRequested, this, [this]() { showInBox(view); });
    buildView();
    buildImportPDFPanel();
    applyFonts();
    // selectionChanged and clicked both refresh the drawer, so clicking a row that is already
    // selected shows it again.
    connect(SearchResultView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &WebController::openDrawer);
    connect(SearchResultView, &QAbstractItemView::clicked, this, &WebController::openDrawer);
    connect(SearchResultView, &QAbstractItemView::doubleClicked, this, &WebController::openWebView);
    connect(searchModeTabs, &QTabWidget::currentChanged, this, [this](int index) {
        // Switching to the tab labelled "Detail" refills the date range when autofill is on.
        if (searchModeTabs->tabText(index) == u"Detail")
            updatePanel();
    });

    const QString tab = Settings::selectedTabIdentifierInSearchMode.read();
    // An empty setting skips the loop; if several tabs matched, the last would win.
    for (int i = 0; !tab.isEmpty() && i < searchModeTabs->count(); ++i) {
        if (searchModeTabs->widget(i)->objectName() == tab)
            searchModeTabs->setCurrentIndex(i);
    }
}

void WebController::setLibrary(PMIDLibrary* library)
{
    PMIDlib = library;
    webBrowser->setLibrary(library);
    // The PDF check asks the library each time the model calls it, so it reflects imports made
    // after the results were loaded.
    results->setHasPDF([this](const QString& pmid) {
        return PMIDlib != nullptr && PMIDlib->DB().searchPMIDPDFFileFromIDs(pmid);
    });
}

void WebController::setStatusText(QLabel* status)
{
    statusText = status;
    webBrowser->setStatusText(status);
}

void WebController::setProgressIndicator(QProgressBar* progress)
{
    progressIndicator = progress;
    webBrowser->setProgressIndicator(progress);
}

void WebController::setDrawer(QDockWidget* newDrawer)
{
    drawer = newDrawer;
}

void WebController::setIcons(const QIcon& pdf, const QIcon& check)
{
    results->setPDFIcon(pdf);
    journals->setCheckIcon(check);
}

void WebController::setCommands(CommandRegistry* commands)
{
    // Connects the registry's action for a command to a slot of this controller and returns the
    // action for the menus.
    const auto on = [this, commands](Command command, void (WebController::*slot)()) {
        QAction* action = commands->action(command);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    const QList<QAction*> resultActions{
        on(Command::CopyResultPMID, &WebController::copyPMIDtoBuffer),
        on(Command::OpenResultPubmedSite, &WebController::openPubmedSite),
        on(Command::OpenResultJournalSite, &WebController::openJournalSite)};
    SearchResultView->setContextActions(resultActions);
    SearchResultView->addActions(resultActions);
    const QList<QAction*> journalActions{
        on(Command::SubscribeJournal, &WebController::markSubscribe),
        on(Command::UnsubscribeJournal, &WebController::markUnsubscribe)};
    ScheduleJournalList->setContextActions(journalActions);
    ScheduleJournalList->addActions(journalActions);
}

void WebController::applyFonts()
{
    const QString family = Settings::ArticleViewFontType.read();
    const double size = Settings::ArticleViewFontSize.read();
    // An empty family gives the default font, and a size of 0 or less keeps that font's own size.
    QFont font = family.isEmpty() ? QFont() : QFont(family);
    if (size > 0)
        font.setPointSizeF(size);
    results->setFont(font);
    const int line = QFontMetrics(font).lineSpacing();
    // Room for two whole lines: a third one would show cut in half.
    SearchResultView->verticalHeader()->setDefaultSectionSize(2 * line + 2);
    QFont small = font;
    // The journal table uses a fixed 9 pt size, whatever the article size is.
    small.setPointSizeF(9);
    journals->setFont(small);
    ScheduleJournalList->verticalHeader()->setDefaultSectionSize(
        std::max(18, QFontMetrics(small).lineSpacing() + 6));
}

void WebController::applicationWillTerminate()
{
    const QWidget* tab = searchModeTabs->currentWidget();
    // No current tab stores an empty name, which awakeFromNib then skips.
    Settings::selectedTabIdentifierInSearchMode.write(tab ? tab->objectName() : QString());
    // No import ends after this: second names still waiting go now.
    importArticleDone(Notification{OlvaneNotifications::importArticleDone, QVariant(), {}});
    UserDefaults::standard().synchronize();
}

// ---- the search

void WebController::SearchAtCitmatch()
{
    // citationMatcher returns no term for fields it cannot use, and then nothing is searched.
    if (const auto term = searchterms::citationMatcher(journalCombo->currentText(),
                                                       volumeField->text(), pageField->text()))
        search(*term);
}

void WebController::SearchAtDetail()
{
    // Year, month and day fields, in that order, become one DateFields for each end of the range.
    const auto date = [](QLineEdit* const(&fields)[3]) {
        return searchterms::DateFields{fields[0]->text(), fields[1]->text(), fields[2]->text()};
    };
    if (const auto term =
            searchterms::keywordSearch(keywordsField->text(), date(fromFields), date(toFields)))
        search(*term);
}

void WebController::search(const QString& term)
{
    // Busy or empty: the call is ignored, with no status shown.
    if (isBusy() || term.isEmpty())
        return;
    startSearch(term, QStringLiteral("Searching in PubMed."), true);
}

void WebController::startSearch(const QString& term, const QString& status, bool allButtons)
{
    qCDebug(lcWeb) << "searching PubMed for" << term;
    // running is non-null from here until didFinishSearch, and isBusy reads that.
    running = new PubMedSearch(this);
    running->setPacer(pagePacer);
    running->setProgress([this](const QString& text) { setStatus(text); });
    // The count comes first; the articles are fetched only if searchResultForQueryKey asks for
    // them.
    running->find(term, [this](PubMedSearch::Found found) { didFinishFetchInfo(found); });
    if (progressIndicator) {
        // A range of (0, 0) shows the busy animation, since the total is not known.
        progressIndicator->setRange(0, 0);
        progressIndicator->show();
    }
    setStatus(status);
    // With allButtons false only the update button is disabled; the form buttons stay on, but
    // search still refuses while running is set.
    setSearchButtonsEnabled(allButtons, false);
}

void WebController::setSearchButtonsEnabled(bool all, bool enabled)
{
    if (all) {
        citmatchButton->setEnabled(enabled);
        detailButton->setEnabled(enabled);
    }
    updateJournalsButton->setEnabled(enabled);
}

void WebController::didFinishFetchInfo(const PubMedSearch::Found& found)
{
    // Any outcome but Failed counts as a successful check, including a search that matched
    // nothing.
    if (runningCheck && found.outcome != PubMedSearch::Found::Outcome::Failed) {
        // The service has the query: the next check starts from here.
        subscriptions.checkSucceeded(*runningCheck);
        journals->reload();
    }
    // The check is cleared whatever the outcome, so a later ordinary search is never taken for
    // one.
    runningCheck.reset();
    if (found.outcome != PubMedSearch::Found::Outcome::Matches) {
        didFinishSearch(std::nullopt);
        return;
    }
    searchInfo = found.result;
    const qint64 limit = Settings::numberOfResultOFWarning.read();
    // Count is text: "1200" against a limit of 500 asks first, and text that is not a number reads
    // as 0 and passes without asking.
    if (found.result.Count.toLongLong() <= limit) {
        searchResultForQueryKey(true);
        return;
    }
    Alert alert;
    alert.style = Alert::Style::Warning;
    alert.message = QStringLiteral("Display all search result?");
    alert.informativeText =
        QStringLiteral("search result is %1 (more than %2).").arg(found.result.Count).arg(limit);
    alert.defaultButton = QStringLiteral("OK");
    alert.alternateButton = QStringLiteral("Cancel");
    // The modal alert runs an event loop in which this controller may be destroyed; the guard
    // skips the follow-up then.
    QPointer<WebController> self(this);
    const AlertResponse answer = Panels::shared().runAlert(alert);
    if (self)
        searchResultForQueryKey(answer == AlertResponse::Default);
}

void WebController::searchResultForQueryKey(bool fetchAll)
{
    searchInfo.reset();
    // running is a QPointer; if the search object is gone, the search ends as if there were no
    // result.
    if (!fetchAll || !running) {
        didFinishSearch(std::nullopt);
        return;
    }
    running->fetch(
        [this](std::optional<PubMedSearch::Articles> articles) { didFinishSearch(articles); });
}

void WebController::didFinishSearch(std::optional<PubMedSearch::Articles> articles)
{
    // No articles clears the table, so a failed or declined search does not leave the old rows
    // shown.
    results->setArticles(articles ? std::move(*articles) : PubMedSearch::Articles());
    // deleteLater, since this is often reached from inside the search's own callback.
    if (running)
        running->deleteLater();
    running = nullptr;
    if (progressIndicator)
        progressIndicator->hide();
    setStatus(QString());
    // Every button comes back on, whichever set startSearch disabled.
    setSearchButtonsEnabled(true, true);
    Q_EMIT searchEnded();
}

void WebController::setStatus(const QString& text)
{
    if (statusText)
        statusText->setText(text);
}

void WebController::updatePanel()
{
    if (!Settings::autofillYear.read())
        return;
    const QDate today = QDate::currentDate();
    // Day 15 of month 3 in year Y gives the range Y−1/3/15 to Y/3/15; the fields are overwritten
    // even if the user typed in them.
    fromFields[0]->setText(QString::number(today.year() - 1));
    fromFields[1]->setText(QString::number(today.month()));
    fromFields[2]->setText(QString::number(today.day()));
    toFields[0]->setText(QString::number(today.year()));
    toFields[1]->setText(QString::number(today.month()));
    toFields[2]->setText(QString::number(today.day()));
}

// ---- the selected result

int WebController::selectedRow() const
{
    // The selection is read row by row; an empty selection gives -1.
    const QModelIndexList rows = SearchResultView->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return -1;
    const QModelIndex current = SearchResultView->currentIndex();
    // The row the user is on, when it is one of the selected ones.
    if (current.isValid() && SearchResultView->selectionModel()->isRowSelected(current.row()))
        return current.row();
    // Otherwise the first selected row is used, in the order the selection model lists them.
    return rows.first().row();
}

std::optional<QString> WebController::selectedPMID() const
{
    const int row = selectedRow();
    // The row is checked against the model, since the selection can lag behind a reload.
    if (row < 0 || row >= results->rowCount())
        return std::nullopt;
    const QString pmid = results->articleList().at(row).pubmed;
    // A row without a PMID gives no PMID, so copy, open and browse do nothing for it.
    return pmid.isEmpty() ? std::nullopt : std::optional(pmid);
}

void WebController::setContentViewOfDrawer()
{
    // Either end may be unset or destroyed; the widget is set only when it is not there already.
    if (drawer && abstractText && drawer->widget() != abstractText) {
        drawer->setWidget(abstractText);
        abstractText->show();
    }
}

void WebController::openDrawer()
{
    // The drawer is the article list's while its view is shown.
    if (view && view->isVisible())
        setContentViewOfDrawer();
    const int row = selectedRow();
    if (row < 0 || row >= results->rowCount())
        return;
    const SearchResultModel::Article& article = results->articleList().at(row);
    // Cleared before the checks below, so the previous article never stays in the drawer.
    abstractText->clear();
    // Without an abstract the drawer stays empty, title and all.
    if (article.abstract.isNull())
        return;
    QTextCursor cursor(abstractText->document());
    QTextCharFormat title;
    QFont bold = QGuiApplication::font();
    bold.setBold(true);
    // The title uses the application font, bold at 12 pt, whatever the article font setting is.
    bold.setPointSize(12);
    title.setFont(bold);
    cursor.insertText(article.title, title);
    cursor.insertText(QStringLiteral("\n\n") + article.abstract, QTextCharFormat());
    // The view scrolls back to the title after the inserts left the cursor at the end.
    abstractText->moveCursor(QTextCursor::Start);
}

void WebController::copyPMIDtoBuffer()
{
    if (const auto pmid = selectedPMID())
        QGuiApplication::clipboard()->setText(*pmid);
}

void WebController::openPubmedSite()
{
    if (const auto pmid = selectedPMID())
        Workspace::shared().openUrl(ArticleAddresses::pubmedPage(*pmid));
}

void WebController::openJournalSite()
{
    if (const auto pmid = selectedPMID())
        Workspace::shared().openUrl(ArticleAddresses::linkOut(*pmid));
}

void WebController::openWebView()
{
    if (const auto pmid = selectedPMID()) {
        // The signal goes out before the page starts loading; the browser itself then asks for the
        // right-hand box.
        Q_EMIT webViewRequested(*pmid);
        webBrowser->openArticle(*pmid);
    }
}

void WebController::showWeb(const QVariantMap& info)
{
    // A non-empty "ID" wins over "location"; with neither, nothing opens.
    const QString id = info.value(QStringLiteral("ID")).toString();
    if (!id.isEmpty())
        webBrowser->openArticle(id);
    else if (info.contains(QStringLiteral("location")))
        webBrowser->openLocation(info.value(QStringLiteral("location")).toString());
}

void WebController::goBack()
{
    webBrowser->goBack();
}

void WebController::showInBox(QWidget* content)
{
    // rightBox is a QPointer to a plain widget; if it is unset, gone or not a QStackedWidget,
    // nothing is shown.
    auto* box = qobject_cast<QStackedWidget*>(rightBox.data());
    if (box == nullptr || content == nullptr)
        return;
    // Each content widget is added to the box once and shown again on later calls.
    if (box->indexOf(content) < 0)
        box->addWidget(content);
    box->setCurrentWidget(content);
}
