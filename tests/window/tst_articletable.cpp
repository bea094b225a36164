/*
 * Checks the article table's model and view: kind colours and mark icons, submit-date text,
 * multi-key sorting by header clicks and by batched deliveries, drag data and file drops, column
 * order and widths kept in UserDefaults, the context menu and the keyboard. Each test gets a fresh
 * TempHome in init that cleanup drops, so stored defaults never carry over from one test to the
 * next. Table wraps a model in QAbstractItemModelTester, which turns any broken model contract
 * into a test failure; ShownTable adds a shown view with the program's CommandRegistry. Each
 * data-driven test has a _data function that declares columns and rows, which the test reads with
 * QFETCH.
 */
#include "TempHome.h"
#include "commands/CommandRegistry.h"
#include "library/MimeTypes.h"
#include "platform/ArchivedColor.h"
#include "platform/UserDefaults.h"
#include "window/ArticleTableModel.h"
#include "window/ArticleTableView.h"
#include "window/Icons.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

namespace {

// Builds a record with only ID, authors, title, type and file path set. The defaults are type
// "User", path "none" (no PDF) and mark "none"; all other fields stay empty.
ArticleRecord article(const QString& id, const QString& authors = QString(),
                      const QString& title = QString(), const QString& type = "User",
                      const QString& filepath = "none")
{
    ArticleRecord record;
    record.ID = id;
    record.type = type;
    record.authors = authors;
    record.title = title;
    record.filepath = filepath;
    record.mark = QStringLiteral("none");
    return record;
}

// A model under the item-model tester, filled outside any delivery.
struct Table
{
    // The records are appended outside any delivery, so the model takes them at once. ids() reads
    // the model's current order.
    explicit Table(QList<ArticleRecord> records = {}) { model.appendArticles(records); }
    QStringList ids() const
    {
        QStringList list;
        for (const ArticleRecord& record : model.articleList())
            list.append(record.ID);
        return list;
    }
    ArticleTableModel model;
    // Declared after the model, so the tester is built after it and destroyed before it; it
    // reports contract breaks through QtTest.
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::QtTest};
};

// Equal authors and titles create ties, and "adams" in lower case checks that author order ignores
// case.
QList<ArticleRecord> fiveArticles()
{
    return {article("1", "Baker", "beta"), article("2", "Adams", "alpha"),
            article("3", "Baker", "alpha"), article("4", "adams", "gamma"),
            article("5", "Adams", "beta")};
}

// A shown view over five articles, with the program's commands.
struct ShownTable : Table
{
    // The view is shown and the test waits until it is exposed, because visualRect, mouse events
    // and drag events only work on a shown view.
    ShownTable() : Table(fiveArticles())
    {
        view.setModel(&model);
        view.setCommands(&commands);
        view.resize(900, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
    }
    // Through the selection model: QTableView::selectRow() would read the
    // modifier keys a previous key press left pressed.
    void selectOnly(int row)
    {
        // A negative row clears the selection. Otherwise the row becomes the current index and the
        // only selection, as a whole row.
        if (row < 0)
            view.clearSelection();
        else
            view.selectionModel()->setCurrentIndex(model.index(row, 0),
                                                   QItemSelectionModel::ClearAndSelect |
                                                       QItemSelectionModel::Rows);
    }
    CommandRegistry commands;
    ArticleTableView view;
};

// Where a context menu opened by `open` appeared (its top-left corner) and
// its items; the menu is closed again. No menu: an empty list.
struct OpenedMenu
{
    // The menu's top-left corner in global coordinates; it stays (0, 0) when no menu opened.
    QPoint at;
    QList<QAction*> items;
};

// A zero-interval single-shot timer runs inside the menu's own event loop once open() starts it.
// The timer records the active popup and closes it, which lets open() return. The processEvents
// afterwards runs the timer when open() came back without a modal menu, so a missing menu gives an
// empty list instead of a stray timeout later.
OpenedMenu menuOpenedBy(const std::function<void()>& open)
{
    OpenedMenu opened;
    QTimer closer;
    closer.setSingleShot(true);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            opened.at = menu->pos();
            opened.items = menu->actions();
            menu->close();
        }
    });
    closer.start(0);
    open();
    QCoreApplication::processEvents();
    return opened;
}

// Each visual position is mapped to its logical column and then to the model's identifier; after
// the title column is moved to the front, the list starts "title", "mark".
QStringList identifiersInDisplayOrder(const QTableView& view)
{
    QStringList identifiers;
    for (int visual = 0; visual < view.horizontalHeader()->count(); ++visual)
        identifiers.append(
            ArticleTableModel::columnIdentifier(view.horizontalHeader()->logicalIndex(visual)));
    return identifiers;
}

} // namespace

class ArticleTableTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // A new temporary home before each test, so every test starts from empty defaults.
        home = std::make_unique<TempHome>();
        QTest::failOnWarning(QRegularExpression("Ambiguous shortcut overload"));
    }
    void cleanup() { home.reset(); }

    void archivedColors_data();
    void archivedColors();
    void kindColors_data();
    void kindColors();
    void kindColorsFollowThePalette();
    void markIcons_data();
    void markIcons();
    void submitDateText_data();
    void submitDateText();
    void headerSort_data();
    void headerSort();
    void deliverySortsOnce();
    void deliveryOrdersAsASortWould_data();
    void deliveryOrdersAsASortWould();
    void appendOutsideDeliverySortsAtOnce();
    void sortLeavesAHeldListAlone();
    void selectionFollowsSortedRow();
    void setMarkKeepsOrder();
    void dragRecordOfTwoRows();
    void severalRowsSelectedByClicks();
    void drops_data();
    void drops();
    void dropEventsOnViewport_data();
    void dropEventsOnViewport();
    void fileManagerMoveIsTakenAsCopy_data();
    void fileManagerMoveIsTakenAsCopy();
    void columnsRoundTrip();
    void columnsRestore_data();
    void columnsRestore();
    void contextMenu_data();
    void contextMenu();
    void contextMenuActions();
    void keys_data();
    void keys();
    void keysExtendTheSelection_data();
    void keysExtendTheSelection();
    void tabMovesTheFocusOn();
    void menuKeyOpensTheMenuAtTheCurrentRow();

private:
    std::unique_ptr<TempHome> home;
};

void ArticleTableTest::archivedColors_data()
{
    // Archived colours keep their alpha. In the string form the first hex pair is alpha and the
    // rest is red, green and blue, so "#ff102030" is opaque 0x10, 0x20, 0x30. Colour names such as
    // "red", byte arrays that are not hex, numbers and absent values all give no colour.
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QColor>("expected");
    QTest::newRow("archived with alpha")
        << QVariant(archiveColor(QColor(10, 20, 30, 128))) << true << QColor(10, 20, 30, 128);
    QTest::newRow("archived opaque")
        << QVariant(archiveColor(Qt::darkGray)) << true << QColor(Qt::darkGray);
    QTest::newRow("string form") << QVariant(QStringLiteral("#ff102030")) << true
                                 << QColor(0x10, 0x20, 0x30);
    QTest::newRow("short string form")
        << QVariant(QStringLiteral("#102030")) << true << QColor(0x10, 0x20, 0x30);
    QTest::newRow("colour name") << QVariant(QStringLiteral("red")) << false << QColor();
    QTest::newRow("not hex") << QVariant(QByteArray("#gg102030")) << false << QColor();
    QTest::newRow("garbage data") << QVariant(QByteArray("\x04\x0bstreamtyped")) << false
                                  << QColor();
    QTest::newRow("number") << QVariant(42) << false << QColor();
    QTest::newRow("absent") << QVariant() << false << QColor();
}

void ArticleTableTest::archivedColors()
{
    QFETCH(QVariant, stored);
    QFETCH(bool, valid);
    QFETCH(QColor, expected);
    const auto color = unarchiveColor(stored);
    QCOMPARE(color.has_value(), valid);
    if (valid)
        QCOMPARE(color->rgba(), expected.rgba());
}

namespace {

// A dark theme: light text on a dark background.
QPalette darkPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
    palette.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    palette.setColor(QPalette::AlternateBase, QColor(0x26, 0x26, 0x26));
    palette.setColor(QPalette::Text, QColor(0xee, 0xee, 0xee));
    palette.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    return palette;
}

// Relative luminance: 0 black, 1 white.
double lightness(const QColor& color)
{
    // Each channel is weighted in the range 0 to 1. The dark palette's text 0xee gives about 0.93
    // and its base 0x1e about 0.12.
    return 0.2126 * color.redF() + 0.7152 * color.greenF() + 0.0722 * color.blueF();
}

} // namespace

void ArticleTableTest::kindColors_data()
{
    // The first eight rows run under both themes, with the theme as a prefix. Only pmid and User
    // articles with a non-empty path other than "none" get the plain text colour; others,
    // including a "Book" with a PDF, are dimmed.
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("filepath");
    QTest::addColumn<bool>("withTextColors");
    QTest::addColumn<bool>("dark");
    // "text": the palette's text colour; "dim": half-way to the background;
    // otherwise a stored colour as #rrggbb.
    QTest::addColumn<QString>("expected");
    for (bool dark : {false, true}) {
        const QString theme = dark ? "dark: " : "light: ";
        QTest::newRow(qPrintable(theme + "PubMed with PDF"))
            << "pmid"
            << "/p/1.pdf" << false << dark << "text";
        QTest::newRow(qPrintable(theme + "PubMed without PDF")) << "pmid"
                                                                << "none" << false << dark << "dim";
        QTest::newRow(qPrintable(theme + "user with PDF")) << "User"
                                                           << "/p/a.pdf" << false << dark << "text";
        QTest::newRow(qPrintable(theme + "user without PDF")) << "User"
                                                              << "none" << false << dark << "dim";
        // The stored "User" entry is not a colour: the default stays.
        QTest::newRow(qPrintable(theme + "colours: unreadable entry"))
            << "User"
            << "none" << true << dark << "dim";
        QTest::newRow(qPrintable(theme + "colours: other type with PDF"))
            << "Book"
            << "/p/b.pdf" << false << dark << "dim";
        QTest::newRow(qPrintable(theme + "empty path counts as no PDF"))
            << "pmid"
            << "" << false << dark << "dim";
        // A colour the user chose stays, whatever the theme.
        QTest::newRow(qPrintable(theme + "colours: PubMed with PDF"))
            << "pmid"
            << "/p/1.pdf" << true << dark << "#010203";
    }
    // Stored colours are checked under the light theme only, one for each readable map entry.
    QTest::newRow("colours: PubMed without PDF") << "pmid"
                                                 << "none" << true << false << "#040506";
    QTest::newRow("colours: user with PDF") << "User"
                                            << "/p/a.pdf" << true << false << "#070809";
}

void ArticleTableTest::kindColors()
{
    QFETCH(QString, type);
    QFETCH(QString, filepath);
    QFETCH(bool, withTextColors);
    QFETCH(bool, dark);
    QFETCH(QString, expected);
    // The textColors map is stored before the table is built. Its "User" entry is not a colour, so
    // user articles without a PDF keep the default.
    if (withTextColors)
        UserDefaults::standard().setObject(QVariantMap{{"PubMedPDF", archiveColor(QColor(1, 2, 3))},
                                                       {"PubMed", archiveColor(QColor(4, 5, 6))},
                                                       {"UserPDF", archiveColor(QColor(7, 8, 9))},
                                                       {"User", QStringLiteral("not a colour")}},
                                           "textColors");
    // The rows take the palette of the view that shows them.
    Table table({article("1", "A", "T", type, filepath)});
    ArticleTableView view;
    if (dark)
        view.setPalette(darkPalette());
    view.setModel(&table.model);
    const QPalette palette = view.palette();
    const QColor text = palette.color(QPalette::Text);
    const QColor base = palette.color(QPalette::Base);
    // "dim" is the rounded mean of text and base per channel. In the dark palette (238 + 30 + 1) /
    // 2 = 134, so #868686, about 0.53 light against a base of about 0.12.
    const QColor wanted = expected == "text"  ? text
                          : expected == "dim" ? QColor((text.red() + base.red() + 1) / 2,
                                                       (text.green() + base.green() + 1) / 2,
                                                       (text.blue() + base.blue() + 1) / 2)
                                              : QColor(expected);
    // Every column of the row carries the same foreground colour.
    for (int column = 0; column < ArticleTableModel::ColumnCount; ++column) {
        const QColor shown = table.model.index(0, column).data(Qt::ForegroundRole).value<QColor>();
        QCOMPARE(shown, wanted);
        if (expected == "text" || expected == "dim") {
            // Readable: clearly lighter than a dark background, darker than
            // a light one. Regression: black and dark gray on a dark theme.
            const double contrast = lightness(shown) - lightness(base);
            // Under the dark theme the dim colour gives 0.53 - 0.12 = 0.41, above the 0.3 bound.
            QVERIFY2(dark ? contrast > 0.3 : contrast < -0.3, qPrintable(shown.name()));
        }
    }
}

// A theme changed while the program runs recolours the rows at once.
void ArticleTableTest::kindColorsFollowThePalette()
{
    ShownTable table;
    const QModelIndex index = table.model.index(0, ArticleTableModel::TitleColumn);
    // Row 0 is article 1 with no PDF, so it shows the dim colour of the light default palette.
    QVERIFY(lightness(index.data(Qt::ForegroundRole).value<QColor>()) < 0.6);
    QSignalSpy changed(&table.model, &QAbstractItemModel::dataChanged);

    table.view.setPalette(darkPalette());

    QVERIFY(!changed.isEmpty());
    // The third argument of dataChanged is the list of changed roles; it must include the
    // foreground role.
    QVERIFY(changed.last().at(2).value<QList<int>>().contains(Qt::ForegroundRole));
    // After the switch the dim colour of the dark palette is about 0.53.
    QVERIFY(lightness(index.data(Qt::ForegroundRole).value<QColor>()) > 0.4);
    QCOMPARE(index.data(Qt::ForegroundRole).value<QColor>(),
             ArticleTableModel::defaultKindColor(darkPalette(), true));
}

void ArticleTableTest::markIcons_data()
{
    // Each row names the expected icon, or none when empty. "read", "important" and "question"
    // take their own icon whatever the memo; any other mark falls back to the memo icon when a
    // memo exists, and to no decoration without one.
    QTest::addColumn<QString>("mark");
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QString>("icon");
    QTest::newRow("read, memo ignored") << "read"
                                        << "a note"
                                        << "check";
    QTest::newRow("important") << "important"
                               << ""
                               << "important";
    QTest::newRow("question") << "question"
                              << ""
                              << "question";
    QTest::newRow("no mark, memo") << "none"
                                   << "a note"
                                   << "memo";
    QTest::newRow("no mark, no memo") << "none"
                                      << ""
                                      << "";
    QTest::newRow("unknown mark, memo") << "starred"
                                        << "x"
                                        << "memo";
}

void ArticleTableTest::markIcons()
{
    QFETCH(QString, mark);
    QFETCH(QString, memo);
    QFETCH(QString, icon);
    ArticleRecord record = article("1", "A", "T");
    record.mark = mark;
    record.memo = memo;
    Table table({record});
    const QVariant decoration =
        table.model.index(0, ArticleTableModel::MarkColumn).data(Qt::DecorationRole);
    if (icon.isEmpty()) {
        QVERIFY(!decoration.isValid());
    } else {
        QVERIFY(!Icons::named(icon).isNull());
        // Equal cache keys mean the model returns the very icon that Icons::named gives, not just
        // a look-alike.
        QCOMPARE(decoration.value<QIcon>().cacheKey(), Icons::named(icon).cacheKey());
    }
    // The mark column shows only the icon and no text, and other columns have no decoration.
    QCOMPARE(table.model.index(0, ArticleTableModel::MarkColumn).data().toString(), QString());
    QVERIFY(
        !table.model.index(0, ArticleTableModel::TitleColumn).data(Qt::DecorationRole).isValid());
}

void ArticleTableTest::submitDateText_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    // The stored form "yyyy-MM-dd HH:mm:ss +zone" is shown as month, day and year, dropping time
    // and zone. Empty or unparsable text shows as empty, not as the raw value.
    QTest::newRow("stored form") << "2006-03-05 14:22:01 +0900"
                                 << "Mar 05 2006";
    QTest::newRow("absent") << ""
                            << "";
    QTest::newRow("unparsable") << "yesterday"
                                << "";
}

void ArticleTableTest::submitDateText()
{
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    ArticleRecord record = article("1", "Smith, J", "A title");
    record.submitDate = stored;
    Table table({record});
    QCOMPARE(table.model.index(0, ArticleTableModel::SubmitDateColumn).data().toString(), shown);
    QCOMPARE(table.model.index(0, ArticleTableModel::AuthorColumn).data().toString(),
             QString("Smith, J"));
}

void ArticleTableTest::headerSort_data()
{
    // Five articles (ID authors title): 1 Baker beta, 2 Adams alpha,
    // 3 Baker alpha, 4 adams gamma, 5 Adams beta.
    QTest::addColumn<QList<int>>("clickColumns");
    QTest::addColumn<QList<bool>>("clickAscending");
    QTest::addColumn<QStringList>("descriptors");
    QTest::addColumn<QStringList>("ids");
    using M = ArticleTableModel;
    QTest::newRow("no descriptors: delivery order")
        << QList<int>{} << QList<bool>{} << QStringList{} << QStringList{"1", "2", "3", "4", "5"};
    // Case-insensitive: "Adams" = "adams" < "Baker"; ties keep their order.
    // Regression: "adams" sorted after "Baker".
    QTest::newRow("author ascending")
        << QList<int>{M::AuthorColumn} << QList<bool>{true} << QStringList{"authors+"}
        << QStringList{"2", "4", "5", "1", "3"};
    QTest::newRow("title then author descending")
        << QList<int>{M::TitleColumn, M::AuthorColumn} << QList<bool>{true, false}
        << QStringList{"authors-", "title+"} << QStringList{"3", "1", "2", "5", "4"};
    // Title+, authors+, then title- leave [title-, authors+]: gamma 4; beta 5 Adams before 1
    // Baker; alpha 2 Adams before 3 Baker.
    QTest::newRow("clicking a key again moves it to the front, once")
        << QList<int>{M::TitleColumn, M::AuthorColumn, M::TitleColumn}
        << QList<bool>{true, true, false} << QStringList{"title-", "authors+"}
        << QStringList{"4", "5", "1", "2", "3"};
}

void ArticleTableTest::headerSort()
{
    QFETCH(QList<int>, clickColumns);
    QFETCH(QList<bool>, clickAscending);
    QFETCH(QStringList, descriptors);
    QFETCH(QStringList, ids);
    Table table(fiveArticles());
    // sort() is called on the model directly, as a header click would call it.
    for (int i = 0; i < clickColumns.size(); ++i)
        table.model.sort(clickColumns[i],
                         clickAscending[i] ? Qt::AscendingOrder : Qt::DescendingOrder);
    QStringList shown;
    for (const SortDescriptor& descriptor : table.model.sortDescriptors())
        shown.append(descriptor.key + (descriptor.ascending ? "+" : "-"));
    QCOMPARE(shown, descriptors);
    QCOMPARE(table.ids(), ids);
}

void ArticleTableTest::deliverySortsOnce()
{
    Table table;
    table.model.setSortDescriptors({{"title", true}, {"authors", true}});
    QSignalSpy inserted(&table.model, &QAbstractItemModel::rowsInserted);
    QSignalSpy resets(&table.model, &QAbstractItemModel::modelReset);
    QSignalSpy layouts(&table.model, &QAbstractItemModel::layoutChanged);

    // Between beginDelivery and endDelivery, appended batches raise no signals. endDelivery sorts
    // once and announces a single reset, without row insertions or layout changes.
    table.model.beginDelivery();
    QList<ArticleRecord> records = fiveArticles();
    QList<ArticleRecord> first = records.mid(0, 2), second = records.mid(2);
    table.model.appendArticles(first);
    table.model.appendArticles(second);
    // appendArticles takes its argument by reference and leaves the caller's lists empty.
    QVERIFY(first.isEmpty() && second.isEmpty());
    QCOMPARE(resets.count(), 0);
    table.model.endDelivery();

    QCOMPARE(resets.count(), 1);
    QCOMPARE(inserted.count(), 0);
    QCOMPARE(layouts.count(), 0);
    // Sorted by title then authors: alpha 2 Adams, 3 Baker; beta 5 Adams, 1 Baker; gamma 4.
    QCOMPARE(table.ids(), (QStringList{"2", "3", "5", "1", "4"}));
}

void ArticleTableTest::deliveryOrdersAsASortWould_data()
{
    // Each row sets how many records are shown before the delivery, whether the order changes
    // after the first batch, and whether the list is cleared after the first batch.
    QTest::addColumn<int>("shownBefore");   // rows in the list when the delivery begins
    QTest::addColumn<bool>("orderChanged"); // by a header click after the first batch
    QTest::addColumn<bool>("cleared");      // after the first batch

    QTest::newRow("into an empty list") << 0 << false << false;
    QTest::newRow("after rows shown") << 3 << false << false;
    QTest::newRow("order changed while delivering") << 0 << true << false;
    QTest::newRow("cleared while delivering") << 3 << false << true;
}

// Rows delivered in batches end in the order that sorting them all at once
// gives, however the delivery went.
void ArticleTableTest::deliveryOrdersAsASortWould()
{
    QFETCH(int, shownBefore);
    QFETCH(bool, orderChanged);
    QFETCH(bool, cleared);
    // Authors that only the whole text orders: accents, case, numbers, long
    // equal beginnings, and ties that the title decides.
    const QStringList authors = {"Müller, A",
                                 "Mueller, B",
                                 "muller, c",
                                 "Muller, A",
                                 "de Vries, J",
                                 "Dean, K",
                                 "10 Group",
                                 "9 Group",
                                 "",
                                 "Ølsen, P",
                                 "Olsen, Q",
                                 "Ohm, R",
                                 QString(30, u'z') + "b",
                                 QString(30, u'Z') + "a",
                                 "Müller, A",
                                 "Ébert, S"};
    QList<ArticleRecord> records;
    // Titles cycle through "a", "b", "c" by i % 3, so equal authors such as the two "Müller, A"
    // are ordered by title, descending under byAuthor.
    for (int i = 0; i < authors.size(); ++i)
        records.append(
            article(QString::number(i), authors[i], QString(QChar(char16_t(u'a' + i % 3)))));
    const QList<SortDescriptor> byAuthor{{"authors", true}, {"title", false}};
    const QList<SortDescriptor> byTitle{{"title", true}, {"authors", false}};

    // Rows shown before the delivery are appended outside it and sorted at once.
    Table table(records.mid(0, shownBefore));
    table.model.setSortDescriptors(byAuthor);
    // The delivery is begun with the number of records expected.
    table.model.beginDelivery(records.size());
    QList<ArticleRecord> first = records.mid(shownBefore, 5);
    QList<ArticleRecord> second = records.mid(shownBefore + 5);
    table.model.appendArticles(first);
    if (orderChanged)
        table.model.setSortDescriptors(byTitle);
    if (cleared)
        table.model.resetArticles();
    table.model.appendArticles(second);
    table.model.endDelivery();

    Table sortedAtOnce;
    sortedAtOnce.model.setSortDescriptors(orderChanged ? byTitle : byAuthor);
    // After resetArticles only the second batch remains, so the reference holds just those
    // records.
    QList<ArticleRecord> all = cleared ? records.mid(shownBefore + 5) : records;
    sortedAtOnce.model.appendArticles(all);
    // The reference table sorts everything in one append, with the descriptors in force at the
    // end.
    QCOMPARE(table.ids(), sortedAtOnce.ids());
}

void ArticleTableTest::appendOutsideDeliverySortsAtOnce()
{
    Table table({article("1", "B", "b")});
    table.model.setSortDescriptors({{"title", false}});
    QList<ArticleRecord> batch{article("2", "A", "a"), article("3", "C", "c")};
    QSignalSpy inserted(&table.model, &QAbstractItemModel::rowsInserted);
    table.model.appendArticles(batch);
    // Outside a delivery a batch is announced by a single row insertion and sorted at once: title
    // descending gives c(3), b(1), a(2).
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(table.ids(), (QStringList{"3", "1", "2"}));
}

// A caller's copy of the list (an export running) keeps its order while the
// table sorts its own.
void ArticleTableTest::sortLeavesAHeldListAlone()
{
    Table table(fiveArticles());
    // articleList() hands the caller its own list, which later sorts of the table leave as it was.
    const QList<ArticleRecord> held = table.model.articleList();
    table.model.sort(ArticleTableModel::TitleColumn, Qt::DescendingOrder);
    QCOMPARE(held, fiveArticles());
    QCOMPARE(table.ids(), (QStringList{"4", "1", "5", "2", "3"}));
    table.model.sort(ArticleTableModel::AuthorColumn, Qt::AscendingOrder);
    // Authors ascending with title descending as the tie-break: Adams group 4 gamma, 5 beta, 2
    // alpha; then Baker 1 beta, 3 alpha.
    QCOMPARE(table.ids(), (QStringList{"4", "5", "2", "1", "3"}));
    QCOMPARE(held, fiveArticles());
}

void ArticleTableTest::selectionFollowsSortedRow()
{
    ShownTable table;
    table.view.selectRow(0); // article 1
    QCOMPARE(table.view.selectedRow(), 0);
    // Setting the sort indicator sorts the model, and the selection moves with article 1 from row
    // 0 to row 1.
    table.view.horizontalHeader()->setSortIndicator(ArticleTableModel::TitleColumn,
                                                    Qt::DescendingOrder);
    // Titles descending: gamma(4), beta(1), beta(5), alpha(2), alpha(3).
    QCOMPARE(table.ids(), (QStringList{"4", "1", "5", "2", "3"}));
    QCOMPARE(table.view.selectedRow(), 1);
    QCOMPARE(table.model.record(table.view.selectedRow()).ID, QString("1"));
}

void ArticleTableTest::setMarkKeepsOrder()
{
    Table table(fiveArticles());
    table.model.setSortDescriptors({{"mark", true}});
    QSignalSpy changed(&table.model, &QAbstractItemModel::dataChanged);
    // Even with the mark as sort key, setMark changes the row in place with one dataChanged and no
    // re-sort.
    table.model.setMark(4, "read");
    QCOMPARE(changed.count(), 1);
    QCOMPARE(table.model.record(4).mark, QString("read"));
    QCOMPARE(table.ids(), (QStringList{"1", "2", "3", "4", "5"}));
    // Row 5 is past the end; nothing changes and no signal is sent.
    table.model.setMark(5, "read"); // no such row
    QCOMPARE(changed.count(), 1);
}

void ArticleTableTest::dragRecordOfTwoRows()
{
    ArticleRecord withPDF = article("17284678", "Smith, J", "One", "pmid", "/papers/17284678.pdf");
    withPDF.volume = "12";
    withPDF.number = "3";
    withPDF.year = "2007";
    withPDF.journal = "J Test";
    const ArticleRecord withoutPDF = article("4", "Doe, J", "Two", "User", "none");
    Table table({article("0"), withPDF, withoutPDF});
    // Dragging is enabled on every cell of a row, here column 2.
    QVERIFY(table.model.flags(table.model.index(1, 2)).testFlag(Qt::ItemIsDragEnabled));

    // Indexes of whole rows, out of order, as a selection hands them over.
    const QModelIndexList indexes{table.model.index(2, 3), table.model.index(1, 0),
                                  table.model.index(2, 0), table.model.index(1, 5)};
    const std::unique_ptr<QMimeData> data(table.model.mimeData(indexes));
    QVERIFY(data);

    // The keys come one per row in table order (row 1, then row 2), whatever order and number of
    // cells the index list holds.
    const auto keys = MimeTypes::decode(data.get(), MimeTypes::pmid);
    QVERIFY(keys);
    QCOMPARE(keys->toList(), (QVariantList{QVariantMap{{"ID", "17284678"}, {"type", "pmid"}},
                                           QVariantMap{{"ID", "4"}, {"type", "User"}}}));
    const auto records = MimeTypes::decode(data.get(), MimeTypes::pubmedRecord);
    QVERIFY(records);
    QCOMPARE(records->toList().size(), 2);
    QCOMPARE(records->toList().at(0).toMap(), (QVariantMap{{"PMAuthor", "Smith, J"},
                                                           {"PMTitle", "One"},
                                                           {"PMJournal", "J Test"},
                                                           {"PMVolume", "12"},
                                                           {"PMNumber", "3"},
                                                           {"PMYeaer", "2007"},
                                                           {"PMFilePath", "/papers/17284678.pdf"},
                                                           {"PMID", "17284678"},
                                                           {"PMIDType", "pmid"}}));
    QCOMPARE(records->toList().at(1).toMap().value("PMFilePath").toString(), QString("none"));
    // Only rows with a real PDF path add a file URL; the user article's "none" adds none.
    QCOMPARE(data->urls(), QList<QUrl>{QUrl::fromLocalFile("/papers/17284678.pdf")});
    // For editors, the citation lines of the rows, in table order.
    QVERIFY(data->hasText());
    // Each line is authors, title, journal, volume, number and year joined by ", " and ending in a
    // newline, so the user article's empty fields leave ", , , ".
    QCOMPARE(data->text(), QString("Smith, J, One, J Test, 12, 3, 2007\n"
                                   "Doe, J, Two, , , , \n"));
    // Articles can only be copied out, never moved.
    QCOMPARE(table.model.supportedDragActions(), Qt::DropActions(Qt::CopyAction));
}

void ArticleTableTest::drops_data()
{
    // row -1 with no parent means below the last row. A valid parent means a drop onto that row,
    // which is refused, as are drops without local file URLs.
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("parentRow"); // -1: no parent
    QTest::addColumn<QList<QUrl>>("urls");
    QTest::addColumn<bool>("accepted");
    const QList<QUrl> pdfs{QUrl::fromLocalFile("/in/123.pdf"), QUrl::fromLocalFile("/in/4.pdf")};
    QTest::newRow("between rows") << 1 << -1 << pdfs << true;
    QTest::newRow("above the first row") << 0 << -1 << pdfs << true;
    QTest::newRow("below the last row") << -1 << -1 << pdfs << true;
    QTest::newRow("onto a row") << -1 << 1 << pdfs << false;
    QTest::newRow("no local files") << 1 << -1 << QList<QUrl>{QUrl("https://x.org/1.pdf")} << false;
    QTest::newRow("no files at all") << 1 << -1 << QList<QUrl>{} << false;
}

void ArticleTableTest::drops()
{
    QFETCH(int, row);
    QFETCH(int, parentRow);
    QFETCH(QList<QUrl>, urls);
    QFETCH(bool, accepted);
    Table table(fiveArticles());
    QSignalSpy dropped(&table.model, &ArticleTableModel::filesDropped);

    QMimeData data;
    data.setUrls(urls);
    const QModelIndex parent = parentRow < 0 ? QModelIndex() : table.model.index(parentRow, 0);
    QCOMPARE(table.model.canDropMimeData(&data, Qt::CopyAction, row, -1, parent), accepted);
    QCOMPARE(table.model.dropMimeData(&data, Qt::CopyAction, row, -1, parent), accepted);
    if (accepted)
        QCOMPARE(dropped, QList<QList<QVariant>>{{QStringList({"/in/123.pdf", "/in/4.pdf"})}});
    else
        QVERIFY(dropped.isEmpty());
}

void ArticleTableTest::dropEventsOnViewport_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("middle of a row") << "onto" << false;
    QTest::newRow("edge between two rows") << "between" << true;
    QTest::newRow("empty space below the rows") << "below" << true;
}

void ArticleTableTest::dropEventsOnViewport()
{
    QFETCH(QString, where);
    QFETCH(bool, accepted);
    ShownTable table;
    QSignalSpy dropped(&table.model, &ArticleTableModel::filesDropped);
    // The point is the centre of row 1, one pixel below its top edge, or 40 pixels below the last
    // row.
    const QRect second = table.view.visualRect(table.model.index(1, 2));
    QPoint point = second.center();
    if (where == "between")
        point = QPoint(second.center().x(), second.top() + 1);
    else if (where == "below")
        point = QPoint(second.center().x(),
                       table.view.visualRect(table.model.index(4, 2)).bottom() + 40);

    QMimeData data;
    data.setUrls({QUrl::fromLocalFile("/in/99.pdf")});
    QWidget* viewport = table.view.viewport();
    // Enter, move and drop are sent straight to the viewport in the order a real drag delivers
    // them; the move decides acceptance.
    QDragEnterEvent enter(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &enter);
    QDragMoveEvent move(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &move);
    QCOMPARE(move.isAccepted(), accepted);
    QDropEvent drop(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &drop);
    QCOMPARE(dropped.size(), accepted ? 1 : 0);
}

void ArticleTableTest::fileManagerMoveIsTakenAsCopy_data()
{
    // Each row gives the actions offered, the keys held, the action Qt proposes for them, and
    // whether the drop is taken. With Shift held, Qt proposes a move.
    QTest::addColumn<int>("offered"); // the actions the file manager offers
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("proposed");
    QTest::addColumn<bool>("taken");
    const int copyOrMove = int(Qt::CopyAction | Qt::MoveAction);
    // Regression: the move was answered as a move, and the file manager
    // deleted the user's file.
    QTest::newRow("Shift held: a move proposed")
        << copyOrMove << int(Qt::ShiftModifier) << int(Qt::MoveAction) << true;
    QTest::newRow("a copy proposed")
        << copyOrMove << int(Qt::NoModifier) << int(Qt::CopyAction) << true;
    QTest::newRow("a move only") << int(Qt::MoveAction) << int(Qt::NoModifier)
                                 << int(Qt::MoveAction) << false;
}

void ArticleTableTest::fileManagerMoveIsTakenAsCopy()
{
    QFETCH(int, offered);
    QFETCH(int, modifiers);
    QFETCH(int, proposed);
    QFETCH(bool, taken);
    ShownTable table;
    QSignalSpy dropped(&table.model, &ArticleTableModel::filesDropped);
    const QRect second = table.view.visualRect(table.model.index(1, 2));
    const QPoint between(second.center().x(), second.top() + 1);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile("/in/99.pdf")});
    const auto actions = Qt::DropActions(offered);
    const auto keys = Qt::KeyboardModifiers(modifiers);
    QWidget* viewport = table.view.viewport();

    QDragEnterEvent enter(between, actions, &data, Qt::LeftButton, keys);
    // The proposed action is computed by Qt from the offered actions and modifiers when the event
    // is built.
    QCOMPARE(int(enter.proposedAction()), proposed);
    QCoreApplication::sendEvent(viewport, &enter);
    QDragMoveEvent move(between, actions, &data, Qt::LeftButton, keys);
    QCoreApplication::sendEvent(viewport, &move);
    QCOMPARE(move.isAccepted(), taken);
    QDropEvent drop(between, actions, &data, Qt::LeftButton, keys);
    QCoreApplication::sendEvent(viewport, &drop);

    QCOMPARE(drop.isAccepted(), taken);
    if (taken) {
        // Whenever a copy is offered the view answers with CopyAction, even against a proposed
        // move; with only a move offered the drop is refused.
        QCOMPARE(move.dropAction(), Qt::CopyAction);
        QCOMPARE(drop.dropAction(), Qt::CopyAction); // what the file manager is told
    }
    QCOMPARE(dropped.size(), taken ? 1 : 0);
}

void ArticleTableTest::columnsRoundTrip()
{
    // "Foo" is an unrelated key that saving must keep. The stored MarkWidth of 5 must not be what
    // the mark column shows.
    UserDefaults::standard().setObject(QVariantMap{{"Foo", "kept"}, {"MarkWidth", 5.0}},
                                       "articleViewStatus");
    int markWidth = 0;
    {
        ShownTable table;
        markWidth = table.view.columnWidth(ArticleTableModel::MarkColumn);
        QHeaderView* header = table.view.horizontalHeader();
        // Title is moved to the front and widened to 411; the mark column is widened by 50 before
        // saving.
        header->moveSection(header->visualIndex(ArticleTableModel::TitleColumn), 0);
        table.view.setColumnWidth(ArticleTableModel::TitleColumn, 411);
        table.view.setColumnWidth(ArticleTableModel::MarkColumn, markWidth + 50);
        table.view.saveColumns();
    }
    UserDefaults::resetStandard(); // read back from the file
    const QVariantMap status = UserDefaults::standard().objectForKey("articleViewStatus").toMap();
    QCOMPARE(status.value("Foo").toString(), QString("kept"));
    QCOMPARE(status.value("TitleWidth").toDouble(), 411.0);
    QCOMPARE(status.value("MarkWidth").toDouble(), double(markWidth + 50));
    // The saved order starts with title, followed by the other columns in their layout order.
    QCOMPARE(status.value("columns").toStringList(),
             (QStringList{"title", "mark", "author", "journal", "volume", "year", "pages",
                          "submitDate"}));

    ShownTable again;
    // resizeColumns applies the stored order and widths to the new view.
    again.view.resizeColumns();
    QCOMPARE(identifiersInDisplayOrder(again.view), status.value("columns").toStringList());
    QCOMPARE(again.view.columnWidth(ArticleTableModel::TitleColumn), 411);
    // The title column takes its stored width of 411, while the mark column comes back at its
    // layout width even though markWidth + 50 was saved.
    QCOMPARE(again.view.columnWidth(ArticleTableModel::MarkColumn), markWidth);
}

void ArticleTableTest::columnsRestore_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QStringList>("order");
    // -1 means the column keeps the width the layout gives it, 0 the header's minimum section
    // size.
    QTest::addColumn<int>("authorWidth"); // -1: the layout's, 0: the minimum
    QTest::addColumn<int>("titleWidth");
    const QStringList layout{"mark",   "author", "title", "journal",
                             "volume", "year",   "pages", "submitDate"};
    QTest::newRow("nothing stored") << QVariant() << layout << -1 << -1;
    // "bogus" is skipped; the stored identifiers come first in their stored order, the rest follow
    // in layout order. Author takes the stored 210; title, with no stored width, gets the minimum.
    QTest::newRow("unknown identifier skipped, missing width is the minimum")
        << QVariant(QVariantMap{{"columns", QStringList{"bogus", "title", "mark"}},
                                {"AuthorWidth", 210.0}})
        << QStringList{"title",  "author", "mark",  "journal",
                       "volume", "year",   "pages", "submitDate"}
        << 210 << 0;
}

void ArticleTableTest::columnsRestore()
{
    QFETCH(QVariant, stored);
    QFETCH(QStringList, order);
    QFETCH(int, authorWidth);
    QFETCH(int, titleWidth);
    if (stored.isValid())
        UserDefaults::standard().setObject(stored, "articleViewStatus");
    ShownTable table;
    // Layout widths and the minimum are measured before resizeColumns changes them.
    const int layoutAuthor = table.view.columnWidth(ArticleTableModel::AuthorColumn);
    const int layoutTitle = table.view.columnWidth(ArticleTableModel::TitleColumn);
    const int minimum = table.view.horizontalHeader()->minimumSectionSize();
    table.view.resizeColumns();
    QCOMPARE(identifiersInDisplayOrder(table.view), order);
    // Turns a row's code into a width: 210 stays 210, -1 becomes the layout width, 0 the minimum.
    const auto expected = [&](int wanted, int layoutWidth) {
        return wanted < 0 ? layoutWidth : wanted == 0 ? minimum : wanted;
    };
    QCOMPARE(table.view.columnWidth(ArticleTableModel::AuthorColumn),
             expected(authorWidth, layoutAuthor));
    QCOMPARE(table.view.columnWidth(ArticleTableModel::TitleColumn),
             expected(titleWidth, layoutTitle));
}

void ArticleTableTest::contextMenu_data()
{
    // The leftmost column decides whether a menu opens: it does with Mark or Author leftmost over
    // a row, and not with Title leftmost or below the last row.
    QTest::addColumn<int>("leftmost");
    QTest::addColumn<int>("clickRow"); // -1: below the last row
    QTest::addColumn<bool>("menu");
    using M = ArticleTableModel;
    QTest::newRow("mark leftmost, on a row") << int(M::MarkColumn) << 2 << true;
    QTest::newRow("author leftmost, on a row") << int(M::AuthorColumn) << 3 << true;
    QTest::newRow("title leftmost") << int(M::TitleColumn) << 2 << false;
    QTest::newRow("below the last row") << int(M::MarkColumn) << -1 << false;
}

void ArticleTableTest::contextMenu()
{
    QFETCH(int, leftmost);
    QFETCH(int, clickRow);
    QFETCH(bool, menu);
    ShownTable table;
    QHeaderView* header = table.view.horizontalHeader();
    header->moveSection(header->visualIndex(leftmost), 0);
    // Row 0 is selected first, so a menu opened on another row must move the selection to the row
    // clicked.
    table.view.selectRow(0);

    const QPoint point =
        clickRow >= 0 ? table.view.visualRect(table.model.index(clickRow, 2)).center()
                      : QPoint(10, table.view.visualRect(table.model.index(4, 2)).bottom() + 30);
    // menuForEvent returns a menu the caller owns, or null when no menu belongs there.
    const std::unique_ptr<QMenu> shown(table.view.menuForEvent(point));
    QCOMPARE(bool(shown), menu);
    if (!menu)
        return;
    QCOMPARE(table.view.selectedRow(), clickRow);
    QCOMPARE(shown->title(), QString("context menu"));
    QStringList items, shortcuts;
    for (QAction* action : shown->actions()) {
        items.append(action->isSeparator() ? "-" : action->text());
        shortcuts.append(action->shortcut().toString());
    }
    QCOMPARE(items, (QStringList{"Mark", "Open Info", "Open File", "-", "Browser open Pubmed Site",
                                 "Browser open Journal Site", "-", "Delete"}));
    // The keys shown are those of the commands themselves, which work from
    // anywhere in the window (tst_sourcewindow presses them).
    QCOMPARE(shortcuts,
             (QStringList{"", "Ctrl+I", "Ctrl+O", "", "Ctrl+P", "Ctrl+J", "", "Ctrl+D"}));
    // Plain entries are window-wide shortcuts, so their keys work with the focus anywhere in the
    // window.
    for (QAction* action : shown->actions()) {
        if (!action->isSeparator() && !action->menu())
            QCOMPARE(action->shortcutContext(), Qt::WindowShortcut);
    }
    // The first entry, "Mark", opens a submenu of the four mark commands.
    QMenu* marks = shown->actions().first()->menu();
    QVERIFY(marks);
    QStringList markItems;
    for (QAction* action : marks->actions())
        markItems.append(action->text());
    QCOMPARE(markItems,
             (QStringList{"Mark Read", "Mark Important", "Mark Question", "remove mark"}));
}

// The menu shows the program's commands themselves, not copies of them.
void ArticleTableTest::contextMenuActions()
{
    ShownTable table;
    const std::unique_ptr<QMenu> menu(
        table.view.menuForEvent(table.view.visualRect(table.model.index(1, 1)).center()));
    QVERIFY(menu);
    const auto command = [&](Command which) { return table.commands.action(which); };
    QList<QAction*> items;
    // Separators and submenus become null, so the list compares pointers to the registry's own
    // actions.
    for (QAction* action : menu->actions())
        items.append(action->isSeparator() || action->menu() ? nullptr : action);
    QCOMPARE(items, (QList<QAction*>{
                        nullptr, command(Command::OpenInfo), command(Command::OpenFile), nullptr,
                        command(Command::OpenPubmedSite), command(Command::OpenJournalSite),
                        nullptr, command(Command::DeleteArticle)}));
    QCOMPARE(menu->actions().first()->menu()->actions(),
             (QList<QAction*>{command(Command::MarkRead), command(Command::MarkImportant),
                              command(Command::MarkQuestion), command(Command::RemoveMark)}));

    // Without the commands there is nothing to show.
    ArticleTableView bare;
    // A view given a model but never setCommands opens no menu at all.
    bare.setModel(&table.model);
    QVERIFY(bare.menuForEvent(bare.visualRect(table.model.index(1, 1)).center()) == nullptr);
}

void ArticleTableTest::keys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    // Each row gives the key and modifiers, the row selected before (-1 for none), the action
    // object name or view signal expected, empty for none, and the row selected afterwards.
    QTest::addColumn<int>("selected");  // before; -1 none
    QTest::addColumn<QString>("given"); // the command or signal, or empty
    QTest::addColumn<int>("selectedAfter");
    const int none = Qt::NoModifier;
    const int ctrl = Qt::ControlModifier;
    QTest::newRow("Backspace, selection")
        << int(Qt::Key_Backspace) << none << 2 << "deleteArticle" << 2;
    QTest::newRow("Backspace, no selection") << int(Qt::Key_Backspace) << none << -1 << "" << -1;
    QTest::newRow("Delete, selection") << int(Qt::Key_Delete) << none << 0 << "deleteArticle" << 0;
    QTest::newRow("Delete, no selection") << int(Qt::Key_Delete) << none << -1 << "" << -1;
    QTest::newRow("Return") << int(Qt::Key_Return) << none << 1 << "openInfo" << 1;
    QTest::newRow("Enter, no selection") << int(Qt::Key_Enter) << none << -1 << "openInfo" << -1;
    // Letters mark without Shift or with it; with Ctrl, Alt or Meta held they mark nothing.
    QTest::newRow("i") << int(Qt::Key_I) << none << 1 << "markImportant" << 1;
    QTest::newRow("I") << int(Qt::Key_I) << int(Qt::ShiftModifier) << 1 << "markImportant" << 1;
    QTest::newRow("q") << int(Qt::Key_Q) << none << 1 << "markQuestion" << 1;
    QTest::newRow("r, no selection") << int(Qt::Key_R) << none << -1 << "markRead" << -1;
    QTest::newRow("U") << int(Qt::Key_U) << int(Qt::ShiftModifier) << 3 << "removeMark" << 3;
    // Regression: Ctrl+Q, pressed to quit, marked the article "question".
    QTest::newRow("Ctrl+Q does not mark") << int(Qt::Key_Q) << ctrl << 1 << "" << 1;
    QTest::newRow("Ctrl+R does not mark") << int(Qt::Key_R) << ctrl << 1 << "" << 1;
    QTest::newRow("Alt+I does not mark") << int(Qt::Key_I) << int(Qt::AltModifier) << 1 << "" << 1;
    QTest::newRow("Meta+U does not mark")
        << int(Qt::Key_U) << int(Qt::MetaModifier) << 1 << "" << 1;
    QTest::newRow("Ctrl+Return is no command") << int(Qt::Key_Return) << ctrl << 1 << "" << 1;
    // Moving the selection also emits openDrawerRequested; at an edge, or with no selection,
    // nothing moves and nothing is emitted. Page Down from row 0 reaches row 4 because only five
    // rows exist.
    QTest::newRow("up") << int(Qt::Key_Up) << none << 2 << "openDrawerRequested" << 1;
    QTest::newRow("up on the first row") << int(Qt::Key_Up) << none << 0 << "" << 0;
    QTest::newRow("up, no selection") << int(Qt::Key_Up) << none << -1 << "" << -1;
    QTest::newRow("down") << int(Qt::Key_Down) << none << 3 << "openDrawerRequested" << 4;
    QTest::newRow("down on the last row") << int(Qt::Key_Down) << none << 4 << "" << 4;
    QTest::newRow("down, no selection") << int(Qt::Key_Down) << none << -1 << "" << -1;
    QTest::newRow("home") << int(Qt::Key_Home) << none << 3 << "openDrawerRequested" << 0;
    QTest::newRow("end") << int(Qt::Key_End) << none << 1 << "openDrawerRequested" << 4;
    QTest::newRow("end on the last row") << int(Qt::Key_End) << none << 4 << "" << 4;
    QTest::newRow("page down") << int(Qt::Key_PageDown) << none << 0 << "openDrawerRequested" << 4;
    QTest::newRow("page up") << int(Qt::Key_PageUp) << none << 4 << "openDrawerRequested" << 0;
    // A plain letter key with no mark command neither selects nor emits anything.
    QTest::newRow("type-to-select is off") << int(Qt::Key_A) << none << 0 << "" << 0;
}

void ArticleTableTest::keys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, selected);
    QFETCH(QString, given);
    QFETCH(int, selectedAfter);
    ShownTable table;
    table.selectOnly(selected);

    // Every command, and the table's own signal.
    QList<std::pair<QString, std::shared_ptr<QSignalSpy>>> spies;
    for (Command command : table.commands.commands()) {
        QAction* action = table.commands.action(command);
        spies.append(
            {action->objectName(), std::make_shared<QSignalSpy>(action, &QAction::triggered)});
    }
    spies.append({"openDrawerRequested", std::make_shared<QSignalSpy>(
                                             &table.view, &ArticleTableView::openDrawerRequested)});

    QTest::keyClick(&table.view, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QStringList emitted;
    for (const auto& [name, spy] : spies) {
        if (spy->count() > 0)
            emitted.append(name);
    }
    // Exactly the expected action or signal fired, and no other.
    QCOMPARE(emitted, given.isEmpty() ? QStringList() : QStringList{given});
    QCOMPARE(table.view.selectedRow(), selectedAfter);
    // A key never leaves more than one row selected.
    QCOMPARE(table.view.selectedRows().size(), selectedAfter >= 0 ? 1 : 0);
}

void ArticleTableTest::keysExtendTheSelection_data()
{
    // Each row gives the start row, the keys pressed and the rows selected afterwards.
    QTest::addColumn<int>("from");
    QTest::addColumn<QList<QKeyCombination>>("keys");
    QTest::addColumn<QList<int>>("rows");
    const Qt::KeyboardModifier shift = Qt::ShiftModifier;
    // Shift keys extend from the start row as anchor: from row 1, two Shift+Down select rows 1 to
    // 3; Shift+End from row 2 selects rows 2 to 4.
    QTest::newRow("Shift+Down twice")
        << 1 << QList<QKeyCombination>{shift | Qt::Key_Down, shift | Qt::Key_Down}
        << QList<int>{1, 2, 3};
    QTest::newRow("Shift+Up") << 2 << QList<QKeyCombination>{shift | Qt::Key_Up}
                              << QList<int>{1, 2};
    QTest::newRow("Shift+End") << 2 << QList<QKeyCombination>{shift | Qt::Key_End}
                               << QList<int>{2, 3, 4};
    QTest::newRow("Shift+Home") << 1 << QList<QKeyCombination>{shift | Qt::Key_Home}
                                << QList<int>{0, 1};
    QTest::newRow("Ctrl+A") << 3 << QList<QKeyCombination>{Qt::ControlModifier | Qt::Key_A}
                            << QList<int>{0, 1, 2, 3, 4};
    // A plain move gives up the extended selection again.
    QTest::newRow("Ctrl+A, then Down")
        << 3 << QList<QKeyCombination>{Qt::ControlModifier | Qt::Key_A, Qt::Key_Down}
        << QList<int>{4};
}

void ArticleTableTest::keysExtendTheSelection()
{
    QFETCH(int, from);
    QFETCH(QList<QKeyCombination>, keys);
    QFETCH(QList<int>, rows);
    ShownTable table;
    table.selectOnly(from);
    for (QKeyCombination key : keys)
        QTest::keyClick(&table.view, key.key(), key.keyboardModifiers());
    QCOMPARE(table.view.selectedRows(), rows);
}

void ArticleTableTest::tabMovesTheFocusOn()
{
    // The line edits, the view and the layout are parented to host, which deletes them.
    Table data(fiveArticles());
    CommandRegistry commands;
    QWidget host;
    auto* before = new QLineEdit(&host);
    auto* view = new ArticleTableView(&host);
    auto* after = new QLineEdit(&host);
    auto* layout = new QVBoxLayout(&host);
    layout->addWidget(before);
    layout->addWidget(view);
    layout->addWidget(after);
    view->setModel(&data.model);
    view->setCommands(&commands);
    host.show();
    QVERIFY(QTest::qWaitForWindowActive(&host));
    view->setFocus();
    view->selectRow(1);
    QVERIFY(view->hasFocus());

    // Tab and Backtab leave the table for the neighbouring widgets instead of moving between
    // cells, and the selected row stays 1.
    QTest::keyClick(view, Qt::Key_Tab);
    QVERIFY(after->hasFocus());
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Backtab, Qt::ShiftModifier);
    QVERIFY(before->hasFocus());
    QCOMPARE(view->selectedRow(), 1);
}

// Regression: the Menu key opened the menu under the pointer, for the row
// under the pointer.
void ArticleTableTest::menuKeyOpensTheMenuAtTheCurrentRow()
{
    ShownTable table;
    table.view.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&table.view));
    table.selectOnly(1);
    const QRect rowOne = table.view.visualRect(table.model.index(1, 0));
    // The pointer is parked over row 4, so a menu placed at the pointer would land outside row 1.
    QCursor::setPos(table.view.viewport()->mapToGlobal(
        table.view.visualRect(table.model.index(4, 2)).center()));

    const OpenedMenu opened = menuOpenedBy([&] { QTest::keyClick(&table.view, Qt::Key_Menu); });

    QVERIFY(!opened.items.isEmpty());
    // Index 0 is the "Mark" submenu, so index 1 must be the registry's Open Info action.
    QCOMPARE(opened.items.value(1), table.commands.action(Command::OpenInfo));
    const QPoint rowTop = table.view.viewport()->mapToGlobal(rowOne.topLeft());
    const QPoint rowBottom = table.view.viewport()->mapToGlobal(rowOne.bottomLeft());
    // The menu's top must fall inside row 1's vertical span, with one pixel of slack below.
    QVERIFY2(opened.at.y() >= rowTop.y() && opened.at.y() <= rowBottom.y() + 1,
             qPrintable(QString("menu at y %1, row from %2 to %3")
                            .arg(opened.at.y())
                            .arg(rowTop.y())
                            .arg(rowBottom.y())));
    QCOMPARE(table.view.selectedRows(), QList<int>{1});

    // With several rows selected the menu leaves them selected, so that its
    // commands act on all of them.
    table.view.selectionModel()->select(table.model.index(3, 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QVERIFY(!menuOpenedBy([&] { QTest::keyClick(&table.view, Qt::Key_Menu); }).items.isEmpty());
    QCOMPARE(table.view.selectedRows(), (QList<int>{1, 3}));
    // A right click on a row outside the selection selects only that row.
    const std::unique_ptr<QMenu> menu(
        table.view.menuForEvent(table.view.visualRect(table.model.index(4, 2)).center()));
    QVERIFY(menu);
    QCOMPARE(table.view.selectedRows(), QList<int>{4});
}

// Ctrl-clicks select several articles to drag together; the row actions other
// than the marks and Delete take the row clicked last.
void ArticleTableTest::severalRowsSelectedByClicks()
{
    ShownTable table;
    const auto clickRow = [&](int row, Qt::KeyboardModifiers modifiers) {
        const QRect cell =
            table.view.visualRect(table.model.index(row, ArticleTableModel::TitleColumn));
        QTest::mouseClick(table.view.viewport(), Qt::LeftButton, modifiers, cell.center());
    };
    // A plain click on row 3, then a Ctrl-click on row 1, select both; selectedRow reports the row
    // clicked last.
    clickRow(3, Qt::NoModifier);
    clickRow(1, Qt::ControlModifier);

    const QModelIndexList selected = table.view.selectionModel()->selectedRows();
    QCOMPARE(selected.size(), 2);
    QCOMPARE(table.view.selectedRow(), 1);
    std::unique_ptr<QMimeData> data(
        table.model.mimeData(table.view.selectionModel()->selectedIndexes()));
    QVERIFY(data);
    const auto keys = MimeTypes::decode(data.get(), MimeTypes::pmid);
    QVERIFY(keys);
    QCOMPARE(keys->toList().size(), 2);
    // The keys follow table order, row 1 before row 3, not the order of the clicks.
    QCOMPARE(ArticleKey::fromVariant(keys->toList().at(0))->ID, table.model.record(1).ID);
    QCOMPARE(ArticleKey::fromVariant(keys->toList().at(1))->ID, table.model.record(3).ID);
}

QTEST_MAIN(ArticleTableTest)
#include "tst_articletable.moc"
