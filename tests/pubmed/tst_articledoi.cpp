// The quick DOI reading gives what the full reader gives, for every fixture
// article and for the documents that could mislead a reading by tags.

#include "TempHome.h"
#include "pubmed/ArticleDoi.h"
#include "pubmed/ArticleSetSplit.h"
#include "pubmed/PubMedXML.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Reference answer: the DOI that the full PubMedXML reader finds, or a null string when it finds
// none.
QString fullReaderDoi(const QByteArray& document)
{
    PubMedXML reader;
    reader.setData(document);
    return reader.doi();
}

// A per-article file around `entry` (a whole PubmedArticle element).
QByteArray document(const QByteArray& entry)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE PubmedArticleSet PUBLIC \"-//NLM//DTD PubMedArticle, 1st January 2025//EN\" "
           "\"https://dtd.nlm.nih.gov/ncbi/pubmed/out/pubmed_250101.dtd\">\n"
           "<PubmedArticleSet>\n" +
           entry + "\n</PubmedArticleSet>\n";
}

// An article whose Article holds `article` and whose PubmedData holds `data`.
QByteArray entry(const QByteArray& article, const QByteArray& data)
{
    // The PMID and title are fixed; `article` goes after the title inside Article, where an
    // ELocationID sits, and `data` goes after History inside PubmedData, where the article's
    // ArticleIdList belongs.
    return "<PubmedArticle><MedlineCitation><PMID>1</PMID><Article><ArticleTitle>T."
           "</ArticleTitle>" +
           article +
           "</Article></MedlineCitation><PubmedData><History><PubMedPubDate>"
           "<Year>2020</Year></PubMedPubDate></History>" +
           data + "</PubmedData></PubmedArticle>";
}

QByteArray ids(const QByteArray& inside)
{
    // Each list starts with a pubmed id, so a DOI has to be picked by its IdType and not by its
    // position.
    return "<ArticleIdList><ArticleId IdType=\"pubmed\">1</ArticleId>" + inside +
           "</ArticleIdList>";
}

} // namespace

class TestArticleDoi : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sameAsTheReaderForEveryFixtureArticle();
    void documents_data();
    void documents();
    void files();
};

void TestArticleDoi::sameAsTheReaderForEveryFixtureArticle()
{
    int articles = 0, withDoi = 0;
    // Walks the XML fixtures of four folders; each reply is split into its articles, and each
    // article is rebuilt as a document of its own under the reply's header.
    const QDir fixtures(fixturePath(QString()));
    for (const QString& folder : {QStringLiteral("ncbi"), QStringLiteral("pubmed"),
                                  QStringLiteral("articles"), QStringLiteral("store")}) {
        for (const QString& name : QDir(fixtures.filePath(folder)).entryList({"*.xml"})) {
            const QByteArray reply = fixtureBytes(folder + u'/' + name);
            const eutils::ArticleSetPieces pieces = eutils::splitArticleSet(reply);
            for (const QByteArrayView piece : pieces.articles) {
                const QByteArray file = eutils::articleDocument(pieces.header, piece);
                const QString expected = fullReaderDoi(file);
                // The quick reading must agree with the full one, null results included.
                QCOMPARE(ArticleDoi::doiOfDocument(file), expected);
                ++articles;
                withDoi += expected.isNull() ? 0 : 1;
            }
            // Whole replies too: more than one entry is read in full.
            QCOMPARE(ArticleDoi::doiOfDocument(reply), fullReaderDoi(reply));
        }
    }
    // These lower bounds make sure that enough articles, and enough with a DOI, were compared for
    // the agreement to mean something.
    QVERIFY(articles >= 15);
    QVERIFY(withDoi >= 8);
}

void TestArticleDoi::documents_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("doi"); // null: none

    const QByteArray doi = "<ArticleId IdType=\"doi\">10.1000/abc</ArticleId>";
    QTest::newRow("in the id list") << document(entry("", ids(doi))) << "10.1000/abc";
    QTest::newRow("single quotes, spaces")
        << document(entry("", ids("<ArticleId  IdType = 'doi' >10.1000/q</ArticleId>")))
        << "10.1000/q";
    QTest::newRow("none") << document(entry("", ids(""))) << QString();
    QTest::newRow("only in an ELocationID")
        << document(entry("<ELocationID EIdType=\"pii\">e1</ELocationID>"
                          "<ELocationID EIdType=\"doi\">10.1000/eloc</ELocationID>",
                          ids("")))
        << "10.1000/eloc";
    // With both present, the DOI of the ArticleIdList wins, although the ELocationID comes earlier
    // in the document.
    QTest::newRow("the list before the ELocationID")
        << document(entry("<ELocationID EIdType=\"doi\">10.1000/eloc</ELocationID>", ids(doi)))
        << "10.1000/abc";
    // An id of only blanks does not count, so the next doi id is taken.
    QTest::newRow("blank id skipped")
        << document(entry("", ids("<ArticleId IdType=\"doi\">  </ArticleId>" + doi)))
        << "10.1000/abc";
    // Entities in the id text are resolved, so the result holds the characters themselves.
    QTest::newRow("entity in the DOI")
        << document(entry("", ids("<ArticleId IdType=\"doi\">10.1002/(SICI)&lt;1::AID&gt;"
                                  "</ArticleId>")))
        << "10.1002/(SICI)<1::AID>";
    // Only the text before the child element is taken, so the result stops at the slash.
    QTest::newRow("markup inside the id")
        << document(entry("", ids("<ArticleId IdType=\"doi\">10.1/<i>x</i>y</ArticleId>")))
        << "10.1/";
    // An ArticleIdList inside ReferenceList belongs to a cited work, so its DOI is not the
    // article's, whether or not the article has a list of its own.
    QTest::newRow("only in the references")
        << document(entry("", "<ArticleIdList><ArticleId IdType=\"pubmed\">1</ArticleId>"
                              "</ArticleIdList><ReferenceList><Reference><ArticleIdList>" +
                                  doi + "</ArticleIdList></Reference></ReferenceList>"))
        << QString();
    QTest::newRow("no own list, a reference's")
        << document(entry("", "<ReferenceList><Reference><ArticleIdList>" + doi +
                                  "</ArticleIdList></Reference></ReferenceList>"))
        << QString();
    QTest::newRow("a comment hides a tag")
        << document(entry("", ids("<!-- <ArticleId IdType=\"doi\">10.1/c</ArticleId> -->")))
        << QString();
    // CDATA text is taken as it stands, markup characters included.
    QTest::newRow("CDATA")
        << document(entry("", ids("<ArticleId IdType=\"doi\"><![CDATA[10.1/<cd>]]></ArticleId>")))
        << "10.1/<cd>";
    // The 30 bytes cut off only closing tags, so the id itself is complete, yet an unfinished
    // document gives no DOI.
    QTest::newRow("cut short") << document(entry("", ids(doi))).chopped(30) << QString();
    // The result follows the first article, which has none, so it is null although the second
    // article has a DOI.
    QTest::newRow("two articles, the first without a DOI")
        << document(entry("", ids("")) + entry("", ids(doi))) << QString();
    QTest::newRow("not an article set")
        << QByteArray("<html><body>" + doi + "</body></html>") << QString();
    QTest::newRow("empty") << QByteArray() << QString();
    const QByteArray latin1 =
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<PubmedArticleSet>" +
        entry("", ids("<ArticleId IdType=\"doi\">10.1/\xe9</ArticleId>")) + "</PubmedArticleSet>";
    // The Latin-1 byte must come out as the character the expected UTF-8 text holds, so the
    // declared encoding has to be honoured.
    QTest::newRow("another encoding") << latin1 << QString::fromUtf8("10.1/\xc3\xa9");
    // For a book chapter the list in BookDocument is taken, not the later one in PubmedBookData.
    QTest::newRow("book chapter")
        << document("<PubmedBookArticle><BookDocument><PMID>2</PMID><ArticleIdList>"
                    "<ArticleId IdType=\"bookaccession\">NBK1</ArticleId>"
                    "<ArticleId IdType=\"doi\">10.1000/book</ArticleId></ArticleIdList>"
                    "<Book><BookTitle>B</BookTitle></Book></BookDocument><PubmedBookData>" +
                    ids("<ArticleId IdType=\"doi\">10.1000/later</ArticleId>") +
                    "</PubmedBookData></PubmedBookArticle>")
        << "10.1000/book";
}

void TestArticleDoi::documents()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, doi);
    // The full reader is checked first, so a failing row shows whether the expectation or the
    // quick reading disagrees.
    QCOMPARE(fullReaderDoi(xml), doi); // the case says what it means to
    QCOMPARE(ArticleDoi::doiOfDocument(xml), doi);
}

void TestArticleDoi::files()
{
    QTemporaryDir dir;
    const QByteArray xml = document(entry("", ids("<ArticleId IdType=\"doi\">10.1/f</ArticleId>")));
    QFile file(dir.filePath("123.xml"));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(xml) == xml.size());
    file.close();

    QCOMPARE(ArticleDoi::doiOfArticleFile("123", dir.path()), "10.1/f");
    // A PMID without a file in the folder gives a null string, not an error.
    QCOMPARE(ArticleDoi::doiOfArticleFile("124", dir.path()), QString());
    // FolderReader takes the folder once and is then asked by article name only.
    ArticleDoi::FolderReader folder(dir.path());
    QCOMPARE(folder.doiOfArticleFile("123"), "10.1/f");
    QCOMPARE(folder.doiOfArticleFile("124"), QString());
    QCOMPARE(folder.doiOfArticleFile("../123"), QString()); // a name, never a path
    // A folder that does not exist answers like one without the file.
    ArticleDoi::FolderReader missing(dir.filePath("nowhere"));
    QCOMPARE(missing.doiOfArticleFile("123"), QString());
}

QTEST_GUILESS_MAIN(TestArticleDoi)
#include "tst_articledoi.moc"
