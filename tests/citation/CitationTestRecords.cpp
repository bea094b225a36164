#include "CitationTestRecords.h"

#include "TempHome.h"
#include "pubmed/ArticleDoi.h"
#include "pubmed/ArticleSetSplit.h"
#include "pubmed/PubMedXML.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

// Every fixture reply that holds PubMed articles.
const char* const replies[] = {
    "ncbi/Eutils-JSON__efetch.pubmed.xml",
    "ncbi/Eutils-JSON__efetch.pubmedbook.xml",
    "ncbi/biopython__pubmed2.xml",
    "ncbi/biopython__pubmed4.xml",
    "ncbi/biopython__pubmed7.xml",
    "ncbi/metapub__31789841.xml",
    "ncbi/metapub__37167981.xml",
    "pubmed/books.xml",
    "pubmed/three-articles.xml",
    "pubmed/references.xml",
    "articles/no-doi.xml",
    "store/sparse-article.xml",
};

// The NLM MEDLINE sample holds bare MedlineCitation elements in a
// MedlineCitationSet; each wrapped in a PubmedArticle it reads as a reply.
QByteArray medlineSampleAsReply()
{
    QByteArray bytes = fixtureBytes(QStringLiteral("ncbi/exi-testsuite__medsamp2006.xml"));
    bytes.replace("MedlineCitationSet", "PubmedArticleSet");
    bytes.replace("<MedlineCitation ", "<PubmedArticle><MedlineCitation ");
    bytes.replace("</MedlineCitation>", "</MedlineCitation></PubmedArticle>");
    return bytes;
}

// The PMID the article is filed under: its PubMed id, or for the MEDLINE
// sample, which has none, its citation's PMID.
QString pmidOf(const QByteArray& document)
{
    PubMedXML reader;
    reader.setData(document);
    if (!reader.isValid())
        return QString();
    if (!reader.pubmed().isEmpty())
        return reader.pubmed();
    static const QRegularExpression pmid(QStringLiteral("<PMID[^>]*>([0-9]+)</PMID>"));
    return pmid.match(QString::fromUtf8(document)).captured(1);
}

QString orEmpty(const QString& text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

CitationRecord article(const QString& type, const QString& id, const QString& authors,
                       const QString& title, const QString& journal, const QString& year,
                       const QString& volume, const QString& number, const QString& pages)
{
    CitationRecord record;
    ArticleRecord& a = record.article;
    a.mark = QStringLiteral("none");
    a.type = type;
    a.ID = id;
    a.authors = authors;
    a.title = title;
    a.journal = journal;
    a.year = year;
    a.volume = volume;
    a.number = number;
    a.pages = pages;
    a.filepath = QStringLiteral("none");
    a.submitDate = QStringLiteral("2024-05-06 07:08:09 +0000");
    a.memo = QStringLiteral("");
    record.abstract = QStringLiteral("");
    record.doi = QStringLiteral("");
    return record;
}

} // namespace

QList<ArticleFile> fixtureArticleFiles()
{
    QList<QByteArray> documents;
    for (const char* reply : replies)
        documents.append(fixtureBytes(QLatin1StringView(reply)));
    documents.append(medlineSampleAsReply());
    QList<ArticleFile> files;
    for (const QByteArray& document : documents) {
        const eutils::ArticleSetPieces pieces = eutils::splitArticleSet(document);
        for (const QByteArrayView piece : pieces.articles) {
            const QByteArray file = eutils::articleDocument(pieces.header, piece);
            if (const QString pmid = pmidOf(file); !pmid.isEmpty())
                files.append({pmid, file});
        }
    }
    return files;
}

QList<CitationRecord> fixtureArticles()
{
    QList<CitationRecord> records;
    int number = 0;
    for (const ArticleFile& file : fixtureArticleFiles()) {
        PubMedXML reader;
        reader.setData(file.document);
        CitationRecord record =
            article(QStringLiteral("pmid"), file.pmid, reader.authorsAsString(),
                    orEmpty(reader.title()), orEmpty(reader.journal()), orEmpty(reader.year()),
                    orEmpty(reader.volume()), orEmpty(reader.number()), orEmpty(reader.pages()));
        record.article.OlvaneID = QString::number(++number);
        // Every other article has its PDF in the paper folder.
        if (number % 2 == 0)
            record.article.filepath =
                QStringLiteral("/home/researcher/Documents/Olvane/Olvane paper/%1.pdf")
                    .arg(file.pmid);
        record.abstract = orEmpty(reader.abstract());
        record.doi = orEmpty(ArticleDoi::doiOfDocument(file.document));
        records.append(record);
    }
    return records;
}

QList<CitationRecord> edgeCaseArticles()
{
    QList<CitationRecord> records;

    // Three authors, no issue number, and the text that breaks unescaped files.
    CitationRecord three = article("pmid", "9100001", "Smith, J, Doe, A, Roe, B", "Gene control.",
                                   "Cell Biol", "2001", "12", "", "34-9");
    three.abstract = "BACKGROUND: p<0.05 & more.\nRESULTS: \"quoted\" {braced} 50% $5 #1 a_b.";
    three.doi = "10.1000/cell<12>_34";
    records.append(three);

    // The same with an issue number, and a title with quotes and a comma.
    CitationRecord issue = article("pmid", "9100002", "Smith, J, Doe, A", "A \"gene\", controlled.",
                                   "Cell Biol", "2001", "12", "3", "1965-77");
    issue.article.filepath = "/home/researcher/Papers, old/9100002.pdf";
    records.append(issue);

    // Nothing but its key: empty authors, title, journal and numbers.
    records.append(article("pmid", "9100003", "", "", "", "", "", "", ""));

    // Every TeX special, a lone brace and a pair, non-ASCII kept as it is.
    records.append(article("pmid", "9100004", "Järveläinen, H, Ødegård, K",
                           "50% of $5 & #1 under_score ~ ^ \\ {Pax6} and a lone } or {.",
                           "Acta Physiol", "2019", "S1", "", "R12-9"));

    // Names whose key loses their spaces and apostrophes.
    records.append(article("pmid", "9100005", "O'Brien, S, Łukasiewicz, M", "Apostrophes in names.",
                           "J Names", "2020", "7", "1", "e0123456"));
    records.append(article("pmid", "9100006", "de Granda Orive, JI", "Spaces in names.",
                           "Arch Bronconeumol", "2021", "57", "2", "101-103"));

    // Two articles whose keys would clash: the same first author, year and ID
    // under two types; and a third of the same author and year.
    records.append(
        article("pmid", "7", "Smith, J", "First of a clash.", "J Clash", "1999", "1", "1", "1-2"));
    CitationRecord user =
        article("User", "7", "Smith, J", "Second of a clash.", "J Clash", "1999", "1", "2", "3-4");
    user.article.filepath = "/home/researcher/Documents/Olvane/Olvane paper/User/7.pdf";
    records.append(user);

    // Line breaks inside values, a control character, and a value that
    // begins with a blank and holds a comma where the layout puts no quotes.
    CitationRecord broken = article("pmid", "9100009", "Wang, L", "Line\r\nbreaks\nin a title.\x01",
                                    "J Lines", "2022", " 4, suppl", "2\n", "12-9");
    broken.abstract = "First line.\r\nSecond line.\rThird line.";
    broken.doi = "10.1000/lines";
    records.append(broken);
    return records;
}

QList<CitationRecord> sharedArticles()
{
    return fixtureArticles() + edgeCaseArticles();
}
