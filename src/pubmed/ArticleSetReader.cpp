#include "pubmed/ArticleSetReader.h"

#include "pubmed/ArticleSetEngines.h"

namespace pubmedxml {
namespace {

// Equal texts, and both absent or both present.
bool sameText(const QString& a, const QString& b)
{
    return a == b && a.isNull() == b.isNull();
}

bool sameArticle(const ArticleFields& a, const ArticleFields& b)
{
    for (QString ArticleFields::*field :
         {&ArticleFields::year, &ArticleFields::volume, &ArticleFields::number,
          &ArticleFields::pages, &ArticleFields::journal, &ArticleFields::title,
          &ArticleFields::abstract, &ArticleFields::pubmed, &ArticleFields::doi}) {
        if (!sameText(a.*field, b.*field))
            return false;
    }
    return a.authors == b.authors;
}

} // namespace

// The scan reads PubMed's own replies, several times faster than the stream
// reader; whatever it does not read is left to QXmlStreamReader, whose
// verdict then stands, so both read every document alike.
ArticleSet readArticleSet(const QByteArray& xml)
{
    if (xml.isEmpty() || xml.size() > MaxDocumentBytes)
        return {};
    if (std::optional<ArticleSet> scanned = scanArticleSet(xml))
        return std::move(*scanned);
    return streamArticleSet(xml);
}

bool sameArticleSet(const ArticleSet& a, const ArticleSet& b)
{
    if (a.valid != b.valid || a.articles.size() != b.articles.size())
        return false;
    for (qsizetype i = 0; i < a.articles.size(); ++i) {
        if (!sameArticle(a.articles[i], b.articles[i]))
            return false;
    }
    return true;
}

} // namespace pubmedxml
