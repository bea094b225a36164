// The source list: its model over a real library and favorites file, and the
// view driven with real keys, clicks, menus and drops.
#include "ArticleKeys.h"
#include "ScriptedPanels.h"
#include "TempHome.h"

#include "commands/CommandRegistry.h"
#include "library/FavoriteFile.h"
#include "library/MimeTypes.h"
#include "library/MyFavorite.h"
#include "library/PMIDLibrary.h"
#include "platform/UserDefaults.h"
#include "window/Icons.h"
#include "window/SourceListModel.h"
#include "window/SourceTableView.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDragMoveEvent>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace {

// A fresh home with a real library and three favorites lists "A", "B", "C"
// (rows 2, 3, 4).
struct Fixture
{
    // The defaults are written before the library and favorites are made, so the objects built
    // after them see this preference directory and this font. The font test below expects DejaVu
    // Sans at 13 points on every row. The three lists land in favorite.dat here, which is why
    // namesOnDisk already reads A, B, C before any write in the tests.
    Fixture()
    {
        preferenceDir = home.defaultPreferenceDir();
        QDir().mkpath(preferenceDir);
        UserDefaults& defaults = UserDefaults::standard();
        defaults.setObject(preferenceDir, "preferenceDir");
        defaults.setObject(QString("DejaVu Sans"), "fontType");
        defaults.setFloat(13.0, "fontSize");
        library = std::make_unique<PMIDLibrary>();
        favorite = std::make_unique<MyFavorite>();
        favorite->setLibrary(library.get());
        for (const char* name : {"A", "B", "C"})
            favorite->addNewFavorite(name);
        model = std::make_unique<SourceListModel>(library.get(), favorite.get());
        // The tester checks the model's consistency on every change it signals and reports through
        // QtTest, so a badly formed insert, remove or dataChanged during a reload or drop fails
        // the running test.
        tester = std::make_unique<QAbstractItemModelTester>(
            model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    }

    // Reads favorite.dat afresh on each call, so it shows what was really written, not what is in
    // memory. A missing or unreadable file gives an empty list, which makes a comparison against
    // the expected names fail instead of crashing.
    QStringList namesOnDisk() const
    {
        const auto record = FavoriteFile::readFile(preferenceDir + "/favorite.dat");
        QStringList names;
        for (const FavoriteList& list : record ? record->favoriteList : QList<FavoriteList>())
            names.append(list.name);
        return names;
    }
    // The display text of every row in order. Rows 0 and 1 are the library and PubMed search, then
    // one row per favorites list.
    QStringList rowTexts() const
    {
        QStringList texts;
        for (int row = 0; row < model->rowCount(); ++row)
            texts.append(model->index(row).data().toString());
        return texts;
    }

    // Members are destroyed in reverse order: the tester, then the model, then the favorites and
    // library, and the temporary home last. The model is given raw pointers from library.get() and
    // favorite.get(), so it goes before them.
    TempHome home;
    ScriptedPanelsScope panels;
    QString preferenceDir;
    std::unique_ptr<PMIDLibrary> library;
    std::unique_ptr<MyFavorite> favorite;
    std::unique_ptr<SourceListModel> model;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

// Counts the keys that reach the list's parent.
class Host : public QWidget
{
public:
    int keysPassedOn = 0;

protected:
    // The event is ignored so it would travel further up. The keys test expects the count to stay
    // 0, meaning the view itself consumed every key it was sent, letters included.
    void keyPressEvent(QKeyEvent* event) override
    {
        ++keysPassedOn;
        event->ignore();
    }
};

// The model shown in a real view, in a window.
struct ViewFixture : Fixture
{
    // The view is a child of host, which deletes it. Host is declared after commands and destroyed
    // before every Fixture member, so the view never outlives the commands or the model.
    ViewFixture()
    {
        view = new SourceTableView(&host);
        view->setModel(model.get());
        view->setCommands(&commands);
        host.resize(300, 400);
        view->resize(300, 400);
        host.show();
        // visualRect, mouse clicks and drop positions only mean something once the window is shown
        // and laid out. Without this wait the row rectangles could be empty.
        if (!QTest::qWaitForWindowExposed(&host))
            qFatal("window not exposed");
    }
    // In viewport coordinates, as visualRect returns them. The clicks and menu points are
    // therefore sent to the view's viewport, not the view.
    QPoint centreOf(int row) const { return view->visualRect(model->index(row)).center(); }

    // The keys of commands that work in the list (F2) need it focused in
    // the active window.
    void focus()
    {
        host.activateWindow();
        if (!QTest::qWaitForWindowActive(&host))
            qFatal("window not active");
        view->setFocus();
    }

    CommandRegistry commands;
    Host host;
    SourceTableView* view = nullptr;
};

// MimeTypes::encode is given a list of variants, so each article key is turned into its variant
// form first.
QVariantList keyVariants(const QStringList& ids)
{
    QVariantList list;
    for (const ArticleKey& key : pmidKeys(ids))
        list.append(key.toVariant());
    return list;
}

// The payloads the list may be offered, by name.
std::unique_ptr<QMimeData> payload(const QString& kind)
{
    // An unknown kind gives an empty QMimeData, which no drop should accept.
    auto data = std::make_unique<QMimeData>();
    if (kind.startsWith("row ")) {
        // "row 4" becomes 4 through mid(4), stored as a qint64 under the original-row type. This
        // is the same form the model's own mimeData writes for a dragged row, as dragOfOneRowOnly
        // decodes it.
        data->setData(MimeTypes::originalRow, MimeTypes::encode(qint64(kind.mid(4).toInt())));
    } else if (kind == "pmid") {
        data->setData(MimeTypes::pmid, MimeTypes::encode(keyVariants({"11", "12"})));
    } else if (kind == "pmid garbage") {
        // Raw bytes written without MimeTypes::encode, so decoding them fails.
        data->setData(MimeTypes::pmid, "not a property list");
    } else if (kind == "files") {
        data->setUrls({QUrl::fromLocalFile("/tmp/1.pdf"), QUrl::fromLocalFile("/tmp/2.pdf")});
    } else if (kind == "web address") {
        // A remote address, not a local file. The drop tests expect it refused even onto the
        // library.
        data->setUrls({QUrl("https://example.org/1.pdf")});
    } else if (kind == "PubMed results") {
        data->setData(MimeTypes::pubmedArticle, MimeTypes::encode(QStringList{"31", "32"}));
    } else if (kind == "article drag") { // as the article list writes it
        data->setData(MimeTypes::pmid, MimeTypes::encode(keyVariants({"11"})));
        // Carries both article keys and a file URL, so the tests can see which of the two the
        // model acts on.
        data->setUrls({QUrl::fromLocalFile("/tmp/11.pdf")});
    } else if (kind == "text") {
        data->setText("11");
    }
    return data;
}

// Qt's drop positions for "onto row R" and "above row R" (R = rowCount:
// below the last row).
void dropPosition(const QString& where, int R, int rowCount, int* row, QModelIndex* parent,
                  const QAbstractItemModel& model)
{
    // "on" gives row -1 with the target row as parent, as Qt reports a drop onto an item.
    // "viewport" gives row -1 with no parent. "above" gives row R with no parent, except that R
    // equal to the row count becomes -1. Example: above 5 with 5 rows gives row -1 and no parent,
    // the same as a drop on the empty area below the rows.
    if (where == "on") {
        *row = -1;
        *parent = model.index(R, 0);
    } else if (where == "viewport") {
        *row = -1;
        *parent = QModelIndex();
    } else {
        *row = R == rowCount ? -1 : R;
        *parent = QModelIndex();
    }
}

} // namespace

class TestSourceList : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before every test function. Any warning matching this text fails the test, which
    // catches two actions bound to the same key.
    void init() { QTest::failOnWarning(QRegularExpression("Ambiguous shortcut overload")); }
    void rowsOfLibraryPubMedAndLists();
    void renameInPlace_data();
    void renameInPlace();
    void dragOfOneRowOnly();
    void validateDrop_data();
    void validateDrop();
    void reorderLists_data();
    void reorderLists();
    void articlesDroppedOnAList();
    void filesAndPubMedResultsHandedOn_data();
    void filesAndPubMedResultsHandedOn();
    void keys_data();
    void keys();
    void clickOpensProgramSelectionDoesNot();
    void contextMenu_data();
    void contextMenu();
    void menuKeyOpensTheMenuAtTheSelectedRow_data();
    void menuKeyOpensTheMenuAtTheSelectedRow();
    void renameEndsWithReturn();
    void dropEventsOnTheView_data();
    void dropEventsOnTheView();
    void rowHeightFollowsFontSize_data();
    void rowHeightFollowsFontSize();
    void emptySelectionFallsBackToTheLibrary_data();
    void emptySelectionFallsBackToTheLibrary();
    void fontIsReadOnceUntilUpdateStyle();
    void reloadKeepsSelection_data();
    void reloadKeepsSelection();
};

void TestSourceList::rowsOfLibraryPubMedAndLists()
{
    Fixture f;
    // Five sources: the library, PubMed search and the three lists.
    QCOMPARE(f.model->numberOfSources(), 5);
    QCOMPARE(f.rowTexts(), QStringList({"Library", "PubMed Search", "A", "B", "C"}));
    const QStringList icons{"library", "pubmedSearch", "favorite", "favorite", "favorite"};
    for (int row = 0; row < 5; ++row) {
        const QModelIndex index = f.model->index(row);
        const auto icon = index.data(Qt::DecorationRole).value<QIcon>();
        QVERIFY(!icon.isNull());
        // The same cache key means the row shows the icon Icons::named gives for that name, not
        // merely an icon of the same look.
        QCOMPARE(icon.cacheKey(), Icons::named(icons[row]).cacheKey());
        const auto font = index.data(Qt::FontRole).value<QFont>();
        QCOMPARE(font.family(), QString("DejaVu Sans"));
        QCOMPARE(font.pointSizeF(), 13.0);
        // Only the favorites rows, 2 and up, may be renamed. Every row can still be dragged.
        QCOMPARE(bool(f.model->flags(index) & Qt::ItemIsEditable), row >= 2);
        QVERIFY(f.model->flags(index) & Qt::ItemIsDragEnabled);
    }
    f.favorite->addNewFavorite("D");
    // After the reload the model picks up the list added to the favorites, giving 6 rows.
    f.model->reload();
    QCOMPARE(f.model->rowCount(), 6);
}

void TestSourceList::renameInPlace_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("library") << 0 << false
                             << QStringList{"Library", "PubMed Search", "A", "B", "C"};
    QTest::newRow("PubMed search")
        << 1 << false << QStringList{"Library", "PubMed Search", "A", "B", "C"};
    QTest::newRow("favorites list")
        << 3 << true << QStringList{"Library", "PubMed Search", "A", "New", "C"};
}

void TestSourceList::renameInPlace()
{
    QFETCH(int, row);
    QFETCH(bool, taken);
    QFETCH(QStringList, texts);
    Fixture f;
    // setData answers whether it took the name. The library and PubMed rows refuse it and keep
    // their texts.
    QCOMPARE(f.model->setData(f.model->index(row), "New"), taken);
    QCOMPARE(f.rowTexts(), texts);
    // The file learns the name with the next favorites write.
    QCOMPARE(f.namesOnDisk(), QStringList({"A", "B", "C"}));
    // texts.mid(2) drops the library and PubMed rows, leaving the list names in file order.
    f.favorite->writeToFile();
    QCOMPARE(f.namesOnDisk(), texts.mid(2));
}

void TestSourceList::dragOfOneRowOnly()
{
    Fixture f;
    // One row dragged encodes its own row number, here 3.
    std::unique_ptr<QMimeData> one(f.model->mimeData({f.model->index(3)}));
    QVERIFY(one);
    QCOMPARE(MimeTypes::decode(one.get(), MimeTypes::originalRow).value_or(QVariant()).toInt(), 3);
    // Two rows yield no payload at all, so only a single list can be dragged.
    std::unique_ptr<QMimeData> two(f.model->mimeData({f.model->index(2), f.model->index(3)}));
    QVERIFY(!two);
    // Copy is the only drag action, which is why validateDrop expects every MoveAction drop to be
    // refused.
    QCOMPARE(f.model->supportedDragActions(), Qt::CopyAction);
}

void TestSourceList::validateDrop_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("where"); // "on", "above" a row, or "viewport" (below the rows)
    QTest::addColumn<int>("R");
    QTest::addColumn<bool>("accepted");
    // Reordering: only above a favorites row, only lists move.
    QTest::newRow("list above first list") << "row 4"
                                           << "above" << 2 << true;
    // Dropping a list above its own row is accepted; reorderLists shows it leaves the order as it
    // was.
    QTest::newRow("list above its own row") << "row 3"
                                            << "above" << 3 << true;
    QTest::newRow("list below the last") << "row 2"
                                         << "above" << 5 << true;
    QTest::newRow("list onto the empty area") << "row 2"
                                              << "viewport" << 5 << true;
    QTest::newRow("list onto a list") << "row 3"
                                      << "on" << 2 << false;
    QTest::newRow("list above PubMed") << "row 3"
                                       << "above" << 1 << false;
    QTest::newRow("list above library") << "row 3"
                                        << "above" << 0 << false;
    QTest::newRow("PubMed row moved") << "row 1"
                                      << "above" << 3 << false;
    QTest::newRow("library row moved") << "row 0"
                                       << "above" << 3 << false;
    // Row 9 names no source, so the payload is refused even though the position is valid.
    QTest::newRow("row past the lists") << "row 9"
                                        << "above" << 3 << false;
    // Articles: onto a list only.
    QTest::newRow("articles onto a list") << "pmid"
                                          << "on" << 2 << true;
    QTest::newRow("articles above a list") << "pmid"
                                           << "above" << 3 << false;
    QTest::newRow("articles onto library") << "pmid"
                                           << "on" << 0 << false;
    QTest::newRow("articles onto PubMed") << "pmid"
                                          << "on" << 1 << false;
    QTest::newRow("unreadable articles") << "pmid garbage"
                                         << "on" << 2 << false;
    QTest::newRow("article drag onto library") << "article drag"
                                               << "on" << 0 << true;
    // Files and PubMed results: onto the library or a list, never PubMed.
    QTest::newRow("files onto library") << "files"
                                        << "on" << 0 << true;
    QTest::newRow("files onto a list") << "files"
                                       << "on" << 4 << true;
    QTest::newRow("files onto PubMed") << "files"
                                       << "on" << 1 << false;
    QTest::newRow("files above a list") << "files"
                                        << "above" << 3 << false;
    QTest::newRow("web address onto library") << "web address"
                                              << "on" << 0 << false;
    QTest::newRow("results onto library") << "PubMed results"
                                          << "on" << 0 << true;
    QTest::newRow("results onto a list") << "PubMed results"
                                         << "on" << 3 << true;
    QTest::newRow("results onto PubMed") << "PubMed results"
                                         << "on" << 1 << false;
    QTest::newRow("results below the rows") << "PubMed results"
                                            << "viewport" << 5 << false;
    QTest::newRow("plain text") << "text"
                                << "on" << 0 << false;
}

void TestSourceList::validateDrop()
{
    QFETCH(QString, kind);
    QFETCH(QString, where);
    QFETCH(int, R);
    QFETCH(bool, accepted);
    Fixture f;
    const auto data = payload(kind);
    int row = 0;
    QModelIndex parent;
    // Turns the case's position into the row and parent Qt would pass for such a drop.
    dropPosition(where, R, f.model->rowCount(), &row, &parent, *f.model);
    QCOMPARE(f.model->canDropMimeData(data.get(), Qt::CopyAction, row, 0, parent), accepted);
    // Whatever the payload or position, a move is refused.
    QVERIFY(!f.model->canDropMimeData(data.get(), Qt::MoveAction, row, 0, parent));
    // A refused drop changes nothing when it arrives all the same.
    if (!accepted) {
        // The refused payload is dropped anyway to prove dropMimeData checks it again itself. It
        // must return false, leave the file and list A untouched and emit neither signal.
        QSignalSpy shown(f.model.get(), &SourceListModel::favoriteShown);
        QSignalSpy files(f.model.get(), &SourceListModel::filesDropped);
        QVERIFY(!f.model->dropMimeData(data.get(), Qt::CopyAction, row, 0, parent));
        QCOMPARE(f.namesOnDisk(), QStringList({"A", "B", "C"}));
        QVERIFY(f.favorite->aFavoriteAtIndex(0)->list.isEmpty());
        QVERIFY(shown.isEmpty() && files.isEmpty());
    }
}

void TestSourceList::reorderLists_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("above");
    QTest::addColumn<QStringList>("order");
    QTest::newRow("4 above 2: first") << 4 << 2 << QStringList{"C", "A", "B"};
    QTest::newRow("2 above 5: last") << 2 << 5 << QStringList{"B", "C", "A"};
    QTest::newRow("3 above 3: unchanged") << 3 << 3 << QStringList{"A", "B", "C"};
    QTest::newRow("3 above 4: unchanged") << 3 << 4 << QStringList{"A", "B", "C"};
    QTest::newRow("4 above 3") << 4 << 3 << QStringList{"A", "C", "B"};
    QTest::newRow("2 above 4") << 2 << 4 << QStringList{"B", "A", "C"};
}

void TestSourceList::reorderLists()
{
    QFETCH(int, from);
    QFETCH(int, above);
    QFETCH(QStringList, order);
    Fixture f;
    // Row from holds favorites index from - 2; giving that list article 7 lets the test see the
    // articles travel with it.
    f.favorite->addArticle(pmidKeys({"7"}), from - 2);
    std::unique_ptr<QMimeData> drag(f.model->mimeData({f.model->index(from)}));
    // A position past the last row is passed as -1, as Qt does. Example: above 5 with 5 rows gives
    // -1, a move to the end.
    const int row = above == f.model->rowCount() ? -1 : above;

    QVERIFY(f.model->canDropMimeData(drag.get(), Qt::CopyAction, row, 0, QModelIndex()));
    QVERIFY(f.model->dropMimeData(drag.get(), Qt::CopyAction, row, 0, QModelIndex()));

    QCOMPARE(f.namesOnDisk(), order);
    QCOMPARE(f.rowTexts().mid(2), order);
    // The list moved with its articles.
    const qsizetype at = order.indexOf(QString(QChar('A' + from - 2)));
    QCOMPARE(f.favorite->aFavoriteAtIndex(int(at))->list, pmidKeys({"7"}));
}

void TestSourceList::articlesDroppedOnAList()
{
    Fixture f;
    QSignalSpy shown(f.model.get(), &SourceListModel::favoriteShown);
    const QModelIndex onto = f.model->index(3);
    // The second drop repeats 11 and 12 and adds 13. The result 11, 12, 13 shows the repeats are
    // not added twice and the new key is appended after the existing ones, not in the order
    // dropped.
    for (const QStringList& ids : {QStringList{"11", "12"}, QStringList{"12", "13", "11"}}) {
        QMimeData data;
        data.setData(MimeTypes::pmid, MimeTypes::encode(keyVariants(ids)));
        QVERIFY(f.model->canDropMimeData(&data, Qt::CopyAction, -1, -1, onto));
        QVERIFY(f.model->dropMimeData(&data, Qt::CopyAction, -1, -1, onto));
    }
    QCOMPARE(f.favorite->aFavoriteAtIndex(1)->list, pmidKeys({"11", "12", "13"}));
    QVERIFY(f.favorite->aFavoriteAtIndex(0)->list.isEmpty());
    // Unlike a rename, an article drop reaches the file straight away.
    const auto record = FavoriteFile::readFile(f.preferenceDir + "/favorite.dat");
    QVERIFY(record);
    QCOMPARE(record->favoriteList.value(1).list, pmidKeys({"11", "12", "13"}));
    QCOMPARE(shown.size(), 2);
    // Each drop emits favoriteShown once, with the row dropped onto, here 3.
    QCOMPARE(shown.last().first().toInt(), 3);
}

void TestSourceList::filesAndPubMedResultsHandedOn_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("R");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("pmids");
    const QStringList pdfs{"/tmp/1.pdf", "/tmp/2.pdf"};
    QTest::newRow("files onto library") << "files" << 0 << pdfs << QStringList();
    QTest::newRow("files onto a list") << "files" << 3 << pdfs << QStringList();
    QTest::newRow("results onto a list")
        << "PubMed results" << 4 << QStringList() << QStringList{"31", "32"};
    // Article keys come first: the library holds them already.
    QTest::newRow("article drag onto library")
        << "article drag" << 0 << QStringList() << QStringList();
}

void TestSourceList::filesAndPubMedResultsHandedOn()
{
    QFETCH(QString, kind);
    QFETCH(int, R);
    QFETCH(QStringList, files);
    QFETCH(QStringList, pmids);
    Fixture f;
    QSignalSpy filesSpy(f.model.get(), &SourceListModel::filesDropped);
    QSignalSpy pmidsSpy(f.model.get(), &SourceListModel::pubmedArticlesDropped);
    const auto data = payload(kind);
    // Each payload is dropped onto row R (row -1, parent index R), the way an "on" drop arrives.
    QVERIFY(f.model->dropMimeData(data.get(), Qt::CopyAction, -1, -1, f.model->index(R)));
    QCOMPARE(filesSpy.size(), files.isEmpty() ? 0 : 1);
    QCOMPARE(pmidsSpy.size(), pmids.isEmpty() ? 0 : 1);
    // The signal carries the local file paths and the row they were dropped on.
    if (!files.isEmpty())
        QCOMPARE(filesSpy.first(), QVariantList({files, R}));
    if (!pmids.isEmpty())
        QCOMPARE(pmidsSpy.first(), QVariantList({pmids, R}));
    // Neither files nor PubMed results are added to any list here; the model only hands them on
    // through its signals.
    for (int i = 0; i < 3; ++i)
        QVERIFY(f.favorite->aFavoriteAtIndex(i)->list.isEmpty());
}

void TestSourceList::keys_data()
{
    // start is the row selected first (-1 for none), after the row selected after the key, opened
    // the number of open requests the key causes.
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("after");
    QTest::addColumn<int>("opened");
    QTest::addColumn<QString>("command"); // the command given, or empty
    QTest::newRow("up on library") << 0 << int(Qt::Key_Up) << 0 << 0 << "";
    QTest::newRow("down on last") << 4 << int(Qt::Key_Down) << 4 << 0 << "";
    QTest::newRow("up") << 3 << int(Qt::Key_Up) << 2 << 1 << "";
    QTest::newRow("down") << 1 << int(Qt::Key_Down) << 2 << 1 << "";
    // Selecting no row selects the library.
    QTest::newRow("up, no row asked for") << -1 << int(Qt::Key_Up) << 0 << 0 << "";
    QTest::newRow("down, no row asked for") << -1 << int(Qt::Key_Down) << 1 << 1 << "";
    QTest::newRow("backspace on a list")
        << 3 << int(Qt::Key_Backspace) << 3 << 0 << "removeFavorite";
    QTest::newRow("delete on a list") << 2 << int(Qt::Key_Delete) << 2 << 0 << "removeFavorite";
    QTest::newRow("backspace on PubMed") << 1 << int(Qt::Key_Backspace) << 1 << 0 << "";
    QTest::newRow("delete on library") << 0 << int(Qt::Key_Delete) << 0 << 0 << "";
    QTest::newRow("letter: no type-to-select") << 2 << int(Qt::Key_C) << 2 << 0 << "";
    QTest::newRow("end") << 2 << int(Qt::Key_End) << 4 << 1 << "";
    QTest::newRow("end on the last row") << 4 << int(Qt::Key_End) << 4 << 0 << "";
    QTest::newRow("home") << 3 << int(Qt::Key_Home) << 0 << 1 << "";
    QTest::newRow("page down") << 2 << int(Qt::Key_PageDown) << 4 << 1 << "";
    QTest::newRow("page up") << 4 << int(Qt::Key_PageUp) << 0 << 1 << "";
    QTest::newRow("return does not edit") << 3 << int(Qt::Key_Return) << 3 << 0 << "";
    // Regression: F2 did nothing.
    QTest::newRow("F2 renames") << 3 << int(Qt::Key_F2) << 3 << 0 << "editFavoriteName";
}

void TestSourceList::keys()
{
    QFETCH(int, start);
    QFETCH(int, key);
    QFETCH(int, after);
    QFETCH(int, opened);
    QFETCH(QString, command);
    ViewFixture f;
    f.focus();
    f.view->setCurrentRow(start);
    QSignalSpy openSpy(f.view, &SourceTableView::openSourceRequested);
    QStringList given;
    // Records the object name of every registry action that fires, so the test sees which command,
    // if any, the key reached.
    for (Command each : f.commands.commands()) {
        QAction* action = f.commands.action(each);
        QObject::connect(action, &QAction::triggered, f.view,
                         [&given, action] { given.append(action->objectName()); });
    }

    QTest::keyClick(f.view, Qt::Key(key));

    // Example: "end" from row 2 goes to row 4 and asks once to open it. On row 4 it stays and asks
    // nothing, so only a real move opens a source.
    QCOMPARE(f.view->currentRow(), after);
    QCOMPARE(openSpy.size(), opened);
    QCOMPARE(given, command.isEmpty() ? QStringList() : QStringList{command});
    QVERIFY(!f.view->isEditing()); // the command edits; nothing here carries it out
    // No key reaches the host, so even keys the view does nothing with, such as a letter, stop at
    // the view.
    QCOMPARE(f.host.keysPassedOn, 0);
}

void TestSourceList::clickOpensProgramSelectionDoesNot()
{
    ViewFixture f;
    QSignalSpy openSpy(f.view, &SourceTableView::openSourceRequested);
    // Selecting a row from code does not request opening it.
    f.view->setCurrentRow(2);
    QCOMPARE(f.view->currentRow(), 2);
    QCOMPARE(openSpy.size(), 0);

    // A click by the user selects row 4 and asks once to open it.
    QTest::mouseClick(f.view->viewport(), Qt::LeftButton, {}, f.centreOf(4));
    QCOMPARE(f.view->currentRow(), 4);
    QCOMPARE(openSpy.size(), 1);
}

void TestSourceList::contextMenu_data()
{
    QTest::addColumn<int>("row"); // -1: below the last row
    QTest::addColumn<int>("selected");
    QTest::addColumn<bool>("menu");
    QTest::newRow("library") << 0 << 0 << false;
    QTest::newRow("PubMed search") << 1 << 1 << false;
    QTest::newRow("favorites list") << 3 << 3 << true;
    QTest::newRow("below the rows") << -1 << 2 << false;
}

void TestSourceList::contextMenu()
{
    QFETCH(int, row);
    QFETCH(int, selected);
    QFETCH(bool, menu);
    ViewFixture f;
    f.view->setCurrentRow(2);
    QSignalSpy openSpy(f.view, &SourceTableView::openSourceRequested);
    // For -1 the point is 10 pixels in and 5 above the bottom of a 400-pixel view, well below the
    // fifth row.
    const QPoint at = row >= 0 ? f.centreOf(row) : QPoint(10, f.view->viewport()->height() - 5);

    // Asks the view for the menu it would show at that point. As the checks below show, it selects
    // the row under the point first, and gives null where no menu belongs.
    QMenu* shown = f.view->menuForEvent(at);

    // A point below the rows leaves the earlier selection, row 2, as it was.
    QCOMPARE(f.view->currentRow(), selected);
    QCOMPARE(openSpy.size(), 0);
    QCOMPARE(shown != nullptr, menu);
    if (!shown)
        return;
    QCOMPARE(shown->title(), QString("context menu"));
    QStringList items, shortcuts;
    for (QAction* action : shown->actions()) {
        items.append(action->isSeparator() ? "-" : action->text());
        shortcuts.append(action->shortcut().toString());
    }
    QCOMPARE(items, QStringList({"Show Information", "-", "Rename", "Delete"}));
    // Only Rename carries a key, F2. The separator and the other items have none.
    QCOMPARE(shortcuts, QStringList({"", "", "F2", ""}));
    // The program's commands themselves.
    QCOMPARE(shown->actions().value(0), f.commands.action(Command::FavoriteInfo));
    QCOMPARE(shown->actions().value(2), f.commands.action(Command::RenameFavorite));
    QCOMPARE(shown->actions().value(3), f.commands.action(Command::DeleteFavorite));
}

// Regression: the Menu key opened the menu under the pointer, for the row
// under the pointer.
void TestSourceList::menuKeyOpensTheMenuAtTheSelectedRow_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("menu");
    QTest::newRow("favorites list") << 3 << true;
    QTest::newRow("library") << 0 << false;
    QTest::newRow("no row asked for: the library") << -1 << false;
}

void TestSourceList::menuKeyOpensTheMenuAtTheSelectedRow()
{
    QFETCH(int, row);
    QFETCH(bool, menu);
    ViewFixture f;
    f.focus();
    f.view->setCurrentRow(row);
    // The pointer is put over row 1, so a menu opened at the pointer would land on the wrong row
    // and be caught by the position check.
    QCursor::setPos(f.view->viewport()->mapToGlobal(f.centreOf(1)));
    QSignalSpy openSpy(f.view, &SourceTableView::openSourceRequested);

    QPoint at;
    // A zero-length single-shot timer fires on the first pass of the event loop. If the Menu key
    // opens a popup with its own loop, the timer runs inside it, records where the popup stands
    // and closes it, so keyClick returns.
    QTimer closer;
    closer.setSingleShot(true);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            at = popup->pos();
            popup->close();
        }
    });
    closer.start(0);
    QTest::keyClick(f.view, Qt::Key_Menu);
    // Lets the timer fire when no menu was opened, so it does not stay pending past the test.
    QCoreApplication::processEvents();

    QCOMPARE(!at.isNull(), menu);
    // With no row asked for the library is selected, so -1 gives 0.
    QCOMPARE(f.view->currentRow(), qMax(row, 0));
    QCOMPARE(openSpy.size(), 0);
    if (menu) {
        const QRect rect = f.view->visualRect(f.model->index(row));
        const int top = f.view->viewport()->mapToGlobal(rect.topLeft()).y();
        const int bottom = f.view->viewport()->mapToGlobal(rect.bottomLeft()).y();
        // bottomLeft of a QRect is at top + height - 1, so the extra pixel allows a menu placed
        // right at the row's lower edge.
        QVERIFY(at.y() >= top && at.y() <= bottom + 1);
    }
}

void TestSourceList::renameEndsWithReturn()
{
    ViewFixture f;
    f.host.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f.host));
    f.view->setCurrentRow(3);
    // Opens the in-place editor, a QLineEdit placed in the viewport.
    f.view->edit(f.model->index(3));
    auto* editor = f.view->viewport()->findChild<QLineEdit*>();
    QVERIFY(editor);
    QCOMPARE(editor->selectedText(), QString("B")); // all of it, ready to be typed over

    QTest::keyClicks(editor, "Reading");
    QTest::keyClick(editor, Qt::Key_Return);

    QCOMPARE(f.model->index(3).data().toString(), QString("Reading"));
    QVERIFY(!f.view->isEditing());
    QCOMPARE(f.view->currentRow(), 3);
    QVERIFY(f.view->hasFocus());
    // The editor is not gone at once after Return, so the check is retried while events are
    // processed.
    QTRY_VERIFY(f.view->viewport()->findChild<QLineEdit*>() == nullptr);

    // The library and PubMed rows cannot be edited.
    for (int row : {0, 1}) {
        // The view warns with this text when an index cannot be edited. It is expected here so it
        // does not count against the test.
        QTest::ignoreMessage(QtWarningMsg, "edit: editing failed");
        f.view->edit(f.model->index(row));
        QVERIFY(!f.view->isEditing());
    }
}

void TestSourceList::dropEventsOnTheView_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("where"); // "centre" or "top" of the row
    QTest::addColumn<int>("R");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QStringList>("listB"); // articles of list B (row 3) afterwards
    QTest::newRow("articles onto list B") << "pmid"
                                          << "centre" << 3 << true << QStringList{"11", "12"};
    QTest::newRow("articles between lists") << "pmid"
                                            << "top" << 3 << false << QStringList();
    // Only the list itself starts a reordering drag.
    QTest::newRow("row from elsewhere") << "row 4"
                                        << "top" << 2 << false << QStringList();
}

void TestSourceList::dropEventsOnTheView()
{
    QFETCH(QString, kind);
    QFETCH(QString, where);
    QFETCH(int, R);
    QFETCH(bool, accepted);
    QFETCH(QStringList, listB);
    ViewFixture f;
    // "top" is one pixel below the row's top edge, which the view reads as a drop between rows.
    // "centre" is a drop onto the row.
    const QRect rect = f.view->visualRect(f.model->index(R));
    const QPoint pos =
        where == "centre" ? rect.center() : QPoint(rect.center().x(), rect.top() + 1);
    const auto data = payload(kind);

    // The drag events are built and sent straight to the viewport, so no real drag or pointer is
    // needed.
    QDragEnterEvent enter(pos, Qt::CopyAction, data.get(), Qt::LeftButton, {});
    QCoreApplication::sendEvent(f.view->viewport(), &enter);
    QDragMoveEvent move(pos, Qt::CopyAction, data.get(), Qt::LeftButton, {});
    QCoreApplication::sendEvent(f.view->viewport(), &move);
    // The move event's acceptance shows whether the view would take the drop at that point.
    QCOMPARE(move.isAccepted(), accepted);
    QDropEvent drop(QPointF(pos), Qt::CopyAction, data.get(), Qt::LeftButton, {});
    QCoreApplication::sendEvent(f.view->viewport(), &drop);

    // List B is favorites index 1 (row 3). A refused drop leaves it empty, and no case reorders
    // the file.
    QCOMPARE(f.favorite->aFavoriteAtIndex(1)->list, pmidKeys(listB));
    QCOMPARE(f.namesOnDisk(), QStringList({"A", "B", "C"}));
}

void TestSourceList::rowHeightFollowsFontSize_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<double>("size");
    QTest::newRow("13 points") << "DejaVu Sans" << 13.0;
    // Regression: 20 + 6 = 26 pixels, less than the text's own height.
    QTest::newRow("20 points") << "DejaVu Sans" << 20.0;
    QTest::newRow("30 points, serif") << "DejaVu Serif" << 30.0;
}

// The row is the font's real line height plus 6 points of room, at the
// screen's DPI, whatever the family.
void TestSourceList::rowHeightFollowsFontSize()
{
    QFETCH(QString, family);
    QFETCH(double, size);
    ViewFixture f;
    UserDefaults::standard().setObject(family, "fontType");
    UserDefaults::standard().setFloat(size, "fontSize");
    f.model->updateStyle();
    f.view->updateView();

    QFont font(family);
    font.setPointSizeF(size);
    const int textHeight = QFontMetrics(font, f.view).height();
    // Six points in pixels at the view's DPI. Example: at 96 DPI, 6 × 96 / 72 = 8 pixels.
    const double sixPoints = 6.0 * f.view->logicalDpiY() / 72.0;
    // The line must be taller than the point size in pixels, so a row built from the size alone
    // would be too short. Example: 20 points at 96 DPI is about 26.7 pixels.
    QVERIFY2(textHeight > size * f.view->logicalDpiY() / 72.0, "the line is taller than the size");
    // The row is the measured line height plus six points rounded. Example: a 30-pixel line at 96
    // DPI gives 38.
    QCOMPARE(f.view->rowHeight(), textHeight + qRound(sixPoints));
    QCOMPARE(f.view->visualRect(f.model->index(3)).height(), f.view->rowHeight());
    // Rows follow one another with no gap, so row 3 starts three row heights down.
    QCOMPARE(f.view->visualRect(f.model->index(3)).top(), 3 * f.view->rowHeight());
}

void TestSourceList::fontIsReadOnceUntilUpdateStyle()
{
    Fixture f;
    UserDefaults::standard().setObject(QString("DejaVu Serif"), "fontType");
    UserDefaults::standard().setFloat(20.0, "fontSize");
    // New defaults alone change nothing; the model keeps the font it read until told to update.
    QCOMPARE(f.model->index(2).data(Qt::FontRole).value<QFont>().pointSizeF(), 13.0);

    QSignalSpy changed(f.model.get(), &QAbstractItemModel::dataChanged);
    f.model->updateStyle();
    // updateStyle sends one dataChanged over every row, 0 to 4, for the font role only.
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.first().at(0).toModelIndex(), f.model->index(0));
    QCOMPARE(changed.first().at(1).toModelIndex(), f.model->index(4));
    QCOMPARE(changed.first().at(2).value<QList<int>>(), QList<int>{Qt::FontRole});
    for (int row = 0; row < f.model->rowCount(); ++row) {
        const QFont font = f.model->index(row).data(Qt::FontRole).value<QFont>();
        QCOMPARE(font.family(), QString("DejaVu Serif"));
        QCOMPARE(font.pointSizeF(), 20.0);
    }
}

void TestSourceList::reloadKeepsSelection_data()
{
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("removedList");
    QTest::addColumn<int>("after");
    QTest::addColumn<int>("opened");
    // Selecting row 3 and removing list A leaves four rows. Row 3 still exists (now list C), so
    // the selection stays with no open request.
    QTest::newRow("row still there") << 3 << 0 << 3 << 0;
    // Regression: the list was left without a selected row.
    QTest::newRow("row gone: the library shown") << 4 << 2 << 0 << 1;
}

void TestSourceList::reloadKeepsSelection()
{
    QFETCH(int, selected);
    QFETCH(int, removedList);
    QFETCH(int, after);
    QFETCH(int, opened);
    ViewFixture f;
    f.view->setCurrentRow(selected);
    QSignalSpy openSpy(f.view, &SourceTableView::openSourceRequested);
    f.favorite->removeFavoriteAtIndex(removedList);
    f.model->reload();
    // Library, PubMed and two lists remain.
    QCOMPARE(f.view->count(), 4);
    QCOMPARE(f.view->currentRow(), after);
    QCOMPARE(openSpy.size(), opened);
}

void TestSourceList::emptySelectionFallsBackToTheLibrary_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("opened");
    // The click shows the library as it is released.
    QTest::newRow("Ctrl+click on the selected list") << "ctrl click" << 1;
    QTest::newRow("selection cleared by the program") << "clear" << 0;
    // Row 5 does not exist among five rows.
    QTest::newRow("a row past the last") << "past the end" << 0;
}

// Regression: with no row selected the search field and Delete did nothing.
void TestSourceList::emptySelectionFallsBackToTheLibrary()
{
    QFETCH(QString, how);
    QFETCH(int, opened);
    ViewFixture f;
    f.view->setCurrentRow(3);
    QSignalSpy openSpy(f.view, &SourceTableView::openSourceRequested);

    // A Ctrl+click on the selected row removes it from the selection.
    if (how == "ctrl click")
        QTest::mouseClick(f.view->viewport(), Qt::LeftButton, Qt::ControlModifier, f.centreOf(3));
    else if (how == "clear")
        f.view->clearSelection();
    else
        f.view->setCurrentRow(f.view->count());

    // In each case the view falls back to the library and selects it. Only the click also asks to
    // open it.
    QCOMPARE(f.view->currentRow(), 0);
    QVERIFY(f.view->selectionModel()->isRowSelected(0));
    QCOMPARE(openSpy.size(), opened);
}

// QTEST_MAIN builds the QApplication the widgets need. The moc include is needed because the test
// class declares Q_OBJECT in this file.
QTEST_MAIN(TestSourceList)
#include "tst_sourcelist.moc"
