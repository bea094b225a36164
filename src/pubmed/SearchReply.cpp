/*
 * Reads an esearch reply with a streaming XML reader. It keeps the first Count, QueryKey and
 * WebEnv children of the root, then sorts the reply into matches, no match, or not a search
 * result. readSearchReply narrows that down to an optional result.
 */
#include "pubmed/SearchReply.h"

#include <QXmlStreamReader>

namespace eutils {

SearchReplyContent readSearchReplyContent(const QByteArray& body)
{
    using Kind = SearchReplyContent::Kind;
    QXmlStreamReader xml(body);
    if (!xml.readNextStartElement() || xml.name() != u"eSearchResult")
        return {};

    std::optional<QString> count, queryKey, webEnv;
    while (xml.readNextStartElement()) {
        const QStringView name = xml.name();
        std::optional<QString>* field = name == u"Count"      ? &count
                                        : name == u"QueryKey" ? &queryKey
                                        : name == u"WebEnv"   ? &webEnv
                                                              : nullptr;
        // A repeated field keeps its first value. A known element with children gives only its own
        // text; any other element is skipped whole.
        if (field && !field->has_value())
            *field = xml.readElementText(QXmlStreamReader::SkipChildElements);
        else
            xml.skipCurrentElement();
    }
    // Read to the end: a reply that does not parse as a whole is not used.
    while (!xml.atEnd())
        xml.readNext();
    if (xml.hasError() || !count || count->isEmpty())
        return {};
    // The test compares text: "0" means no match, while "00" or " 0" goes on and then needs both
    // keys.
    if (*count == u"0")
        return {Kind::NoMatches, {}};
    if (!queryKey || queryKey->isEmpty() || !webEnv || webEnv->isEmpty())
        return {};
    return {Kind::Matches, SearchResult{*count, *queryKey, *webEnv}};
}

std::optional<SearchResult> readSearchReply(const QByteArray& body)
{
    SearchReplyContent content = readSearchReplyContent(body);
    // NoMatches and NotASearchResult both end up as no value here.
    if (content.kind != SearchReplyContent::Kind::Matches)
        return std::nullopt;
    return std::move(content.result);
}

} // namespace eutils
