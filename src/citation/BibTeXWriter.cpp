// BibTeX: one @article entry per article, fields unindented, each line ending
// in ", " before the line feed but the last. Written as UTF-8 straight into
// the output.
#include "citation/BibTeXKeys.h"
#include "citation/ByteWriter.h"
#include "citation/Writers.h"

#include "store/accessDB.h"

namespace {

// biblatex reads the DOI verbatim to make its link, so escaping would change
// it. Only braces, which could end the value early, are left out; no
// registered DOI holds one.
QString verbatimDoi(QString doi)
{
    doi.remove(u'{');
    doi.remove(u'}');
    return doi;
}

class BibTeXWriter final : public ExportWriter
{
public:
    void writeArticle(const CitationRecord& record, QByteArray& out) override
    {
        const ArticleRecord& article = record.article;
        ByteWriter to(out);
        to.ascii("@article{");
        to.utf8(keys.keyFor(article.authors, article.year, article.ID));
        to.ascii(", \n");
        to.ascii("author = {");
        bool first = true;
        accessDB::forEachAuthor(article.authors, [&](QStringView lastName, QStringView initials) {
            if (!first)
                to.ascii(" and ");
            first = false;
            // Escaped whole: a brace pairs with one in the other piece.
            author.resize(0);
            author.append(lastName).append(initials);
            to.tex(author);
        });
        to.ascii("}, \n");
        field(to, "title", article.title);
        field(to, "journal", article.journal);
        field(to, "year", article.year);
        field(to, "volume", article.volume);
        field(to, "number", article.number);
        // DOI and PubMed ID before the pages, whose line closes the fields.
        if (!record.doi.isEmpty()) {
            to.ascii("doi = {");
            to.utf8(verbatimDoi(record.doi));
            to.ascii("}, \n");
        }
        if (!record.pmid().isEmpty())
            field(to, "pmid", record.pmid());
        to.ascii("pages = {");
        to.tex(article.pages);
        to.ascii("}\n}\n\n");
    }

private:
    template <size_t size>
    static void field(ByteWriter& to, const char (&name)[size], QStringView value)
    {
        to.ascii(name);
        to.ascii(" = {");
        to.tex(value);
        to.ascii("}, \n");
    }

    BibTeXKeys keys;
    QString author; // one author's entry, reused from author to author
};

} // namespace

std::unique_ptr<ExportWriter> makeBibTeXWriter()
{
    return std::make_unique<BibTeXWriter>();
}
