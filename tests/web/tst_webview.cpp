// The embedded browser against a publisher's site played over real HTTP on
// loopback: where it opens, its navigation, the server's login, and the PDF
// download into the paper folder with its questions, its import into the
// library and the two faults it must not make (a web page kept as the PDF,
// an existing PDF overwritten).

#include "ArticleKeys.h"
#include "FakePublisher.h"
#include "ImportTestSupport.h"
#include "ScriptedPanels.h"

#include "library/PMIDLibrary.h"
#include "platform/NotificationCenter.h"
#include "platform/OlvaneNotifications.h"
#include "platform/Settings.h"
#include "pubmed/pubmed.h"
#include "store/accessDB.h"
#include "web/WebBrowser.h"
#include "web/WebController.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

// Registers AlertResponse so it can be a test column and the element of a QList column.
Q_DECLARE_METATYPE(AlertResponse)

namespace {

// Milliseconds allowed for each page load, script answer or download.
constexpr int loadTimeout = 20000;

// Gives "<no row>" unless exactly one library row matches, so a missing row is never mistaken for
// an empty filepath.
QString filepathOf(PMIDLibrary& library, const QString& id)
{
    const QList<ArticleRecord> records =
        library.DB().articleInformationOfArticleIDs(pmidKeys({id}));
    return records.size() == 1 ? records.first().filepath : QStringLiteral("<no row>");
}

// The alert messages in the order they were raised.
QStringList messagesOf(const QList<Alert>& alerts)
{
    QStringList messages;
    for (const Alert& alert : alerts)
        messages.append(alert.message);
    return messages;
}

// The search view and the browser in a right-hand box, over a library in a
// temporary home whose cache already holds article 123; the link-out
// address of 123 leads to the publisher's page of it.
struct Browser
{
    // Starts the fake publisher, stopping the run if it gets no port. Points PubMed at the
    // publisher and makes the link-out of article 123 a 302 to the article page.
    Browser()
    {
        if (!publisher.start())
            qFatal("no port for the publisher");
        home.cacheArticle(QStringLiteral("123"));
        pubmed::setBaseUrl(publisher.url(QStringLiteral("/entrez/eutils")));
        FakePublisher::Reply linkOut;
        linkOut.status = 302;
        linkOut.location = publisher.url(QStringLiteral("/article/123")).toEncoded();
        // The path and query must match the controller's request exactly; the first test checks
        // that request.
        publisher.serve(QStringLiteral("/entrez/eutils/elink.fcgi?dbfrom=pubmed&id=123&"
                                       "retmode=ref&cmd=prlinks"),
                        linkOut);
        // The article page offers four links: a real PDF, HTML sent as a PDF, a redirect to the
        // real PDF, and a slow link that only aSlowDownloadCountsItsBytes serves.
        page(QStringLiteral("/article/123"), "Article 123",
             "<a id=pdf href=/pdf/123.pdf>Full text PDF</a> <a id=sham href=/sham.pdf>PDF</a> "
             "<a id=redirect href=/redirect/123>PDF (redirected)</a> "
             "<a id=slow href=/slow.pdf>PDF (large)</a>");
        serve(QStringLiteral("/pdf/123.pdf"), "application/pdf", FakePublisher::pdf("new 123"));
        FakePublisher::Reply redirect;
        redirect.status = 302;
        redirect.location = publisher.url(QStringLiteral("/pdf/123.pdf")).toEncoded();
        publisher.serve(QStringLiteral("/redirect/123"), redirect);
        // An HTML page labelled application/pdf.
        serve(QStringLiteral("/sham.pdf"), "application/pdf",
              "<html><head><title>Robot check</title></head><body>Are you human?</body></html>");

        // awakeFromNib comes before the wiring. mainView becomes the box's first page, so the box
        // starts on the search view.
        web.awakeFromNib();
        web.setLibrary(&library);
        web.setStatusText(&status);
        web.setProgressIndicator(&progress);
        box.addWidget(web.mainView());
        web.setBox(&box);
        // The box is shown so the page renders and mouse clicks land on it.
        box.resize(900, 700);
        box.show();
    }

    void page(const QString& path, const QByteArray& title, const QByteArray& body)
    {
        serve(path, "text/html",
              "<html><head><title>" + title + "</title></head><body>" + body + "</body></html>");
    }
    void serve(const QString& path, const QByteArray& type, const QByteArray& body)
    {
        FakePublisher::Reply reply;
        reply.contentType = type;
        reply.body = body;
        publisher.serve(path, reply);
    }

    WebBrowser& browser() { return *web.browser(); }
    QWebEngineView& view() { return *browser().webView(); }
    // True while the box shows the browser rather than the search view.
    bool showsBrowser() const { return box.currentWidget() == web.browser()->webBrowseView(); }

    bool waitForTitle(const QString& title)
    {
        return QTest::qWaitFor([&]() { return view().title() == title; }, loadTimeout);
    }
    // Posts showWeb with an article ID and waits until the link-out redirect has brought up the
    // article's title.
    bool openArticle123()
    {
        NotificationCenter::defaultCenter().post(OlvaneNotifications::showWeb, QVariant(),
                                                 {{QStringLiteral("ID"), QStringLiteral("123")}});
        return waitForTitle(QStringLiteral("Article 123"));
    }
    // Clicks the element with `id` as the user does, with the mouse.
    bool click(const QString& id)
    {
        // Asks the page for the element's centre in view coordinates. The script's answer arrives
        // asynchronously, so the test waits until rect is set.
        QVariant rect;
        view().page()->runJavaScript(
            QStringLiteral(
                "(function(){var r=document.getElementById('%1')"
                ".getBoundingClientRect();return [r.left+r.width/2,r.top+r.height/2];})()")
                .arg(id),
            [&](const QVariant& result) { rect = result; });
        if (!QTest::qWaitFor([&]() { return rect.isValid(); }, loadTimeout))
            return false;
        const QVariantList at = rect.toList();
        // Fractional coordinates are truncated to whole pixels.
        const QPoint point(int(at.value(0).toDouble()), int(at.value(1).toDouble()));
        // Input for a QWebEngineView is delivered through its focus proxy, so the click goes there
        // and not to the view itself.
        QWidget* target = view().focusProxy();
        QTest::mouseClick(target, Qt::LeftButton, {}, point);
        return true;
    }
    // Clicks the link `id` and waits until its download has ended.
    QString download(const QString& id)
    {
        // The spy is attached before the click, so the end of a quick download is not missed. The
        // first argument is the kept path, empty when nothing was kept; "<no end>" means it never
        // ended.
        QSignalSpy ended(&browser(), &WebBrowser::downloadEnded);
        if (!click(id) || !ended.wait(loadTimeout))
            return QStringLiteral("<no end>");
        return ended.first().first().toString();
    }

    ImportHome home;
    ScriptedPanelsScope panels;
    FakePublisher publisher;
    PMIDLibrary library;
    QLabel status;
    QProgressBar progress;
    QStackedWidget box;
    // Declared last, web is destroyed first, before the widgets, library and home it refers to.
    WebController web;
};

} // namespace

class TestWebView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void opensForAnArticleAndForALocation();
    void everyLinkLoadsInTheWholeBrowser();
    void loginAsksTheUser_data();
    void loginAsksTheUser();
    void downloadFollowsTheSettings_data();
    void downloadFollowsTheSettings();
    void aWebPageSentAsPDFIsShownNotKept();
    void anExistingPDFIsNeverLost_data();
    void anExistingPDFIsNeverLost();
    void aSlowDownloadCountsItsBytes();
    void aDownloadWithoutArticleIsNamedByTheServer_data();
    void aDownloadWithoutArticleIsNamedByTheServer();
};

void TestWebView::opensForAnArticleAndForALocation()
{
    Browser b;
    // Before any showWeb, the box shows the search view.
    QVERIFY(!b.showsBrowser());
    QVERIFY(b.openArticle123());
    QVERIFY(b.showsBrowser());
    // The article's name becomes the naming target. The first request is the link-out, and the
    // status shows the page's address after the redirect.
    QCOMPARE(b.browser().automaticNamingTarget()->text(), QString("PMID:123"));
    QCOMPARE(b.browser().journalID(), QString("123"));
    QCOMPARE(b.publisher.requests.first(),
             "GET /entrez/eutils/elink.fcgi?dbfrom=pubmed&id=123&retmode=ref&cmd=prlinks");
    QCOMPARE(b.status.text(), b.publisher.url("/article/123").toString());
    // The progress indicator hides once loading ends.
    QVERIFY(QTest::qWaitFor([&]() { return !b.progress.isVisible(); }, loadTimeout));

    // A location keeps the last article's name for the next download.
    b.page("/other", "Other", "other page");
    // Opening by location empties the naming target but keeps journal ID 123.
    NotificationCenter::defaultCenter().post(
        OlvaneNotifications::showWeb, QVariant(),
        {{QStringLiteral("location"), b.publisher.url("/other").toString()}});
    QVERIFY(b.waitForTitle("Other"));
    QCOMPARE(b.browser().automaticNamingTarget()->text(), QString());
    QCOMPARE(b.browser().journalID(), QString("123"));

    // Back through the history, then out of the browser to the search view.
    b.web.goBack();
    QVERIFY(b.waitForTitle("Article 123"));
    QVERIFY(b.showsBrowser());
    // A second Back, with no page left, returns the box to the search view.
    b.web.goBack();
    QVERIFY(QTest::qWaitFor([&]() { return !b.showsBrowser(); }, loadTimeout));
    QCOMPARE(b.box.currentWidget(), b.web.mainView());
}

void TestWebView::everyLinkLoadsInTheWholeBrowser()
{
    Browser b;
    b.page("/target", "Target", "the target");
    b.page("/links", "Links",
           "<a id=blank target=_blank href=/target>new window</a>"
           "<iframe id=frame width=400 height=200 src=/inner></iframe>");
    b.page("/inner", "Inner", "<a id=inframe href=/target>in the frame</a>");
    const auto openLinks = [&b]() {
        NotificationCenter::defaultCenter().post(
            OlvaneNotifications::showWeb, QVariant(),
            {{QStringLiteral("location"), b.publisher.url("/links").toString()}});
        return b.waitForTitle("Links");
    };
    // A target=_blank link, followed by a link inside an iframe, must each replace the browser's
    // own page.
    QVERIFY(openLinks());

    // A link aimed at a new window opens here, and Back returns from it.
    QVERIFY(b.click("blank"));
    QVERIFY(b.waitForTitle("Target"));
    QCOMPARE(b.view().url(), b.publisher.url("/target"));
    b.web.goBack();
    QVERIFY(b.waitForTitle("Links"));
    QVERIFY(b.showsBrowser());

    // A link inside a frame replaces the whole page.
    QVERIFY(openLinks());
    // Where the frame's link is, once the frame has loaded.
    QVariant rect;
    // Keeps a single script request in flight; the polled predicate would otherwise start a new
    // one on every poll.
    bool asking = false;
    // The script returns null until the frame's document holds the link. The point is the frame's
    // offset in the page plus the link's centre inside the frame, plus 2 pixels per axis.
    const auto ask = [&]() {
        asking = true;
        b.view().page()->runJavaScript(
            "(function(){var f=document.getElementById('frame').getBoundingClientRect();"
            "var d=document.getElementById('frame').contentDocument;"
            "var a=d&&d.getElementById('inframe');if(!a)return null;"
            "var r=a.getBoundingClientRect();"
            "return [f.left+r.left+r.width/2+2,f.top+r.top+r.height/2+2];})()",
            [&](const QVariant& result) {
                asking = false;
                rect = result;
            });
    };
    QVERIFY(QTest::qWaitFor(
        [&]() {
            if (!asking && rect.toList().isEmpty())
                ask();
            return !rect.toList().isEmpty();
        },
        loadTimeout));
    const QVariantList at = rect.toList();
    QTest::mouseClick(b.view().focusProxy(), Qt::LeftButton, {},
                      QPoint(int(at.value(0).toDouble()), int(at.value(1).toDouble())));
    // The Target title shows that the whole page was replaced, not just the frame.
    QVERIFY(b.waitForTitle("Target"));
    QCOMPARE(b.view().url(), b.publisher.url("/target"));
}

void TestWebView::loginAsksTheUser_data()
{
    QTest::addColumn<bool>("answered");
    QTest::addColumn<QString>("title");
    QTest::newRow("signed in") << true << "Members only";
    QTest::newRow("declined") << false << "";
}

// /members needs Basic credentials. In the answered row, the scripted auth panel replies with
// them; otherwise the user declines.
void TestWebView::loginAsksTheUser()
{
    QFETCH(bool, answered);
    QFETCH(QString, title);
    Browser b;
    FakePublisher::Reply members;
    members.body = "<html><head><title>Members only</title></head><body>text</body></html>";
    members.realm = "Journal Club";
    members.user = "reader";
    members.password = "s3cret";
    b.publisher.serve("/members", members);
    if (answered)
        b.panels->authAnswers.enqueue(Credentials{"reader", "s3cret"});

    NotificationCenter::defaultCenter().post(
        OlvaneNotifications::showWeb, QVariant(),
        {{QStringLiteral("location"), b.publisher.url("/members").toString()}});
    QVERIFY(QTest::qWaitFor([&]() { return !b.panels->authPanels.isEmpty(); }, loadTimeout));
    QCOMPARE(b.panels->authPanels.first().realm, QString("Journal Club"));
    QCOMPARE(b.panels->authPanels.first().host, QString("127.0.0.1"));
    if (answered) {
        QVERIFY(b.waitForTitle(title));
        // Basic authorization is "Basic " followed by base64 of user:password.
        QCOMPARE(b.publisher.authorizations.last(),
                 "Basic " + QByteArray("reader:s3cret").toBase64());
    } else {
        // The server's own sign-in page stays; nothing more is asked.
        QVERIFY(QTest::qWaitFor(
            [&]() {
                // Declined: the browser stays on /members once loading ends, and only one panel
                // was shown.
                return b.view().url() == b.publisher.url("/members") &&
                       !b.view().page()->isLoading();
            },
            loadTimeout));
        QCOMPARE(b.panels->authPanels.size(), 1);
    }
}

void TestWebView::downloadFollowsTheSettings_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("automaticallyDownload");
    QTest::addColumn<bool>("automaticallyImport");
    QTest::addColumn<QList<AlertResponse>>("answers");
    QTest::addColumn<QStringList>("alerts");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<bool>("imported");
    QTest::addColumn<bool>("browserStays");
    // The two questions: whether to download, and whether to import.
    const QString ask = "Download PDF", import = "import PDF into Olvane";
    using R = AlertResponse;
    // Answers are consumed in order. Alternate to the first question cancels the download; Default
    // accepts.
    QTest::newRow("cancel") << "pdf" << false << false << QList<R>{R::Alternate} << QStringList{ask}
                            << false << false << true;
    QTest::newRow("download, no import")
        << "pdf" << false << false << QList<R>{R::Default, R::Alternate} << QStringList{ask, import}
        << true << false << true;
    QTest::newRow("download, import") << "pdf" << false << false << QList<R>{R::Default, R::Default}
                                      << QStringList{ask, import} << true << true << true;
    // With automatic download, only the import question is asked, even after a redirect.
    QTest::newRow("redirect, asked to import")
        << "redirect" << true << false << QList<R>{R::Default} << QStringList{import} << true
        << true << true;
    // With both settings on, nobody is asked, and after the import the box leaves the browser.
    QTest::newRow("all automatic")
        << "pdf" << true << true << QList<R>{} << QStringList{} << true << true << false;
    QTest::newRow("redirect, all automatic")
        << "redirect" << true << true << QList<R>{} << QStringList{} << true << true << false;
}

void TestWebView::downloadFollowsTheSettings()
{
    QFETCH(QString, link);
    QFETCH(bool, automaticallyDownload);
    QFETCH(bool, automaticallyImport);
    QFETCH(QList<AlertResponse>, answers);
    QFETCH(QStringList, alerts);
    QFETCH(bool, kept);
    QFETCH(bool, imported);
    QFETCH(bool, browserStays);
    Browser b;
    Settings::automaticallyDownload.write(automaticallyDownload);
    Settings::automaticallyImport.write(automaticallyImport);
    for (AlertResponse answer : answers)
        b.panels->alertAnswers.enqueue(answer);
    QVERIFY(b.openArticle123());

    const QString destination = b.home.paperFolder + "/123.pdf";
    // The download ends with the destination path only when the file was kept.
    QCOMPARE(b.download(link), kept ? destination : QString());
    QCOMPARE(messagesOf(b.panels->alerts), alerts);
    // The download question names the destination in its informative text.
    if (!automaticallyDownload)
        QCOMPARE(b.panels->alerts.first().informativeText, "Download as " + destination);
    // The last alert, if any, must be Critical; with no alerts the comparison holds trivially.
    QCOMPARE(b.panels->alerts.isEmpty() ? Alert::Style::Critical : b.panels->alerts.last().style,
             Alert::Style::Critical);
    QCOMPARE(QFileInfo::exists(destination), kept);
    if (kept)
        QCOMPARE(readAll(destination), FakePublisher::pdf("new 123"));
    QCOMPARE(b.status.text(),
             kept ? QString("PDF has been downloaded.") : QString("Cancel Download."));
    // Only 123.pdf may remain in the paper folder; no partial or temporary file is left behind.
    QCOMPARE(QDir(b.home.paperFolder).entryList(QDir::Files),
             kept ? QStringList{"123.pdf"} : QStringList{});
    // Importing creates a library row whose filepath is the destination.
    QCOMPARE(filepathOf(b.library, "123"), imported ? destination : QString("<no row>"));
    QCOMPARE(b.showsBrowser(), browserStays);
}

// Even fully automatic, HTML labelled as a PDF raises one alert and is shown in the browser. The
// old 123.pdf keeps its bytes, no file is added, and nothing is imported.
void TestWebView::aWebPageSentAsPDFIsShownNotKept()
{
    Browser b;
    Settings::automaticallyDownload.write(true);
    Settings::automaticallyImport.write(true);
    const QString destination = b.home.paperFolder + "/123.pdf";
    ImportHome::write(destination, FakePublisher::pdf("old 123"));
    QVERIFY(b.openArticle123());

    QCOMPARE(b.download("sham"), QString());
    QCOMPARE(messagesOf(b.panels->alerts), QStringList{"the publisher sent a web page, not a PDF"});
    QVERIFY(b.waitForTitle("Robot check"));
    QVERIFY(b.showsBrowser());
    QCOMPARE(readAll(destination), FakePublisher::pdf("old 123"));
    QCOMPARE(QDir(b.home.paperFolder).entryList(QDir::Files), QStringList{"123.pdf"});
    QCOMPARE(filepathOf(b.library, "123"), QString("<no row>"));
}

// Rows: the answer to "already exists", the contents 123.pdf must then have, and the files the
// folder must hold.
void TestWebView::anExistingPDFIsNeverLost_data()
{
    QTest::addColumn<AlertResponse>("answer");
    QTest::addColumn<QByteArray>("now");
    QTest::addColumn<QStringList>("files");
    QTest::newRow("keep") << AlertResponse::Default << FakePublisher::pdf("old 123")
                          << QStringList{"123.pdf", "123.pdf.replaced"};
    // Replacing moves the old file aside. .replaced is taken, so it becomes .replaced-2.
    QTest::newRow("replace") << AlertResponse::Alternate << FakePublisher::pdf("new 123")
                             << QStringList{"123.pdf", "123.pdf.replaced", "123.pdf.replaced-2"};
}

void TestWebView::anExistingPDFIsNeverLost()
{
    QFETCH(AlertResponse, answer);
    QFETCH(QByteArray, now);
    QFETCH(QStringList, files);
    Browser b;
    Settings::automaticallyDownload.write(true);
    Settings::automaticallyImport.write(false);
    const QString destination = b.home.paperFolder + "/123.pdf";
    ImportHome::write(destination, FakePublisher::pdf("old 123"));
    // An earlier replacement already lies aside; it is not touched either.
    ImportHome::write(destination + ".replaced", FakePublisher::pdf("older 123"));
    b.panels->alertAnswers.enqueue(answer);
    b.panels->alertAnswers.enqueue(AlertResponse::Default); // import: YES
    QVERIFY(b.openArticle123());

    const bool replaced = answer == AlertResponse::Alternate;
    // The download ends with the path only when the new PDF took the name.
    QCOMPARE(b.download("pdf"), replaced ? destination : QString());
    QCOMPARE(b.panels->alerts.first().message, QString("123.pdf already exists"));
    QCOMPARE(readAll(destination), now);
    QCOMPARE(readAll(destination + ".replaced"), FakePublisher::pdf("older 123"));
    if (replaced) {
        QCOMPARE(readAll(destination + ".replaced-2"), FakePublisher::pdf("old 123"));
        QCOMPARE(b.panels->alerts.last().message, QString("import PDF into Olvane"));
    }
    QCOMPARE(QDir(b.home.paperFolder).entryList(QDir::Files), files);
    QCOMPARE(filepathOf(b.library, "123"), replaced ? destination : QString("<no row>"));
}

void TestWebView::aSlowDownloadCountsItsBytes()
{
    Browser b;
    Settings::automaticallyDownload.write(true);
    Settings::automaticallyImport.write(false);
    // 400 KiB of padding sent in 10 pieces 150 ms apart keep the download running long enough to
    // show several counts.
    QByteArray large = FakePublisher::pdf("large 123");
    large.append(QByteArray(400 * 1024, 'x'));
    FakePublisher::Reply slow;
    slow.contentType = "application/pdf";
    slow.body = large;
    slow.pieces = 10;
    slow.pause = 150;
    b.publisher.serve("/slow.pdf", slow);
    b.panels->alertAnswers.enqueue(AlertResponse::Alternate); // import: NO
    b.panels->alertAnswers.enqueue(AlertResponse::Alternate); // replace: yes
    b.panels->alertAnswers.enqueue(AlertResponse::Alternate); // import: NO
    QVERIFY(b.openArticle123());

    // The second round finds the first round's 123.pdf, so it is also asked whether to replace;
    // hence three queued answers.
    for (int round = 0; round < 2; ++round) {
        QList<qint64> counts;
        QSignalSpy ended(&b.browser(), &WebBrowser::downloadEnded);
        QVERIFY(b.click("slow"));
        QVERIFY(QTest::qWaitFor(
            [&]() {
                const QString text = b.status.text();
                // In "Downloading PDF <n> ...", the third word is the byte count so far.
                if (text.startsWith("Downloading PDF ")) {
                    const qint64 n = text.section(' ', 2, 2).toLongLong();
                    // Records only changes of the count, so repeated polls of the same text add
                    // nothing.
                    if (counts.isEmpty() || counts.last() != n)
                        counts.append(n);
                }
                return !ended.isEmpty();
            },
            loadTimeout));
        // Each download counts from 0, in several steps, up to its whole size.
        QVERIFY2(counts.size() >= 2, qPrintable(QString::number(counts.size())));
        QVERIFY(counts.first() < large.size());
        QVERIFY(std::is_sorted(counts.begin(), counts.end()));
        QCOMPARE(counts.last(), qint64(large.size()));
        QCOMPARE(readAll(b.home.paperFolder + "/123.pdf"), large);
    }
}

// Rows: files already in the download folder, and the name the download must then get.
void TestWebView::aDownloadWithoutArticleIsNamedByTheServer_data()
{
    QTest::addColumn<QStringList>("present"); // already in the download folder
    QTest::addColumn<QString>("name");
    QTest::newRow("the server's name") << QStringList{} << "Smith2020.pdf";
    // A taken name gets -2 before the extension, and when that is taken too, -3.
    QTest::newRow("that name taken") << QStringList{"Smith2020.pdf"} << "Smith2020-2.pdf";
    QTest::newRow("both names taken")
        << QStringList{"Smith2020.pdf", "Smith2020-2.pdf"} << "Smith2020-3.pdf";
}

// With no article opened there is no PMID. The file keeps the server's name in the download
// folder, even with both settings on.
void TestWebView::aDownloadWithoutArticleIsNamedByTheServer()
{
    QFETCH(QStringList, present);
    QFETCH(QString, name);
    Browser b;
    Settings::automaticallyDownload.write(true);
    Settings::automaticallyImport.write(true);
    // Each earlier file holds distinct contents, so any overwrite would show.
    for (const QString& file : present)
        ImportHome::write(b.home.downloads + "/" + file, FakePublisher::pdf(file.toUtf8()));
    b.page("/links", "Links", "<a id=file href=/files/Smith2020.pdf>PDF</a>");
    b.serve("/files/Smith2020.pdf", "application/pdf", FakePublisher::pdf("Smith 2020"));
    // No article has been opened: no PMID to name the file after.
    NotificationCenter::defaultCenter().post(
        OlvaneNotifications::showWeb, QVariant(),
        {{QStringLiteral("location"), b.publisher.url("/links").toString()}});
    QVERIFY(b.waitForTitle("Links"));

    QCOMPARE(b.download("file"), b.home.downloads + "/" + name);
    QCOMPARE(readAll(b.home.downloads + "/" + name), FakePublisher::pdf("Smith 2020"));
    for (const QString& file : present)
        QCOMPARE(readAll(b.home.downloads + "/" + file), FakePublisher::pdf(file.toUtf8()));
    // Nothing goes to the paper folder, nothing is imported, nobody is asked.
    QCOMPARE(QDir(b.home.paperFolder).entryList(QDir::Files), QStringList{});
    // No library row exists under an empty PMID: the download was not imported.
    QCOMPARE(b.library.DB().articleInformationOfArticleIDs(pmidKeys({""})).size(), 0);
    QCOMPARE(b.panels->alerts.size(), 0);
    QVERIFY(b.showsBrowser());
}

QTEST_MAIN(TestWebView)
#include "tst_webview.moc"
