// The citation style panel driven through its own widgets, over a real
// library, favorites file and style file in a temporary home.

#include "../library/LibraryTestSupport.h"
#include "ScriptedPanels.h"
#include "citation/FormatStyleFile.h"
#include "citation/FormatStyleModel.h"
#include "library/MyFavorite.h"
#include "library/PMIDLibrary.h"
#include "platform/ApplicationNotifications.h"
#include "platform/NotificationCenter.h"
#include "platform/PropertyList.h"
#include "store/UserArticleEntry.h"
#include "store/accessDB.h"
#include "window/FavoriteInfoController.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include <memory>

namespace {

const QString styleFile = QStringLiteral("formatStyle.dat");

// Builds a typed-in article numbered n, with unique ID 1000 + n and ID n, so n = 1 gives "1001"
// and "1". Journal, year, volume and pages are the same for every article, so the expected
// reference lines differ only in authors and title.
UserArticleEntry article(int n, const QString& authors, const QString& title)
{
    UserArticleEntry entry;
    entry.uniqueID = QString::number(1000 + n);
    entry.id = QString::number(n);
    entry.type = QStringLiteral("User");
    entry.authors = authors;
    entry.title = title;
    entry.journal = QStringLiteral("Cell Biol");
    entry.year = QStringLiteral("2001");
    entry.volume = QStringLiteral("12");
    entry.number = QStringLiteral("");
    entry.pages = QStringLiteral("34-9");
    entry.PDFpath = QStringLiteral("none");
    return entry;
}

// Key of the User article numbered n, matching the ID that article() gives. userKey(9) names an
// article that is never inserted.
ArticleKey userKey(int n)
{
    return ArticleKey{QStringLiteral("User"), QString::number(n)};
}

// A library of two typed-in articles and two favorites lists: "Example"
// holds the worked example's article, "Both" both articles and a key the
// library no longer has.
struct Library
{
    // The library must exist before setLibrary. Favorites are created before articles are added to
    // them by index, so index 0 is "Example" and index 1 is "Both". "Both" keeps the order 2, 9,
    // 1, which referencesWaitForReformat checks.
    Library()
    {
        library = std::make_unique<PMIDLibrary>();
        accessDB& db = library->DB();
        db.insertUserArticleIntoDB(article(1, "Smith, J, Doe, A, Roe, B", "Gene control."));
        db.insertUserArticleIntoDB(article(2, "Roe, B", "Cell cycle."));
        favorite = std::make_unique<MyFavorite>();
        favorite->setLibrary(library.get());
        favorite->addNewFavorite("Example");
        favorite->addNewFavorite("Both");
        favorite->addArticle({userKey(1)}, 0);
        favorite->addArticle({userKey(2), userKey(9), userKey(1)}, 1);
    }

    // Declared first, so it is built before the library and favorites that may write into it and
    // destroyed after them.
    PreferenceFolder folder;
    // Collects the alerts the panel raises; removingEveryStyleLeavesAnEmptyArray checks that it
    // holds none.
    ScriptedPanelsScope panels;
    std::unique_ptr<PMIDLibrary> library;
    std::unique_ptr<MyFavorite> favorite;
};

// A panel as the application makes it at start-up.
std::unique_ptr<FavoriteInfoController> startPanel(MyFavorite* favorite)
{
    // The panel is returned unshown. Tests that need key focus or clicks in the style table call
    // show() first, while openInfoPanel shows it by itself.
    auto panel = std::make_unique<FavoriteInfoController>();
    panel->setFavorite(favorite);
    panel->awakeFromNib();
    return panel;
}

void click(FavoriteInfoController& panel, const char* button)
{
    // Finds the button by the name the panel gives it. A failed QVERIFY2 returns only from click,
    // but the test is still marked failed with the missing name.
    QPushButton* found = panel.button(QString::fromLatin1(button));
    QVERIFY2(found != nullptr, button);
    QTest::mouseClick(found, Qt::LeftButton);
}

void show(FavoriteInfoController& panel)
{
    // Key clicks and the in-place name editor need an active window, and qWaitForWindowActive
    // fails the test if activation never comes.
    panel.show();
    panel.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&panel));
}

void selectRow(FavoriteInfoController& panel, int row)
{
    // Clicks the centre of the row's first cell in the viewport, so selection goes through the
    // view's own mouse handling.
    QTableView* table = panel.styleTable();
    const QModelIndex index = table->model()->index(row, 0);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(index).center());
}

// Names in model order. A style just added has no name yet and gives an empty string.
QStringList names(const FavoriteInfoController& panel)
{
    QStringList list;
    for (const FormatStyle& style : panel.styleModel()->styles())
        list.append(style.name);
    return list;
}

// The format is taken by value, so the caller's list stays unchanged. Nesting two calls replaces
// two items.
QStringList withItem(QStringList format, int index, const QString& item)
{
    format[index] = item;
    return format;
}

} // namespace

class TestFavoriteInfo : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Every test fails on any warning that matches "Ambiguous shortcut overload", which Qt logs
    // when two actions share one shortcut.
    void init() { QTest::failOnWarning(QRegularExpression("Ambiguous shortcut overload")); }
    void workedExampleIsReformattedAndCopied();
    void referencesWaitForReformat();
    void styleMadeInThePanelRoundTrips();
    void removingEveryStyleLeavesAnEmptyArray();
};

void TestFavoriteInfo::workedExampleIsReformattedAndCopied()
{
    Library lib;
    auto panel = startPanel(lib.favorite.get());
    // Before any style is chosen, the controls hold the default style's format.
    QCOMPARE(panel->format(), FormatStyles::defaultStyle().format);

    panel->openInfoPanel(*lib.favorite->aFavoriteAtIndex(0));
    QVERIFY(panel->isVisible());
    QVERIFY(panel->isModal());
    QGuiApplication::clipboard()->setText("before");
    click(*panel, "reformat");
    click(*panel, "copy");
    // Trace of article 1 in the default style: "Smith, J, Doe, A, Roe, B" becomes "Smith, J., Doe,
    // A. & Roe, B.", "Gene control." loses its period, then journal, year;volume:pages and a
    // newline follow.
    const QString line = "Smith, J., Doe, A. & Roe, B. Gene control Cell Biol 2001;12:34-9.\n";
    QCOMPARE(panel->referencesView()->toPlainText(), line);
    // The clipboard was preset to "before", so this shows that copy replaced it with exactly the
    // shown text.
    QCOMPARE(QGuiApplication::clipboard()->text(), line);

    // Cancel only closes: the styles reach no file.
    click(*panel, "cancel");
    QVERIFY(!panel->isVisible());
    // An empty result means no file was written, or an empty one.
    QVERIFY(lib.folder.bytes(styleFile).isEmpty());
}

void TestFavoriteInfo::referencesWaitForReformat()
{
    Library lib;
    auto panel = startPanel(lib.favorite.get());
    panel->openInfoPanel(*lib.favorite->aFavoriteAtIndex(0));
    click(*panel, "reformat");
    // The references of "Example", kept to compare with what the second list shows before it is
    // reformatted.
    const QString first = panel->referencesView()->toPlainText();
    click(*panel, "ok");
    QVERIFY(!panel->isVisible());

    // The second list shows the first one's references until reformatted.
    panel->openInfoPanel(*lib.favorite->aFavoriteAtIndex(1));
    QVERIFY(panel->isVisible());
    QCOMPARE(panel->referencesView()->toPlainText(), first);
    // The shown keys keep the favorite's order, including key 9, which the library lacks.
    QCOMPARE(panel->shownArticles(), (QList<ArticleKey>{userKey(2), userKey(9), userKey(1)}));

    // A key the library no longer has gives no line.
    click(*panel, "reformat");
    // The output order is not checked, so the lines are sorted. SkipEmptyParts drops the empty
    // piece after the final newline, which leaves two lines for three keys.
    QStringList lines = panel->referencesView()->toPlainText().split('\n', Qt::SkipEmptyParts);
    lines.sort();
    QCOMPARE(lines,
             (QStringList{"Roe, B. Cell cycle Cell Biol 2001;12:34-9.",
                          "Smith, J., Doe, A. & Roe, B. Gene control Cell Biol 2001;12:34-9."}));
}

void TestFavoriteInfo::styleMadeInThePanelRoundTrips()
{
    Library lib;
    // Declared outside the block, so it outlives the panel and can be compared with the file and
    // with the next panel.
    QStringList made;
    {
        auto panel = startPanel(lib.favorite.get());
        // Checks the model's signals and structure through every add and edit that follows. It is
        // declared after the panel, so it is destroyed before the panel.
        QAbstractItemModelTester tester(panel->styleModel(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        show(*panel);

        // Add: an unnamed style of the controls' format, its name being edited.
        click(*panel, "add");
        QCOMPARE(names(*panel), (QStringList{"Vancouver Style", ""}));
        // After add, focus must sit in a line editor inside the table, the name editor that add
        // opened.
        QWidget* editor = QApplication::focusWidget();
        QVERIFY(qobject_cast<QLineEdit*>(editor) != nullptr);
        QVERIFY(panel->styleTable()->isAncestorOf(editor));
        // The comma in the name is kept, so the round trip through the file must keep it.
        QTest::keyClicks(editor, "Kurz, mine");
        QTest::keyClick(editor, Qt::Key_Return);
        // The delegate commits the name from the event loop.
        QTRY_COMPARE(names(*panel), (QStringList{"Vancouver Style", "Kurz, mine"}));

        // The user's pop-up choice and finished separator go into the selected style.
        QComboBox* second = panel->contents(1);
        // Key_Down moves the second pop-up to its next item; its text is then item 2 of the
        // format.
        second->setFocus();
        QTest::keyClick(second, Qt::Key_Down);
        // The fourth separator field's text is replaced by ", " and finished with Return; it is
        // item 7 of the format.
        QLineEdit* fourth = panel->separator(3);
        fourth->setFocus();
        fourth->selectAll();
        QTest::keyClicks(fourth, ", ");
        QTest::keyClick(fourth, Qt::Key_Return);
        // The default format with items 2 and 7 replaced by the pop-up's new text and ", ".
        made = withItem(withItem(FormatStyles::defaultStyle().format, 2, second->currentText()), 7,
                        ", ");
        // Item 2 of the expected format must not be "title".
        QVERIFY(made[2] != "title");
        QCOMPARE(panel->styleModel()->style(1).format, made);

        // Selecting a style loads it and changes neither.
        selectRow(*panel, 0);
        QCOMPARE(panel->format(), FormatStyles::defaultStyle().format);
        selectRow(*panel, 1);
        QCOMPARE(panel->format(), made);
        QCOMPARE(panel->styleModel()->style(0), FormatStyles::defaultStyle());

        // Nothing is written before the program quits.
        QVERIFY(lib.folder.bytes(styleFile).isEmpty());
        // The willTerminate post makes the panel write its styles. Leaving the block then destroys
        // the panel, so everything after this reads only the file.
        NotificationCenter::defaultCenter().post(ApplicationNotifications::willTerminate);
    }

    const QList<FormatStyle> expected{FormatStyles::defaultStyle(),
                                      FormatStyle{"Kurz, mine", made}};
    // readFile gives an optional, so an unreadable file fails this comparison as well.
    QCOMPARE(FormatStyleFile::readFile(lib.folder.path(styleFile)), std::optional(expected));
    auto next = startPanel(lib.favorite.get());
    show(*next);
    QCOMPARE(next->styleModel()->styles(), expected);
    // The name loaded from the file is also what the table's first column shows.
    QCOMPARE(next->styleTable()->model()->index(1, 0).data().toString(), "Kurz, mine");
    selectRow(*next, 1);
    QCOMPARE(next->format(), made);
}

void TestFavoriteInfo::removingEveryStyleLeavesAnEmptyArray()
{
    Library lib;
    {
        auto panel = startPanel(lib.favorite.get());
        show(*panel);
        click(*panel, "remove"); // no row selected: nothing happens
        // With no row selected, remove leaves the one style and writes no file.
        QCOMPARE(panel->styleModel()->count(), 1);
        QVERIFY(lib.folder.bytes(styleFile).isEmpty());

        selectRow(*panel, 0);
        click(*panel, "remove");
        QCOMPARE(panel->styleModel()->count(), 0);
        // Removing the last style writes the file at once, unlike add and edit, which wait for
        // quit. The file holds an empty property-list array.
        QCOMPARE(PropertyList::fromData(lib.folder.bytes(styleFile)),
                 std::optional(QVariant(QVariantList())));
    }

    // The next start shows the default style again.
    auto next = startPanel(lib.favorite.get());
    QCOMPARE(names(*next), QStringList{"Vancouver Style"});
    QCOMPARE(next->styleModel()->styles(), QList<FormatStyle>{FormatStyles::defaultStyle()});
    QCOMPARE(next->format(), FormatStyles::defaultStyle().format);
    QVERIFY(lib.folder.setAside(styleFile).isEmpty());
    // Reading back the empty array raised no alert.
    QCOMPARE(lib.panels->alerts.size(), 0);
}

QTEST_MAIN(TestFavoriteInfo)
#include "tst_favoriteinfo.moc"
