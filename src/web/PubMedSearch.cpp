/*
 * Runs a PubMed search in two steps over the E-utilities. find asks esearch to keep the matches on
 * the server and stores the returned query key and WebEnv in matches. fetch then asks efetch for
 * them page by page, adding each page to articles until wanted are held or a page comes back
 * empty. Every request goes through send, which waits for NCBI's request spacing, passes fetch
 * pages through the pacer when one is set, and repeats a request the service turned away as busy.
 * A failure shows an alert, and the receiver still hears back.
 */
#include "web/PubMedSearch.h"

#include "library/PubMedPacer.h"
#include "platform/Panels.h"
#include "pubmed/EUtilitiesRequest.h"
#include "pubmed/NcbiUsage.h"
#include "pubmed/SearchReply.h"
#include "pubmed/pubmed.h"
#include "web/SearchTerms.h"
#include "web/WebLog.h"

#include <QTimer>
#include <QUrlQuery>

#include <algorithm>

using namespace std::chrono_literals;

namespace {

constexpr auto searchTimeout = 60s;
constexpr auto fetchTimeout = 300s;
// A busy service answers 429 or 503: asked again after 1, 2 and 4 seconds.
constexpr int maxRetries = 3;
constexpr auto firstRetryPause = 1s;

QByteArray baseText(const QUrl& base)
{
    QByteArray text = base.toEncoded();
    // Without this, a base given with a trailing slash would make "//esearch.fcgi".
    if (text.endsWith('/'))
        text.chop(1);
    return text;
}

bool worthRetrying(const EUtilitiesRequest::Result& result)
{
    return result.outcome == EUtilitiesRequest::Result::Outcome::HttpError &&
           (result.status == 429 || result.status == 503);
}

} // namespace

PubMedSearch::PubMedSearch(QObject* parent) : QObject(parent) {}

PubMedSearch::~PubMedSearch() = default; // a running request, a child, aborts its reply

void PubMedSearch::setPacer(PubMedPacer* newPacer)
{
    pacer = newPacer;
}

void PubMedSearch::setPageSize(int count)
{
    pageSize = std::max(1, count);
}

void PubMedSearch::setProgress(std::function<void(const QString&)> newProgress)
{
    progress = std::move(newProgress);
}

// retmax=0 asks for no identifiers, only the count and the history keys that fetchUrl uses.
QUrl PubMedSearch::searchUrl(const QUrl& base, const QByteArray& encodedTerm,
                             const QByteArray& identity)
{
    // The term comes last: the encoded term never holds '&', but a reader
    // that takes the rest of the query as the term still reads it whole.
    const QByteArray address = baseText(base) + "/esearch.fcgi?db=pubmed&retmax=0&usehistory=y&" +
                               (identity.isEmpty() ? QByteArray() : identity + '&') +
                               "term=" + encodedTerm;
    return QUrl::fromEncoded(address, QUrl::StrictMode);
}

// retstart counts from 0: start 100 with count 100 asks for matches 101 to 200.
QUrl PubMedSearch::fetchUrl(const QUrl& base, const SearchResult& keys, int start, int count,
                            const QByteArray& identity)
{
    const QByteArray address =
        baseText(base) + "/efetch.fcgi?db=pubmed&retmode=xml&query_key=" +
        QUrl::toPercentEncoding(keys.QueryKey) + "&WebEnv=" + QUrl::toPercentEncoding(keys.WebEnv) +
        "&retstart=" + QByteArray::number(start) + "&retmax=" + QByteArray::number(count) +
        (identity.isEmpty() ? QByteArray() : '&' + identity);
    return QUrl::fromEncoded(address, QUrl::StrictMode);
}

void PubMedSearch::send(const QUrl& url, bool searchStep, Done done, int retries)
{
    const auto issue = [=, this] {
        const auto timeout = searchStep ? std::chrono::milliseconds(searchTimeout)
                                        : std::chrono::milliseconds(fetchTimeout);
        // The request is a child of this object, and request always names the latest one; each
        // attempt, retries included, makes a new one.
        auto* sent = new EUtilitiesRequest(pubmed::networkAccessManager(), url, timeout, this);
        request = sent;
        EUtilitiesRequest::Progress bytes;
        if (!searchStep) {
            // Only fetch pages report received bytes, together with the article counts so far.
            bytes = [this](qint64 total) {
                if (progress)
                    progress(tr("Downloading articles: %1 of %2 (%3 bytes)")
                                 .arg(articles.size())
                                 .arg(wanted)
                                 .arg(total));
            };
        }
        sent->start(std::move(bytes), [=, this](EUtilitiesRequest::Result result) {
            sent->deleteLater();
            if (worthRetrying(result) && retries < maxRetries) {
                qCDebug(lcWeb) << "HTTP" << result.status << "- asking again";
                // The pause is 1s << retries: 1, 2 and 4 seconds. After the third retry, a busy
                // answer falls through below and counts as a failure. Each retry also waits for
                // the spacing again.
                QTimer::singleShot(firstRetryPause * (1 << retries), this,
                                   [=, this] { send(url, searchStep, done, retries + 1); });
                return;
            }
            // Any other outcome, HTTP error or not, gives the caller no body.
            if (result.outcome != EUtilitiesRequest::Result::Outcome::Ok) {
                qCDebug(lcWeb) << "request failed, HTTP status" << result.status;
                done(std::nullopt);
                return;
            }
            done(std::move(result.body));
        });
    };
    // NCBI's spacing first, then the pacer's pause: the pacer then counts
    // each page from the moment it really goes out.
    ncbi::whenRequestDue(this, [=, this] {
        if (searchStep || !pacer) {
            issue();
            return;
        }
        // Search steps skip the pacer; only fetch pages are paced.
        pacer->submit(this, [issue] {
            issue();
            return true;
        });
    });
}

void PubMedSearch::alertNetworkFailure()
{
    Alert alert;
    alert.style = Alert::Style::Critical;
    alert.message = QStringLiteral("Cannot access PubMed site");
    alert.informativeText = QStringLiteral("Confirm network accessibility");
    Panels::shared().runAlert(alert);
}

void PubMedSearch::find(const QString& term, std::function<void(Found)> receiver)
{
    const QUrl url = searchUrl(pubmed::baseUrl(), searchterms::encode(term), ncbi::identityQuery());
    send(url, true, [this, receiver](std::optional<QByteArray> body) {
        const eutils::SearchReplyContent content =
            body ? eutils::readSearchReplyContent(*body) : eutils::SearchReplyContent{};
        Found found;
        switch (content.kind) {
        case eutils::SearchReplyContent::Kind::Matches:
            found.outcome = Found::Outcome::Matches;
            found.result = content.result;
            // Kept for the fetch that follows.
            matches = content.result;
            break;
        case eutils::SearchReplyContent::Kind::NoMatches:
            found.outcome = Found::Outcome::NoMatches;
            break;
        case eutils::SearchReplyContent::Kind::NotASearchResult: {
            // The alert may return after this object is gone, and the guard then skips the
            // receiver. Otherwise the receiver gets a Found left at its defaults, with no result.
            QPointer<PubMedSearch> self(this);
            alertNetworkFailure();
            if (!self)
                return;
            break;
        }
        }
        receiver(found);
    });
}

void PubMedSearch::fetch(std::function<void(std::optional<Articles>)> receiver)
{
    fetchReceiver = std::move(receiver);
    articles.clear();
    // At most MostArticles are fetched; a count that is not a number reads as 0 and fetches
    // nothing.
    wanted = std::min(matches.Count.toInt(), int(MostArticles));
    if (wanted <= 0 || matches.QueryKey.isEmpty() || matches.WebEnv.isEmpty()) {
        // Nothing to ask for; the caller still hears back, from the event loop.
        QTimer::singleShot(0, this, [this] { finishFetch(Articles()); });
        return;
    }
    articles.reserve(wanted);
    fetchNextPage();
}

void PubMedSearch::fetchNextPage()
{
    const int start = int(articles.size());
    // With 250 wanted and a page size of 100, the pages are (start 0, count 100), (100, 100) and
    // (200, 50), the last cut to what remains.
    const QUrl url = fetchUrl(pubmed::baseUrl(), matches, start, std::min(pageSize, wanted - start),
                              ncbi::identityQuery());
    send(url, false, [this](std::optional<QByteArray> body) { pageArrived(std::move(body)); });
}

void PubMedSearch::pageArrived(std::optional<QByteArray> body)
{
    if (!body) {
        finishFetch(std::nullopt);
        return;
    }
    pubmedxml::ArticleSet page = pubmedxml::readArticleSet(*body);
    // The reply's bytes are dropped before the articles are added.
    body.reset();
    if (!page.valid) {
        qCDebug(lcWeb) << "a fetch reply that is not an article set";
        finishFetch(std::nullopt);
        return;
    }
    const qsizetype received = page.articles.size();
    articles.append(std::move(page.articles));
    if (progress)
        progress(tr("Downloading articles: %1 of %2").arg(articles.size()).arg(wanted));
    // An empty page: the service has no more to give.
    if (received == 0 || articles.size() >= wanted) {
        finishFetch(std::move(articles));
        return;
    }
    fetchNextPage();
}

void PubMedSearch::finishFetch(std::optional<Articles> result)
{
    if (!result) {
        QPointer<PubMedSearch> self(this);
        alertNetworkFailure();
        if (!self)
            return;
    }
    // The receiver is cleared before it is called, so a fetch started from inside it sets its own.
    // articles is emptied so the pages are not held any longer.
    const auto receiver = std::exchange(fetchReceiver, nullptr);
    articles = Articles();
    if (receiver)
        receiver(std::move(result));
}
