// EndNote tagged text: one "%X value" line per field, an empty line after
// each article.
#include "citation/ExportText.h"
#include "citation/Writers.h"

#include "store/accessDB.h"

namespace {

class EndNoteTextWriter final : public ExportWriter
{
public:
    void writeArticle(const CitationRecord& record, QByteArray& out) override
    {
        const ArticleRecord& article = record.article;
        block.resize(0);
        block += u"%0 Journal Article\n";
        for (const QString& author : accessDB::authorsArrayFromAuthorsString(article.authors))
            tagged(u"%A", author);
        tagged(u"%T", article.title);
        tagged(u"%J", article.journal);
        tagged(u"%V", article.volume);
        tagged(u"%P", article.pages);
        tagged(u"%X", record.abstract);
        // DOI and PubMed ID before the year, whose line closes the block.
        if (!record.doi.isEmpty())
            tagged(u"%R", record.doi);
        if (!record.pmid().isEmpty())
            tagged(u"%M", record.pmid());
        tagged(u"%D", article.year);
        block += u'\n';
        ExportText::appendUtf8(out, block);
    }

private:
    void tagged(QStringView tag, QStringView value)
    {
        block += tag + u' ';
        ExportText::appendOneLine(block, value);
        block += u'\n';
    }

    QString block; // reused from article to article
};

} // namespace

std::unique_ptr<ExportWriter> makeEndNoteTextWriter()
{
    return std::make_unique<EndNoteTextWriter>();
}
