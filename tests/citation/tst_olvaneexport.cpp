// olvane-export run for real over a library in a temporary home: its bytes
// are the writers' for the same articles in the saved table order, it leaves
// the library as it was, and it says clearly what it cannot do.

#include "CitationTestRecords.h"
#include "FolderState.h"
#include "TempHome.h"
#include "citation/ExportWriter.h"
#include "library/FavoriteFile.h"
#include "platform/UserDefaults.h"
#include "pubmed/PubMedXML.h"
#include "store/SQLiteDatabase.h"
#include "store/TextOrder.h"
#include "store/accessDB.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

#include <algorithm>

namespace {

// Outcome of one exporter run; exitCode stays -1 and out and err stay empty when the process did
// not end normally in time.
struct Run
{
    int exitCode = -1;
    QByteArray out;
    QString err;
};

// A missing or unreadable file gives an empty array, so a comparison fails instead of the test
// aborting.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A hand-entered User article: n sets the unique ID (1000 + n), the ID and the volume, so two
// entries differ; the PDF path holds a space.
UserArticleEntry userArticle(int n, const QString& title, const QString& abstract)
{
    UserArticleEntry entry;
    entry.uniqueID = QString::number(1000 + n);
    entry.authors = QStringLiteral("Hand, E, Entered, B");
    entry.title = title;
    entry.journal = QStringLiteral("J Own");
    entry.year = QStringLiteral("2023");
    entry.volume = QString::number(n);
    entry.number = QStringLiteral("");
    entry.pages = QStringLiteral("1-9");
    entry.type = QStringLiteral("User");
    entry.id = QString::number(n);
    entry.PDFpath = QStringLiteral("/home/researcher/Own papers/%1.pdf").arg(n);
    entry.memo = QStringLiteral("");
    entry.abstract = abstract;
    return entry;
}

} // namespace

class TestOlvaneExport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void savedOrder_data();
    void savedOrder();
    void storeOrderWithoutSavedLevels_data();
    void storeOrderWithoutSavedLevels();
    void keyOfTwoRows();
    void favoritesList();
    void outputFile();
    void libraryWhereTheSettingsSay();
    void leavesTheLibraryAsItWas();
    void errors_data();
    void errors();
    void help();

private:
    // Default preference folder inside the temporary home; libraryWhereTheSettingsSay moves it
    // away and back.
    QString preferenceDir() const { return home->defaultPreferenceDir(); }
    QString cacheDir() const { return preferenceDir() + QStringLiteral("/cache"); }
    Run run(const QStringList& arguments);
    // The export the window would write of these articles in this order.
    QByteArray expected(ExportFormat format, const QList<ArticleRecord>& order);
    // Every live article, sorted by `less`.
    QList<ArticleRecord>
    articlesSortedBy(const std::function<bool(const ArticleRecord&, const ArticleRecord&)>& less);
    // Writes each entry to the standard defaults and synchronizes, so the exporter, a separate
    // process, finds them in the settings file.
    void saveSettings(const QVariantMap& settings);
    // The saved levels of init(), as the test reads them, the texts compared
    // as the article list compares them.
    static bool savedLevels(const ArticleRecord& a, const ArticleRecord& b)
    {
        // Title decides first, descending: a comes first when its title compares greater; ties
        // fall to authors, then ID, both ascending, giving a strict order.
        if (const int title = TextOrder::compare(a.title, b.title); title != 0)
            return title > 0;
        if (const int authors = TextOrder::compare(a.authors, b.authors); authors != 0)
            return authors < 0;
        return TextOrder::compare(a.ID, b.ID) < 0;
    }

    // Made afresh in init for each test function and dropped in cleanup, so no test sees another's
    // library or settings.
    std::unique_ptr<TempHome> home;
    // Keys of the live articles in import order: the fixture PubMed articles, then the two User
    // articles, less the one init removes.
    QList<ArticleKey> keys;
};

void TestOlvaneExport::init()
{
    home = std::make_unique<TempHome>();
    // The cache folder must exist before the cached PubMed files are written into it.
    QDir().mkpath(cacheDir());
    // The PubMed articles of the fixtures, imported as the program imports
    // them: the cached file, then the row read from it.
    accessDB store(preferenceDir());
    store.open();
    int n = 0;
    for (const ArticleFile& file : fixtureArticleFiles()) {
        QFile cached(cacheDir() + u'/' + file.pmid + u".xml");
        QVERIFY(cached.open(QIODevice::WriteOnly));
        cached.write(file.document);
        PubMedXML reader;
        reader.setData(file.document);
        // Every third fixture gets a PDF path inside the preference folder and the rest "none", so
        // both kinds of file path reach the exports.
        const QString pdf = ++n % 3 == 0 ? preferenceDir() + "/Olvane paper/" + file.pmid + ".pdf"
                                         : QStringLiteral("none");
        store.insertArtilceInfoIntoDB(reader, pdf, file.pmid);
        keys.append({"pmid", file.pmid});
    }
    // The titles and abstract hold &, <, >, braces, % and a line break, characters the text
    // formats must escape or carry through.
    store.insertUserArticleIntoDB(userArticle(1, "Own notes on Pax6 & <things>.", "Mine.\nAll."));
    store.insertUserArticleIntoDB(userArticle(2, "Zebrafish {fins}, 50%.", ""));
    keys.append({{"User", "1"}, {"User", "2"}});
    QVERIFY(store.close());
    // A removed article is in no export.
    QVERIFY(store.removeArtilce(keys.takeAt(3)));

    // The table was last sorted by title, descending, then by authors and ID
    // (ascending when unsaid): no two articles agree in all three, so that the
    // order is the levels' alone.
    saveSettings({{"articleViewSortDescription",
                   QVariantList{QVariantMap{{"key", "title"}, {"ascending", false}},
                                QVariantMap{{"key", "authors"}, {"ascending", true}},
                                QVariantMap{{"key", "ID"}}}}});
}

void TestOlvaneExport::cleanup()
{
    // Dropping home removes the temporary home and with it the library and settings.
    home.reset();
    keys.clear();
}

void TestOlvaneExport::saveSettings(const QVariantMap& settings)
{
    UserDefaults& defaults = UserDefaults::standard();
    for (auto entry = settings.cbegin(); entry != settings.cend(); ++entry)
        defaults.setObject(entry.value(), entry.key());
    QVERIFY(defaults.synchronize());
}

Run TestOlvaneExport::run(const QStringList& arguments)
{
    QProcess process;
    // The child inherits the system environment with HOME and the XDG config and state folders
    // moved into the temporary home, so it reaches only that home's library and settings.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home->path());
    env.insert("XDG_CONFIG_HOME", home->path() + "/.config");
    env.insert("XDG_STATE_HOME", home->path() + "/.local/state");
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(OLVANE_EXPORT_EXECUTABLE), arguments);
    Run result;
    // A run that lasts over 60 seconds or crashes returns the untouched Run, whose -1 exit code
    // fails the test's comparison.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return result;
    result.exitCode = process.exitCode();
    result.out = process.readAllStandardOutput();
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

QList<ArticleRecord> TestOlvaneExport::articlesSortedBy(
    const std::function<bool(const ArticleRecord&, const ArticleRecord&)>& less)
{
    accessDB store(preferenceDir());
    // Records are read by key, so a removed article is absent while a key held in two rows yields
    // two records.
    QList<ArticleRecord> records = store.articleInformationOfArticleIDs(keys);
    std::sort(records.begin(), records.end(), less);
    // Each neighbouring pair must be strictly ordered; a tie would let the exporter and the test
    // put the pair either way, so the test stops at once.
    for (qsizetype i = 1; i < records.size(); ++i) {
        if (!less(records.at(i - 1), records.at(i)))
            qFatal("the test library needs articles that the order tells apart");
    }
    return records;
}

QByteArray TestOlvaneExport::expected(ExportFormat format, const QList<ArticleRecord>& order)
{
    accessDB store(preferenceDir());
    QList<CitationRecord> records;
    for (const ArticleRecord& article : order) {
        // The abstract is read by key, so both rows of a duplicated key get the same one; the DOI
        // starts empty, which non-PubMed articles keep.
        CitationRecord record{article, store.abstract(article.key()), QStringLiteral("")};
        // The full reader's DOI, read here without the exporter's shortcut.
        PubMedXML reader;
        // Only PubMed articles with a readable cached file get a DOI, and a null DOI is kept as an
        // empty string.
        if (article.type == u"pmid" && reader.openFile(article.ID, cacheDir()))
            record.doi = reader.doi().isNull() ? QStringLiteral("") : reader.doi();
        records.append(record);
    }
    // exportText is the program's own writer, so the expected bytes are that writer's output for
    // this order.
    return exportText(format, records);
}

void TestOlvaneExport::savedOrder_data()
{
    QTest::addColumn<ExportFormat>("format");
    // One row per export format, named by its command-line name.
    for (ExportFormat format : ExportFormats::all())
        QTest::newRow(qPrintable(ExportFormats::commandName(format))) << format;
}

void TestOlvaneExport::savedOrder()
{
    QFETCH(ExportFormat, format);
    // The saved levels of init fix the order, and every live article must be in it.
    const QList<ArticleRecord> order = articlesSortedBy(savedLevels);
    QCOMPARE(order.size(), keys.size());
    const Run result = run({ExportFormats::commandName(format)});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.out, expected(format, order));
    // --all must give the same bytes as giving no selection.
    QCOMPARE(run({ExportFormats::commandName(format), "--all"}).out, result.out);
}

void TestOlvaneExport::storeOrderWithoutSavedLevels_data()
{
    // The same rows as savedOrder: one per format.
    savedOrder_data();
}

void TestOlvaneExport::storeOrderWithoutSavedLevels()
{
    QFETCH(ExportFormat, format);
    // No saved levels: the store's order, "sortBy" and "orderBy", in which
    // the exporter writes each article as it reads it.
    UserDefaults::standard().removeObjectForKey("articleViewSortDescription");
    saveSettings({{"sortBy", "OlvaneID"}, {"orderBy", "DESC"}});
    const QList<ArticleRecord> order =
        articlesSortedBy([](const ArticleRecord& a, const ArticleRecord& b) {
            return a.OlvaneID.toLongLong() > b.OlvaneID.toLongLong();
        });
    const Run result = run({ExportFormats::commandName(format)});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.out, expected(format, order));

    // The window's limit on the rows it shows does not shorten an export.
    saveSettings({{"isLimitDisplayArticle", true}, {"isLimitMaxNumber", qint64(2)}});
    QCOMPARE(run({ExportFormats::commandName(format)}).out, result.out);
}

void TestOlvaneExport::keyOfTwoRows()
{
    // An old library may hold a key in two rows: both are exported, each with
    // the abstract of the key's first row, as the window writes them.
    {
        // The database is opened in its own scope so it is closed again before the exporter runs.
        SQLiteDatabase db(preferenceDir() + QStringLiteral("/articles.db"));
        QVERIFY(db.open());
        // OlvaneID 999999 with the first key's type and ID adds a second row for that key, with
        // its own title "Again." and its own abstract.
        QVERIFY(db.run(QStringLiteral("INSERT INTO articles (OlvaneID, mark, author, title, "
                                      "journal, year, idtype, id, filepath, abstract) "
                                      "VALUES (999999, 'unread', 'Twice, A', 'Again.', 'J Two', "
                                      "2020, ?, ?, 'none', 'Not the first row.')"),
                       {keys.first().type, keys.first().ID}));
    }
    // The first pass keeps the saved levels; the second removes them and uses the store's OlvaneID
    // order.
    for (const bool levels : {true, false}) {
        if (!levels)
            UserDefaults::standard().removeObjectForKey("articleViewSortDescription");
        // On the first pass sortBy and orderBy are set too, yet the saved levels still decide the
        // order.
        saveSettings({{"sortBy", "OlvaneID"}, {"orderBy", "DESC"}});
        const QList<ArticleRecord> order = articlesSortedBy(
            levels ? savedLevels : [](const ArticleRecord& a, const ArticleRecord& b) {
                return a.OlvaneID.toLongLong() > b.OlvaneID.toLongLong();
            });
        // The extra row counts as one more article.
        QCOMPARE(order.size(), keys.size() + 1);
        const Run result = run({"endnote"});
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.out, expected(ExportFormat::EndNoteText, order));
        // The second row's own abstract must never appear, since each key's abstract comes from
        // its first row.
        QVERIFY(!result.out.contains("Not the first row."));
    }
}

void TestOlvaneExport::favoritesList()
{
    FavoriteRecord favorites;
    const ArticleKey gone{"pmid", "999999"};
    // "Reading" names keys out of saved order and one key the store lacks; "Empty" names none.
    favorites.favoriteList = {{"Reading", {keys.at(5), gone, keys.at(1), keys.last()}},
                              {"Empty", {}}};
    QVERIFY(FavoriteFile::writeFile(preferenceDir() + "/favorite.dat", favorites));

    // The list's articles the store holds, in the saved order.
    QList<ArticleRecord> order;
    // Articles are taken in the saved levels' order, not the list's, and the missing key is
    // dropped, leaving three.
    for (const ArticleRecord& record : articlesSortedBy(savedLevels)) {
        if (favorites.favoriteList.first().list.contains(record.key()))
            order.append(record);
    }
    QCOMPARE(order.size(), 3);
    const Run result = run({"ris", "--list", "Reading"});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.out, expected(ExportFormat::RIS, order));

    const Run empty = run({"endnote-xml", "--list", "Empty"});
    QCOMPARE(empty.exitCode, 0);
    // An empty list still exits 0 and writes exactly what the EndNote XML writer makes of no
    // records.
    QCOMPARE(empty.out, exportText(ExportFormat::EndNoteXML, {}));
}

void TestOlvaneExport::outputFile()
{
    const QString path = home->path() + "/paper/refs.bib";
    QDir().mkpath(home->path() + "/paper");
    // An existing file at the target must be overwritten.
    home->writeFile("paper/refs.bib", "an older file");
    const Run result = run({"bibtex", "-o", path});
    QCOMPARE(result.exitCode, 0);
    QVERIFY(result.out.isEmpty());
    // The file holds the same bytes as the same export written to standard output.
    QCOMPARE(fileBytes(path), run({"bibtex"}).out);
    // Nothing left beside it.
    QCOMPARE(QDir(home->path() + "/paper").entryList(QDir::Files | QDir::Hidden),
             QStringList{"refs.bib"});

    // A folder that does not exist: told, and nothing written.
    const QString nowhere = home->path() + "/missing/refs.bib";
    // The long form --output is tried here, -o above.
    const Run failed = run({"bibtex", "--output", nowhere});
    QCOMPARE(failed.exitCode, 1);
    QVERIFY2(failed.err.contains(nowhere), qPrintable(failed.err));
    // The missing folder is not created.
    QVERIFY(!QFile::exists(home->path() + "/missing"));
}

void TestOlvaneExport::libraryWhereTheSettingsSay()
{
    // The library moved elsewhere, and the settings name the new folders.
    const QString moved = home->path() + "/Elsewhere/Olvane";
    QDir().mkpath(home->path() + "/Elsewhere");
    // After the rename nothing is left at the default place, so any output must come from the
    // folders the settings name.
    QVERIFY(QDir().rename(preferenceDir(), moved));
    saveSettings({{"preferenceDir", moved}, {"cacheDir", QString(moved + "/cache")}});
    const Run result = run({"csv"});
    QCOMPARE(result.exitCode, 0);
    // Moved back before expected() runs, since it reads the default preference folder.
    QVERIFY(QDir().rename(moved, preferenceDir()));
    QCOMPARE(result.out, expected(ExportFormat::CSV, articlesSortedBy(savedLevels)));
}

void TestOlvaneExport::leavesTheLibraryAsItWas()
{
    const QString settings = UserDefaults::defaultPath();
    // Snapshots of the preference folder and settings file, which must match after every format
    // has run.
    const auto before = folderState(preferenceDir());
    const QByteArray settingsBefore = fileBytes(settings);
    for (ExportFormat format : ExportFormats::all())
        QCOMPARE(run({ExportFormats::commandName(format)}).exitCode, 0);
    QCOMPARE(folderState(preferenceDir()), before);
    QCOMPARE(fileBytes(settings), settingsBefore);
}

void TestOlvaneExport::errors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("damage"); // what is done to the library first
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");

    // Errors in the arguments exit with 2, errors in the library with 1.
    QTest::newRow("unknown format") << QStringList{"docx"} << "" << 2
                                    << "unknown format \"docx\" (formats: csv, endnote-xml, "
                                       "endnote, bibtex, ris, vancouver)";
    QTest::newRow("no format") << QStringList{} << "" << 2 << "no format given";
    QTest::newRow("two formats") << QStringList{"csv", "ris"} << "" << 2 << "one format only";
    QTest::newRow("all and a list") << QStringList{"csv", "--all", "--list", "Reading"} << "" << 2
                                    << "--all and --list exclude each other";
    // Only the option's name must appear in the message.
    QTest::newRow("unknown option")
        << QStringList{"csv", "--everything"} << "" << 2 << "everything";
    // "favorites" writes a valid file holding only "Reading", so the message can name the lists
    // there are.
    QTest::newRow("unknown list") << QStringList{"csv", "--list", "Nope"} << "favorites" << 1
                                  << "no favorites list named \"Nope\" (lists: \"Reading\")";
    QTest::newRow("no favorites file") << QStringList{"csv", "--list", "Reading"} << "" << 1
                                       << "no favorites list named \"Reading\": there is no "
                                          "favorites file";
    QTest::newRow("unreadable favorites")
        << QStringList{"csv", "--list", "Reading"} << "garbage favorites" << 1
        << "cannot read the favorites file";
    QTest::newRow("unreadable database")
        << QStringList{"csv"} << "garbage database" << 1 << "cannot read the article database";
    QTest::newRow("no database") << QStringList{"csv"} << "no database" << 1
                                 << "articles.db\": there is no such file";
    QTest::newRow("unreadable settings")
        << QStringList{"csv"} << "garbage settings" << 1 << "cannot read the settings file";
}

void TestOlvaneExport::errors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, damage);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    // Each damage is done before the snapshot, so the comparison checks that the exporter leaves
    // the damaged files as they are.
    if (damage == "favorites") {
        FavoriteRecord favorites;
        favorites.favoriteList = {{"Reading", {keys.first()}}};
        QVERIFY(FavoriteFile::writeFile(preferenceDir() + "/favorite.dat", favorites));
    } else if (damage == "garbage favorites") {
        home->writeFile("Documents/Olvane/favorite.dat", "not a property list");
    } else if (damage == "garbage database") {
        home->writeFile("Documents/Olvane/articles.db", QByteArray(8192, 'x'));
    } else if (damage == "no database") {
        QVERIFY(QFile::remove(preferenceDir() + "/articles.db"));
    } else if (damage == "garbage settings") {
        home->writeFile(".config/Olvane/Olvane.plist", "not settings");
    }
    const auto libraryBefore = folderState(home->path());

    const Run result = run(arguments);
    QCOMPARE(result.exitCode, exitCode);
    QVERIFY(result.out.isEmpty());
    // The message may follow the program-name prefix, and either form passes.
    QVERIFY2(result.err.contains("olvane-export: " + message) || result.err.contains(message),
             qPrintable(result.err));
    // Whatever was wrong stays as it was: nothing moved aside or rewritten.
    auto after = folderState(home->path());
    // Entries under .local/state are left out of both snapshots, so only the rest of the home must
    // be unchanged.
    after.removeIf([](const auto& entry) { return entry.key().contains("/.local/state/"); });
    auto before = libraryBefore;
    before.removeIf([](const auto& entry) { return entry.key().contains("/.local/state/"); });
    QCOMPARE(after, before);
}

void TestOlvaneExport::help()
{
    // --help exits 0 and writes to standard output a usage text naming every format and option.
    const Run result = run({"--help"});
    QCOMPARE(result.exitCode, 0);
    const QString text = QString::fromUtf8(result.out);
    QVERIFY(text.contains("Usage:"));
    for (const char* part :
         {"csv", "endnote-xml", "endnote", "bibtex", "ris", "vancouver", "--all", "--list", "-o"})
        QVERIFY2(text.contains(QLatin1StringView(part)), part);
}

QTEST_GUILESS_MAIN(TestOlvaneExport)
#include "tst_olvaneexport.moc"
