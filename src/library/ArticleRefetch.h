#pragma once

#include <QString>

#include <functional>
#include <memory>

class PMIDLibrary;
class PubMedXML;
class QObject;

// Fetching one PubMed article's record again. The reply is received into a
// temporary folder and read there; the article's file in the cache folder
// is replaced only by a document that reads as that very article, so that
// a reply without it, garbage or a failed request leaves the cached file as
// it was. The store is not touched.
namespace ArticleRefetch {

struct Result
{
    enum class Outcome {
        Replaced,       // the cache file now holds the new record
        NotInReply,     // PubMed answered, but not with this article
        NetworkFailure, // no proper answer (the user was alerted already)
        NotSaved,       // the new record could not be written to the cache
    };
    Outcome outcome = Outcome::NetworkFailure;
    // The new record, read; only when Replaced.
    std::shared_ptr<const PubMedXML> reader;
    // For the user, when not Replaced.
    QString why;
};

// Asks PubMed for `pmid` through the library's pacer and calls `done` once
// with the result, unless `context` is destroyed first.
void start(PMIDLibrary& library, const QString& pmid, QObject* context,
           std::function<void(Result)> done);

} // namespace ArticleRefetch
