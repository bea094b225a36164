// The table of settings keys against a real settings file: what the start-up
// defaults write, what they leave alone, and what an absent key reads as.
#include "platform/Settings.h"
#include "platform/UserDefaults.h"
#include "shell/StartupDefaults.h"

#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Qt calls init before each test function, so every function works on an empty settings file in a
// new temporary folder.
class TestSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void everyKeyGetsItsDeclaredStartupDefault();
    void userValuesAreKept_data();
    void userValuesAreKept();
    void absentKeysReadAsTheirKindsEmptyValue();

private:
    // Replacing the pointer in init deletes the previous folder with its file.
    std::unique_ptr<QTemporaryDir> folder;
    QString path() const { return folder->filePath("Olvane.plist"); }
};

void TestSettings::init()
{
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(folder->isValid());
}

void TestSettings::everyKeyGetsItsDeclaredStartupDefault()
{
    UserDefaults defaults(path());
    // The defaults are written into an empty file, so every value afterwards comes from
    // establishStartupDefaults.
    QVERIFY(establishStartupDefaults(defaults));

    const QList<Settings::Entry> table = Settings::everyKey();
    QStringList names, withDefault;
    for (const Settings::Entry& key : table) {
        names.append(key.name);
        if (key.startupDefault.isValid())
            withDefault.append(key.name);
    }
    // Two entries under one stored name would read each other's values.
    QCOMPARE(QSet<QString>(names.cbegin(), names.cend()).size(), names.size());

    // Read back from the file: the kind of each value survives the round trip.
    UserDefaults reread(path());
    QStringList stored = reread.keys();
    stored.sort();
    withDefault.sort();
    // Only keys that have a start-up default are written; a key without one stays absent from the
    // file.
    QCOMPARE(stored, withDefault);
    for (const Settings::Entry& key : table) {
        if (!key.startupDefault.isValid())
            continue;
        const QVariant value = reread.objectForKey(key.name);
        // Comparing the meta type catches a value that reads back equal but of another kind, such
        // as an int where qint64 is declared.
        QCOMPARE(value.metaType(), key.startupDefault.metaType());
        QCOMPARE(value, key.startupDefault);
        // The entry's own reader must give back the same value as the raw object.
        QCOMPARE(key.read(reread), key.startupDefault);
    }
}

void TestSettings::userValuesAreKept_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QVariant>("after");
    QTest::newRow("copy off") << "copyPDFtoFolder" << QVariant(false) << QVariant(false);
    QTest::newRow("sort column") << "sortBy" << QVariant("title") << QVariant("title");
    // Cases where after equals stored show values that are kept. The others are replaced: a
    // non-string font name becomes "Lucida Grande", a wait of 0 or "0 s" becomes 3, and a warning
    // of 0 becomes 50. Zero is not replaced everywhere: fontSize 0.0 is kept, and so is a warning
    // of -1.
    QTest::newRow("a number as sort column")
        << "sortBy" << QVariant(qint64(5)) << QVariant(qint64(5));
    QTest::newRow("font size 0") << "fontSize" << QVariant(0.0) << QVariant(0.0);
    QTest::newRow("browser font size")
        << "JournalAuthorViewFontSize" << QVariant(14.5) << QVariant(14.5);
    QTest::newRow("font name not a string")
        << "ArticleViewFontType" << QVariant(qint64(7)) << QVariant("Lucida Grande");
    QTest::newRow("empty font name") << "fontType" << QVariant("") << QVariant("");
    QTest::newRow("drawer at the bottom")
        << "drawerPosition" << QVariant("bottom") << QVariant("bottom");
    QTest::newRow("wait 0") << "waitTimeForPubmed" << QVariant(qint64(0)) << QVariant(qint64(3));
    QTest::newRow("wait as text \"0 s\"")
        << "waitTimeForPubmed" << QVariant("0 s") << QVariant(qint64(3));
    QTest::newRow("wait 9") << "waitTimeForPubmed" << QVariant(qint64(9)) << QVariant(qint64(9));
    QTest::newRow("warning 0") << "numberOfResultOFWarning" << QVariant(qint64(0))
                               << QVariant(qint64(50));
    QTest::newRow("warning -1") << "numberOfResultOFWarning" << QVariant(qint64(-1))
                                << QVariant(qint64(-1));
    QTest::newRow("title search turned off") << "searchTitle" << QVariant(false) << QVariant(false);
    QTest::newRow("a key without a start-up default")
        << "incrementalSearch" << QVariant(true) << QVariant(true);
}

void TestSettings::userValuesAreKept()
{
    QFETCH(QString, key);
    QFETCH(QVariant, stored);
    QFETCH(QVariant, after);
    UserDefaults defaults(path());
    // The user's value is written before the defaults run, which is the situation of a file that
    // already has settings.
    defaults.setObject(stored, key);
    QVERIFY(establishStartupDefaults(defaults));

    // A fresh UserDefaults on the same path reads what reached the file.
    const QVariant value = UserDefaults(path()).objectForKey(key);
    QCOMPARE(value.metaType(), after.metaType());
    QCOMPARE(value, after);
}

void TestSettings::absentKeysReadAsTheirKindsEmptyValue()
{
    // No reader substitutes a default of its own: an absent key reads as
    // false, 0, 0.0, no string, or an empty list or map.
    const UserDefaults empty(path());
    for (const Settings::Entry& key : Settings::everyKey()) {
        // This reads from a file that holds no keys.
        const QVariant value = key.read(empty);
        // The default case fails with the key's name and type, so a key of any other kind needs
        // its own case here.
        switch (value.metaType().id()) {
        case QMetaType::Bool:
            QVERIFY2(!value.toBool(), qPrintable(key.name));
            break;
        case QMetaType::LongLong:
            QVERIFY2(value.toLongLong() == 0, qPrintable(key.name));
            break;
        case QMetaType::Double:
            QVERIFY2(value.toDouble() == 0.0, qPrintable(key.name));
            break;
        case QMetaType::QString:
            // The value must be a null string, not just an empty one.
            QVERIFY2(value.toString().isNull(), qPrintable(key.name));
            break;
        case QMetaType::QVariantList:
            QVERIFY2(value.toList().isEmpty(), qPrintable(key.name));
            break;
        case QMetaType::QVariantMap:
            QVERIFY2(value.toMap().isEmpty(), qPrintable(key.name));
            break;
        default:
            QFAIL(qPrintable(key.name + " reads as " + value.metaType().name()));
        }
    }
}

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
