#pragma once

#include "store/ArticleKey.h"
#include "store/ArticleRecord.h"
#include "store/UserArticleEntry.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>

class PubMedXML;
class QObject;
class SearchIndexBuilder;
class SQLiteDatabase;
class ResultTable;

// The article store: the table `articles` in "<preference folder>/articles.db".
//
// One connection serves the store from construction to destruction (the file
// is released then); statements are prepared once and reused. Two kinds of
// operation:
// - self-contained ones run on their own, so a write is committed (visible
//   to other connections, on disk) when the call returns;
// - bracketed ones are meant to run between open() and close() (the
//   transaction bracket: one transaction), so that an import of many
//   articles commits once, at close().
// A self-contained operation called inside a bracket joins the bracket's
// transaction; a bracketed operation called outside one commits by itself.
// Either way no write is lost.
//
// A failed statement behaves as an empty result: no rows, counts and numbers
// 0, tests false, texts empty; writes are dropped without a message.
class accessDB final
{
public:
    // Receives the records of searchFromIDs() batch by batch. The batch list
    // belongs to the query and is emptied before the next batch: a receiver
    // that keeps records takes them out (std::move).
    using ArticleReceiver = std::function<void(QList<ArticleRecord>& batch)>;

    // Opens (creating when new) "<preferenceDir>/articles.db" and creates the
    // table and its indexes in a new file.
    // A file in the SQLite 2 format is left untouched and every operation
    // then fails as above; so is a file that is no database or is damaged,
    // until replaceDamagedFile() (see damage()).
    explicit accessDB(const QString& preferenceDir);
    // Opens an existing "<preferenceDir>/articles.db" for reading only, for a
    // program that must leave the library as it is while Olvane runs:
    // nothing is created, indexed, noted beside the file or written, and every
    // write fails. No value, and `why` says what is wrong, when the file is
    // missing, cannot be opened, is in the SQLite 2 format, holds no article
    // table or is damaged.
    static std::unique_ptr<accessDB> openForReading(const QString& preferenceDir,
                                                    QString* why = nullptr);
    ~accessDB();
    accessDB(const accessDB&) = delete;
    accessDB& operator=(const accessDB&) = delete;

    // True when `path` begins with "** This file contains an SQLite 2.1 database **".
    static bool isLegacySQLite2File(const QString& path);

    QString databasePath() const { return dbPath; }
    // Follows the preference folder after its files were moved: from now on
    // statements use "<preferenceDir>/articles.db", which must already hold
    // the store. False, and nothing changes, inside a transaction bracket.
    bool moveTo(const QString& preferenceDir);

    // --- A damaged file (accessDBRecovery.cpp) ---

    // What was found wrong with an existing file at construction ("file is
    // not a database", a damaged page); no value for a sound or new file. A
    // damaged file is left untouched, and every operation fails until
    // replaceDamagedFile().
    std::optional<QString> damage() const { return foundDamage; }
    // Moves the damaged file (and a journal beside it) aside as
    // "articles.db.unreadable-<date>", never deleting it, and starts a new
    // file with the table and its indexes. The path it was kept as; empty
    // when it could not be moved, and the store then stays unusable.
    QString replaceDamagedFile();
    // Bracketed. Stores a row read back from a damaged file as it was: the
    // sixteen column values in table order.
    void restoreRow(const QStringList& columns);

    // What the author and journal trees file a live article under, as the
    // store holds it.
    struct IndexFields
    {
        ArticleKey key;
        QString authors; // the authors string
        QString journal;
        QString year;
    };
    // Every live article, in the order the rows were written.
    QList<IndexFields> liveArticleIndexFields();

    // The transaction bracket. Brackets nest: only the outermost pair begins
    // and commits. close() answers whether the commit succeeded. A bracket in
    // which a statement could not read or write the file (a lock held past
    // the wait, a full disk, an I/O error) is rolled back whole at close(),
    // which then answers false: it never commits part of its writes.
    // `why`, when given, receives the reason of a failed close().
    bool open();
    bool close(QString* why = nullptr);
    // True once a statement of the open bracket has failed that way; its
    // close() will roll back. Callers may stop early.
    bool bracketFailed() const;
    // Why the last statement failed, for the user; empty after one that ran.
    QString lastError() const;

    // The form an ID is stored in: a decimal integer written with leading
    // zeros, blanks or a plus sign ("007", " 7", "+7") becomes "7", the text
    // the INTEGER column gives back; any other text stays as it is.
    static QString canonicalID(const QString& id);

    // The highest OlvaneID, removed rows included; 0 for an empty table.
    quint64 currentUniqueID();
    // The highest user number among live rows of type "User"; 0 when none.
    quint64 currentUserID();

    // Bracketed. Updates the live row of PubMed article `pmid` (in canonical
    // form) from `reader`
    // (keeping its number, mark, memo and dates), or inserts a new row with
    // the next OlvaneID.
    void insertArtilceInfoIntoDB(const PubMedXML& reader, const QString& filepath,
                                 const QString& pmid);
    // Bracketed. Inserts the entry as a new row, its ID in canonical form; no
    // existence test.
    void insertUserArticleIntoDB(const UserArticleEntry& entry);

    // Marks the article's rows as removed (type "deleted_" + type). False
    // when the statement failed.
    bool removeArtilce(const ArticleKey& key);
    bool haveArticle(const ArticleKey& key);
    // The same test for use inside a bracket.
    bool haveArticleWithoutOpen(const ArticleKey& key);

    // Copies every old "<preferenceDir>/cache/<pmid>.dat" record into the table.
    void convertOldCacheFileToDB();
    // Copies one old record; each record is committed on its own.
    void insertArticleInfoFromOldFile(const QString& pmid);

    // The receiver of searchFromIDs(); not called until a query runs.
    void setRecieverOfArticles(ArticleReceiver receiver);
    // The same, bound to `context`: once that is destroyed the receiver is
    // not called any more (with a null context, never).
    void setRecieverOfArticles(QObject* context, ArticleReceiver receiver);

    // Hands the records of the keys (any number) to the receiver in batches
    // of 50, the rest last, all before returning; no rows, no call. Ordered
    // as SQLite orders "ORDER BY <column> <direction>": the column named by
    // the first element of `sortBy` (a column of the table, letter case
    // ignored: "title", "submitDate", ...), the direction "ASC" or "DESC".
    // With the user default "isLimitDisplayArticle" set, at most
    // "isLimitMaxNumber" records. Any other column or direction delivers
    // nothing; an empty key list runs no statement.
    void searchFromIDs(const QList<ArticleKey>& keys, const QStringList& sortBy,
                       const QString& orderBy);
    // The same in the database's order.
    void searchFromIDs(const QList<ArticleKey>& keys);

    // The records of the given keys, in the database's order, each matching
    // row once. Any number of keys.
    QList<ArticleRecord> articleInformationOfArticleIDs(const QList<ArticleKey>& keys);
    // The columns the library search looks in besides the ID, in the order
    // of the search flags.
    struct SearchColumns
    {
        QStringList names;
        // Those chosen by the search flags in the user defaults.
        static SearchColumns chosen();
    };
    // Keys of live articles whose ID, or a column chosen by the search flags
    // in the user defaults, contains `word` (LIKE: ASCII case folded, % and _
    // are wildcards), in the order of the rows. No value for an empty word.
    // With the search index complete, a word with three characters in a row
    // between wildcards is looked up there instead of read in every article;
    // the keys found are the same.
    std::optional<QList<ArticleKey>> searchArticleIDs(const QString& word);
    std::optional<QList<ArticleKey>> searchArticleIDs(const SearchColumns& columns,
                                                      const QString& word);
    // The same search restricted to the given keys.
    std::optional<QList<ArticleKey>> searchArticleIDs(const QString& word,
                                                      const QList<ArticleKey>& withIDAndTypes);
    std::optional<QList<ArticleKey>> searchArticleIDs(const SearchColumns& columns,
                                                      const QString& word,
                                                      const QList<ArticleKey>& withIDAndTypes);
    // Makes the statement this store's connection is running (on another
    // thread) stop at once; it then fails. Safe from any thread.
    void interrupt();

    // --- The search index (accessDBSearchIndex.cpp, SearchIndex.h) ---

    // True when the file holds the complete search index.
    bool searchIndexComplete();
    // Builds the search index (or the rest of it) now, on this connection.
    // False when the file cannot be written; the library stays as it was.
    bool buildSearchIndex();
    // Starts building the rest of the search index in the background of the
    // event loop, a few rows at a time and never inside a transaction
    // bracket, unless it is complete or the store is read-only, damaged or
    // unusable. Searches read every article until it is complete.
    void buildSearchIndexInBackground();
    // At most 100 keys of live articles, most recently inserted first.
    QList<ArticleKey> searchImportedRecentlyIDs();
    QList<ArticleKey> allArticleIDs();

    // The keys of every live article, as allArticleIDs() lists them, and
    // whether each names its own row: forEachLiveArticle() stands in for a
    // search of these keys only then.
    struct LiveKeys
    {
        QList<ArticleKey> keys;
        // Every live row's ID is stored as an integer or a text and its type
        // as a text. (A key read back from a NULL, real or blob ID may name
        // no row, or another.)
        bool plain = true;
        QList<qint64> rowids; // of the key at the same index, ascending
    };
    LiveKeys liveKeys();

    // How forEachLiveArticle() went.
    enum class LibraryPass {
        Read,
        NotSuitable, // nothing handed out; searchFromIDs() and abstracts() serve
        Failed,      // the statement failed, perhaps after some articles
    };
    // `keyIndex` is the index of the article's key in LiveKeys::keys.
    using LiveArticleReceiver =
        std::function<void(ArticleRecord& record, QString& abstract, qsizetype keyIndex)>;
    // Hands every live article to `receiver` as it is read, in the order in
    // which searchFromIDs(live.keys, sortBy, orderBy) delivers them (never
    // limited), with its abstract as abstract() gives it when
    // `withAbstracts` (else an empty text): one pass over the table, with no
    // key list to fill and probe and no abstract looked up by key. An unknown
    // column or direction hands out nothing, as the search does.
    // NotSuitable where the pass could give other records, abstracts or
    // order: keys that are not plain, a key of two live rows when the
    // abstracts are asked for (abstract() reads the first row's for both), or
    // so few live rows among the table's that the search would look the keys
    // up one by one and order equal values by their index.
    LibraryPass forEachLiveArticle(const LiveKeys& live, const QStringList& sortBy,
                                   const QString& orderBy, bool withAbstracts,
                                   const LiveArticleReceiver& receiver);

    qint64 numberOfAllArticles();
    // Distinct journals of live articles, ascending.
    QStringList journals();

    // A column of the article; empty text when there is no such article.
    QString abstract(const ArticleKey& key);
    // The abstracts of any number of articles at once, each as abstract()
    // gives it, in the order of `keys`. Faster than one call per article.
    QStringList abstracts(const QList<ArticleKey>& keys);
    QString memo(const ArticleKey& key);
    QString authors(const ArticleKey& key);
    QStringList authorsAsArray(const ArticleKey& key);

    // True when the live PubMed article `pmid` has a PDF: its file path is
    // neither "none" nor empty.
    bool searchPMIDPDFFileFromIDs(const QString& pmid);

    // Bracketed. Each writes one column of the article's live row; no row, no
    // change. An article record serves as `of` through its key().
    void setMark(const QString& mark, const ArticleKey& of);
    void setMemo(const QString& memo, const ArticleKey& of);
    void setAuthor(const QString& author, const ArticleKey& of);
    void setTitle(const QString& title, const ArticleKey& of);
    void setJournal(const QString& journal, const ArticleKey& of);
    void setVolume(const QString& volume, const ArticleKey& of);
    void setNumber(const QString& number, const ArticleKey& of);
    void setYear(const QString& year, const ArticleKey& of);
    void setPages(const QString& pages, const ArticleKey& of);
    void setAbstract(const QString& abstract, const ArticleKey& of);
    void setFilePath(const QString& filePath, const ArticleKey& of);
    void setOlvaneID(const QString& olvaneID, const ArticleKey& of);

    // Splits an authors string ("Smith, JA, Doe, B") into its entries
    // ("Smith, JA", "Doe, B"). No database access.
    static QStringList authorsArrayFromAuthorsString(const QString& authors);
    // The same entries, each handed to `entry` as the two pieces of the
    // string that together are the entry (the last name with its ", ", then
    // the initials): for writers that need no copy.
    static void forEachAuthor(QStringView authors,
                              const std::function<void(QStringView, QStringView)>& entry);

private:
    class Connection;
    class KeyTable;

    struct ReadOnly
    {
    };
    // Names the file only; openForReading() opens it.
    accessDB(const QString& preferenceDir, ReadOnly);

    // The row that tops "ORDER BY CAST(OlvaneID AS INTEGER) DESC": that
    // order's value, and the number currentUniqueID() reads from the row.
    struct HighestUniqueID
    {
        qint64 orderValue = std::numeric_limits<qint64>::min();
        quint64 number = 0;
    };

    // The OlvaneID for a new PubMed article: the highest + 1, removed rows
    // included. Inside a bracket the highest is read once and then followed
    // through the bracket's own inserts, instead of a scan per insert.
    quint64 nextUniqueID(Connection& connection);
    static std::optional<HighestUniqueID>
    readHighestUniqueID(const std::optional<ResultTable>& table);
    // After a row with this OlvaneID (an integer) was stored.
    void noteUniqueIDStored(qint64 olvaneID);
    // After a write that may lower or scatter numbers (setOlvaneID, old records).
    void forgetHighestUniqueID();

    void createTableAndIndexes(bool newFile);
    // Why an existing file cannot serve as the store (not a database, damaged
    // pages), found without reading every page; no value for a sound file.
    static std::optional<QString> damageIn(SQLiteDatabase& database);
    // Damage that a statement met during an earlier run, as noted then.
    std::optional<QString> damageNotedBefore() const;
    // From now on a statement that meets damage is noted for the next start
    // and the user told once.
    void watchForDamage();
    // The store's turn on the file, against the background index build: held
    // through every operation and transaction bracket (nested ones count).
    void holdFile() const;
    void releaseFile() const;
    class FileHold
    {
    public:
        explicit FileHold(const accessDB& store) : store(store) { store.holdFile(); }
        ~FileHold() { store.releaseFile(); }
        FileHold(const FileHold&) = delete;
        FileHold& operator=(const FileHold&) = delete;

    private:
        const accessDB& store;
    };
    void noteDamage(const QString& sqliteText);
    QString singleColumn(const QString& statement, const ArticleKey& key);
    // The common step of searchFromIDs: the record statement for `keys`,
    // then `ordering` (empty or " ORDER BY <column> <direction>"), then the
    // limit; its rows go to the receiver in batches.
    void searchByQuery(const QList<ArticleKey>& keys, const QString& ordering);
    // The condition on a row of articles that it is live: not deleted.
    static QString liveRowCondition();
    // One setter: "UPDATE articles SET <column> = value" on the key's rows.
    void setColumn(const char* column, const QString& value, const ArticleKey& of);
    static QList<ArticleKey> keysFromRows(const ResultTable& table, int typeColumn, int idColumn,
                                          int limit = -1);

    QString preferenceDir;
    QString dbPath;
    std::optional<QString> foundDamage;
    bool damageNoted = false;                  // during this run
    std::unique_ptr<SQLiteDatabase> _database; // null for a file in the SQLite 2 format
    int bracketDepth = 0;
    quint64 storageFailuresAtBracketStart = 0;
    std::optional<HighestUniqueID> bracketHighestID; // only while a bracket is open
    int keyTableDepth = 0;                           // key tables in use, see KeyTable
    ArticleReceiver recieverOfArticles;
    bool readOnly = false;
    bool indexComplete = false;   // once seen complete, it stays so
    mutable std::mutex fileInUse; // by the store, or by a step of the index build
    mutable int fileHolds = 0;    // the store's nested holds of it
    // Destroyed first: it stops within one step.
    std::unique_ptr<SearchIndexBuilder> indexBuilder;
};
