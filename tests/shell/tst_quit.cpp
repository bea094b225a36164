// The real program, run in this process as main() runs it, quit from the
// keyboard: Ctrl+Q in the article table ends it exactly as closing the
// window does, and no article is changed on the way.
#include "../library/LibraryTestSupport.h"
#include "TempHome.h"

#include "library/PMIDLibrary.h"
#include "platform/PropertyList.h"
#include "platform/UserDefaults.h"
#include "shell/OlvaneApplication.h"
#include "store/accessDB.h"
#include "window/ArticleTableView.h"

#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <QTest>
#include <QTimer>

#include <sqlite3.h>

namespace {

// "ID:mark" of every live article of the database, sorted, read with SQLite
// itself.
QStringList marksInStore(const QString& databasePath)
{
    QStringList marks;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(databasePath.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db,
                               "SELECT id, mark FROM articles "
                               "WHERE substr(idtype, 1, 8) <> 'deleted_'",
                               -1, &statement, nullptr) == SQLITE_OK) {
            while (sqlite3_step(statement) == SQLITE_ROW)
                marks.append(QString::fromUtf8(
                                 reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))) +
                             ':' +
                             QString::fromUtf8(
                                 reinterpret_cast<const char*>(sqlite3_column_text(statement, 1))));
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    marks.sort();
    return marks;
}

QMainWindow* mainWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == u"OlvaneMainWindow" && widget->isVisible())
            return qobject_cast<QMainWindow*>(widget);
    }
    return nullptr;
}

} // namespace

class TestQuit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void ctrlQInTheTableQuits();
};

// Regression: Ctrl+Q set the selected articles' mark to "question" and the
// program went on running.
void TestQuit::ctrlQInTheTableQuits()
{
    TempHome home;
    const QString preferenceDir = home.defaultPreferenceDir();
    QDir().mkpath(preferenceDir);
    UserDefaults::standard().setObject(preferenceDir, "preferenceDir");
    {
        PMIDLibrary library;
        for (const char* id : {"1", "2", "3"})
            insertUserArticle(library.DB(), id, "Author, A", "Journal", "2001");
        library.DB().open();
        library.DB().setMark("read", ArticleKey{"User", "1"});
        library.DB().setMark("important", ArticleKey{"User", "2"});
        library.DB().close();
    }
    QVERIFY(UserDefaults::standard().synchronize());
    const QString database = preferenceDir + "/articles.db";
    const QStringList before = marksInStore(database);
    QCOMPARE(before, (QStringList{"1:read", "2:important", "3:none"}));

    // Once the window is up with the articles: select them all, press Ctrl+Q.
    bool pressed = false;
    QTimer driver;
    driver.setInterval(50);
    connect(&driver, &QTimer::timeout, this, [&] {
        QMainWindow* window = mainWindow();
        if (window == nullptr)
            return;
        if (!window->isActiveWindow()) {
            window->activateWindow();
            return;
        }
        auto* table = window->findChild<ArticleTableView*>();
        if (table == nullptr || table->model()->rowCount() < 3)
            return;
        driver.stop();
        table->setFocus();
        QTest::keyClick(table, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(table, Qt::Key_Q, Qt::ControlModifier);
        pressed = true;
    });
    driver.start();
    QTimer::singleShot(30000, qApp, [] { QCoreApplication::exit(99); }); // it never quit

    const int status = runOlvane(*qApp);

    QVERIFY(pressed);
    QCOMPARE(status, 0);
    QCOMPARE(marksInStore(database), before);
    // Saved as at any quit.
    const QVariantMap settings =
        PropertyList::readFile(UserDefaults::defaultPath()).value_or(QVariant()).toMap();
    QVERIFY(settings.contains("Olvane Rect"));
    QCOMPARE(settings.value("Olvane Source Selected Row").toLongLong(), 0);
}

QTEST_MAIN(TestQuit)
#include "tst_quit.moc"
