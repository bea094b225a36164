#include "ArticleKeys.h"
#include "ImportTestSupport.h"
#include "ScriptedPanels.h"
#include "SmallDisk.h"
#include "library/MyFavorite.h"
#include "library/PMIDLibrary.h"
#include "platform/UserDefaults.h"
#include "pubmed/pubmed.h"
#include "store/accessDB.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTest>

// Everything the program writes, on a disk that fills up: nothing already
// saved may be lost, and the user hears about it once.
class TestFullDisk : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void failedWritesKeepEveryFileAndTellOnce();
};

void TestFullDisk::failedWritesKeepEveryFileAndTellOnce()
{
    SmallDisk disk(4 * 1024 * 1024);
    if (!disk.isMounted())
        QSKIP(qPrintable(disk.whyNot()));
    // The user's own files (the PDFs to import) stay on the ordinary disk;
    // the preference folder, cache, paper folder and settings are on the
    // small one.
    TempHome home;
    const QString preferenceDir = disk.path() + "/Olvane";
    const QString cacheDir = preferenceDir + "/cache";
    const QString paperFolder = preferenceDir + "/Olvane paper";
    const QString downloads = home.path() + "/Downloads";
    for (const QString& folder : {cacheDir, QString(paperFolder + "/User"), downloads})
        QVERIFY(QDir().mkpath(folder));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(disk.path() + "/config"));
    UserDefaults::resetStandard();
    UserDefaults& defaults = UserDefaults::standard();
    defaults.setObject(preferenceDir, "preferenceDir");
    defaults.setObject(cacheDir, "cacheDir");
    defaults.setObject(paperFolder, "paperFolder");
    defaults.setBool(true, "copyPDFtoFolder");
    QVERIFY(defaults.synchronize());
    ScriptedPanelsScope panels;

    // A library with one imported article in one favorites list.
    QCOMPARE(pubmed::writeToFilesFromXMLData(articleXml("501"), cacheDir, {"501"}, {}).success,
             QStringList{"501"});
    const QByteArray pdfBytes = "%PDF-1.4\n" + QByteArray(200000, 'p') + "\n%%EOF\n";
    ImportHome::write(downloads + "/501.pdf", pdfBytes);
    ImportHome::write(downloads + "/502.pdf", pdfBytes);
    PMIDLibrary library;
    QVERIFY(library.addArticlePDFFile(downloads + "/501.pdf"));
    QCOMPARE(library.DB().numberOfAllArticles(), 1);
    MyFavorite favorites;
    favorites.addNewFavorite("Reading");
    favorites.addArticle(pmidKeys({"501"}), 0);

    const QStringList saved{"Olvane/library.dat", "Olvane/favorite.dat",
                            "config/Olvane/Olvane.plist", "Olvane/cache/501.xml"};
    QMap<QString, QByteArray> before;
    for (const QString& file : saved) {
        before[file] = readAll(disk.path() + "/" + file);
        QVERIFY2(!before[file].isEmpty(), qPrintable(file));
    }
    const QStringList entriesBefore = disk.entries();
    QVERIFY(panels->alerts.isEmpty());

    // Changes made while the disk is full, then every kind of write.
    library.updateJournalList("Cell", "pmid", "502", "2021");
    favorites.favoriteList()[0].name = "Renamed";
    defaults.setInteger(9, "waitTimeForPubmed");
    QByteArray newerXml = articleXml("501");
    newerXml.replace("<ArticleTitle>", "<ArticleTitle>Revised: ");
    QVERIFY(disk.fill());
    LogCapture log;

    QVERIFY(!library.writeToFile());
    QVERIFY(!favorites.writeToFile());
    QVERIFY(!defaults.synchronize());
    QCOMPARE(pubmed::writeToFilesFromXMLData(newerXml, cacheDir, {"501"}, {}).fail,
             QStringList{"501"});
    // The copy fails; the article keeps the user's own file.
    QCOMPARE(library.copyPDFtoOlvaneFolder(downloads + "/502.pdf", "pmid"),
             std::optional<QString>(downloads + "/502.pdf"));

    for (const QString& file : saved)
        QVERIFY2(readAll(disk.path() + "/" + file) == before[file], qPrintable(file));
    QCOMPARE(disk.entries(), entriesBefore); // no temporary or partial file
    QCOMPARE(panels->alerts.size(), 1);
    QVERIFY2(panels->alerts[0].informativeText.contains('"' + preferenceDir + '"'),
             qPrintable(panels->alerts[0].informativeText));
    for (const QString& file : saved)
        QVERIFY2(!log.lines.filter("cannot write " + disk.path() + "/" + file).isEmpty(),
                 qPrintable(log.lines.join('\n')));
    QVERIFY2(!log.lines.filter("cannot write " + paperFolder).isEmpty(),
             qPrintable(log.lines.join('\n')));
}

QTEST_GUILESS_MAIN(TestFullDisk)
#include "tst_fulldisk.moc"
