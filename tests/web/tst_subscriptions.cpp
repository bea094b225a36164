// Journal subscriptions: the subscription file (made, read, set aside), the
// check's query by Entrez date and the moving of the dates only after a
// successful search step, the journal table and the set-date panel.

#include "FakeEUtilities.h"
#include "ScriptedPanels.h"
#include "TempHome.h"

#include "platform/CalendarDate.h"
#include "platform/PropertyList.h"
#include "platform/Settings.h"
#include "pubmed/pubmed.h"
#include "web/JournalSubscriptions.h"
#include "web/JournalTableModel.h"
#include "web/PlainTableView.h"
#include "web/SearchResultModel.h"
#include "web/WebController.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using Rule = FakeEUtilities::Rule;
using Misbehaviour = FakeEUtilities::Misbehaviour;
using Endpoint = FakeEUtilities::Endpoint;

namespace {

using Entry = JournalSubscriptions::Entry;

// A home whose preference folder exists and is named by the defaults.
struct Home
{
    // Creates the default preference folder and records it in the settings, so the code under test
    // finds its subscription file inside the temporary home.
    Home()
    {
        QDir().mkpath(home.defaultPreferenceDir());
        Settings::preferenceDir.write(home.defaultPreferenceDir());
    }
    // The file that JournalSubscriptions reads at load and writes back.
    QString file() const { return home.defaultPreferenceDir() + "/schedule.dat"; }
    // Stores the entries as a property-list array of dictionaries, with the flag kept as the
    // string "true" or "false". A failing QVERIFY here returns only from this helper.
    void write(const QList<Entry>& entries) const
    {
        QVariantList root;
        for (const Entry& entry : entries)
            root.append(QVariantMap{{"subscribed", entry.subscribed},
                                    {"journal", entry.journal},
                                    {"lastCheckDate", entry.lastCheckDate}});
        QVERIFY(PropertyList::writeFile(file(), root));
    }
    // Reads the file back the same way. An absent or unreadable file gives an empty list, and a
    // missing key gives an empty string.
    QList<Entry> onDisk() const
    {
        QList<Entry> entries;
        const auto root = PropertyList::readFile(file());
        // When readFile yields nothing, the loop runs over an empty list.
        for (const QVariant& element : root ? root->toList() : QVariantList()) {
            const QVariantMap map = element.toMap();
            entries.append({map.value("subscribed").toString(), map.value("journal").toString(),
                            map.value("lastCheckDate").toString()});
        }
        return entries;
    }

    TempHome home;
    // Collects the alerts raised during the test, inspected through panels->alerts.
    ScriptedPanelsScope panels;
};

QStringList journalsOf(const QList<Entry>& entries)
{
    QStringList names;
    for (const Entry& entry : entries)
        names.append(entry.journal);
    return names;
}

// Two dates in different zones. march is 23:30 at +0900, which is still 1 March at UTC (14:30), so
// the query built from it begins at 2005/03/01.
const QString february = QStringLiteral("2005-02-01 10:00:00 +0000");
const QString march = QStringLiteral("2005-03-01 23:30:00 +0900");

} // namespace

class TestSubscriptions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstLaunchWritesEveryJournalUnsubscribed();
    void newJournalsAreAppendedInMemory();
    void unreadableFileIsSetAside_data();
    void unreadableFileIsSetAside();
    void checkAsksByEntrezDate_data();
    void checkAsksByEntrezDate();
    void checkWithoutSubscriptionSendsNothing();
    void doubleClickTogglesAndQuitForgets();
    void setDatePanel_data();
    void setDatePanel();
    void journalModelUnderTester();
};

// With no file on disk, load writes every given journal in the given order, unsubscribed and dated
// now, and raises no alert.
void TestSubscriptions::firstLaunchWritesEveryJournalUnsubscribed()
{
    Home home;
    const QDateTime now = CalendarDate::now();
    JournalSubscriptions list;
    list.load({"Cell", "Nature Genetics", "Science"}, now);
    const QList<Entry> entries = home.onDisk();
    QCOMPARE(journalsOf(entries), (QStringList{"Cell", "Nature Genetics", "Science"}));
    for (const Entry& entry : entries) {
        QCOMPARE(entry.subscribed, QString("false"));
        QCOMPARE(entry.lastCheckDate, CalendarDate::description(now));
    }
    QCOMPARE(home.panels->alerts.size(), 0);
}

// load keeps the file's journals in the file's order and does not add the library's Nature.
// addNewJournals adds the missing ones only in memory.
void TestSubscriptions::newJournalsAreAppendedInMemory()
{
    Home home;
    home.write({{"true", "Science", february}, {"false", "Cell", march}});
    JournalSubscriptions list;
    list.load({"Cell", "Nature", "Science"}, CalendarDate::now());
    QCOMPARE(journalsOf(list.entries()), (QStringList{"Science", "Cell"}));
    // Cell and Science are already listed, so of the four names only Nature and Zygote are
    // appended, and the count is 2.
    QCOMPARE(list.addNewJournals({"Cell", "Nature", "Science", "Zygote"}, CalendarDate::now()), 2);
    QCOMPARE(journalsOf(list.entries()), (QStringList{"Science", "Cell", "Nature", "Zygote"}));
    QCOMPARE(list.entries().first().subscribed, QString("true"));
    QCOMPARE(journalsOf(home.onDisk()), (QStringList{"Science", "Cell"})); // not written
}

// Four ways the file can be unreadable: bytes that are no property list, a truncated one, a
// dictionary where an array belongs, and an entry lacking lastCheckDate.
void TestSubscriptions::unreadableFileIsSetAside_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // The explicit length 11 (8 letters plus 3 bytes) keeps the embedded NUL and what follows.
    // Without it, QByteArray would stop at the NUL.
    QTest::newRow("not a property list") << QByteArray("schedule\0\1\2", 11);
    QTest::newRow("cut short")
        << PropertyList::toData(QVariantList{QVariantMap{{"journal", "Cell"}}}).left(60);
    QTest::newRow("root is a dictionary") << PropertyList::toData(QVariantMap{{"a", "b"}});
    QTest::newRow("entry without date") << PropertyList::toData(
        QVariantList{QVariantMap{{"subscribed", "true"}, {"journal", "Cell"}}});
}

// Every bad file must raise exactly one alert. Its bytes must be moved, unchanged, to a single
// file matching schedule.dat.unreadable-*, and a fresh list from the library takes its place.
void TestSubscriptions::unreadableFileIsSetAside()
{
    QFETCH(QByteArray, bytes);
    Home home;
    QFile file(home.file());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();

    JournalSubscriptions list;
    list.load({"Cell"}, CalendarDate::now());
    QCOMPARE(home.panels->alerts.size(), 1);
    const QStringList aside = QDir(home.home.defaultPreferenceDir())
                                  .entryList({"schedule.dat.unreadable-*"}, QDir::Files);
    QCOMPARE(aside.size(), 1);
    QFile kept(home.home.defaultPreferenceDir() + "/" + aside.first());
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), bytes);
    // A fresh list from the library, written in its place.
    QCOMPARE(journalsOf(list.entries()), QStringList{"Cell"});
    QCOMPARE(journalsOf(home.onDisk()), QStringList{"Cell"});
}

// Rows: the PMIDs the fake answers for any term, whether every search request gets a 503, and the
// result rows expected.
void TestSubscriptions::checkAsksByEntrezDate_data()
{
    QTest::addColumn<QStringList>("found");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<int>("rows");
    QTest::newRow("articles found") << QStringList{"51", "52"} << false << 2;
    QTest::newRow("nothing new") << QStringList{} << false << 0;
    // The fake would return "51", but the failing search step leaves no rows and raises one alert.
    QTest::newRow("search step fails") << QStringList{"51"} << true << 0;
}

void TestSubscriptions::checkAsksByEntrezDate()
{
    QFETCH(QStringList, found);
    QFETCH(bool, fails);
    QFETCH(int, rows);
    Home home;
    FakeEUtilities fake;
    QVERIFY(fake.start());
    pubmed::setBaseUrl(fake.baseUrl());
    fake.answerEveryTerm(found);
    if (fails) {
        Rule rule;
        rule.endpoint = Endpoint::Search;
        rule.misbehaviour = Misbehaviour::Status503;
        rule.times = -1;
        fake.addRule(rule);
    }
    // A warning threshold of 50 lies above the at most two ids found. The alert count checked
    // below is 0 whenever the search succeeds.
    Settings::numberOfResultOFWarning.write(50);
    const QString science = "2004-12-24 12:00:00 +0100";
    // Two subscribed journals with one unsubscribed journal between them. Only the subscribed ones
    // enter the query, in file order.
    home.write({{"true", "Nature Genetics", february},
                {"false", "Science", science},
                {"true", "Genes & Dev", march}});
    QLabel status;
    WebController web;
    web.awakeFromNib();
    web.setStatusText(&status);
    // Reads the file at launch; the Citmatch journal box then holds all three journals.
    web.applicationDidFinishLanching();
    QCOMPARE(web.journalAtCitmatch()->count(), 3);

    // Update starts the check and returns at once. The controller is busy and the update button is
    // disabled, while the Citmatch search button stays usable.
    web.Update();
    QVERIFY(web.isBusy());
    QVERIFY(!web.updateButton()->isEnabled());
    QVERIFY(web.searchButtonAtCitmatch()->isEnabled());
    QCOMPARE(status.text(), QString("searching ..."));
    // The flags reach the file at once; the dates have not moved yet.
    QCOMPARE(home.onDisk().first().lastCheckDate, february);
    // Allows up to 30 s for the whole check to finish.
    QVERIFY(QTest::qWaitFor([&web] { return !web.isBusy(); }, 30000));

    // Each journal's Entrez date range runs from its stored day to today in yyyy/MM/dd. For
    // example, february gives 2005/02/01:<today>, and the subscribed terms are joined with OR.
    const QString today = QDate::currentDate().toString("yyyy/MM/dd");
    const QString term = "(Nature Genetics[jour] AND 2005/02/01:" + today +
                         "[edat]) OR (Genes & Dev[jour] AND 2005/03/01:" + today + "[edat])";
    QCOMPARE(fake.terms().first(), term);
    QCOMPARE(web.resultModel()->rowCount(), rows);
    QCOMPARE(home.panels->alerts.size(), fails ? 1 : 0);
    QVERIFY(web.updateButton()->isEnabled());

    // After a successful search, both subscribed dates move to about now, within a minute. After a
    // failure they keep their old values, so the next check asks for the same span again.
    const QList<Entry> entries = home.onDisk();
    QCOMPARE(entries.size(), 3);
    QCOMPARE(entries[1].lastCheckDate, science); // not subscribed: never moves
    // Rows 0 and 2 are the two subscribed journals.
    for (const int row : {0, 2}) {
        const QDateTime moved = CalendarDate::fromDescription(entries[row].lastCheckDate);
        if (fails) {
            QCOMPARE(entries[row].lastCheckDate, row == 0 ? february : march);
        } else {
            QVERIFY(moved.isValid());
            QVERIFY(qAbs(moved.secsTo(QDateTime::currentDateTime())) < 60);
        }
    }
}

// With nothing subscribed, Update sends no request and is not busy afterwards. Yet the file,
// removed just before, is written again.
void TestSubscriptions::checkWithoutSubscriptionSendsNothing()
{
    Home home;
    FakeEUtilities fake;
    QVERIFY(fake.start());
    pubmed::setBaseUrl(fake.baseUrl());
    home.write({{"false", "Cell", march}});
    WebController web;
    web.awakeFromNib();
    web.applicationDidFinishLanching();
    // Removing the file after launch shows that the write seen at the end comes from Update.
    QVERIFY(QFile::remove(home.file()));
    web.Update();
    QVERIFY(!web.isBusy());
    // Gives any stray asynchronous request time to reach the fake before the count is checked.
    QTest::qWait(100);
    QCOMPARE(fake.requests().size(), 0);
    QCOMPARE(journalsOf(home.onDisk()), QStringList{"Cell"}); // written all the same
}

// Science is toggled twice by double-click and then set again by markSubscribe. After
// applicationWillTerminate, the file still shows false, so that last change in memory is not
// saved.
void TestSubscriptions::doubleClickTogglesAndQuitForgets()
{
    Home home;
    home.write({{"false", "Cell", march}, {"false", "Science", march}});
    {
        WebController web;
        web.awakeFromNib();
        web.applicationDidFinishLanching();
        PlainTableView* table = web.journalView();
        web.mainView()->resize(800, 600);
        web.mainView()->show();
        web.searchModeTabView()->setCurrentWidget(table->parentWidget());
        QVERIFY(QTest::qWaitForWindowExposed(web.mainView()));
        // Centre of the journal cell in row 1, the Science row.
        const QPoint science = table->visualRect(web.journalModel()->index(1, 1)).center();
        // The single click selects the row first. markSubscribe later acts on that selection only:
        // row 0 stays false.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, science);
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, science);
        QCOMPARE(web.subscribedJournalList().entries().at(1).subscribed, QString("true"));
        // The accessible text of the flag column stops beginning with "not" once the journal is
        // subscribed.
        QVERIFY(!web.journalModel()
                     ->index(1, 0)
                     .data(Qt::AccessibleTextRole)
                     .toString()
                     .startsWith("not"));
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, science);
        QCOMPARE(web.subscribedJournalList().entries().at(1).subscribed, QString("false"));
        web.markSubscribe();
        QCOMPARE(web.subscribedJournalList().entries().at(1).subscribed, QString("true"));
        QCOMPARE(web.subscribedJournalList().entries().at(0).subscribed, QString("false"));
        web.applicationWillTerminate();
    }
    QCOMPARE(home.onDisk().at(1).subscribed, QString("false"));
}

// Rows: the typed year, the chosen month name, the typed day and the description expected to be
// stored. A valid date is stored at midnight +0000, and an empty day means the 1st.
void TestSubscriptions::setDatePanel_data()
{
    QTest::addColumn<QString>("year");
    QTest::addColumn<QString>("month");
    QTest::addColumn<QString>("day");
    QTest::addColumn<QString>("stored"); // null: nothing changes, the panel stays open
    QTest::newRow("Mar 1 2005") << "2005"
                                << "Mar"
                                << "1"
                                << "2005-03-01 00:00:00 +0000";
    QTest::newRow("two-digit day") << "1999"
                                   << "Dec"
                                   << "31"
                                   << "1999-12-31 00:00:00 +0000";
    QTest::newRow("no day: the 1st") << "2010"
                                     << "Jul"
                                     << ""
                                     << "2010-07-01 00:00:00 +0000";
    QTest::newRow("no year") << ""
                             << "Mar"
                             << "1" << QString();
    // 30 February does not exist, so nothing is stored.
    QTest::newRow("Feb 30") << "2005"
                            << "Feb"
                            << "30" << QString();
    QTest::newRow("day not a number") << "2005"
                                      << "Feb"
                                      << "x" << QString();
}

// Sets the date of the selected row 1 (Science, dated february) through the panel. A valid date
// changes memory and file alike and closes the panel. Otherwise both keep february and the panel
// stays open.
void TestSubscriptions::setDatePanel()
{
    QFETCH(QString, year);
    QFETCH(QString, month);
    QFETCH(QString, day);
    QFETCH(QString, stored);
    Home home;
    home.write({{"false", "Cell", march}, {"true", "Science", february}});
    WebController web;
    web.awakeFromNib();
    web.applicationDidFinishLanching();
    web.journalView()->selectRow(1);
    web.resetDate();
    QVERIFY(web.setDatePanel()->isVisible());
    web.setDatePanelYear()->setText(year);
    web.setDatePanelMonth()->setCurrentText(month);
    web.setDatePanelDate()->setText(day);
    web.setDateOK();

    const QString expected = stored.isNull() ? february : stored;
    QCOMPARE(web.subscribedJournalList().entries().at(1).lastCheckDate, expected);
    QCOMPARE(home.onDisk().at(1).lastCheckDate, expected);
    QCOMPARE(web.setDatePanel()->isVisible(), stored.isNull());
    // The table shows dates as "Mar 01 2005": a month abbreviation, a two-digit day and the year.
    if (stored == u"2005-03-01 00:00:00 +0000")
        QCOMPARE(web.journalModel()->index(1, JournalTableModel::LastCheckDate).data().toString(),
                 QString("Mar 01 2005"));
    // Cancel closes the panel whether or not OK already did.
    web.setDateCancel();
    QVERIFY(!web.setDatePanel()->isVisible());
}

// The tester is attached before launch loads the file, so the model's signals during loading are
// checked as well as those during sorting.
void TestSubscriptions::journalModelUnderTester()
{
    Home home;
    home.write({{"false", "Science", march}, {"true", "Cell", february}});
    WebController web;
    web.awakeFromNib();
    QAbstractItemModelTester tester(web.journalModel(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    web.applicationDidFinishLanching();
    JournalTableModel* model = web.journalModel();
    QCOMPARE(model->rowCount(), 2);
    // The february description is shown as "Feb 01 2005".
    QCOMPARE(model->index(1, JournalTableModel::LastCheckDate).data().toString(),
             QString("Feb 01 2005"));
    QVERIFY(model->index(1, JournalTableModel::Subscribed).data(Qt::AccessibleTextRole) ==
            QString("subscribed"));
    // The persistent index on Cell, in row 1, must follow its row to 0 when the model sorts.
    // Sorting also reorders the underlying subscription list.
    const QPersistentModelIndex cell(model->index(1, JournalTableModel::Journal));
    model->sort(JournalTableModel::Journal, Qt::AscendingOrder);
    QCOMPARE(journalsOf(web.subscribedJournalList().entries()), (QStringList{"Cell", "Science"}));
    QCOMPARE(cell.row(), 0);
    // Sorting does not refresh the journal box; it still lists Science first.
    QCOMPARE(web.journalAtCitmatch()->itemText(0), QString("Science")); // until reloaded
    // Descending by last check: Science (1 March) comes before Cell (1 February).
    model->sort(JournalTableModel::LastCheckDate, Qt::DescendingOrder);
    QCOMPARE(journalsOf(web.subscribedJournalList().entries()), (QStringList{"Science", "Cell"}));
    model->setSubscribed(0, true);
    web.updateJournalInformation();
    QCOMPARE(web.journalAtCitmatch()->count(), 2);
}

// Widgets are shown in these tests, so a full application is created.
QTEST_MAIN(TestSubscriptions)
#include "tst_subscriptions.moc"
