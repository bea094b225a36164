/*
 * Drives the application's start-up and quit in process and checks what reaches disk and the
 * window. Each test runs in a TempHome, and most also run inside a ScriptedPanelsScope, whose
 * recorded alerts the tests inspect. Run holds a SourceController, a CommandRegistry and a
 * MainWindow built on that registry. start() calls init, composes the window, then sends the
 * finish-launching notice, and stops early if init fails. Settings are read back from the file at
 * UserDefaults::defaultPath(), and UserDefaults::resetStandard is called between runs to stand for
 * a new start. The last test goes through runOlvane, the real wiring, instead of Run.
 */
#include "ScriptedPanels.h"
#include "TempHome.h"

#include "commands/CommandRegistry.h"
#include "library/MyFavorite.h"
#include "library/PMIDLibrary.h"
#include "platform/PropertyList.h"
#include "platform/UserDefaults.h"
#include "shell/Composition.h"
#include "shell/MainWindow.h"
#include "shell/OlvaneApplication.h"
#include "shell/SourceController.h"
#include "shell/WindowFrame.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// One run of the program, in process: start-up in the application's order,
// and quitting.
struct Run
{
    SourceController controller;
    CommandRegistry commands;
    // The window takes commands in its initializer, so commands must stay declared above window:
    // members are built in declaration order.
    MainWindow window{commands};

    // Returns false as soon as init fails, without composing the window or finishing launching;
    // the legacy-database test calls controller.init() directly for that case.
    bool start()
    {
        if (!controller.init())
            return false;
        composeMainWindow(controller, window);
        // Composition comes before the launch notice, so the window already exists when the
        // controller restores its row and frame.
        controller.applicationDidFinishLanching();
        return true;
    }
    // Sends the terminate notice; the restart tests expect the window frame and selected row to be
    // saved by this point.
    void quit() { controller.applicationWillTerminate(); }
};

QVariantMap savedDefaults()
{
    // A missing or unreadable file gives an empty optional; value_or turns it into an invalid
    // QVariant whose toMap() is empty, so callers get an empty map rather than a failure.
    return PropertyList::readFile(UserDefaults::defaultPath()).value_or(QVariant()).toMap();
}

QStringList filesIn(const QString& folder)
{
    // Hidden entries are listed too, so a stray dot-file would break an exact comparison against
    // this list.
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before every test function, so a warning matching this pattern fails whichever test
    // triggers it, for example while the window is composed.
    void init() { QTest::failOnWarning(QRegularExpression("Ambiguous shortcut overload")); }
    void freshUser();
    void startupDefaultsKeepUserValues();
    void foldersOutsidePreferenceFolder();
    void windowFrameAndSelectedRowSurviveRestart_data();
    void windowFrameAndSelectedRowSurviveRestart();
    void windowFrameText_data();
    void windowFrameText();
    void legacyDatabaseIsRefusedUntouched();
    void unreadableSettingsAreReported();
    void unwritablePreferenceFolderIsReported();
    void closingTheWindowQuitsAndSaves();
};

// Empty home: start-up must write exactly these eighteen settings, create the folders and the
// three data files, and raise no alert.
void TestStartup::freshUser()
{
    TempHome home;
    ScriptedPanelsScope panels;
    Run run;
    QVERIFY(run.start());

    const QString P = home.defaultPreferenceDir();
    const QVariantMap stored = savedDefaults();
    const QVariantMap expected{{"preferenceDir", P},
                               {"cacheDir", QString(P + "/cache")},
                               {"paperFolder", QString(P + "/Olvane paper")},
                               {"copyPDFtoFolder", true},
                               {"sortBy", "submitDate"},
                               {"orderBy", "ASC"},
                               {"fontSize", 12.0},
                               {"ArticleViewFontSize", 12.0},
                               {"JournalAuthorViewFontSize", 11.0},
                               {"fontType", "Lucida Grande"},
                               {"ArticleViewFontType", "Lucida Grande"},
                               {"JournalAuthorViewFontType", "Lucida Grande"},
                               {"drawerPosition", "side"},
                               {"waitTimeForPubmed", qint64(3)},
                               {"numberOfResultOFWarning", qint64(50)},
                               {"searchAuthor", true},
                               {"searchTitle", true},
                               {"searchJournal", true}};
    // Comparing the key lists first catches extra keys, which the value loop below, walking only
    // the expected map, would miss.
    QCOMPARE(stored.keys(), expected.keys());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QCOMPARE(stored.value(it.key()), it.value());

    for (const QString& folder : QStringList{home.path() + "/Documents", P, P + "/cache",
                                             P + "/Olvane paper", P + "/Olvane paper/User"})
        QVERIFY2(QFileInfo(folder).isDir(), qPrintable(folder));
    for (const char* file : {"articles.db", "library.dat", "favorite.dat"})
        QVERIFY2(QFileInfo::exists(P + "/" + file), file);
    QVERIFY(panels->alerts.isEmpty());

    // A fresh start shows two source rows with the first one selected.
    QCOMPARE(run.window.sourceView()->count(), 2);
    QCOMPARE(run.window.sourceView()->currentRow(), 0);
    QCOMPARE(run.window.searchTextField()->text(), QString("Search Library"));
    QVERIFY(run.window.sendsWholeSearchString());
}

void TestStartup::startupDefaultsKeepUserValues()
{
    TempHome home;
    ScriptedPanelsScope panels;
    UserDefaults& defaults = UserDefaults::standard();
    defaults.setInteger(0, "waitTimeForPubmed");
    defaults.setBool(false, "copyPDFtoFolder");
    defaults.setObject(QString("title"), "sortBy");
    defaults.setFloat(14.0, "fontSize");
    defaults.setObject(qint64(7), "fontType"); // not a string: replaced
    defaults.setBool(true, "incrementalSearch");
    // Written to disk, then resetStandard drops the in-memory instance, so the first Run reads
    // these values from the file.
    QVERIFY(defaults.synchronize());
    UserDefaults::resetStandard();

    {
        Run run;
        QVERIFY(run.start());
        // The seeded incrementalSearch true turns off sending the whole search string.
        QVERIFY(!run.window.sendsWholeSearchString());
        run.quit();
    }
    UserDefaults::resetStandard(); // the next start
    Run again;
    QVERIFY(again.start());
    UserDefaults& reread = UserDefaults::standard();
    QCOMPARE(reread.integerForKey("waitTimeForPubmed"), 3);
    QCOMPARE(reread.boolForKey("copyPDFtoFolder"), false);
    QCOMPARE(reread.stringForKey("sortBy"), QString("title"));
    QCOMPARE(reread.floatForKey("fontSize"), 14.0);
    QCOMPARE(reread.stringForKey("fontType"), QString("Lucida Grande"));
}

// The settings are set in memory only, without synchronize, and must still steer where start-up
// creates the folders.
void TestStartup::foldersOutsidePreferenceFolder()
{
    TempHome home;
    ScriptedPanelsScope panels;
    const QString P = home.path() + "/prefs/Olvane";
    UserDefaults& defaults = UserDefaults::standard();
    defaults.setObject(P, "preferenceDir");
    defaults.setObject(QString(home.path() + "/xml/cache"), "cacheDir");
    defaults.setObject(QString(home.path() + "/pdf"), "paperFolder");
    Run run;
    QVERIFY(run.start());
    QVERIFY(QFileInfo(home.path() + "/xml/cache").isDir());
    QVERIFY(QFileInfo(home.path() + "/pdf/User").isDir());
    // The database and library file live in the preference folder itself, so
    // it is created too rather than losing them.
    QVERIFY(QFileInfo::exists(P + "/articles.db"));
    QVERIFY(QFileInfo::exists(P + "/library.dat"));
    // The default Documents location is not touched when the folders are set elsewhere.
    QVERIFY(!QFileInfo::exists(home.path() + "/Documents"));
}

void TestStartup::windowFrameAndSelectedRowSurviveRestart_data()
{
    // Row 3 exists only because the test adds two favorites, giving four rows; caption is the
    // search field text expected for that row.
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("caption");
    QTest::newRow("favorites list") << 3 << "Search the Favorite";
    QTest::newRow("library") << 0 << "Search Library";
    QTest::newRow("PubMed search") << 1 << "Search PubMed";
}

void TestStartup::windowFrameAndSelectedRowSurviveRestart()
{
    QFETCH(int, row);
    TempHome home;
    ScriptedPanelsScope panels;
    const QRect frame(40, 30, 700, 500);
    {
        Run run;
        QVERIFY(run.start());
        run.controller.favorite()->addNewFavorite("Favorite");
        run.controller.favorite()->addNewFavorite("Reading");
        // Refreshes the view so that the two new favorites appear as rows before the row is
        // selected; a two-row list has no row 3.
        run.controller.updateView();
        run.window.setGeometry(frame);
        run.window.sourceView()->setCurrentRow(row);
        run.quit();
    }
    // Read straight from disk after quit, before anything is reset.
    const QVariantMap saved = savedDefaults();
    // Saved, not merely absent (an absent value also reads as 0).
    QVERIFY(saved.contains("Olvane Source Selected Row"));
    QCOMPARE(saved.value("Olvane Source Selected Row").toLongLong(), row);

    // Dropped so that the second Run reads the saved file.
    UserDefaults::resetStandard();
    Run again;
    QVERIFY(again.start());
    // Four rows show that the favorites were saved too.
    QCOMPARE(again.window.sourceView()->count(), 4);
    QCOMPARE(again.window.sourceView()->currentRow(), row);
    QTEST(again.window.searchTextField()->text(), "caption");
    QCOMPARE(again.window.geometry(), frame);
}

void TestStartup::windowFrameText_data()
{
    // Text in the form {{x, y}, {w, h}}; a null QRect in the rect column means parsing must give
    // no value.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QRect>("rect"); // null: no value
    QTest::newRow("own form") << "{{40, 30}, {700, 500}}" << QRect(40, 30, 700, 500);
    // Fractions round to the nearest integer: 10.4 to 10, 20.6 to 21, 300.5 to 301.
    QTest::newRow("fractions") << "{{10.4, 20.6}, {300.5, 200}}" << QRect(10, 21, 301, 200);
    QTest::newRow("negative origin") << "{{-1200, 0}, {800, 600}}" << QRect(-1200, 0, 800, 600);
    QTest::newRow("empty") << "" << QRect();
    QTest::newRow("three numbers") << "{{1, 2}, {3}}" << QRect();
    QTest::newRow("zero size") << "{{1, 2}, {0, 600}}" << QRect();
}

void TestStartup::windowFrameText()
{
    QFETCH(QString, text);
    QFETCH(QRect, rect);
    const auto parsed = rectFromString(text);
    // value_or(QRect()) maps no value to a null rect, so one comparison covers both kinds of row.
    QCOMPARE(parsed.value_or(QRect()), rect);
    // Only valid rects are round-tripped: formatting and then parsing again must give the same
    // rect.
    if (!rect.isNull())
        QCOMPARE(rectFromString(stringFromRect(rect)).value_or(QRect()), rect);
}

// A file with an old-format SQLite header must make init fail with one critical alert naming the
// file and sqlite3. The file's bytes and modification time must stay the same, and no other file
// or settings file may be written.
void TestStartup::legacyDatabaseIsRefusedUntouched()
{
    TempHome home;
    ScriptedPanelsScope panels;
    const QByteArray old =
        QByteArray("** This file contains an SQLite 2.1 database **") + QByteArray(2000, '\x01');
    const QString db = home.writeFile("Documents/Olvane/articles.db", old);
    // Taken before init, so a rewrite with identical bytes would still show.
    const QDateTime modified = QFileInfo(db).lastModified();

    Run run;
    QVERIFY(!run.controller.init());

    QCOMPARE(panels->alerts.size(), 1);
    const Alert alert = panels->alerts.first();
    QCOMPARE(alert.style, Alert::Style::Critical);
    QVERIFY(alert.informativeText.contains(db));
    QVERIFY(alert.informativeText.contains("sqlite3"));
    QCOMPARE(filesIn(home.defaultPreferenceDir()), QStringList{"articles.db"});
    QFile file(db);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), old);
    QCOMPARE(QFileInfo(db).lastModified(), modified);
    QVERIFY(!QFileInfo::exists(UserDefaults::defaultPath()));
}

void TestStartup::unreadableSettingsAreReported()
{
    TempHome home;
    ScriptedPanelsScope panels;
    // A truncated property list: start-up still succeeds, reports it once and writes fresh
    // defaults.
    home.writeFile(".config/Olvane/Olvane.plist", "<plist><dict><key>x</key>");
    UserDefaults::resetStandard();
    Run run;
    QVERIFY(run.start());
    QCOMPARE(panels->alerts.size(), 1);
    QVERIFY(panels->alerts.first().informativeText.contains("unreadable"));
    // Started fresh, with the defaults saved in a new file.
    QCOMPARE(savedDefaults().value("sortBy").toString(), QString("submitDate"));
}

void TestStartup::unwritablePreferenceFolderIsReported()
{
    TempHome home;
    ScriptedPanelsScope panels;
    // A plain file stands where the preference folder should be.
    home.writeFile("Documents/Olvane", "not a folder");
    Run run;
    QVERIFY(run.start());
    // any_of because other alerts may be raised besides this one; the match needs both the message
    // and the folder path.
    const bool told =
        std::any_of(panels->alerts.begin(), panels->alerts.end(), [&](const Alert& a) {
            return a.message == "Olvane cannot save to its preference folder" &&
                   a.informativeText.contains(home.defaultPreferenceDir());
        });
    QVERIFY(told);
}

// No ScriptedPanelsScope is set up here. The zero-delay timer fires once runOlvane's event loop
// runs and closes each top-level MainWindow, and the run must return 0 with a parseable frame and
// row 0 saved.
void TestStartup::closingTheWindowQuitsAndSaves()
{
    TempHome home;
    // The real application wiring, closed the way a user closes the window.
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<MainWindow*>(w))
                w->close();
    });
    QCOMPARE(runOlvane(*qApp), 0);
    const QVariantMap stored = savedDefaults();
    QVERIFY(rectFromString(stored.value("Olvane Rect").toString()).has_value());
    QVERIFY(stored.contains("Olvane Source Selected Row")); // an absent value reads as 0 too
    QCOMPARE(stored.value("Olvane Source Selected Row").toLongLong(), 0);
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
