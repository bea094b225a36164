#pragma once

#include "citation/CitationRecord.h"
#include "citation/ExportFormat.h"
#include "store/ArticleKey.h"

#include <QHash>
#include <QList>
#include <QString>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

class accessDB;

// Gathers what a citation needs besides the article record: the abstract
// from the store, the DOI from the article's PubMed file in the cache folder
// (PubMed articles only). Each is read only when asked for.
namespace CitationSource {

// The articles with what `needs` asks for, in their order: what the
// window's exports, and a style's reference list, are written from.
QList<CitationRecord> records(const QList<ArticleRecord>& articles, accessDB& store,
                              const QString& cacheDir, CitationNeeds needs = {});

// The DOI of an article: for a PubMed article, what its cached file names;
// empty for other articles and when the file is missing or names none.
QString doi(const ArticleKey& key, const QString& cacheDir);

// The DOIs of many articles, read on threads of their own from the moment
// the keys are known: reading 100,000 small files takes as long as the rest
// of an export. The files are read in the keys' order, a few at a time, and
// each DOI can be taken as soon as its piece is read, so that an export in
// (or near) the keys' order writes while the files are still being read.
class DoiPrefetch
{
public:
    DoiPrefetch(QList<ArticleKey> keys, const QString& cacheDir);
    // Stops the threads, also before every file was read.
    ~DoiPrefetch();
    DoiPrefetch(const DoiPrefetch&) = delete;
    DoiPrefetch& operator=(const DoiPrefetch&) = delete;

    // doi() of the key, waiting for its file to be read. A key that was not
    // among those given is read now.
    QString doi(const ArticleKey& key);
    // The same for the key at `index` of those given, found without a lookup.
    QString doiAt(qsizetype index);

private:
    // Opening and reading 100,000 small files is mostly the kernel's work,
    // which a second thread halves on a machine of two cores or more.
    static constexpr qsizetype readerThreads = 2;
    // Keys a thread takes at a time: small enough that the first DOIs are
    // ready at once, large enough that the threads seldom meet.
    static constexpr qsizetype pieceSize = 64;

    // Takes the next piece not taken yet, until none is left, and writes its
    // DOIs into `slots`, the data of `dois`.
    void readPieces(QString* slots);
    void waitForPiece(qsizetype piece);

    const QList<ArticleKey> keys;
    QString cacheDir;
    // The DOI of keys[i] at i: each piece is filled by one thread, so nothing
    // is merged or looked up by text afterwards.
    QStringList dois;
    // Set once the piece's DOIs are in `dois`; waited on by the taker.
    std::unique_ptr<std::atomic<bool>[]> pieceRead;
    std::atomic<qsizetype> nextPiece = 0;
    std::atomic<bool> stopping = false;
    QHash<ArticleKey, qsizetype> positions; // of each key, made at the first doi()
    std::vector<std::thread> readers;       // last: started once everything above exists
};

} // namespace CitationSource
