// The PubMed search view: the terms the service receives from each form,
// the size warning, the busy state through every outcome, 10,000 results,
// the result table with its drawer, keys, context menu and drags.

#include "FakeEUtilities.h"
#include "ScriptedPanels.h"
#include "TempHome.h"

#include "commands/CommandRegistry.h"
#include "library/MimeTypes.h"
#include "library/PubMedPacer.h"
#include "platform/Settings.h"
#include "pubmed/pubmed.h"
#include "web/JournalTableModel.h"
#include "web/PlainTableView.h"
#include "web/SearchResultModel.h"
#include "web/SearchTerms.h"
#include "web/WebController.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>

using Rule = FakeEUtilities::Rule;
using Misbehaviour = FakeEUtilities::Misbehaviour;
using Endpoint = FakeEUtilities::Endpoint;

// Lets AlertResponse and Rule serve as data columns for QTest::addColumn and QFETCH.
Q_DECLARE_METATYPE(AlertResponse)
Q_DECLARE_METATYPE(Rule)

namespace {

// Consecutive PMIDs as text: pmidRange(1000, 3) gives "1000", "1001" and "1002", and a count of 0
// gives an empty list.
QStringList pmidRange(int first, int count)
{
    QStringList pmids;
    for (int i = 0; i < count; ++i)
        pmids.append(QString::number(first + i));
    return pmids;
}

// The search view over the fake service, its status line and progress
// indicator beside it; the size warning at its start-up default of 50.
struct Panel
{
    // Members are built in declaration order and destroyed in reverse, so the fake service and the
    // widgets exist before the controller and outlive it.
    Panel()
    {
        // The service must listen before its URL is handed on, because the URL carries the port it
        // got.
        if (!fake.start())
            qFatal("no port for the fake service");
        pubmed::setBaseUrl(fake.baseUrl());
        // The threshold the size-warning tests rely on: more results than 50 raise the alert.
        Settings::numberOfResultOFWarning.write(50);
        web.awakeFromNib();
        web.setStatusText(&status);
        web.setProgressIndicator(&progress);
        web.setCommands(&commands);
    }

    // Runs a free query to its end; false when it did not end.
    bool searchAndWait(const QString& term)
    {
        web.search(term);
        return waitUntilIdle();
    }
    // The view on screen with the search-form tab `index` chosen.
    bool showTab(int index)
    {
        // Exposing the window lets simulated clicks reach the buttons; the tests use index 0 for
        // the matcher form and 1 for the detail form.
        web.mainView()->resize(900, 600);
        web.mainView()->show();
        web.searchModeTabView()->setCurrentIndex(index);
        return QTest::qWaitForWindowExposed(web.mainView());
    }
    bool waitUntilIdle()
    {
        // Polls until the controller is no longer busy, for up to 60 seconds.
        return QTest::qWaitFor([this] { return !web.isBusy(); }, 60000);
    }
    bool buttonsEnabled() const
    {
        // True only when all three buttons that the busy state disables are enabled again.
        return web.searchButtonAtCitmatch()->isEnabled() &&
               web.searchButtonAtDetail()->isEnabled() && web.updateButton()->isEnabled();
    }
    QStringList shownPMIDs() const
    {
        QStringList pmids;
        // Follows the model's current row order, so a sort shows in the result.
        for (const auto& article : web.resultModel()->articleList())
            pmids.append(article.pubmed);
        return pmids;
    }

    TempHome home;
    ScriptedPanelsScope panels;
    FakeEUtilities fake;
    QLabel status;
    QProgressBar progress;
    CommandRegistry commands;
    WebController web;
};

} // namespace

class TestPubMedSearch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void termsArriveAsTyped_data();
    void termsArriveAsTyped();
    void encodedTermsDecodeToTheTerm_data();
    void encodedTermsDecodeToTheTerm();
    void sizeWarning_data();
    void sizeWarning();
    void secondSearchIgnoredWhileBusy();
    void everyFailureEndsTheBusyState_data();
    void everyFailureEndsTheBusyState();
    void busyServiceIsAskedAgain();
    void tenThousandResults();
    void resultModelUnderTester();
    void drawerShowsTitleAndAbstract();
    void keysMoveOneRowOnly();
    void contextMenuSelectsTheRowUnderThePointer();
    void dragCarriesPMIDsInRowOrder();
    void autofillOnTheDetailTab();
};

void TestPubMedSearch::termsArriveAsTyped_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("received"); // null: no search at all

    const QString hostile = QStringLiteral("p53 & apoptosis=C++ #1 \"quoted\" 'single' [tiab] "
                                           "(x OR y) 100% Ärzteblatt β-Blocker 日本");
    // Matcher rows: journal, volume and page become "journal[jour] AND volume[volume] AND
    // page[page]", with every character left as typed.
    QTest::newRow("matcher") << "citmatch" << QStringList{"J Biol Chem", "280", "1234"}
                             << "J Biol Chem[jour] AND 280[volume] AND 1234[page]";
    QTest::newRow("matcher, two-word journal")
        << "citmatch" << QStringList{"Nature Genetics", "36", "12"}
        << "Nature Genetics[jour] AND 36[volume] AND 12[page]";
    QTest::newRow("matcher, hostile")
        << "citmatch" << QStringList{"Genes & Dev + C++ #", "12&a=b", "e1+#[x]"}
        << "Genes & Dev + C++ #[jour] AND 12&a=b[volume] AND e1+#[x][page]";
    // An empty volume means no search at all, hence the null term.
    QTest::newRow("matcher, no volume") << "citmatch" << QStringList{"Cell", "", "1"} << QString();
    // Detail rows: the fields are the keywords, then year, month and day of the start, then of the
    // end; months and days get two digits, so 2004, 5, 1 becomes 2004/05/01.
    QTest::newRow("keywords and dates")
        << "detail" << QStringList{"p53 apoptosis", "2004", "5", "1", "2005", "12", "31"}
        << "p53 apoptosis AND 2004/05/01:2005/12/31 [dp]";
    QTest::newRow("keywords, years only")
        << "detail" << QStringList{"p53 apoptosis", "2004", "", "", "2005", "", ""}
        << "p53 apoptosis AND 2004:2005 [dp]";
    // Month 13 and day 0 are both dropped, leaving the start as the bare year 2004, while the
    // valid end keeps 2005/06/30.
    QTest::newRow("keywords, month 13 and day 0 left out")
        << "detail" << QStringList{"p53", "2004", "13", "0", "2005", "6", "30"}
        << "p53 AND 2004:2005/06/30 [dp]";
    QTest::newRow("keywords, hostile")
        << "detail" << QStringList{hostile, "2004", "10", "9", "2005", "1", "31"}
        << hostile + " AND 2004/10/09:2005/01/31 [dp]";
    // A start year that is not a number stops the search.
    QTest::newRow("keywords, no year")
        << "detail" << QStringList{"p53", "abc", "", "", "2005", "", ""} << QString();
    // Free rows: the term reaches the service exactly as typed, with blanks and escape-like text
    // included; only an empty term sends nothing.
    QTest::newRow("free, ampersand")
        << "free" << QStringList{"p53 & apoptosis"} << "p53 & apoptosis";
    QTest::newRow("free, plus signs") << "free" << QStringList{"C++"} << "C++";
    QTest::newRow("free, hostile") << "free" << QStringList{hostile} << hostile;
    QTest::newRow("free, escapes typed")
        << "free" << QStringList{"%26 %2B + %zz %"} << "%26 %2B + %zz %";
    QTest::newRow("free, blanks kept") << "free" << QStringList{"  a  b "} << "  a  b ";
    QTest::newRow("free, empty") << "free" << QStringList{""} << QString();
}

void TestPubMedSearch::termsArriveAsTyped()
{
    QFETCH(QString, form);
    QFETCH(QStringList, fields);
    QFETCH(QString, received);
    Panel panel;
    WebController& web = panel.web;
    // Each form is filled through its widgets and started with a real click on its shown tab; a
    // free term goes straight to search().
    if (form == u"citmatch") {
        web.journalAtCitmatch()->setEditText(fields[0]);
        web.volumeAtCitmatch()->setText(fields[1]);
        web.pageAtCitmatch()->setText(fields[2]);
        QVERIFY(panel.showTab(0));
        QTest::mouseClick(web.searchButtonAtCitmatch(), Qt::LeftButton);
    } else if (form == u"detail") {
        web.keywordsAtDetail()->setText(fields[0]);
        // part 0 to 2 is year, month and day; the start values sit at fields 1 to 3 and the end
        // values at 4 to 6.
        for (int part = 0; part < 3; ++part) {
            web.fromField(part)->setText(fields[1 + part]);
            web.toField(part)->setText(fields[4 + part]);
        }
        QVERIFY(panel.showTab(1));
        QTest::mouseClick(web.searchButtonAtDetail(), Qt::LeftButton);
    } else {
        web.search(fields[0]);
    }
    // No search is expected: the controller must not turn busy, and a short wait gives any stray
    // request time to reach the fake before the check.
    if (received.isNull()) {
        QVERIFY(!web.isBusy());
        QTest::qWait(100);
        QCOMPARE(panel.fake.terms(), QStringList());
        return;
    }
    // Busy is expected right after the click, before any reply comes.
    QVERIFY(web.isBusy());
    QVERIFY(panel.waitUntilIdle());
    QCOMPARE(panel.fake.terms(), QStringList{received});
    // The fake knows no article for these terms: a quiet, empty end.
    QCOMPARE(panel.panels->alerts.size(), 0);
    QCOMPARE(web.resultModel()->rowCount(), 0);
}

void TestPubMedSearch::encodedTermsDecodeToTheTerm_data()
{
    QTest::addColumn<QString>("term");
    QTest::addColumn<QByteArray>("encoded");
    // A space becomes "+", and brackets, separators, quotes and percent signs become %XX.
    // Non-ASCII text goes as its UTF-8 bytes, so "Ä" becomes %C3%84. Each row must also decode
    // back to its term.
    QTest::newRow("spaces") << "J Biol Chem[jour] AND 1[page]"
                            << QByteArray("J+Biol+Chem%5Bjour%5D+AND+1%5Bpage%5D");
    QTest::newRow("separators") << "a&b=c+d#e" << QByteArray("a%26b%3Dc%2Bd%23e");
    QTest::newRow("quotes, percent") << "\"x\" 'y' 5%" << QByteArray("%22x%22+%27y%27+5%25");
    QTest::newRow("non-ASCII") << "Ä β" << QByteArray("%C3%84+%CE%B2");
}

void TestPubMedSearch::encodedTermsDecodeToTheTerm()
{
    QFETCH(QString, term);
    QFETCH(QByteArray, encoded);
    QCOMPARE(searchterms::encode(term), encoded);
    QCOMPARE(searchterms::decode(encoded), term);
}

void TestPubMedSearch::sizeWarning_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<AlertResponse>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<int>("rows");
    // 51 is one over the threshold of 50 and asks; 50 does not ask, so its queued Cancel is never
    // used. Cancel shows no rows.
    QTest::newRow("51: asked, OK") << 51 << AlertResponse::Default << true << 51;
    QTest::newRow("51: asked, Cancel") << 51 << AlertResponse::Alternate << true << 0;
    QTest::newRow("50: not asked") << 50 << AlertResponse::Alternate << false << 50;
}

void TestPubMedSearch::sizeWarning()
{
    QFETCH(int, count);
    QFETCH(AlertResponse, answer);
    QFETCH(bool, asked);
    QFETCH(int, rows);
    Panel panel;
    // A previous result, which the new search replaces or clears.
    panel.fake.answerEveryTerm(pmidRange(500, 3));
    QVERIFY(panel.searchAndWait("before"));
    QCOMPARE(panel.web.resultModel()->rowCount(), 3);

    // The same fake now answers the second search with `count` new PMIDs starting at 1000.
    panel.fake.answerEveryTerm(pmidRange(1000, count));
    // The scripted alert gives this answer when the warning comes.
    panel.panels->alertAnswers.enqueue(answer);
    QVERIFY(panel.searchAndWait("p53"));

    QCOMPARE(panel.panels->alerts.size(), asked ? 1 : 0);
    if (asked) {
        const Alert& alert = panel.panels->alerts.first();
        QCOMPARE(alert.message, QString("Display all search result?"));
        QCOMPARE(alert.informativeText, QString("search result is 51 (more than 50)."));
        QCOMPARE(alert.defaultButton, QString("OK"));
        QCOMPARE(alert.alternateButton, QString("Cancel"));
    }
    QCOMPARE(panel.shownPMIDs(), pmidRange(1000, rows));
    // One fetch belongs to the earlier search; the new search fetches only when its rows are
    // shown, so after Cancel there is no second fetch.
    QCOMPARE(panel.fake.fetches().size(), 1 + (rows > 0 ? 1 : 0));
    QVERIFY(panel.buttonsEnabled());
    // The idle state: an empty status line and a hidden progress indicator.
    QCOMPARE(panel.status.text(), QString());
    QVERIFY(panel.progress.isHidden());
}

void TestPubMedSearch::secondSearchIgnoredWhileBusy()
{
    Panel panel;
    panel.fake.answerEveryTerm(pmidRange(1000, 2));
    // The matcher form is filled so that a click on its button would search, if the busy state
    // allowed it.
    panel.web.journalAtCitmatch()->setEditText("Cell");
    panel.web.volumeAtCitmatch()->setText("1");
    panel.web.pageAtCitmatch()->setText("2");
    panel.web.search("first");
    QVERIFY(panel.web.isBusy());
    QVERIFY(!panel.web.searchButtonAtCitmatch()->isEnabled());
    QVERIFY(!panel.web.searchButtonAtDetail()->isEnabled());
    QVERIFY(!panel.web.updateButton()->isEnabled());
    QCOMPARE(panel.status.text(), QString("Searching in PubMed."));
    // Three more ways to start a search while the first one runs; none of them may reach the
    // service.
    QTest::mouseClick(panel.web.searchButtonAtCitmatch(), Qt::LeftButton);
    panel.web.search("second");
    panel.web.SearchAtCitmatch();
    QVERIFY(panel.waitUntilIdle());
    // Gives an ignored search time to show up as a request before the terms are checked.
    QTest::qWait(100);
    QCOMPARE(panel.fake.terms(), QStringList{"first"});
    QCOMPARE(panel.shownPMIDs(), pmidRange(1000, 2));
    QVERIFY(panel.buttonsEnabled());
}

void TestPubMedSearch::everyFailureEndsTheBusyState_data()
{
    QTest::addColumn<Rule>("rule");
    QTest::addColumn<bool>("alerted");
    // A Rule's times defaults to 1, so only the first request to the endpoint misbehaves and later
    // searches are served.
    const auto rule = [](Endpoint endpoint, Misbehaviour misbehaviour) {
        Rule made;
        made.endpoint = endpoint;
        made.misbehaviour = misbehaviour;
        return made;
    };
    QTest::newRow("search: HTTP 500") << rule(Endpoint::Search, Misbehaviour::Status500) << true;
    QTest::newRow("search: not XML") << rule(Endpoint::Search, Misbehaviour::NotXml) << true;
    QTest::newRow("search: cut off") << rule(Endpoint::Search, Misbehaviour::CutOff) << true;
    QTest::newRow("search: redirect") << rule(Endpoint::Search, Misbehaviour::Redirect) << true;
    QTest::newRow("fetch: HTTP 500") << rule(Endpoint::Fetch, Misbehaviour::Status500) << true;
    QTest::newRow("fetch: not XML") << rule(Endpoint::Fetch, Misbehaviour::NotXml) << true;
    QTest::newRow("fetch: cut off") << rule(Endpoint::Fetch, Misbehaviour::CutOff) << true;
    // No failure here: the term matches nothing, which ends quietly with no alert, and the rule
    // column goes unused.
    QTest::newRow("no match") << Rule{} << false;
}

void TestPubMedSearch::everyFailureEndsTheBusyState()
{
    QFETCH(Rule, rule);
    QFETCH(bool, alerted);
    Panel panel;
    panel.fake.answerEveryTerm(pmidRange(700, 4));
    QVERIFY(panel.searchAndWait("earlier"));
    QCOMPARE(panel.web.resultModel()->rowCount(), 4);

    // Either a rule for the failure, or an empty answer set for the no-match row.
    if (alerted)
        panel.fake.addRule(rule);
    else
        panel.fake.answerEveryTerm({});
    QVERIFY(panel.searchAndWait("failing"));

    QCOMPARE(panel.panels->alerts.size(), alerted ? 1 : 0);
    if (alerted)
        QCOMPARE(panel.panels->alerts.first().message, QString("Cannot access PubMed site"));
    // Whatever went wrong, the earlier four rows are gone and the idle state is back.
    QCOMPARE(panel.web.resultModel()->rowCount(), 0);
    QVERIFY(panel.buttonsEnabled());
    QCOMPARE(panel.status.text(), QString());
    QVERIFY(panel.progress.isHidden());
    // And the panel searches again.
    panel.fake.answerEveryTerm(pmidRange(800, 1));
    QVERIFY(panel.searchAndWait("again"));
    QCOMPARE(panel.shownPMIDs(), pmidRange(800, 1));
}

void TestPubMedSearch::busyServiceIsAskedAgain()
{
    Panel panel;
    panel.fake.answerEveryTerm(pmidRange(900, 2));
    Rule busy;
    busy.endpoint = Endpoint::Fetch;
    busy.misbehaviour = Misbehaviour::Status429;
    // One 429 on the first fetch; two fetches in all show that the client asked again and was then
    // served.
    panel.fake.addRule(busy);
    QVERIFY(panel.searchAndWait("busy"));
    QCOMPARE(panel.fake.fetches().size(), 2);
    QCOMPARE(panel.panels->alerts.size(), 0);
    QCOMPARE(panel.shownPMIDs(), pmidRange(900, 2));
}

// The most the service gives: fetched in pages with the library's pause
// between them, progress in the status line, the event loop running all along.
void TestPubMedSearch::tenThousandResults()
{
    Panel panel;
    // PMIDs from 20000001 onward, as many as the search allows.
    const QStringList all = pmidRange(20000001, PubMedSearch::MostArticles);
    panel.fake.answerEveryTerm(all);
    // Set to 1; the pacer keeps the pause, and the arrival gaps checked below must each be at
    // least 950 ms.
    Settings::waitTimeForPubmed.write(1);
    PubMedPacer pacer;
    panel.web.setPacer(&pacer);
    QAbstractItemModelTester tester(panel.web.resultModel());

    QStringList statusAtFetch;
    // Records the status text as each request arrives. Entry 0 is the esearch, so the fetch of
    // page p (counted from 0) is entry p + 1.
    QObject::connect(&panel.fake, &FakeEUtilities::requestReceived, &panel.status,
                     [&] { statusAtFetch.append(panel.status.text()); });
    int ticks = 0;
    QTimer ticker;
    // Counts 50 ms ticks during the search; they fire only while the event loop runs.
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(50);
    QVERIFY(panel.searchAndWait("everything"));
    ticker.stop();

    QCOMPARE(panel.panels->alerts.size(), 1); // the size warning, answered OK
    QCOMPARE(panel.shownPMIDs(), all);
    const QList<FakeEUtilities::Request> fetches = panel.fake.fetches();
    // One fetch per page of the default size.
    const int pages = PubMedSearch::MostArticles / PubMedSearch::DefaultPageSize;
    QCOMPARE(fetches.size(), pages);
    for (int page = 1; page < pages; ++page) {
        QVERIFY2(fetches[page].arrivedMs - fetches[page - 1].arrivedMs >= 950,
                 "the pause between requests was not kept");
        // When the fetch of page p arrives, the status counts the articles of the earlier pages;
        // at p = 2 it reads 5000 of 10000.
        QCOMPARE(statusAtFetch.value(page + 1),
                 QString("Downloading articles: %1 of 10000").arg(page * 2500));
    }
    // At 50 ms a tick, 20 ticks mean about a second of the event loop running while the requests
    // were paced.
    QVERIFY2(ticks >= 20, "the event loop stood still while the pages came");
    QCOMPARE(panel.status.text(), QString());
}

void TestPubMedSearch::resultModelUnderTester()
{
    Panel panel;
    SearchResultModel* model = panel.web.resultModel();
    // Reports any model inconsistency as a test failure while the model is reset, filled and
    // sorted.
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Answered in this order, so the middle row holds 1000.
    panel.fake.answerEveryTerm({"300", "1000", "20"});
    QVERIFY(panel.searchAndWait("three"));
    QCOMPARE(model->rowCount(), 3);
    QCOMPARE(model->index(1, SearchResultModel::PMID).data().toString(), QString("1000"));
    QVERIFY(!model->index(0, SearchResultModel::Title).data().toString().isEmpty());
    QVERIFY(!model->index(0, SearchResultModel::Authors).data().toString().isEmpty());

    // PMIDs sort as numbers; a persistent index follows its row.
    const QPersistentModelIndex first(model->index(0, SearchResultModel::Title));
    // Compared as text, the order would be 1000, 20, 300.
    model->sort(SearchResultModel::PMID, Qt::AscendingOrder);
    QCOMPARE(panel.shownPMIDs(), (QStringList{"20", "300", "1000"}));
    // The persistent index was on 300 at row 0; after the ascending sort, 300 is at row 1.
    QCOMPARE(first.row(), 1);
    model->sort(SearchResultModel::PMID, Qt::DescendingOrder);
    QCOMPARE(panel.shownPMIDs(), (QStringList{"1000", "300", "20"}));

    // The check column asks the library once per PMID.
    QStringList asked;
    // Records each PMID the model asks about; only 300 counts as having a PDF.
    model->setHasPDF([&asked](const QString& pmid) {
        asked.append(pmid);
        return pmid == u"300";
    });
    // After the descending sort, row 1 is 300 and gets the mark, while row 0 is 1000 and gets
    // none.
    QVERIFY(model->index(1, SearchResultModel::Check).data(Qt::DecorationRole).isValid());
    QVERIFY(!model->index(0, SearchResultModel::Check).data(Qt::DecorationRole).isValid());
    // A second read of row 1 must not ask again, so asked keeps two entries.
    model->index(1, SearchResultModel::Check).data(Qt::DecorationRole);
    QCOMPARE(asked, (QStringList{"300", "1000"}));

    // An empty answer set empties the model.
    panel.fake.answerEveryTerm({});
    QVERIFY(panel.searchAndWait("none"));
    QCOMPARE(model->rowCount(), 0);
}

void TestPubMedSearch::drawerShowsTitleAndAbstract()
{
    Panel panel;
    panel.fake.answerEveryTerm({"11", "12"});
    QVERIFY(panel.searchAndWait("two"));
    const SearchResultModel::Article article = panel.web.resultModel()->articleList().at(0);
    QVERIFY(!article.abstract.isEmpty());
    panel.web.resultView()->selectRow(0);
    // The drawer shows the title, a blank line, then the abstract.
    QCOMPARE(panel.web.abstractView()->toPlainText(), article.title + "\n\n" + article.abstract);

    // A record without an abstract empties the drawer, title and all.
    SearchResultModel::Article bare = article;
    bare.abstract = QString();
    // Sets the rows directly, without the service: the real record and a copy of it lacking the
    // abstract.
    panel.web.resultModel()->setArticles({article, bare});
    panel.web.resultView()->selectRow(0);
    QVERIFY(!panel.web.abstractView()->toPlainText().isEmpty());
    panel.web.resultView()->selectRow(1);
    QCOMPARE(panel.web.abstractView()->toPlainText(), QString());
}

void TestPubMedSearch::keysMoveOneRowOnly()
{
    Panel panel;
    panel.fake.answerEveryTerm({"21", "22", "23"});
    QVERIFY(panel.searchAndWait("three"));
    PlainTableView* table = panel.web.resultView();
    table->selectRow(0);
    // Up at the first row and Down at the last keep the selection where it is; in between, each
    // key moves one row.
    QTest::keyClick(table, Qt::Key_Up);
    QCOMPARE(panel.web.selectedRow(), 0);
    QTest::keyClick(table, Qt::Key_Down);
    QCOMPARE(panel.web.selectedRow(), 1);
    // Moving by key also updates the drawer to the new row's title.
    QVERIFY(panel.web.abstractView()->toPlainText().startsWith(
        panel.web.resultModel()->articleList().at(1).title));
    QTest::keyClick(table, Qt::Key_Down);
    QTest::keyClick(table, Qt::Key_Down);
    QCOMPARE(panel.web.selectedRow(), 2);
    // Letters, Home and End do nothing.
    for (const Qt::Key key : {Qt::Key_A, Qt::Key_Home, Qt::Key_PageUp, Qt::Key_Space}) {
        QTest::keyClick(table, key);
        QCOMPARE(panel.web.selectedRow(), 2);
    }
}

void TestPubMedSearch::contextMenuSelectsTheRowUnderThePointer()
{
    Panel panel;
    panel.fake.answerEveryTerm({"31", "32"});
    QVERIFY(panel.searchAndWait("two"));
    QWidget* view = panel.web.mainView();
    view->resize(900, 600);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view));
    PlainTableView* table = panel.web.resultView();
    table->selectRow(0);

    // The rect of row 1, column 2; a point 20 px below it is still inside the viewport but over no
    // row.
    const QRect last = table->visualRect(panel.web.resultModel()->index(1, 2));
    QVERIFY(last.bottom() + 20 < table->viewport()->height());
    // A right-click on the empty area gives no menu and leaves the selection alone.
    QCOMPARE(table->contextMenuAt(QPoint(last.center().x(), last.bottom() + 20)), nullptr);
    QCOMPARE(panel.web.selectedRow(), 0);

    // The caller owns the returned menu; opening it over row 1 selects that row.
    std::unique_ptr<QMenu> menu(table->contextMenuAt(last.center()));
    QVERIFY(menu);
    QCOMPARE(panel.web.selectedRow(), 1);
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts.append(action->text());
    QCOMPARE(texts, (QStringList{"Copy PubMed ID to buffer", "Browser open Pubmed Site",
                                 "Browser open Journal Site"}));
    // The first action copies the PMID of the selected row, 32.
    menu->actions().first()->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("32"));
}

void TestPubMedSearch::dragCarriesPMIDsInRowOrder()
{
    Panel panel;
    panel.fake.answerEveryTerm({"41", "42", "43"});
    QVERIFY(panel.searchAndWait("three"));
    SearchResultModel* model = panel.web.resultModel();
    std::unique_ptr<QMimeData> drag(
        model->mimeData({model->index(2, 1), model->index(2, 3), model->index(0, 1)}));
    QVERIFY(drag);
    const auto pmids = MimeTypes::decode(drag.get(), MimeTypes::pubmedArticle);
    QVERIFY(pmids);
    QCOMPARE(pmids->toStringList(), (QStringList{"43", "41"}));
}

void TestPubMedSearch::autofillOnTheDetailTab()
{
    Panel panel;
    QTabWidget* tabs = panel.web.searchModeTabView();
    // Switching away and back is what runs the autofill for the detail tab.
    tabs->setCurrentIndex(0);
    tabs->setCurrentIndex(1);
    QCOMPARE(tabs->tabText(1), QString("Detail"));
    QCOMPARE(panel.web.fromField(0)->text(), QString()); // autofill off
    Settings::autofillYear.write(true);
    tabs->setCurrentIndex(0);
    tabs->setCurrentIndex(1);
    const QDate today = QDate::currentDate();
    // With autofill on, the range starts a year before today and ends today.
    QCOMPARE(panel.web.fromField(0)->text(), QString::number(today.year() - 1));
    QCOMPARE(panel.web.fromField(1)->text(), QString::number(today.month()));
    QCOMPARE(panel.web.fromField(2)->text(), QString::number(today.day()));
    QCOMPARE(panel.web.toField(0)->text(), QString::number(today.year()));
    QCOMPARE(panel.web.toField(2)->text(), QString::number(today.day()));
}

QTEST_MAIN(TestPubMedSearch)
#include "tst_pubmedsearch.moc"
