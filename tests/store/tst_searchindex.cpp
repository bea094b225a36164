// The library search through the search index: the same keys, in the same
// order, as the LIKE statement run on the same file; the index kept in step
// by edits, removals, inserts and writes of a program that knows nothing of
// it; built for a library from before it, and a build killed halfway.

#include "StoreTestSupport.h"
#include "TempHome.h"
#include "platform/UserDefaults.h"
#include "store/BackgroundSearch.h"
#include "store/SearchIndex.h"
#include "store/accessDB.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <QThread>

#include <csignal>
#include <memory>

namespace {

using Columns = accessDB::SearchColumns;

// The nine columns a search may look in. They go to the store as SearchColumns, and likeResult
// splices them into its SQL text as column names, so each must be a column of articles.
const QStringList allColumns = {"author", "title", "abstract", "memo",   "number",
                                "volume", "pages", "year",     "journal"};

// title, journal, authors, abstract, memo, pages; type and ID.
struct Row
{
    // Plain C strings keep hardRows a constant array; entryOf turns each field into the QString
    // members of a UserArticleEntry.
    const char* title;
    const char* journal;
    const char* authors;
    const char* abstract;
    const char* memo;
    const char* pages;
    const char* type;
    const char* id;
};

// Seven rows built to trip a search: LIKE wildcards and quotes inside the text, non-ASCII letters
// in upper and lower case, and one key ID that is not a number. The row titled "Removed receptor"
// has the key pmid:4242, which fill removes, so it must drop out of every result. sameAsLike
// checks that LIKE finds nothing for "kelvin", so the index must not match the fourth title's
// first letter to it either.
const Row hardRows[] = {
    {"Receptor binding in 50% of cells", "J Test", "O'Brien, K", "Kinase_activity here", "", "1-9",
     "pmid", "12345678"},
    {"\u00dcber die Zelle", "\u00c6rzte Blatt", "M\u00fcller, \u00c4", "na\u00efve T cells",
     "x_y z%w", "e12", "pmid", "222"},
    {"Bound end", "Star J", "Doe, B", "a RECEPTOR in capitals", "", "33-4", "User", "7"},
    {"\u212aelvin scale", "\u0130stanbul Med", "Roe, KL", "", "memo receptor", "5", "User", "8"},
    {"Plain", "Cell", "Smith, JA", "the rec tor split", "\"quoted\" memo", "100-2", "pmid", "99"},
    {"Removed receptor", "Cell", "Gone, A", "receptor", "", "1", "pmid", "4242"},
    {"Mixed ID", "Cell", "Key, Q", "abc", "", "1", "pmid", "abc123"},
};

// userEntry sets the number, type, ID and title, and the remaining searchable fields come from the
// row. fill counts `number` up from 1, and later inserts use 500 or numbers from 90000 upward.
UserArticleEntry entryOf(const Row& row, int number)
{
    UserArticleEntry entry = userEntry(number, row.type, row.id, row.title);
    entry.journal = row.journal;
    entry.authors = row.authors;
    entry.abstract = row.abstract;
    entry.memo = row.memo;
    entry.pages = row.pages;
    return entry;
}

// The library search as one LIKE statement, run on a connection of its own;
// within `keys` when given, through a key table as the store words it.
QStringList likeResult(const QString& dbPath, const QString& word, const QStringList& columns,
                       const std::optional<QList<ArticleKey>>& keys = std::nullopt)
{
    // This is a connection of its own, so nothing held by the store's kept connection or its
    // prepared statements takes part in the expected answer.
    SQLiteDatabase db(dbPath);
    if (!db.open())
        return {"cannot open"};
    // Removed rows keep their data but get an idtype beginning "deleted_", so this prefix test
    // leaves them out, as the store's search must.
    QString statement = "SELECT id,idtype FROM articles WHERE NOT idtype LIKE ('delete%') AND ";
    if (keys) {
        // The key table has (kid, ktype) as its primary key, and INSERT OR IGNORE drops a key
        // listed twice, so duplicates in `keys` change nothing. A key with no row, such as
        // User:404 in compareAll, simply matches nothing.
        db.run("CREATE TEMP TABLE k (kid INTEGER, ktype TEXT, PRIMARY KEY (kid, ktype)) "
               "WITHOUT ROWID");
        for (const ArticleKey& key : *keys)
            db.run("INSERT OR IGNORE INTO temp.k VALUES (?, ?)", {key.ID, key.type});
        statement += " (id, idtype) IN (SELECT kid, ktype FROM temp.k) AND ";
    }
    // ?1 is bound once and reused in every LIKE, and id is searched even when `columns` is empty.
    // For columns {"abstract"} and word "rec" the text becomes "( id LIKE ('%' || ?1 || '%') OR
    // abstract LIKE ('%' || ?1 || '%') )". The word acts as a pattern, so "rec%tor" matches both
    // "receptor" and "rec tor".
    statement += " ( id LIKE ('%' || ?1 || '%') ";
    for (const QString& column : columns)
        statement += "OR " + column + " LIKE ('%' || ?1 || '%') ";
    // There is no ORDER BY, and the lists are compared with ==, so the store's answer must come in
    // the same row order SQLite gives this statement.
    const auto table = db.run(statement + " ) ", {word});
    QStringList keysFound;
    // Each key is written as "type:ID", the form texts() gives the store's answer. A null table
    // ends the loop at once.
    for (int row = 0; table && row < table->rowCount(); ++row)
        keysFound.append(table->cell(row, 1) + ':' + table->cell(row, 0));
    // A failed statement gives a one-word list that no real answer equals, so the comparison fails
    // instead of passing on two empty lists.
    return table ? keysFound : QStringList{"statement failed"};
}

// nullopt, a search that gave no answer, becomes an empty list; the keys keep the store's order.
QStringList texts(const std::optional<QList<ArticleKey>>& keys)
{
    QStringList out;
    for (const ArticleKey& key : keys.value_or(QList<ArticleKey>()))
        out.append(key.type + ':' + key.ID);
    return out;
}

// Runs each statement on a plain connection, as a program without the index code would, and
// returns false at the first statement that fails. readOnlyStoreNeverBuilds relies on that false
// to show that a table is absent.
bool runRaw(const QString& dbPath, const QStringList& statements)
{
    SQLiteDatabase db(dbPath);
    if (!db.open())
        return false;
    for (const QString& statement : statements) {
        if (!db.run(statement))
            return false;
    }
    return true;
}

// What a build from before the index leaves: the file without it.
const QStringList withoutIndex = {
    "DROP TRIGGER search_index_insert", "DROP TRIGGER search_index_delete",
    "DROP TRIGGER search_keys_update",  "DROP TRIGGER search_index_update",
    "DROP TABLE search_index",          "DROP TABLE search_keys",
    "DROP TABLE search_index_state",
};

} // namespace

// init gives each test function a new temporary home and preference folder, and cleanup drops
// them, so no test sees another test's articles.db.
class SearchIndexTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void sameAsLike_data();
    void sameAsLike();
    void followsEveryWrite();
    void olderLibraryGetsIndex();
    void importsDuringBackgroundBuild();
    void killedBuildLeavesUsableLibrary();
    void readOnlyStoreNeverBuilds();
    void supersededSearchNotDelivered();

private:
    void fill(accessDB& store, int copies = 1);
    // This is the file the store keeps in `dir`; the helpers above open it directly, alongside the
    // store.
    QString dbPath() const { return dir + "/articles.db"; }
    // Every word of the table below, with every choice of columns, on row 0
    // and within a long and a short key list.
    void compareAll(accessDB& store);

    std::unique_ptr<TempHome> home;
    QString dir;
};

void SearchIndexTest::init()
{
    home = std::make_unique<TempHome>();
    dir = makePreferenceDir(*home);
}

void SearchIndexTest::cleanup()
{
    home.reset();
}

// Inserts `copies` sets of hardRows in one bracket, numbered from 1 upward, then removes pmid:4242
// outside that bracket. From the second set on, each ID gets "0" and the set index appended: in
// set 2, "12345678" becomes "1234567802" and "7" becomes "702". Only the first set's 4242 matches
// the removed key, so 400 sets leave 7 * 400 - 1 live rows.
void SearchIndexTest::fill(accessDB& store, int copies)
{
    QVERIFY(store.open());
    int number = 1;
    for (int copy = 0; copy < copies; ++copy) {
        for (const Row& row : hardRows) {
            UserArticleEntry entry = entryOf(row, number);
            if (copy > 0)
                entry.id = entry.id + "0" + QString::number(copy);
            store.insertUserArticleIntoDB(entry);
            ++number;
        }
    }
    QVERIFY(store.close());
    QVERIFY(store.removeArtilce({"pmid", "4242"}));
}

// Words are used as LIKE patterns: "%" and "%%" match any non-null value, "_" matches any value
// one character or longer, and "50%%" still matches "50% of cells". "endStar" checks that a match
// does not join two columns ("Bound end" and "Star J"). "2345" checks that the id column is
// searched, and "zzzzz" checks that an empty answer agrees too.
const QStringList hardWords = {
    "%",
    "_",
    "%%",
    "50%",
    "50%%",
    "O'Brien",
    "o'BRIEN",
    "'",
    "\u00fc",
    "\u00dcber",
    "\u00fcber",
    "na\u00efve",
    "\u00c6rzte",
    "r",
    "ce",
    "RE",
    "2345",
    "12345678",
    "abc",
    "endStar",
    "end",
    "receptor",
    "Receptor",
    "kelvin",
    "istanbul",
    "x_y",
    "rec%tor",
    "kinase_act",
    "Kinase_activity",
    "\"quoted\"",
    "\"",
    "e12",
    "Cell",
    "1-9",
    "zzzzz",
};

// Runs 5 column choices times 35 words, comparing each over the whole library and within two key
// lists. QVERIFY2 inside `same` returns only from the lambda, so the failure check after the three
// calls is what ends the loops at the first failing word.
void SearchIndexTest::compareAll(accessDB& store)
{
    const QList<QStringList> columnChoices = {
        allColumns, {}, {"author", "title", "journal"}, {"abstract"}, {"memo", "pages"}};
    const QList<ArticleKey> all = store.allArticleIDs();
    // Dropping the first key leaves every live article but one, for example 5 of the 6 left by a
    // single set of rows.
    const QList<ArticleKey> longList = all.mid(1); // a good part of the library
    // at(0) and at(2) need at least three live articles. User:404 is in no library, so the store
    // must ignore it, as the key table does.
    const QList<ArticleKey> shortList = {all.at(0), all.at(2), {"User", "404"}};
    for (const QStringList& columns : columnChoices) {
        for (const QString& word : hardWords) {
            const auto same = [&](const QStringList& found, const QStringList& expected,
                                  const char* where) {
                QVERIFY2(found == expected,
                         qPrintable(QString("\"%1\" in (%2), %3: %4 instead of %5")
                                        .arg(word, columns.join(','), where, found.join(' '),
                                             expected.join(' '))));
            };
            same(texts(store.searchArticleIDs(Columns{columns}, word)),
                 likeResult(dbPath(), word, columns), "library");
            same(texts(store.searchArticleIDs(Columns{columns}, word, longList)),
                 likeResult(dbPath(), word, columns, longList), "long list");
            same(texts(store.searchArticleIDs(Columns{columns}, word, shortList)),
                 likeResult(dbPath(), word, columns, shortList), "short list");
            if (QTest::currentTestFailed())
                return;
        }
    }
}

// One set leaves 6 live articles and 40 sets leave 279, so the same words run over more rows and
// longer key lists.
void SearchIndexTest::sameAsLike_data()
{
    QTest::addColumn<int>("copies");
    QTest::newRow("hard rows") << 1;
    QTest::newRow("hard rows many times") << 40;
}

void SearchIndexTest::sameAsLike()
{
    QFETCH(int, copies);
    accessDB store(dir);
    fill(store, copies);
    // Every row came in through the store, so the index is expected to be complete at once,
    // without a build.
    QVERIFY(store.searchIndexComplete());
    compareAll(store);
    // Guards the comparison itself: the words find something.
    QVERIFY(!likeResult(dbPath(), "receptor", allColumns).isEmpty());
    QVERIFY(likeResult(dbPath(), "kelvin", allColumns).isEmpty());
}

// Writes through each setter, an insert and a removal, then raw SQL from another connection. The
// comparison afterwards covers every word, so a trigger that misses one kind of change shows up as
// a differing list.
void SearchIndexTest::followsEveryWrite()
{
    accessDB store(dir);
    fill(store, 3);
    QVERIFY(store.open());
    store.setTitle("Now about a receptor", {"pmid", "99"});
    store.setAbstract("", {"User", "7"});
    store.setJournal("Endstar", {"pmid", "222"});
    store.setMemo("kelvin", {"User", "8"});
    store.insertUserArticleIntoDB(
        entryOf({"New receptor", "Cell", "New, A", "", "", "1", "User", "31337"}, 500));
    QVERIFY(store.close());
    QVERIFY(store.removeArtilce({"pmid", "12345678"}));
    // A program that knows nothing of the index writes too: the triggers
    // are in the file.
    QVERIFY(runRaw(dbPath(), {"UPDATE articles SET author = 'Receptorson, X' WHERE id = 7",
                              "DELETE FROM articles WHERE id = 222",
                              "INSERT INTO articles (idtype, id, title) VALUES ('User', 9000, "
                              "'raw receptor')"}));
    QVERIFY(store.searchIndexComplete());
    compareAll(store);
    // Checks both directions for one word: the raw insert reached the index, and the removal
    // through the store left it.
    QVERIFY(texts(store.searchArticleIDs(Columns{allColumns}, "receptor")).contains("User:9000"));
    QVERIFY(
        !texts(store.searchArticleIDs(Columns{allColumns}, "receptor")).contains("pmid:12345678"));
}

void SearchIndexTest::olderLibraryGetsIndex()
{
    {
        // This first store is destroyed at the closing brace, so none of its connections is open
        // when the index tables and triggers are dropped.
        accessDB store(dir);
        fill(store, 2);
    }
    QVERIFY(runRaw(dbPath(), withoutIndex));
    accessDB store(dir);
    // A file without the index is reported incomplete when opened, and searches must still give
    // the LIKE answer until the background build below finishes.
    QVERIFY(!store.searchIndexComplete());
    compareAll(store); // the plain search answers meanwhile
    store.buildSearchIndexInBackground();
    // qWaitFor keeps the event loop running for up to 20 seconds while it polls.
    QVERIFY(QTest::qWaitFor([&] { return store.searchIndexComplete(); }, 20000));
    compareAll(store);
    QVERIFY(runRaw(dbPath(), {"PRAGMA integrity_check"}));
}

// Regression: a bracket that had read and then wrote failed at once while
// the build's own connection held the write lock, and the import was lost.
void SearchIndexTest::importsDuringBackgroundBuild()
{
    {
        accessDB store(dir);
        fill(store, 400);
    }
    QVERIFY(runRaw(dbPath(), withoutIndex));
    accessDB store(dir);
    store.buildSearchIndexInBackground();
    int imported = 0;
    // Each turn imports one article in a bracket of its own, checking existence first and writing
    // after, while the build runs until it reports complete. QVERIFY stops the test at the first
    // bracket that cannot open or close.
    while (!store.searchIndexComplete()) {
        QVERIFY(store.open());
        const ArticleKey key{"User", QString::number(70000 + imported)};
        QVERIFY(!store.haveArticleWithoutOpen(key));
        // Numbers from 90000 upward lie above the 2800 that fill hands out.
        store.insertUserArticleIntoDB(entryOf(
            {"Imported receptor", "Cell", "Late, A", "", "", "1", "User", qPrintable(key.ID)},
            90000 + imported));
        QVERIFY(store.close());
        ++imported;
        // The short wait lets the build and queued events go on between imports.
        QTest::qWait(5);
    }
    QVERIFY(imported > 0);
    // This is 400 sets of 7 rows, less the removed pmid:4242, plus one per import; a lost import
    // leaves the count short.
    QCOMPARE(store.numberOfAllArticles(), qint64(7 * 400 - 1 + imported));
    compareAll(store);
}

void SearchIndexTest::killedBuildLeavesUsableLibrary()
{
    {
        accessDB store(dir);
        fill(store, 400); // 2,800 rows: several build steps
    }
    QVERIFY(runRaw(dbPath(), withoutIndex));
    // Reads the build's progress from its state table over a connection of its own. It returns -1
    // while the table or its single row is missing, so the wait below does not stop before the
    // child has begun.
    const auto builtUpTo = [this]() -> qint64 {
        SQLiteDatabase db(dbPath());
        const auto table =
            db.open() ? db.run("SELECT built_upto FROM search_index_state") : std::nullopt;
        return table && table->rowCount() == 1 ? table->cell(0, 0).toLongLong() : -1;
    };
    QProcess child;
    // Starts this same test program in child mode (see main), which builds the index step by step
    // in a process that can be killed.
    child.start(QCoreApplication::applicationFilePath(), {"--build-index", dir});
    QVERIFY(child.waitForStarted());
    // Killed once the build has begun and before it is done.
    QVERIFY(QTest::qWaitFor(
        [&] {
            // upTo must have moved past 0 and still be under 2000, so the kill falls inside the
            // build.
            const qint64 upTo = builtUpTo();
            return upTo > 0 && upTo < 2000;
        },
        20000));
    ::kill(pid_t(child.processId()), SIGKILL);
    QVERIFY(child.waitForFinished());
    // CrashExit shows that the child was killed rather than finishing the build and exiting.
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);

    SQLiteDatabase check(dbPath());
    QVERIFY(check.open());
    const auto integrity = check.run("PRAGMA integrity_check");
    QVERIFY(integrity);
    // integrity_check answers with the single row "ok" when the file is sound.
    QCOMPARE(integrity->cell(0, 0), QString("ok"));
    check.close();

    accessDB store(dir);
    // The state table left by the killed build remains, so the index is reported incomplete, and
    // searches still agree with LIKE.
    QVERIFY(!store.searchIndexComplete());
    QCOMPARE(store.numberOfAllArticles(), qint64(7 * 400 - 1));
    compareAll(store);
    QVERIFY(store.buildSearchIndex()); // goes on where it stopped
    QVERIFY(store.searchIndexComplete());
    compareAll(store);
}

void SearchIndexTest::readOnlyStoreNeverBuilds()
{
    {
        accessDB store(dir);
        fill(store);
    }
    QVERIFY(runRaw(dbPath(), withoutIndex));
    const QList<RawRow> before = rawRows(dbPath());
    const QFileInfo file(dbPath());
    const qint64 size = file.size();
    auto reader = accessDB::openForReading(dir);
    QVERIFY(reader);
    // A store opened for reading refuses to build: buildSearchIndex returns false. The background
    // build must leave the file's size and rows as they were, and search_index_state stays absent,
    // so the raw SELECT on it fails.
    QVERIFY(!reader->buildSearchIndex());
    reader->buildSearchIndexInBackground();
    QCOMPARE(texts(reader->searchArticleIDs(Columns{allColumns}, "receptor")),
             likeResult(dbPath(), "receptor", allColumns));
    reader.reset();
    QCOMPARE(QFileInfo(dbPath()).size(), size);
    QCOMPARE(rawRows(dbPath()), before);
    QVERIFY(!runRaw(dbPath(), {"SELECT * FROM search_index_state"}));
}

void SearchIndexTest::supersededSearchNotDelivered()
{
    {
        accessDB store(dir);
        fill(store, 40);
    }
    // Searches the library in dir. Callbacks are tied to `context`, and results arrive through the
    // event loop that qWaitFor and qWait run.
    BackgroundSearch search(dir);
    QVERIFY(search.isAvailable());
    QList<QStringList> delivered;
    QObject context;
    // Typed one after the other faster than they are answered.
    const QStringList typed = {"r", "re", "rec", "rece", "recep", "recept", "recepto", "receptor"};
    // Eight searches are issued back to back; only the last one, "receptor", may deliver, and its
    // answer must equal the LIKE result.
    for (const QString& word : typed) {
        search.search(
            word, std::nullopt, Columns{allColumns}, &context,
            [&](const BackgroundSearch::Result& found) { delivered.append(texts(found)); });
    }
    QVERIFY(QTest::qWaitFor([&] { return !delivered.isEmpty(); }, 10000));
    QTest::qWait(200); // nothing else arrives later
    QCOMPARE(delivered.size(), 1);
    QCOMPARE(delivered.first(), likeResult(dbPath(), "receptor", allColumns));

    // Cancelled (another row opened): the result is dropped.
    search.search("cell", std::nullopt, Columns{allColumns}, &context,
                  [&](const BackgroundSearch::Result& found) { delivered.append(texts(found)); });
    // Cancelling right after issuing drops the pending "cell" search; delivered staying at 1 after
    // 300 ms shows that its result never arrived.
    search.cancel();
    QTest::qWait(300);
    QCOMPARE(delivered.size(), 1);
}

// Child mode: builds the search index of the library in the given folder
// and exits, for the test that kills it halfway.
int main(int argc, char** argv)
{
    // Child mode used by killedBuildLeavesUsableLibrary: with "--build-index <dir>", the program
    // opens that folder's articles.db and runs the index build instead of the tests.
    if (argc == 3 && qstrcmp(argv[1], "--build-index") == 0) {
        QCoreApplication app(argc, argv);
        SQLiteDatabase db(QString::fromLocal8Bit(argv[2]) + "/articles.db");
        if (!db.open())
            return 1;
        // The builder's steps, slowly, so that the parent sees it halfway.
        for (;;) {
            // buildStep gives nullopt on failure, which exits with 1, and the Complete state exits
            // with 0; any other state leads to another step after 100 ms.
            const auto state = SearchIndex::buildStep(db, 100);
            if (!state || *state == SearchIndex::State::Complete)
                return state ? 0 : 1;
            QThread::msleep(100);
        }
    }
    // Otherwise the program runs the tests, with a QCoreApplication for QProcess and the
    // event-loop waits.
    QCoreApplication app(argc, argv);
    SearchIndexTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_searchindex.moc"
