#pragma once

#include "pubmed/ArticleSetReader.h"
#include "pubmed/EUtilitiesResults.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class EUtilitiesRequest;
class PubMedPacer;

// One PubMed search of the search view, without widgets: the search step
// with the history server, then, when the caller goes on, the fetch of the
// matches in pages, each read into article fields as it arrives. Requests
// take their turn among all of the program's requests to NCBI (ncbi::
// whenRequestDue), the pages also through the pacer when one is set, and a
// request answered 429 or 503 is sent again after a growing pause.
//
// Each step calls its receiver exactly once, from the event loop, unless the
// search is destroyed first: that aborts the running request and nothing is
// called. A failed step tells the user ("Cannot access PubMed site") before
// its receiver hears of it.
class PubMedSearch final : public QObject
{
    Q_OBJECT

public:
    // The most a search hands out: the service serves no article beyond it.
    static constexpr int MostArticles = 10000;
    // Articles asked for by one fetch request.
    static constexpr int DefaultPageSize = 2500;

    struct Found
    {
        enum class Outcome { Matches, NoMatches, Failed };
        Outcome outcome = Outcome::Failed;
        SearchResult result; // with Matches: Count, QueryKey, WebEnv as received
    };
    using Articles = QList<pubmedxml::ArticleFields>;

    explicit PubMedSearch(QObject* parent = nullptr);
    ~PubMedSearch() override;

    // Pages after the first wait for this pacer's pause (the library's).
    void setPacer(PubMedPacer* pacer);
    void setPageSize(int articles);
    // Receives the progress texts of the fetch step for the status line.
    void setProgress(std::function<void(const QString&)> progress);

    // The search step; `term` is sent as searchterms::encode() makes it.
    void find(const QString& term, std::function<void(Found)> receiver);
    // The fetch step, after find() reported matches: every match, at most
    // MostArticles, in the service's order. No value when a request failed
    // or a page is not an article set.
    void fetch(std::function<void(std::optional<Articles>)> receiver);

    // The esearch and efetch addresses, the term already encoded.
    static QUrl searchUrl(const QUrl& base, const QByteArray& encodedTerm,
                          const QByteArray& identity);
    static QUrl fetchUrl(const QUrl& base, const SearchResult& keys, int start, int count,
                         const QByteArray& identity);

private:
    using Done = std::function<void(std::optional<QByteArray>)>;
    void send(const QUrl& url, bool searchStep, Done done, int retries = 0);
    void fetchNextPage();
    void pageArrived(std::optional<QByteArray> body);
    void finishFetch(std::optional<Articles> articles);
    void alertNetworkFailure();

    QPointer<PubMedPacer> pacer;
    int pageSize = DefaultPageSize;
    std::function<void(const QString&)> progress;
    QPointer<EUtilitiesRequest> request;
    SearchResult matches;
    int wanted = 0; // articles the fetch step goes for
    Articles articles;
    std::function<void(std::optional<Articles>)> fetchReceiver;
};
