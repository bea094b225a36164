#pragma once

#include <QString>
#include <QUrl>

// The web addresses of an article that the article list and the web view
// open. The NCBI pages are those of the E-utilities host (pubmed::baseUrl(),
// which a test or OLVANE_EUTILITIES_URL may point elsewhere).
namespace ArticleAddresses {

// The PubMed page of an article: query.fcgi beside the E-utilities folder.
QUrl pubmedPage(const QString& pmid);
// The publisher's page of a DOI, through the DOI resolver.
QUrl doiPage(const QString& doi);
// The publisher's page of a PubMed article, through the E-utilities link-out.
QUrl linkOut(const QString& pmid);

} // namespace ArticleAddresses
