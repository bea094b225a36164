#pragma once

#include "pubmed/ArticleSetReader.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

// The two readings readArticleSet() combines, each on its own so that checks
// can hold one to the other. Both skip the size limit readArticleSet() applies.
namespace pubmedxml {

// The fast reading: a scan of the UTF-8 bytes that accepts only what PubMed
// writes (UTF-8, no declarations of its own, elements, attributes, text,
// predefined and numeric references, comments and CDATA sections). No value
// when it meets anything else, or anything faulty: the document is then the
// stream reading's to judge.
std::optional<ArticleSet> scanArticleSet(QByteArrayView xml);

// The reading by QXmlStreamReader: any encoding it knows, declarations in the
// document's type (refused when they declare entities), processing
// instructions and references to entities the document names but never
// declares (the entity's name stands in for it).
ArticleSet streamArticleSet(const QByteArray& xml);

// The two sets hold the same articles, alike down to which texts are absent.
bool sameArticleSet(const ArticleSet& a, const ArticleSet& b);

} // namespace pubmedxml
