/*
 * Checks the parts of the E-utilities client that need no network. These are the percent-escaping
 * of search terms, the esearch and efetch request URLs, the reading of an esearch reply into a
 * count, query key and WebEnv, and the cutting of an efetch reply into one cache file per article.
 * Fetch replies come either from fixture files or from FakeEUtilities, which builds compact or
 * indented replies from a list of PMIDs and can add one book article. Each written file is
 * compared byte for byte with the reply's header and article text, then reopened with PubMedXML to
 * confirm it reads as a one-article set. Every write test uses a fresh QTemporaryDir, so each run
 * starts from an empty cache.
 */
#include "FakeEUtilities.h"
#include "TempHome.h"
#include "pubmed/ArticleSetSplit.h"
#include "pubmed/EUtilitiesUrl.h"
#include "pubmed/PubMedXML.h"
#include "pubmed/SearchReply.h"
#include "pubmed/pubmed.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// The pure parts of the E-utilities client: request addresses, the search
// reply, and the split of a fetch reply into per-article files.

namespace {

using Layout = FakeEUtilities::Layout;

// Returns an empty array when the file cannot be opened, so a missing per-article file shows up as
// a QCOMPARE mismatch instead of an error.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Lists plain files, hidden and system ones included, sorted by name. Any stray dot file or
// leftover temporary file in the cache therefore breaks the comparison. Subfolders are not listed.
QStringList filesIn(const QString& directory)
{
    QStringList names =
        QDir(directory).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    return names;
}

// What a per-article file written from `reply` must hold for `pmid`: the
// reply's own text through "<PubmedArticleSet>", the article, the closing tags.
void verifyArticleFile(const QString& directory, const QString& pmid, const QByteArray& reply,
                       const QByteArray& article)
{
    // Cache files are expected at "<directory>/<pmid>.xml", the same name that PubMedXML::openFile
    // is given below.
    const QByteArray bytes = readAll(directory + "/" + pmid + ".xml");
    const QByteArray setTag = "<PubmedArticleSet>";
    // The header runs up to and including the first set tag, so an XML declaration or DOCTYPE
    // before it must be copied unchanged.
    const QByteArray header = reply.left(reply.indexOf(setTag) + setTag.size());
    // No whitespace is allowed between the set tag and the article. After the article come exactly
    // a line feed, the closing tag and a final line feed.
    QCOMPARE(bytes, header + article + "\n</PubmedArticleSet>\n");
    QVERIFY(bytes.contains("<PubmedArticleSet><PubmedArticle>") ||
            bytes.contains("<PubmedArticleSet><PubmedBookArticle>"));

    // Reading the file back through openFile(pmid, directory) shows that it is a valid set whose
    // first PMID is the file's own and that holds exactly one record.
    PubMedXML reader;
    QVERIFY(reader.openFile(pmid, directory));
    QVERIFY(reader.isValid());
    QCOMPARE(reader.pubmed(), pmid);
    QCOMPARE(reader.parseAllArticle().size(), 1);
}

// The book article FakeEUtilities can put into a reply.
const QString bookPMID = QStringLiteral("20301295");

} // namespace

// Qt Test runs each private slot once per row of the matching _data table; the slots do not depend
// on one another.
class TestEUtilitiesReplies : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void escaping_data();
    void escaping();
    void requestAddresses();
    void searchReply_data();
    void searchReply();
    void searchReplyKinds_data();
    void searchReplyKinds();
    void splitByTags_data();
    void splitByTags();
    void realRepliesSplitIntoArticles_data();
    void realRepliesSplitIntoArticles();
    void requestedAgainstReply_data();
    void requestedAgainstReply();
    void failedWriteIsNotSuccess();
};

// Reserved URI characters and the unreserved marks pass through unchanged. Blanks, quotes,
// brackets, '%', '#', braces, '|', '\\', '^', '`', angle brackets and control characters become
// %XX. Non-ASCII text is escaped one UTF-8 byte at a time.
void TestEUtilitiesReplies::escaping_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("escaped");
    QTest::newRow("separators kept")
        << "+123[UID]+OR+789[UID]" << QByteArray("+123%5BUID%5D+OR+789%5BUID%5D");
    QTest::newRow("reserved kept")
        << "a+b&c=d?e/f:g;h@i$j,k" << QByteArray("a+b&c=d?e/f:g;h@i$j,k");
    QTest::newRow("marks kept") << "x-y_z.1!~*'(2)" << QByteArray("x-y_z.1!~*'(2)");
    QTest::newRow("blank and quotes")
        << "\"gene expression\"[ti]" << QByteArray("%22gene%20expression%22%5Bti%5D");
    QTest::newRow("non-ASCII byte-wise")
        << QString::fromUtf8("Müller α") << QByteArray("M%C3%BCller%20%CE%B1");
    // Left alone, '#' would cut the term and '%' would read as an escape.
    QTest::newRow("percent and number sign") << "50% #1" << QByteArray("50%25%20%231");
    QTest::newRow("unwise and controls") << "{a}|\\^`<b>\t\n"
                                         << QByteArray("%7Ba%7D%7C%5C%5E%60%3Cb%3E%09%0A");
    // Empty text gives an empty result.
    QTest::newRow("empty") << "" << QByteArray();
}

void TestEUtilitiesReplies::escaping()
{
    QFETCH(QString, text);
    // QTEST compares the result directly with the row's "escaped" column.
    QTEST(eutils::escapeForUrl(text), "escaped");
}

// The base URL has no trailing slash; the tool name is added after a '/'. Both URLs are compared
// through toEncoded(), so the escaping is checked exactly as it would be sent.
void TestEUtilitiesReplies::requestAddresses()
{
    const QUrl base("http://127.0.0.1:8080/entrez/eutils");
    // A search asks for one ID and for history (usehistory=y). The blank, the brackets and the
    // non-ASCII letter in the term are escaped.
    QCOMPARE(eutils::searchUrl(base, QString::fromUtf8("p53 [ti] é"), {}).toEncoded(),
             QByteArray("http://127.0.0.1:8080/entrez/eutils/esearch.fcgi?db=Pubmed&retmax=1&"
                        "usehistory=y&term=p53%20%5Bti%5D%20%C3%A9"));
    // A fetch refers back to the search through its query_key and WebEnv. It asks for XML text
    // with rettype=XML and retmode=text.
    QCOMPARE(eutils::fetchUrl(base, "3", "MCID_6927d6e7fee3e90f880ec190", {}).toEncoded(),
             QByteArray("http://127.0.0.1:8080/entrez/eutils/efetch.fcgi?rettype=XML&retmode=text&"
                        "db=Pubmed&query_key=3&WebEnv=MCID_6927d6e7fee3e90f880ec190"));
    // Old-style WebEnv tokens carry '@' and '-'; they go out as received.
    QCOMPARE(eutils::fetchUrl(base, "1", "00m7eJh8-Rn266@03F1_0005SID", {}).toEncoded(),
             QByteArray("http://127.0.0.1:8080/entrez/eutils/efetch.fcgi?rettype=XML&retmode=text&"
                        "db=Pubmed&query_key=1&WebEnv=00m7eJh8-Rn266@03F1_0005SID"));
    // The program's own parameters go before the term, which may hold '&'.
    QCOMPARE(eutils::searchUrl(base, "a&b", "tool=olvane&email=x%40y").toEncoded(),
             QByteArray("http://127.0.0.1:8080/entrez/eutils/esearch.fcgi?db=Pubmed&retmax=1&"
                        "usehistory=y&tool=olvane&email=x%40y&term=a&b"));
    // For a fetch, the program's own parameters are appended after WebEnv; for a search, they sit
    // between usehistory and the term.
    QCOMPARE(eutils::fetchUrl(base, "3", "MCID_1", "tool=olvane").toEncoded(),
             QByteArray("http://127.0.0.1:8080/entrez/eutils/efetch.fcgi?rettype=XML&retmode=text&"
                        "db=Pubmed&query_key=3&WebEnv=MCID_1&tool=olvane"));
}

// A reply counts as found only when its root is eSearchResult and Count, QueryKey and WebEnv are
// all present and non-empty. Neither the element order nor an XML declaration matters. Zero hits,
// error documents, truncated text, HTML, JSON and empty input all give no value.
void TestEUtilitiesReplies::searchReply_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("queryKey");
    QTest::addColumn<QString>("webEnv");

    // Expected values are the texts exactly as the fixture carries them; the WebEnv is passed on
    // untouched.
    QTest::newRow("current service")
        << fixtureBytes("ncbi/biopython__esearch2.xml") << true << "42249"
        << "1"
        << "MCID_6927d6e7fee3e90f880ec190";
    // Its TranslationStack holds further Count elements deeper down.
    QTest::newRow("2002 service, indented")
        << fixtureBytes("ncbi/Bio-EUtilities__esearch2.xml") << true << "534"
        << "1"
        << "00m7eJh8lyG3wiC2SE2hd7Im_w5o3z3q4_JK9-Rn266ix_eRXkjNOYQxHp@03F17619941CFD71_0005SID";
    // Here zero hits look the same as a failure; searchReplyKinds is what tells the two apart.
    QTest::newRow("zero hits") << fixtureBytes("ncbi/biopython__esearch8.xml") << false << ""
                               << ""
                               << "";
    QTest::newRow("error document")
        << fixtureBytes("ncbi/Eutils-JSON__esearch.baderror.xml") << false << ""
        << ""
        << "";
    QTest::newRow("no declaration, other order")
        << QByteArray("<eSearchResult><WebEnv>W</WebEnv><QueryKey>7</QueryKey><Count>2</Count>"
                      "</eSearchResult>")
        << true << "2"
        << "7"
        << "W";
    // Without a WebEnv there is no history to fetch from, so the other elements do not make it a
    // result.
    QTest::newRow("no WebEnv") << QByteArray("<eSearchResult><Count>2</Count><RetMax>1</RetMax>"
                                             "<RetStart>0</RetStart><QueryKey>1</QueryKey>"
                                             "<IdList/></eSearchResult>")
                               << false << ""
                               << ""
                               << "";
    QTest::newRow("empty QueryKey")
        << QByteArray(
               "<eSearchResult><Count>2</Count><QueryKey/><WebEnv>W</WebEnv></eSearchResult>")
        << false << ""
        << ""
        << "";
    QTest::newRow("other root") << QByteArray("<eFetchResult><Count>2</Count><QueryKey>1</QueryKey>"
                                              "<WebEnv>W</WebEnv></eFetchResult>")
                                << false << ""
                                << ""
                                << "";
    // The first 400 bytes of a valid reply form an unfinished document, which must not be read as
    // a partial result.
    QTest::newRow("cut off") << fixtureBytes("ncbi/biopython__esearch2.xml").left(400) << false
                             << ""
                             << ""
                             << "";
    QTest::newRow("redirect page")
        << QByteArray("<html><head><title>302 Found</title></head><body>moved</body></html>")
        << false << ""
        << ""
        << "";
    QTest::newRow("rate limit") << QByteArray("{\"error\":\"API rate limit exceeded\"}") << false
                                << ""
                                << ""
                                << "";
    QTest::newRow("empty") << QByteArray() << false << ""
                           << ""
                           << "";
}

// The count, queryKey and webEnv columns are checked only when a result is expected.
void TestEUtilitiesReplies::searchReply()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, found);
    // readSearchReply returns an empty optional for every reply it does not accept.
    const std::optional<SearchResult> result = eutils::readSearchReply(body);
    QCOMPARE(result.has_value(), found);
    if (found) {
        QTEST(result->Count, "count");
        QTEST(result->QueryKey, "queryKey");
        QTEST(result->WebEnv, "webEnv");
    }
}

// Registering the enum as a metatype lets it serve as a QTest column type.
Q_DECLARE_METATYPE(eutils::SearchReplyContent::Kind)

void TestEUtilitiesReplies::searchReplyKinds_data()
{
    // A search that matched nothing is an answer; anything else that is not
    // a search result means the service did not answer as it should.
    using Kind = eutils::SearchReplyContent::Kind;
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<Kind>("kind");
    QTest::newRow("matches") << fixtureBytes("ncbi/biopython__esearch2.xml") << Kind::Matches;
    QTest::newRow("zero hits") << fixtureBytes("ncbi/biopython__esearch8.xml") << Kind::NoMatches;
    QTest::newRow("error document")
        << fixtureBytes("ncbi/Eutils-JSON__esearch.baderror.xml") << Kind::NotASearchResult;
    // Cutting the last 30 bytes off a zero-hits reply makes it NotASearchResult, so a truncated
    // reply is not taken for an empty search.
    QTest::newRow("zero hits, cut off")
        << fixtureBytes("ncbi/biopython__esearch8.xml").chopped(30) << Kind::NotASearchResult;
    // Count and QueryKey without a WebEnv are NotASearchResult, not Matches, which matches the "no
    // WebEnv" row of searchReply.
    QTest::newRow("matches without WebEnv")
        << QByteArray("<eSearchResult><Count>2</Count><QueryKey>1</QueryKey></eSearchResult>")
        << Kind::NotASearchResult;
    QTest::newRow("rate limit") << QByteArray("{\"error\":\"API rate limit exceeded\"}")
                                << Kind::NotASearchResult;
}

void TestEUtilitiesReplies::searchReplyKinds()
{
    using Kind = eutils::SearchReplyContent::Kind;
    QFETCH(QByteArray, body);
    QFETCH(Kind, kind);
    // Only the kind is compared; the other members of SearchReplyContent are not checked here.
    QCOMPARE(eutils::readSearchReplyContent(body).kind, kind);
}

// The header is the reply through the opening set tag, including its attributes. The articles are
// the complete PubmedArticle and PubmedBookArticle elements in reply order, without the whitespace
// around them. Other children of the set, self-closed empty articles and a final unfinished
// article are left out. A reply without a set yields an empty header and no articles.
void TestEUtilitiesReplies::splitByTags_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QByteArrayList>("articles");

    const QByteArray a = "<PubmedArticle><PMID>1</PMID></PubmedArticle>";
    const QByteArray b = "<PubmedArticle><PMID>2</PMID></PubmedArticle>";
    const QByteArray book = "<PubmedBookArticle><PMID>3</PMID></PubmedBookArticle>";
    // Regression: the fixed "skip one character" after the header and "two
    // characters" after each article ate the next '<' of compact replies.
    QTest::newRow("no line feeds at all")
        << "<?xml version=\"1.0\"?><PubmedArticleSet>" + a + b + "</PubmedArticleSet>"
        << QByteArray("<?xml version=\"1.0\"?><PubmedArticleSet>") << QByteArrayList{a, b};
    QTest::newRow("blank lines between")
        << "<PubmedArticleSet>\n" + a + "\n\n\n" + b + "\n\n</PubmedArticleSet>\n"
        << QByteArray("<PubmedArticleSet>") << QByteArrayList{a, b};
    // Regression: book chapters were left out of the cache, so never imported.
    QTest::newRow("book article between")
        << "<PubmedArticleSet>" + a + book + b + "</PubmedArticleSet>"
        << QByteArray("<PubmedArticleSet>") << QByteArrayList{a, book, b};
    QTest::newRow("book article first")
        << "<PubmedArticleSet>\n" + book + "\n" + a + "\n</PubmedArticleSet>"
        << QByteArray("<PubmedArticleSet>") << QByteArrayList{book, a};
    QTest::newRow("other children of the set left out")
        << "<PubmedArticleSet><PubmedArticleX/>" + a +
               "<DeleteCitation><PMID>5</PMID></DeleteCitation></PubmedArticleSet>"
        << QByteArray("<PubmedArticleSet>") << QByteArrayList{a};
    // An end tag with a blank before '>' still closes the article, and the blank stays in the
    // piece.
    QTest::newRow("attributes on the tags")
        << QByteArray("<PubmedArticleSet xmlns:m=\"x\"><PubmedArticle id=\"q\"><PMID>4</PMID>"
                      "</PubmedArticle ></PubmedArticleSet>")
        << QByteArray("<PubmedArticleSet xmlns:m=\"x\">")
        << QByteArrayList{"<PubmedArticle id=\"q\"><PMID>4</PMID></PubmedArticle >"};
    QTest::newRow("empty article element skipped")
        << "<PubmedArticleSet><PubmedArticle/>" + a + "</PubmedArticleSet>"
        << QByteArray("<PubmedArticleSet>") << QByteArrayList{a};
    // Only the unfinished last article is dropped; the complete one before it is kept.
    QTest::newRow("last article cut off")
        << "<PubmedArticleSet>" + a + "<PubmedArticle><PMID>2</PMI"
        << QByteArray("<PubmedArticleSet>") << QByteArrayList{a};
    // For this fixture the header is expected to be everything except its last 20 bytes, and no
    // article is found.
    QTest::newRow("empty set") << fixtureBytes("ncbi/metapub__37909814.xml")
                               << fixtureBytes("ncbi/metapub__37909814.xml").chopped(20)
                               << QByteArrayList{};
    // With no set there is no header at all.
    QTest::newRow("no set") << QByteArray("<eFetchResult><ERROR>x</ERROR></eFetchResult>")
                            << QByteArray() << QByteArrayList{};
}

void TestEUtilitiesReplies::splitByTags()
{
    QFETCH(QByteArray, reply);
    // The pieces are QByteArrayView objects into reply, so reply must outlive them; here it is a
    // local that lives to the end of the slot.
    const eutils::ArticleSetPieces pieces = eutils::splitArticleSet(reply);
    // toByteArray copies each view so it can be compared with the QByteArray columns.
    QTEST(pieces.header.toByteArray(), "header");
    QByteArrayList articles;
    for (const QByteArrayView article : pieces.articles)
        articles.append(article.toByteArray());
    QTEST(articles, "articles");
}

// The PMIDs are listed in the order their articles appear in each fixture;
// realRepliesSplitIntoArticles pairs them with the pieces by index.
void TestEUtilitiesReplies::realRepliesSplitIntoArticles_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QStringList>("pmids");
    QTest::newRow("compact 2025") << "ncbi/biopython__pubmed2.xml"
                                  << QStringList{"11748933", "11700088"};
    QTest::newRow("indented 2013")
        << "ncbi/Eutils-JSON__efetch.pubmed.xml" << QStringList{"17284678", "9997"};
    QTest::newRow("indented 2018, one article")
        << "ncbi/biopython__pubmed4.xml" << QStringList{"27797938"};
    QTest::newRow("a whole book") << "ncbi/Eutils-JSON__efetch.pubmedbook.xml"
                                  << QStringList{"20301295"};
    QTest::newRow("an article, then book chapters")
        << "pubmed/books.xml" << QStringList{"9000001", "9000002", "9000003"};
}

// Every PMID is requested and none is cached. The result's success list must then equal the PMIDs
// in reply order, and nothing may fail.
void TestEUtilitiesReplies::realRepliesSplitIntoArticles()
{
    QFETCH(QString, fixture);
    QFETCH(QStringList, pmids);
    const QByteArray reply = fixtureBytes(fixture);
    QTemporaryDir cache;
    const MultiArticleResult result =
        pubmed::writeToFilesFromXMLData(reply, cache.path(), pmids, {});
    QCOMPARE(result.success, pmids);
    QVERIFY(result.fail.isEmpty());

    QStringList expectedFiles;
    for (const QString& pmid : pmids)
        expectedFiles << pmid + ".xml";
    expectedFiles.sort();
    // Exactly one file per PMID is written, and nothing else.
    QCOMPARE(filesIn(cache.path()), expectedFiles);

    // Each file holds the article exactly as the reply has it.
    const eutils::ArticleSetPieces pieces = eutils::splitArticleSet(reply);
    // The piece count must match the PMID count before pieces.articles[i] is indexed for PMID i.
    QCOMPARE(pieces.articles.size(), pmids.size());
    for (qsizetype i = 0; i < pmids.size(); ++i)
        verifyArticleFile(cache.path(), pmids[i], reply, pieces.articles[i].toByteArray());
}

// Success lists the cached PMIDs first, then each PMID written from the reply in reply order, each
// only once, including PMIDs that were not requested. Fail lists the requested PMIDs that were
// neither cached nor in the reply. For example, with requested 123, 456 and 789, cached 456 and
// reply 123, success is 456, 123 and fail is 789.
void TestEUtilitiesReplies::requestedAgainstReply_data()
{
    QTest::addColumn<QStringList>("inReply");
    QTest::addColumn<bool>("bookArticle");
    QTest::addColumn<QStringList>("requested");
    QTest::addColumn<QStringList>("cached");
    QTest::addColumn<QStringList>("success");
    QTest::addColumn<QStringList>("fail");

    QTest::newRow("all found, cached first")
        << QStringList{"123", "789"} << false << QStringList{"123", "456", "789"}
        << QStringList{"456"} << QStringList{"456", "123", "789"} << QStringList{};
    QTest::newRow("one missing stays in fail")
        << QStringList{"123"} << false << QStringList{"123", "456", "789"} << QStringList{"456"}
        << QStringList{"456", "123"} << QStringList{"789"};
    QTest::newRow("reply order, unrequested written")
        << QStringList{"789", "999", "123"} << false << QStringList{"123", "789"} << QStringList{}
        << QStringList{"789", "999", "123"} << QStringList{};
    // The book article (PMID 20301295) follows the first article.
    QTest::newRow("book article written, not glued")
        << QStringList{"123", "789"} << true << QStringList{"123", "789"} << QStringList{}
        << QStringList{"123", bookPMID, "789"} << QStringList{};
    // A PMID listed once even when the reply repeats it or it was cached.
    QTest::newRow("no duplicates in success")
        << QStringList{"123", "123", "456"} << false << QStringList{"123", "456"}
        << QStringList{"456"} << QStringList{"456", "123"} << QStringList{};
    QTest::newRow("nothing in the reply")
        << QStringList{} << false << QStringList{"1", "2"} << QStringList{} << QStringList{}
        << QStringList{"1", "2"};
}

void TestEUtilitiesReplies::requestedAgainstReply()
{
    QFETCH(QStringList, inReply);
    QFETCH(bool, bookArticle);
    QFETCH(QStringList, requested);
    QFETCH(QStringList, cached);
    QFETCH(QStringList, success);

    // Each row runs against both layouts, and each layout gets its own empty cache directory.
    for (const Layout layout : {Layout::Compact, Layout::Indented}) {
        QTemporaryDir cache;
        // When bookArticle is true, the fake reply carries the book article with PMID bookPMID as
        // its second article.
        const QByteArray reply = FakeEUtilities::makeFetchReply(inReply, layout, bookArticle);
        const MultiArticleResult result =
            pubmed::writeToFilesFromXMLData(reply, cache.path(), requested, cached);
        QCOMPARE(result.success, success);
        QTEST(result.fail, "fail");

        // One file is expected per distinct PMID in the reply, plus the book's file; a PMID that
        // the reply repeats still yields a single file.
        QStringList written;
        for (const QString& pmid : inReply)
            if (!written.contains(pmid + ".xml"))
                written << pmid + ".xml";
        if (bookArticle)
            written << bookPMID + ".xml";
        written.sort();
        QCOMPARE(filesIn(cache.path()), written);
        // Each journal article file must match makeArticle for the same PMID and layout, so the
        // writer must keep the article text exactly as the reply has it.
        for (const QString& pmid : inReply)
            verifyArticleFile(cache.path(), pmid, reply, FakeEUtilities::makeArticle(pmid, layout));
        if (bookArticle) {
            // The book's text is taken from the split at index 1, where the fake reply puts it.
            // The piece count must be one more than inReply.
            const eutils::ArticleSetPieces pieces = eutils::splitArticleSet(reply);
            QCOMPARE(pieces.articles.size(), inReply.size() + 1);
            verifyArticleFile(cache.path(), bookPMID, reply, pieces.articles[1].toByteArray());
            QVERIFY(pieces.articles[1].startsWith("<PubmedBookArticle>"));
        }
    }
}

// The target cache directory does not exist. The writer must report the PMID as failed, leave
// success empty and not create the directory.
void TestEUtilitiesReplies::failedWriteIsNotSuccess()
{
    // Regression: a file that could not be written was reported in "success".
    QTemporaryDir home;
    // The path lies inside a fresh temporary directory, so nothing exists there yet.
    const QString missing = home.path() + "/no-such-folder";
    const QByteArray reply = FakeEUtilities::makeFetchReply({"123"}, Layout::Compact);
    const MultiArticleResult result = pubmed::writeToFilesFromXMLData(reply, missing, {"123"}, {});
    QVERIFY(result.success.isEmpty());
    QCOMPARE(result.fail, QStringList{"123"});
    QVERIFY(!QFileInfo::exists(missing));
}

QTEST_GUILESS_MAIN(TestEUtilitiesReplies)
#include "tst_eutilitiesreplies.moc"
