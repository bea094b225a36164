#pragma once

#include "pubmed/EUtilitiesResults.h"

#include <QByteArray>

#include <optional>

namespace eutils {

// What an esearch reply says: matches under the history server's keys, no
// match at all, or nothing a search reply would say (an error document, a
// page of another kind, a body cut short).
struct SearchReplyContent
{
    enum class Kind { Matches, NoMatches, NotASearchResult };
    Kind kind = Kind::NotASearchResult;
    SearchResult result; // with Matches only
};

// Reads an esearch reply by element names: the root element eSearchResult and
// its first Count, QueryKey and WebEnv children. Count "0" is NoMatches; a
// body that is not a well-formed document of that kind, or a non-zero Count
// without both keys, is NotASearchResult.
SearchReplyContent readSearchReplyContent(const QByteArray& body);

// The matches of readSearchReplyContent(), or no value.
std::optional<SearchResult> readSearchReply(const QByteArray& body);

} // namespace eutils
