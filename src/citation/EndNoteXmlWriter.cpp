// EndNote XML: a fixed head and tail around one <record> per article, every
// value in the same <style> element. The record is written as UTF-8 straight
// into the output, each value escaped on its way.
#include "citation/ByteWriter.h"
#include "citation/Writers.h"

#include "store/accessDB.h"

namespace {

// Opens every value's style element; close() and the literal tails below end it with "</style>".
constexpr char style[] = "<style face=\"normal\" font=\"default\" size=\"100%\">";

class EndNoteXmlWriter final : public ExportWriter
{
public:
    // Opens the records list that writeTail closes, so every record written in between falls
    // inside it.
    void writeHead(QByteArray& out) override
    {
        out += "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
               "<xml>\n"
               "<records>\n";
    }

    void writeArticle(const CitationRecord& record, QByteArray& out) override
    {
        const ArticleRecord& article = record.article;
        ByteWriter to(out);
        // Every record gets the same database, source application, record number 1 and reference
        // type, whatever the article; only the fields after them change.
        to.ascii("<record>\n"
                 "<database name=\"Untitled Library.enl\" path=\" \">Untitled Library.enl"
                 "</database>\n"
                 "<source-app name=\"EndNote\" version=\"8.0\">EndNote</source-app>\n"
                 "<rec-number>1</rec-number>\n"
                 "<ref-type name=\"Journal Article\">17</ref-type>\n"
                 "<contributors><authors>\n");
        // Each author becomes one author element holding the last name directly followed by the
        // initials, both escaped.
        accessDB::forEachAuthor(article.authors, [&to](QStringView lastName, QStringView initials) {
            open(to, "author");
            to.xml(lastName);
            to.xml(initials);
            close(to, "author");
        });
        to.ascii("</authors></contributors>\n");
        // Address, keywords and publication date are written with a style holding two blanks, not
        // left out.
        to.ascii("<auth-address>");
        to.ascii(style);
        to.ascii("  </style></auth-address>\n");
        to.ascii("<titles>\n");
        styled(to, "title", article.title);
        styled(to, "secondary-title", article.journal);
        to.ascii("</titles>\n");
        // The journal appears twice: once as the secondary title, once as the periodical's full
        // title.
        to.ascii("<periodical><full-title>");
        to.ascii(style);
        to.xml(article.journal);
        to.ascii("</style></full-title></periodical>\n");
        styled(to, "pages", article.pages);
        styled(to, "volume", article.volume);
        styled(to, "number", article.number);
        to.ascii("<keywords><keyword>");
        to.ascii(style);
        to.ascii("  </style></keyword></keywords>\n");
        to.ascii("<dates>\n");
        styled(to, "year", article.year);
        to.ascii("<pub-dates><date>\n");
        to.ascii(style);
        to.ascii("  </style>\n");
        to.ascii("</date></pub-dates></dates>\n");
        // The accession number is the article's ID field.
        styled(to, "accession-num", article.ID);
        // Where EndNote's own files keep the DOI: after the accession number.
        if (!record.doi.isEmpty())
            styled(to, "electronic-resource-num", record.doi);
        styled(to, "abstract", record.abstract);
        styled(to, "notes", u"Journal Article");
        // The file path is written escaped, after a line break, as it is and not as a file URL.
        to.ascii("<urls><related-urls><url>");
        to.ascii(style);
        to.ascii('\n');
        to.xml(article.filepath);
        to.ascii("</style></url></related-urls></urls>\n");
        to.ascii("</record>\n");
    }

    // Closes what writeHead opened; no line break follows the final element.
    void writeTail(QByteArray& out) override
    {
        out += "</records>\n"
               "</xml>";
    }

private:
    // "<element><style ...>value</style></element>\n", the value escaped.
    template <size_t size>
    static void styled(ByteWriter& to, const char (&element)[size], QStringView value)
    {
        // For instance, styled(to, "pages", u"12-15") writes "<pages>", the style, "12-15", then
        // "</style></pages>" and a line break.
        open(to, element);
        to.xml(value);
        close(to, element);
    }

    template <size_t size> static void open(ByteWriter& to, const char (&element)[size])
    {
        to.ascii('<');
        to.ascii(element);
        to.ascii('>');
        to.ascii(style);
    }

    // Must follow an open() of the same element, since it closes the style element first.
    template <size_t size> static void close(ByteWriter& to, const char (&element)[size])
    {
        to.ascii("</style></");
        to.ascii(element);
        to.ascii(">\n");
    }
};

} // namespace

std::unique_ptr<ExportWriter> makeEndNoteXmlWriter()
{
    return std::make_unique<EndNoteXmlWriter>();
}
