// Comma-separated values: one line per article, no header line.
#include "citation/ExportText.h"
#include "citation/Writers.h"

namespace {

class CsvWriter final : public ExportWriter
{
public:
    void writeArticle(const CitationRecord& record, QByteArray& out) override
    {
        using namespace ExportText;
        const ArticleRecord& article = record.article;
        // Emptied without giving up its buffer, so each article's line reuses the memory of the
        // one before.
        line.resize(0);
        // Authors, title and journal are always quoted, each inner quote doubled.
        for (const QString* quoted : {&article.authors, &article.title, &article.journal})
            line += csvQuoted(*quoted) + u", ";
        // These are quoted only when csvBare finds a comma, quote, line break or leading blank or
        // tab.
        for (const QString* bare :
             {&article.year, &article.volume, &article.number, &article.pages})
            line += csvBare(*bare) + u", ";
        // The file path ends the line, with no separator after it.
        line += csvBare(article.filepath) + u'\n';
        appendUtf8(out, line);
    }

private:
    QString line; // reused from article to article
};

} // namespace

std::unique_ptr<ExportWriter> makeCsvWriter()
{
    return std::make_unique<CsvWriter>();
}
