/*
 * Builds a large efetch reply from the real PubmedArticle elements of the NCBI test fixtures, and
 * writes it to disk for the benchmarks. templates cuts each fixture into its articles and notes
 * each one's own PMID. buildLargeReply cycles through those articles, gives each copy a new PMID
 * through withPmid, and wraps them all in one PubmedArticleSet. A missing fixture or an unwritable
 * file stops the program through qFatal.
 */
#include "LargeReply.h"

#include <QFile>
#include <QList>
#include <QRegularExpression>

namespace {

// Read in this order, so article i of the reply always comes from the same template.
const char* const efetchFixtures[] = {
    "biopython__pubmed2.xml",         "biopython__pubmed4.xml", "biopython__pubmed7.xml",
    "Eutils-JSON__efetch.pubmed.xml", "metapub__31789841.xml",  "metapub__37167981.xml",
};

struct Template
{
    QByteArray text; // one <PubmedArticle> element
    // The first PMID Version="1" in the element, which is the article's own PMID and comes before
    // any reference.
    QByteArray pmid;
};

QByteArray fixture(const char* name)
{
    QFile file(QStringLiteral(OLVANE_SOURCE_DIR "/tests/fixtures/ncbi/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("bench_xml: missing fixture %s", qPrintable(file.fileName()));
    return file.readAll();
}

QList<Template> templates()
{
    // Static, so the pattern is compiled once for all fixtures.
    static const QRegularExpression pmidOf(QStringLiteral("<PMID Version=\"1\">(\\d+)</PMID>"));
    QList<Template> found;
    for (const char* name : efetchFixtures) {
        const QByteArray bytes = fixture(name);
        const QByteArray open = "<PubmedArticle>", close = "</PubmedArticle>";
        for (qsizetype from = bytes.indexOf(open); from >= 0; from = bytes.indexOf(open, from)) {
            const qsizetype end = bytes.indexOf(close, from) + close.size();
            const QByteArray text = bytes.mid(from, end - from);
            const auto match = pmidOf.match(QString::fromUtf8(text));
            // When the pattern finds nothing, captured(1) is empty.
            found.append({text, match.captured(1).toUtf8()});
            from = end;
        }
    }
    return found;
}

// The article's own PMID, in its citation and in its id list; the PMIDs of
// its references stay.
QByteArray withPmid(const Template& article, const QByteArray& pmid)
{
    const auto element = [](const QByteArray& open, const QByteArray& id, const QByteArray& close) {
        return QByteArray(open + id + close);
    };
    // QByteArray::replace changes every exact match of the old element.
    QByteArray text = article.text;
    text.replace(element("<PMID Version=\"1\">", article.pmid, "</PMID>"),
                 element("<PMID Version=\"1\">", pmid, "</PMID>"));
    text.replace(element("<ArticleId IdType=\"pubmed\">", article.pmid, "</ArticleId>"),
                 element("<ArticleId IdType=\"pubmed\">", pmid, "</ArticleId>"));
    return text;
}

} // namespace

QByteArray buildLargeReply(int count, QStringList* pmids)
{
    const QList<Template> articles = templates();
    QByteArray reply = "<?xml version=\"1.0\" ?>\n"
                       "<!DOCTYPE PubmedArticleSet PUBLIC \"-//NLM//DTD PubMedArticle, 1st January "
                       "2025//EN\" \"https://dtd.nlm.nih.gov/ncbi/pubmed/out/pubmed_250101.dtd\">\n"
                       "<PubmedArticleSet>\n";
    for (int i = 0; i < count; ++i) {
        // For example, i = 3 gives 40000003, so every copy gets a distinct PMID and the PMIDs rise
        // in document order.
        const QByteArray pmid = QByteArray::number(40000000 + i);
        reply += withPmid(articles[i % articles.size()], pmid);
        reply += '\n';
        pmids->append(QString::fromLatin1(pmid));
    }
    reply += "</PubmedArticleSet>\n";
    return reply;
}

QString writeReplyFile(const QString& folder, const QByteArray& reply, const char* program)
{
    const QString path = folder + QStringLiteral("/reply.xml");
    QFile file(path);
    // A short write counts as a failure too, so a partly written file never reaches xmllint.
    if (!file.open(QIODevice::WriteOnly) || file.write(reply) != reply.size())
        qFatal("%s: cannot write %s", program, qPrintable(path));
    return path;
}
