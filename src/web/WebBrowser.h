#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class PMIDLibrary;
class QAuthenticator;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QWebEngineDownloadRequest;
class QWebEngineProfile;
class QWebEngineView;
class QWidget;
class JournalWebPage;

// The embedded browser through which the user reaches an article's full
// text at the publisher and saves its PDF into the paper folder as
// "<PMID>.pdf": the view (back button, naming field, web view), its load
// progress and status line, the server's login, and the download with its
// two questions ("Download PDF", "import PDF into Olvane").
//
// A download is written under a working name and takes its final name only
// when its bytes are a PDF (a sign-in page sent as a PDF is shown instead)
// and, where a PDF of that name exists, the user agreed to replace it; the
// replaced file is kept aside. Before any article has been opened, a PDF
// goes to the user's download folder under the server's name instead.
class WebBrowser final : public QObject
{
    Q_OBJECT

public:
    explicit WebBrowser(QObject* parent = nullptr);
    ~WebBrowser() override;

    void setLibrary(PMIDLibrary* library) { PMIDlib = library; }
    void setStatusText(QLabel* status);
    void setProgressIndicator(QProgressBar* progress);

    // Opens the publisher's page of `pmid`, the name of the next download.
    void openArticle(const QString& pmid);
    // Opens `location`; the next download keeps the last article's name.
    void openLocation(const QString& location);
    // Back in the history; at its start, the search view is asked for.
    void goBack();

    QWidget* webBrowseView() const { return view; }
    QWebEngineView* webView() const { return JournalWebView; }
    QLineEdit* automaticNamingTarget() const { return namingField; }
    QPushButton* backButton() const { return back; }
    QString journalID() const { return pmid; }
    // Bytes of the running (or last) download.
    qint64 recieveDataLength() const { return received; }

Q_SIGNALS:
    // The browser is to be the content of the right-hand box.
    void showRequested();
    // The PubMed search view is to take the right-hand box.
    void searchViewRequested();
    // A download has ended, whichever way; `path` is the PDF kept under the
    // article's name, empty when none was kept.
    void downloadEnded(const QString& path);

private:
    void load(const QUrl& url);
    void setStatus(const QString& text);
    void showProgress(bool shown);
    void loadStarted();
    void loadProgress(int percent);
    void loadFinished();
    void authenticate(const QUrl& url, QAuthenticator* authenticator);
    void downloadRequested(QWebEngineDownloadRequest* download);
    void downloadFinished(QWebEngineDownloadRequest* download, const QString& destination,
                          bool byArticle);
    // Where a download goes that no article is known for.
    static QString downloadFolder();
    bool placeDownload(const QString& partial, const QString& destination, const QUrl& from);
    void offerImport();

    PMIDLibrary* PMIDlib = nullptr;
    QPointer<QLabel> statusText;
    QPointer<QProgressBar> progressIndicator;

    QWebEngineProfile* profile = nullptr;
    QPointer<QWidget> view;
    QWebEngineView* JournalWebView = nullptr;
    JournalWebPage* page = nullptr;
    QLineEdit* namingField = nullptr;
    QPushButton* back = nullptr;

    QString pmid; // the article the browser was last opened for
    qint64 received = 0;
};
