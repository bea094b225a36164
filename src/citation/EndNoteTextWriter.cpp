// EndNote tagged text: one "%X value" line per field, an empty line after
// each article. Written as UTF-8 straight into the output.
#include "citation/ByteWriter.h"
#include "citation/Writers.h"

#include "store/accessDB.h"

namespace {

class EndNoteTextWriter final : public ExportWriter
{
public:
    void writeArticle(const CitationRecord& record, QByteArray& out) override
    {
        const ArticleRecord& article = record.article;
        ByteWriter to(out);
        to.ascii("%0 Journal Article\n");
        accessDB::forEachAuthor(article.authors, [&to](QStringView lastName, QStringView initials) {
            to.ascii("%A ");
            to.oneLine(lastName);
            to.oneLine(initials);
            to.ascii('\n');
        });
        tagged(to, "%T", article.title);
        tagged(to, "%J", article.journal);
        tagged(to, "%V", article.volume);
        tagged(to, "%P", article.pages);
        tagged(to, "%X", record.abstract);
        // DOI and PubMed ID before the year, whose line closes the block.
        if (!record.doi.isEmpty())
            tagged(to, "%R", record.doi);
        if (!record.pmid().isEmpty())
            tagged(to, "%M", record.pmid());
        tagged(to, "%D", article.year);
        to.ascii('\n');
    }

private:
    static void tagged(ByteWriter& to, const char (&tag)[3], QStringView value)
    {
        to.ascii(tag);
        to.ascii(' ');
        to.oneLine(value);
        to.ascii('\n');
    }
};

} // namespace

std::unique_ptr<ExportWriter> makeEndNoteTextWriter()
{
    return std::make_unique<EndNoteTextWriter>();
}
