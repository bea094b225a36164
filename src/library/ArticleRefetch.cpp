/*
 * Fetches one PubMed article again and replaces its cached XML. start queues a job on the
 * library's PubMed pacer. The job makes an empty temporary folder and a pubmed client, and asks
 * the client to save the article's XML there. takeReply then checks that the file parses and names
 * the same PMID, and writes it atomically into the cache folder. The caller's done callback
 * receives the outcome, with the parsed reader when the record was replaced.
 */
#include "library/ArticleRefetch.h"

#include "library/LibraryLog.h"
#include "library/PMIDLibrary.h"
#include "platform/AtomicFile.h"
#include "platform/Settings.h"
#include "pubmed/PubMedXML.h"
#include "pubmed/pubmed.h"

#include <QFile>
#include <QObject>
#include <QPointer>
#include <QTemporaryDir>

namespace {

using Result = ArticleRefetch::Result;

Result failed(Result::Outcome outcome, const QString& why)
{
    return Result{outcome, nullptr, why};
}

// What the client left in `folder` for `pmid`, checked and moved into the
// cache folder.
Result takeReply(const std::optional<MultiArticleResult>& reply, const QString& folder,
                 const QString& pmid)
{
    // No reply value means the request itself failed, which is a different outcome from a reply
    // that lacks the article.
    if (!reply)
        return failed(Result::Outcome::NetworkFailure,
                      QObject::tr("PubMed could not be reached, or did not answer as it should."));
    const QString notInReply =
        QObject::tr("PubMed's reply does not hold the article %1.").arg(pmid);
    if (!reply->success.contains(pmid))
        return failed(Result::Outcome::NotInReply, notInReply);

    QFile file(folder + u'/' + pmid + QStringLiteral(".xml"));
    // A file that cannot be opened is fed to the reader as empty bytes, and the later checks treat
    // the result as not in the reply.
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    auto reader = std::make_shared<PubMedXML>();
    reader->setData(bytes);
    if (!reader->isValid() || reader->pubmed() != pmid)
        return failed(Result::Outcome::NotInReply, notInReply);

    const QString cached = Settings::cacheDir.read() + u'/' + pmid + QStringLiteral(".xml");
    QString error;
    if (!AtomicFile::write(cached, bytes, &error))
        return failed(
            Result::Outcome::NotSaved,
            QObject::tr("The new record could not be saved as %1: %2").arg(cached, error));
    qCDebug(lcLibrary) << "re-fetched" << pmid;
    return Result{Result::Outcome::Replaced, std::move(reader), QString()};
}

} // namespace

namespace ArticleRefetch {

void start(PMIDLibrary& library, const QString& pmid, QObject* context,
           std::function<void(Result)> done)
{
    PubMedPacer* pacer = &library.pacer();
    // A guard rather than the raw pointer, so the job hands null to the client if the context was
    // destroyed before the pacer ran it.
    QPointer<QObject> guard(context);
    pacer->submit(context, [pacer, guard, pmid, done]() {
        // Empty, so that the client asks PubMed instead of finding the file.
        auto folder = std::make_shared<QTemporaryDir>();
        if (!folder->isValid()) {
            done(failed(
                Result::Outcome::NotSaved,
                QObject::tr("No temporary folder for the reply: %1").arg(folder->errorString())));
            return false;
        }
        auto* client = new pubmed(pacer);
        client->saveXMLFiles({pmid}, folder->path(), QStringLiteral("hoge"), guard.data(),
                             [folder, pmid, done](std::optional<MultiArticleResult> reply) {
                                 done(takeReply(reply, folder->path(), pmid));
                             });
        return true;
    });
}

} // namespace ArticleRefetch
