/*
 * Hands a network manager's proxy challenges to a panel that asks the user. A dynamic property on
 * the manager marks it as connected, so repeated calls never connect it twice.
 */
#include "pubmed/ProxyCredentials.h"

#include "platform/Panels.h"
#include "pubmed/PubMedLog.h"

#include <QAuthenticator>
#include <QNetworkAccessManager>
#include <QNetworkProxy>

namespace {

constexpr char AnsweredProperty[] = "olvaneAnswersProxyChallenges";

void askUser(const QNetworkProxy& proxy, QAuthenticator* authenticator)
{
    // The panel gets the realm the proxy named and the proxy's host name. No value back means the
    // user declined.
    const std::optional<Credentials> credentials =
        Panels::shared().runAuthPanel({authenticator->realm(), proxy.hostName()});
    if (!credentials) {
        qCDebug(lcPubMed) << "proxy credentials declined for" << proxy.hostName();
        return; // an empty authenticator makes Qt fail the request
    }
    authenticator->setUser(credentials->user);
    authenticator->setPassword(credentials->password);
}

} // namespace

void answerProxyChallenges(QNetworkAccessManager* manager)
{
    if (!manager || manager->property(AnsweredProperty).toBool())
        return;
    // The mark is set before connecting, so any later call returns at the check above.
    manager->setProperty(AnsweredProperty, true);
    QObject::connect(manager, &QNetworkAccessManager::proxyAuthenticationRequired, manager,
                     &askUser);
}
