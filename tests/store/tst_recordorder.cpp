/*
 * Checks RecordOrder::stableOrder, which returns record indices in sorted order for a list of
 * levels, each a member pointer into ArticleRecord plus a direction. The reference is a plain
 * stable sort that asks TextOrder::compare for every comparison. Hand-picked and seeded random
 * texts probe shared beginnings, NULs, surrogates, case, digits and accents, and sortCases fixes
 * expected orders for titles. prefixesDecideAsTheCollator requires that whenever comparePrefixes
 * on two prefixOf values is nonzero, its sign agrees with the full comparison. The last test
 * covers how fieldNamed maps record key names to fields.
 */
#include "store/RecordOrder.h"
#include "store/TextOrder.h"

#include <QRandomGenerator>
#include <QtTest>

#include <algorithm>
#include <numeric>

namespace {

using Texts = QList<QString>;

// One record per title. authors.value(i) gives an empty string past its end, so an empty authors
// list is allowed, and ID holds the index.
QList<ArticleRecord> recordsOf(const Texts& titles, const Texts& authors)
{
    QList<ArticleRecord> records;
    for (qsizetype i = 0; i < titles.size(); ++i) {
        ArticleRecord record;
        record.title = titles.at(i);
        record.authors = authors.value(i);
        record.ID = QString::number(i);
        records.append(record);
    }
    return records;
}

// The order a plain stable sort with the same comparison gives, asking the
// collator for every comparison.
std::vector<int> plainOrder(const QList<ArticleRecord>& records,
                            const std::vector<RecordOrder::Level>& levels)
{
    // Indices start as 0..n-1, so stable_sort leaves tied records in index order, the tie rule
    // stableOrder must match.
    std::vector<int> order(records.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        // The first level that tells the texts apart decides, with its direction flipping the
        // result; if every level ties it returns false and the original order stays, so no levels
        // means the identity order.
        for (const RecordOrder::Level& level : levels) {
            const int c =
                TextOrder::compare(records.at(a).*level.field, records.at(b).*level.field);
            if (c != 0)
                return level.ascending ? c < 0 : c > 0;
        }
        return false;
    });
    return order;
}

QString randomText(QRandomGenerator& random)
{
    // Few letters, so that long shared beginnings are common; surrogate
    // pairs, units above them and a NUL, where a shortcut on the leading
    // units could go wrong; digits, accented letters (composed and with a
    // separate mark), letters without a decomposition (Ø, ß, ł, æ, đ),
    // punctuation and a control character, where the prefix ranks could
    // disagree with the collator.
    static const QString alphabet =
        QString::fromUtf16(u"aAbB, \U0001F600\uE000\uFFFD09-'\u00E4\u00C4a\u0308\u00D8\u00DF"
                           u"\u0142\u0130\u00E9\u0007_\u00E6\u0111") +
        QChar(0);
    QString text;
    // Length 0 to 12, since bounded is exclusive above. Picks are single UTF-16 units, so the two
    // halves of the surrogate pair can also land alone or apart.
    const int length = random.bounded(13);
    for (int i = 0; i < length; ++i) {
        const int at = random.bounded(int(alphabet.size()));
        text += alphabet.at(at);
    }
    return text;
}

} // namespace

class TestRecordOrder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sameAsPlainStableSort_data();
    void sameAsPlainStableSort();
    void randomTexts();
    void withoutLevelsKeepsOrder();
    void sortCases_data();
    void sortCases();
    void prefixesDecideAsTheCollator();
    void sortKeysNameRecordFields();
};

void TestRecordOrder::sameAsPlainStableSort_data()
{
    QTest::addColumn<Texts>("titles");
    QTest::addColumn<Texts>("authors");
    QTest::addColumn<bool>("ascending");
    // Texts sharing beginnings of many lengths, one with an inner NUL, one ending in NUL, and two
    // that differ only in their last letter.
    const Texts prefixes{"abcdefghij", "abcdefgh",
                         "",           "ab",
                         "abc",        QString("ab") + QChar(0) + "x",
                         "abcdefghi",  "abcd",
                         "a",          "abcdefgh" + QString(QChar(0)),
                         "abcdefgg"};
    QTest::newRow("shared beginnings, ascending") << prefixes << Texts() << true;
    QTest::newRow("shared beginnings, descending") << prefixes << Texts() << false;
    QTest::newRow("case") << Texts{"b", "B", "a", "A", "ab", "AB"} << Texts() << true;
    QTest::newRow("numbers") << Texts{"10", "9", "a10", "a9", "100-12", "100-2", "2", "09"}
                             << Texts() << false;
    QTest::newRow("beyond the basic plane")
        << Texts{QString::fromUtf16(u"\U0001F600"), QString::fromUtf16(u"\uFFFD"),
                 QString::fromUtf16(u"\uE000"), "z", QString::fromUtf16(u"\U0001F600a")}
        << Texts() << true;
    // Ascending gives indices 2, 1, 3, 4, 0: Other first, then the same titles ordered by author,
    // with the two Adams rows keeping 1 before 3.
    QTest::newRow("ties go to the second level, then keep their order")
        << Texts{"Same title", "Same title", "Other", "Same title", "Same title"}
        << Texts{"Zed", "Adams", "Baker", "Adams", "Moss"} << true;
}

void TestRecordOrder::sameAsPlainStableSort()
{
    QFETCH(Texts, titles);
    QFETCH(Texts, authors);
    QFETCH(bool, ascending);
    const QList<ArticleRecord> records = recordsOf(titles, authors);
    // The second level is always ascending here, whatever the first level's direction.
    const std::vector<RecordOrder::Level> levels{{&ArticleRecord::title, ascending},
                                                 {&ArticleRecord::authors, true}};
    QCOMPARE(RecordOrder::stableOrder(records, levels), plainOrder(records, levels));
}

void TestRecordOrder::randomTexts()
{
    // A fixed seed makes any failing pair reproducible.
    QRandomGenerator random(42);
    Texts titles, authors;
    for (int i = 0; i < 3000; ++i) {
        titles.append(randomText(random));
        authors.append(randomText(random));
    }
    const QList<ArticleRecord> records = recordsOf(titles, authors);
    for (bool ascending : {true, false}) {
        // The second level runs opposite to the first, exercising mixed directions.
        const std::vector<RecordOrder::Level> levels{{&ArticleRecord::title, ascending},
                                                     {&ArticleRecord::authors, !ascending}};
        QCOMPARE(RecordOrder::stableOrder(records, levels), plainOrder(records, levels));
    }
}

void TestRecordOrder::withoutLevelsKeepsOrder()
{
    // The empty authors list gives each record an empty author.
    const QList<ArticleRecord> records = recordsOf({"c", "a", "b"}, {});
    QCOMPARE(RecordOrder::stableOrder(records, {}), (std::vector<int>{0, 1, 2}));
}

void TestRecordOrder::sortCases_data()
{
    QTest::addColumn<Texts>("given");
    QTest::addColumn<Texts>("sorted");
    QTest::newRow("numbers by value")
        << Texts{"10", "9", "100", "1"} << Texts{"1", "9", "10", "100"};
    QTest::newRow("numbers inside text")
        << Texts{"Vol 10", "Vol 9", "Vol 9a"} << Texts{"Vol 9", "Vol 9a", "Vol 10"};
    QTest::newRow("pages") << Texts{"1201-9", "123-45", "99-101"}
                           << Texts{"99-101", "123-45", "1201-9"};
    // Regression: capitals sorted before every small letter.
    QTest::newRow("de Vries among the D's")
        << Texts{"Zhang, Y", "de Vries, H", "Dean, J", "Davis, A", "Ewing, B"}
        << Texts{"Davis, A", "de Vries, H", "Dean, J", "Ewing, B", "Zhang, Y"};
    QTest::newRow("case-insensitive, ties keep their order")
        << Texts{"baker", "Adams", "adams", "ADAMS", "Baker"}
        << Texts{"Adams", "adams", "ADAMS", "baker", "Baker"};
    // Regression: an accented letter sorted after z.
    QTest::newRow("accents next to their letter")
        << Texts{"Zeller", "Müller", "Mueller", "Muller", "Østergaard", "Ozil", "Oster"}
        << Texts{"Mueller", "Muller", "Müller", "Oster", "Østergaard", "Ozil", "Zeller"};
    QTest::newRow("the plain letter before its accented form")
        << Texts{"résumé", "Resume", "resume"} << Texts{"Resume", "resume", "résumé"};
    QTest::newRow("space and punctuation before letters")
        << Texts{"Smithson", "Smith, J", "Smith-Jones", "Smith J"}
        << Texts{"Smith J", "Smith-Jones", "Smith, J", "Smithson"};
    QTest::newRow("empty first") << Texts{"a", "", "0"} << Texts{"", "0", "a"};
}

void TestRecordOrder::sortCases()
{
    QFETCH(Texts, given);
    QFETCH(Texts, sorted);
    const QList<ArticleRecord> records = recordsOf(given, {});
    Texts shown;
    for (int index : RecordOrder::stableOrder(records, {{&ArticleRecord::title, true}}))
        shown.append(records.at(index).title);
    QCOMPARE(shown, sorted);
    // Descending is the reverse, equal texts still in their given order.
    Texts reversed;
    for (int index : RecordOrder::stableOrder(records, {{&ArticleRecord::title, false}}))
        reversed.append(records.at(index).title);
    for (qsizetype i = 0; i < reversed.size(); ++i)
        QCOMPARE(TextOrder::compare(reversed.at(i), sorted.at(sorted.size() - 1 - i)), 0);
}

// A prefix that decides must decide as the collator does, or the sort would
// order by two different rules at once.
void TestRecordOrder::prefixesDecideAsTheCollator()
{
    QRandomGenerator random(7);
    int decided = 0;
    for (int i = 0; i < 20000; ++i) {
        const QString a = randomText(random);
        const QString b = randomText(random);
        const int byPrefix =
            TextOrder::comparePrefixes(TextOrder::prefixOf(a), TextOrder::prefixOf(b));
        if (byPrefix == 0)
            continue;
        ++decided;
        const int byCollator = TextOrder::compare(a, b);
        // A prefix that decides must also find the texts different by the full comparison, not
        // only agree in sign.
        QVERIFY2((byPrefix < 0) == (byCollator < 0) && byCollator != 0,
                 qPrintable(QString("%1 | %2").arg(a, b)));
    }
    // Without this floor, a comparePrefixes that always returned 0 would pass the loop above
    // without checking anything.
    QVERIFY(decided > 5000); // the prefixes do settle most comparisons
    // Every letter of Latin-1 and Latin Extended-A and -B against every
    // printable ASCII character, behind a shared beginning.
    for (char16_t accented = 0xC0; accented < 0x250; ++accented) {
        for (char16_t plain = 0x20; plain < 0x7F; ++plain) {
            const QString a = QString("Ab") + QChar(accented) + "x";
            const QString b = QString("Ab") + QChar(plain) + "y";
            const int byPrefix =
                TextOrder::comparePrefixes(TextOrder::prefixOf(a), TextOrder::prefixOf(b));
            if (byPrefix != 0)
                QVERIFY2((byPrefix < 0) == (TextOrder::compare(a, b) < 0),
                         qPrintable(QString("%1 | %2").arg(a, b)));
        }
    }
}

void TestRecordOrder::sortKeysNameRecordFields()
{
    ArticleRecord record;
    record.submitDate = "date";
    record.authors = "someone";
    // fieldNamed gives something that dereferences to a member pointer; names must match exactly,
    // so "author" and "Title" give nothing.
    QCOMPARE(record.*(*ArticleRecord::fieldNamed("submitDate")), QString("date"));
    QCOMPARE(record.*(*ArticleRecord::fieldNamed("authors")), QString("someone"));
    QVERIFY(!ArticleRecord::fieldNamed("author")); // a column identifier, not a record key
    QVERIFY(!ArticleRecord::fieldNamed("Title"));
}

QTEST_MAIN(TestRecordOrder)
#include "tst_recordorder.moc"
