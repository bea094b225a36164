#include "pubmed/TagAttributes.h"

#include "pubmed/XmlCharacters.h"

namespace pubmedxml {
namespace {

// An attribute value as a parser hands it over: references resolved, each
// tab, line feed, carriage return or CR LF pair read as one space.
QString attributeText(const Attribute& attribute)
{
    if (attribute.plain)
        return QString::fromLatin1(attribute.value);
    QString text;
    const char* at = attribute.value.begin();
    const char* const end = attribute.value.end();
    const char* run = at;
    while (at < end) {
        if (*at != '&' && *at != '\t' && *at != '\n' && *at != '\r') {
            ++at;
            continue;
        }
        text += QString::fromUtf8(run, at - run);
        if (*at == '&') {
            // Checked when the tag was read.
            const char32_t c = xmlchars::readReference(at, end);
            text += QStringView(QChar::fromUcs4(c));
        } else {
            if (*at == '\r' && end - at >= 2 && at[1] == '\n')
                ++at;
            ++at;
            text += u' ';
        }
        run = at;
    }
    text += QString::fromUtf8(run, at - run);
    return text;
}

} // namespace

QString TagAttributes::value(QLatin1StringView name) const
{
    for (const Attribute& attribute : list) {
        if (attribute.name == QByteArrayView(name.data(), name.size()))
            return attributeText(attribute);
    }
    return QString();
}

} // namespace pubmedxml
