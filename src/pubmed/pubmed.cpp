/*
 * Drives PubMed downloads through the E-utilities in two steps. An esearch leaves the matches on
 * the history server, and an efetch then fetches them by their keys. The single-article and list
 * operations write each article's XML into a cache folder. Every network attempt goes through
 * runRequest, which waits its turn under ncbi::whenRequestDue, retries 429 and 503 with doubling
 * pauses, and hands back the body or nothing. beginOperation claims the client for one operation,
 * deliver hands over the result and schedules the client's deletion unless the receiver started
 * another step, and abandon drops everything when the receiver's context is destroyed.
 */
#include "pubmed/pubmed.h"

#include "platform/AtomicFile.h"
#include "platform/Panels.h"
#include "pubmed/ArticleSetReader.h"
#include "pubmed/ArticleSetSplit.h"
#include "pubmed/EUtilitiesRequest.h"
#include "pubmed/EUtilitiesUrl.h"
#include "pubmed/NcbiUsage.h"
#include "pubmed/ProxyCredentials.h"
#include "pubmed/PubMedLog.h"
#include "pubmed/SearchReply.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <utility>

using namespace std::chrono_literals;

namespace {

// These settings are process-wide: every client reads the same base address, manager, time-outs
// and first pause, so a setter affects the requests started after it.
struct ClientSettings
{
    QUrl baseUrl{QStringLiteral("https://eutils.ncbi.nlm.nih.gov/entrez/eutils")};
    QPointer<QNetworkAccessManager> manager;
    std::chrono::milliseconds searchTimeout = 60s;
    std::chrono::milliseconds fetchTimeout = 300s;
    std::chrono::milliseconds firstRetryPause = 1s;
};

// A busy service answers 429 (too many requests) or 503 (unavailable); such
// a request is sent again after a pause that doubles each time.
constexpr int MaxRetries = 3;

// Only a complete response with one of these two statuses is retried. A lost connection, a
// time-out or any other status fails at once.
bool isWorthRetrying(const EUtilitiesRequest::Result& result)
{
    return result.outcome == EUtilitiesRequest::Result::Outcome::HttpError &&
           (result.status == 429 || result.status == 503);
}

ClientSettings& settings()
{
    static ClientSettings shared;
    return shared;
}

// For example, directory "/cache" and PMID "123" give "/cache/123.xml".
QString xmlPath(const QString& directory, const QString& pmid)
{
    return directory + u'/' + pmid + u".xml";
}

// A PMID that can name a file in the cache folder without leaving it. PMIDs
// come from file names and from server replies; neither is trusted.
bool isFileNamePMID(const QString& pmid)
{
    // Rejects an empty PMID, any slash, which would reach into another folder, and NUL characters.
    return !pmid.isEmpty() && !pmid.contains(u'/') && !pmid.contains(QChar(0));
}

// Logs the error and returns false, so callers treat an article that could not be written like one
// that was never received.
bool writeArticleFile(const QString& path, const QByteArray& bytes)
{
    QString error;
    // A cached file lost to a power cut is fetched again.
    if (AtomicFile::write(path, bytes, &error, AtomicFile::Sync::ContentsOnly))
        return true;
    qCWarning(lcPubMed) << "cannot write" << path << error;
    return false;
}

} // namespace

// ---- configuration

void pubmed::setBaseUrl(const QUrl& url)
{
    settings().baseUrl = url;
}

QUrl pubmed::baseUrl()
{
    return settings().baseUrl;
}

void pubmed::setNetworkAccessManager(QNetworkAccessManager* manager)
{
    settings().manager = manager;
}

QNetworkAccessManager* pubmed::networkAccessManager()
{
    // The manager is created on first use, owned by the application object, unless one was set
    // from outside.
    if (!settings().manager) {
        // The proxy the system is set up for (http_proxy and its kin, or
        // the desktop's settings), looked up for each request.
        QNetworkProxyFactory::setUseSystemConfiguration(true);
        settings().manager = new QNetworkAccessManager(QCoreApplication::instance());
    }
    // This runs on every call, so a manager set from outside is covered too. answerProxyChallenges
    // connects each manager only once.
    answerProxyChallenges(settings().manager);
    return settings().manager;
}

void pubmed::setTimeouts(std::chrono::milliseconds search, std::chrono::milliseconds fetch)
{
    settings().searchTimeout = search;
    settings().fetchTimeout = fetch;
}

void pubmed::setFirstRetryPause(std::chrono::milliseconds pause)
{
    settings().firstRetryPause = pause;
}

// ---- life cycle

pubmed::pubmed(QObject* parent) : QObject(parent) {}

pubmed::~pubmed() = default; // the running request, a child, aborts its reply

void pubmed::setStatusTextField(std::function<void(const QString&)> statusText)
{
    statusTextField = std::move(statusText);
}

// Claims the client for one operation. A busy or finished client answers at once with no value, if
// there is a context. A null context starts nothing, never calls the receiver, and discards the
// client.
template <typename T>
bool pubmed::beginOperation(QObject* context, const std::function<void(std::optional<T>)>& receiver)
{
    if (running || finished) {
        qCWarning(lcPubMed) << "an E-utilities client serves one operation at a time";
        if (receiver && context)
            receiver(std::nullopt);
        return false;
    }
    if (context == nullptr) {
        qCWarning(lcPubMed) << "an E-utilities operation without a context is not started";
        abandon();
        return false;
    }
    running = true;
    receiverContext = context;
    // The client as its own context needs no watch: deleting it abandons anyway.
    if (context != this)
        contextWatch = connect(context, &QObject::destroyed, this, &pubmed::abandon);
    return true;
}

// The state is cleared before the receiver runs, so the receiver may begin another operation on
// this client. Only if it did not is the client marked finished and scheduled for deletion.
template <typename T>
void pubmed::deliver(std::function<void(std::optional<T>)> receiver, std::optional<T> value)
{
    running = false;
    operation = Operation::None;
    disconnect(contextWatch);
    // Taking the context out first means a later deliver or abandon finds none. A context that is
    // already destroyed leaves the QPointer null, and the receiver is skipped.
    const QPointer<QObject> context = std::exchange(receiverContext, nullptr);
    QPointer<pubmed> self(this);
    if (receiver && context)
        receiver(std::move(value));
    // The receiver may have destroyed us, or started the next step on us.
    if (self && !running) {
        finished = true;
        deleteLater();
    }
}

// Dropping the receivers keeps any late step from reaching them. `finished` stops queued turns and
// pending request callbacks before the deferred deletion happens.
void pubmed::abandon()
{
    qCDebug(lcPubMed) << "receiver's context gone; operation abandoned";
    running = false;
    finished = true;
    receiverContext = nullptr;
    singleReceiver = nullptr;
    multiReceiver = nullptr;
    // The running request, a child, goes with the client and aborts its reply.
    deleteLater();
}

// ---- the two steps

void pubmed::runRequest(const QUrl& url, std::chrono::milliseconds timeout, bool reportProgress,
                        std::function<void(std::optional<QByteArray>)> done, int retries)
{
    // Every attempt, a retry included, waits for its turn among all requests.
    ncbi::whenRequestDue(this, [=, this] {
        if (finished)
            return; // abandoned while waiting for its turn
        // The request is a child of the client, so deleting the client also aborts the request.
        request = new EUtilitiesRequest(networkAccessManager(), url, timeout, this);
        EUtilitiesRequest::Progress progress;
        if (reportProgress) {
            progress = [this](qint64 total) {
                if (statusTextField && !finished)
                    statusTextField(QStringLiteral("Downloading data: %1 bytes").arg(total));
            };
        }
        request->start(std::move(progress), [=, this](EUtilitiesRequest::Result result) {
            request->deleteLater();
            request = nullptr;
            if (finished)
                return; // abandoned; the client is about to go
            // With a first pause of 1 s, the retries wait 1 s, 2 s and 4 s. A fourth 429 or 503
            // then falls through and is reported as a failure.
            if (isWorthRetrying(result) && retries < MaxRetries) {
                const auto pause = settings().firstRetryPause * (1 << retries);
                qCDebug(lcPubMed) << "HTTP" << result.status << "- trying again in" << pause.count()
                                  << "ms";
                QTimer::singleShot(pause, Qt::PreciseTimer, this, [=, this] {
                    runRequest(url, timeout, reportProgress, done, retries + 1);
                });
                return;
            }
            if (result.outcome != EUtilitiesRequest::Result::Outcome::Ok) {
                done(std::nullopt);
                return;
            }
            // Only a complete 2xx response reaches this point, carrying its body.
            done(std::move(result.body));
        });
    });
}

void pubmed::alertNetworkFailure()
{
    Alert alert;
    alert.style = Alert::Style::Critical;
    alert.message = QStringLiteral("Cannot access PubMed site");
    alert.informativeText = QStringLiteral("Confirm network accessibility");
    alert.defaultButton = QStringLiteral("OK");
    Panels::shared().runAlert(alert);
}

// The client may be gone once the alert returns, so onFailure is called only if it still exists.
void pubmed::failAfterAlert(const std::function<void()>& onFailure)
{
    QPointer<pubmed> self(this);
    alertNetworkFailure();
    if (self)
        onFailure();
}

// Sorts the esearch reply three ways. Matches go to stepReceiver, and no match gives it no value.
// A failed request, or a body that is not a search reply, raises the network alert and then calls
// onFailure.
void pubmed::search(const QString& term, SearchReceiver stepReceiver,
                    std::function<void()> onFailure)
{
    runRequest(eutils::searchUrl(baseUrl(), term, ncbi::identityQuery()), settings().searchTimeout,
               false, [this, stepReceiver, onFailure](std::optional<QByteArray> body) {
                   const eutils::SearchReplyContent content =
                       body ? eutils::readSearchReplyContent(*body) : eutils::SearchReplyContent{};
                   switch (content.kind) {
                   case eutils::SearchReplyContent::Kind::Matches:
                       stepReceiver(content.result);
                       return;
                   case eutils::SearchReplyContent::Kind::NoMatches:
                       stepReceiver(std::nullopt);
                       return;
                   case eutils::SearchReplyContent::Kind::NotASearchResult:
                       failAfterAlert(onFailure);
                       return;
                   }
               });
}

// The efetch body goes to stepReceiver as received; the next step checks its content. Only a
// failed request raises the alert and calls onFailure.
void pubmed::fetch(const SearchResult& keys, FetchReceiver stepReceiver,
                   std::function<void()> onFailure)
{
    runRequest(eutils::fetchUrl(baseUrl(), keys.QueryKey, keys.WebEnv, ncbi::identityQuery()),
               settings().fetchTimeout, true,
               [this, stepReceiver, onFailure](std::optional<QByteArray> body) {
                   if (!body) {
                       failAfterAlert(onFailure);
                       return;
                   }
                   stepReceiver(std::move(body));
               });
}

// A search on its own. A found result is kept in pmidInfo before the receiver hears of it; failure
// and no match both deliver no value.
void pubmed::fetchInfo(const QString& term, QObject* context,
                       std::function<void(std::optional<SearchResult>)> receiver)
{
    if (!beginOperation(context, receiver))
        return;
    search(
        term,
        [this, receiver](std::optional<SearchResult> result) {
            if (result)
                pmidInfo = *result;
            deliver(receiver, std::move(result));
        },
        [this, receiver] { deliver(receiver, std::optional<SearchResult>()); });
}

// Fetches under keys the caller got from an earlier search. The efetch address does not use Count,
// so it is left empty.
void pubmed::fetchResultForQueryKey(const QString& queryKey, const QString& WebEnv,
                                    QObject* context,
                                    std::function<void(std::optional<QByteArray>)> receiver)
{
    if (!beginOperation(context, receiver))
        return;
    if (queryKey.isEmpty() || WebEnv.isEmpty()) {
        // Nothing to ask for; the caller still hears back so it is not left waiting.
        deliver(receiver, std::optional<QByteArray>());
        return;
    }
    fetch(
        SearchResult{QString(), queryKey, WebEnv},
        [this, receiver](std::optional<QByteArray> reply) { deliver(receiver, std::move(reply)); },
        [this, receiver] { deliver(receiver, std::optional<QByteArray>()); });
}

// ---- one article

void pubmed::saveXMLFile(const QString& pmid, const QString& xmlDirectory,
                         const QString& pdfDirectory, QObject* context,
                         std::function<void(std::optional<QString>)> receiver)
{
    if (!beginOperation(context, receiver))
        return;
    operation = Operation::Single;
    singleReceiver = std::move(receiver);
    info = {pmid, {}, xmlDirectory, pdfDirectory};
    saveXMLFile1();
}

// The first step for one article. A PMID unusable as a file name fails at once, and a cached file
// ends the operation without any request. Otherwise the PMID is searched as "<pmid>[UID]".
void pubmed::saveXMLFile1()
{
    if (!isFileNamePMID(info.pmid)) {
        deliver(singleReceiver, std::optional<QString>());
        return;
    }
    // The receiver gets a PDF path built from the PMID, not the XML file's path, both here and
    // after a download.
    if (QFileInfo::exists(xmlPath(info.XMLDirectory, info.pmid))) {
        deliver(singleReceiver,
                std::optional<QString>(info.PDFDirectory + u'/' + info.pmid + u".pdf"));
        return;
    }
    search(
        info.pmid + u"[UID]",
        [this](std::optional<SearchResult> result) { saveXMLFile2(std::move(result)); },
        [this] { deliver(singleReceiver, std::optional<QString>()); });
}

// A dereference of the reply inside the fetch handler is sound because fetch passes only a present
// body to it.
void pubmed::saveXMLFile2(std::optional<SearchResult> result)
{
    if (!result) {
        deliver(singleReceiver, std::optional<QString>());
        return;
    }
    pmidInfo = *result;
    fetch(
        pmidInfo, [this](std::optional<QByteArray> reply) { saveXMLFile3(*reply); },
        [this] { deliver(singleReceiver, std::optional<QString>()); });
}

void pubmed::saveXMLFile3(const QByteArray& reply)
{
    const pubmedxml::ArticleSet set = pubmedxml::readArticleSet(reply);
    // A reply that is not a readable article set is tried once more from the start, search
    // included, and then given up.
    if (!set.valid) {
        restartOrFail();
        return;
    }

    // A reply that is exactly the requested article is kept as received; from
    // any other set only the requested article's own document is kept.
    QByteArray document;
    // Example: asking for 123 and getting a set whose only article is 123 keeps the bytes as they
    // came. A set holding 123 and 456 is split, and only the piece that, rebuilt with the shared
    // header, reads back as article 123 is kept.
    if (set.articles.size() == 1 && set.articles.first().pubmed == info.pmid) {
        document = reply;
    } else {
        const eutils::ArticleSetPieces pieces = eutils::splitArticleSet(reply);
        for (const QByteArrayView article : pieces.articles) {
            QByteArray candidate = eutils::articleDocument(pieces.header, article);
            const pubmedxml::ArticleSet one = pubmedxml::readArticleSet(candidate);
            if (one.valid && one.articles.size() == 1 && one.articles.first().pubmed == info.pmid) {
                document = std::move(candidate);
                break;
            }
        }
    }

    // If no piece matches the PMID, or the write fails, the operation delivers no value.
    const bool written =
        !document.isEmpty() && writeArticleFile(xmlPath(info.XMLDirectory, info.pmid), document);
    deliver(singleReceiver,
            written ? std::optional<QString>(info.PDFDirectory + u'/' + info.pmid + u".pdf")
                    : std::optional<QString>());
}

// ---- a list of articles

void pubmed::saveXMLFiles(const QStringList& pmids, const QString& xmlDirectory,
                          const QString& pdfDirectory, QObject* context,
                          std::function<void(std::optional<MultiArticleResult>)> receiver)
{
    if (!beginOperation(context, receiver))
        return;
    operation = Operation::Multi;
    multiReceiver = std::move(receiver);
    info = {QString(), pmids, xmlDirectory, pdfDirectory};
    saveXMLFiles1();
}

// Cached PMIDs go straight into getPMIDs; the rest are joined into one search. Example: with "1"
// cached and "2", "3" not, getPMIDs is ["1"] and the term becomes "+2[UID]+OR+3[UID]" once its
// first three characters are removed.
void pubmed::saveXMLFiles1()
{
    getPMIDs.clear();
    QString term;
    for (const QString& pmid : std::as_const(info.pmids)) {
        if (QFileInfo::exists(xmlPath(info.XMLDirectory, pmid)))
            getPMIDs.append(pmid);
        else
            term += u"+OR+" + pmid + u"[UID]";
    }
    if (term.size() > 3)
        term.remove(0, 3);

    // Searches only when some PMID has no file. When every one is cached, or the list is empty,
    // all of them are delivered as obtained and no request is made.
    if (getPMIDs.size() < info.pmids.size()) {
        search(
            term, [this](std::optional<SearchResult> result) { saveXMLFiles2(std::move(result)); },
            [this] { deliver(multiReceiver, std::optional<MultiArticleResult>()); });
        return;
    }
    deliver(multiReceiver,
            std::optional<MultiArticleResult>(MultiArticleResult{getPMIDs, {}, info.PDFDirectory}));
}

// No match delivers every requested PMID as failed, cached ones included. A failed search delivers
// no value at all.
void pubmed::saveXMLFiles2(std::optional<SearchResult> result)
{
    if (!result) {
        deliver(multiReceiver, std::optional<MultiArticleResult>(
                                   MultiArticleResult{{}, info.pmids, info.PDFDirectory}));
        return;
    }
    pmidInfo = *result;
    fetch(
        pmidInfo, [this](std::optional<QByteArray> reply) { saveXMLFiles3(*reply); },
        [this] { deliver(multiReceiver, std::optional<MultiArticleResult>()); });
}

void pubmed::saveXMLFiles3(const QByteArray& reply)
{
    if (!pubmedxml::readArticleSet(reply).valid) {
        restartOrFail();
        return;
    }
    MultiArticleResult result =
        writeToFilesFromXMLData(reply, info.XMLDirectory, info.pmids, getPMIDs);
    result.PDFDirectory = info.PDFDirectory;
    deliver(multiReceiver, std::optional<MultiArticleResult>(std::move(result)));
}

// failCount is set here and not cleared in this file, so a client restarts an operation at most
// once. A second invalid set raises the alert and delivers no value.
void pubmed::restartOrFail()
{
    const bool retry = failCount == 0;
    failCount = 1;
    if (retry) {
        if (operation == Operation::Single)
            saveXMLFile1();
        else
            saveXMLFiles1();
        return;
    }
    // Twice no article set: the service is not answering as it should, which
    // says nothing about the PMIDs asked for.
    failAfterAlert([this] {
        if (operation == Operation::Single)
            deliver(singleReceiver, std::optional<QString>());
        else
            deliver(multiReceiver, std::optional<MultiArticleResult>());
    });
}

// Splits the set into one document per article. Each piece that parses as exactly one article with
// a usable PMID is written, whether or not it was asked for. `success` starts with the cached
// PMIDs, and every requested PMID not obtained goes to the failure list.
MultiArticleResult pubmed::writeToFilesFromXMLData(const QByteArray& reply,
                                                   const QString& directory,
                                                   const QStringList& pmids, QStringList success)
{
    QSet<QString> obtained(success.cbegin(), success.cend());
    const eutils::ArticleSetPieces pieces = eutils::splitArticleSet(reply);
    for (const QByteArrayView article : pieces.articles) {
        const QByteArray document = eutils::articleDocument(pieces.header, article);
        const pubmedxml::ArticleSet set = pubmedxml::readArticleSet(document);
        if (!set.valid || set.articles.size() != 1)
            continue;
        const QString pmid = set.articles.first().pubmed;
        if (!isFileNamePMID(pmid)) {
            qCWarning(lcPubMed) << "article without a usable PMID left out";
            continue;
        }
        if (!writeArticleFile(xmlPath(directory, pmid), document))
            continue;
        // The set keeps a PMID that appears in several pieces, or was already cached, from being
        // listed twice.
        if (!obtained.contains(pmid)) {
            obtained.insert(pmid);
            success.append(pmid);
        }
    }

    // Example: asked for 1, 2 and 3, with 1 cached and a reply holding only 2, success is [1, 2]
    // and fail is [3].
    QStringList fail;
    for (const QString& pmid : pmids)
        if (!obtained.contains(pmid))
            fail.append(pmid);
    return MultiArticleResult{success, fail, QString()};
}
