#include "web/JournalWebPage.h"

#include <QTimer>

JournalWebPage::JournalWebPage(QWebEngineProfile* profile, QObject* parent)
    : QWebEnginePage(profile, parent)
{
}

bool JournalWebPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    if (type != NavigationTypeLinkClicked || isMainFrame)
        return true;
    // A link inside a frame: the main frame loads it instead. Not from inside
    // the decision itself, which the engine is still waiting for.
    QTimer::singleShot(0, this, [this, url]() { load(url); });
    return false;
}

QWebEnginePage* JournalWebPage::createWindow(WebWindowType)
{
    return this;
}
