#pragma once

#include "library/LibraryRecord.h"
#include "library/PubMedPacer.h"
#include "store/ArticleKey.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>

class accessDB;
struct MultiArticleResult;
class PubMedXML;

// What the author/journal browser has selected: one optional text per
// column (initial, name, year).
struct BrowserSelection
{
    std::optional<QString> initial;
    std::optional<QString> name;
    std::optional<QString> year;
};

// The library model: owns the article store and the library file
// "<preferenceDir>/library.dat" with its journal and author index trees.
// One instance lives for the whole run; everything runs on the main thread.
class PMIDLibrary final
{
public:
    // Creates the store for the current preference folder, then loads the
    // library file; without one it converts "libraries.pref" (and the old
    // per-article cache), or files what the store holds (nothing on a first
    // start); then writes the library file.
    // A library file that cannot be read is moved aside and the user told;
    // the trees are then rebuilt from the store and the cache folder and
    // nothing old is converted. A store whose file is damaged is rebuilt
    // first, from what survives of it and the cache folder.
    PMIDLibrary();
    ~PMIDLibrary();
    PMIDLibrary(const PMIDLibrary&) = delete;
    PMIDLibrary& operator=(const PMIDLibrary&) = delete;

    accessDB& DB() { return *_DB; }

    // The record and its trees, live: callers change them in place and must
    // not keep references across operations that change them.
    LibraryRecord& library() { return _library; }
    const QString& libraryName() const { return _library.name; }
    IndexTree& journalList() { return _library.journalList; }
    IndexTree& authorList() { return _library.authorList; }

    // File one article under its journal / under each of its authors. An
    // empty name is not filed; a year that already lists the ID gains
    // nothing. Neither writes the file.
    void updateJournalList(const QString& journal, const QString& type, const QString& id,
                           const QString& year);
    void updateAuthorList(const QStringList& authors, const QString& type, const QString& id,
                          const QString& year);
    // Drops empty years, then names, then initials, in both trees.
    void cleanupLibrary();
    // Files every live article of the store in both trees, adding to what
    // they hold: a PubMed article under what its cached XML file gives (as
    // the import files it), any other article, or one whose XML is missing
    // or unreadable, under the journal, year and authors of its row. Removed
    // articles are not filed, whatever the cache folder still holds. Does
    // not write the file. `onArticle` is told each key as it is filed.
    // Answers how many articles were filed.
    qsizetype rebuildIndexFromCache(const std::function<void(const ArticleKey&)>& onArticle = {});
    // Marks the store's row removed, then takes the article's key out of
    // every journal and author entry that holds it (pruning what this
    // empties) and rewrites the library file. An article the store does not
    // hold changes nothing. False when the row could not be changed; the
    // trees and the file then stay as they were.
    bool deleteArticle(const ArticleKey& key);
    // The same for several articles, their rows changed in one transaction
    // and the library file written once. False when not every row could be
    // changed: the trees then lose only the articles whose rows were.
    bool deleteArticles(const QList<ArticleKey>& keys);
    // Writes the library file to "<preferenceDir>/library.dat", the folder as
    // the user defaults name it now. Failures are logged; false then.
    bool writeToFile();

    // Runs `body`, which writes rows and files them in the trees, inside one
    // transaction bracket of the store, then commits and writes the library
    // file. When the store cannot commit (a lock held past the wait, a full
    // disk), the rows are rolled back, every entry `body` filed is taken out
    // of the trees again and the library file stays as it was; false then,
    // and lastImportError() says why.
    bool inImportTransaction(const std::function<void()>& body);
    QString lastImportError() const { return importError; }

    // The record made from the root array of "libraries.pref": its author
    // tree as it was, its journal tree gaining the initial level, every PMID
    // turned into a "pmid" key. Parts of an unexpected kind are skipped.
    static LibraryRecord convertNewStyle(const QVariantList& old);

    // What the library row shows: every article when "DisplayOfLibrary" is
    // "All in Library", else the recently imported ones.
    QList<ArticleKey> articlesInLibraries();
    // The keys under the browser's selection in "journalList" or
    // "authorList"; empty for any other list name.
    QList<ArticleKey> articles(const BrowserSelection& selection, const QString& inListName) const;

    std::optional<QList<ArticleKey>> searchInLibraries(const QString& text);
    std::optional<QList<ArticleKey>> searchInFavorite(const QString& text,
                                                      const QList<ArticleKey>& idAndTypes);
    QList<ArticleKey> searchImportedRecentlyIDs();
    QString abstract(const ArticleKey& key);
    QStringList authors(const ArticleKey& key);
    QStringList journals();

    static QString fileName();

    // --- Import (PMIDLibraryImport.cpp) ---

    bool haveArticle(const ArticleKey& key);
    // The same test inside an open transaction bracket of DB().
    bool haveArticleWithoutOpen(const ArticleKey& key);
    // True when the text's leading integer is not 0.
    static bool checkPMID(const QString& text);
    // True for a PMID that may be sent to PubMed: decimal digits without a
    // leading zero. Anything else would spoil the whole request it joins.
    static bool isPMID(const QString& text);
    // The PMID of a file: its name with the first ".pdf" removed; no value
    // for a name without ".pdf".
    static std::optional<QString> pmidOfFile(const QString& path);

    // Submits one batch (at most 100 PMIDs) through the pacer; the PDFs lie
    // in `inDirectory`. Names that are no PMID are never sent: they go
    // straight to the batch's "fail" list. Returns true.
    bool addArticlesOfPDFFiles(const QStringList& pmids, const QString& inDirectory);
    // The completion of a batch: imports every PMID of "success" inside one
    // transaction bracket, writes the library file once and posts
    // "importArticleDone" (multi). A PMID whose XML file cannot be read is
    // skipped and reported in "fail". When the store cannot commit the batch
    // nothing is imported: "success" and "fail" are empty and
    // "databaseError" says why.
    void importArticlesInfomationFromXMLofPMIDPDF(std::optional<MultiArticleResult> result);

    // Imports one PDF named by its PMID: at once when its XML file is in the
    // cache folder, else after fetching it through the pacer. False when the
    // name gives no PMID.
    bool addArticlePDFFile(const QString& path);
    // The completion of a single PDF: imports it inside a bracket, writes
    // the library file and posts "importArticleDone" (single), with
    // "databaseError" as above when the store could not commit it.
    // `reader`, when given, holds the PMID's XML file already read.
    std::optional<QString>
    importArticleInfomationFromXMLofPMIDPDF(std::optional<QString> path,
                                            std::shared_ptr<const PubMedXML> reader = {});

    // PubMed articles whose XML files are in the cache folder, imported
    // without a PDF (an article already in the library keeps the one it has)
    // in one transaction. The PMIDs imported, in order; no value when the
    // store could not commit them (see inImportTransaction()).
    std::optional<QStringList> importCachedArticles(const QStringList& pmids);

    // Bracketed. Reads the PMID's XML file (unless `reader` holds it already
    // read), places the PDF, files the article in both trees and writes its
    // row. No value (and "file not exist??" logged) when the XML file is
    // missing or unreadable; nothing is then written.
    std::optional<QString> importAnArticle(const QString& path,
                                           std::shared_ptr<const PubMedXML> reader = {});
    // Bracketed. The one step by which a PubMed article enters the library,
    // whichever way it came (an import, a re-fetch, a download, a
    // subscription): writes its database row from `reader` with `filepath`
    // as its PDF ("none" for none), then files it under its journal and each
    // of its authors for the reader's year. Does not write the library file;
    // within inImportTransaction() a rollback takes the entries out again.
    void insertAndFileArticle(const PubMedXML& reader, const QString& pmid,
                              const QString& filepath);
    // Where the article's PDF is kept: the paper folder ("User/" for other
    // types) when "copyPDFtoFolder" is set, else the file where it is. No
    // value when the source is missing or unreadable. A copy that fails
    // leaves no partial file and answers the source path; the source is never
    // moved or changed.
    std::optional<QString> copyPDFtoOlvaneFolder(const QString& path, const QString& type);
    // The PDF path the store holds for a live article; no value when it has
    // none ("none" or empty). Works inside and outside a bracket.
    std::optional<QString> storedFilePath(const ArticleKey& key);

    // Fetches the XML files of `pmids` into the cache folder through the
    // pacer; `receiver` is called once, unless this library or `context` is
    // gone by then (which abandons the fetch).
    // A cached file that does not read as its PMID's article is moved aside
    // and fetched anew.
    using MultiReceiver = std::function<void(std::optional<MultiArticleResult>)>;
    void fetchArticles(const QStringList& pmids, const QString& pdfDirectory, QObject* context,
                       MultiReceiver receiver);

    // Every request the import sends goes through this one pacer.
    PubMedPacer& pacer();

private:
    // The cached files found good while fetching, already read, by PMID.
    using CachedReaders = QHash<QString, std::shared_ptr<const PubMedXML>>;
    using CheckedReceiver =
        std::function<void(std::optional<MultiArticleResult>, std::shared_ptr<CachedReaders>)>;
    // `keepReaders`: hand the files read while checking to the receiver, so
    // that the import need not read them again.
    void fetchCheckedArticles(const QStringList& pmids, const QString& pdfDirectory,
                              QObject* context, CheckedReceiver receiver, bool keepReaders);
    // The batch completion; "fail" is listed in the order of `requested`.
    void importBatch(std::optional<MultiArticleResult> result, const QStringList& requested,
                     std::shared_ptr<CachedReaders> cached = {});
    // The userInfo of "importArticleDone" when the store could not commit.
    void noteImportFailure(QVariantMap& info) const;

    // One entry filed during an import transaction, to be taken out again
    // when it rolls back.
    struct Filed
    {
        IndexTree* tree;
        QString name;
        QString year;
        ArticleKey key;
    };
    void noteFiled(IndexTree& tree, const QString& name, const QString& year,
                   const ArticleKey& key);
    void unfile(const QList<Filed>& filed);

    // "<preferenceDir>/library.dat.pending" exists from just before the store
    // commits a change until the library file that matches it is written;
    // found at start-up, it says the two may disagree.
    static QString pendingMarkerPath();
    void markIndexPending();
    void clearIndexPending();

    // --- After an interruption (IndexRebuild.cpp) ---

    // True when the last run left the marker behind.
    static bool indexChangeWasInterrupted();
    // Takes every key without a live row out of the trees, files every live
    // row that is filed nowhere (as rebuildIndexFromCache() files it), writes
    // the library file and clears the marker.
    void reconcileWithStore();

    // Loads the library file, or sets an unreadable one aside and rebuilds
    // the trees.
    void load(const QString& path);

    std::unique_ptr<accessDB> _DB;
    LibraryRecord _library;
    // A file that could not be read nor moved aside: never written this run.
    QString doNotWrite;
    // While an import transaction runs: what it filed.
    QList<Filed>* filedInTransaction = nullptr;
    QString importError;
    // Last, so that it goes first: requests still waiting or running then
    // never call back into a half-destroyed library.
    std::unique_ptr<PubMedPacer> _pacer;
};
