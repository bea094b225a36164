// The import operations of the library model: fetching the PubMed XML of
// PDFs named by their PMID, placing the PDFs in the paper folder, filing the
// articles in the index trees and writing their database rows.
#include "library/PMIDLibrary.h"

#include "platform/AtomicFile.h"
#include "platform/DiskFull.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/OlvaneNotifications.h"
#include "platform/Settings.h"
#include "pubmed/PubMedXML.h"
#include "pubmed/pubmed.h"
#include "store/StoreText.h"
#include "store/accessDB.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

const QString pmidType = QStringLiteral("pmid");
const QString noFile = QStringLiteral("none");

QString cacheDir()
{
    return Settings::cacheDir.read();
}

// "<folder>/<name>.pdf"; a folder given with a trailing "/" gives no "//".
QString pdfPath(const QString& folder, const QString& name)
{
    return QDir::cleanPath(folder + u'/' + name + QStringLiteral(".pdf"));
}

bool isReadableFile(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isReadable();
}

// A new, empty file beside `path` that no one else uses.
bool openScratchFileBeside(const QString& path, QFile& file)
{
    const QString stem = QFileInfo(path).absolutePath() + QStringLiteral("/.olvane-copy-%1-%2");
    for (int n = 0; n < 100; ++n) {
        file.setFileName(stem.arg(QCoreApplication::applicationPid()).arg(n));
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return true;
        if (!QFileInfo::exists(file.fileName()))
            return false; // not a name clash: the folder cannot be written
    }
    return false;
}

// Copies `from` to `to`, which must not exist yet, through a scratch file
// beside the destination that takes its name only once complete: a copy that
// fails leaves nothing behind, and nothing at `to` is ever replaced. Every
// write and the close are checked, and the copy must have the source's size;
// a full disk is told to the user. The copy is not forced to disk: the user's
// file stays where it was.
bool copyFile(const QString& from, const QString& to, QString* why)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly)) {
        *why = in.errorString();
        return false;
    }
    QDir().mkpath(QFileInfo(to).absolutePath());
    QFile out;
    if (!openScratchFileBeside(to, out)) {
        *why = out.errorString();
        return false;
    }
    const auto fail = [&](const QString& reason) {
        *why = reason;
        out.remove();
        return false;
    };
    const auto failWriting = [&](const QString& step, int errorNumber) {
        DiskFull::reportFailedWrite(to, step, errorNumber);
        return fail(QString::fromLocal8Bit(std::strerror(errorNumber)));
    };
    // Written straight to the descriptor, so that no block waits in a buffer
    // for a flush whose failure nobody would see.
    const qint64 size = in.size();
    QByteArray block(1 << 16, Qt::Uninitialized);
    qint64 got = 0;
    qint64 copied = 0;
    while ((got = in.read(block.data(), block.size())) > 0) {
        if (const int error = AtomicFile::writeAll(out.handle(), block.constData(), got))
            return failWriting(QStringLiteral("copying"), error);
        copied += got;
    }
    if (got < 0)
        return fail(in.errorString());
    out.setPermissions(in.permissions());
    out.close();
    const int closeError = errno;
    if (out.error() != QFileDevice::NoError)
        return failWriting(QStringLiteral("closing"), closeError != 0 ? closeError : EIO);
    if (copied != size || QFileInfo(out.fileName()).size() != size)
        return fail(QStringLiteral("the copy has %1 of %2 bytes")
                        .arg(QFileInfo(out.fileName()).size())
                        .arg(size));
    // QFile::rename never replaces an existing file.
    if (!out.rename(to))
        return fail(out.errorString());
    return true;
}

// `fail` in the order the PMIDs were requested; anything not requested last.
QStringList inRequestOrder(QStringList fail, const QStringList& requested)
{
    std::stable_sort(fail.begin(), fail.end(), [&](const QString& a, const QString& b) {
        const auto rank = [&](const QString& p) {
            const qsizetype at = requested.indexOf(p);
            return at < 0 ? requested.size() : at;
        };
        return rank(a) < rank(b);
    });
    return fail;
}

// The cached XML file of `pmid`, read; none when there is no file. A file
// that does not read as this PMID's article (cut short by a crash, an error
// page, another article) is moved aside, so that the article is fetched anew.
std::shared_ptr<const PubMedXML> readCachedArticle(const QString& pmid, const QString& xmlDirectory)
{
    const QString path = xmlDirectory + u'/' + pmid + QStringLiteral(".xml");
    if (!QFileInfo::exists(path))
        return nullptr;
    auto reader = std::make_shared<PubMedXML>();
    if (reader->openFile(pmid, xmlDirectory) && reader->isValid() && reader->pubmed() == pmid)
        return reader;
    const QString aside = AtomicFile::moveAside(path);
    if (aside.isEmpty())
        Log::message(QStringLiteral("the cached XML file of %1 is unreadable and cannot be moved "
                                    "aside")
                         .arg(pmid));
    else
        Log::message(QStringLiteral("the cached XML file of %1 is unreadable; moved to %2 and "
                                    "fetched again")
                         .arg(pmid, aside));
    return nullptr;
}

} // namespace

PubMedPacer& PMIDLibrary::pacer()
{
    if (!_pacer)
        _pacer = std::make_unique<PubMedPacer>();
    return *_pacer;
}

bool PMIDLibrary::haveArticle(const ArticleKey& key)
{
    return _DB->haveArticle(key);
}

bool PMIDLibrary::haveArticleWithoutOpen(const ArticleKey& key)
{
    return _DB->haveArticleWithoutOpen(key);
}

bool PMIDLibrary::checkPMID(const QString& text)
{
    return StoreText::leadingInteger(text).value_or(0) != 0;
}

bool PMIDLibrary::isPMID(const QString& text)
{
    if (text.isEmpty() || text.size() > 18 || text.front() == u'0')
        return false;
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

std::optional<QString> PMIDLibrary::pmidOfFile(const QString& path)
{
    QString name = path.mid(path.lastIndexOf(u'/') + 1);
    const qsizetype at = name.indexOf(QStringLiteral(".pdf"));
    if (at < 0)
        return std::nullopt;
    return name.remove(at, 4);
}

void PMIDLibrary::fetchArticles(const QStringList& pmids, const QString& pdfDirectory,
                                QObject* context, MultiReceiver receiver)
{
    fetchCheckedArticles(
        pmids, pdfDirectory, context,
        [receiver](std::optional<MultiArticleResult> result, std::shared_ptr<CachedReaders>) {
            receiver(std::move(result));
        },
        false);
}

void PMIDLibrary::fetchCheckedArticles(const QStringList& pmids, const QString& pdfDirectory,
                                       QObject* context, CheckedReceiver receiver, bool keepReaders)
{
    const QString xmlDirectory = cacheDir();
    PubMedPacer* owner = &pacer();
    // Run only while `context` lives: the pacer drops the submission otherwise.
    owner->submit(context, [=]() {
        auto cached = std::make_shared<CachedReaders>();
        if (pmids.isEmpty()) {
            receiver(MultiArticleResult{{}, {}, pdfDirectory}, cached);
            return false;
        }
        // Checked just before the client looks for them; the import then
        // uses what was read here instead of reading the files again.
        for (const QString& pmid : pmids) {
            if (!isPMID(pmid))
                continue;
            auto reader = readCachedArticle(pmid, xmlDirectory);
            if (reader && keepReaders)
                cached->insert(pmid, std::move(reader));
        }
        // Set when the client answers; still false after the call means the
        // answer waits for a request.
        const auto answered = std::make_shared<bool>(false);
        auto* client = new pubmed(owner);
        client->saveXMLFiles(pmids, xmlDirectory, pdfDirectory, context,
                             [=](std::optional<MultiArticleResult> result) {
                                 *answered = true;
                                 receiver(std::move(result), cached);
                             });
        return !*answered;
    });
}

bool PMIDLibrary::addArticlesOfPDFFiles(const QStringList& pmids, const QString& inDirectory)
{
    QStringList good, notPMIDs;
    for (const QString& pmid : pmids)
        (isPMID(pmid) ? good : notPMIDs).append(pmid);
    fetchCheckedArticles(
        good, inDirectory, &pacer(),
        [=, this](std::optional<MultiArticleResult> result, std::shared_ptr<CachedReaders> cached) {
            if (!notPMIDs.isEmpty()) {
                if (!result)
                    result = MultiArticleResult{{}, {}, inDirectory};
                result->fail += notPMIDs;
            }
            importBatch(std::move(result), pmids, std::move(cached));
        },
        true);
    return true;
}

void PMIDLibrary::importArticlesInfomationFromXMLofPMIDPDF(std::optional<MultiArticleResult> result)
{
    importBatch(std::move(result), {});
}

void PMIDLibrary::importBatch(std::optional<MultiArticleResult> result,
                              const QStringList& requested, std::shared_ptr<CachedReaders> cached)
{
    QVariantMap info{{QStringLiteral("userInfo"), QStringLiteral("multi")}};
    std::optional<QString> last;
    if (result) {
        QStringList imported;
        QStringList fail = result->fail;
        const bool committed = inImportTransaction([&] {
            for (const QString& pmid : std::as_const(result->success)) {
                last = importAnArticle(pdfPath(result->PDFDirectory, pmid),
                                       cached ? cached->value(pmid) : nullptr);
                (last ? imported : fail).append(pmid);
                if (_DB->bracketFailed())
                    break; // rolled back whole: waiting on the rest helps nothing
            }
        });
        if (committed) {
            info.insert(QStringLiteral("success"), imported);
            info.insert(QStringLiteral("fail"), inRequestOrder(fail, requested));
        } else {
            last.reset();
            noteImportFailure(info);
        }
    }
    NotificationCenter::defaultCenter().post(OlvaneNotifications::importArticleDone,
                                             last ? QVariant(*last) : QVariant(), info);
}

void PMIDLibrary::noteImportFailure(QVariantMap& info) const
{
    // Nothing was imported; no PMID is blamed for it.
    info.insert(QStringLiteral("success"), QStringList());
    info.insert(QStringLiteral("fail"), QStringList());
    info.insert(QStringLiteral("databaseError"), importError);
}

std::optional<QStringList> PMIDLibrary::importCachedArticles(const QStringList& pmids)
{
    const QString xmlDirectory = cacheDir();
    QStringList imported;
    const bool committed = inImportTransaction([&] {
        for (const QString& pmid : pmids) {
            PubMedXML reader;
            if (!reader.openFile(pmid, xmlDirectory) || !reader.isValid() ||
                reader.pubmed().isEmpty()) {
                Log::message(QStringLiteral("file not exist??"));
                continue;
            }
            // An article already in the library keeps the PDF it has.
            insertAndFileArticle(reader, pmid,
                                 storedFilePath(ArticleKey{pmidType, pmid}).value_or(noFile));
            imported.append(pmid);
            if (_DB->bracketFailed())
                break;
        }
    });
    if (!committed)
        return std::nullopt;
    return imported;
}

bool PMIDLibrary::addArticlePDFFile(const QString& path)
{
    const auto pmid = pmidOfFile(path);
    if (!pmid || !checkPMID(*pmid))
        return false;
    if (!isPMID(*pmid)) {
        Log::message(QStringLiteral("%1 is not named by a PubMed ID; not imported").arg(path));
        return false;
    }
    const QString xmlDirectory = cacheDir();
    if (auto reader = readCachedArticle(*pmid, xmlDirectory)) {
        importArticleInfomationFromXMLofPMIDPDF(path, std::move(reader));
        return true;
    }
    const QString folder = QFileInfo(path).absolutePath();
    // The pacer lives as long as this library: it is the context of both.
    PubMedPacer* owner = &pacer();
    owner->submit(owner, [=, this]() {
        const auto answered = std::make_shared<bool>(false);
        auto* client = new pubmed(owner);
        client->saveXMLFile(*pmid, xmlDirectory, folder, owner,
                            [=, this](std::optional<QString> pdf) {
                                *answered = true;
                                importArticleInfomationFromXMLofPMIDPDF(std::move(pdf));
                            });
        return !*answered;
    });
    return true;
}

std::optional<QString>
PMIDLibrary::importArticleInfomationFromXMLofPMIDPDF(std::optional<QString> path,
                                                     std::shared_ptr<const PubMedXML> reader)
{
    std::optional<QString> result;
    QVariantMap info{{QStringLiteral("userInfo"), QStringLiteral("single")}};
    if (!inImportTransaction(
            [&] { result = path ? importAnArticle(*path, std::move(reader)) : std::nullopt; })) {
        result.reset();
        noteImportFailure(info);
    }
    NotificationCenter::defaultCenter().post(OlvaneNotifications::importArticleDone,
                                             result ? QVariant(*result) : QVariant(), info);
    return result;
}

std::optional<QString> PMIDLibrary::importAnArticle(const QString& path,
                                                    std::shared_ptr<const PubMedXML> cachedReader)
{
    const auto pmid = path.isEmpty() ? std::nullopt : pmidOfFile(path);
    if (!pmid)
        return std::nullopt;
    if (!cachedReader) {
        auto fresh = std::make_shared<PubMedXML>();
        if (!fresh->openFile(*pmid, cacheDir()) || !fresh->isValid() || fresh->pubmed().isEmpty()) {
            Log::message(QStringLiteral("file not exist??"));
            Log::message(
                QStringLiteral("the PubMed XML file of %1 is missing or unreadable; not imported")
                    .arg(*pmid));
            return std::nullopt;
        }
        cachedReader = std::move(fresh);
    }
    const PubMedXML& reader = *cachedReader;
    QString stored = copyPDFtoOlvaneFolder(path, pmidType).value_or(noFile);
    if (stored == noFile)
        stored = storedFilePath(ArticleKey{pmidType, *pmid}).value_or(noFile);
    insertAndFileArticle(reader, *pmid, stored);
    return pmid;
}

void PMIDLibrary::insertAndFileArticle(const PubMedXML& reader, const QString& pmid,
                                       const QString& filepath)
{
    _DB->insertArtilceInfoIntoDB(reader, filepath, pmid);
    const QString year = reader.year();
    updateJournalList(reader.journal(), pmidType, pmid, year);
    updateAuthorList(reader.authors().value_or(QStringList()), pmidType, pmid, year);
}

std::optional<QString> PMIDLibrary::storedFilePath(const ArticleKey& key)
{
    const QList<ArticleRecord> records = _DB->articleInformationOfArticleIDs({key});
    for (const ArticleRecord& record : records) {
        if (!record.filepath.isEmpty() && record.filepath != noFile)
            return record.filepath;
    }
    return std::nullopt;
}

std::optional<QString> PMIDLibrary::copyPDFtoOlvaneFolder(const QString& path, const QString& type)
{
    const QString source = QDir::cleanPath(path);
    QString name = source.mid(source.lastIndexOf(u'/') + 1);
    if (const qsizetype at = name.indexOf(QStringLiteral(".pdf")); at >= 0)
        name.remove(at, 4);

    const auto notThere = [&]() -> std::optional<QString> {
        Log::message(QStringLiteral("%1 is not exist.").arg(source));
        return std::nullopt;
    };
    if (!Settings::copyPDFtoFolder.read())
        return isReadableFile(source) ? std::optional(source) : notThere();

    const QString paperFolder = Settings::paperFolder.read();
    QString destination =
        type == pmidType ? pdfPath(paperFolder, name) : pdfPath(paperFolder + "/User", name);
    if (QFileInfo::exists(destination)) {
        // A PubMed article's PDF already in the paper folder stays as it is.
        if (type == pmidType)
            return destination;
        for (int n = 2; QFileInfo::exists(destination); ++n)
            destination = pdfPath(paperFolder + "/User", name + u'-' + QString::number(n));
    }
    if (!isReadableFile(source))
        return notThere();

    QString why;
    if (!copyFile(source, destination, &why)) {
        Log::message(QStringLiteral("cannot copy %1 to %2 (%3); the article keeps the file where "
                                    "it is")
                         .arg(source, destination, why));
        return source;
    }
    return destination;
}
