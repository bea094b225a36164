// Importing 1,000 PDFs named by PMID whose PubMed XML files are already in the
// cache folder: ten batches of 100 through addArticlesOfPDFFiles, each
// answered from the cache and completed inside one transaction bracket, with
// no pause between them ("waitTimeForPubmed" 0). Then the same work taken
// apart: reading the XML, copying the PDFs, filing in the trees, inserting
// the rows (committed once per batch) and writing the library file.

#include "BenchReport.h"

#include "library/PMIDLibrary.h"
#include "platform/NotificationCenter.h"
#include "platform/OlvaneNotifications.h"
#include "platform/UserDefaults.h"
#include "pubmed/PubMedXML.h"
#include "store/accessDB.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Ten batches of 100. `importAll` expects exactly this many successes and rows, and `splitTimes`
// writes the library file `articleCount / batchSize` times, so the two constants must divide
// evenly.
constexpr int articleCount = 1000;
constexpr int batchSize = 100;
constexpr int runs = 3;
// The per-article target in milliseconds, passed to `reportResult` beside the measured cached
// import time.
constexpr double targetMsPerArticle = 2.0;

// Real single-article replies and the PMID each carries; the articles are
// these, renumbered, in turn.
struct Source
{
    const char* file;
    const char* pmid;
};
// Article i is built from `sources[i % 3]`, and `templates` is filled in the same order, so
// `templates[i % templates.size()]` is always that source's reply. Its `pmid` is the text swapped
// for the new number.
const Source sources[] = {{"metapub__31789841.xml", "31789841"},
                          {"metapub__37167981.xml", "37167981"},
                          {"biopython__pubmed7.xml", "29963580"}};

// A missing fixture stops the benchmark, so no article is ever built from an empty template.
QByteArray readFixture(const char* name)
{
    QFile file(QStringLiteral(OLVANE_SOURCE_DIR "/tests/fixtures/ncbi/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("bench_import: missing fixture %s", name);
    return file.readAll();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A short write fails as well as a failed open, so every cache and PDF file holds exactly the
    // bytes given.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("bench_import: cannot write %s", qPrintable(path));
}

// A home of its own: the folders of one run, named in the user defaults.
struct Folders
{
    QString preferenceDir, paperFolder;
};

// Each run gets its own `run<N>` preference and paper folders, so it starts on an empty library.
// The cache folder is shared, so every run finds the same XML. With `copyPDFtoFolder` on, the
// import copies each PDF into the paper folder, which `importAll` checks.
Folders freshFolders(const QString& root, int run, const QString& cacheDir)
{
    const Folders folders{root + QStringLiteral("/run%1/prefs").arg(run),
                          root + QStringLiteral("/run%1/paper").arg(run)};
    QDir().mkpath(folders.preferenceDir);
    QDir().mkpath(folders.paperFolder + "/User");
    UserDefaults& defaults = UserDefaults::standard();
    defaults.setObject(folders.preferenceDir, QStringLiteral("preferenceDir"));
    defaults.setObject(cacheDir, QStringLiteral("cacheDir"));
    defaults.setObject(folders.paperFolder, QStringLiteral("paperFolder"));
    defaults.setBool(true, QStringLiteral("copyPDFtoFolder"));
    defaults.setInteger(0, QStringLiteral("waitTimeForPubmed"));
    return folders;
}

// Gives an empty array when the file cannot be opened, rather than stopping.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The whole import; false unless every article arrived with its PDF.
bool importAll(const QStringList& pmids, const QString& incoming, const QString& paperFolder,
               double* seconds)
{
    // A fresh library per call. The observer adds up the size of each notification's `success`
    // list, so `done` counts the articles that were reported imported.
    PMIDLibrary library;
    int done = 0;
    QObject observer;
    NotificationCenter::defaultCenter().addObserver(
        &observer, OlvaneNotifications::importArticleDone, [&](const Notification& n) {
            done += int(n.userInfo.value(QStringLiteral("success")).toStringList().size());
        });
    *seconds = secondsOf([&] {
        // `mid` clips at the end. For 1,000 PMIDs the batches start at 0, 100, …, 900, each of
        // 100.
        for (int first = 0; first < pmids.size(); first += batchSize)
            library.addArticlesOfPDFFiles(pmids.mid(first, batchSize), incoming);
    });
    const QString last = pmids.last() + QStringLiteral(".pdf");
    // Success needs four things: every article reported, every row stored, no request times
    // recorded by the pacer, and the last PDF in the paper folder byte-for-byte equal to its
    // source.
    return done == articleCount && library.DB().numberOfAllArticles() == articleCount &&
           library.pacer().requestTimes().isEmpty() &&
           readFile(paperFolder + "/" + last) == readFile(incoming + "/" + last);
}

struct Split
{
    // Seconds for each stage, each summed over all articles, later turned into per-article
    // milliseconds.
    double xml = 0, copy = 0, tree = 0, db = 0, libraryFile = 0;
};

// The parts of importAnArticle, each over all articles.
Split splitTimes(const QStringList& pmids, const QString& incoming, const QString& cacheDir)
{
    PMIDLibrary library;
    Split split;
    // The parsed readers are kept, so the tree and database stages reuse them and parsing is
    // counted only in `xml`.
    std::vector<std::unique_ptr<PubMedXML>> readers;
    readers.reserve(pmids.size());
    split.xml = secondsOf([&] {
        for (const QString& pmid : pmids) {
            auto reader = std::make_unique<PubMedXML>();
            if (!reader->openFile(pmid, cacheDir) || !reader->isValid() ||
                reader->pubmed().isEmpty())
                qFatal("bench_import: cannot read %s.xml", qPrintable(pmid));
            // What the import and the row take from it.
            reader->journal();
            // The results are thrown away; the calls are there so their cost falls in the XML
            // stage.
            reader->authorsAsString();
            readers.push_back(std::move(reader));
        }
    });
    QStringList stored;
    // One entry is appended per PMID, the string `none` when the copy gives no path, so
    // `stored[i]` always lines up with `pmids[i]`.
    split.copy = secondsOf([&] {
        for (const QString& pmid : pmids)
            stored.append(
                library
                    .copyPDFtoOlvaneFolder(incoming + "/" + pmid + ".pdf", QStringLiteral("pmid"))
                    .value_or(QStringLiteral("none")));
    });
    split.tree = secondsOf([&] {
        for (qsizetype i = 0; i < pmids.size(); ++i) {
            const PubMedXML& reader = *readers[size_t(i)];
            // The year is read once and given to both the journal and the author trees.
            const QString year = reader.year();
            library.updateJournalList(reader.journal(), QStringLiteral("pmid"), pmids[i], year);
            library.updateAuthorList(reader.authors().value_or(QStringList()),
                                     QStringLiteral("pmid"), pmids[i], year);
        }
    });
    split.db = secondsOf([&] {
        for (qsizetype first = 0; first < pmids.size(); first += batchSize) {
            // One open/close pair per batch of 100 rows; `std::min` bounds a short last batch.
            library.DB().open();
            for (qsizetype i = first; i < std::min(pmids.size(), first + batchSize); ++i)
                library.DB().insertArtilceInfoIntoDB(*readers[size_t(i)], stored[i], pmids[i]);
            library.DB().close();
        }
    });
    // The library file is written once per batch, the trees growing.
    split.libraryFile = secondsOf([&] {
        // Ten writes, as many as there are import batches.
        for (int batch = 0; batch < articleCount / batchSize; ++batch)
            library.writeToFile();
    });
    // The split run must also end with every row stored, or its timings are not reported.
    if (library.DB().numberOfAllArticles() != articleCount)
        qFatal("bench_import: the split run stored %lld rows",
               static_cast<long long>(library.DB().numberOfAllArticles()));
    return split;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        qFatal("bench_import: no temporary folder");
    const QString root = dir.path();
    // The environment is pointed into the temporary folder before `resetStandard`, so the standard
    // defaults are built again from there.
    qputenv("HOME", QFile::encodeName(root));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + "/.config"));
    qputenv("XDG_STATE_HOME", QFile::encodeName(root + "/.local/state"));
    UserDefaults::resetStandard();

    // The cache folder and the user's folder of PDFs, shared by every run.
    const QString cacheDir = root + "/cache";
    const QString incoming = root + "/incoming";
    QDir().mkpath(cacheDir);
    QDir().mkpath(incoming);
    QList<QByteArray> templates;
    for (const Source& source : sources)
        templates.append(readFixture(source.file));
    QStringList pmids;
    for (int i = 0; i < articleCount; ++i) {
        // Numbers start at 30000000. For example, i = 4 gives 30000004, built from `sources[1]`.
        const QString pmid = QString::number(30000000 + i);
        const Source& source = sources[i % std::size(sources)];
        QByteArray xml = templates[i % templates.size()];
        // Every occurrence of the source PMID between `>` and `<` is replaced, e.g. `>37167981<`
        // becomes `>30000004<`.
        xml.replace(QByteArray(QByteArray(">") + source.pmid + "<"),
                    QByteArray(">" + pmid.toUtf8() + "<"));
        writeFile(cacheDir + "/" + pmid + ".xml", xml);
        // A tiny PDF that carries its own PMID, so no two files are equal and the final byte
        // comparison in `importAll` tells them apart.
        writeFile(incoming + "/" + pmid + ".pdf", "%PDF-1.4\n% " + pmid.toUtf8() + "\n%%EOF\n");
        pmids.append(pmid);
    }

    // Each successful run adds one time, and a failed run returns early. So `whole.seconds()` has
    // a value when it is dereferenced below.
    BestTime whole;
    for (int run = 0; run < runs; ++run) {
        const Folders folders = freshFolders(root, run, cacheDir);
        double seconds = 0;
        if (!importAll(pmids, incoming, folders.paperFolder, &seconds)) {
            std::fprintf(stderr, "bench_import: run %d did not import all %d articles\n", run,
                         articleCount);
            return 1;
        }
        whole.add(seconds);
    }
    // Seconds over all 1,000 articles to milliseconds per article: 1.5 s gives 1.5 ms.
    const auto perArticleMs = [](double seconds) { return seconds * 1000.0 / articleCount; };
    reportResult(QStringLiteral("import.cached_per_article_ms"), perArticleMs(*whole.seconds()),
                 QStringLiteral("ms"), targetMsPerArticle);

    // Run index `runs` (3) names folders no timed run used, so the split starts on an empty
    // library with the same settings.
    freshFolders(root, runs, cacheDir);
    const Split split = splitTimes(pmids, incoming, cacheDir);
    reportResult(QStringLiteral("import.split_xml_ms"), perArticleMs(split.xml),
                 QStringLiteral("ms"));
    reportResult(QStringLiteral("import.split_copy_ms"), perArticleMs(split.copy),
                 QStringLiteral("ms"));
    reportResult(QStringLiteral("import.split_tree_ms"), perArticleMs(split.tree),
                 QStringLiteral("ms"));
    reportResult(QStringLiteral("import.split_db_ms"), perArticleMs(split.db),
                 QStringLiteral("ms"));
    reportResult(QStringLiteral("import.split_libraryfile_ms"), perArticleMs(split.libraryFile),
                 QStringLiteral("ms"));
    return 0;
}
