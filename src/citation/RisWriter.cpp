// RIS: "TAG  - value" lines from TY to ER, an empty line after each article.
// Empty values are left out. Written as UTF-8 straight into the output.
#include "citation/ByteWriter.h"
#include "citation/RisPages.h"
#include "citation/Writers.h"

#include "store/accessDB.h"

namespace {

// The PDF as a file URL; empty when the article has none.
QString pdfUrl(const QString& filepath)
{
    if (filepath.isEmpty() || filepath == u"none")
        return QString();
    return ExportText::fileUrl(filepath);
}

class RisWriter final : public ExportWriter
{
public:
    void writeArticle(const CitationRecord& record, QByteArray& out) override
    {
        const ArticleRecord& article = record.article;
        ByteWriter to(out);
        to.ascii("TY  - JOUR\n");
        accessDB::forEachAuthor(article.authors, [&to](QStringView lastName, QStringView initials) {
            if (lastName.isEmpty() && initials.isEmpty())
                return;
            to.ascii("AU  - ");
            to.oneLine(lastName);
            to.oneLine(initials);
            to.ascii('\n');
        });
        line(to, "TI", article.title);
        line(to, "T2", article.journal);
        line(to, "PY", article.year);
        line(to, "VL", article.volume);
        line(to, "IS", article.number);
        const PageRange pages = pageRange(article.pages);
        line(to, "SP", pages.start);
        line(to, "EP", pages.end);
        line(to, "AB", record.abstract);
        line(to, "DO", record.doi);
        line(to, "AN", record.pmid());
        line(to, "L1", pdfUrl(article.filepath));
        to.ascii("ER  - \n\n");
    }

private:
    static void line(ByteWriter& to, const char (&tag)[3], QStringView value)
    {
        if (value.isEmpty())
            return;
        to.ascii(tag);
        to.ascii("  - ");
        to.oneLine(value);
        to.ascii('\n');
    }
};

} // namespace

std::unique_ptr<ExportWriter> makeRisWriter()
{
    return std::make_unique<RisWriter>();
}
