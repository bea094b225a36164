// BibTeX: one @article entry per article, fields unindented, each line ending
// in ", " before the line feed but the last.
#include "citation/BibTeXKeys.h"
#include "citation/ExportText.h"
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
        block.resize(0);
        block += u"@article{" + keys.keyFor(article.authors, article.year, article.ID) + u", \n";
        block += u"author = {";
        const QStringList authors = accessDB::authorsArrayFromAuthorsString(article.authors);
        for (qsizetype i = 0; i < authors.size(); ++i) {
            if (i > 0)
                block += u" and ";
            ExportText::appendTex(block, authors.at(i));
        }
        block += u"}, \n";
        field(u"title", article.title);
        field(u"journal", article.journal);
        field(u"year", article.year);
        field(u"volume", article.volume);
        field(u"number", article.number);
        // DOI and PubMed ID before the pages, whose line closes the fields.
        if (!record.doi.isEmpty())
            block += u"doi = {" + verbatimDoi(record.doi) + u"}, \n";
        if (!record.pmid().isEmpty())
            field(u"pmid", record.pmid());
        block += u"pages = {";
        ExportText::appendTex(block, article.pages);
        block += u"}\n}\n\n";
        ExportText::appendUtf8(out, block);
    }

private:
    void field(QStringView name, QStringView value)
    {
        block += name + u" = {";
        ExportText::appendTex(block, value);
        block += u"}, \n";
    }

    BibTeXKeys keys;
    QString block; // reused from article to article
};

} // namespace

std::unique_ptr<ExportWriter> makeBibTeXWriter()
{
    return std::make_unique<BibTeXWriter>();
}
