// The efetch reply splitter: cuts a reply into per-article files by its tags.
#include "FuzzSupport.h"

#include "pubmed/ArticleSetEngines.h"
#include "pubmed/ArticleSetReader.h"
#include "pubmed/ArticleSetSplit.h"

namespace {

// `piece` lies inside `whole`.
bool within(QByteArrayView piece, QByteArrayView whole)
{
    return piece.data() >= whole.data() &&
           piece.data() + piece.size() <= whole.data() + whole.size();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    silenceQtMessages();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView reply(reinterpret_cast<const char*>(data), qsizetype(size));
    const eutils::ArticleSetPieces pieces = eutils::splitArticleSet(reply);

    if (pieces.header.isEmpty()) {
        FUZZ_CHECK(pieces.articles.isEmpty());
        return 0;
    }
    // The header is the reply's beginning through the set's opening tag.
    FUZZ_CHECK(pieces.header.data() == reply.data() && within(pieces.header, reply));
    FUZZ_CHECK(pieces.header.contains("<PubmedArticleSet") && pieces.header.endsWith('>'));

    // The articles follow it, in order, apart, each a whole element.
    const char* from = pieces.header.data() + pieces.header.size();
    for (const QByteArrayView article : pieces.articles) {
        FUZZ_CHECK(within(article, reply) && article.data() >= from);
        // A journal article or a book chapter, closed by its own end tag.
        const bool book = article.startsWith("<PubmedBookArticle");
        FUZZ_CHECK((book || article.startsWith("<PubmedArticle")) && article.endsWith('>'));
        FUZZ_CHECK(article.indexOf(book ? "</PubmedBookArticle" : "</PubmedArticle") > 0);
        from = article.data() + article.size();

        // Each piece becomes a file the article reader then reads.
        const QByteArray file = eutils::articleDocument(pieces.header, article);
        FUZZ_CHECK(file.startsWith(pieces.header.toByteArray()) && file.contains(article));
        const pubmedxml::ArticleSet set = pubmedxml::readArticleSet(file);
        FUZZ_CHECK(set.valid || set.articles.isEmpty());
        // Whichever reading takes it, the file reads as QXmlStreamReader reads it.
        FUZZ_CHECK(pubmedxml::sameArticleSet(set, pubmedxml::streamArticleSet(file)));
    }
    return 0;
}
