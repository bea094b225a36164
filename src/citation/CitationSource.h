#pragma once

#include "citation/CitationRecord.h"
#include "citation/ExportFormat.h"
#include "store/ArticleKey.h"

#include <QHash>
#include <QList>
#include <QString>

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
// the keys are known, while the store is still being asked for the records:
// reading 100,000 small files takes as long as the rest of an export.
class DoiPrefetch
{
public:
    DoiPrefetch(QList<ArticleKey> keys, const QString& cacheDir);
    ~DoiPrefetch();
    DoiPrefetch(const DoiPrefetch&) = delete;
    DoiPrefetch& operator=(const DoiPrefetch&) = delete;

    // doi() of the key; waits for the threads on the first call. A key that
    // was not among those given is read now.
    QString doi(const ArticleKey& key);
    // The same for the key at `index` of those given, found without a lookup.
    QString doiAt(qsizetype index);

private:
    // Opening and reading 100,000 small files is mostly the kernel's work,
    // which a second thread halves on a machine of two cores or more.
    static constexpr qsizetype readerThreads = 2;

    void waitForReaders();

    const QList<ArticleKey> keys;
    QString cacheDir;
    // The DOI of keys[i] at i: each thread fills a share of its own, so
    // nothing is merged or looked up by text afterwards.
    QStringList dois;
    QHash<ArticleKey, qsizetype> positions; // of each key, made at the first doi()
    std::vector<std::thread> readers;
};

} // namespace CitationSource
