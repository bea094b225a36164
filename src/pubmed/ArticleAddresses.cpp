#include "pubmed/ArticleAddresses.h"

#include "pubmed/pubmed.h"

namespace {

const QString doiResolver = QStringLiteral("https://doi.org");

QString encoded(const QString& value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// `name` in the E-utilities folder (`up` false) or in the folder above it,
// with `query` (already encoded) as its query.
QUrl besideEUtilities(const QString& name, bool up, const QString& query)
{
    QUrl folder = pubmed::baseUrl();
    if (!folder.path().endsWith(u'/'))
        folder.setPath(folder.path() + u'/');
    QUrl url = folder.resolved(QUrl(up ? QStringLiteral("../") + name : name));
    url.setQuery(query, QUrl::TolerantMode);
    return url;
}

} // namespace

namespace ArticleAddresses {

QUrl pubmedPage(const QString& pmid)
{
    return besideEUtilities(QStringLiteral("query.fcgi"), true,
                            QStringLiteral("cmd=Retrieve&db=PubMed&list_uids=") + encoded(pmid) +
                                QStringLiteral("&dopt=Abstract"));
}

QUrl doiPage(const QString& doi)
{
    // A DOI may hold "?", "#" or "<": set as a decoded path, each is escaped.
    QUrl url(doiResolver);
    url.setPath(u'/' + doi, QUrl::DecodedMode);
    return url;
}

QUrl linkOut(const QString& pmid)
{
    return besideEUtilities(QStringLiteral("elink.fcgi"), false,
                            QStringLiteral("dbfrom=pubmed&id=") + encoded(pmid) +
                                QStringLiteral("&retmode=ref&cmd=prlinks"));
}

} // namespace ArticleAddresses
