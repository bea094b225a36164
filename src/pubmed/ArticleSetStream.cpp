#include "pubmed/ArticleSetBuilder.h"
#include "pubmed/ArticleSetEngines.h"

#include <QXmlStreamReader>

namespace pubmedxml {
namespace {

class StreamAttributes final : public ElementAttributes
{
public:
    explicit StreamAttributes(const QXmlStreamReader& xml) : xml(xml) {}

    QString value(QLatin1StringView name) const override
    {
        return xml.attributes().value(name).toString();
    }

private:
    const QXmlStreamReader& xml;
};

} // namespace

ArticleSet streamArticleSet(const QByteArray& bytes)
{
    QXmlStreamReader xml(bytes);
    xml.setNamespaceProcessing(false);
    ArticleSetBuilder builder;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::DTD:
            // PubMed replies only name their DTD. Documents declaring their own
            // entities are refused: no entity expansion, no expansion attacks.
            if (!xml.entityDeclarations().isEmpty())
                return {};
            break;
        case QXmlStreamReader::StartElement:
            if (!builder.startElement(xml.name().toUtf8(), StreamAttributes(xml)))
                return {};
            break;
        case QXmlStreamReader::EndElement:
            builder.endElement();
            break;
        case QXmlStreamReader::Characters:
            if (builder.capturesText())
                builder.appendText(xml.text());
            break;
        case QXmlStreamReader::EntityReference:
            // An entity the document names but never declares: its name stands in.
            if (builder.capturesText())
                builder.appendText(xml.name());
            break;
        default:
            break;
        }
    }
    if (xml.hasError())
        return {};
    return builder.finish();
}

} // namespace pubmedxml
