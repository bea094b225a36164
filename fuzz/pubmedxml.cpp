// The PubMed article reader: any bytes, whole replies or cached files alike.
#include "FuzzSupport.h"

#include "pubmed/ArticleSetEngines.h"
#include "pubmed/ArticleSetReader.h"
#include "pubmed/PubMedXML.h"

namespace {

// One author entry as the reader builds it: a surname or a group's name,
// never blank, without blanks around it.
bool isAuthorEntry(const QString& entry)
{
    return !entry.isEmpty() && !entry.front().isSpace() && !entry.back().isSpace();
}

void checkArticle(const pubmedxml::ArticleFields& article)
{
    if (article.authors) {
        for (const QString& entry : *article.authors)
            FUZZ_CHECK(isAuthorEntry(entry));
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    silenceQtMessages();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray xml = inputBytes(data, size);
    const pubmedxml::ArticleSet set = pubmedxml::readArticleSet(xml);
    // A refused document gives nothing at all.
    FUZZ_CHECK(set.valid || set.articles.isEmpty());
    // The scan reads what it reads as QXmlStreamReader does, refusals included.
    const std::optional<pubmedxml::ArticleSet> scanned = pubmedxml::scanArticleSet(xml);
    if (scanned)
        FUZZ_CHECK(pubmedxml::sameArticleSet(*scanned, pubmedxml::streamArticleSet(xml)));
    for (const auto& article : set.articles)
        checkArticle(article);

    // The accessors answer from the same reading: the first article, and one
    // record per article.
    PubMedXML reader;
    reader.setData(xml);
    FUZZ_CHECK(reader.isValid() == set.valid);
    const QList<PubMedRecord> records = reader.parseAllArticle();
    FUZZ_CHECK(records.size() == set.articles.size());
    if (set.articles.isEmpty()) {
        FUZZ_CHECK(reader.parse().isEmpty());
        FUZZ_CHECK(reader.title().isNull());
        return 0;
    }
    const pubmedxml::ArticleFields& first = set.articles.first();
    FUZZ_CHECK(reader.title() == first.title && reader.year() == first.year);
    FUZZ_CHECK(reader.pubmed() == first.pubmed && reader.doi() == first.doi);
    FUZZ_CHECK(reader.authors() == first.authors);
    const PubMedRecord all = reader.parseAll();
    FUZZ_CHECK(all.value(QStringLiteral("authors")).toString() == reader.authorsAsString());
    return 0;
}
