#pragma once

#include <QWebEnginePage>

// The page of the embedded browser. Every clicked link replaces the whole
// page, whatever frame or window it was aimed at, and a page that opens a
// new window opens in the browser itself.
class JournalWebPage final : public QWebEnginePage
{
    Q_OBJECT

public:
    explicit JournalWebPage(QWebEngineProfile* profile, QObject* parent = nullptr);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;
};
