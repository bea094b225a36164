// The preferences panel driven as a user drives it: every setting shown and
// stored through its tab, Cancel changing nothing, and folder moves that
// never lose a file, on a real disk, a full one, and when cancelled.
#include "FolderState.h"
#include "ScriptedPanels.h"
#include "SmallDisk.h"
#include "TempHome.h"

#include "commands/CommandRegistry.h"
#include "library/PMIDLibrary.h"
#include "platform/NotificationCenter.h"
#include "platform/OlvaneNotifications.h"
#include "platform/Settings.h"
#include "platform/UserDefaults.h"
#include "shell/Composition.h"
#include "shell/MainWindow.h"
#include "shell/PreferenceController.h"
#include "shell/PreferencePages.h"
#include "shell/SourceController.h"
#include "shell/StartupDefaults.h"
#include "store/accessDB.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDialogButtonBox>
#include <QDirIterator>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QSemaphore>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include <atomic>
#include <memory>

namespace {

// Holds a folder move after its first copied item until release(), so that
// a test acts in the middle of a move however fast the disk is.
class HeldMove
{
public:
    // Only the first call to the observer gets true from the exchange on `first`, so only that
    // call signals `copied` and then blocks on `proceed` until release(). Every later call passes
    // straight through, so the move runs on at full speed once released.
    explicit HeldMove(PreferenceController& panel) : panel(panel)
    {
        panel.setMoveObserver([this] {
            if (first.exchange(false)) {
                copied.release();
                proceed.acquire();
            }
        });
    }
    // Releasing before clearing the observer wakes a move still blocked on `proceed`. Clearing it
    // then drops the lambda that captures `this` before the object is gone.
    ~HeldMove()
    {
        release();
        panel.setMoveObserver({});
    }
    // Waits for the first item, keeping the window's events going.
    bool firstItemCopied()
    {
        // qWaitFor keeps processing events while it polls tryAcquire. It returns false if the
        // first item has not been signalled within 20000 ms.
        return QTest::qWaitFor([this] { return copied.tryAcquire(); }, 20000);
    }
    void release()
    {
        // The exchange makes release() idempotent: a test call and the destructor's call add only
        // one permit to `proceed` between them.
        if (!released.exchange(true))
            proceed.release();
    }

private:
    PreferenceController& panel;
    // True until the observer's first call claims it.
    std::atomic<bool> first = true;
    std::atomic<bool> released = false;
    // Released by the observer after the first item, taken by firstItemCopied().
    QSemaphore copied;
    // Released once by release(); the held observer waits on it.
    QSemaphore proceed;
};

// Keeps expected integers in the data table as qint64 rather than int, so they compare against
// what the settings file reads back.
QVariant int64(qint64 value)
{
    return QVariant::fromValue(value);
}

// The same seed always gives the same bytes. Only size / 4 whole words are filled; every size
// passed here is a multiple of four, so each byte is written.
QByteArray randomBytes(qsizetype size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    generator.fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    return bytes;
}

// Parent folders are made first, so nested paths such as "cache/17.xml" or "User/my paper.pdf" can
// be written directly. A failed QVERIFY returns from this helper and fails the calling test.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The folder's files by path relative to it, with digests of their bytes.
QMap<QString, QByteArray> relativeState(const QString& folder)
{
    // Re-keying by relative path lets two folders' contents be compared after a move, since equal
    // maps mean the same names with the same digests.
    QMap<QString, QByteArray> relative;
    const QMap<QString, QByteArray> state = folderState(folder);
    for (auto it = state.cbegin(); it != state.cend(); ++it)
        relative.insert(QDir(folder).relativeFilePath(it.key()), it.value());
    return relative;
}

// Raw bytes of the stored settings. A missing or unreadable file gives an empty array, so before
// and after comparisons treat it as empty.
QByteArray settingsFile()
{
    QFile file(UserDefaults::defaultPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What a control shows, in the kind its key stores or a shown text.
QVariant shown(QWidget* control)
{
    // Check boxes and radio buttons give a bool, combo boxes their shown text, spin boxes an int
    // and line edits their text. Any other widget gives an invalid QVariant.
    if (auto* box = qobject_cast<QCheckBox*>(control))
        return box->isChecked();
    if (auto* radio = qobject_cast<QRadioButton*>(control))
        return radio->isChecked();
    if (auto* combo = qobject_cast<QComboBox*>(control))
        return combo->currentText();
    if (auto* spin = qobject_cast<QSpinBox*>(control))
        return spin->value();
    if (auto* field = qobject_cast<QLineEdit*>(control))
        return field->text();
    return QVariant();
}

// Brings the control's tab to the front and gives it `input` with the
// mouse or the keyboard.
void enter(QTabWidget* tabs, QWidget* control, const QVariant& input)
{
    // The tab that contains the control is brought forward so it is visible before keys are sent.
    for (int tab = 0; tab < tabs->count(); ++tab) {
        if (tabs->widget(tab)->isAncestorOf(control))
            tabs->setCurrentIndex(tab);
    }
    QVERIFY(control->isVisible());
    // Space toggles only when the state differs from `input`, so entering true on a checked box
    // leaves it checked.
    if (qobject_cast<QCheckBox*>(control) || qobject_cast<QRadioButton*>(control)) {
        if (shown(control) != input)
            QTest::keyClick(control, Qt::Key_Space);
    } else if (qobject_cast<QComboBox*>(control)) {
        // Typed text picks the combo item by keyboard search, e.g. "Import Date".
        QTest::keyClicks(control, input.toString());
    } else {
        // Ctrl+A selects the whole text so typing replaces it. Delete clears it when the input is
        // empty. For example, a spin box showing 3 with input "5" ends up showing 5.
        control->setFocus();
        QTest::keyClick(control, Qt::Key_A, Qt::ControlModifier);
        if (input.toString().isEmpty())
            QTest::keyClick(control, Qt::Key_Delete);
        else
            QTest::keyClicks(control, input.toString());
    }
    // Comparing as strings lets a spin box's int 5 match the input "5".
    QCOMPARE(shown(control).toString(), input.toString());
}

// Counts "updateView" while it lives.
struct UpdateViewCount : QObject
{
    // Raised by each updateView posted through the default center after this object is made.
    int posted = 0;
    UpdateViewCount()
    {
        NotificationCenter::defaultCenter().addObserver(this, OlvaneNotifications::updateView,
                                                        [this](const Notification&) { ++posted; });
    }
};

} // namespace

// Each test runs against a fresh temporary home set up by init(). Scripted panels record every
// alert that would have been shown in `(**panels).alerts`.
class TestPreferences : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void everySettingRoundTrips_data();
    void everySettingRoundTrips();
    void cancelChangesNothing();
    void rowColoursAreStoredOnlyOnceChosen();
    void folderMoves_data();
    void folderMoves();
    void aFailedMoveChangesNothing_data();
    void aFailedMoveChangesNothing();
    void aMoveOntoAFullDiskChangesNothing();
    void aCancelledMoveChangesNothing();
    void aFileWrittenDuringTheMoveIsNotLost();
    void theRunningLibraryFollowsItsFolder();

private:
    // Reset in cleanup() in reverse order of creation: panel first, then panels, then home.
    std::unique_ptr<TempHome> home;
    std::unique_ptr<ScriptedPanelsScope> panels;
    std::unique_ptr<PreferenceController> panel;
    // Set by init(): the preference folder inside the temporary home and the paper folder below
    // it.
    QString preferences, papers;

    void openPanel();
    void clickOK();
    QLineEdit* field(const QString& key) const;
    // The library's files: the store, the library file, the cache, papers.
    void writeLibrary(int pdfs = 3, qsizetype pdfSize = 64 * 1024);
};

// The three folder settings are written before establishStartupDefaults, then synchronize() puts
// them on disk. This way the panel, settingsFile() and any reread all start from the same stored
// state.
void TestPreferences::init()
{
    home = std::make_unique<TempHome>();
    panels = std::make_unique<ScriptedPanelsScope>();
    UserDefaults& defaults = UserDefaults::standard();
    preferences = home->defaultPreferenceDir();
    papers = preferences + Settings::paperFolderBelowPreferenceDir;
    Settings::preferenceDir.write(preferences, defaults);
    Settings::cacheDir.write(preferences + Settings::cacheDirBelowPreferenceDir, defaults);
    Settings::paperFolder.write(papers, defaults);
    QVERIFY(establishStartupDefaults(defaults));
    QVERIFY(defaults.synchronize());
}

void TestPreferences::cleanup()
{
    panel.reset();
    panels.reset();
    home.reset();
}

// Any earlier panel is replaced by a new controller. Waiting until it is exposed makes sure mouse
// and key events reach its widgets.
void TestPreferences::openPanel()
{
    panel = std::make_unique<PreferenceController>();
    panel->openPreferencePanel();
    QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
}

void TestPreferences::clickOK()
{
    // QVERIFY returns early if the panel has no button box, so the click is never sent to null.
    auto* buttons = panel->findChild<QDialogButtonBox*>();
    QVERIFY(buttons);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    QTest::mouseClick(ok, Qt::LeftButton);
}

QLineEdit* TestPreferences::field(const QString& key) const
{
    // Line edits carry their setting's key as object name, e.g. "paperFolder" or "preferenceDir".
    return panel->findChild<QLineEdit*>(key);
}

void TestPreferences::writeLibrary(int pdfs, qsizetype pdfSize)
{
    // The library contains a hidden file, an empty cache file and a paper in a subfolder with a
    // space in its name. A move that skipped any of these would show up in relativeState. By
    // default there are three 64 KiB papers, 100.pdf to 102.pdf.
    writeFile(preferences + "/articles.db", randomBytes(40 * 1024, 1));
    writeFile(preferences + "/library.dat", "<plist/>");
    writeFile(preferences + "/.hidden", "kept too");
    writeFile(preferences + "/cache/17.xml", "<PubmedArticleSet/>");
    writeFile(preferences + "/cache/empty.xml", QByteArray());
    for (int i = 0; i < pdfs; ++i)
        writeFile(papers + QStringLiteral("/%1.pdf").arg(100 + i), randomBytes(pdfSize, 10 + i));
    writeFile(papers + "/User/my paper.pdf", randomBytes(4096, 99));
}

// Each key's control shows the stored value (or what an absent or zero
// value stands for), and what the user enters there is stored on OK.
void TestPreferences::everySettingRoundTrips_data()
{
    // One row per setting: the key and what to store before opening, the control's object name and
    // what it must show, what to enter, and what must be read back after OK.
    QTest::addColumn<QString>("key");
    // An invalid value means the key is removed before the panel opens.
    QTest::addColumn<QVariant>("stored"); // invalid: absent
    QTest::addColumn<QString>("control");
    QTest::addColumn<QVariant>("expectShown");
    // An invalid value means the control is not touched.
    QTest::addColumn<QVariant>("input"); // invalid: left alone
    QTest::addColumn<QVariant>("expectStored");
    // Extra keys written before `stored`.
    QTest::addColumn<QVariantMap>("alsoStored");

    const QVariant none;
    QTest::newRow("copy PDFs, false survives")
        << "copyPDFtoFolder" << QVariant(false) << "copyPDFtoFolder" << QVariant(false)
        << QVariant(true) << QVariant(true) << QVariantMap();
    QTest::newRow("library shows, absent is the recent articles")
        << "DisplayOfLibrary" << none << "DisplayOfLibrary" << QVariant("Recent 100 Articles")
        << QVariant("All in Library") << QVariant("All in Library") << QVariantMap();
    QTest::newRow("limit the list")
        << "isLimitDisplayArticle" << none << "isLimitDisplayArticle" << QVariant(false)
        << QVariant(true) << QVariant(true) << QVariantMap();
    // The combo shows labels while the key stores column names: "title" shows as "Title", and
    // choosing "Import Date" stores "submitDate".
    QTest::newRow("sort by title, then by import date")
        << "sortBy" << QVariant("title") << "sortBy" << QVariant("Title") << QVariant("Import Date")
        << QVariant("submitDate") << QVariantMap();
    QTest::newRow("sort by page stores the column")
        << "sortBy" << QVariant("author") << "sortBy" << QVariant("Author") << QVariant("Page")
        << QVariant("pages") << QVariantMap();
    QTest::newRow("order") << "orderBy" << QVariant("ASC") << "orderBy" << QVariant("ASC")
                           << QVariant("DESC") << QVariant("DESC") << QVariantMap();
    // The control is left alone, so OK must keep the stored 13.5 even though the control shows 13.
    QTest::newRow("a size of 13.5 shows 13 and stays")
        << "fontSize" << QVariant(13.5) << "fontSize" << QVariant("13") << none << QVariant(13.5)
        << QVariantMap();
    QTest::newRow("article size") << "ArticleViewFontSize" << QVariant(12.0)
                                  << "ArticleViewFontSize" << QVariant("12") << QVariant("14")
                                  << QVariant(14.0) << QVariantMap();
    QTest::newRow("browser font") << "JournalAuthorViewFontType" << QVariant("Lucida Grande")
                                  << "JournalAuthorViewFontType" << QVariant("Lucida Grande")
                                  << QVariant("Times") << QVariant("Times") << QVariantMap();
    // The drawer position is two radio buttons named "drawerPosition.bottom" and
    // "drawerPosition.side". Checking one stores its word under the single key.
    QTest::newRow("drawer at the bottom")
        << "drawerPosition" << QVariant("side") << "drawerPosition.bottom" << QVariant(false)
        << QVariant(true) << QVariant("bottom") << QVariantMap();
    QTest::newRow("incremental search")
        << "incrementalSearch" << none << "incrementalSearch" << QVariant(false) << QVariant(true)
        << QVariant(true) << QVariantMap();
    QTest::newRow("memo on stays on, turned off")
        << "searchMemo" << QVariant(true) << "searchMemo" << QVariant(true) << QVariant(false)
        << QVariant(false) << QVariantMap();
    QTest::newRow("abstract off") << "searchAbstract" << QVariant(false) << "searchAbstract"
                                  << QVariant(false) << QVariant(true) << QVariant(true)
                                  << QVariantMap();
    QTest::newRow("titles, a new user's default, turned off")
        << "searchTitle" << QVariant(true) << "searchTitle" << QVariant(true) << QVariant(false)
        << QVariant(false) << QVariantMap();
    // A stored 0 is shown as 3. Typing 5 stores the qint64 5.
    QTest::newRow("a wait of 0 shows 3")
        << "waitTimeForPubmed" << int64(0) << "waitTimeForPubmed" << QVariant(3) << QVariant("5")
        << int64(5) << QVariantMap();
    QTest::newRow("result warning")
        << "numberOfResultOFWarning" << int64(50) << "numberOfResultOFWarning" << QVariant(50)
        << QVariant("200") << int64(200) << QVariantMap();
    QTest::newRow("import downloads")
        << "automaticallyImport" << none << "automaticallyImport" << QVariant(false)
        << QVariant(true) << QVariant(true) << QVariantMap();
    QTest::newRow("e-mail") << "pubmedEmail" << none << "pubmedEmail" << QVariant("")
                            << QVariant("me@example.org") << QVariant("me@example.org")
                            << QVariantMap();
    // Emptying the field removes the key, so the reread gives an invalid value.
    QTest::newRow("an emptied API key is removed")
        << "pubmedAPIKey" << QVariant("abc123") << "pubmedAPIKey" << QVariant("abc123")
        << QVariant("") << none << QVariantMap();
    QTest::newRow("source list font")
        << "fontType" << QVariant("Lucida Grande") << "fontType" << QVariant("Lucida Grande")
        << QVariant("Gill Sans") << QVariant("Gill Sans") << QVariantMap();
    QTest::newRow("article font") << "ArticleViewFontType" << QVariant("Times")
                                  << "ArticleViewFontType" << QVariant("Times")
                                  << QVariant("Chalkboard") << QVariant("Chalkboard")
                                  << QVariantMap();
    QTest::newRow("browser size") << "JournalAuthorViewFontSize" << QVariant(11.0)
                                  << "JournalAuthorViewFontSize" << QVariant("11") << QVariant("13")
                                  << QVariant(13.0) << QVariantMap();
    // A stored 0 is shown as 12, and OK with the control untouched stores 12.0.
    QTest::newRow("a size of 0 counts as 12")
        << "fontSize" << QVariant(0.0) << "fontSize" << QVariant("12") << none << QVariant(12.0)
        << QVariantMap();
    QTest::newRow("drawer at the side")
        << "drawerPosition" << QVariant("bottom") << "drawerPosition.side" << QVariant(false)
        << QVariant(true) << QVariant("side") << QVariantMap();
    // alsoStored sets isLimitDisplayArticle to true before the panel opens. An absent row limit
    // shows 100, and typing 250 stores it.
    QTest::newRow("row limit, absent shows 100")
        << "isLimitMaxNumber" << none << "isLimitMaxNumber" << QVariant(100) << QVariant("250")
        << int64(250) << QVariantMap{{"isLimitDisplayArticle", true}};
    const char* const booleans[] = {
        "searchAuthor", "searchJournal", "searchVolume",          "searchPage",
        "searchNumber", "searchYear",    "automaticallyDownload", "autofillYear"};
    // Each of these search and download switches is stored false, shows unchecked, is checked and
    // must read back true. The row is named after its key.
    for (const char* key : booleans)
        QTest::newRow(key) << key << QVariant(false) << key << QVariant(false) << QVariant(true)
                           << QVariant(true) << QVariantMap();
}

void TestPreferences::everySettingRoundTrips()
{
    QFETCH(QString, key);
    QFETCH(QVariant, stored);
    QFETCH(QString, control);
    QFETCH(QVariant, expectShown);
    QFETCH(QVariant, input);
    QFETCH(QVariant, expectStored);
    QFETCH(QVariantMap, alsoStored);

    // alsoStored goes in first, so `stored` wins if both name the same key.
    UserDefaults& defaults = UserDefaults::standard();
    for (auto it = alsoStored.cbegin(); it != alsoStored.cend(); ++it)
        defaults.setObject(it.value(), it.key());
    defaults.setObject(stored, key);
    // Whatever setObject did with an invalid value, the key is then absent before the panel reads
    // it.
    if (!stored.isValid())
        defaults.removeObjectForKey(key);
    // The panel is opened only after the settings are on disk.
    QVERIFY(defaults.synchronize());

    openPanel();
    QWidget* widget = panel->findChild<QWidget*>(control);
    QVERIFY2(widget, qPrintable(control));
    QCOMPARE(shown(widget), expectShown);
    if (input.isValid())
        enter(panel->tabView(), widget, input);
    // The counter is made after input, so only the updateView caused by OK is counted, and there
    // must be exactly one.
    UpdateViewCount updates;
    clickOK();
    QVERIFY(!panel->isVisible());
    QCOMPARE(updates.posted, 1);

    // As the next start reads it.
    const UserDefaults reread(UserDefaults::defaultPath());
    QCOMPARE(reread.objectForKey(key), expectStored);
    QCOMPARE((**panels).alerts.size(), 0);
}

// Changes on several tabs, including a new paper folder, must leave the settings file byte for
// byte as it was. The folder must never be created and no updateView may be posted.
void TestPreferences::cancelChangesNothing()
{
    const QByteArray before = settingsFile();
    openPanel();
    enter(panel->tabView(), panel->findChild<QWidget*>("searchYear"), true);
    enter(panel->tabView(), panel->findChild<QWidget*>("sortBy"), "Mark");
    enter(panel->tabView(), field("paperFolder"), QString(home->path() + "/elsewhere"));
    enter(panel->tabView(), panel->findChild<QWidget*>("pubmedEmail"), "x@example.org");
    UpdateViewCount updates;
    // Escape closes the panel without OK.
    QTest::keyClick(panel.get(), Qt::Key_Escape);
    QVERIFY(!panel->isVisible());
    QCOMPARE(updates.posted, 0);
    QCOMPARE(settingsFile(), before);
    QVERIFY(!Settings::searchYear.read());
    QVERIFY(!QFileInfo::exists(home->path() + "/elsewhere"));

    // Opened again, it shows the stored settings, not the cancelled ones.
    panel->openPreferencePanel();
    QCOMPARE(shown(panel->findChild<QWidget*>("searchYear")), QVariant(false));
    QCOMPARE(shown(panel->findChild<QWidget*>("sortBy")), QVariant("Import Date"));
    QCOMPARE(field("paperFolder")->text(), papers);
}

// Rows follow the desktop's palette until the user picks a colour; a
// picked colour reads back as the same colour.
void TestPreferences::rowColoursAreStoredOnlyOnceChosen()
{
    // OK with no colour chosen must not store textColors.
    openPanel();
    clickOK();
    QVERIFY(!Settings::textColors.isStored());

    openPanel();
    auto* well = panel->findChild<ColorWell*>("textColors.UserPDF");
    QVERIFY(well);
    const QColor picked(12, 34, 56);
    // Setting the well and emitting colorChosen stands in for the user's pick in the colour
    // dialog.
    well->setColor(picked); // the colour dialog's answer
    Q_EMIT well->colorChosen(picked);
    clickOK();
    const QVariantMap colors =
        UserDefaults(UserDefaults::defaultPath()).objectForKey(Settings::textColors.name).toMap();
    // Picking a single well stores the full map of four row kinds.
    QCOMPARE(colors.keys(), QStringList({"PubMed", "PubMedPDF", "User", "UserPDF"}));
    openPanel();
    QCOMPARE(panel->findChild<ColorWell*>("textColors.UserPDF")->color(), picked);
}

// Targets are relative to the temporary home.
void TestPreferences::folderMoves_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("target"); // below home
    QTest::newRow("paper folder") << "paperFolder"
                                  << "/Papers elsewhere";
    QTest::newRow("preference folder, cache and papers with it") << "preferenceDir"
                                                                 << "/Moved";
    // The target is the folder that already holds the preference folder, so the old folder lies
    // inside the target until the move removes it.
    QTest::newRow("preference folder into the folder that held it") << "preferenceDir"
                                                                    << "/Documents";
}

// Every file arrives with its bytes, the old ones go, the settings follow.
void TestPreferences::folderMoves()
{
    // A paper folder row moves the papers only. Any other row moves the preference folder, and the
    // paper files below it go along.
    QFETCH(QString, key);
    QFETCH(QString, target);
    writeLibrary();
    const QString from = key == "paperFolder" ? papers : preferences;
    const QString to = home->path() + target;
    const auto before = relativeState(from);
    // At least four files (for a paper move, three PDFs plus the User one) make sure an empty copy
    // cannot pass.
    QVERIFY(before.size() >= 4);

    openPanel();
    enter(panel->tabView(), field(key), to);
    UpdateViewCount updates;
    QSignalSpy ended(panel.get(), &PreferenceController::moveEnded);
    QSignalSpy moved(panel.get(), &PreferenceController::preferenceFolderMoved);
    clickOK();
    // moveEnded's first argument is true only for a successful move.
    QVERIFY(ended.wait(20000));
    QCOMPARE(ended.first().first().toBool(), true);
    QCOMPARE((**panels).alerts.size(), 0);
    QVERIFY(!panel->isVisible());
    QCOMPARE(updates.posted, 1);

    // Same relative paths with the same digests at the target, and the source is gone.
    QCOMPARE(relativeState(to), before);
    QVERIFY(!QFileInfo::exists(from));
    const UserDefaults reread(UserDefaults::defaultPath());
    // A paper move leaves the preference folder setting alone and emits no preferenceFolderMoved.
    // A preference move rewrites the cache and paper settings below the new folder and emits the
    // signal once with the new path.
    if (key == "paperFolder") {
        QCOMPARE(Settings::paperFolder.read(reread), to);
        QCOMPARE(Settings::preferenceDir.read(reread), preferences);
        QCOMPARE(moved.size(), 0);
    } else {
        QCOMPARE(Settings::preferenceDir.read(reread), to);
        QCOMPARE(Settings::cacheDir.read(reread), to + "/cache");
        QCOMPARE(Settings::paperFolder.read(reread), to + "/Olvane paper");
        QCOMPARE(moved.size(), 1);
        QCOMPARE(moved.first().first().toString(), to);
    }
}

// Moves that cannot be made: the user is told the path and the reason, and
// the settings, the old folder and anything already at the target stay.
void TestPreferences::aFailedMoveChangesNothing_data()
{
    // A target starting with "@" is typed as it stands after the "@". Any other target is joined
    // to the home path.
    QTest::addColumn<QString>("target");  // below home; after "@" as typed
    // The leading "/" is stripped before it is written below home.
    QTest::addColumn<QString>("blocker"); // a file written first, below home
    QTest::addColumn<QString>("reason");
    QTest::newRow("not a full path") << "@relative/papers" << QString() << "by its full path";
    // The target lies inside the paper folder itself.
    QTest::newRow("into itself") << "/Documents/Olvane/Olvane paper/inner" << QString()
                                 << "inside the folder being moved";
    // A file takes the place of a folder the target needs.
    QTest::newRow("a file in the way") << "/plain file/papers"
                                       << "/plain file"
                                       << "is a file, not a folder";
    // The target folder already holds a 101.pdf with other bytes than the one being moved.
    QTest::newRow("another file of the same name") << "/Other papers"
                                                   << "/Other papers/101.pdf"
                                                   << "a different file of that name";
}

void TestPreferences::aFailedMoveChangesNothing()
{
    QFETCH(QString, target);
    QFETCH(QString, blocker);
    QFETCH(QString, reason);
    writeLibrary();
    if (!blocker.isEmpty())
        home->writeFile(blocker.mid(1), "someone else's");
    // The snapshot covers the whole home, so any partial copy, touched blocker or moved paper
    // shows up as a difference.
    const auto homeBefore = folderState(home->path());
    const QByteArray settingsBefore = settingsFile();

    openPanel();
    const QString typed = target.startsWith('@') ? target.mid(1) : home->path() + target;
    enter(panel->tabView(), field("paperFolder"), typed);
    UpdateViewCount updates;
    clickOK();
    // The move may fail on another thread. QTRY waits until exactly one alert is recorded and the
    // panel has stopped moving.
    QTRY_COMPARE((**panels).alerts.size(), 1);
    QTRY_VERIFY(!panel->isMoving());
    const Alert alert = (**panels).alerts.first();
    QCOMPARE(alert.style, Alert::Style::Critical);
    QVERIFY2(alert.informativeText.contains(typed) && alert.informativeText.contains(reason),
             qPrintable(alert.informativeText));
    // On failure the panel stays open and nothing is stored: no updateView and identical settings
    // bytes.
    QVERIFY(panel->isVisible()); // the user may choose another folder
    QCOMPARE(updates.posted, 0);
    QCOMPARE(settingsFile(), settingsBefore);
    QCOMPARE(folderState(home->path()), homeBefore);
}

void TestPreferences::aMoveOntoAFullDiskChangesNothing()
{
    // A 1 MiB disk; the test is skipped with the disk's own reason if it cannot be mounted.
    SmallDisk disk(1 << 20);
    if (!disk.isMounted())
        QSKIP(qPrintable(disk.whyNot()));
    // Six 256 KiB papers make 1.5 MiB, more than the disk holds, so copying must fail part way.
    writeLibrary(6, 256 * 1024); // 1.5 MiB of papers for 1 MiB of disk
    const auto papersBefore = folderState(papers);
    const QByteArray settingsBefore = settingsFile();
    const QString target = disk.path() + "/papers";

    openPanel();
    enter(panel->tabView(), field("paperFolder"), target);
    QSignalSpy ended(panel.get(), &PreferenceController::moveEnded);
    clickOK();
    QVERIFY(ended.wait(20000));
    QCOMPARE(ended.first().first().toBool(), false);

    QCOMPARE((**panels).alerts.size(), 1);
    const QString told = (**panels).alerts.first().informativeText;
    // The alert names the target and carries the system's out-of-space message.
    QVERIFY2(told.contains(target) && told.contains("No space left on device"), qPrintable(told));
    QCOMPARE(settingsFile(), settingsBefore);
    QCOMPARE(folderState(papers), papersBefore);
    // No entry may remain on the small disk, not even the "papers" folder.
    QCOMPARE(disk.entries(), QStringList()); // the partial copy is gone
}

// Cancel in the progress dialog while the files are on their way: the old
// folder and the settings stay, the partial copy goes, and the window kept
// running meanwhile (the progress was reported from its event loop).
void TestPreferences::aCancelledMoveChangesNothing()
{
    // 24 papers of 1 MiB each, with the move held after its first item, so Cancel lands in the
    // middle of the move.
    writeLibrary(24, 1 << 20);
    const auto papersBefore = folderState(papers);
    const QByteArray settingsBefore = settingsFile();
    const QString target = home->path() + "/Cancelled";

    openPanel();
    enter(panel->tabView(), field("paperFolder"), target);
    QSignalSpy ended(panel.get(), &PreferenceController::moveEnded);
    // Made before OK so the observer is in place when copying starts. It is destroyed when the
    // test returns, before cleanup() destroys the panel.
    HeldMove held(*panel);
    clickOK();
    QVERIFY(held.firstItemCopied());
    // The window's event loop runs while the files move.
    QProgressDialog* progress = panel->moveProgressDialog();
    QVERIFY(progress);
    QPushButton* cancel = progress->findChild<QPushButton*>();
    QVERIFY(cancel);
    // Cancel is clicked while the move is still held, so it is in place before any further item is
    // copied.
    cancel->click();
    held.release();
    QVERIFY(ended.wait(20000));
    QCOMPARE(ended.first().first().toBool(), false);

    QCOMPARE((**panels).alerts.size(), 0);
    // A cancelled move shows no alert and leaves the panel open.
    QVERIFY(panel->isVisible());
    QCOMPARE(settingsFile(), settingsBefore);
    QCOMPARE(folderState(papers), papersBefore);
    QVERIFY(!QFileInfo::exists(target));
}

// The program writes to a file while it is being moved (as the article
// store may): whether the move then fails or takes the new bytes along,
// the folder the settings name holds them, and no second copy is left.
void TestPreferences::aFileWrittenDuringTheMoveIsNotLost()
{
    // Top-level PDFs get eight more bytes while the move is held. Either outcome is accepted, as
    // long as the folder the settings name ends up with those bytes.
    writeLibrary(24, 1 << 20);
    const QString target = home->path() + "/Written";
    openPanel();
    enter(panel->tabView(), field("paperFolder"), target);
    QSignalSpy ended(panel.get(), &PreferenceController::moveEnded);
    HeldMove held(*panel);
    bool written = false;
    const auto write = [&] {
        // Without flags QDirIterator does not descend into subfolders, so "User/my paper.pdf" is
        // not appended to.
        QDirIterator pdfs(papers, {"*.pdf"});
        while (pdfs.hasNext()) {
            QFile file(pdfs.next());
            QVERIFY(file.open(QIODevice::Append));
            QCOMPARE(file.write("appended"), 8);
        }
        written = true;
    };
    // Computed before the move starts: each top-level PDF's digest is taken over its current bytes
    // plus "appended", and every other entry keeps its digest. This matches the files only after
    // write() has run.
    const auto expectedAfter = [this] {
        auto state = relativeState(papers);
        for (auto it = state.begin(); it != state.end(); ++it) {
            QFile file(papers + u'/' + it.key());
            if (it.key().endsWith(".pdf") && !it.key().contains('/') &&
                file.open(QIODevice::ReadOnly))
                it.value() = QCryptographicHash::hash(QByteArray(file.readAll() + "appended"),
                                                      QCryptographicHash::Sha256);
        }
        return state;
    }();
    clickOK();
    QVERIFY(held.firstItemCopied());
    write();
    held.release();
    QVERIFY(ended.wait(20000));
    QVERIFY(written);

    // Read from the standard settings, so this is the folder the program would use next.
    const QString inUse = Settings::paperFolder.read();
    // The folder the settings do not name must not exist: no second copy is left.
    const QString other = inUse == papers ? target : papers;
    QCOMPARE(relativeState(inUse), expectedAfter);
    QVERIFY(!QFileInfo::exists(other));
    // A move that left the papers where they were must have reported that with exactly one alert.
    if (inUse == papers)
        QCOMPARE((**panels).alerts.size(), 1);
}

// In the whole program: the desktop's preferences key opens the panel, and
// after the preference folder moved the article store and the library
// files are used in the new folder; the old one does not come back.
void TestPreferences::theRunningLibraryFollowsItsFolder()
{
    // No library files are written first, so the articles.db checked below is the one the program
    // created at start.
    SourceController controller;
    CommandRegistry commands;
    MainWindow window{commands};
    QVERIFY(controller.init());
    composeMainWindow(controller, window);
    controller.applicationDidFinishLanching();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(QFileInfo::exists(preferences + "/articles.db"));

    auto* preferencePanel = window.findChild<PreferenceController*>();
    QVERIFY(preferencePanel);
    QVERIFY(!preferencePanel->isVisible());
    // The shortcut registered for the Preferences command is what opens the composed window's
    // panel.
    QTest::keySequence(&window, commands.action(Command::Preferences)->shortcut());
    QTRY_VERIFY(preferencePanel->isVisible());

    const QString moved = home->path() + "/Moved library";
    enter(preferencePanel->tabView(), preferencePanel->findChild<QLineEdit*>("preferenceDir"),
          moved);
    QSignalSpy ended(preferencePanel, &PreferenceController::moveEnded);
    QTest::mouseClick(preferencePanel->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok),
                      Qt::LeftButton);
    QVERIFY(ended.wait(20000));
    QCOMPARE(ended.first().first().toBool(), true);

    // After the move the running store points into the new folder. It is still empty and has no
    // error.
    accessDB& store = controller.library()->DB();
    QCOMPARE(store.databasePath(), moved + "/articles.db");
    QCOMPARE(store.numberOfAllArticles(), 0);
    QVERIFY2(store.lastError().isEmpty(), qPrintable(store.lastError()));
    // Termination writes library.dat. It must land in the moved folder, and the old preference
    // folder must not be recreated.
    controller.applicationWillTerminate();
    QVERIFY(QFileInfo::exists(moved + "/library.dat"));
    QVERIFY(!QFileInfo::exists(preferences));
    QCOMPARE((**panels).alerts.size(), 0);
}

// Builds the application object and runs every private slot of TestPreferences, each wrapped in
// init() and cleanup().
QTEST_MAIN(TestPreferences)
#include "tst_preferences.moc"
