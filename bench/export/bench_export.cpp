// olvane-export over a generated library of 100,000 articles:
//   export.<format>_100k  one format written to a file, against the sqlite3
//                         shell writing the columns that format writes and
//                         the abstracts, in the same order, to a file; timed
//                         in turns in the same run.
//   export.rss_100k_mb    the exporter's peak resident memory over every
//                         format.
// Both write through standard output into a file, so that neither pays for
// forcing its file to disk.

#include "BenchHome.h"
#include "BenchReport.h"
#include "SyntheticData.h"

#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>
#include <optional>

namespace {

constexpr int runs = 3;
constexpr qsizetype liveArticles = 100000;

const QString live = QStringLiteral(" FROM articles WHERE NOT idtype LIKE ('delete%') "
                                    "ORDER BY submitdate ASC");

struct Format
{
    const char* name;
    const char* columns; // what the format writes, as the table names them
    const char* marker;  // begins each article in the file
};

const Format formats[] = {
    {"csv", "author,title,journal,year,volume,number,pages,filepath", "\n\""},
    {"endnote-xml", "author,title,journal,pages,volume,number,year,id,filepath", "<record>"},
    {"endnote", "author,title,journal,volume,pages,year,id", "%0 Journal Article"},
    {"bibtex", "author,title,journal,year,volume,number,pages,idtype,id", "@article{"},
    {"ris", "author,title,journal,year,volume,number,pages,id,filepath", "TY  - JOUR"},
    {"vancouver", "author,title,journal,year,volume,number,pages", "\n"},
};

// The processor time of this process's children so far: user and system.
double childSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto seconds = [](const timeval& time) {
        return double(time.tv_sec) + double(time.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Runs a program with its standard output written to `output`; the seconds
// it took, or no value when it failed. `processor`, when given, receives the
// processor seconds it used on every core together.
std::optional<double> timeRun(const QString& program, const QStringList& arguments,
                              const QString& output, double* processor = nullptr)
{
    const double before = childSeconds();
    QProcess process;
    process.setStandardOutputFile(output);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    bool ok = false;
    const double seconds = secondsOf([&] {
        process.start(program, arguments);
        ok = process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit &&
             process.exitCode() == 0;
    });
    if (processor)
        *processor = childSeconds() - before;
    return ok ? std::optional<double>(seconds) : std::nullopt;
}

// How many articles the file holds, counted by the marker each begins with.
qsizetype articlesIn(const QString& path, const Format& format)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = file.readAll();
    const qsizetype count = text.count(format.marker);
    // A leading quote or the last line feed has no line feed before it.
    return qstrcmp(format.name, "csv") == 0 ? count + (text.isEmpty() ? 0 : 1) : count;
}

// The peak resident memory of this process's largest child so far, in MB.
double childPeakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const SyntheticData library = syntheticLibrary(int(liveArticles));
    if (library.preferenceDir.isEmpty())
        return 1;
    const QString sqlite = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (sqlite.isEmpty())
        std::fprintf(stderr, "bench_export: the sqlite3 shell is not installed; no reference\n");

    // The exporter finds the library through the settings of this home.
    BenchHome home;
    UserDefaults& defaults = UserDefaults::standard();
    defaults.setObject(library.preferenceDir, QStringLiteral("preferenceDir"));
    defaults.setObject(library.cacheDir, QStringLiteral("cacheDir"));
    if (!defaults.synchronize())
        qFatal("bench_export: cannot write the settings");
    const QString database = library.preferenceDir + QStringLiteral("/articles.db");
    const QString exporter = QStringLiteral(OLVANE_EXPORT_EXECUTABLE);
    QTemporaryDir out;

    // Every format once before anything else runs as a child, and before this
    // process reads any file: a child counts the memory it shared with this
    // process before it started the exporter, so this process must be small
    // then. The children's peak is the exporter's.
    for (const Format& format : formats) {
        if (!timeRun(exporter, {QLatin1StringView(format.name)},
                     out.filePath(QLatin1StringView(format.name)))) {
            std::fprintf(stderr, "bench_export: olvane-export %s failed\n", format.name);
            return 1;
        }
    }
    const double peak = childPeakMegabytes();
    for (const Format& format : formats) {
        const qsizetype count = articlesIn(out.filePath(QLatin1StringView(format.name)), format);
        if (count != liveArticles) {
            std::fprintf(stderr, "bench_export: %s holds %lld articles, %lld expected\n",
                         format.name, qint64(count), qint64(liveArticles));
            return 1;
        }
    }

    // The measurements take turns, so that a busy machine slows both sides alike.
    std::vector<BestTime> ours(std::size(formats)), theirs(std::size(formats));
    // Processor time too, on standard error: on a busy machine it tells what
    // the wall-clock ratio cannot.
    std::vector<BestTime> oursProcessor(std::size(formats)), theirsProcessor(std::size(formats));
    double processor = 0;
    for (int run = 0; run < runs; ++run) {
        for (size_t i = 0; i < std::size(formats); ++i) {
            const Format& format = formats[i];
            const QString path = out.filePath(QLatin1StringView(format.name));
            if (const auto seconds =
                    timeRun(exporter, {QLatin1StringView(format.name)}, path, &processor)) {
                ours[i].add(*seconds);
                oursProcessor[i].add(processor);
            }
            if (sqlite.isEmpty())
                continue;
            const QString statement = QStringLiteral("SELECT ") +
                                      QLatin1StringView(format.columns) +
                                      QStringLiteral(",abstract") + live;
            if (const auto seconds = timeRun(sqlite, {database, statement},
                                             out.filePath(QStringLiteral("ref")), &processor)) {
                theirs[i].add(*seconds);
                theirsProcessor[i].add(processor);
            }
        }
    }
    for (size_t i = 0; i < std::size(formats); ++i)
        std::fprintf(stderr, "bench_export: %s: processor %.2f s, the sqlite3 shell's %.2f s\n",
                     formats[i].name, oursProcessor[i].seconds().value_or(0),
                     theirsProcessor[i].seconds().value_or(0));
    for (size_t i = 0; i < std::size(formats); ++i)
        reportResult(QStringLiteral("export.%1_100k").arg(QLatin1StringView(formats[i].name)),
                     ours[i].seconds().value_or(0), QStringLiteral("s"), theirs[i].seconds());
    reportResult(QStringLiteral("export.rss_100k_mb"), peak, QStringLiteral("MB"), 300.0);
    return 0;
}
