// EndNote XML: a fixed head and tail around one <record> per article, every
// value in the same <style> element.
#include "citation/ExportText.h"
#include "citation/Writers.h"

#include "store/accessDB.h"

namespace {

constexpr QStringView style = u"<style face=\"normal\" font=\"default\" size=\"100%\">";

class EndNoteXmlWriter final : public ExportWriter
{
public:
    void writeHead(QByteArray& out) override
    {
        out += "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
               "<xml>\n"
               "<records>\n";
    }

    void writeArticle(const CitationRecord& record, QByteArray& out) override
    {
        const ArticleRecord& article = record.article;
        block.resize(0);
        block += u"<record>\n"
                 u"<database name=\"Untitled Library.enl\" path=\" \">Untitled Library.enl"
                 u"</database>\n"
                 u"<source-app name=\"EndNote\" version=\"8.0\">EndNote</source-app>\n"
                 u"<rec-number>1</rec-number>\n"
                 u"<ref-type name=\"Journal Article\">17</ref-type>\n"
                 u"<contributors><authors>\n";
        for (const QString& author : accessDB::authorsArrayFromAuthorsString(article.authors))
            styled(u"author", author);
        block += u"</authors></contributors>\n";
        block += u"<auth-address>" + style + u"  </style></auth-address>\n";
        block += u"<titles>\n";
        styled(u"title", article.title);
        styled(u"secondary-title", article.journal);
        block += u"</titles>\n";
        block += u"<periodical><full-title>" + style;
        ExportText::appendXml(block, article.journal);
        block += u"</style></full-title></periodical>\n";
        styled(u"pages", article.pages);
        styled(u"volume", article.volume);
        styled(u"number", article.number);
        block += u"<keywords><keyword>" + style + u"  </style></keyword></keywords>\n";
        block += u"<dates>\n";
        styled(u"year", article.year);
        block += u"<pub-dates><date>\n";
        block += style + u"  </style>\n";
        block += u"</date></pub-dates></dates>\n";
        styled(u"accession-num", article.ID);
        // Where EndNote's own files keep the DOI: after the accession number.
        if (!record.doi.isEmpty())
            styled(u"electronic-resource-num", record.doi);
        styled(u"abstract", record.abstract);
        styled(u"notes", u"Journal Article");
        block += u"<urls><related-urls><url>" + style + u'\n';
        ExportText::appendXml(block, article.filepath);
        block += u"</style></url></related-urls></urls>\n";
        block += u"</record>\n";
        ExportText::appendUtf8(out, block);
    }

    void writeTail(QByteArray& out) override
    {
        out += "</records>\n"
               "</xml>";
    }

private:
    // "<element><style ...>value</style></element>\n", the value escaped.
    void styled(QStringView element, QStringView value)
    {
        block += u'<' + element + u'>' + style;
        ExportText::appendXml(block, value);
        block += u"</style></" + element + u">\n";
    }

    QString block; // reused from article to article
};

} // namespace

std::unique_ptr<ExportWriter> makeEndNoteXmlWriter()
{
    return std::make_unique<EndNoteXmlWriter>();
}
