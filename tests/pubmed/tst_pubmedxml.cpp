/*
 * Tests PubMedXML, which turns a PubmedArticleSet document into per-article records and
 * single-field answers, along with the pubmedxml scan and stream readers behind it. Documents come
 * from fixture files, from the MEDLINE sample rewritten as a reply, or are built inline around a
 * single article. The reader is filled through setData, openFile or parseFromFile. parse, parseAll
 * and parseAllArticle then produce PubMedRecord maps, while accessors such as title(), authors()
 * and doi() answer for the first article. Missing fields are checked as null strings or absent
 * keys, kept apart from present but empty ones. The last test compares the scan's reading of each
 * document with the stream reader's.
 */
#include "TempHome.h"
#include "pubmed/ArticleSetEngines.h"
#include "pubmed/ArticleSetReader.h"
#include "pubmed/PubMedXML.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A default QString is null, so verifyField takes it to mean that the key must be missing, and
// isNull checks set it apart from "".
const QString absent; // a field the document does not give

// Builds a minimal set with PMID 1 and no PubmedData, so anything read from an ArticleIdList, such
// as a DOI from there, is absent.
QByteArray articleSet(const QByteArray& article)
{
    return "<PubmedArticleSet><PubmedArticle><MedlineCitation><PMID>1</PMID><Article>" + article +
           "</Article></MedlineCitation></PubmedArticle></PubmedArticleSet>";
}

// A reply of one PubmedArticle whose MedlineCitation/Article holds `article`.
QByteArray replyWithArticle(const QByteArray& article)
{
    // Puts an XML declaration in front of the minimal set.
    return "<?xml version=\"1.0\"?>\n" + articleSet(article);
}

// The NLM MEDLINE sample holds bare MedlineCitation elements in a
// MedlineCitationSet; each wrapped in a PubmedArticle it reads as a reply.
QByteArray medlineSampleAsReply()
{
    // Renames the root and wraps each citation so that the document has the shape of an efetch
    // reply. Because it has no PubmedData, setShapes expects none of its 88 records to have a
    // pubmed key.
    QByteArray bytes = fixtureBytes(QStringLiteral("ncbi/exi-testsuite__medsamp2006.xml"));
    bytes.replace("MedlineCitationSet", "PubmedArticleSet");
    // The trailing blank limits the match to MedlineCitation start tags that carry attributes.
    bytes.replace("<MedlineCitation ", "<PubmedArticle><MedlineCitation ");
    bytes.replace("</MedlineCitation>", "</MedlineCitation></PubmedArticle>");
    return bytes;
}

// "medline-sample" or a path under tests/fixtures.
QByteArray documentBytes(const QString& source)
{
    // Lets data tables name the rewritten sample with the same string column they use for fixture
    // paths.
    return source == u"medline-sample" ? medlineSampleAsReply() : fixtureBytes(source);
}

// A null expected text requires the key to be missing. Any other text is compared with the stored
// value's string form.
void verifyField(const PubMedRecord& record, const QString& key, const QString& expected)
{
    if (expected.isNull())
        QVERIFY2(!record.contains(key), qPrintable(key + " should be absent"));
    else
        QCOMPARE(record.value(key).toString(), expected);
}

// The state of a reader that holds no article: every text accessor returns null, authors() is
// empty, authorsAsString() is "" and parse() gives an empty map.
void verifyNoArticleFields(const PubMedXML& reader)
{
    for (const QString& value :
         {reader.year(), reader.volume(), reader.number(), reader.pages(), reader.journal(),
          reader.title(), reader.abstract(), reader.pubmed(), reader.doi()})
        QVERIFY2(value.isNull(), qPrintable(value));
    QVERIFY(!reader.authors().has_value());
    QVERIFY(reader.authorsAsString().isEmpty());
    QVERIFY(reader.parse().isEmpty());
}

// Record keys come back in hash order; sorting them makes the comparisons independent of that
// order.
QStringList sortedKeys(const PubMedRecord& record)
{
    QStringList keys = record.keys();
    keys.sort();
    return keys;
}

QStringList sorted(QStringList keys)
{
    keys.sort();
    return keys;
}

// What one article of a document reads as. Null texts are absent fields.
struct ArticleExpectation
{
    QString source = {}; // path under tests/fixtures, or "medline-sample"
    int index = 0;       // article number in the set
    QString pubmed = {};
    QString year = {};
    QString volume = {};
    QString number = {}; // checked for the first article only
    QString pages = {};
    QString journal = {};
    QString title = {};
    // Prefix and suffix of the abstract, checked with startsWith and endsWith; an empty value
    // matches any abstract.
    QString abstractStart = {};
    QString abstractEnd = {};
    int abstractLength = -1; // -1: no abstract
    // 0 means an AuthorList with no usable entry; both 0 and -1 give an empty authors string.
    int authorCount = -1;    // -1: no AuthorList
    // "Last, Initials" entries, matched as the prefix and suffix of the joined authors string and,
    // at index 0, as the list's first and last entries.
    QString firstAuthor = {};
    QString lastAuthor = {};
    QString doi = {}; // checked for the first article only
};

} // namespace

// Registers the struct so that a whole expectation can be one QTest column.
Q_DECLARE_METATYPE(ArticleExpectation)

class TestPubMedXML : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void articleFields_data();
    void articleFields();
    void medlineSample_data();
    void medlineSample();
    void setShapes_data();
    void setShapes();
    void recordKeys_data();
    void recordKeys();
    void elementText_data();
    void elementText();
    void abstractSections_data();
    void abstractSections();
    void pagesAndDoi_data();
    void pagesAndDoi();
    void bookAuthors_data();
    void bookAuthors();
    void authorEntries_data();
    void authorEntries();
    void badInput_data();
    void badInput();
    void oversizedFileIsRefused();
    void newBytesReplaceTheParsedDocument();
    void openingFiles_data();
    void openingFiles();
    void readingsAgree_data();
    void readingsAgree();
};

// Each row names a source document, an article index and that article's expected fields. Fields
// left unset default to null, which demands that the field be absent.
void TestPubMedXML::articleFields_data()
{
    QTest::addColumn<ArticleExpectation>("expected");

    // In the first article of the compact reply, number and doi are also checked, through the
    // single-field accessors.
    QTest::newRow("compact reply, first article") << ArticleExpectation{
        .source = "ncbi/biopython__pubmed2.xml",
        .pubmed = "11748933",
        .year = "2001",
        .volume = "42",
        .number = "4",
        .pages = "244-55",
        .journal = "Cryobiology",
        .title = "Is cryopreservation a homogeneous process? Ultrastructure and motility of "
                 "untreated, prefreezing, and postthawed spermatozoa of Diplodus puntazzo (Cetti).",
        .abstractStart = "This study subdivides the cryopreservation procedure",
        .abstractEnd = "the process of sperm damage.",
        .abstractLength = 1834,
        .authorCount = 8,
        .firstAuthor = "Taddei, AR",
        .lastAuthor = "Mazzini, M",
        .doi = "10.1006/cryo.2001.2328"};
    // At index 1 the number and doi are not checked, since only the record fields are compared for
    // later articles.
    QTest::newRow("compact reply, second article on its own line") << ArticleExpectation{
        .source = "ncbi/biopython__pubmed2.xml",
        .index = 1,
        .pubmed = "11700088",
        .year = "2001",
        .volume = "153",
        .pages = "117-23",
        .journal = "J Magn Reson",
        .title = "Proton MRI of (13)C distribution by J and chemical shift editing.",
        .abstractStart = "The sensitivity of (13)C NMR imaging",
        .abstractEnd = "glutamic acid in water.",
        .abstractLength = 1167,
        .authorCount = 6,
        .firstAuthor = "Casieri, C",
        .lastAuthor = "De Luca, F"};
    // Every one of four labelled AbstractText elements, each on its own line.
    QTest::newRow("markup in title, structured abstract") << ArticleExpectation{
        .source = "ncbi/biopython__pubmed4.xml",
        .pubmed = "27797938",
        .year = "2017",
        .volume = "66",
        .number = "6",
        .pages = "1116-1122",
        .journal = "Gut",
        .title = "Leucocyte telomere length, genetic variants at the TERT gene region and risk of "
                 "pancreatic cancer.",
        .abstractStart = "OBJECTIVE: Telomere shortening occurs as an early event in pancreatic "
                         "tumorigenesis, and genetic variants at the telomerase reverse "
                         "transcriptase (TERT) gene region have been associated with pancreatic "
                         "cancer risk. However, it is unknown whether prediagnostic leucocyte "
                         "telomere length is associated with subsequent risk of pancreatic "
                         "cancer.\nDESIGN: We measured",
        .abstractEnd = ".\nCONCLUSIONS: Prediagnostic leucocyte telomere length and genetic "
                       "variants at the TERT gene region were associated with risk of "
                       "pancreatic cancer.",
        .abstractLength = 1755,
        .authorCount = 22,
        .firstAuthor = "Bao, Y",
        .lastAuthor = "Wolpin, BM",
        .doi = "10.1136/gutjnl-2016-312510"};
    // Regression: authors with affiliation children came out as the last name alone.
    QTest::newRow("affiliations and a group author last") << ArticleExpectation{
        .source = "ncbi/biopython__pubmed7.xml",
        .pubmed = "29963580",
        .year = "2018",
        .volume = "5",
        .number = "2",
        .pages = "026002",
        .journal = "J Med Imaging (Bellingham)",
        .title = "Development of a pulmonary imaging biomarker pipeline for phenotyping of "
                 "chronic lung disease.",
        .abstractStart = "We designed and generated pulmonary imaging biomarker pipelines",
        .abstractEnd = "high-throughput research.",
        .abstractLength = 3662,
        .authorCount = 9,
        .firstAuthor = "Guo, F",
        .lastAuthor = "Canadian Respiratory Research Network",
        .doi = "10.1117/1.JMI.5.2.026002"};
    // The pubmed id comes third in its ArticleIdList, after pii and doi.
    QTest::newRow("indented reply, first article") << ArticleExpectation{
        .source = "ncbi/Eutils-JSON__efetch.pubmed.xml",
        .pubmed = "17284678",
        .year = "2007",
        .volume = "17",
        .number = "3",
        .pages = "311-9",
        .journal = "Genome Res",
        .title = "Sequencing and analysis of chromosome 1 of Eimeria tenella reveals a unique "
                 "segmental organization.",
        .abstractStart = "Eimeria tenella is an intracellular protozoan parasite",
        .abstractEnd = "strain-to-strain variation.",
        .abstractLength = 1105,
        .authorCount = 33,
        .firstAuthor = "Ling, KH",
        .lastAuthor = "Wan, KL",
        .doi = "10.1101/gr.5823007"};
    // The first article of this set supplies the accessor checks; this row covers a 1976 record
    // with a single author.
    QTest::newRow("indented reply, second article") << ArticleExpectation{
        .source = "ncbi/Eutils-JSON__efetch.pubmed.xml",
        .index = 1,
        .pubmed = "9997",
        .year = "1976",
        .volume = "446",
        .pages = "179-91",
        .journal = "Biochim Biophys Acta",
        .title = "Magnetic studies of Chromatium flavocytochrome C552. A mechanism for "
                 "heme-flavin interaction.",
        .abstractStart = "Electron paramagnetic resonance",
        .abstractEnd = "heme-flavin interaction.",
        .abstractLength = 676,
        .authorCount = 1,
        .firstAuthor = "Strekas, TC",
        .lastAuthor = "Strekas, TC"};
    // The suffix element is dropped, so the last author reads "Artino, AR" with no suffix.
    QTest::newRow("author with a Jr suffix")
        << ArticleExpectation{.source = "ncbi/metapub__31789841.xml",
                              .pubmed = "31789841",
                              .year = "2020",
                              .volume = "95",
                              .number = "5",
                              .pages = "690-694",
                              .journal = "Acad Med",
                              .title = "The Positivism Paradigm of Research.",
                              .abstractStart = "Research paradigms guide",
                              .abstractEnd = "study design and implementation.",
                              .abstractLength = 1234,
                              .authorCount = 3,
                              .firstAuthor = "Park, YS",
                              .lastAuthor = "Artino, AR",
                              .doi = "10.1097/ACM.0000000000003093"};
    // No Pagination; title and abstract open with markup around a reference.
    QTest::newRow("markup around references, no pages") << ArticleExpectation{
        .source = "ncbi/metapub__37167981.xml",
        .pubmed = "37167981",
        .year = "2023",
        .volume = "68",
        .number = "11",
        .journal = "Phys Med Biol",
        .title = QStringLiteral("Monte Carlo simulation of micro-x-ray fluorescence (\u03bc-XRF) "
                                "based detection of immunomagnetically labeled tumor cells."),
        .abstractStart = "Objective. Circulating tumor cells",
        .abstractEnd = "field of liquid biopsy.",
        .abstractLength = 1822,
        .authorCount = 2,
        .firstAuthor = "Zambianchi, P",
        .lastAuthor = "Zambianchi, JK",
        .doi = "10.1088/1361-6560/acd48e"};

    // The year comes from a MedlineDate. The labelled sections join with "\n" as "LABEL: text":
    // "BACKGROUND: Why this study." is 27 characters, the line feed makes 28, "METHODS: How it was
    // done." brings it to 53, the next line feed to 54, and "RESULTS: What it found." adds 23, for
    // 77.
    QTest::newRow("MedlineDate, mixed authors, labelled sections")
        << ArticleExpectation{.source = "pubmed/three-articles.xml",
                              .pubmed = "1001",
                              .year = "1998",
                              .volume = "12",
                              .number = "3",
                              .pages = "101-9",
                              .journal = "J Test",
                              .title = "First article.",
                              .abstractStart = "BACKGROUND: Why this study.\nMETHODS: How it "
                                               "was done.\nRESULTS: What it found.",
                              .abstractEnd = "RESULTS: What it found.",
                              .abstractLength = 77,
                              .authorCount = 5,
                              .firstAuthor = "Smith, JA",
                              .lastAuthor = "Artino, AR",
                              .doi = "10.1000/test.1001"};
    // Only pubmed, year and title are set, so volume, pages, journal and abstract must be absent
    // and the authors string empty.
    QTest::newRow("missing elements") << ArticleExpectation{.source = "pubmed/three-articles.xml",
                                                            .index = 1,
                                                            .pubmed = "1002",
                                                            .year = "2005",
                                                            .title = "Second article."};
    // Only the one AuthorList entry counts; the investigator list does not add to authorCount.
    QTest::newRow("investigators are not authors")
        << ArticleExpectation{.source = "pubmed/three-articles.xml",
                              .index = 2,
                              .pubmed = "1003",
                              .year = "2010",
                              .volume = "7",
                              .pages = "e1003",
                              .journal = "Other J",
                              .title = "Third article.",
                              .abstractStart = "Third abstract.",
                              .abstractEnd = "Third abstract.",
                              .abstractLength = 15,
                              .authorCount = 1,
                              .firstAuthor = "Brown, C",
                              .lastAuthor = "Brown, C"};
    // Character and entity references are resolved in the title, the abstract, the author names
    // and the DOI. The length counts UTF-16 units: the text before the astral character takes 62,
    // the astral character 2, and the final '.' 1, for 65.
    QTest::newRow("references in title, abstract, names and ids") << ArticleExpectation{
        .source = "pubmed/references.xml",
        .pubmed = "2001",
        .year = "2020",
        .volume = "4",
        .number = "2",
        .pages = "1-2",
        .journal = "Ref Test",
        .title = QStringLiteral("A & B of \u03b1-synuclein \"fibrils\""),
        .abstractStart = QStringLiteral("Levels were <5 and >2 (p<0.05); \u03b1\u03b2 and 10 "
                                        "\u03bcg; x&y<z>w; astral \U0001D6FC."),
        .abstractEnd = QStringLiteral("astral \U0001D6FC."),
        .abstractLength = 65,
        .authorCount = 2,
        .firstAuthor = QStringLiteral("M\u00fcller, J"),
        .lastAuthor = "O'Brien, A",
        .doi = "10.1000/a&b"};

    // No Pagination: the article number stands for the pages; the DOI only
    // in an ELocationID.
    QTest::newRow("online only, article number as pages")
        << ArticleExpectation{.source = "pubmed/books.xml",
                              .pubmed = "9000001",
                              .year = "2024",
                              .volume = "19",
                              .number = "5",
                              .pages = "e0300001",
                              .journal = "Open J",
                              .title = "An article published only online.",
                              .abstractStart = "It has an article number instead of pages.",
                              .abstractEnd = "instead of pages.",
                              .abstractLength = 42,
                              .authorCount = 1,
                              .firstAuthor = "Online, O",
                              .lastAuthor = "Online, O",
                              .doi = "10.1000/journal.pone.9000001"};
    // Regression: book chapters were records without a PMID, so never imported.
    QTest::newRow("book chapter: its authors, not the book's editors") << ArticleExpectation{
        .source = "pubmed/books.xml",
        .index = 1,
        .pubmed = "9000002",
        .year = "1993",
        .journal = "GeneReviews®",
        .title = "Example Syndrome",
        .abstractStart = "CLINICAL CHARACTERISTICS: Example syndrome is rare.\nDIAGNOSIS/TESTING: "
                         "The diagnosis is molecular.\nGENETIC COUNSELING: ",
        .abstractEnd = "COUNSELING: Inheritance is autosomal dominant.",
        .abstractLength = 153,
        .authorCount = 2,
        .firstAuthor = "Writer, WB",
        .lastAuthor = "Author, A"};
    // For a book chapter, the journal field holds the book's title. There is no volume or pages.
    QTest::newRow("book chapter dated by its book's beginning, DOI")
        << ArticleExpectation{.source = "pubmed/books.xml",
                              .index = 2,
                              .pubmed = "9000003",
                              .year = "2017",
                              .journal = "StatPearls",
                              .title = "Example Fracture",
                              .abstractStart = "A fracture of the example bone.",
                              .abstractEnd = "A fracture of the example bone.",
                              .abstractLength = 31,
                              .authorCount = 1,
                              .firstAuthor = "Bone, B",
                              .lastAuthor = "Bone, B"};
    // A whole book is titled by its book title, which is also its journal. It lists only editors,
    // so it has no author list (authorCount stays -1).
    QTest::newRow("whole book: titled by its book title, editors only") << ArticleExpectation{
        .source = "ncbi/Eutils-JSON__efetch.pubmedbook.xml",
        .pubmed = "20301295",
        .year = "1993",
        .journal = QStringLiteral("GeneReviews™"),
        .title = QStringLiteral("GeneReviews™"),
        .abstractStart = "GeneReviews are expert-authored, peer-reviewed disease descriptions",
        .abstractEnd = "Illustrated Glossary of genetic counseling and testing terms.",
        .abstractLength = 1206};
}

// Reads the whole source and picks the record at expected.index. At index 0 it also checks the
// single-field accessors against the same expectations.
void TestPubMedXML::articleFields()
{
    QFETCH(ArticleExpectation, expected);

    PubMedXML reader;
    reader.setData(documentBytes(expected.source));
    QVERIFY(reader.isValid());
    const QList<PubMedRecord> records = reader.parseAllArticle();
    QVERIFY(expected.index < records.size());
    const PubMedRecord& record = records[expected.index];

    verifyField(record, QStringLiteral("pubmed"), expected.pubmed);
    verifyField(record, QStringLiteral("year"), expected.year);
    verifyField(record, QStringLiteral("volume"), expected.volume);
    verifyField(record, QStringLiteral("pages"), expected.pages);
    verifyField(record, QStringLiteral("journal"), expected.journal);
    verifyField(record, QStringLiteral("title"), expected.title);
    // The abstract key is present only when an abstract is expected; its text is then checked by
    // prefix, suffix and length.
    QCOMPARE(record.contains(QStringLiteral("abstract")), expected.abstractLength >= 0);
    if (expected.abstractLength >= 0) {
        const QString text = record.value(QStringLiteral("abstract")).toString();
        QVERIFY2(text.startsWith(expected.abstractStart), qPrintable(text.left(200)));
        QVERIFY2(text.endsWith(expected.abstractEnd), qPrintable(text.right(200)));
        QCOMPARE(text.size(), expected.abstractLength);
    }
    // Every record carries an authors key, even when it is empty.
    QVERIFY(record.contains(QStringLiteral("authors")));
    const QString authors = record.value(QStringLiteral("authors")).toString();
    QCOMPARE(authors.isEmpty(), expected.authorCount <= 0);
    QVERIFY2(authors.startsWith(expected.firstAuthor) && authors.endsWith(expected.lastAuthor),
             qPrintable(authors));

    // Later articles are checked only through their records.
    if (expected.index != 0)
        return;
    // The single-field accessors answer for the first article; number and doi
    // are only to be had from them.
    for (const auto& [actual, wanted] : {std::pair{reader.pubmed(), expected.pubmed},
                                         {reader.year(), expected.year},
                                         {reader.volume(), expected.volume},
                                         {reader.number(), expected.number},
                                         {reader.pages(), expected.pages},
                                         {reader.journal(), expected.journal},
                                         {reader.title(), expected.title},
                                         {reader.doi(), expected.doi}}) {
        // QString's operator== treats null and empty as equal, so the next line compares nullness
        // separately.
        QCOMPARE(actual, wanted);
        QCOMPARE(actual.isNull(), wanted.isNull());
    }
    // The accessor and the record must give the same abstract text.
    QCOMPARE(reader.abstract(), record.value(QStringLiteral("abstract")).toString());
    QCOMPARE(reader.authors().has_value(), expected.authorCount >= 0);
    if (expected.authorCount >= 0) {
        const QStringList entries = *reader.authors();
        QCOMPARE(entries.size(), expected.authorCount);
        QCOMPARE(entries.first(), expected.firstAuthor);
        QCOMPARE(entries.last(), expected.lastAuthor);
        // authorsAsString joins the entries with ", ", the same form that the record's authors
        // string has.
        QCOMPARE(reader.authorsAsString(), entries.join(QStringLiteral(", ")));
    }
    // The first record's authors string equals authorsAsString, and both are empty when there is
    // no list.
    QCOMPARE(reader.authorsAsString(), authors);
}

// NLM's MEDLINE sample: MedlineDate years, group authors, a suffix, and
// investigator lists that must stay out of the authors.
void TestPubMedXML::medlineSample_data()
{
    // The index points into the 88 records of the rewritten MEDLINE sample. Authors are compared
    // as the joined string.
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("year");
    QTest::addColumn<QString>("authors");

    QTest::newRow("blank after a last name, group author last")
        << 6 << "2001"
        << QStringLiteral("Hauer, RN, Aliot, E, Block, M, Capucci, A, L\u00fcderitz, B, Santini, "
                          "M, Vardas, PE, European Society of Cardiology. Working Group on "
                          "Arrhythmias and Working Group on Cardiac Pacing");
    // Only the ends of a name are trimmed; the double blank inside the group name is kept.
    QTest::newRow("group name with a double blank")
        << 7 << "2001"
        << "Gunnars, B, Nygren, P, Glimelius, B, SBU-group.  Swedish Council of Technology "
           "Assessment in Health Care";
    // The year is the first year of the MedlineDate: "1998 Dec-1999 Jan" gives 1998, and "1965
    // Dec-Jan" gives 1965.
    QTest::newRow("MedlineDate 1979 Jan-Feb") << 12 << "1979"
                                              << "Bower, JJ";
    QTest::newRow("investigator not among the authors")
        << 22 << "1998"
        << "Wilson, CD, Pace, RD, Bromfield, E, Jones, G, Lu, JY";
    QTest::newRow("group author alone") << 32 << "2002"
                                        << "U.S. Preventive Services Task Force";
    QTest::newRow("suffix left out") << 62 << "1998"
                                     << "Alvarez, JA, Hardy, RH";
    QTest::newRow("MedlineDate 1998 Dec-1999 Jan") << 73 << "1998"
                                                   << "Hyne, J";
    QTest::newRow("MedlineDate 1965 Dec-Jan") << 83 << "1965"
                                              << "PHILLIPS, H";
}

void TestPubMedXML::medlineSample()
{
    QFETCH(int, index);
    QFETCH(QString, year);
    QFETCH(QString, authors);

    PubMedXML reader;
    reader.setData(medlineSampleAsReply());
    const QList<PubMedRecord> records = reader.parseAllArticle();
    // A count of 88 shows that the rewrite wrapped every citation in the sample.
    QCOMPARE(records.size(), 88);
    QCOMPARE(records[index].value(QStringLiteral("year")).toString(), year);
    QCOMPARE(records[index].value(QStringLiteral("authors")).toString(), authors);
}

// Each entry is the expected pubmed text of one record, with "" standing for an absent key; the
// number of entries is the number of records.
void TestPubMedXML::setShapes_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QStringList>("pubmeds"); // one per record, empty when absent

    QTest::newRow("two compact articles on one line")
        << "ncbi/biopython__pubmed2.xml" << QStringList{"11748933", "11700088"};
    QTest::newRow("two indented articles")
        << "ncbi/Eutils-JSON__efetch.pubmed.xml" << QStringList{"17284678", "9997"};
    QTest::newRow("three articles in document order")
        << "pubmed/three-articles.xml" << QStringList{"1001", "1002", "1003"};
    QTest::newRow("book article") << "ncbi/Eutils-JSON__efetch.pubmedbook.xml"
                                  << QStringList{"20301295"};
    QTest::newRow("an article, then book chapters")
        << "pubmed/books.xml" << QStringList{"9000001", "9000002", "9000003"};
    // 88 empty entries: the sample's records have no pubmed key.
    QTest::newRow("MEDLINE sample, no PubmedData") << "medline-sample" << QStringList(88, "");
    QTest::newRow("empty set") << "ncbi/metapub__37909814.xml" << QStringList();
}

// Each record must have the expected pubmed key or lack it, must carry authors and must never have
// a number key.
void TestPubMedXML::setShapes()
{
    QFETCH(QString, source);
    QFETCH(QStringList, pubmeds);

    PubMedXML reader;
    reader.setData(documentBytes(source));
    QVERIFY(reader.isValid());
    const QList<PubMedRecord> records = reader.parseAllArticle();
    QCOMPARE(records.size(), pubmeds.size());
    for (qsizetype i = 0; i < records.size(); ++i) {
        verifyField(records[i], QStringLiteral("pubmed"),
                    pubmeds[i].isEmpty() ? absent : pubmeds[i]);
        QVERIFY(records[i].contains(QStringLiteral("authors")));
        QVERIFY(!records[i].contains(QStringLiteral("number")));
    }
    // An empty set leaves the reader with no answers at all; otherwise pubmed() agrees with the
    // first record.
    if (records.isEmpty())
        verifyNoArticleFields(reader);
    else
        QCOMPARE(reader.pubmed(), records[0].value(QStringLiteral("pubmed")).toString());
}

// One document gives three views. parse() holds the first article's fields, number included, but
// neither abstract nor pubmed. parseAll() adds abstract and pubmed and always has authors.
// parseAllArticle() records never have number.
void TestPubMedXML::recordKeys_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QStringList>("parseKeys");
    QTest::addColumn<QStringList>("parseAllKeys");
    QTest::addColumn<QStringList>("firstRecordKeys"); // of parseAllArticle; none: no records

    QTest::newRow("every field") << fixtureBytes(QStringLiteral("ncbi/metapub__31789841.xml"))
                                 << QStringList{"volume", "year",    "pages", "journal",
                                                "number", "authors", "title"}
                                 << QStringList{"volume",  "year",  "pages",    "journal", "number",
                                                "authors", "title", "abstract", "pubmed"}
                                 << QStringList{"year",    "volume", "pages",    "journal",
                                                "authors", "title",  "abstract", "pubmed"};
    QTest::newRow("no pagination")
        << fixtureBytes(QStringLiteral("ncbi/metapub__37167981.xml"))
        << QStringList{"volume", "year", "journal", "number", "authors", "title"}
        << QStringList{"volume",  "year",  "journal",  "number",
                       "authors", "title", "abstract", "pubmed"}
        << QStringList{"year", "volume", "journal", "authors", "title", "abstract", "pubmed"};
    // With no AuthorList, parse() has no authors key while parseAll() and the record still carry
    // one.
    QTest::newRow("only year and title")
        << replyWithArticle("<Journal><JournalIssue><PubDate><Year>2001</Year></PubDate>"
                            "</JournalIssue></Journal><ArticleTitle>T</ArticleTitle>")
        << QStringList{"year", "title"} << QStringList{"year", "title", "authors"}
        << QStringList{"year", "title", "authors"};
    // The whole book lists only editors, so parse() has no authors key.
    QTest::newRow("book article")
        << fixtureBytes(QStringLiteral("ncbi/Eutils-JSON__efetch.pubmedbook.xml"))
        << QStringList{"year", "journal", "title"}
        << QStringList{"year", "journal", "title", "abstract", "pubmed", "authors"}
        << QStringList{"year", "journal", "authors", "title", "abstract", "pubmed"};
    // Even an empty set makes parseAll() return an authors key, with no other key.
    QTest::newRow("empty set") << fixtureBytes(QStringLiteral("ncbi/metapub__37909814.xml"))
                               << QStringList() << QStringList{"authors"} << QStringList();
}

void TestPubMedXML::recordKeys()
{
    QFETCH(QByteArray, document);
    QFETCH(QStringList, parseKeys);
    QFETCH(QStringList, parseAllKeys);
    QFETCH(QStringList, firstRecordKeys);

    PubMedXML reader;
    reader.setData(document);
    const PubMedRecord parsed = reader.parse();
    const PubMedRecord all = reader.parseAll();
    const QList<PubMedRecord> records = reader.parseAllArticle();
    QCOMPARE(sortedKeys(parsed), sorted(parseKeys));
    QCOMPARE(sortedKeys(all), sorted(parseAllKeys));
    QCOMPARE(records.isEmpty(), firstRecordKeys.isEmpty());
    if (!records.isEmpty())
        QCOMPARE(sortedKeys(records[0]), sorted(firstRecordKeys));

    // parse gives the author list; parseAll and parseAllArticle the authors string.
    if (parsed.contains(QStringLiteral("authors")))
        QCOMPARE(parsed.value(QStringLiteral("authors")).metaType(),
                 QMetaType::fromType<QStringList>());
    QCOMPARE(all.value(QStringLiteral("authors")).metaType(), QMetaType::fromType<QString>());
    QCOMPARE(all.value(QStringLiteral("authors")).toString(), reader.authorsAsString());
}

// Title and abstract read the same way: every piece of text inside the
// element, markup included, references resolved.
void TestPubMedXML::elementText_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("text");

    // Markup tags are removed and the text inside them is kept in place.
    QTest::newRow("sub and i markup")
        << QByteArray("H<sub>2</sub>O in <i>E. coli</i>") << "H2O in E. coli";
    // Regression: the blank between two markup elements was dropped.
    QTest::newRow("blank between markup") << QByteArray("<i>in</i> <i>vivo</i>") << "in vivo";
    QTest::newRow("nested markup") << QByteArray("a <b><i>b</i><sup>2</sup></b> c") << "a b2 c";
    // Regression: text after leading markup was lost.
    QTest::newRow("markup first") << QByteArray("<i>Objective</i>. Text") << "Objective. Text";
    QTest::newRow("unknown inline element") << QByteArray("x <mml:mi>y</mml:mi> z") << "x y z";
    QTest::newRow("decimal reference") << QByteArray("10 &#956;m") << QStringLiteral("10 \u03bcm");
    QTest::newRow("lower-case hex reference")
        << QByteArray("&#x3b1;/&#x3B2;") << QStringLiteral("\u03b1/\u03b2");
    QTest::newRow("astral reference") << QByteArray("&#x1D6FC;") << QStringLiteral("\U0001D6FC");
    QTest::newRow("raw UTF-8") << QByteArray("Gr\xc3\xb6\xc3\x9f"
                                             "e")
                               << QStringLiteral("Gr\u00f6\u00dfe");
    QTest::newRow("CDATA section") << QByteArray("<![CDATA[a < b]]>") << "a < b";
    QTest::newRow("comment inside") << QByteArray("a<!-- note -->b") << "ab";
    // An empty element gives "", not null.
    QTest::newRow("empty element") << QByteArray() << "";
}

void TestPubMedXML::elementText()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, text);

    PubMedXML reader;
    // Putting the same fragment in title and abstract lets one row check both readings.
    reader.setData(replyWithArticle("<ArticleTitle>" + xml +
                                    "</ArticleTitle><Abstract><AbstractText>" + xml +
                                    "</AbstractText></Abstract>"));
    QVERIFY(reader.isValid());
    QCOMPARE(reader.title(), text);
    QCOMPARE(reader.abstract(), text);
    // An element without text is present with empty text.
    QVERIFY(!reader.title().isNull());
    // Present but empty text must stay non-null, apart from a missing element.
    QVERIFY(!reader.abstract().isNull());
}

void TestPubMedXML::abstractSections_data()
{
    QTest::addColumn<QByteArray>("abstract"); // the content of Abstract
    QTest::addColumn<QString>("text");        // null: no abstract

    QTest::newRow("one section without a label")
        << QByteArray("<AbstractText>Plain.</AbstractText>") << "Plain.";
    QTest::newRow("labelled sections, one per line")
        << QByteArray("<AbstractText Label=\"AIMS\" NlmCategory=\"OBJECTIVE\">To test."
                      "</AbstractText><AbstractText Label=\"RESULTS\" NlmCategory=\"RESULTS\">"
                      "It <i>works</i>.</AbstractText>")
        << "AIMS: To test.\nRESULTS: It works.";
    QTest::newRow("placeholder and empty labels read as the text alone")
        << QByteArray("<AbstractText Label=\"UNASSIGNED\">First.</AbstractText>\n"
                      "<AbstractText Label=\"\">Second.</AbstractText>\n"
                      "<AbstractText Label=\"BACKGROUND\">Third.</AbstractText>")
        << "First.\nSecond.\nBACKGROUND: Third.";
    QTest::newRow("references in a label and its text")
        << QByteArray("<AbstractText Label=\"AIMS &amp; SCOPE\">A &lt; B</AbstractText>")
        << "AIMS & SCOPE: A < B";
    // The middle section is empty, so "One." and "Three." are separated by two line feeds.
    QTest::newRow("an empty section keeps its place")
        << QByteArray("<AbstractText>One.</AbstractText><AbstractText/>"
                      "<AbstractText>Three.</AbstractText>")
        << "One.\n\nThree.";
    QTest::newRow("copyright is not part of it")
        << QByteArray("<AbstractText>Text.</AbstractText>"
                      "<CopyrightInformation>(c) Someone.</CopyrightInformation>")
        << "Text.";
    QTest::newRow("no sections") << QByteArray("<CopyrightInformation>(c)</CopyrightInformation>")
                                 << QString();
}

void TestPubMedXML::abstractSections()
{
    QFETCH(QByteArray, abstract);
    QFETCH(QString, text);

    PubMedXML reader;
    reader.setData(
        replyWithArticle("<ArticleTitle>T</ArticleTitle><Abstract>" + abstract + "</Abstract>"));
    // Nullness is checked apart from the text, since QString comparison treats null and empty as
    // equal.
    QCOMPARE(reader.abstract(), text);
    QCOMPARE(reader.abstract().isNull(), text.isNull());
    const QList<PubMedRecord> records = reader.parseAllArticle();
    QCOMPARE(records.size(), 1);
    // The abstract text must also appear in the parseAllArticle record and in parseAll(), or be
    // absent from both.
    verifyField(records[0], QStringLiteral("abstract"), text);
    verifyField(reader.parseAll(), QStringLiteral("abstract"), text);
}

// Pages from MedlinePgn, else the first ELocationID that is not a DOI; the
// DOI from ArticleIdList, else an ELocationID of that type.
void TestPubMedXML::pagesAndDoi_data()
{
    QTest::addColumn<QByteArray>("locations"); // Pagination and ELocationID elements
    QTest::addColumn<QByteArray>("ids");       // the content of ArticleIdList
    QTest::addColumn<QString>("pages");
    QTest::addColumn<QString>("doi");

    const QByteArray eDoi = "<ELocationID EIdType=\"doi\" ValidYN=\"Y\">10.1/e</ELocationID>";
    const QByteArray ePii = "<ELocationID EIdType=\"pii\" ValidYN=\"Y\">e0123456</ELocationID>";
    const QByteArray idDoi = "<ArticleId IdType=\"doi\">10.1/id</ArticleId>";
    const QByteArray pgn = "<Pagination><MedlinePgn>1-9</MedlinePgn></Pagination>";

    // MedlinePgn is present, so pages are "1-9" even though a pii ELocationID follows. The DOI
    // comes from the ArticleId.
    QTest::newRow("MedlinePgn wins over an article number") << pgn + eDoi + ePii << idDoi << "1-9"
                                                            << "10.1/id";
    QTest::newRow("article number after the DOI") << eDoi + ePii << idDoi << "e0123456"
                                                  << "10.1/id";
    // With no DOI among the ArticleIds, the doi ELocationID is used.
    QTest::newRow("DOI only as an ELocationID")
        << eDoi + ePii << QByteArray("<ArticleId IdType=\"pubmed\">1</ArticleId>") << "e0123456"
        << "10.1/e";
    QTest::newRow("first of two article numbers")
        << QByteArray("<ELocationID EIdType=\"pii\">e1</ELocationID>"
                      "<ELocationID EIdType=\"pii\">S2</ELocationID>")
        << QByteArray() << "e1" << QString();
    // An empty MedlinePgn and an empty ELocationID are passed over, so the pages come from the
    // next pii.
    QTest::newRow("empty MedlinePgn and empty ELocationID left aside")
        << QByteArray("<Pagination><MedlinePgn/></Pagination>"
                      "<ELocationID EIdType=\"pii\"></ELocationID>") +
               ePii
        << QByteArray() << "e0123456" << QString();
    // A doi ELocationID alone leaves pages null.
    QTest::newRow("a DOI is never the pages") << eDoi << QByteArray() << QString() << "10.1/e";
    QTest::newRow("neither") << QByteArray() << QByteArray() << QString() << QString();
}

void TestPubMedXML::pagesAndDoi()
{
    QFETCH(QByteArray, locations);
    QFETCH(QByteArray, ids);
    QFETCH(QString, pages);
    QFETCH(QString, doi);

    PubMedXML reader;
    reader.setData("<PubmedArticleSet><PubmedArticle><MedlineCitation><PMID>1</PMID><Article>"
                   "<ArticleTitle>T</ArticleTitle>" +
                   locations + "</Article></MedlineCitation><PubmedData><ArticleIdList>" + ids +
                   "</ArticleIdList></PubmedData></PubmedArticle></PubmedArticleSet>");
    QVERIFY(reader.isValid());
    QCOMPARE(reader.pages(), pages);
    QCOMPARE(reader.pages().isNull(), pages.isNull());
    QCOMPARE(reader.doi(), doi);
    QCOMPARE(reader.doi().isNull(), doi.isNull());
    // value(0) picks the single record, whose pages key must agree with pages().
    verifyField(reader.parseAllArticle().value(0), QStringLiteral("pages"), pages);
}

// A book's authors are those of its chapter, else of the book; its editors
// never are.
void TestPubMedXML::bookAuthors_data()
{
    QTest::addColumn<QByteArray>("bookLists");    // AuthorList elements inside Book
    QTest::addColumn<QByteArray>("chapterLists"); // AuthorList elements inside BookDocument
    QTest::addColumn<QStringList>("authors");     // empty: no author list

    // Builds an AuthorList with one author, LastName plus Initials "X". A null type leaves out the
    // Type attribute.
    const auto list = [](const char* type, const char* lastName) -> QByteArray {
        const QByteArray typeAttribute = type ? QByteArray(" Type=\"") + type + "\"" : QByteArray();
        return "<AuthorList" + typeAttribute + "><Author><LastName>" + lastName +
               "</LastName><Initials>X</Initials></Author></AuthorList>";
    };
    QTest::newRow("editors only") << list("editors", "Ed") << QByteArray() << QStringList();
    QTest::newRow("the book's authors") << list("editors", "Ed") + list("authors", "Bookman")
                                        << QByteArray() << QStringList{"Bookman, X"};
    QTest::newRow("the chapter's authors before the book's")
        << list("authors", "Bookman") << list("authors", "Chapman") << QStringList{"Chapman, X"};
    QTest::newRow("chapter editors, then authors")
        << QByteArray() << list("editors", "Ed") + list("authors", "Chapman")
        << QStringList{"Chapman, X"};
    // A list without a Type attribute is not taken as authors, so there is no list at all.
    QTest::newRow("a list of no type") << QByteArray() << list(nullptr, "Nobody") << QStringList();
}

void TestPubMedXML::bookAuthors()
{
    QFETCH(QByteArray, bookLists);
    QFETCH(QByteArray, chapterLists);
    QFETCH(QStringList, authors);

    PubMedXML reader;
    // The chapter title lies directly in BookDocument; the book title lies in Book.
    reader.setData("<PubmedArticleSet><PubmedBookArticle><BookDocument><PMID>5</PMID><Book>"
                   "<BookTitle>B</BookTitle>" +
                   bookLists + "</Book><ArticleTitle>C</ArticleTitle>" + chapterLists +
                   "</BookDocument></PubmedBookArticle></PubmedArticleSet>");
    QVERIFY(reader.isValid());
    QCOMPARE(reader.authors().has_value(), !authors.isEmpty());
    QCOMPARE(reader.authors().value_or(QStringList()), authors);
    // The title comes from the chapter's ArticleTitle, and the journal from the Book's BookTitle.
    QCOMPARE(reader.title(), QString("C"));
    QCOMPARE(reader.journal(), QString("B"));
}

// Each entry reads "LastName, Initials", or "LastName, ForeName" when Initials are missing. A
// CollectiveName stands alone, and identifiers, affiliations and suffixes are ignored. Authors
// without a usable name are dropped, and each part is trimmed.
void TestPubMedXML::authorEntries_data()
{
    QTest::addColumn<QByteArray>("authorList");
    QTest::addColumn<bool>("hasList");
    QTest::addColumn<QStringList>("entries");

    const QByteArray smith = "<Author ValidYN=\"Y\"><LastName>Smith</LastName><ForeName>John A"
                             "</ForeName><Initials>JA</Initials><Identifier Source=\"ORCID\">"
                             "0000-0000-0000-0001</Identifier><AffiliationInfo><Affiliation>Dept."
                             "</Affiliation></AffiliationInfo></Author>";
    const QByteArray group = "<Author><CollectiveName>Study Group</CollectiveName></Author>";
    const QByteArray lee = "<Author><LastName>Lee</LastName><ForeName>Bo</ForeName>"
                           "<Initials>B</Initials></Author>";

    // Regression: with four or more children only the last name was kept.
    QTest::newRow("with identifier and affiliation")
        << QByteArray("<AuthorList>" + smith + "</AuthorList>") << true << QStringList{"Smith, JA"};
    QTest::newRow("last name and initials only")
        << QByteArray("<AuthorList><Author><LastName>Jones</LastName><Initials>B</Initials>"
                      "</Author></AuthorList>")
        << true << QStringList{"Jones, B"};
    QTest::newRow("fore name without initials")
        << QByteArray("<AuthorList><Author><LastName>Lee</LastName><ForeName>Ann</ForeName>"
                      "</Author></AuthorList>")
        << true << QStringList{"Lee, Ann"};
    QTest::newRow("suffix left out")
        << QByteArray("<AuthorList><Author><LastName>Artino</LastName><ForeName>Anthony R"
                      "</ForeName><Initials>AR</Initials><Suffix>Jr</Suffix></Author></AuthorList>")
        << true << QStringList{"Artino, AR"};
    // Regression: pairing separately gathered name lists shifts everyone after a group.
    QTest::newRow("group author between persons")
        << QByteArray("<AuthorList>" + smith + group + lee + "</AuthorList>") << true
        << QStringList{"Smith, JA", "Study Group", "Lee, B"};
    // A LastName made only of a blank counts as no name, so that author is dropped as well.
    QTest::newRow("authors without a name dropped")
        << QByteArray("<AuthorList><Author/>" + lee +
                      "<Author><LastName> </LastName><Initials>X</Initials></Author></AuthorList>")
        << true << QStringList{"Lee, B"};
    QTest::newRow("blanks around the parts")
        << QByteArray("<AuthorList><Author><LastName>Hauer </LastName><Initials> RN\n"
                      "</Initials></Author></AuthorList>")
        << true << QStringList{"Hauer, RN"};
    // An empty AuthorList gives a list with no entries; no AuthorList gives no list.
    QTest::newRow("empty AuthorList") << QByteArray("<AuthorList/>") << true << QStringList();
    QTest::newRow("no AuthorList") << QByteArray() << false << QStringList();
}

void TestPubMedXML::authorEntries()
{
    QFETCH(QByteArray, authorList);
    QFETCH(bool, hasList);
    QFETCH(QStringList, entries);

    PubMedXML reader;
    reader.setData(replyWithArticle("<ArticleTitle>T</ArticleTitle>" + authorList));
    QVERIFY(reader.isValid());
    QCOMPARE(reader.authors().has_value(), hasList);
    if (hasList)
        QCOMPARE(*reader.authors(), entries);
    const QString joined = entries.join(QStringLiteral(", "));
    QCOMPARE(reader.authorsAsString(), joined);
    // parse() has an authors key only when an AuthorList exists. parseAll() and the records always
    // give the joined string.
    QCOMPARE(reader.parse().contains(QStringLiteral("authors")), hasList);
    QCOMPARE(reader.parseAll().value(QStringLiteral("authors")).toString(), joined);
    QCOMPARE(reader.parseAllArticle().value(0).value(QStringLiteral("authors")).toString(), joined);
}

// Documents that must be rejected whole: not XML, the wrong root, truncated, malformed, nested too
// deep, or relying on entity declarations.
void TestPubMedXML::badInput_data()
{
    QTest::addColumn<QByteArray>("document");

    const QByteArray compact = fixtureBytes(QStringLiteral("ncbi/biopython__pubmed2.xml"));
    const QByteArray title = "<ArticleTitle>Title</ArticleTitle>";

    QTest::newRow("empty") << QByteArray();
    QTest::newRow("blanks") << QByteArray(" \n\t ");
    QTest::newRow("garbage") << QByteArray("\x01\xff\xfe garbage <<>> &&");
    // The first article is complete before the cut: nothing of it may be given.
    QTest::newRow("truncated mid-element")
        << compact.left(compact.indexOf("<ArticleTitle>Proton") + 20);
    QTest::newRow("HTML error page") << fixtureBytes(QStringLiteral("pubmed/error-page.html"));
    QTest::newRow("esearch error reply")
        << fixtureBytes(QStringLiteral("ncbi/Eutils-JSON__esearch.baderror.xml"));
    QTest::newRow("esearch reply") << fixtureBytes(QStringLiteral("ncbi/biopython__esearch2.xml"));
    QTest::newRow("MedlineCitationSet")
        << fixtureBytes(QStringLiteral("ncbi/exi-testsuite__medsamp2006.xml"));
    // A set one level down counts as no set; the top-level element must be the set itself.
    QTest::newRow("set below another top-level element")
        << QByteArray("<eFetchResult>" + articleSet(title) + "</eFetchResult>");
    QTest::newRow("element after the top-level one")
        << QByteArray(articleSet(title) + "<PubmedArticleSet/>");
    // Without a DOCTYPE, an undeclared entity makes the document invalid. Compare the DTD row in
    // readingsAgree_data.
    QTest::newRow("undeclared entity") << articleSet("<ArticleTitle>a&nbsp;b</ArticleTitle>");
    // 100,000 nested elements inside the title must make the document invalid.
    QTest::newRow("100,000 nested elements")
        << articleSet("<ArticleTitle>" + QByteArray("<i>").repeated(100000) + "x" +
                      QByteArray("</i>").repeated(100000) + "</ArticleTitle>");
    // A document whose entity declarations expand into one another must be rejected rather than
    // expanded.
    QTest::newRow("billion laughs") << fixtureBytes(QStringLiteral("pubmed/billion-laughs.xml"));
    // An entity that points to a local file must make the document invalid, so its content never
    // becomes the title.
    QTest::newRow("external entity")
        << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE PubmedArticleSet [<!ENTITY ext SYSTEM "
                      "\"file:///etc/hostname\">]>" +
                      articleSet("<ArticleTitle>&ext;</ArticleTitle>"));
}

void TestPubMedXML::badInput()
{
    QFETCH(QByteArray, document);

    // For every bad document, the reader must be invalid, give no field, and return empty results
    // from parseAll and parseAllArticle.
    PubMedXML reader;
    reader.setData(document);
    QVERIFY(!reader.isValid());
    verifyNoArticleFields(reader);
    QVERIFY(reader.parseAll().isEmpty());
    QVERIFY(reader.parseAllArticle().isEmpty());
}

// Documents above the size limit are refused unread; a sparse file stands in
// for a real one of that size.
void TestPubMedXML::oversizedFileIsRefused()
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("huge.xml")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.write(articleSet("<ArticleTitle>T</ArticleTitle>")) > 0);
    QVERIFY(file.resize(pubmedxml::MaxDocumentBytes + 1));
    file.close();

    PubMedXML reader;
    // A valid document is loaded first to show that the refused open also clears it.
    reader.setData(fixtureBytes(QStringLiteral("ncbi/metapub__31789841.xml")));
    QVERIFY(!reader.openFile(QStringLiteral("huge"), dir.path()));
    QVERIFY(!reader.isValid());
    QVERIFY(reader.title().isNull());
}

// Regression: answers from an earlier document after the bytes were replaced.
void TestPubMedXML::newBytesReplaceTheParsedDocument()
{
    PubMedXML reader;
    QVERIFY(!reader.isValid());
    QVERIFY(reader.parseAllArticle().isEmpty());

    reader.setData(fixtureBytes(QStringLiteral("ncbi/metapub__31789841.xml")));
    QCOMPARE(reader.pubmed(), QStringLiteral("31789841"));
    reader.setData(fixtureBytes(QStringLiteral("ncbi/biopython__pubmed2.xml")));
    QCOMPARE(reader.pubmed(), QStringLiteral("11748933"));
    QCOMPARE(reader.parseAllArticle().size(), 2);
    reader.setData("<PubmedArticleSet>");
    QVERIFY(!reader.isValid());
    QVERIFY(reader.pubmed().isNull());
}

// A name resolves to "<cache>/<name>.xml". A missing file leaves the previous document in place;
// an empty file or a folder clears it.
void TestPubMedXML::openingFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("opened");
    QTest::addColumn<QString>("pubmed"); // the reader's document afterwards

    // The reader holds PMID 37167981 before each call.
    QTest::newRow("cache file") << "31789841" << true << "31789841";
    QTest::newRow("no such file keeps the document") << "404" << false << "37167981";
    QTest::newRow("empty file") << "empty" << false << absent;
    QTest::newRow("folder with the file's name") << "folder" << false << absent;
}

void TestPubMedXML::openingFiles()
{
    QFETCH(QString, name);
    QFETCH(bool, opened);
    QFETCH(QString, pubmed);

    // TempHome provides a temporary home folder, under which the cache path is built.
    TempHome home;
    const QString cache = home.path() + QStringLiteral("/Library/Caches/Olvane");
    home.writeFile(QStringLiteral("Library/Caches/Olvane/31789841.xml"),
                   fixtureBytes(QStringLiteral("ncbi/metapub__31789841.xml")));
    home.writeFile(QStringLiteral("Library/Caches/Olvane/empty.xml"), QByteArray());
    // A folder named like a cache file exists on disk but cannot be read as a document.
    QVERIFY(QDir(cache).mkdir(QStringLiteral("folder.xml")));

    PubMedXML reader;
    reader.setData(fixtureBytes(QStringLiteral("ncbi/metapub__37167981.xml")));
    QCOMPARE(reader.openFile(name, cache), opened);
    QCOMPARE(reader.pubmed(), pubmed);
    QCOMPARE(reader.pubmed().isNull(), pubmed.isNull());

    // parseFromFile on a fresh reader returns what parse() then gives when the file opens, and
    // nothing otherwise.
    PubMedXML fresh;
    const std::optional<PubMedRecord> record = fresh.parseFromFile(name, cache);
    QCOMPARE(record.has_value(), opened);
    if (record) {
        QCOMPARE(*record, fresh.parse());
        QCOMPARE(record->value(QStringLiteral("title")).toString(),
                 QStringLiteral("The Positivism Paradigm of Research."));
    }
}

// The scan reads what PubMed writes and leaves anything else to the stream
// reader; what it reads, it reads as the stream reader does.
void TestPubMedXML::readingsAgree_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<bool>("scanned"); // read (or refused) by the scan itself
    QTest::addColumn<bool>("valid");

    for (const QString folder : {"ncbi", "pubmed", "articles"}) {
        const QDir dir(fixturePath(folder));
        for (const QString& name : dir.entryList({"*.xml", "*.html"}, QDir::Files)) {
            // Declarations of its own are not PubMed's.
            const bool declares = name == u"billion-laughs.xml";
            // Only the fetch replies count as valid: not esearch replies, not the raw MEDLINE
            // sample, not HTML, and not the document with its own entity declarations.
            const bool articles = !name.contains(u"esearch") && !name.contains(u"medsamp") &&
                                  !name.endsWith(u".html") && !declares;
            QTest::newRow(qPrintable(folder + u'/' + name))
                << fixtureBytes(folder + u'/' + name) << !declares << articles;
        }
    }
    QTest::newRow("MEDLINE sample as a reply") << medlineSampleAsReply() << true << true;

    const auto withTitle = [](const QByteArray& title) {
        return replyWithArticle("<ArticleTitle>" + title + "</ArticleTitle>");
    };
    const auto withLabel = [](const QByteArray& label) {
        return replyWithArticle("<Abstract><AbstractText Label=" + label +
                                ">x</AbstractText></Abstract>");
    };
    // Both readers must turn "\r\n" and a lone "\r" into "\n" in text and in CDATA, as XML
    // requires.
    QTest::newRow("line ends in text") << withTitle("a\r\nb\rc\n") << true << true;
    QTest::newRow("line ends in CDATA") << withTitle("<![CDATA[a\r\nb\r]]>") << true << true;
    // Line ends written as character references stay as the characters referenced.
    QTest::newRow("references to line ends") << withTitle("a&#13;&#10;b") << true << true;
    // In attribute values, XML turns tabs and line ends into blanks, so both readers must produce
    // the same label.
    QTest::newRow("blanks in an attribute") << withLabel("'A\tB\nC\r\nD\rE'") << true << true;
    QTest::newRow("references in an attribute")
        << withLabel("\"&#x3b1;&amp;&#9;&#13;&#10;\xc3\xa9\"") << true << true;
    QTest::newRow("characters XML allows")
        << withTitle("\x7f\xc2\x85\xef\xb7\x90\xf0\x9f\x98\x80") << true << true;
    // Comments, a DOCTYPE and blanks around the set, and a comment inside the title, are read by
    // the scan too.
    QTest::newRow("comments and blanks around the set")
        << QByteArray("<?xml version='1.0' encoding='utf-8' standalone='yes'?>\n<!-- a -->"
                      "<!DOCTYPE PubmedArticleSet SYSTEM 'x.dtd'><!---->") +
               articleSet("<ArticleTitle>T<!-- b --></ArticleTitle>") + "\n<!-- c -->\n"
        << true << true;

    // From here on, the scan declines, but the stream reader still reads each document as valid.
    QTest::newRow("another encoding") << QByteArray("<?xml version='1.0' encoding='ISO-8859-1'?>") +
                                             articleSet("<ArticleTitle>\xe9</ArticleTitle>")
                                      << false << true;
    QTest::newRow("byte order mark") << "\xef\xbb\xbf" + articleSet("") << false << true;
    // With a DOCTYPE naming an external DTD, the stream reader accepts the undeclared entity,
    // unlike the bare set in badInput.
    QTest::newRow("undeclared entity of the DTD")
        << QByteArray("<!DOCTYPE PubmedArticleSet SYSTEM 'x.dtd'>") +
               articleSet("<ArticleTitle>a&nbsp;b</ArticleTitle>")
        << false << true;
    QTest::newRow("processing instruction") << withTitle("a<?pi b?>c") << false << true;
    QByteArray manyAttributes;
    for (int i = 0; i < 40; ++i)
        manyAttributes += " a" + QByteArray::number(i) + "='x'";
    // Forty attributes on one element are more than the scan takes on.
    QTest::newRow("more attributes than PubMed writes")
        << withTitle("<i" + manyAttributes + ">T</i>") << false << true;
    QTest::newRow("element named in other letters")
        << withTitle("<\xc3\xa9>a</\xc3\xa9>") << false << true;

    // From here on, the documents are not well-formed XML: both readers reject them, and the scan
    // returns nothing.
    QTest::newRow("]]> in text") << withTitle("a]]>b") << false << false;
    QTest::newRow("U+FFFE") << withTitle("\xef\xbf\xbe") << false << false;
    QTest::newRow("bad UTF-8") << withTitle("\xc3(") << false << false;
    QTest::newRow("surrogate in UTF-8") << withTitle("\xed\xa0\x80") << false << false;
    QTest::newRow("reference to NUL") << withTitle("&#0;") << false << false;
    QTest::newRow("reference past U+10FFFF") << withTitle("&#x110000;") << false << false;
    QTest::newRow("control character") << withTitle("\x01") << false << false;
    QTest::newRow("attribute twice") << withLabel("'a' Label='b'") << false << false;
    QTest::newRow("crossed elements") << withTitle("<i><b>x</i></b>") << false << false;
    QTest::newRow("double hyphen in a comment") << withTitle("<!-- a -- b -->") << false << false;
    // Dropping the last 30 bytes cuts into the closing tags.
    QTest::newRow("cut short") << withTitle("T").chopped(30) << false << false;
}

void TestPubMedXML::readingsAgree()
{
    QFETCH(QByteArray, document);
    QFETCH(bool, scanned);
    QFETCH(bool, valid);

    // The stream reader's validity is checked first; it is the reference that the other readings
    // are compared with.
    const pubmedxml::ArticleSet streamed = pubmedxml::streamArticleSet(document);
    QCOMPARE(streamed.valid, valid);
    const std::optional<pubmedxml::ArticleSet> scan = pubmedxml::scanArticleSet(document);
    QCOMPARE(scan.has_value(), scanned);
    // Whenever the scan answers, its set must be the same as the stream reader's.
    if (scan)
        QVERIFY(pubmedxml::sameArticleSet(*scan, streamed));
    // readArticleSet must give the same set as the stream reader in every row.
    QVERIFY(pubmedxml::sameArticleSet(pubmedxml::readArticleSet(document), streamed));
}

QTEST_GUILESS_MAIN(TestPubMedXML)
#include "tst_pubmedxml.moc"
