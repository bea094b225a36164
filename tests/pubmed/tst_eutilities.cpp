/*
 * Tests the pubmed E-utilities client against FakeEUtilities, served over real HTTP on loopback.
 * Each client operation takes a receiver bound to an owner QObject, calls it once with an optional
 * result and then deletes itself; run() starts an operation on a fresh client and waits for that
 * deletion. A list download makes a search step that leaves the query on the server under a query
 * key and WebEnv, then a fetch step by that key, and writes one cache file per article; a single
 * download keeps the reply whole. init() gives every test a private settings home, its own network
 * manager, a started fake server known to hold four PMIDs, scripted panels that record alerts and
 * answer credential prompts, and a temporary cache folder; cleanup() releases them in reverse
 * order.
 */
#include "FakeEUtilities.h"
#include "ScriptedPanels.h"
#include "TempHome.h"
#include "platform/Settings.h"
#include "platform/UserDefaults.h"
#include "pubmed/ArticleAddresses.h"
#include "pubmed/NcbiUsage.h"
#include "pubmed/PubMedXML.h"
#include "pubmed/pubmed.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QPointer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

// The E-utilities client against the fake service, over real HTTP on loopback.

using namespace std::chrono_literals;
using Layout = FakeEUtilities::Layout;
using Rule = FakeEUtilities::Rule;
using Misbehaviour = FakeEUtilities::Misbehaviour;
using Endpoint = FakeEUtilities::Endpoint;
using Rules = QList<Rule>;

Q_DECLARE_METATYPE(Rule)

namespace {

// The normal timeout for each step is long enough for a busy machine, so only the step a row means
// to time out ever does.
constexpr auto NormalTimeout = 10s;
// Given by shortenTimeoutOf to the step whose server never answers, so those rows end quickly.
constexpr auto ShortTimeout = 300ms;
// Retries of 429 and 503 wait this long first, so that the tables run quickly;
// retriesWaitAndDouble() checks the real pauses.
constexpr auto ShortRetryPause = 20ms;
// The PDF folder handed to each download; list results echo it as PDFDirectory and single results
// build the PDF path from it.
const QString PDFs = QStringLiteral("/papers");

// What one run observed: calls counts receiver calls, so any number but 1 shows no answer or a
// doubled one; value keeps the last result delivered.
template <typename T> struct Answer
{
    int calls = 0;
    std::optional<T> value;
    bool duringCall = false; // answered before the starting call returned
    bool clientGone = false; // the client deleted itself afterwards
};

// Starts one operation on a new client, its receiver bound to an owner that
// stays, and waits until the client has deleted itself, which it does only
// after calling its receiver.
template <typename T, typename Start>
Answer<T> run(Start start, std::function<void(pubmed*)> setUp = {})
{
    // Held by shared pointer so that the receiver's copy keeps the record alive even if it is
    // called late.
    auto answer = std::make_shared<Answer<T>>();
    QObject owner;
    // The QPointer turns null once the client has deleted itself, which the wait below watches
    // for.
    QPointer<pubmed> client = new pubmed;
    if (setUp)
        setUp(client);
    start(client.data(), &owner, [answer](std::optional<T> value) {
        ++answer->calls;
        answer->value = std::move(value);
    });
    // A result present already here was delivered from inside the starting call, as it is for
    // articles found in the cache.
    answer->duringCall = answer->calls > 0;
    // Waits up to two minutes; false means the client never finished.
    answer->clientGone = QTest::qWaitFor([&] { return client.isNull(); }, 120000);
    delete client;    // only when it hung: abandons the operation
    // Leaves time for a stray second receiver call to arrive and be counted.
    QTest::qWait(50); // a second call would come now
    return *answer;
}

Answer<MultiArticleResult> saveFiles(const QStringList& pmids, const QString& cache)
{
    // The receiver is the generic lambda run() passes in, so one run() serves every result type.
    return run<MultiArticleResult>([&](pubmed* client, QObject* owner, auto receiver) {
        client->saveXMLFiles(pmids, cache, PDFs, owner, receiver);
    });
}

Answer<QString> saveFile(const QString& pmid, const QString& cache)
{
    return run<QString>([&](pubmed* client, QObject* owner, auto receiver) {
        client->saveXMLFile(pmid, cache, PDFs, owner, receiver);
    });
}

QStringList filesIn(const QString& directory)
{
    // Hidden and system entries are listed too, so a stray temporary file shows up in the
    // comparison.
    QStringList names = QDir(directory).entryList(QDir::Files | QDir::Hidden | QDir::System);
    names.sort();
    return names;
}

QStringList xmlNames(const QStringList& pmids)
{
    QStringList names;
    for (const QString& pmid : pmids)
        names << pmid + ".xml";
    names.sort();
    return names;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The file the multi-article operation writes for `pmid` from a `layout` reply.
QByteArray expectedArticleFile(const QString& pmid, Layout layout)
{
    // The reply header loses its last byte, then the article and the closing root tag follow; a
    // per-article file written from a reply of that layout must equal this byte for byte.
    return FakeEUtilities::replyHeader(layout).chopped(1) +
           FakeEUtilities::makeArticle(pmid, layout) + "\n</PubmedArticleSet>\n";
}

void verifyReadsAs(const QString& cache, const QString& pmid)
{
    PubMedXML reader;
    // Opens <pmid>.xml in the cache folder and expects one article, with that PMID.
    QVERIFY(reader.openFile(pmid, cache));
    QVERIFY(reader.isValid());
    QCOMPARE(reader.pubmed(), pmid);
    QCOMPARE(reader.parseAllArticle().size(), 1);
}

QByteArray searchTarget(const QByteArray& escapedTerm)
{
    // The search asks for at most one id and for the history, so that the fetch step can use the
    // stored result by query key.
    return "/entrez/eutils/esearch.fcgi?db=Pubmed&retmax=1&usehistory=y&tool=olvane&term=" +
           escapedTerm;
}

// Only the step that is meant to time out: on a busy machine the other must not.
void shortenTimeoutOf(Endpoint endpoint)
{
    // Both timeouts are set together, so the step that is not meant to time out gets the normal
    // one.
    pubmed::setTimeouts(endpoint == Endpoint::Search ? ShortTimeout : NormalTimeout,
                        endpoint == Endpoint::Fetch ? ShortTimeout : NormalTimeout);
}

void verifyNetworkAlert(const Alert& alert)
{
    QCOMPARE(alert.style, Alert::Style::Critical);
    QCOMPARE(alert.message, QString("Cannot access PubMed site"));
    QCOMPARE(alert.informativeText, QString("Confirm network accessibility"));
    QCOMPARE(alert.defaultButton, QString("OK"));
    QVERIFY(alert.alternateButton.isEmpty() && alert.otherButton.isEmpty());
}

} // namespace

class TestEUtilities : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void listFetchedIntoFiles_data();
    void listFetchedIntoFiles();
    void cacheAnswersDuringCall_data();
    void cacheAnswersDuringCall();
    void singleArticleFetched();
    void termsOnTheWire_data();
    void termsOnTheWire();
    void searchThenFetchOnOneClient();
    void listAgainstMisbehavingServer_data();
    void listAgainstMisbehavingServer();
    void singleAgainstMisbehavingServer_data();
    void singleAgainstMisbehavingServer();
    void networkFailureAlert();
    void retriesWaitAndDouble();
    void identityOnTheWire_data();
    void identityOnTheWire();
    void requestsSpaced_data();
    void requestsSpaced();
    void progressTextsGrow();
    void authentication_data();
    void authentication();
    void proxyAsksForCredentials_data();
    void proxyAsksForCredentials();
    void deletingClientAbortsRequest();
    void receiverMayDeleteTheClient();
    void contextGoneMidOperation_data();
    void contextGoneMidOperation();
    void tenThousandArticles();
    void articleAddresses_data();
    void articleAddresses();

private:
    // The record of alerts shown and credential prompts answered during the current test.
    ScriptedPanels::Record& scripted() { return **panels; }

    std::unique_ptr<TempHome> home; // user defaults of the test's own
    std::unique_ptr<QNetworkAccessManager> manager;
    std::unique_ptr<FakeEUtilities> server;
    std::unique_ptr<ScriptedPanelsScope> panels;
    // A new folder per test, so cached files never carry over between rows.
    std::unique_ptr<QTemporaryDir> cache;
};

void TestEUtilities::init()
{
    home = std::make_unique<TempHome>();
    manager = std::make_unique<QNetworkAccessManager>();
    // The client uses this manager until a test sets another; proxyAsksForCredentials replaces it.
    pubmed::setNetworkAccessManager(manager.get());
    pubmed::setTimeouts(NormalTimeout, NormalTimeout);
    // Keeps the 429 and 503 retries fast; retriesWaitAndDouble sets its own pause.
    pubmed::setFirstRetryPause(ShortRetryPause);
    server = std::make_unique<FakeEUtilities>();
    QVERIFY(server->start());
    pubmed::setBaseUrl(server->baseUrl());
    // These four PMIDs are known to the server in every test; tests add more where they need them.
    server->addArticles({"123", "456", "789", "999"});
    panels = std::make_unique<ScriptedPanelsScope>();
    cache = std::make_unique<QTemporaryDir>();
}

void TestEUtilities::cleanup()
{
    // Released in reverse order of init: the cache and panels first, the manager after the server
    // it talked to, the settings home last.
    cache.reset();
    panels.reset();
    server.reset();
    manager.reset();
    home.reset();
}

void TestEUtilities::listFetchedIntoFiles_data()
{
    QTest::addColumn<Layout>("layout");
    QTest::newRow("compact reply") << Layout::Compact;
    QTest::newRow("indented reply") << Layout::Indented;
}

void TestEUtilities::listFetchedIntoFiles()
{
    QFETCH(Layout, layout);
    server->setLayout(layout);
    const QString cached = cache->path() + "/456.xml";
    // An empty 456.xml counts as cached: its existence alone keeps 456 out of the requests.
    QFile(cached).open(QIODevice::WriteOnly);

    const auto answer = saveFiles({"123", "456", "789"}, cache->path());
    QCOMPARE(answer.calls, 1);
    QVERIFY(answer.clientGone);
    QVERIFY(!answer.duringCall);
    QVERIFY(answer.value);
    // The cached PMID comes first, then the fetched ones in reply order.
    QCOMPARE(answer.value->success, (QStringList{"456", "123", "789"}));
    QCOMPARE(answer.value->fail, QStringList());
    QCOMPARE(answer.value->PDFDirectory, PDFs);

    // One search for the missing two, one fetch, both past any cache.
    QCOMPARE(server->requests().size(), 2);
    const auto search = server->requests().at(0);
    const auto fetch = server->requests().at(1);
    QCOMPARE(search.method, QByteArray("GET"));
    // The term holds only the two uncached PMIDs, each with a leading plus and joined by OR,
    // brackets percent-encoded.
    QCOMPARE(search.target, searchTarget("+123%5BUID%5D+OR+789%5BUID%5D"));
    // The fetch names the query key and WebEnv that the search answered with.
    QCOMPARE(fetch.target,
             "/entrez/eutils/efetch.fcgi?rettype=XML&retmode=text&db=Pubmed&query_key=1&WebEnv=" +
                 server->webEnvToken().toUtf8() + "&tool=olvane");
    QCOMPARE(search.header("Cache-Control"), QByteArray("no-cache"));
    QCOMPARE(fetch.header("Cache-Control"), QByteArray("no-cache"));

    QCOMPARE(filesIn(cache->path()), xmlNames({"123", "456", "789"}));
    QCOMPARE(readAll(cached), QByteArray()); // the cached file is left alone
    for (const QString pmid : {"123", "789"}) {
        QCOMPARE(readAll(cache->path() + "/" + pmid + ".xml"), expectedArticleFile(pmid, layout));
        verifyReadsAs(cache->path(), pmid);
    }
    QVERIFY(scripted().alerts.isEmpty());
}

void TestEUtilities::cacheAnswersDuringCall_data()
{
    QTest::addColumn<QStringList>("pmids");
    QTest::addColumn<QStringList>("cached");
    QTest::newRow("list, all cached") << QStringList{"789", "123"} << QStringList{"123", "789"};
    QTest::newRow("empty list") << QStringList{} << QStringList{};
    QTest::newRow("single, cached") << QStringList{"123"} << QStringList{"123"};
}

void TestEUtilities::cacheAnswersDuringCall()
{
    QFETCH(QStringList, pmids);
    QFETCH(QStringList, cached);
    for (const QString& pmid : cached)
        QFile(cache->path() + "/" + pmid + ".xml").open(QIODevice::WriteOnly);

    // The data tag chooses the single-article call for the "single" row; the other rows use the
    // list call.
    if (QByteArray(QTest::currentDataTag()).startsWith("single")) {
        const auto answer = saveFile(pmids.first(), cache->path());
        QVERIFY(answer.duringCall && answer.clientGone);
        QCOMPARE(answer.calls, 1);
        // A cached single article is answered with its PDF path, built from PDFs and the PMID.
        QCOMPARE(answer.value, std::optional<QString>("/papers/123.pdf"));
    } else {
        const auto answer = saveFiles(pmids, cache->path());
        QVERIFY(answer.duringCall && answer.clientGone);
        QCOMPARE(answer.calls, 1);
        QVERIFY(answer.value);
        // The success list keeps the order the PMIDs were asked in.
        QCOMPARE(answer.value->success, pmids);
        QCOMPARE(answer.value->fail, QStringList());
        QCOMPARE(answer.value->PDFDirectory, PDFs);
    }
    // No row reaches the server: cached and empty requests are answered before any search.
    QCOMPARE(server->requests().size(), 0);
}

void TestEUtilities::singleArticleFetched()
{
    const auto answer = saveFile("456", cache->path());
    QCOMPARE(answer.calls, 1);
    QVERIFY(answer.clientGone);
    QCOMPARE(answer.value, std::optional<QString>("/papers/456.pdf"));
    QCOMPARE(server->searches().size(), 1);
    // Unlike the list search, the single search has no plus before the PMID.
    QCOMPARE(server->searches().first().target, searchTarget("456%5BUID%5D"));
    // The reply is kept exactly as received.
    QCOMPARE(filesIn(cache->path()), xmlNames({"456"}));
    QCOMPARE(readAll(cache->path() + "/456.xml"),
             FakeEUtilities::makeFetchReply({"456"}, Layout::Compact));
}

void TestEUtilities::termsOnTheWire_data()
{
    QTest::addColumn<QString>("term");
    QTest::addColumn<QByteArray>("onTheWire");
    QTest::addColumn<QString>("count"); // empty: no match
    QTest::newRow("two PMIDs") << "+123[UID]+OR+789[UID]"
                               << QByteArray("+123%5BUID%5D+OR+789%5BUID%5D") << "2";
    QTest::newRow("blanks and quotes")
        << "\"cell cycle\" AND 999[UID]" << QByteArray("%22cell%20cycle%22%20AND%20999%5BUID%5D")
        << "1";
    QTest::newRow("non-ASCII") << QString::fromUtf8("Müller α-synuclein")
                               << QByteArray("M%C3%BCller%20%CE%B1-synuclein") << "";
    // Characters that carry meaning in a query are sent as given; the rows show only blanks,
    // quotes, percent, number sign, brackets and non-ASCII being encoded.
    QTest::newRow("separators kept") << "a+b&c=d?e/f:g" << QByteArray("a+b&c=d?e/f:g") << "";
    QTest::newRow("percent and number sign") << "50% #1" << QByteArray("50%25%20%231") << "";
}

void TestEUtilities::termsOnTheWire()
{
    QFETCH(QString, term);
    QFETCH(QByteArray, onTheWire);
    QFETCH(QString, count);
    const auto answer = run<SearchResult>([&](pubmed* client, QObject* owner, auto receiver) {
        client->fetchInfo(term, owner, receiver);
    });
    QCOMPARE(answer.calls, 1);
    QVERIFY(answer.clientGone);
    QCOMPARE(server->requests().size(), 1);
    QCOMPARE(server->requests().first().target, searchTarget(onTheWire));
    // An empty count column means the server matched nothing, and then the receiver gets no value.
    QCOMPARE(answer.value.has_value(), !count.isEmpty());
    if (answer.value) {
        QCOMPARE(answer.value->Count, count);
        QCOMPARE(answer.value->QueryKey, QString("1"));
        QCOMPARE(answer.value->WebEnv, server->webEnvToken());
    }
}

void TestEUtilities::searchThenFetchOnOneClient()
{
    // The search panel's way: the fetch step started from the search step's
    // receiver, on the same client, which stays until the fetch has answered.
    server->setLayout(Layout::Indented);
    QObject panel;
    QPointer<pubmed> client = new pubmed;
    std::optional<QByteArray> body;
    int searchCalls = 0, fetchCalls = 0;
    client->fetchInfo("123[UID] OR 789[UID]", &panel, [&](std::optional<SearchResult> result) {
        ++searchCalls;
        QVERIFY(result);
        // The fetch starts inside the search receiver, on the same client, so the client must stay
        // alive until the fetch has answered too.
        client->fetchResultForQueryKey(result->QueryKey, result->WebEnv, &panel,
                                       [&](std::optional<QByteArray> reply) {
                                           ++fetchCalls;
                                           body = reply;
                                       });
    });
    QVERIFY(QTest::qWaitFor([&] { return client.isNull(); }, 30000));
    QCOMPARE(searchCalls, 1);
    QCOMPARE(fetchCalls, 1);
    // The fetch receiver gets the reply unchanged, byte for byte.
    QCOMPARE(body, std::optional(FakeEUtilities::makeFetchReply({"123", "789"}, Layout::Indented)));

    // Without a key nothing is sent, and the receiver hears so at once.
    const auto noKey = run<QByteArray>([](pubmed* fresh, QObject* owner, auto receiver) {
        fresh->fetchResultForQueryKey(QString(), "MCID_1", owner, receiver);
    });
    QVERIFY(noKey.duringCall && noKey.clientGone);
    QCOMPARE(noKey.calls, 1);
    QVERIFY(!noKey.value);
    // Still two requests from the first part: the call without a key sent nothing.
    QCOMPARE(server->requests().size(), 2);
}

namespace {

// The expected outcome of one list download; the defaults describe a clean run with one search and
// one fetch and nothing failed.
struct ListCase
{
    Rules rules = {};
    QStringList requested = {"123", "456", "789"};
    bool shortTimeouts = false;
    bool record = true; // false: the receiver gets no value
    QStringList success = {};
    QStringList fail = {};
    int alerts = 0;
    // Expected numbers of search and fetch requests for one pass.
    int searches = 1;
    int fetches = 1;
};

Rule always(Endpoint endpoint, Misbehaviour misbehaviour)
{
    // A times value of -1 applies the rule to every matching request.
    return Rule{endpoint, misbehaviour, -1, {}, {}, false};
}

Rule once(Endpoint endpoint, Misbehaviour misbehaviour)
{
    // A times value of 1 applies the rule to the first matching request only.
    return Rule{endpoint, misbehaviour, 1, {}, {}, false};
}

} // namespace

Q_DECLARE_METATYPE(ListCase)

void TestEUtilities::listAgainstMisbehavingServer_data()
{
    // Requested: 123, 456, 789; all known to the server unless a rule says otherwise.
    const QStringList all{"123", "456", "789"};
    QTest::addColumn<ListCase>("c");

    // Each way of not answering, on each step: the network alert and no
    // record, so that no PMID is taken for one PubMed does not know.
    // 429 and 503 are tried three more times, a reply that is no article set
    // once more from the top (search and fetch again); a dropped connection
    // is re-sent by Qt itself.
    struct Failure
    {
        const char* name;
        Misbehaviour misbehaviour;
        int searchTries; // requests made when the search step misbehaves
        int fetchTries;  // and when the fetch step does
        // Searches made when the fetch step misbehaves: two where the whole operation starts again
        // from the search.
        int searchesWhenFetchFails;
    };
    for (const Failure& f :
         std::initializer_list<Failure>{{"redirect", Misbehaviour::Redirect, 1, 1, 1},
                                        {"not XML", Misbehaviour::NotXml, 1, 2, 2},
                                        {"HTTP 500", Misbehaviour::Status500, 1, 1, 1},
                                        {"HTTP 429", Misbehaviour::Status429, 4, 4, 1},
                                        {"HTTP 503", Misbehaviour::Status503, 4, 4, 1},
                                        {"cut off", Misbehaviour::CutOff, 1, 1, 1},
                                        {"dropped", Misbehaviour::Drop, 1, 1, 1},
                                        {"never answers", Misbehaviour::NeverAnswer, 1, 1, 1}}) {
        // Only a server that never answers needs the short timeout; every other failure ends on
        // its own.
        const bool timesOut = f.misbehaviour == Misbehaviour::NeverAnswer;
        // A failing search ends the operation before any fetch.
        QTest::addRow("search: %s", f.name)
            << ListCase{.rules = {always(Endpoint::Search, f.misbehaviour)},
                        .shortTimeouts = timesOut,
                        .record = false,
                        .alerts = 1,
                        .searches = f.searchTries,
                        .fetches = 0};
        QTest::addRow("fetch: %s", f.name)
            << ListCase{.rules = {always(Endpoint::Fetch, f.misbehaviour)},
                        .shortTimeouts = timesOut,
                        .record = false,
                        .alerts = 1,
                        .searches = f.searchesWhenFetchFails,
                        .fetches = f.fetchTries};
    }
    // The server does not know these PMIDs: the search matches nothing, so no fetch is made and
    // both are reported failed, with no alert.
    QTest::newRow("search: nothing matches")
        << ListCase{.requested = {"1", "2"}, .fail = {"1", "2"}, .fetches = 0};

    // Passing trouble: answered in the end, without an alert.
    QTest::newRow("fetch: not XML once, then fine")
        << ListCase{.rules = {once(Endpoint::Fetch, Misbehaviour::NotXml)},
                    .success = all,
                    .searches = 2,
                    .fetches = 2};
    // Three 429 answers and then a good one make four searches, within the three retries.
    QTest::newRow("search: 429 three times, then fine")
        << ListCase{.rules = {Rule{Endpoint::Search, Misbehaviour::Status429, 3, {}, {}, false}},
                    .success = all,
                    .searches = 4};
    QTest::newRow("fetch: 503 three times, then fine")
        << ListCase{.rules = {Rule{Endpoint::Fetch, Misbehaviour::Status503, 3, {}, {}, false}},
                    .success = all,
                    .fetches = 4};
    // Two rules for the same step are used up in turn, so the third fetch succeeds.
    QTest::newRow("fetch: 429 then 503, then fine")
        << ListCase{.rules = {once(Endpoint::Fetch, Misbehaviour::Status429),
                              once(Endpoint::Fetch, Misbehaviour::Status503)},
                    .success = all,
                    .fetches = 3};

    // Replies that parse but do not hold what was asked for.
    QTest::newRow("fetch: one article missing")
        << ListCase{.rules = {Rule{Endpoint::Fetch, Misbehaviour::None, 1, {"456"}, {}, false}},
                    .success = {"123", "789"},
                    .fail = {"456"}};
    QTest::newRow("fetch: an article nobody asked for")
        << ListCase{.rules = {Rule{Endpoint::Fetch, Misbehaviour::None, 1, {}, {"999"}, false}},
                    .success = {"123", "456", "789", "999"}};
    // A book chapter is an article: written and listed in reply order.
    QTest::newRow("fetch: a book article in the set")
        << ListCase{.rules = {Rule{Endpoint::Fetch, Misbehaviour::None, 1, {}, {}, true}},
                    .success = {"123", "20301295", "456", "789"}};
}

void TestEUtilities::listAgainstMisbehavingServer()
{
    QFETCH(ListCase, c);
    // The short timeout goes to the step of the first rule, the one that never answers.
    if (c.shortTimeouts)
        shortenTimeoutOf(c.rules.first().endpoint);
    for (const Rule& rule : c.rules)
        server->addRule(rule);

    // Each case runs once per reply layout; counts are taken as differences, so each pass is
    // measured on its own.
    for (const Layout layout : {Layout::Compact, Layout::Indented}) {
        server->setLayout(layout);
        QTemporaryDir folder;
        const int searchesBefore = server->searches().size();
        const int fetchesBefore = server->fetches().size();
        const int alertsBefore = scripted().alerts.size();

        const auto answer = saveFiles(c.requested, folder.path());
        QCOMPARE(answer.calls, 1);
        QVERIFY(answer.clientGone);
        // Without a record, success and fail are not checked, since no value arrived.
        QCOMPARE(answer.value.has_value(), c.record);
        if (c.record) {
            QCOMPARE(answer.value->success, c.success);
            QCOMPARE(answer.value->fail, c.fail);
            QCOMPARE(answer.value->PDFDirectory, PDFs);
        }
        QCOMPARE(scripted().alerts.size() - alertsBefore, c.alerts);
        if (c.alerts)
            verifyNetworkAlert(scripted().alerts.last());
        // Files exist exactly for the PMIDs reported as success.
        QCOMPARE(filesIn(folder.path()), xmlNames(c.success));
        for (const QString& pmid : c.success) {
            if (pmid == u"20301295") { // the book article of FakeEUtilities
                verifyReadsAs(folder.path(), pmid);
                continue;
            }
            QCOMPARE(readAll(folder.path() + "/" + pmid + ".xml"),
                     expectedArticleFile(pmid, layout));
        }
        // Qt re-sends a request once when the connection closes before any reply.
        const int searchesMade = server->searches().size() - searchesBefore;
        const int fetchesMade = server->fetches().size() - fetchesBefore;
        // For dropped rows only a lower bound holds, as Qt's own re-send adds requests the client
        // did not make.
        if (QByteArray(QTest::currentDataTag()).endsWith("dropped")) {
            QVERIFY(searchesMade >= c.searches && fetchesMade >= c.fetches);
        } else {
            QCOMPARE(searchesMade, c.searches);
            QCOMPARE(fetchesMade, c.fetches);
        }
        // Rules for a number of requests are spent after the first layout.
        if (!c.rules.isEmpty() && c.rules.first().times > 0)
            break;
    }
}

namespace {

// The expected outcome of one single-article download; found means that the receiver got the PDF
// path.
struct SingleCase
{
    Rules rules = {};
    QString pmid = QStringLiteral("123");
    bool shortTimeouts = false;
    bool found = false;
    int alerts = 0;
    int searches = 1;
    int fetches = 1;
};

} // namespace

Q_DECLARE_METATYPE(SingleCase)

void TestEUtilities::singleAgainstMisbehavingServer_data()
{
    QTest::addColumn<SingleCase>("c");
    // A count of 0 answers the search, so no fetch follows and no alert is shown.
    QTest::newRow("unknown PMID: Count 0") << SingleCase{.pmid = "555", .fetches = 0};
    QTest::newRow("search redirected") << SingleCase{
        .rules = {always(Endpoint::Search, Misbehaviour::Redirect)}, .alerts = 1, .fetches = 0};
    QTest::newRow("search never answers")
        << SingleCase{.rules = {always(Endpoint::Search, Misbehaviour::NeverAnswer)},
                      .shortTimeouts = true,
                      .alerts = 1,
                      .fetches = 0};
    // A reply that is no article set starts the operation again from the search, once.
    QTest::newRow("fetch rejected once, then fine")
        << SingleCase{.rules = {once(Endpoint::Fetch, Misbehaviour::NotXml)},
                      .found = true,
                      .searches = 2,
                      .fetches = 2};
    // A second rejection gives up with the alert after two searches and two fetches.
    QTest::newRow("fetch rejected twice")
        << SingleCase{.rules = {always(Endpoint::Fetch, Misbehaviour::NotXml)},
                      .alerts = 1,
                      .searches = 2,
                      .fetches = 2};
    QTest::newRow("fetch: HTTP 500")
        << SingleCase{.rules = {always(Endpoint::Fetch, Misbehaviour::Status500)}, .alerts = 1};
    // A 503 answer is retried, costing one more search and no alert.
    QTest::newRow("search: 503 once, then fine") << SingleCase{
        .rules = {once(Endpoint::Search, Misbehaviour::Status503)}, .found = true, .searches = 2};
    QTest::newRow("fetch cut off")
        << SingleCase{.rules = {always(Endpoint::Fetch, Misbehaviour::CutOff)}, .alerts = 1};
    // Regression: an empty set was written as the article's file and reported found.
    QTest::newRow("fetch: empty set")
        << SingleCase{.rules = {Rule{Endpoint::Fetch, Misbehaviour::None, 1, {"123"}, {}, false}}};
    // Other articles beside the one asked for still let it count as found.
    QTest::newRow("fetch: another article besides") << SingleCase{
        .rules = {Rule{Endpoint::Fetch, Misbehaviour::None, 1, {}, {"999"}, true}}, .found = true};
    // Regression: a PMID with a slash named a file outside the cache folder.
    QTest::newRow("PMID that is no file name")
        << SingleCase{.pmid = "../123", .searches = 0, .fetches = 0};
}

void TestEUtilities::singleAgainstMisbehavingServer()
{
    QFETCH(SingleCase, c);
    if (c.shortTimeouts)
        shortenTimeoutOf(c.rules.first().endpoint);
    for (const Rule& rule : c.rules)
        server->addRule(rule);
    // One level down, so that a file escaping the folder would still be seen.
    const QString folder = cache->path() + "/xml";
    QVERIFY(QDir().mkpath(folder));

    const auto answer = saveFile(c.pmid, folder);
    QCOMPARE(answer.calls, 1);
    QVERIFY(answer.clientGone);
    QCOMPARE(answer.value.has_value(), c.found);
    QCOMPARE(scripted().alerts.size(), c.alerts);
    QCOMPARE(server->searches().size(), c.searches);
    QCOMPARE(server->fetches().size(), c.fetches);
    // Nothing may appear in the parent folder, which a name with "../" would reach.
    QCOMPARE(filesIn(cache->path()), QStringList());
    if (c.found) {
        QCOMPARE(*answer.value, "/papers/" + c.pmid + ".pdf");
        QCOMPARE(filesIn(folder), xmlNames({c.pmid}));
        verifyReadsAs(folder, c.pmid);
    } else {
        QCOMPARE(filesIn(folder), QStringList());
    }
}

void TestEUtilities::networkFailureAlert()
{
    const QUrl closed = server->baseUrl();
    server.reset(); // nobody listens there any more
    pubmed::setBaseUrl(closed);

    // The user has dismissed the alert by the time the receiver hears of the failure.
    int alertsSeenBySearch = -1, alertsSeenByFetch = -1;
    const auto search = run<SearchResult>([&](pubmed* client, QObject* owner, auto receiver) {
        // The wrapper records how many alerts exist when the failure reaches the receiver, then
        // passes the result on to run's receiver.
        client->fetchInfo("123[UID]", owner, [&, receiver](std::optional<SearchResult> result) {
            alertsSeenBySearch = scripted().alerts.size();
            receiver(std::move(result));
        });
    });
    QCOMPARE(search.calls, 1);
    QVERIFY(!search.value);
    // One alert already: the alert is shown before the receiver is told.
    QCOMPARE(alertsSeenBySearch, 1);

    const auto fetch = run<QByteArray>([&](pubmed* client, QObject* owner, auto receiver) {
        client->fetchResultForQueryKey("1", "MCID_1", owner,
                                       [&, receiver](std::optional<QByteArray> reply) {
                                           alertsSeenByFetch = scripted().alerts.size();
                                           receiver(std::move(reply));
                                       });
    });
    QCOMPARE(fetch.calls, 1);
    QVERIFY(!fetch.value);
    // Two: the fetch shows an alert of its own after the search's.
    QCOMPARE(alertsSeenByFetch, 2);

    QCOMPARE(scripted().alerts.size(), 2);
    verifyNetworkAlert(scripted().alerts.at(0));
    verifyNetworkAlert(scripted().alerts.at(1));
}

void TestEUtilities::retriesWaitAndDouble()
{
    // 1 s, 2 s, 4 s between the tries, on a timer: the event loop runs on.
    pubmed::setFirstRetryPause(1s);
    // Three 503 answers, so four fetches with three pauses between them.
    server->addRule(Rule{Endpoint::Fetch, Misbehaviour::Status503, 3, {}, {}, false});
    int ticks = 0;
    QTimer ticker;
    // The ticker counts event-loop turns during the pauses; about seven seconds of waiting at 100
    // ms per tick gives far more than the ten required, which would not happen if the pauses
    // blocked the loop.
    connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(100);

    const auto answer = saveFiles({"123"}, cache->path());
    QVERIFY(answer.value);
    QCOMPARE(answer.value->success, QStringList{"123"});
    QVERIFY(scripted().alerts.isEmpty());
    const auto fetches = server->fetches();
    QCOMPARE(fetches.size(), 4);
    // Each try follows the answer to the one before, so load can only widen the gaps.
    for (int i = 1; i < fetches.size(); ++i)
        QVERIFY2(fetches[i].arrivedMs - fetches[i - 1].arrivedMs >= 1000 << (i - 1),
                 qPrintable(QString::number(fetches[i].arrivedMs - fetches[i - 1].arrivedMs)));
    QVERIFY2(ticks >= 10, qPrintable(QString::number(ticks)));
}

void TestEUtilities::identityOnTheWire_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("apiKey");
    QTest::addColumn<QByteArray>("query");
    // The tool parameter is sent in every row; email and api_key follow only when set and not
    // blank, percent-encoded.
    QTest::newRow("neither set") << QString() << QString() << QByteArray("tool=olvane");
    QTest::newRow("e-mail") << "reader+lab@example.org" << QString()
                            << QByteArray("tool=olvane&email=reader%2Blab%40example.org");
    QTest::newRow("API key") << QString() << "0123abcdef"
                             << QByteArray("tool=olvane&api_key=0123abcdef");
    QTest::newRow("both, with characters to escape")
        << QString::fromUtf8("jörg@uni.example") << "k&y=1 2"
        << QByteArray("tool=olvane&email=j%C3%B6rg%40uni.example&api_key=k%26y%3D1%202");
    // Blank values are written to the settings but not sent.
    QTest::newRow("blank values") << "  "
                                  << "" << QByteArray("tool=olvane");
}

void TestEUtilities::identityOnTheWire()
{
    QFETCH(QString, email);
    QFETCH(QString, apiKey);
    QFETCH(QByteArray, query);
    // A null column leaves the setting untouched instead of writing it empty.
    if (!email.isNull())
        Settings::pubmedEmail.write(email);
    if (!apiKey.isNull())
        Settings::pubmedAPIKey.write(apiKey);

    const auto answer = saveFiles({"123"}, cache->path());
    QVERIFY(answer.value);
    QCOMPARE(answer.value->success, QStringList{"123"});
    QCOMPARE(server->requests().size(), 2);
    // The identity sits between usehistory and term in the search, and at the end of the fetch.
    QCOMPARE(server->searches().first().target,
             "/entrez/eutils/esearch.fcgi?db=Pubmed&retmax=1&usehistory=y&" + query +
                 "&term=+123%5BUID%5D");
    QCOMPARE(server->fetches().first().target,
             "/entrez/eutils/efetch.fcgi?rettype=XML&retmode=text&db=Pubmed&query_key=1&WebEnv=" +
                 server->webEnvToken().toUtf8() + "&" + query);
}

void TestEUtilities::requestsSpaced_data()
{
    QTest::addColumn<bool>("withKey");
    QTest::addColumn<int>("clients");
    QTest::addColumn<int>("rateLimited"); // requests answered 429 first
    QTest::addColumn<int>("perSecond");
    // Seven clients without a key against three per second; the second row adds four 429 answers
    // whose retries must fit the same limit; with a key, twenty-two clients against ten per
    // second.
    QTest::newRow("no key") << false << 7 << 0 << 3;
    QTest::newRow("no key, retries count too") << false << 3 << 4 << 3;
    QTest::newRow("API key") << true << 22 << 0 << 10;
}

void TestEUtilities::requestsSpaced()
{
    QFETCH(bool, withKey);
    QFETCH(int, clients);
    QFETCH(int, rateLimited);
    QFETCH(int, perSecond);
    if (withKey)
        Settings::pubmedAPIKey.write(QStringLiteral("0123abcdef"));
    // The import's own pause plays no part: the limit holds without it.
    UserDefaults::standard().setInteger(0, "waitTimeForPubmed");
    if (rateLimited)
        server->addRule(
            Rule{Endpoint::Search, Misbehaviour::Status429, rateLimited, {}, {}, false});

    // Independent searches, all started at once, as several windows might.
    QObject windows;
    int answered = 0;
    for (int i = 0; i < clients; ++i)
        (new pubmed)->fetchInfo("123[UID]", &windows, [&](std::optional<SearchResult>) {
            ++answered;
        });
    QVERIFY(QTest::qWaitFor([&] { return answered == clients; }, 60000));
    QVERIFY(scripted().alerts.isEmpty());

    const auto requests = server->requests();
    // Each 429 answer costs one more request.
    QCOMPARE(requests.size(), clients + rateLimited);
    QList<qint64> arrivals;
    for (const auto& request : requests)
        arrivals.append(request.arrivedMs);
    std::sort(arrivals.begin(), arrivals.end());
    // No second holds more than `perSecond` of them.
    for (qsizetype i = 0; i + perSecond < arrivals.size(); ++i)
        QVERIFY2(arrivals[i + perSecond] - arrivals[i] >= 1000,
                 qPrintable(QStringLiteral("requests %1 and %2 arrived %3 ms apart")
                                .arg(i)
                                .arg(i + perSecond)
                                .arg(arrivals[i + perSecond] - arrivals[i])));
}

void TestEUtilities::progressTextsGrow()
{
    QStringList pmids;
    // Forty PMIDs, 1001 to 1040, make a reply long enough to arrive in several pieces.
    for (int i = 1; i <= 40; ++i)
        pmids << QString::number(1000 + i);
    server->addArticles(pmids);
    // Trickle makes the fetch reply arrive in small pieces, so several progress texts follow one
    // another.
    server->addRule(once(Endpoint::Fetch, Misbehaviour::Trickle));

    QStringList texts;
    const auto answer = run<MultiArticleResult>(
        [&](pubmed* client, QObject* owner, auto receiver) {
            client->saveXMLFiles(pmids, cache->path(), PDFs, owner, receiver);
        },
        [&](pubmed* client) {
            // The status callback has to be set before the operation starts, which is why it goes
            // in run's setUp.
            client->setStatusTextField([&](const QString& text) { texts << text; });
        });
    QCOMPARE(answer.calls, 1);
    QVERIFY(answer.value);
    QCOMPARE(answer.value->success, pmids);

    static const QRegularExpression format("^Downloading data: (\\d+) bytes$");
    QVERIFY2(texts.size() > 2, qPrintable(texts.join('|')));
    qint64 previous = 0;
    for (const QString& text : texts) {
        const QRegularExpressionMatch match = format.match(text);
        QVERIFY2(match.hasMatch(), qPrintable(text));
        // Each text must report strictly more bytes than the one before.
        QVERIFY(match.captured(1).toLongLong() > previous);
        previous = match.captured(1).toLongLong();
    }
    // The last total is the whole fetch reply; the search step reports nothing.
    QCOMPARE(previous, FakeEUtilities::makeFetchReply(pmids, Layout::Compact).size());
}

void TestEUtilities::authentication_data()
{
    QTest::addColumn<QList<std::optional<Credentials>>>("answers");
    QTest::addColumn<int>("prompts");
    QTest::addColumn<bool>("fetched");
    const Credentials right{"reader", "s3cret"};
    const Credentials wrong{"reader", "guess"};
    // One prompt serves both steps: the credential is kept for the session.
    QTest::newRow("right password") << QList<std::optional<Credentials>>{right} << 1 << true;
    QTest::newRow("wrong, then right")
        << QList<std::optional<Credentials>>{wrong, right} << 2 << true;
    QTest::newRow("cancelled") << QList<std::optional<Credentials>>{std::nullopt} << 1 << false;
    // Prompting stops after three wrong answers; the right answer queued fourth is never used.
    QTest::newRow("wrong three times")
        << QList<std::optional<Credentials>>{wrong, Credentials{"reader", "guess2"}, wrong, right}
        << 3 << false;
}

void TestEUtilities::authentication()
{
    QFETCH(QList<std::optional<Credentials>>, answers);
    QFETCH(int, prompts);
    QFETCH(bool, fetched);
    server->requireBasicAuth("reader", "s3cret", "PubMed mirror");
    for (const auto& answer : answers)
        scripted().authAnswers.enqueue(answer);

    const auto answer = saveFiles({"123", "456"}, cache->path());
    QCOMPARE(answer.calls, 1);
    QVERIFY(answer.clientGone);
    QCOMPARE(scripted().authPanels.size(), prompts);
    for (const AuthRequest& request : scripted().authPanels) {
        QCOMPARE(request.realm, QString("PubMed mirror"));
        // The host is the loopback address the fake server listens on.
        QCOMPARE(request.host, QString("127.0.0.1"));
    }
    QCOMPARE(answer.value.has_value(), fetched);
    if (fetched) {
        QCOMPARE(answer.value->success, (QStringList{"123", "456"}));
        QCOMPARE(filesIn(cache->path()), xmlNames({"123", "456"}));
        QVERIFY(scripted().alerts.isEmpty());
    } else {
        // Refused authentication fails the search like a network failure.
        QCOMPARE(server->fetches().size(), 0);
        QCOMPARE(filesIn(cache->path()), QStringList());
        QCOMPARE(scripted().alerts.size(), 1);
        verifyNetworkAlert(scripted().alerts.first());
    }
}

namespace {

// A forwarding HTTP proxy on 127.0.0.1 that wants Basic credentials: without
// the right ones it answers 407, with them it relays the request to `target`.
class CredentialProxy final : public QObject
{
public:
    // The expected header value is built once: "Basic " followed by the base64 of user:password.
    CredentialProxy(const QUrl& target, const QByteArray& user, const QByteArray& password)
        : target(target), expected("Basic " + QByteArray(user + ':' + password).toBase64())
    {
        // Each accepted socket is read through read(), which buffers until the request header is
        // complete.
        connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* client = server.nextPendingConnection())
                connect(client, &QTcpSocket::readyRead, this, [this, client] { read(client); });
        });
    }
    // Port 0 lets the system choose a free port, which port() reads back.
    bool start() { return server.listen(QHostAddress::LocalHost, 0); }
    quint16 port() const { return server.serverPort(); }

    QList<QByteArray> credentialsSeen; // Proxy-Authorization of each request
    // Requests passed on, counted when the upstream connection opens.
    int relayed = 0;

private:
    void read(QTcpSocket* client)
    {
        // One buffer per socket, since a request header can arrive in several pieces.
        QByteArray& buffer = pending[client];
        buffer += client->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        // The header is not complete yet, so it waits for more data.
        if (end < 0)
            return;
        // The lines are split on LF; the CR left at each line end is removed by trimmed() when the
        // header value is taken.
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        // Dropped once the header is complete; the proxy reads no request body.
        pending.remove(client);
        QByteArray authorization;
        for (const QByteArray& line : lines)
            if (line.toLower().startsWith("proxy-authorization:"))
                authorization = line.mid(line.indexOf(':') + 1).trimmed();
        // Recorded even when empty, so credentialsSeen has one entry per request.
        credentialsSeen.append(authorization);
        // A wrong or absent header gets a 407 with the realm and a closed connection, which makes
        // the client prompt for credentials.
        if (authorization != expected) {
            client->write("HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: "
                          "Basic realm=\"Campus proxy\"\r\nContent-Length: 0\r\nConnection: "
                          "close\r\n\r\n");
            client->disconnectFromHost();
            return;
        }
        // "GET http://host/path?query HTTP/1.1": the server gets the path and query.
        const QUrl asked(QString::fromLatin1(lines.first().split(' ').value(1)));
        // The upstream socket is a child of the client socket, so it goes when the client socket
        // does.
        auto* upstream = new QTcpSocket(client);
        connect(upstream, &QTcpSocket::connected, upstream, [=, this] {
            ++relayed;
            // Relays only the path and query, with Host set to the real server instead of the name
            // the client asked for.
            upstream->write("GET " + asked.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority) +
                            " HTTP/1.1\r\nHost: " + target.authority().toLatin1() +
                            "\r\nConnection: close\r\n\r\n");
        });
        connect(upstream, &QTcpSocket::readyRead, upstream,
                [=] { client->write(upstream->readAll()); });
        // The slot's context is the client socket, so it is dropped if that socket is gone.
        connect(upstream, &QTcpSocket::disconnected, client, [=] {
            client->write(upstream->readAll());
            client->disconnectFromHost();
        });
        upstream->connectToHost(target.host(), quint16(target.port()));
    }

    QTcpServer server;
    QUrl target;
    QByteArray expected;
    // Partial headers per socket, removed once a header is complete.
    QHash<QTcpSocket*, QByteArray> pending;
};

} // namespace

void TestEUtilities::proxyAsksForCredentials_data()
{
    QTest::addColumn<QList<std::optional<Credentials>>>("answers");
    QTest::addColumn<bool>("fetched");
    const Credentials right{"student", "pr0xy"};
    QTest::newRow("right credentials") << QList<std::optional<Credentials>>{right} << true;
    QTest::newRow("wrong, then right")
        << QList<std::optional<Credentials>>{Credentials{"student", "guess"}, right} << true;
    QTest::newRow("declined") << QList<std::optional<Credentials>>{std::nullopt} << false;
}

void TestEUtilities::proxyAsksForCredentials()
{
    QFETCH(QList<std::optional<Credentials>>, answers);
    QFETCH(bool, fetched);
    // The proxy relays to the fake server's real address.
    CredentialProxy proxy(server->baseUrl(), "student", "pr0xy");
    QVERIFY(proxy.start());
    for (const auto& answer : answers)
        scripted().authAnswers.enqueue(answer);

    // The system's setting, as a shell gives it; the client's own manager
    // must pick it up. A loopback host would bypass any proxy, so the
    // service is named by a host only the proxy reaches.
    const QByteArray before = qgetenv("http_proxy");
    // Points the environment's HTTP proxy at the local proxy.
    qputenv("http_proxy", "http://127.0.0.1:" + QByteArray::number(proxy.port()));
    QNetworkProxyFactory::setUseSystemConfiguration(false); // the client turns it on
    // With no manager set, the client creates its own, which picks up the proxy setting.
    pubmed::setNetworkAccessManager(nullptr);
    // Runs at scope exit, whatever the outcome, so that neither the environment nor the manager
    // carries over to later tests.
    const auto restore = qScopeGuard([&] {
        delete pubmed::networkAccessManager(); // and the credentials it kept
        QNetworkProxyFactory::setUseSystemConfiguration(false);
        if (before.isNull())
            qunsetenv("http_proxy");
        else
            qputenv("http_proxy", before);
    });
    pubmed::setBaseUrl(QUrl("http://eutils.invalid/entrez/eutils"));

    const auto answer = saveFiles({"123", "456"}, cache->path());
    QCOMPARE(answer.calls, 1);
    // One prompt per queued answer: the declined row stops after the first.
    QCOMPARE(scripted().authPanels.size(), answers.size());
    for (const AuthRequest& request : scripted().authPanels) {
        QCOMPARE(request.realm, QString("Campus proxy"));
        QCOMPARE(request.host, QString("127.0.0.1"));
    }
    QCOMPARE(answer.value.has_value(), fetched);
    if (fetched) {
        QCOMPARE(answer.value->success, (QStringList{"123", "456"}));
        QCOMPARE(filesIn(cache->path()), xmlNames({"123", "456"}));
        // Both steps went through the proxy, with what the user typed.
        QCOMPARE(proxy.relayed, 2);
        QCOMPARE(proxy.credentialsSeen.last(), "Basic " + QByteArray("student:pr0xy").toBase64());
        QVERIFY(scripted().alerts.isEmpty());
    } else {
        QCOMPARE(proxy.relayed, 0);
        // Declining stops everything at the proxy: the server sees no request at all.
        QCOMPARE(server->requests().size(), 0);
        QCOMPARE(scripted().alerts.size(), 1);
        verifyNetworkAlert(scripted().alerts.first());
    }
}

void TestEUtilities::deletingClientAbortsRequest()
{
    server->addRule(always(Endpoint::Search, Misbehaviour::NeverAnswer));
    int calls = 0;
    auto* owner = new QObject;
    // The client is a child of owner, so deleting owner deletes the client too.
    QPointer<pubmed> client = new pubmed(owner);
    client->saveXMLFiles({"123"}, cache->path(), PDFs, owner,
                         [&](std::optional<MultiArticleResult>) { ++calls; });
    // Waits until the search is actually on the wire before anything is deleted.
    QVERIFY(QTest::qWaitFor([&] { return server->requests().size() == 1; }, 10000));
    QCOMPARE(server->openConnections(), 1);

    delete owner; // takes the client, and with it the request
    QVERIFY(client.isNull());
    // The connection must really close once the client is gone.
    QVERIFY(QTest::qWaitFor([&] { return server->openConnections() == 0; }, 10000));
    QTest::qWait(50);
    // No receiver call after the abort, and no alert either.
    QCOMPARE(calls, 0);
    QVERIFY(scripted().alerts.isEmpty());
}

void TestEUtilities::receiverMayDeleteTheClient()
{
    // A window closed from the receiver takes the client with it, mid-delivery.
    QPointer<QObject> owner = new QObject;
    // The client is a child of owner; the receiver deletes owner, and with it the client, while
    // the client is still delivering.
    auto* client = new pubmed(owner);
    int calls = 0;
    client->saveXMLFiles({"123"}, cache->path(), PDFs, owner,
                         [&](std::optional<MultiArticleResult> result) {
                             ++calls;
                             QVERIFY(result && result->success == QStringList{"123"});
                             delete owner.data();
                         });
    QVERIFY(QTest::qWaitFor([&] { return owner.isNull(); }, 10000));
    QTest::qWait(50);
    QCOMPARE(calls, 1);
    // The file written before delivery stays.
    QCOMPARE(filesIn(cache->path()), xmlNames({"123"}));
}

void TestEUtilities::contextGoneMidOperation_data()
{
    QTest::addColumn<Rules>("rules");
    QTest::addColumn<bool>("turnTaken"); // another request holds the next turn
    QTest::addColumn<int>("requests");   // what the server has seen when the context goes
    // Another object holds the next request turn, so the client waits with nothing sent.
    QTest::newRow("waiting for its turn") << Rules{} << true << 0;
    QTest::newRow("search sent") << Rules{always(Endpoint::Search, Misbehaviour::NeverAnswer)}
                                 << false << 1;
    QTest::newRow("fetch sent") << Rules{always(Endpoint::Fetch, Misbehaviour::NeverAnswer)}
                                << false << 2;
}

void TestEUtilities::contextGoneMidOperation()
{
    // A window closed while its import is under way: its receiver must never
    // run, and nothing more goes out on its behalf.
    QFETCH(Rules, rules);
    QFETCH(bool, turnTaken);
    QFETCH(int, requests);
    for (const Rule& rule : rules)
        server->addRule(rule);
    QObject otherRequest;
    if (turnTaken)
        ncbi::whenRequestDue(&otherRequest, [] {});

    auto* window = new QObject;
    QPointer<pubmed> client = new pubmed; // not a child of the window
    int calls = 0;
    client->saveXMLFiles({"123"}, cache->path(), PDFs, window,
                         [&](std::optional<MultiArticleResult>) { ++calls; });
    QVERIFY(QTest::qWaitFor([&] { return server->requests().size() == requests; }, 10000));
    QCOMPARE(calls, 0);
    // The receiver's context goes while the client is still alive.
    delete window;

    // The client has to delete itself once its context is gone.
    QVERIFY(QTest::qWaitFor([&] { return client.isNull(); }, 10000));
    QVERIFY(QTest::qWaitFor([&] { return server->openConnections() == 0; }, 10000));
    QTest::qWait(1000); // past any turn the client had been given
    QCOMPARE(calls, 0);
    // No request beyond those already seen went out.
    QCOMPARE(server->requests().size(), requests);
    QVERIFY(scripted().alerts.isEmpty());
    QCOMPARE(filesIn(cache->path()), QStringList());
}

void TestEUtilities::tenThousandArticles()
{
    QStringList pmids;
    for (int i = 0; i < 10000; ++i)
        pmids << QString::number(20000000 + i);
    server->addArticles(pmids);
    // Correctness, not disk speed, is tested here: keep the files in memory when possible.
    const QFileInfo shm("/dev/shm");
    // /dev/shm is used only when it is a writable folder; otherwise the system's temporary folder.
    QTemporaryDir folder(shm.isDir() && shm.isWritable()
                             ? QString("/dev/shm/olvane-test-XXXXXX")
                             : QDir::tempPath() + "/olvane-test-XXXXXX");
    QVERIFY(folder.isValid());

    const auto answer = saveFiles(pmids, folder.path());
    QCOMPARE(answer.calls, 1);
    QVERIFY(answer.clientGone);
    QVERIFY(answer.value);
    QCOMPARE(answer.value->success, pmids);
    QCOMPARE(answer.value->fail, QStringList());
    QCOMPARE(filesIn(folder.path()).size(), 10000);
    // Checks the first, the middle and the last article file byte for byte.
    for (const QString& pmid : {pmids.first(), pmids.at(5000), pmids.last()})
        QCOMPARE(readAll(folder.path() + "/" + pmid + ".xml"),
                 expectedArticleFile(pmid, Layout::Compact));
}

// The addresses the article list opens: the NCBI pages on the E-utilities
// host (wherever the base points), the DOI resolver for a DOI.
void TestEUtilities::articleAddresses_data()
{
    QTest::addColumn<QString>("base"); // E-utilities base
    QTest::addColumn<QString>("page"); // pubmed, linkOut or doi
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    const QString ncbi = "https://eutils.ncbi.nlm.nih.gov/entrez/eutils";
    QTest::newRow("PubMed page")
        << ncbi << "pubmed"
        << "17284678"
        << "https://eutils.ncbi.nlm.nih.gov/entrez/query.fcgi?cmd=Retrieve&db=PubMed&list_uids="
           "17284678&dopt=Abstract";
    QTest::newRow("link-out")
        << ncbi << "linkOut"
        << "9997"
        << "https://eutils.ncbi.nlm.nih.gov/entrez/eutils/elink.fcgi?dbfrom=pubmed&id=9997&"
           "retmode=ref&cmd=prlinks";
    // The PubMed page is built on the host of the base, with query.fcgi in place of the eutils
    // path.
    QTest::newRow("PubMed page, local base")
        << "http://127.0.0.1:8080/entrez/eutils"
        << "pubmed"
        << "5"
        << "http://127.0.0.1:8080/entrez/query.fcgi?cmd=Retrieve&db=PubMed&list_uids=5&"
           "dopt=Abstract";
    // A trailing slash on the base does not double up before elink.fcgi.
    QTest::newRow("link-out, base with a slash")
        << "http://127.0.0.1:8080/entrez/eutils/"
        << "linkOut"
        << "5"
        << "http://127.0.0.1:8080/entrez/eutils/elink.fcgi?dbfrom=pubmed&id=5&retmode=ref&"
           "cmd=prlinks";
    QTest::newRow("DOI") << ncbi << "doi"
                         << "10.1097/ACM.0000000000003093"
                         << "https://doi.org/10.1097/ACM.0000000000003093";
    // "#", "?" and "<" stay in the DOI instead of cutting the address short.
    QTest::newRow("DOI with reserved characters")
        << ncbi << "doi"
        << "10.1002/(SICI)1097<213::AID>3.0.CO;2-K#x?y"
        << "https://doi.org/10.1002/(SICI)1097%3C213::AID%3E3.0.CO;2-K%23x%3Fy";
    // The ID is percent-encoded, so & and = become part of its value.
    QTest::newRow("an ID cannot add parameters")
        << ncbi << "pubmed"
        << "1&db=x"
        << "https://eutils.ncbi.nlm.nih.gov/entrez/query.fcgi?cmd=Retrieve&db=PubMed&list_uids="
           "1%26db%3Dx&dopt=Abstract";
}

void TestEUtilities::articleAddresses()
{
    QFETCH(QString, base);
    QFETCH(QString, page);
    QFETCH(QString, value);
    QFETCH(QString, expected);
    pubmed::setBaseUrl(QUrl(base));
    const QUrl url = page == "pubmed"    ? ArticleAddresses::pubmedPage(value)
                     : page == "linkOut" ? ArticleAddresses::linkOut(value)
                                         : ArticleAddresses::doiPage(value);
    // Compared in fully encoded form, so each escape in the expected text is checked.
    QCOMPARE(url.toString(QUrl::FullyEncoded), expected);
}

QTEST_GUILESS_MAIN(TestEUtilities)
#include "tst_eutilities.moc"
