// The citation format styles without their panel: the reference list a
// format makes, and the style file the model keeps.

#include "../library/LibraryTestSupport.h"
#include "ScriptedPanels.h"
#include "citation/FormatStyleFile.h"
#include "citation/FormatStyleModel.h"
#include "platform/PropertyList.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Name of the style file inside the preference folder; every test below reads, writes or sets
// aside this one file through PreferenceFolder.
const QString styleFile = QStringLiteral("formatStyle.dat");

// A PubMed record whose fields the expected lines spell out: with the default format and authors
// "Smith, J" it becomes "Smith, J. Gene control Cell Biol 2001;12:34-9.", the title losing its
// trailing period and the empty number never appearing.
CitationRecord record(const QString& authors,
                      const QString& title = QStringLiteral("Gene control."))
{
    CitationRecord r;
    r.article.type = QStringLiteral("pmid");
    r.article.ID = QStringLiteral("11111");
    r.article.authors = authors;
    r.article.title = title;
    r.article.journal = QStringLiteral("Cell Biol");
    r.article.year = QStringLiteral("2001");
    r.article.volume = QStringLiteral("12");
    r.article.number = QStringLiteral("");
    r.article.pages = QStringLiteral("34-9");
    r.doi = QStringLiteral("10.1000/gc");
    return r;
}

// Twelve items, contents at even indexes and separators at odd ones: authors, " ", title, " ",
// journal, " ", year, ";", volume, ":", pages, "." as firstStartWritesTheDefaultStyle checks;
// withItem indexes refer to these positions.
QStringList defaultFormat()
{
    return FormatStyles::defaultStyle().format;
}

// The default format with item `index` replaced.
QStringList withItem(int index, const QString& item)
{
    // A copy is changed, so the default style itself is untouched; the index must lie in 0..11.
    QStringList format = defaultFormat();
    format[index] = item;
    return format;
}

FormatStyle style(const QString& name, const QStringList& format)
{
    return FormatStyle{name, format};
}

} // namespace

class TestFormatStyles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void reformatting_data();
    void reformatting();
    void contentItemsOfferDoiAndPmid();
    void firstStartWritesTheDefaultStyle();
    void stylesRoundTrip();
    void editingThroughTheModel();
    void removingEveryStyleLeavesAnEmptyArray();
    void unreadableStyleFileIsSetAside_data();
    void unreadableStyleFileIsSetAside();
    void unmovableStyleFileIsNeverOverwritten();
};

// Each row gives a format, the records and the exact text reformatting must return, one
// newline-ended line per record.
void TestFormatStyles::reformatting_data()
{
    QTest::addColumn<QStringList>("format");
    QTest::addColumn<QList<CitationRecord>>("records");
    QTest::addColumn<QString>("expected");

    // Three authors: each initial gets a period, the first two are joined by ", ", the last by " &
    // ", giving "Smith, J., Doe, A. & Roe, B.".
    const CitationRecord three = record("Smith, J, Doe, A, Roe, B");
    QTest::newRow("the worked example")
        << defaultFormat() << QList<CitationRecord>{three}
        << "Smith, J., Doe, A. & Roe, B. Gene control Cell Biol 2001;12:34-9.\n";
    QTest::newRow("one author") << defaultFormat() << QList<CitationRecord>{record("Smith, J")}
                                << "Smith, J. Gene control Cell Biol 2001;12:34-9.\n";
    QTest::newRow("two authors") << defaultFormat()
                                 << QList<CitationRecord>{record("Smith, J, Doe, A")}
                                 << "Smith, J. & Doe, A. Gene control Cell Biol 2001;12:34-9.\n";
    // With no authors the authors item still yields its closing period, so the line begins ". ".
    QTest::newRow("no authors") << defaultFormat() << QList<CitationRecord>{record("")}
                                << ". Gene control Cell Biol 2001;12:34-9.\n";
    // A separator that names a record key is replaced like a content.
    QTest::newRow("separator typed as year")
        << withItem(1, "year") << QList<CitationRecord>{record("Smith, J")}
        << "Smith, J.2001Gene control Cell Biol 2001;12:34-9.\n";
    // Item 9, the ":" separator, becomes "doi" and item 10 becomes "pmid", so volume, DOI and ID
    // follow with no separator: "12" + "10.1000/gc" + "11111".
    QTest::newRow("doi and pmid") << withItem(9, "doi").replaceInStrings("pages", "pmid")
                                  << QList<CitationRecord>{record("Smith, J")}
                                  << "Smith, J. Gene control Cell Biol 2001;1210.1000/gc11111.\n";
    // A User article with an empty DOI gives nothing for either item, leaving "2001;12.".
    CitationRecord user = record("Smith, J");
    user.article.type = QStringLiteral("User");
    user.doi = QStringLiteral("");
    QTest::newRow("a user article has neither")
        << withItem(9, "doi").replaceInStrings("pages", "pmid") << QList<CitationRecord>{user}
        << "Smith, J. Gene control Cell Biol 2001;12.\n";
    // "abstract" names no record key here, so the word itself is written between its separators.
    QTest::newRow("a content that names no key is written")
        << withItem(2, "abstract") << QList<CitationRecord>{record("Smith, J")}
        << "Smith, J. abstract Cell Biol 2001;12:34-9.\n";
    // An empty title yields nothing, leaving the two spaces around it side by side.
    QTest::newRow("an empty title stays empty")
        << defaultFormat() << QList<CitationRecord>{record("Smith, J", "")}
        << "Smith, J.  Cell Biol 2001;12:34-9.\n";
    QTest::newRow("one line per record, in order")
        << defaultFormat() << QList<CitationRecord>{record("Roe, B"), record("Doe, A")}
        << "Roe, B. Gene control Cell Biol 2001;12:34-9.\n"
           "Doe, A. Gene control Cell Biol 2001;12:34-9.\n";
    // No records give an empty string, not a lone newline.
    QTest::newRow("no records") << defaultFormat() << QList<CitationRecord>{} << "";
}

void TestFormatStyles::reformatting()
{
    QFETCH(QStringList, format);
    QFETCH(QList<CitationRecord>, records);
    QFETCH(QString, expected);
    QCOMPARE(FormatStyles::reformatting(format, records), expected);
}

// contentItems is the list of choosable contents; doi and pmid must be among it beside the default
// format's fields.
void TestFormatStyles::contentItemsOfferDoiAndPmid()
{
    const QStringList items = FormatStyles::contentItems();
    for (const char* item :
         {"authors", "title", "journal", "year", "volume", "pages", "doi", "pmid"})
        QVERIFY2(items.contains(QLatin1StringView(item)), item);
}

// With no style file, load falls back to the default style, and save writes it as an XML property
// list.
void TestFormatStyles::firstStartWritesTheDefaultStyle()
{
    PreferenceFolder folder;
    FormatStyleModel model;
    model.load();
    QCOMPARE(model.styles(), QList<FormatStyle>{FormatStyles::defaultStyle()});
    QVERIFY(model.save());

    // An XML property list: an array of one dictionary.
    const QByteArray bytes = folder.bytes(styleFile);
    QVERIFY(bytes.startsWith("<?xml"));
    QVERIFY(bytes.contains("<plist version=\"1.0\">"));
    const auto root = PropertyList::fromData(bytes);
    QVERIFY(root);
    const QVariantList styles = root->toList();
    QCOMPARE(styles.size(), 1);
    const QVariantMap only = styles.first().toMap();
    // QVariantMap keys come out sorted, so this allows exactly these two keys and no other.
    QCOMPARE(only.keys(), (QStringList{"format", "name"}));
    QCOMPARE(only.value("name").toString(), "Vancouver Style");
    QCOMPARE(only.value("format").toStringList(),
             (QStringList{"authors", " ", "title", " ", "journal", " ", "year", ";", "volume", ":",
                          "pages", "."}));
}

// A non-ASCII name, an empty name and an empty format item must all load unchanged, and saving
// what was loaded must reproduce the file byte for byte.
void TestFormatStyles::stylesRoundTrip()
{
    PreferenceFolder folder;
    const QList<FormatStyle> styles{
        FormatStyles::defaultStyle(),
        style("Nature – kurz", withItem(7, ", ").replaceInStrings("volume", "number")),
        style("", withItem(11, "").replaceInStrings("pages", "doi"))};
    QVERIFY(FormatStyleFile::writeFile(folder.path(styleFile), styles));

    FormatStyleModel model;
    model.load();
    QCOMPARE(model.styles(), styles);
    // Read from the file, written back unchanged.
    const QByteArray written = folder.bytes(styleFile);
    QVERIFY(model.save());
    QCOMPARE(folder.bytes(styleFile), written);
}

void TestFormatStyles::editingThroughTheModel()
{
    PreferenceFolder folder;
    FormatStyleModel model;
    // The tester checks every later change of the model against QAbstractItemModel's rules and
    // fails the test on a breach.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.load();

    // The panel's add: an unnamed style of the controls' format, then named in place.
    const QStringList format = withItem(3, ", ");
    // After load the default style is row 0, so the added style lands at row 1.
    const int row = model.add(style(QString(), format));
    QCOMPARE(row, 1);
    QCOMPARE(model.rowCount(), 2);
    QVERIFY(model.flags(model.index(row)).testFlag(Qt::ItemIsEditable));
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // A rename goes through setData with EditRole and emits exactly one dataChanged.
    QVERIFY(model.setData(model.index(row), "Mine", Qt::EditRole));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(model.data(model.index(row)).toString(), "Mine");

    // The controls' format goes into the selected style; a wrong one does not.
    model.setFormat(row, withItem(5, "; "));
    model.setFormat(row, format.mid(0, 11));
    model.setFormat(7, format);
    QCOMPARE(model.style(row).format, withItem(5, "; "));

    // Additions and renames reach the file at the next removal (or save).
    QVERIFY(model.remove(0));
    QVERIFY(!model.remove(5));
    // A fresh model reading the file shows that the removal also wrote the earlier addition,
    // rename and format.
    FormatStyleModel next;
    next.load();
    QCOMPARE(next.styles(), (QList<FormatStyle>{style("Mine", withItem(5, "; "))}));
}

// Removing the last style writes an empty array rather than deleting the file; loading that array
// gives the default style without treating the file as unreadable.
void TestFormatStyles::removingEveryStyleLeavesAnEmptyArray()
{
    PreferenceFolder folder;
    ScriptedPanelsScope panels;
    {
        FormatStyleModel model;
        model.load();
        QVERIFY(model.remove(0));
        QCOMPARE(model.count(), 0);
    }
    QCOMPARE(PropertyList::fromData(folder.bytes(styleFile)),
             std::optional(QVariant(QVariantList())));

    // The next start shows the default style again; nothing was unreadable.
    FormatStyleModel model;
    model.load();
    QCOMPARE(model.styles(), QList<FormatStyle>{FormatStyles::defaultStyle()});
    // An empty list from setAside means no set-aside copy was made.
    QVERIFY(folder.setAside(styleFile).isEmpty());
    QCOMPARE(panels->alerts.size(), 0);
}

// Each row is file content that load must reject: not a property list, cut short, a dictionary
// root, eleven format items, a non-text item, or no name.
void TestFormatStyles::unreadableStyleFileIsSetAside_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // QVariant(QStringList).toList() turns the format into a list of string variants, the shape
    // the file holds.
    const QVariantMap good{{"name", "A"}, {"format", QVariant(defaultFormat()).toList()}};
    QTest::newRow("garbage") << QByteArray("styles?\x01", 8);
    QTest::newRow("truncated") << PropertyList::toData(QVariantList{good}).chopped(20);
    QTest::newRow("root is a dictionary") << PropertyList::toData(good);
    QTest::newRow("eleven texts") << PropertyList::toData(QVariantList{
        QVariantMap{{"name", "A"}, {"format", QVariant(defaultFormat().mid(1)).toList()}}});
    QTest::newRow("a number among the texts") << PropertyList::toData(QVariantList{QVariantMap{
        {"name", "A"}, {"format", QVariantList(11, QVariant("x")) << QVariant(qint64(3))}}});
    QTest::newRow("no name") << PropertyList::toData(
        QVariantList{QVariantMap{{"format", QVariant(defaultFormat()).toList()}}});
}

void TestFormatStyles::unreadableStyleFileIsSetAside()
{
    QFETCH(QByteArray, bytes);
    PreferenceFolder folder;
    ScriptedPanelsScope panels;
    LogCapture log;
    // write returns the full path, which the alert and the log line must both name.
    const QString path = folder.write(styleFile, bytes);

    FormatStyleModel model;
    model.load();
    // An unreadable file gives the default style, one set-aside copy holding the original bytes,
    // one alert and a log line naming the path.
    QCOMPARE(model.styles(), QList<FormatStyle>{FormatStyles::defaultStyle()});
    const QStringList aside = folder.setAside(styleFile);
    QCOMPARE(aside.size(), 1);
    QCOMPARE(folder.bytes(aside.first()), bytes);
    QCOMPARE(panels->alerts.size(), 1);
    QVERIFY(panels->alerts.first().informativeText.contains(path));
    QVERIFY(!log.lines.filter(path).isEmpty());

    // The fresh list is written where the unreadable file was.
    QVERIFY(model.save());
    QCOMPARE(FormatStyleFile::readFile(path), std::optional(model.styles()));
}

// If the unreadable file cannot be moved aside it stays untouched: even once it is writable again,
// save and remove refuse to write.
void TestFormatStyles::unmovableStyleFileIsNeverOverwritten()
{
    PreferenceFolder folder;
    ScriptedPanelsScope panels;
    const QByteArray bytes = "not styles";
    const QString path = folder.write(styleFile, bytes);
    // Where the flag cannot be set the test is skipped.
    if (!setImmutable(path, true))
        QSKIP("this file system or user cannot make a file immutable");
    // The guard clears the flag on any early exit, so a failed check does not leave the file
    // immutable.
    auto release = qScopeGuard([&] { setImmutable(path, false); });

    FormatStyleModel model;
    model.load();
    // The flag is cleared before save, so a refusal comes from the model and not from the file
    // system.
    QVERIFY(setImmutable(path, false));
    QCOMPARE(panels->alerts.size(), 1);
    QVERIFY(!model.save());
    QVERIFY(!model.remove(0));
    QCOMPARE(folder.bytes(styleFile), bytes);
}

QTEST_GUILESS_MAIN(TestFormatStyles)
#include "tst_formatstyles.moc"
