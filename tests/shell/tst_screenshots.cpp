// Starts the program over a generated library of 200 articles and saves
// pictures of the main window for a person to look at: the library, the
// author browser with a selection and the abstract drawer open, a
// favorites list, every tab of the information panel and its hand entry;
// and a sheet of the icons. The images land in
// <build>/screenshots/.

#include "FakeEUtilities.h"
#include "FakePublisher.h"
#include "ScriptedPanels.h"
#include "SyntheticLibrary.h"
#include "TempHome.h"

#include "commands/CommandRegistry.h"
#include "library/MyFavorite.h"
#include "library/PMIDLibrary.h"
#include "platform/UserDefaults.h"
#include "pubmed/pubmed.h"
#include "shell/Composition.h"
#include "shell/MainWindow.h"
#include "shell/PreferenceController.h"
#include "shell/SourceController.h"
#include "shell/StartupDefaults.h"
#include "web/JournalTableModel.h"
#include "web/PlainTableView.h"
#include "web/SearchResultModel.h"
#include "web/WebBrowser.h"
#include "web/WebController.h"
#include "window/ArticleController.h"
#include "window/ArticleTableModel.h"
#include "window/ArticleTableView.h"
#include "window/AuthorJournalBrowser.h"
#include "window/Icons.h"
#include "window/IndexBrowser.h"
#include "window/InfoController.h"
#include "window/SourceTableView.h"

#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPalette>
#include <QPdfWriter>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>
#include <QWebEngineView>

#include <optional>

namespace {

// A picture that shows something: many colours, not one flat fill.
int distinctColours(const QImage& image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 3) {
        for (int x = 0; x < image.width(); x += 3)
            colours.insert(image.pixel(x, y));
    }
    return int(colours.size());
}

// A library of 200 generated articles in a temporary home, opened in the
// composed main window on "All in Library", shown at a usual size.
struct GeneratedLibraryWindow
{
    TempHome home;
    ScriptedPanelsScope panels;
    QString error;
    // Generated before the controller exists, which reads it when made.
    const std::optional<SyntheticLibrary::Summary> summary = generate(home, &error);
    SourceController controller;
    CommandRegistry commands;
    MainWindow window{commands};

    // Composes and shows the window; false when the library or the
    // controller could not be made (see `error`).
    bool open()
    {
        if (!summary)
            return false;
        if (!controller.init()) {
            error = QStringLiteral("the controller could not open the library");
            return false;
        }
        composeMainWindow(controller, window);
        controller.applicationDidFinishLanching();
        window.resize(1280, 800);
        window.show();
        return QTest::qWaitForWindowExposed(&window);
    }

private:
    static std::optional<SyntheticLibrary::Summary> generate(TempHome& home, QString* error)
    {
        const QString P = home.defaultPreferenceDir();
        auto made = SyntheticLibrary::generate(200, P, P + QStringLiteral("/cache"), 7, error);
        UserDefaults::standard().setObject(QStringLiteral("All in Library"),
                                           QStringLiteral("DisplayOfLibrary"));
        return made;
    }
};

} // namespace

class TestScreenshots : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { QTest::failOnWarning(QRegularExpression("Ambiguous shortcut overload")); }
    void windowOverAGeneratedLibrary();
    void iconSheet();
    void preferencesPanel();
    void libraryUnderADarkPalette();

private:
    void save(QWidget& window, const QString& name);
    void save(const QImage& image, const QString& name);
};

void TestScreenshots::save(QWidget& window, const QString& name)
{
    QCoreApplication::processEvents();
    save(window.grab().toImage(), name);
}

void TestScreenshots::save(const QImage& image, const QString& name)
{
    QVERIFY2(distinctColours(image) > 20, qPrintable(name + " looks empty"));
    const QString folder = QStringLiteral(OLVANE_SCREENSHOT_DIR);
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + u'/' + name + QStringLiteral(".png");
    QVERIFY2(image.save(path), qPrintable(path));
    qInfo("saved %s", qPrintable(path));
}

void TestScreenshots::windowOverAGeneratedLibrary()
{
    GeneratedLibraryWindow opened;
    QVERIFY2(opened.open(), qPrintable(opened.error));
    const auto& summary = opened.summary;
    QVERIFY(summary->favoriteLists > 0);
    TempHome& home = opened.home;
    SourceController& controller = opened.controller;
    MainWindow& window = opened.window;
    ArticleController* articles = controller.articleController();
    ArticleTableModel* model = articles->articleModel();

    // The library, as it opens.
    QCOMPARE(window.sourceView()->currentRow(), 0);
    QCOMPARE(model->rowCount(), summary->liveArticles);
    save(window, QStringLiteral("library"));

    // An author chosen in the browser, one of the articles with an abstract
    // selected and the abstract in the drawer.
    IndexBrowser* authors = articles->authorJournalTab()->authorBrowser();
    QVERIFY(articles->authorJournalTab()->selectTab(QStringLiteral("author")));
    QVERIFY(authors->selectRow(0, 0));
    int withAbstract = -1;
    for (int name = 0; withAbstract < 0 && name < authors->numberOfRowsInColumn(1); ++name) {
        QVERIFY(authors->selectRow(1, name));
        QVERIFY(model->rowCount() > 0);
        for (int row = 0; withAbstract < 0 && row < model->rowCount(); ++row) {
            if (!controller.library()->abstract(model->record(row).key()).isEmpty())
                withAbstract = row;
        }
    }
    QVERIFY(withAbstract >= 0);
    QVERIFY(model->rowCount() < summary->liveArticles);
    articles->articleView()->selectRow(withAbstract);
    articles->openDrawer();
    controller.toggleDrawer();
    QVERIFY(window.drawer()->isVisible());
    QVERIFY(!articles->abstractTextView()->toPlainText().isEmpty());
    save(window, QStringLiteral("browser"));
    controller.toggleDrawer();

    // The first favorites list: the browser pane is folded away.
    window.sourceView()->setCurrentRow(2);
    controller.openSource();
    QVERIFY(articles->isCollapsed());
    QCOMPARE(model->rowCount(), controller.favorite()->aFavoriteAtIndex(0)->list.size());
    save(window, QStringLiteral("favorites"));

    // The information panel: every tab for the selected article, then the
    // hand entry of a new one.
    articles->articleView()->selectRow(0);
    window.command(Command::OpenInfo)->trigger();
    auto* info = window.findChild<InfoController*>();
    QVERIFY(info && info->isVisible());
    for (int tab = 0; tab < info->tabs()->count(); ++tab) {
        info->tabs()->setCurrentIndex(tab);
        save(*info, QStringLiteral("info-article-tab%1").arg(tab + 1));
    }
    info->tabs()->setCurrentIndex(0);
    info->editable(true);
    save(*info, QStringLiteral("info-article-editing"));
    info->cancelAction();
    window.command(Command::NewArticle)->trigger();
    QVERIFY(info->isVisible() && info->isUserImport());
    save(*info, QStringLiteral("info-new-article"));
    info->cancelAction();

    // The PubMed search view with a result, one of them selected.
    FakeEUtilities fake;
    QVERIFY(fake.start());
    pubmed::setBaseUrl(fake.baseUrl());
    fake.answerEveryTerm({"11748933", "11748934", "11748935", "11748936"});
    WebController* web = controller.webController();
    window.sourceView()->setCurrentRow(1);
    controller.openSource();
    web->search(QStringLiteral("cryopreservation"));
    QVERIFY(QTest::qWaitFor([web] { return !web->isBusy(); }, 30000));
    QCOMPARE(web->resultModel()->rowCount(), 4);
    web->resultView()->selectRow(1);
    save(window, QStringLiteral("pubmedSearch"));

    // A one-page PDF dropped on that result: the import panel.
    const QString dropped = home.path() + QStringLiteral("/oocytes.pdf");
    {
        QPdfWriter pdf(dropped);
        QPainter page(&pdf);
        page.setFont(QFont(QStringLiteral("Sans"), 24));
        page.drawText(QRect(600, 600, 8000, 1200), QStringLiteral("Slow cooling of human oocytes"));
    }
    QMimeData drop;
    drop.setUrls({QUrl::fromLocalFile(dropped)});
    QVERIFY(web->acceptDrop(&drop, 1));
    save(*web->importPDFPanel(), QStringLiteral("importPDFPanel"));
    web->importCancel();

    // The journal table of the subscriptions, two journals subscribed.
    web->searchModeTabView()->setCurrentIndex(2);
    QVERIFY(web->journalModel()->rowCount() > 2);
    web->journalModel()->setSubscribed(0, true);
    web->journalModel()->setSubscribed(2, true);
    save(window, QStringLiteral("subscriptions"));

    // The browser on the publisher's page of the double-clicked result; the
    // link-out address leads there.
    FakePublisher publisher;
    QVERIFY(publisher.start());
    pubmed::setBaseUrl(publisher.url(QStringLiteral("/entrez/eutils")));
    FakePublisher::Reply linkOut;
    linkOut.status = 302;
    linkOut.location = publisher.url(QStringLiteral("/article")).toEncoded();
    publisher.serve(QStringLiteral("/entrez/eutils/elink.fcgi?dbfrom=pubmed&id=11748934&"
                                   "retmode=ref&cmd=prlinks"),
                    linkOut);
    FakePublisher::Reply article;
    article.body = "<html><head><title>Journal of Cryobiology</title></head>"
                   "<body style='font-family:sans-serif'><h1 style='color:#1d4f91'>Slow "
                   "cooling of human oocytes</h1><p>A. Author, B. Author</p><p><a "
                   "href=/pdf>Full text (PDF)</a></p></body></html>";
    publisher.serve(QStringLiteral("/article"), article);
    web->searchModeTabView()->setCurrentIndex(0);
    web->resultView()->selectRow(1);
    web->openWebView();
    WebBrowser* browser = web->browser();
    QCOMPARE(window.rightBoxContent(), browser->webBrowseView());
    QVERIFY(QTest::qWaitFor(
        [browser] { return browser->webView()->title() == u"Journal of Cryobiology"; }, 30000));
    QCOMPARE(browser->automaticNamingTarget()->text(), QStringLiteral("PMID:11748934"));
    QVERIFY(QTest::qWaitFor([&window] { return !window.progressIndicator()->isVisible(); }, 30000));
    save(window, QStringLiteral("webBrowser"));
    // Choosing another source hides it.
    window.sourceView()->setCurrentRow(0);
    controller.openSource();
    QVERIFY(window.rightBoxContent() != browser->webBrowseView());

    QCOMPARE(opened.panels->alerts.size(), 0);
    controller.applicationWillTerminate();
}

// Every icon at 16, 32 and 64 pixels on white, one row per size.
void TestScreenshots::iconSheet()
{
    const QStringList names{"library",   "pubmedSearch", "favorite", "check",
                            "important", "question",     "memo",     "pdf"};
    const QList<int> sizes{16, 32, 64};
    QImage sheet(int(names.size()) * 80, int(sizes.size()) * 80, QImage::Format_ARGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    for (int column = 0; column < names.size(); ++column) {
        const QIcon icon = Icons::named(names.at(column));
        QVERIFY2(!icon.isNull(), qPrintable(names.at(column)));
        for (int row = 0; row < sizes.size(); ++row) {
            const int size = sizes.at(row);
            painter.drawPixmap(column * 80 + (80 - size) / 2, row * 80 + (80 - size) / 2,
                               icon.pixmap(size, size));
        }
    }
    painter.end();
    save(sheet, QStringLiteral("icons"));
}

// Every tab of the preferences panel over a new user's settings.
void TestScreenshots::preferencesPanel()
{
    TempHome home;
    ScriptedPanelsScope panels;
    QVERIFY(establishStartupDefaults(UserDefaults::standard()));
    PreferenceController panel;
    panel.openPreferencePanel();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QTabWidget* tabs = panel.tabView();
    QCOMPARE(tabs->count(), 4);
    for (int tab = 0; tab < tabs->count(); ++tab) {
        tabs->setCurrentIndex(tab);
        QCOMPARE(panel.windowTitle(), tabs->tabText(tab));
        save(panel, QStringLiteral("preferences-") + tabs->tabText(tab).toLower());
    }
    panel.reject();
}

// The library under a dark theme: the rows' default colours come from the
// palette, light on the dark table.
void TestScreenshots::libraryUnderADarkPalette()
{
    const QPalette before = QApplication::palette();
    const auto restore = qScopeGuard([before] { QApplication::setPalette(before); });
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
    dark.setColor(QPalette::WindowText, QColor(0xe8, 0xe8, 0xe8));
    dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    dark.setColor(QPalette::AlternateBase, QColor(0x27, 0x27, 0x27));
    dark.setColor(QPalette::Text, QColor(0xe8, 0xe8, 0xe8));
    dark.setColor(QPalette::Button, QColor(0x33, 0x33, 0x33));
    dark.setColor(QPalette::ButtonText, QColor(0xe8, 0xe8, 0xe8));
    dark.setColor(QPalette::Highlight, QColor(0x2f, 0x5f, 0x9f));
    QApplication::setPalette(dark);

    GeneratedLibraryWindow opened;
    QVERIFY2(opened.open(), qPrintable(opened.error));
    SourceController& controller = opened.controller;

    const ArticleTableModel* model = controller.articleController()->articleModel();
    QVERIFY(model->rowCount() > 20);
    const QColor base =
        controller.articleController()->articleView()->palette().color(QPalette::Base);
    for (int row = 0; row < 20; ++row) {
        const QColor text = model->index(row, ArticleTableModel::TitleColumn)
                                .data(Qt::ForegroundRole)
                                .value<QColor>();
        QVERIFY2(text.lightness() > base.lightness() + 80, qPrintable(text.name()));
    }
    save(opened.window, QStringLiteral("library-dark"));
    QCOMPARE(opened.panels->alerts.size(), 0);
    controller.applicationWillTerminate();
}

QTEST_MAIN(TestScreenshots)
#include "tst_screenshots.moc"
