// The article information panel over a real library in a temporary home,
// with PubMed played by the fake E-utilities server and the user's answers
// scripted.
#include "../library/LibraryTestSupport.h"
#include "FakeEUtilities.h"
#include "ScriptedPanels.h"
#include "commands/CommandRegistry.h"
#include "library/ArticleEdits.h"
#include "library/PMIDLibrary.h"
#include "platform/NotificationCenter.h"
#include "platform/OlvaneNotifications.h"
#include "platform/UserDefaults.h"
#include "pubmed/PubMedXML.h"
#include "pubmed/pubmed.h"
#include "store/accessDB.h"
#include "window/ArticleController.h"
#include "window/ArticleTableModel.h"
#include "window/ArticleTableView.h"
#include "window/InfoController.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QtTest>

#include <memory>

namespace {

using Outcome = ArticleRefetch::Result::Outcome;

// PMID of the article stored from the fixture XML and cached. The fake server knows it only after
// addArticles.
const QString cachedPMID = QStringLiteral("31789841"); // ncbi/metapub__31789841.xml

// A file that cannot be opened reads as "(missing)", so a file created or removed between two
// reads changes the result.
QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// Posts of one notification while in scope.
struct Posts
{
    // Each post of name reaches the lambda, which copies it into received. The lambda captures
    // this, so a Posts object must stay where it was made while it is registered.
    explicit Posts(const QString& name)
    {
        NotificationCenter::defaultCenter().addObserver(
            &observer, name, [this](const Notification& n) { received.append(n); });
    }
    QObject observer;
    QList<Notification> received;
};

// A library of three user articles and one PubMed article, filed in both
// trees, shown in the article list, with the panel wired as the window
// wires it.
struct Fixture
{
    Fixture()
    {
        // The cache and paper folders point into the temporary home. With copyPDFtoFolder on, user
        // PDFs are shown from and copied to paperFolder/User.
        UserDefaults& defaults = UserDefaults::standard();
        cacheDir = folder.path("cache");
        paperFolder = folder.path("Olvane paper");
        QDir().mkpath(cacheDir);
        QDir().mkpath(paperFolder + "/User");
        defaults.setObject(cacheDir, "cacheDir");
        defaults.setObject(paperFolder, "paperFolder");
        defaults.setBool(true, "copyPDFtoFolder");
        defaults.setInteger(0, "waitTimeForPubmed");
        // The server is started and the base URL set before any PubMed request can be made.
        QVERIFY(server.start());
        pubmed::setBaseUrl(server.baseUrl());

        library = std::make_unique<PMIDLibrary>();
        // Users 1 to 3 give users[0..2] the IDs "1" to "3", so 4 is the next free user number that
        // opens() and handEntry expect.
        for (int i = 1; i <= 3; ++i)
            users.append(addUser(QString::number(i)));
        pubmedKey = addPubMed();
        // The library file is written now, so tests can compare its bytes before and after the
        // panel acts.
        QVERIFY(library->writeToFile());

        // The window shows four rows and is exposed, so selection, key presses and visualRect work
        // on real geometry.
        controller = std::make_unique<ArticleController>();
        controller->awakeFromNib();
        controller->setCommands(&commands);
        controller->setLibrary(library.get());
        panel = std::make_unique<InfoController>();
        panel->setLibrary(library.get());
        panel->setArticleController(controller.get());
        panel->setCommands(&commands);
        controller->showArticles(users + QList<ArticleKey>{pubmedKey});
        controller->mainView()->resize(900, 500);
        controller->mainView()->show();
        QVERIFY(QTest::qWaitForWindowExposed(controller->mainView()));
    }
    ~Fixture()
    {
        // The panel goes first, then the controller, and both go before the library, commands and
        // temporary folder they point into.
        panel.reset();
        controller.reset();
    }

    // For id "2" this stores authors "Author, 2, Second, B", as opens() expects. The database is
    // opened and closed around the insert, and the article is then filed in both trees.
    ArticleKey addUser(const QString& id)
    {
        UserArticleEntry entry;
        entry.uniqueID = id;
        entry.id = id;
        entry.type = "User";
        entry.authors = "Author, " + id + ", Second, B";
        entry.title = "Title " + id;
        entry.journal = "Journal " + id;
        entry.year = "2001";
        entry.volume = "1";
        entry.PDFpath = "none";
        entry.abstract = "Abstract " + id;
        library->DB().open();
        library->DB().insertUserArticleIntoDB(entry);
        library->DB().close();
        fileUnder(ArticleKey{"User", id}, entry.journal, entry.authors, entry.year);
        return ArticleKey{"User", id};
    }

    ArticleKey addPubMed()
    {
        // The database record and the cache file come from the same XML bytes. A short write is
        // fatal, because refetch compares the cache bytes before and after.
        const QByteArray xml = fixtureBytes("ncbi/metapub__31789841.xml");
        PubMedXML reader;
        reader.setData(xml);
        library->DB().open();
        library->DB().insertArtilceInfoIntoDB(reader, "none", cachedPMID);
        library->DB().close();
        QFile file(cacheDir + "/" + cachedPMID + ".xml");
        if (!file.open(QIODevice::WriteOnly) || file.write(xml) != xml.size())
            qFatal("cannot write the cache file");
        const ArticleKey key{"pmid", cachedPMID};
        fileUnder(key, reader.journal(), reader.authorsAsString(), reader.year());
        return key;
    }

    // Files the key in the journal tree under journal and year, and in the author tree under each
    // author parsed from the string.
    void fileUnder(const ArticleKey& key, const QString& journal, const QString& authors,
                   const QString& year)
    {
        library->updateJournalList(journal, key.type, key.ID, year);
        library->updateAuthorList(accessDB::authorsArrayFromAuthorsString(authors), key.type,
                                  key.ID, year);
    }

    // Gives a default ArticleRecord when the key is not in the database.
    ArticleRecord recordOf(const ArticleKey& key)
    {
        const QList<ArticleRecord> records = library->DB().articleInformationOfArticleIDs({key});
        return records.isEmpty() ? ArticleRecord{} : records.first();
    }

    // QFAIL returns only from select, but the test is marked failed when no row holds the key.
    void select(const ArticleKey& key)
    {
        ArticleTableModel* model = controller->articleModel();
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->record(row).key() == key) {
                controller->articleView()->selectRow(row);
                return;
            }
        }
        QFAIL("no row for the key");
    }

    // A missing field ends the whole run, because callers use the result at once.
    QLineEdit* field(const char* name) const
    {
        auto* edit = panel->findChild<QLineEdit*>(name);
        if (!edit)
            qFatal("no field %s", name);
        return edit;
    }
    // text() and button() give nullptr for a missing name.
    QPlainTextEdit* text(const char* name) const { return panel->findChild<QPlainTextEdit*>(name); }
    QPushButton* button(const char* name) const { return panel->findChild<QPushButton*>(name); }
    QComboBox* type() const { return panel->findChild<QComboBox*>("Type"); }

    // Replaces the text of a field as a user would: select all, type.
    static void typeInto(QWidget* edit, const QString& value)
    {
        // Ctrl+A and Delete clear both QLineEdit and QPlainTextEdit, and the panel sees the change
        // as key events. An empty value leaves the field empty.
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, value);
    }

    QString databasePath() const { return folder.path("articles.db"); }
    QString libraryPath() const { return folder.path("library.dat"); }
    // Each alert becomes "message | informative text", so contains() can match either part.
    QStringList alertTexts()
    {
        QStringList texts;
        for (const Alert& alert : panels->alerts)
            texts.append(alert.message + " | " + alert.informativeText);
        return texts;
    }

    PreferenceFolder folder;
    ScriptedPanelsScope panels;
    FakeEUtilities server;
    QString cacheDir;
    QString paperFolder;
    std::unique_ptr<PMIDLibrary> library;
    QList<ArticleKey> users;
    ArticleKey pubmedKey;
    CommandRegistry commands;
    std::unique_ptr<ArticleController> controller;
    std::unique_ptr<InfoController> panel;
};

} // namespace

class InfoPanelTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void opens_data();
    void opens();
    void showsStoredFieldsAndFile();
    void okWritesOnlyWhatChanged_data();
    void okWritesOnlyWhatChanged();
    void cancelLeavesTheDatabaseAsItWas_data();
    void cancelLeavesTheDatabaseAsItWas();
    void refetch_data();
    void refetch();
    void refetchedRecordIsStoredOnOK();
    void handEntry_data();
    void handEntry();
    void handEntryOfAPDF();
};

// How the user asks for the panel; -1: File › New Article….
void InfoPanelTest::opens_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("handEntry");
    QTest::newRow("Return in the table") << "Return" << false;
    QTest::newRow("Enter in the table") << "Enter" << false;
    QTest::newRow("Article › Open Info") << "Open Info" << false;
    QTest::newRow("the table's context menu") << "context menu" << false;
    QTest::newRow("File › New Article…") << "New Article" << true;
}

void InfoPanelTest::opens()
{
    QFETCH(QString, how);
    QFETCH(bool, handEntry);
    Fixture f;
    const ArticleKey key = f.users[1];
    f.select(key);
    ArticleTableView* view = f.controller->articleView();
    view->setFocus();
    // Every path opens the panel on the selected row, except New Article, which opens an empty
    // entry.
    if (how == "Return" || how == "Enter") {
        QTest::keyClick(view, how == "Return" ? Qt::Key_Return : Qt::Key_Enter);
    } else if (how == "Open Info") {
        f.commands.action(Command::OpenInfo)->trigger();
    } else if (how == "context menu") {
        // Asks the view for the menu it would show at the centre of the selected row's title cell,
        // then triggers its action named "openInfo".
        const int row = view->selectedRow();
        const QPoint at = view->visualRect(f.controller->articleModel()->index(
                                               row, ArticleTableModel::TitleColumn))
                              .center();
        std::unique_ptr<QMenu> menu(view->menuForEvent(at));
        QVERIFY(menu);
        QAction* openInfo = nullptr;
        for (QAction* action : menu->actions()) {
            if (action->objectName() == "openInfo")
                openInfo = action;
        }
        QVERIFY(openInfo);
        openInfo->trigger();
    } else {
        f.commands.action(Command::NewArticle)->trigger();
    }

    QVERIFY(f.panel->isVisible());
    QVERIFY(f.panel->isModal());
    QCOMPARE(f.panel->isUserImport(), handEntry);
    QCOMPARE(f.panel->isEditing(), handEntry);
    if (handEntry) {
        // The next free user number and database number.
        QCOMPARE(f.field("jID")->text(), QString("4"));
        // The shown database number is one past the database's current unique ID.
        QCOMPARE(f.field("OlvaneID")->text(),
                 QString::number(f.library->DB().currentUniqueID() + 1));
        QCOMPARE(f.type()->currentText(), QString("User"));
        QVERIFY(f.field("Author")->text().isEmpty());
        QVERIFY(!f.field("Author")->isReadOnly());
    } else {
        // The panel shows users[1], whose ID is "2".
        QCOMPARE(f.panel->shownArticle().record.key(), key);
        QCOMPARE(f.field("jID")->text(), key.ID);
        QCOMPARE(f.field("Author")->text(), QString("Author, 2, Second, B"));
        QCOMPARE(f.text("Abstract")->toPlainText(), QString("Abstract 2"));
        // Read-only until Edit is on.
        QVERIFY(f.field("Author")->isReadOnly());
        QVERIFY(f.button("RefetchReloadButton")->isHidden());
    }
    // cancelAction must hide the panel whichever way it was opened.
    f.panel->cancelAction();
    QVERIFY(!f.panel->isVisible());
}

void InfoPanelTest::showsStoredFieldsAndFile()
{
    Fixture f;
    // A user PDF stored elsewhere shows in the paper folder's "User" folder
    // while copying is on, with the size and date of that file.
    const QByteArray pdf("%PDF-1.4 eleven");
    // The database gives /elsewhere/a.pdf, but the panel shows this file. Its 15 bytes appear as
    // "15 byte".
    const QString copy = f.paperFolder + "/User/a.pdf";
    QFile file(copy);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(pdf) == pdf.size());
    file.close();
    // The database is opened and closed around the two setters, as the fixture does.
    f.library->DB().open();
    f.library->DB().setFilePath("/elsewhere/a.pdf", f.users[0]);
    f.library->DB().setMemo("my note", f.users[0]);
    f.library->DB().close();
    f.panel->openInfoPanel(f.users[0]);
    QCOMPARE(f.field("FilePath")->text(), copy);
    QCOMPARE(f.field("FileSize")->text(), QString("%1 byte").arg(pdf.size()));
    QVERIFY(!f.field("LastModifiedDate")->text().isEmpty());
    QCOMPARE(f.field("SubmitDate")->text(), f.recordOf(f.users[0]).submitDate);
    // The OlvaneID is the uniqueID "1" that addUser gave the first article.
    QCOMPARE(f.field("OlvaneID")->text(), QString("1"));
    QCOMPARE(f.text("Memo")->toPlainText(), QString("my note"));
    QCOMPARE(f.field("Title")->text(), QString("Title 1"));
    QCOMPARE(f.field("Journal")->text(), QString("Journal 1"));
    QCOMPARE(f.field("Year")->text(), QString("2001"));
    QCOMPARE(f.field("Volume")->text(), QString("1"));
    f.panel->cancelAction();

    // Without a PDF: "none", and no size or date left from the article before.
    f.panel->openInfoPanel(f.users[1]);
    QCOMPARE(f.field("FilePath")->text(), QString("none"));
    QVERIFY(f.field("FileSize")->text().isEmpty());
    QVERIFY(f.field("LastModifiedDate")->text().isEmpty());

    // Edit on: the PubMed article may be fetched again, a user article not.
    f.panel->editable(true);
    QVERIFY(!f.field("Author")->isReadOnly());
    QVERIFY(f.field("jID")->isReadOnly());
    QVERIFY(f.button("RefetchReloadButton")->isHidden());
    QVERIFY(!f.button("openFileButton")->isHidden());
    f.panel->cancelAction();
    f.panel->openInfoPanel(f.pubmedKey);
    QVERIFY(!f.panel->isEditing());
    // The Edit button turns editing on as editable(true) does, and for the PubMed article it shows
    // Re-fetch.
    f.button("EditButton")->click();
    QVERIFY(!f.button("RefetchReloadButton")->isHidden());
    f.panel->cancelAction();
}

void InfoPanelTest::okWritesOnlyWhatChanged_data()
{
    QTest::addColumn<QString>("fieldName"); // the control
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("journalRefiled");
    QTest::addColumn<bool>("authorsRefiled");
    QTest::newRow("title") << "Title"
                           << "A new title" << false << false;
    QTest::newRow("pages") << "Page"
                           << "12-19" << false << false;
    QTest::newRow("memo") << "Memo"
                          << "read again" << false << false;
    QTest::newRow("abstract") << "Abstract"
                              << "Shorter." << false << false;
    // Journal and authors each refile one tree. Year refiles both, because both trees are keyed by
    // year.
    QTest::newRow("journal") << "Journal"
                             << "Other Journal" << true << false;
    QTest::newRow("authors") << "Author"
                             << "Newman, Q" << false << true;
    QTest::newRow("year") << "Year"
                          << "1999" << true << true;
}

// Regression guard: the panel once wrote every field back, undoing any
// change made to the row since it opened.
void InfoPanelTest::okWritesOnlyWhatChanged()
{
    QFETCH(QString, fieldName);
    QFETCH(QString, value);
    QFETCH(bool, journalRefiled);
    QFETCH(bool, authorsRefiled);
    Fixture f;
    const ArticleKey key = f.users[1];
    // Both observers are registered before the panel opens, so they catch every post that OK
    // makes.
    Posts openSource(OlvaneNotifications::openSource);
    Posts updateLibrary(OlvaneNotifications::updateLibrary);
    const QStringList journalsBefore = linesOf(f.library->journalList());
    const QStringList authorsBefore = linesOf(f.library->authorList());
    const QByteArray libraryFileBefore = bytesOf(f.libraryPath());

    f.panel->openInfoPanel(key);
    f.panel->editable(true);
    // Found by object name as a plain QWidget, because Memo and Abstract are QPlainTextEdit.
    QWidget* control = f.panel->findChild<QWidget*>(fieldName);
    QVERIFY(control);
    Fixture::typeInto(control, value);
    // Meanwhile the row changes elsewhere; OK must not undo that.
    f.library->DB().open();
    f.library->DB().setVolume("changed elsewhere", key);
    f.library->DB().close();
    f.panel->okAction();
    QVERIFY(!f.panel->isVisible());
    QCOMPARE(f.alertTexts(), QStringList());

    const ArticleRecord after = f.recordOf(key);
    QCOMPARE(after.volume, QString("changed elsewhere"));
    const QHash<QString, QString> stored{
        {"Title", after.title},
        {"Page", after.pages},
        {"Memo", after.memo},
        {"Journal", after.journal},
        {"Author", after.authors},
        {"Year", after.year},
        {"Abstract", f.library->DB().abstract(key)},
    };
    QCOMPARE(stored.value(fieldName), value);
    // OK with a change posts openSource once. updateLibrary is posted only when a tree changed.
    QCOMPARE(openSource.received.size(), 1);
    QCOMPARE(updateLibrary.received.size(), journalRefiled || authorsRefiled ? 1 : 0);

    // The trees file the article under the new values, in memory and in the
    // library file; a tree that does not depend on the field is untouched.
    const QStringList journals = linesOf(f.library->journalList());
    const QStringList authors = linesOf(f.library->authorList());
    QCOMPARE(journals != journalsBefore, journalRefiled);
    QCOMPARE(authors != authorsBefore, authorsRefiled);
    // A journal that was not refiled keeps the article under "Journal 2", which addUser gave
    // users[1].
    const QString filedAs = journalRefiled ? after.journal : "Journal 2";
    QVERIFY(IndexTrees::keysUnder(f.library->journalList(), IndexTrees::initialOf(filedAs), filedAs,
                                  after.year)
                .contains(key));
    if (authorsRefiled) {
        const QString first = accessDB::authorsArrayFromAuthorsString(after.authors).first();
        QVERIFY(IndexTrees::keysUnder(f.library->authorList(), IndexTrees::initialOf(first), first,
                                      after.year)
                    .contains(key));
    }
    if (journalRefiled || authorsRefiled) {
        // A refiled tree rewrites the library file to match memory. Otherwise the file stays byte
        // for byte as it was.
        QCOMPARE(fileLines(f.libraryPath()), linesOf(f.library->library()));
        QVERIFY(IndexTrees::keysFiled(f.library->journalList()).contains(key));
    } else {
        QCOMPARE(bytesOf(f.libraryPath()), libraryFileBefore);
    }
}

void InfoPanelTest::cancelLeavesTheDatabaseAsItWas_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("edit, then Cancel") << "Cancel";
    QTest::newRow("edit, then Escape") << "Escape";
    QTest::newRow("re-fetch, then Cancel") << "refetch";
    QTest::newRow("OK without a change") << "OK";
}

void InfoPanelTest::cancelLeavesTheDatabaseAsItWas()
{
    QFETCH(QString, how);
    Fixture f;
    // The server knows the article, so the "refetch" row can reach Replaced.
    f.server.addArticles({cachedPMID});
    Posts openSource(OlvaneNotifications::openSource);
    // Snapshots of both files, compared byte for byte after the panel closes.
    const QByteArray database = bytesOf(f.databasePath());
    const QByteArray libraryFile = bytesOf(f.libraryPath());

    f.panel->openInfoPanel(f.pubmedKey);
    if (how == "refetch") {
        f.panel->editable(true);
        QSignalSpy finished(f.panel.get(), &InfoController::refetchFinished);
        f.button("RefetchReloadButton")->click();
        // Waits up to 10 s for refetchFinished, whose first argument is the outcome.
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.first().first().value<Outcome>(), Outcome::Replaced);
    }
    // Every row except OK edits the title and memo, after the re-fetch in the "refetch" row.
    if (how != "OK") {
        f.panel->editable(true);
        Fixture::typeInto(f.field("Title"), "Not to be kept");
        Fixture::typeInto(f.text("Memo"), "Nor this");
    }
    if (how == "Escape")
        QTest::keyClick(f.panel.get(), Qt::Key_Escape);
    else if (how == "OK")
        f.panel->okAction();
    else
        f.button("cancelButton")->click();

    QVERIFY(!f.panel->isVisible());
    // openSource is never posted when nothing is stored.
    QCOMPARE(openSource.received.size(), 0);
    QVERIFY(bytesOf(f.databasePath()) == database);
    QVERIFY(!QFile::exists(f.databasePath() + "-journal"));
    QVERIFY(!QFile::exists(f.databasePath() + "-wal"));
    QVERIFY(bytesOf(f.libraryPath()) == libraryFile);
    // The typed memo was not kept.
    QCOMPARE(f.recordOf(f.pubmedKey).memo, QString());
}

void InfoPanelTest::refetch_data()
{
    QTest::addColumn<bool>("known");       // PubMed knows the article
    QTest::addColumn<int>("misbehaviour"); // FakeEUtilities::Misbehaviour
    QTest::addColumn<int>("endpoint");     // FakeEUtilities::Endpoint
    QTest::addColumn<bool>("omit");        // the fetch reply leaves the article out
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("told"); // in an alert; empty: no alert
    using F = FakeEUtilities;
    QTest::newRow("good reply") << true << int(F::Misbehaviour::None) << int(F::Endpoint::Any)
                                << false << int(Outcome::Replaced) << QString();
    QTest::newRow("reply without the article")
        << true << int(F::Misbehaviour::None) << int(F::Endpoint::Fetch) << true
        << int(Outcome::NotInReply) << "does not hold the article 31789841";
    QTest::newRow("PubMed does not know it")
        << false << int(F::Misbehaviour::None) << int(F::Endpoint::Any) << false
        << int(Outcome::NotInReply) << "does not hold the article 31789841";
    QTest::newRow("garbage") << true << int(F::Misbehaviour::NotXml) << int(F::Endpoint::Fetch)
                             << false << int(Outcome::NetworkFailure)
                             << "Cannot access PubMed site";
    QTest::newRow("HTTP error") << true << int(F::Misbehaviour::Status500)
                                << int(F::Endpoint::Search) << false << int(Outcome::NetworkFailure)
                                << "Cannot access PubMed site";
}

void InfoPanelTest::refetch()
{
    QFETCH(bool, known);
    QFETCH(int, misbehaviour);
    QFETCH(int, endpoint);
    QFETCH(bool, omit);
    QFETCH(int, outcome);
    QFETCH(QString, told);
    Fixture f;
    if (known)
        f.server.addArticles({cachedPMID});
    // The rule is added in every row. In "good reply" it has no misbehaviour.
    FakeEUtilities::Rule rule;
    rule.endpoint = FakeEUtilities::Endpoint(endpoint);
    rule.misbehaviour = FakeEUtilities::Misbehaviour(misbehaviour);
    rule.times = -1;
    if (omit)
        rule.omit = {cachedPMID};
    f.server.addRule(rule);
    const QString cacheFile = f.cacheDir + "/" + cachedPMID + ".xml";
    const QByteArray cachedBefore = bytesOf(cacheFile);
    const QByteArray database = bytesOf(f.databasePath());

    f.panel->openInfoPanel(f.pubmedKey);
    f.panel->editable(true);
    const QString titleBefore = f.field("Title")->text();
    QSignalSpy finished(f.panel.get(), &InfoController::refetchFinished);
    f.button("RefetchReloadButton")->click();
    // Right after the click, the re-fetch is running and the button is disabled, so a second
    // request cannot start.
    QVERIFY(f.panel->isRefetching());
    QVERIFY(!f.button("RefetchReloadButton")->isEnabled());
    QVERIFY(finished.wait(15000));
    QCOMPARE(int(finished.first().first().value<Outcome>()), outcome);
    QVERIFY(!f.panel->isRefetching());
    QVERIFY(f.panel->isVisible());

    // On Replaced the cache file is rewritten, and its parsed fields fill the panel.
    if (outcome == int(Outcome::Replaced)) {
        // The cache holds the new record, and the fields show it.
        const QByteArray fresh = bytesOf(cacheFile);
        QVERIFY(fresh != cachedBefore);
        PubMedXML reader;
        reader.setData(fresh);
        QCOMPARE(reader.pubmed(), cachedPMID);
        QCOMPARE(f.field("Title")->text(), reader.title());
        QCOMPARE(f.field("Journal")->text(), reader.journal());
        QCOMPARE(f.field("Author")->text(), reader.authorsAsString());
        QCOMPARE(f.text("Abstract")->toPlainText(), reader.abstract());
        QVERIFY(f.field("Title")->text() != titleBefore);
        QCOMPARE(f.alertTexts(), QStringList());
    } else {
        // The old file stays, the fields keep their values, and the user
        // learns why.
        QVERIFY(bytesOf(cacheFile) == cachedBefore);
        QCOMPARE(f.field("Title")->text(), titleBefore);
        QCOMPARE(f.alertTexts().size(), 1);
        QVERIFY2(f.alertTexts().first().contains(told), qPrintable(f.alertTexts().first()));
        // The panel's message label says the fields were kept.
        QVERIFY(f.panel->findChild<QLabel*>("message")->text().contains("kept as they were"));
    }
    // Nothing reaches the database before OK.
    QVERIFY(bytesOf(f.databasePath()) == database);
    // Closes the panel so the test ends with no modal panel open.
    f.panel->cancelAction();
}

void InfoPanelTest::refetchedRecordIsStoredOnOK()
{
    Fixture f;
    f.server.addArticles({cachedPMID});
    const ArticleRecord before = f.recordOf(f.pubmedKey);
    f.panel->openInfoPanel(f.pubmedKey);
    f.panel->editable(true);
    QSignalSpy finished(f.panel.get(), &InfoController::refetchFinished);
    // Called directly rather than through the button.
    f.panel->refetchAndReload();
    QVERIFY(finished.wait(10000));
    f.panel->okAction();
    QVERIFY(!f.panel->isVisible());

    PubMedXML reader;
    // Reads the rewritten cache file, whose record OK must have stored.
    QVERIFY(reader.openFile(cachedPMID, f.cacheDir));
    const ArticleRecord after = f.recordOf(f.pubmedKey);
    QCOMPARE(after.title, reader.title());
    QCOMPARE(after.journal, reader.journal());
    QCOMPARE(f.library->DB().abstract(f.pubmedKey), reader.abstract());
    // Re-fetching keeps the article's database number and submit date.
    QCOMPARE(after.OlvaneID, before.OlvaneID);
    QCOMPARE(after.submitDate, before.submitDate);
    // The journal must really differ, or the checks on the two trees below would prove nothing.
    QVERIFY(before.journal != after.journal);
    // Filed under the new journal only.
    QVERIFY(IndexTrees::keysUnder(f.library->journalList(), IndexTrees::initialOf(after.journal),
                                  after.journal, after.year)
                .contains(f.pubmedKey));
    // With no year given, the old journal must no longer hold the key at all.
    QVERIFY(!IndexTrees::keysUnder(f.library->journalList(), IndexTrees::initialOf(before.journal),
                                   before.journal, std::nullopt)
                 .contains(f.pubmedKey));
}

void InfoPanelTest::handEntry_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("journal");
    QTest::addColumn<QString>("stored"); // empty: refused
    QTest::addColumn<QString>("told");   // what the refusal says
    QTest::newRow("the next user number") << "User"
                                          << "4"
                                          << "J"
                                          << "4"
                                          << "";
    QTest::newRow("a number of its own") << "User"
                                         << "12"
                                         << "J"
                                         << "12"
                                         << "";
    // Leading zeros and blanks are dropped, so "0012" is stored as "12" and " 42 " as "42".
    QTest::newRow("leading zeros") << "User"
                                   << "0012"
                                   << "J"
                                   << "12"
                                   << "";
    QTest::newRow("blanks around") << "User"
                                   << " 42 "
                                   << "J"
                                   << "42"
                                   << "";
    QTest::newRow("a PubMed ID") << "pmid"
                                 << "777"
                                 << "J"
                                 << "777"
                                 << "";
    QTest::newRow("letters") << "User"
                             << "12a"
                             << "J"
                             << ""
                             << "The ID \"12a\" is not a number";
    QTest::newRow("a sign") << "User"
                            << "+12"
                            << "J"
                            << ""
                            << "is not a number";
    QTest::newRow("empty") << "User"
                           << ""
                           << "J"
                           << ""
                           << "needs an ID";
    // "000" is read as zero, which is below the allowed range.
    QTest::newRow("zero") << "User"
                          << "000"
                          << "J"
                          << ""
                          << "must be a number from 1";
    QTest::newRow("held already") << "User"
                                  << "3"
                                  << "J"
                                  << ""
                                  << "already holds the User article 3, \"Title 3\"";
    // "03" is read as 3, which user article 3 already holds.
    QTest::newRow("held already, with zeros") << "User"
                                              << "03"
                                              << "J"
                                              << ""
                                              << "already holds the User article 3";
    QTest::newRow("a PubMed ID held already") << "pmid"
                                              << "31789841"
                                              << "J"
                                              << ""
                                              << "already holds the pmid article 31789841";
    // An empty journal is refused even though the ID is free.
    QTest::newRow("no journal") << "User"
                                << "4"
                                << ""
                                << ""
                                << "needs its authors, journal and year";
}

void InfoPanelTest::handEntry()
{
    QFETCH(QString, type);
    QFETCH(QString, typed);
    QFETCH(QString, journal);
    QFETCH(QString, stored);
    QFETCH(QString, told);
    Fixture f;
    Posts done(OlvaneNotifications::importArticleDone);
    Posts updateLibrary(OlvaneNotifications::updateLibrary);
    const QByteArray database = bytesOf(f.databasePath());
    const qint64 articles = f.library->DB().numberOfAllArticles();

    // Opens the panel through the New Article action, as the menu does.
    f.commands.action(Command::NewArticle)->trigger();
    QVERIFY(f.panel->isUserImport());
    f.type()->setCurrentText(type);
    Fixture::typeInto(f.field("jID"), typed);
    Fixture::typeInto(f.field("Author"), "Hand, A, Typed, B");
    Fixture::typeInto(f.field("Title"), "Entered by hand");
    Fixture::typeInto(f.field("Journal"), journal);
    Fixture::typeInto(f.field("Year"), "2024");
    Fixture::typeInto(f.text("Memo"), "a memo");
    // A real click on okButton, so the button's own wiring is exercised.
    QTest::mouseClick(f.button("okButton"), Qt::LeftButton);

    // On refusal the panel stays open with one alert, posts no import notice and leaves the
    // database bytes unchanged.
    if (stored.isEmpty()) {
        QVERIFY(f.panel->isVisible());
        QCOMPARE(f.alertTexts().size(), 1);
        QVERIFY2(f.alertTexts().first().contains(told), qPrintable(f.alertTexts().first()));
        QCOMPARE(done.received.size(), 0);
        QVERIFY(bytesOf(f.databasePath()) == database);
        f.panel->cancelAction();
        return;
    }
    QVERIFY(!f.panel->isVisible());
    QCOMPARE(f.alertTexts(), QStringList());
    // The key uses the stored ID, not the typed one.
    const ArticleKey key{type, stored};
    QCOMPARE(f.library->DB().numberOfAllArticles(), articles + 1);
    const ArticleRecord record = f.recordOf(key);
    QCOMPARE(record.ID, stored);
    QCOMPARE(record.title, QString("Entered by hand"));
    QCOMPARE(record.journal, journal);
    QCOMPARE(record.memo, QString("a memo"));
    QCOMPARE(record.filepath, QString("none"));
    // The journal tree files the key under the initial "J". The author tree files it under the
    // second author, "Typed, B", with the initial "T".
    QVERIFY(IndexTrees::keysUnder(f.library->journalList(), "J", journal, "2024").contains(key));
    QVERIFY(IndexTrees::keysUnder(f.library->authorList(), "T", "Typed, B", "2024").contains(key));
    QCOMPARE(fileLines(f.libraryPath()), linesOf(f.library->library()));
    QCOMPARE(done.received.size(), 1);
    // The import notice marks one article with userInfo "single".
    QCOMPARE(done.received.first().userInfo.value("userInfo").toString(), QString("single"));
    QCOMPARE(updateLibrary.received.size(), 1);
}

void InfoPanelTest::handEntryOfAPDF()
{
    Fixture f;
    const QString source = f.folder.path("mine.pdf");
    QFile file(source);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("%PDF-1.4 mine") > 0);
    file.close();

    // A file that does not exist is refused before anything is stored.
    f.panel->openInfoPanelForImport(f.folder.path("gone.pdf"));
    for (const char* name : {"Author", "Journal", "Year"})
        Fixture::typeInto(f.field(name), "x");
    f.panel->okAction();
    QVERIFY(f.panel->isVisible());
    QCOMPARE(f.alertTexts().size(), 1);
    QVERIFY(f.alertTexts().first().contains("does not exist"));
    f.panel->cancelAction();

    f.panel->openInfoPanelForImport(source);
    QCOMPARE(f.field("FilePath")->text(), source);
    for (const char* name : {"Author", "Journal", "Year"})
        Fixture::typeInto(f.field(name), "x");
    f.panel->okAction();
    QVERIFY(!f.panel->isVisible());
    // Copied into the paper folder's "User" folder; the user's own file stays.
    const ArticleRecord record = f.recordOf(ArticleKey{"User", "4"});
    // The record points at the copy in paperFolder/User.
    QCOMPARE(record.filepath, f.paperFolder + "/User/mine.pdf");
    QVERIFY(QFile::exists(record.filepath));
    QVERIFY(QFile::exists(source));
}

QTEST_MAIN(InfoPanelTest)
#include "tst_infopanel.moc"
