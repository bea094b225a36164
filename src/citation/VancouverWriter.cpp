// The Vancouver-style list: one reference per line,
// "Authors. Title Journal Year;Volume(Issue):Pages."
#include "citation/ExportText.h"
#include "citation/Writers.h"

namespace {

class VancouverWriter final : public ExportWriter
{
public:
    void writeArticle(const CitationRecord& record, QByteArray& out) override
    {
        const ArticleRecord& article = record.article;
        line.resize(0);
        line += article.authors + u". " + article.title + u' ' + article.journal + u' ' +
                article.year + u';' + article.volume;
        if (article.number.isEmpty())
            line += u':';
        else
            line += u'(' + article.number + u"):";
        line += article.pages;
        ExportText::appendUtf8(out, ExportText::oneLine(line));
        out += ".\n";
    }

private:
    QString line; // reused from article to article
};

} // namespace

std::unique_ptr<ExportWriter> makeVancouverWriter()
{
    return std::make_unique<VancouverWriter>();
}
