#pragma once

class QNetworkAccessManager;

// Lets the user answer a proxy that asks for a user name and password: the
// "AuthPanel" is shown with the proxy's realm and host, and what the user
// types goes to the proxy (Qt keeps it for the session). Declining leaves
// the request to fail. Connects once per manager; later calls do nothing.
void answerProxyChallenges(QNetworkAccessManager* manager);
