// RIS: "TAG  - value" lines from TY to ER, an empty line after each article.
// Empty values are left out.
#include "citation/ExportText.h"
#include "citation/RisPages.h"
#include "citation/Writers.h"

#include "store/accessDB.h"

#include <QUrl>

namespace {

// The PDF as a file URL; empty when the article has none.
QString pdfUrl(const QString& filepath)
{
    if (filepath.isEmpty() || filepath == u"none")
        return QString();
    return QUrl::fromLocalFile(filepath).toString(QUrl::FullyEncoded);
}

class RisWriter final : public ExportWriter
{
public:
    void writeArticle(const CitationRecord& record, QByteArray& out) override
    {
        const ArticleRecord& article = record.article;
        block.resize(0);
        block += u"TY  - JOUR\n";
        for (const QString& author : accessDB::authorsArrayFromAuthorsString(article.authors))
            line(u"AU", author);
        line(u"TI", article.title);
        line(u"T2", article.journal);
        line(u"PY", article.year);
        line(u"VL", article.volume);
        line(u"IS", article.number);
        const PageRange pages = pageRange(article.pages);
        line(u"SP", pages.start);
        line(u"EP", pages.end);
        line(u"AB", record.abstract);
        line(u"DO", record.doi);
        line(u"AN", record.pmid());
        line(u"L1", pdfUrl(article.filepath));
        block += u"ER  - \n\n";
        ExportText::appendUtf8(out, block);
    }

private:
    void line(QStringView tag, QStringView value)
    {
        if (value.isEmpty())
            return;
        block += tag + u"  - ";
        ExportText::appendOneLine(block, value);
        block += u'\n';
    }

    QString block; // reused from article to article
};

} // namespace

std::unique_ptr<ExportWriter> makeRisWriter()
{
    return std::make_unique<RisWriter>();
}
