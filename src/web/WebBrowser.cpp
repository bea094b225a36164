/*
 * Embeds a web engine view with its own profile, through which the user reaches an article's
 * publisher page, and routes that profile's downloads to a chosen file. openArticle stores the
 * PMID that names later downloads, and openLocation keeps it. downloadRequested picks the
 * destination, may ask the user, and lets the engine write to PDFDownloadFile's partial name. When
 * the request finishes, downloadFinished checks the state, placeDownload checks the PDF start and
 * any existing file before renaming, and offerImport hands the file to the library. The page's
 * load signals drive the externally owned progress bar and status label, either of which may be
 * unset.
 */
#include "web/WebBrowser.h"

#include "library/PMIDLibrary.h"
#include "platform/Panels.h"
#include "platform/Settings.h"
#include "pubmed/ArticleAddresses.h"
#include "web/JournalWebPage.h"
#include "web/PDFDownloadFile.h"
#include "web/WebLog.h"

#include <QAuthenticator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <QWebEngineDownloadRequest>
#include <QWebEngineHistory>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {

// What is shown of a page that came as a PDF but is none.
constexpr qint64 shownPageLimit = 4 * 1024 * 1024;

} // namespace

WebBrowser::WebBrowser(QObject* parent) : QObject(parent)
{
    // The view has no parent; the destructor deletes it, and the page, web view and profile go
    // with it as its children.
    view = new QWidget;
    view->setObjectName(QStringLiteral("webBrowseView"));
    // Off the record: nothing of the publishers' cookies or cache is kept.
    profile = new QWebEngineProfile;
    // PDFs are saved, never shown inside the browser.
    profile->settings()->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    profile->settings()->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    // The page is created before the profile is reparented, so it comes first among the view's
    // children and is destroyed before its profile.
    page = new JournalWebPage(profile, view);
    JournalWebView = new QWebEngineView(view);
    JournalWebView->setObjectName(QStringLiteral("JournalWebView"));
    JournalWebView->setPage(page);
    // The view's children go in the order they came: the page before its profile.
    profile->setParent(view);

    back = new QPushButton(tr("Back"), view);
    back->setObjectName(QStringLiteral("backButton"));
    namingField = new QLineEdit(view);
    namingField->setObjectName(QStringLiteral("automaticNamingTarget"));
    namingField->setReadOnly(true);
    namingField->setMaximumWidth(160);

    auto* bar = new QHBoxLayout;
    bar->addWidget(back);
    bar->addStretch();
    bar->addWidget(namingField);
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(bar);
    layout->addWidget(JournalWebView, 1);

    connect(back, &QPushButton::clicked, this, &WebBrowser::goBack);
    connect(page, &QWebEnginePage::loadStarted, this, &WebBrowser::loadStarted);
    connect(page, &QWebEnginePage::loadProgress, this, &WebBrowser::loadProgress);
    connect(page, &QWebEnginePage::loadFinished, this, &WebBrowser::loadFinished);
    connect(page, &QWebEnginePage::authenticationRequired, this, &WebBrowser::authenticate);
    // data: URLs are left off the status line, which keeps showing the last real address.
    connect(page, &QWebEnginePage::urlChanged, this, [this](const QUrl& url) {
        if (url.scheme() != u"data")
            setStatus(url.toString());
    });
    // Downloads come through the profile, so a download started from any page that uses this
    // profile ends in downloadRequested.
    connect(profile, &QWebEngineProfile::downloadRequested, this, &WebBrowser::downloadRequested);
}

WebBrowser::~WebBrowser()
{
    // view is a QPointer: if the widget was already destroyed, it is null here and delete does
    // nothing.
    delete view;
}

void WebBrowser::setStatusText(QLabel* status)
{
    statusText = status;
}

void WebBrowser::setProgressIndicator(QProgressBar* progress)
{
    progressIndicator = progress;
}

void WebBrowser::openArticle(const QString& id)
{
    // The PMID stays until the next openArticle and names every later download, including
    // downloads from pages opened by openLocation.
    pmid = id;
    namingField->setText(QStringLiteral("PMID:%1").arg(id));
    load(ArticleAddresses::linkOut(id));
}

void WebBrowser::openLocation(const QString& location)
{
    // Only the field shown is cleared; pmid is kept, so a download here still takes the last
    // article's name.
    namingField->setText(QString());
    load(QUrl(location));
}

void WebBrowser::load(const QUrl& url)
{
    setStatus(url.toString());
    JournalWebView->load(url);
    Q_EMIT showRequested();
}

void WebBrowser::goBack()
{
    // At the start of the history the signal asks the controller to switch the right-hand box back
    // to the search view.
    if (JournalWebView->history()->canGoBack())
        JournalWebView->back();
    else
        Q_EMIT searchViewRequested();
}

void WebBrowser::setStatus(const QString& text)
{
    // statusText is a QPointer, so an unset or destroyed label turns status updates into no-ops.
    if (statusText)
        statusText->setText(text);
}

void WebBrowser::showProgress(bool shown)
{
    if (!progressIndicator)
        return;
    progressIndicator->setVisible(shown);
    // Showing resets the bar to 0 of 0–100, which undoes the busy range (0, 0) that a download
    // sets.
    if (shown) {
        progressIndicator->setRange(0, 100);
        progressIndicator->setValue(0);
    }
}

void WebBrowser::loadStarted()
{
    showProgress(true);
}

void WebBrowser::loadProgress(int percent)
{
    if (progressIndicator)
        progressIndicator->setValue(percent);
}

void WebBrowser::loadFinished()
{
    // Failed loads end the same way: nothing is reported.
    showProgress(false);
}

void WebBrowser::authenticate(const QUrl& url, QAuthenticator* authenticator)
{
    // The panel gets the realm and host; an empty optional means the user declined.
    const auto credentials = Panels::shared().runAuthPanel({authenticator->realm(), url.host()});
    if (!credentials) {
        *authenticator = QAuthenticator(); // declined: the server's own page is shown
        return;
    }
    authenticator->setUser(credentials->user);
    authenticator->setPassword(credentials->password);
}

QString WebBrowser::downloadFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    // With no writable download location, the home folder takes its place.
    if (folder.isEmpty())
        folder = QDir::homePath();
    // Made on demand so that the engine can write the file there.
    QDir().mkpath(folder);
    return folder;
}

void WebBrowser::downloadRequested(QWebEngineDownloadRequest* download)
{
    // Without an article the file cannot be named by its PMID: it goes to
    // the user's download folder under the server's name, not offered for
    // import.
    const bool byArticle = !pmid.isEmpty();
    // The destination is fixed now and captured by the finish handler, so an openArticle during
    // the download does not rename it.
    const QString destination =
        byArticle
            ? PDFDownloadFile::destination(Settings::paperFolder.read(), pmid)
            : PDFDownloadFile::unnamedDestination(downloadFolder(), download->suggestedFileName());
    if (!Settings::automaticallyDownload.read()) {
        Alert alert;
        alert.style = Alert::Style::Critical;
        alert.message = QStringLiteral("Download PDF");
        alert.defaultButton = QStringLiteral("Download");
        alert.alternateButton = QStringLiteral("cancel");
        alert.informativeText = QStringLiteral("Download as %1").arg(destination);
        // Any answer but Default cancels, and downloadEnded still fires, with an empty path.
        if (Panels::shared().runAlert(alert) != AlertResponse::Default) {
            setStatus(QStringLiteral("Cancel Download."));
            download->cancel();
            Q_EMIT downloadEnded(QString());
            return;
        }
    }
    const QString partial = PDFDownloadFile::partial(destination);
    QFile::remove(partial); // a working file left by an earlier, broken download
    // received counts only this download; recieveDataLength reads it.
    received = 0;
    // The engine writes under the partial name; the final name is given only after placeDownload
    // has checked the file.
    download->setDownloadDirectory(QFileInfo(partial).absolutePath());
    download->setDownloadFileName(QFileInfo(partial).fileName());
    // The lambdas use this as their context, so they are disconnected if the browser is destroyed
    // before the request.
    connect(download, &QWebEngineDownloadRequest::receivedBytesChanged, this, [this, download]() {
        received = download->receivedBytes();
        setStatus(QStringLiteral("Downloading PDF %1 bytes").arg(received));
    });
    // isFinishedChanged is also checked against isFinished, so downloadFinished runs only once the
    // request has really finished.
    connect(download, &QWebEngineDownloadRequest::isFinishedChanged, this,
            [this, download, destination, byArticle]() {
                if (download->isFinished())
                    downloadFinished(download, destination, byArticle);
            });
    // Accepted only after the directory and file name are set, so the engine never writes under
    // the server's name.
    download->accept();
    showProgress(true);
    if (progressIndicator)
        progressIndicator->setRange(0, 0); // busy: the size is often not known
}

void WebBrowser::downloadFinished(QWebEngineDownloadRequest* download, const QString& destination,
                                  bool byArticle)
{
    showProgress(false);
    // The path is read back from the request rather than recomputed, so it names the file the
    // engine wrote.
    const QString partial =
        download->downloadDirectory() + QLatin1Char('/') + download->downloadFileName();
    // Interrupted and cancelled downloads alike lose their working file and end with an empty
    // path.
    if (download->state() != QWebEngineDownloadRequest::DownloadCompleted) {
        QFile::remove(partial);
        setStatus(QStringLiteral("Cancel Download."));
        qCDebug(lcWeb) << "download ended unfinished:" << download->interruptReasonString();
        Q_EMIT downloadEnded(QString());
        return;
    }
    // placeDownload has already told the user why; here only the empty result is reported.
    if (!placeDownload(partial, destination, download->url())) {
        Q_EMIT downloadEnded(QString());
        return;
    }
    setStatus(QStringLiteral("PDF has been downloaded."));
    // Downloads without a PMID name stay in the download folder and are not offered for import.
    if (byArticle)
        offerImport();
    // The signal carries destination even when the import was declined: the PDF is kept either
    // way.
    Q_EMIT downloadEnded(destination);
}

bool WebBrowser::placeDownload(const QString& partial, const QString& destination, const QUrl& from)
{
    if (!PDFDownloadFile::startsAsPDF(partial)) {
        // A sign-in or robot-check page labelled as a PDF: show it instead.
        const QByteArray page = PDFDownloadFile::head(partial, shownPageLimit);
        QFile::remove(partial);
        setStatus(QString());
        Panels::tell(Alert::Style::Warning, tr("the publisher sent a web page, not a PDF"),
                     tr("The page is shown in the browser; sign in there or follow its "
                        "link to the PDF."));
        JournalWebView->setContent(page, QStringLiteral("text/html"), from);
        return false;
    }
    // A dangling symlink at the destination also counts as an existing file.
    if (QFileInfo::exists(destination) || QFileInfo(destination).isSymLink()) {
        Alert alert;
        alert.style = Alert::Style::Critical;
        alert.message = tr("%1 already exists").arg(QFileInfo(destination).fileName());
        alert.informativeText = tr("Replace it with the PDF just downloaded? The present "
                                   "file is kept beside it.");
        alert.defaultButton = tr("Keep");
        alert.alternateButton = tr("Replace");
        // Keep is the default: only an explicit Replace goes on, and anything else drops the new
        // download.
        if (Panels::shared().runAlert(alert) != AlertResponse::Alternate) {
            QFile::remove(partial);
            setStatus(tr("%1 is kept.").arg(destination));
            return false;
        }
        // The existing file must be out of the way first, because QFile::rename does not overwrite
        // an existing file; an empty result means it could not be moved.
        if (PDFDownloadFile::keepAside(destination).isEmpty()) {
            QFile::remove(partial);
            Panels::tell(Alert::Style::Critical, tr("The PDF could not be saved"),
                         tr("%1 could not be moved aside.").arg(destination));
            return false;
        }
    }
    // The download was renamed only after the checks above, so a failed rename leaves any older
    // file at destination untouched.
    if (!QFile::rename(partial, destination)) {
        QFile::remove(partial);
        Panels::tell(Alert::Style::Critical, tr("The PDF could not be saved"),
                     tr("%1 could not be written.").arg(destination));
        return false;
    }
    return true;
}

void WebBrowser::offerImport()
{
    // The path is built again from the present folder: the one the import
    // looks in.
    const auto import = [this]() {
        // PMIDlib stays null until setLibrary; without it, nothing is imported, with no message.
        if (PMIDlib != nullptr)
            PMIDlib->addArticlePDFFile(
                PDFDownloadFile::destination(Settings::paperFolder.read(), pmid));
    };
    // The automatic import also returns to the search view; an import the user agreed to leaves
    // the browser shown.
    if (Settings::automaticallyImport.read()) {
        import();
        Q_EMIT searchViewRequested();
        return;
    }
    Alert alert;
    alert.style = Alert::Style::Critical;
    alert.message = QStringLiteral("import PDF into Olvane");
    alert.defaultButton = QStringLiteral("YES");
    alert.alternateButton = QStringLiteral("NO");
    alert.informativeText = QStringLiteral("Do you want to import this PDF into Olvane?");
    // Only the YES button imports; closing the alert any other way declines.
    if (Panels::shared().runAlert(alert) == AlertResponse::Default)
        import();
}
