#include "web/JournalWebPage.h"

#include <QPointer>
#include <QTimer>

namespace {

// The page a new window would have shown: its first address loads in the
// browser's own page instead, and it goes away. Answering with the browser's
// page itself would put the new window's empty history in place of the
// browser's, and Back would lead nowhere.
class WindowCatcher final : public QWebEnginePage
{
public:
    explicit WindowCatcher(QWebEnginePage* target)
        : QWebEnginePage(target->profile(), target), target(target)
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override
    {
        if (!isMainFrame || url.isEmpty() || url == QUrl(QStringLiteral("about:blank")))
            return true;
        if (!forwarded) {
            forwarded = true;
            QTimer::singleShot(0, target, [into = target, url]() {
                if (into)
                    into->load(url);
            });
            deleteLater();
        }
        return false;
    }

private:
    QPointer<QWebEnginePage> target;
    bool forwarded = false;
};

} // namespace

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
    return new WindowCatcher(this);
}
