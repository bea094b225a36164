/*
 * A local HTTP server that imitates the esearch and efetch endpoints for tests, answering from
 * fixture XML. Each accepted socket is buffered in `pending` until its header block ends;
 * `readFrom` then parses one request, records it in `received` and hands it to `serve`. `serve`
 * checks Basic authorisation, then takes the first matching rule, which may make it misbehave.
 * Otherwise `searchReply` stores the hits under "WebEnv|query_key" in `history`, and a later fetch
 * naming that pair reads them back and builds articles from the fixture templates.
 */
#include "FakeEUtilities.h"

#include "TempHome.h"

#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {

// Cap on bytes buffered while no blank line ending the headers has arrived; past it the connection
// is aborted.
constexpr qsizetype MaxRequestBytes = 4 * 1024 * 1024;

// The first element `<tag>...</tag>` of `bytes`, tags included.
QByteArray firstElement(const QByteArray& bytes, const QByteArray& tag)
{
    const qsizetype begin = bytes.indexOf(QByteArray("<" + tag + ">"));
    const QByteArray close = "</" + tag + ">";
    // The search for the closing tag starts at the opening tag, so a closing tag earlier in the
    // text is never taken; a missing tag stops the test run below.
    const qsizetype end = bytes.indexOf(close, begin);
    if (begin < 0 || end < 0)
        qFatal("FakeEUtilities: no %s in the template", tag.constData());
    // Length runs from the opening tag through the closing one: with begin 10, end 50 and "</x>"
    // of 4 bytes, the 44 bytes from offset 10 are returned.
    return bytes.mid(begin, end + close.size() - begin);
}

// One fixture split into what a fetch reply is built from; `pmid` is the ID written in the
// fixture's article, which `makeArticle` swaps out.
struct Template
{
    QByteArray header; // through "<PubmedArticleSet>" and the line feed after it
    QByteArray article;
    QByteArray pmid;
};

// The current service's compact layout (biopython pubmed2.xml) and the older
// indented one (Eutils-JSON efetch.pubmed.xml), first article of each.
const Template& templateFor(FakeEUtilities::Layout layout)
{
    // The header is every byte up to and including "<PubmedArticleSet>\n"; the article is the
    // fixture's first PubmedArticle element.
    static const auto load = [](const char* file, const char* pmid) {
        const QByteArray bytes = fixtureBytes(QString::fromLatin1(file));
        const QByteArray set = "<PubmedArticleSet>\n";
        return Template{bytes.left(bytes.indexOf(set) + set.size()),
                        firstElement(bytes, "PubmedArticle"), pmid};
    };
    // Function-local statics read each fixture once, on first use, and share it among all later
    // calls.
    static const Template compact = load("ncbi/biopython__pubmed2.xml", "11748933");
    static const Template indented = load("ncbi/Eutils-JSON__efetch.pubmed.xml", "17284678");
    return layout == FakeEUtilities::Layout::Compact ? compact : indented;
}

const QByteArray& bookArticle()
{
    // Cached like the templates: the first PubmedBookArticle of its fixture, read once.
    static const QByteArray book =
        firstElement(fixtureBytes(QStringLiteral("ncbi/Eutils-JSON__efetch.pubmedbook.xml")),
                     "PubmedBookArticle");
    return book;
}

// The value of `key` in a query string, still percent-encoded. The search
// term runs to the end of the query: it may hold '&' itself.
QByteArray queryValue(const QByteArray& target, const QByteArray& key)
{
    const qsizetype query = target.indexOf('?');
    if (query < 0)
        return {};
    const QByteArray text = target.mid(query + 1);
    if (key == "term") {
        // The value starts after "term=" (5 bytes) at the front or "&term=" (6 bytes) elsewhere:
        // in "db=pubmed&term=a&b", `at` is 9 and the value is "a&b".
        const qsizetype at = text.startsWith("term=") ? 0 : text.indexOf("&term=");
        return at < 0 ? QByteArray() : text.mid(at + (at == 0 ? 5 : 6));
    }
    // Other keys take the first '&'-separated pair whose name matches exactly up to '='.
    for (const QByteArray& pair : text.split('&'))
        if (pair.startsWith(QByteArray(key + "=")))
            return pair.mid(key.size() + 1);
    return {};
}

QByteArray formDecoded(QByteArray value)
{
    // '+' becomes a space before percent-decoding, so an encoded plus stays a plus: "a+b%2Bc"
    // gives "a b+c".
    value.replace('+', ' ');
    return QByteArray::fromPercentEncoding(value);
}

QByteArray escapeXml(const QByteArray& text)
{
    // Escapes through Qt's HTML escaping of the UTF-8 text, covering &, <, > and double quotes.
    return QString::fromUtf8(text).toHtmlEscaped().toUtf8();
}

} // namespace

QByteArray FakeEUtilities::Request::header(QByteArrayView name) const
{
    // Header names compare without case; the first match wins, and an absent header gives an empty
    // array.
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

bool FakeEUtilities::Request::isSearch() const
{
    // The path must be followed by '?', so a target with no query is neither a search nor a fetch
    // and gets a 404.
    return target.startsWith("/entrez/eutils/esearch.fcgi?");
}

bool FakeEUtilities::Request::isFetch() const
{
    return target.startsWith("/entrez/eutils/efetch.fcgi?");
}

FakeEUtilities::FakeEUtilities(QObject* parent)
    : QObject(parent), server(new QTcpServer(this)),
      webEnv(QStringLiteral("MCID_%1").arg(QRandomGenerator::global()->generate64(), 16, 16,
                                           QLatin1Char('0')))
{
    connect(server, &QTcpServer::newConnection, this, &FakeEUtilities::accept);
    clock.start();
}

FakeEUtilities::~FakeEUtilities()
{
    // Sockets from `nextPendingConnection` are children of the server, so they are found here and
    // aborted without waiting for pending writes.
    server->close();
    for (QTcpSocket* socket : server->findChildren<QTcpSocket*>())
        socket->abort();
}

bool FakeEUtilities::start()
{
    // Port 0 lets the system choose a free port; `baseUrl` reads it back, so it is meaningful only
    // after this succeeds.
    return server->listen(QHostAddress::LocalHost, 0);
}

QUrl FakeEUtilities::baseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1/entrez/eutils").arg(server->serverPort()));
}

void FakeEUtilities::addArticles(const QStringList& pmids)
{
    // `known` is the set a search naming IDs with "[UID]" is filtered against.
    for (const QString& pmid : pmids)
        known.insert(pmid);
}

QByteArray FakeEUtilities::makeArticle(const QString& pmid, Layout layout)
{
    const Template& source = templateFor(layout);
    QByteArray article = source.article;
    // Every text node equal to the template's ID, between '>' and '<', takes the new ID;
    // attributes and longer text holding it stay as they were.
    return article.replace(QByteArray(">" + source.pmid + "<"),
                           QByteArray(">" + pmid.toUtf8() + "<"));
}

QByteArray FakeEUtilities::replyHeader(Layout layout)
{
    return templateFor(layout).header;
}

QByteArray FakeEUtilities::replyFooter(Layout layout)
{
    // The compact layout ends with no line feed after the closing tag, the indented one with one.
    return layout == Layout::Compact ? QByteArray("</PubmedArticleSet>")
                                     : QByteArray("</PubmedArticleSet>\n");
}

QByteArray FakeEUtilities::makeFetchReply(const QStringList& pmids, Layout layout,
                                          bool withBookArticle)
{
    // Indented replies separate elements with a blank line; the book article follows the first
    // article, or stands alone when no IDs are given.
    const QByteArray between = layout == Layout::Compact ? QByteArray() : QByteArray("\n\n");
    QByteArray body = replyHeader(layout);
    for (qsizetype i = 0; i < pmids.size(); ++i) {
        body += makeArticle(pmids[i], layout) + between;
        if (i == 0 && withBookArticle)
            body += bookArticle() + between;
    }
    if (pmids.isEmpty() && withBookArticle)
        body += bookArticle() + between;
    return body + replyFooter(layout);
}

void FakeEUtilities::answerEveryTerm(const QStringList& pmids)
{
    // Given for any search whose term names no "[UID]"; the IDs also become known.
    everyTermAnswer = pmids;
    addArticles(pmids);
}

QString FakeEUtilities::termOf(const Request& request)
{
    return QString::fromUtf8(formDecoded(queryValue(request.target, "term")));
}

QStringList FakeEUtilities::terms() const
{
    // Decoded terms of the searches, in arrival order.
    QStringList found;
    for (const Request& request : received)
        if (request.isSearch())
            found.append(termOf(request));
    return found;
}

void FakeEUtilities::requireBasicAuth(const QString& user, const QString& password,
                                      const QString& realmName)
{
    // `serve` compares the Authorization header byte for byte against "Basic " and base64 of
    // "user:password".
    expectedAuthorization = "Basic " + (user + u':' + password).toUtf8().toBase64();
    realm = realmName.toUtf8();
}

int FakeEUtilities::openConnections() const
{
    int open = 0;
    // Counts the server's child sockets still connected, including ones left open by NeverAnswer.
    for (const QTcpSocket* socket : server->findChildren<QTcpSocket*>())
        if (socket->state() == QAbstractSocket::ConnectedState)
            ++open;
    return open;
}

QList<FakeEUtilities::Request> FakeEUtilities::searches() const
{
    QList<Request> found;
    for (const Request& request : received)
        if (request.isSearch())
            found.append(request);
    return found;
}

QList<FakeEUtilities::Request> FakeEUtilities::fetches() const
{
    QList<Request> found;
    for (const Request& request : received)
        if (request.isFetch())
            found.append(request);
    return found;
}

void FakeEUtilities::accept()
{
    // Each new socket gets an empty buffer in `pending`; on disconnect its entry goes and the
    // socket is deleted later.
    while (QTcpSocket* socket = server->nextPendingConnection()) {
        pending.insert(socket, QByteArray());
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            pending.remove(socket);
            socket->deleteLater();
        });
    }
}

void FakeEUtilities::readFrom(QTcpSocket* socket)
{
    if (!pending.contains(socket)) {
        // A socket absent from `pending` has had its request taken; further bytes are read and
        // dropped.
        socket->readAll(); // answered already: one request per connection
        return;
    }
    QByteArray& buffer = pending[socket];
    buffer += socket->readAll();
    // Only the header block is parsed; any request body is ignored.
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0) {
        if (buffer.size() > MaxRequestBytes)
            socket->abort();
        return;
    }

    Request request;
    // Splitting on '\n' and trimming drops the '\r'; "GET /path HTTP/1.1" gives method "GET" and
    // target "/path".
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        // Lines with no colon, or one at the start, are skipped.
        if (colon > 0)
            request.headers.append(
                {lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
    }
    // Removed before serving so this connection's later bytes are discarded; the signal is emitted
    // after the reply is written.
    pending.remove(socket);
    request.arrivedMs = clock.elapsed();
    received.append(request);
    serve(socket, request);
    Q_EMIT requestReceived();
}

const FakeEUtilities::Rule* FakeEUtilities::takeRule(const Request& request)
{
    // Rules are tried in order: a count of 0 is used up, a negative count never runs out, a
    // positive one drops by one per use. The returned pointer points into `rules`.
    for (Rule& rule : rules) {
        const bool matches = rule.endpoint == Endpoint::Any ||
                             (rule.endpoint == Endpoint::Search && request.isSearch()) ||
                             (rule.endpoint == Endpoint::Fetch && request.isFetch());
        if (!matches || rule.times == 0)
            continue;
        if (rule.times > 0)
            --rule.times;
        return &rule;
    }
    return nullptr;
}

void FakeEUtilities::serve(QTcpSocket* socket, const Request& request)
{
    // Checked before any rule, so a refused request uses no rule, though `readFrom` has already
    // recorded it.
    if (!expectedAuthorization.isEmpty() &&
        request.header("Authorization") != expectedAuthorization) {
        ++challengeCount;
        reply(socket, 401, "Unauthorized", "text/html",
              "<html><body><h1>401 Authorization Required</h1></body></html>",
              "WWW-Authenticate: Basic realm=\"" + realm + "\"\r\n");
        return;
    }

    const Rule* rule = takeRule(request);
    // Without a rule the request is answered normally; CutOff and Trickle fall through to build
    // the normal body and change only how it is sent.
    const Misbehaviour misbehaviour = rule ? rule->misbehaviour : Misbehaviour::None;
    switch (misbehaviour) {
    case Misbehaviour::Redirect: {
        const QByteArray location = "https://eutils.ncbi.nlm.nih.gov" + request.target;
        reply(socket, 302, "Found", "text/html",
              "<html><head><title>302 Found</title></head><body><h1>Found</h1><p>The document "
              "has moved <a href=\"" +
                  escapeXml(location) + "\">here</a>.</p></body></html>\n",
              "Location: " + location + "\r\n");
        return;
    }
    case Misbehaviour::NotXml:
        reply(socket, 200, "OK", "text/plain", "Service temporarily unavailable {retry later}");
        return;
    case Misbehaviour::Drop:
        socket->disconnectFromHost();
        return;
    case Misbehaviour::NeverAnswer:
        return; // the connection stays open until the client gives up
    case Misbehaviour::Status500:
        reply(socket, 500, "Internal Server Error", "text/html",
              "<html><head><title>500 Internal Server Error</title></head><body><h1>Internal "
              "Server Error</h1></body></html>\n");
        return;
    case Misbehaviour::Status429:
        reply(socket, 429, "Too Many Requests", "application/json",
              "{\"error\":\"API rate limit exceeded\",\"api-key\":\"127.0.0.1\",\"count\":\"4\","
              "\"limit\":\"3\"}\n");
        return;
    case Misbehaviour::Status503:
        reply(socket, 503, "Service Unavailable", "text/html",
              "<html><head><title>503 Service Unavailable</title></head><body><h1>Service "
              "Unavailable</h1></body></html>\n",
              "Retry-After: 1\r\n");
        return;
    case Misbehaviour::None:
    case Misbehaviour::CutOff:
    case Misbehaviour::Trickle:
        break;
    }

    int status = 200;
    QByteArray body;
    // `fetchReply` may set 400 for an unknown history entry.
    if (request.isSearch())
        body = searchReply(request);
    else if (request.isFetch())
        body = fetchReply(request, rule, &status);
    else
        status = 404;
    if (status == 404)
        body = "<html><body><h1>404 Not Found</h1></body></html>\n";

    const QByteArray type = status == 200 ? "text/xml; charset=UTF-8" : "text/html";
    if (misbehaviour == Misbehaviour::CutOff) {
        // Content-Length announces the whole body but only its first half is sent before closing:
        // a 1000-byte body sends 500 bytes.
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: " + type +
                      "\r\nContent-Length: " + QByteArray::number(body.size()) +
                      "\r\nConnection: close\r\n\r\n" + body.left(body.size() / 2));
        socket->disconnectFromHost();
    } else if (misbehaviour == Misbehaviour::Trickle) {
        // Headers go out at once and the body follows in timed pieces.
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: " + type + "\r\nContent-Length: " +
                      QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n");
        trickle(socket, body);
    } else {
        // Any status other than 200 or 404 here is the fetch's 400.
        reply(socket, status,
              status == 200   ? "OK"
              : status == 404 ? "Not Found"
                              : "Bad Request",
              type, body);
    }
}

QByteArray FakeEUtilities::searchReply(const Request& request)
{
    const QByteArray term = formDecoded(queryValue(request.target, "term"));
    static const QRegularExpression uid(QStringLiteral("(\\d+)\\[UID\\]"),
                                        QRegularExpression::CaseInsensitiveOption);
    QStringList hits;
    QSet<QString> seen;
    bool namesUid = false;
    // Each "digits[UID]" in the term counts once, and only if known; the term "5[uid] OR 5[UID] OR
    // 9[UID]" with only 5 known gives one hit.
    for (const QRegularExpressionMatch& match : uid.globalMatch(QString::fromUtf8(term))) {
        namesUid = true;
        const QString pmid = match.captured(1);
        if (known.contains(pmid) && !seen.contains(pmid)) {
            seen.insert(pmid);
            hits.append(pmid);
        }
    }
    // A term that names IDs but none known yields no hits rather than the every-term answer.
    if (!namesUid)
        hits = everyTermAnswer;

    const QByteArray head =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<!DOCTYPE eSearchResult PUBLIC \"-//NLM//DTD "
        "esearch 20060628//EN\" \"https://eutils.ncbi.nlm.nih.gov/eutils/dtd/20060628/"
        "esearch.dtd\">\n";
    if (hits.isEmpty()) {
        // The service's zero-hit reply (biopython esearch8.xml) for this term.
        return head +
               "<eSearchResult><Count>0</Count><RetMax>0</RetMax><RetStart>0</RetStart>"
               "<IdList/><TranslationSet/><QueryTranslation>(" +
               escapeXml(term) + "[All Fields])</QueryTranslation><ErrorList><PhraseNotFound>" +
               escapeXml(term) +
               "</PhraseNotFound></ErrorList><WarningList><OutputMessage>No "
               "items found.</OutputMessage></WarningList></eSearchResult>\n";
    }

    // Each search with hits gets the next query key, and the whole hit list is stored, not just
    // the IDs listed.
    const QString queryKey = QString::number(++queryKeys);
    history.insert(webEnv + u'|' + queryKey, hits);
    bool retmaxOk = false;
    const int retmax = queryValue(request.target, "retmax").toInt(&retmaxOk);
    // retmax defaults to 20 when absent or not a number: 30 hits with no retmax list 20 IDs with
    // Count 30.
    const int listed = int(qMin<qsizetype>(retmaxOk ? retmax : 20, hits.size()));
    QByteArray ids;
    for (int i = 0; i < listed; ++i)
        ids += "<Id>" + hits[i].toUtf8() + "</Id>\n";
    return head + "<eSearchResult><Count>" + QByteArray::number(hits.size()) + "</Count><RetMax>" +
           QByteArray::number(listed) + "</RetMax><RetStart>0</RetStart><QueryKey>" +
           queryKey.toUtf8() + "</QueryKey><WebEnv>" + webEnv.toUtf8() + "</WebEnv><IdList>\n" +
           ids + "</IdList><TranslationSet/><QueryTranslation>" + escapeXml(term.trimmed()) +
           "</QueryTranslation></eSearchResult>\n";
}

QByteArray FakeEUtilities::fetchReply(const Request& request, const Rule* rule, int* status)
{
    // Both parts are read still percent-encoded, as the search stored them.
    const QString key = QString::fromUtf8(queryValue(request.target, "WebEnv")) + u'|' +
                        QString::fromUtf8(queryValue(request.target, "query_key"));
    if (!history.contains(key)) {
        *status = 400;
        return "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<eFetchResult>\n\t<ERROR>Cannot "
               "retrieve history data. query_key: " +
               queryValue(request.target, "query_key") +
               ", WebEnv: " + queryValue(request.target, "WebEnv") + "</ERROR>\n</eFetchResult>\n";
    }
    QStringList pmids = history.value(key);
    // A page of the matches when the request names one.
    bool startOk = false;
    bool maxOk = false;
    const int start = queryValue(request.target, "retstart").toInt(&startOk);
    const int most = queryValue(request.target, "retmax").toInt(&maxOk);
    if (startOk || maxOk)
        pmids = pmids.mid(startOk ? start : 0, maxOk ? most : -1);
    if (rule) {
        // The rule's omissions and extras apply after paging.
        for (const QString& pmid : rule->omit)
            pmids.removeAll(pmid);
        pmids += rule->extra;
    }
    return makeFetchReply(pmids, articleLayout, rule && rule->bookArticle);
}

void FakeEUtilities::reply(QTcpSocket* socket, int status, const QByteArray& reason,
                           const QByteArray& contentType, const QByteArray& body,
                           const QByteArray& extraHeaders)
{
    // `extraHeaders` must end with "\r\n" itself; each reply closes the connection after writing.
    socket->write("HTTP/1.1 " + QByteArray::number(status) + " " + reason + "\r\nContent-Type: " +
                  contentType + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n" +
                  extraHeaders + "Connection: close\r\n\r\n" + body);
    socket->disconnectFromHost();
}

void FakeEUtilities::trickle(QTcpSocket* socket, QByteArray rest)
{
    constexpr qsizetype piece = 4096;
    // Sends 4096 bytes, then schedules the rest 5 ms later; the QPointer drops the rest if the
    // socket was deleted meanwhile.
    socket->write(rest.left(piece));
    rest.remove(0, piece);
    if (rest.isEmpty()) {
        socket->disconnectFromHost();
        return;
    }
    QPointer<QTcpSocket> alive(socket);
    QTimer::singleShot(5, this, [this, alive, rest] {
        if (alive)
            trickle(alive, rest);
    });
}
