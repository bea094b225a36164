#pragma once

#include "citation/CitationRecord.h"
#include "citation/ExportFormat.h"
#include "store/ArticleKey.h"

#include <QHash>
#include <QList>
#include <QString>

#include <future>

class accessDB;

// Gathers what a citation needs besides the article record: the abstract
// from the store, the DOI from the article's PubMed file in the cache folder
// (PubMed articles only). Each is read only when asked for.
namespace CitationSource {

QList<CitationRecord> records(const QList<ArticleRecord>& articles, accessDB& store,
                              const QString& cacheDir, CitationNeeds needs = {});

// The DOI of an article: for a PubMed article, what its cached file names;
// empty for other articles and when the file is missing or names none.
QString doi(const ArticleKey& key, const QString& cacheDir);

// The DOIs of many articles, read on a thread of their own from the moment
// the keys are known, while the store is still being asked for the records:
// reading 100,000 small files takes as long as the rest of an export.
class DoiPrefetch
{
public:
    DoiPrefetch(const QList<ArticleKey>& keys, const QString& cacheDir);
    ~DoiPrefetch();
    DoiPrefetch(const DoiPrefetch&) = delete;
    DoiPrefetch& operator=(const DoiPrefetch&) = delete;

    // doi() of the key; waits for the thread on the first call. A key that
    // was not among those given is read now.
    QString doi(const ArticleKey& key);

private:
    QString cacheDir;
    std::future<QHash<QString, QString>> reading; // PubMed ID -> DOI
    QHash<QString, QString> dois;
    bool done = false;
};

} // namespace CitationSource
