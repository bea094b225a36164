#include "citation/ExportCommand.h"

#include "citation/AbstractPrefetch.h"
#include "citation/ArticleListOrder.h"
#include "citation/CitationSource.h"
#include "citation/ExportFormat.h"
#include "citation/ExportOutput.h"
#include "citation/ExportWriter.h"
#include "library/FavoriteFile.h"
#include "library/LibraryFolders.h"
#include "library/MyFavorite.h"
#include "platform/PropertyList.h"
#include "platform/Settings.h"
#include "platform/UserDefaults.h"
#include "store/accessDB.h"

#include <QCommandLineParser>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <variant>

namespace {

// Articles whose abstracts are read in one query.
constexpr qsizetype articlesPerPiece = 2000;

void tell(const QString& message)
{
    std::fprintf(stderr, "olvane-export: %s\n", message.toUtf8().constData());
}

QString formatNames()
{
    QStringList names;
    for (ExportFormat format : ExportFormats::all())
        names.append(ExportFormats::commandName(format));
    return names.join(QStringLiteral(", "));
}

// What the command line asks for.
struct Request
{
    ExportFormat format = ExportFormat::CSV;
    QString listName; // empty: the whole library
    QString output;   // empty: standard output
};

// The request, or an exit code when there is nothing to export (help shown,
// or a command line that does not parse).
std::variant<Request, int> parse(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Writes the articles of the Olvane library, or of one favorites list, "
                       "in the article table's saved order, as the window's File > Export "
                       "writes them. The library is only read.\n\nFormats: %1.")
            .arg(formatNames()));
    const QCommandLineOption help = parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("FORMAT"),
                                 QStringLiteral("One of: %1.").arg(formatNames()));
    const QCommandLineOption all(QStringLiteral("all"),
                                 QStringLiteral("Every article of the library (the default)."));
    const QCommandLineOption list(QStringLiteral("list"),
                                  QStringLiteral("The articles of the favorites list NAME."),
                                  QStringLiteral("NAME"));
    const QCommandLineOption output({QStringLiteral("o"), QStringLiteral("output")},
                                    QStringLiteral("Write to FILE (atomically) instead of "
                                                   "standard output."),
                                    QStringLiteral("FILE"));
    parser.addOptions({all, list, output});

    const auto usage = [](const QString& message) {
        tell(message);
        tell(QStringLiteral("see olvane-export --help"));
        return ExportCommand::Usage;
    };
    if (!parser.parse(arguments))
        return usage(parser.errorText());
    if (parser.isSet(help)) {
        std::fprintf(stdout, "%s", parser.helpText().toUtf8().constData());
        return ExportCommand::Success;
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 1)
        return usage(
            positional.isEmpty()
                ? QStringLiteral("no format given")
                : QStringLiteral("one format only, not \"%1\"").arg(positional.join(u' ')));
    const auto format = ExportFormats::fromCommandName(positional.first());
    if (!format)
        return usage(QStringLiteral("unknown format \"%1\" (formats: %2)")
                         .arg(positional.first(), formatNames()));
    if (parser.isSet(all) && parser.isSet(list))
        return usage(QStringLiteral("--all and --list exclude each other"));
    if (parser.values(list).size() > 1 || parser.values(output).size() > 1)
        return usage(QStringLiteral("--list and -o are given once"));
    if (parser.isSet(list) && parser.value(list).isEmpty())
        return usage(QStringLiteral("--list needs the name of a favorites list"));
    if (parser.isSet(output) && parser.value(output).isEmpty())
        return usage(QStringLiteral("-o needs a file name"));
    return Request{*format, parser.value(list), parser.value(output)};
}

// The user defaults, unless their file exists but cannot be read: the
// program itself would move such a file aside, which this command must not.
bool settingsReadable()
{
    const QString path = UserDefaults::defaultPath();
    if (!QFileInfo::exists(path))
        return true;
    QString why;
    const auto root = PropertyList::readFile(path, &why);
    if (root && root->metaType().id() == QMetaType::QVariantMap)
        return true;
    tell(QStringLiteral("cannot read the settings file \"%1\": %2")
             .arg(path, root ? QStringLiteral("it is not a dictionary") : why));
    return false;
}

std::optional<QList<ArticleKey>> listKeys(const QString& preferenceDir, const QString& name)
{
    const QString path = preferenceDir + u'/' + MyFavorite::fileName();
    if (!QFileInfo::exists(path)) {
        tell(QStringLiteral("no favorites list named \"%1\": there is no favorites file \"%2\"")
                 .arg(name, path));
        return std::nullopt;
    }
    QString why;
    const auto favorites = FavoriteFile::readFile(path, &why);
    if (!favorites) {
        tell(QStringLiteral("cannot read the favorites file \"%1\": %2").arg(path, why));
        return std::nullopt;
    }
    QStringList names;
    for (const FavoriteList& list : favorites->favoriteList) {
        if (list.name == name)
            return list.list;
        names.append(u'"' + list.name + u'"');
    }
    tell(QStringLiteral("no favorites list named \"%1\" (lists: %2)")
             .arg(name, names.isEmpty() ? QStringLiteral("none") : names.join(u", ")));
    return std::nullopt;
}

// The library the settings name, opened for reading only.
struct Library
{
    QString preferenceDir;
    QString cacheDir;
    std::unique_ptr<accessDB> store;
};

// No value, and the user told why, when the settings or the database cannot
// be read.
std::optional<Library> openLibrary()
{
    if (!settingsReadable())
        return std::nullopt;
    UserDefaults& defaults = UserDefaults::standard();
    // The window shows at most "isLimitMaxNumber" rows when asked to; an
    // export is of every article. Changed in memory only, never saved.
    Settings::isLimitDisplayArticle.write(false, defaults);
    Library library{LibraryFolders::preferenceDir(defaults), LibraryFolders::cacheDir(defaults),
                    nullptr};
    QString why;
    library.store = accessDB::openForReading(library.preferenceDir, &why);
    if (!library.store) {
        tell(QStringLiteral("cannot read the article database \"%1/articles.db\": %2")
                 .arg(library.preferenceDir, why));
        return std::nullopt;
    }
    return library;
}

// The export on its way to the output: the head, the articles one by one,
// the tail, the text handed on a piece at a time. Once a write has failed
// (the user told), nothing more is written.
class ExportStream
{
public:
    ExportStream(ExportWriter& writer, ExportOutput& output, CitationSource::DoiPrefetch* dois)
        : writer(writer), output(output), dois(dois)
    {
        text.reserve(ExportOutput::pieceBytes + ExportOutput::pieceBytes / 4);
        writer.writeHead(text);
    }

    // `keyIndex`, when given, is the index of the article's key among those
    // whose DOIs are read.
    void write(ArticleRecord& article, QString& abstract, qsizetype keyIndex = -1)
    {
        if (failed)
            return;
        CitationRecord record{std::move(article), std::move(abstract), QStringLiteral("")};
        if (dois)
            record.doi = keyIndex >= 0 ? dois->doiAt(keyIndex) : dois->doi(record.article.key());
        writer.writeArticle(record, text);
        if (!output.write(text))
            fail();
    }

    bool hasFailed() const { return failed; }

    // False when a write failed.
    bool finish()
    {
        if (failed)
            return false;
        writer.writeTail(text);
        if (!output.write(text, true) || !output.finish())
            fail();
        return !failed;
    }

private:
    void fail()
    {
        tell(output.failure());
        failed = true;
    }

    ExportWriter& writer;
    ExportOutput& output;
    CitationSource::DoiPrefetch* const dois;
    QByteArray text;
    bool failed = false;
};

// The articles in order, each with its abstract when the format writes it.
// False when the abstracts could not be read or the output not written (the
// user told which).
bool writeArticles(ExportStream& stream, QList<ArticleRecord> articles, const Library& library,
                   CitationNeeds needs)
{
    std::optional<AbstractPrefetch> abstracts;
    if (needs.abstract) {
        QList<ArticleKey> keys;
        keys.reserve(articles.size());
        for (const ArticleRecord& article : std::as_const(articles))
            keys.append(article.key());
        abstracts.emplace(library.preferenceDir, std::move(keys), articlesPerPiece);
    }
    for (qsizetype first = 0; first < articles.size() && !stream.hasFailed();
         first += articlesPerPiece) {
        QStringList pieceAbstracts;
        if (abstracts) {
            const auto piece = abstracts->next();
            if (!piece) {
                tell(QStringLiteral("cannot read the abstracts from the article database"));
                return false;
            }
            pieceAbstracts = *piece;
        }
        const qsizetype count = std::min(articlesPerPiece, articles.size() - first);
        for (qsizetype i = 0; i < count; ++i) {
            QString abstract = pieceAbstracts.value(i, QStringLiteral(""));
            stream.write(articles[first + i], abstract);
        }
    }
    return stream.finish();
}

// Every live article written as it is read from the store, with its
// abstract, when no saved sort level reorders them afterwards: no record is
// kept. No value when the store cannot read them that way.
std::optional<bool> writeLibraryAsRead(ExportStream& stream, const Library& library,
                                       const accessDB::LiveKeys& live, CitationNeeds needs)
{
    const UserDefaults& defaults = UserDefaults::standard();
    if (!ArticleListOrder::savedLevels(defaults).empty())
        return std::nullopt;
    const auto pass = library.store->forEachLiveArticle(
        live, ArticleListOrder::sortBy(defaults), ArticleListOrder::orderBy(defaults),
        needs.abstract, [&stream](ArticleRecord& record, QString& abstract, qsizetype keyIndex) {
            stream.write(record, abstract, keyIndex);
        });
    switch (pass) {
    case accessDB::LibraryPass::NotSuitable:
        return std::nullopt;
    case accessDB::LibraryPass::Failed:
        tell(QStringLiteral("cannot read the articles from the article database"));
        return false;
    case accessDB::LibraryPass::Read:
        break;
    }
    return stream.finish();
}

int exportArticles(const Request& request)
{
    const std::optional<Library> library = openLibrary();
    if (!library)
        return ExportCommand::Failure;
    const bool wholeLibrary = request.listName.isEmpty();
    accessDB::LiveKeys live;
    if (wholeLibrary) {
        live = library->store->liveKeys();
    } else if (const auto listed = listKeys(library->preferenceDir, request.listName)) {
        live.keys = *listed;
    } else {
        return ExportCommand::Failure;
    }
    ExportOutput output(request.output);
    if (!output.isOpen()) {
        tell(output.failure());
        return ExportCommand::Failure;
    }

    // The DOIs are read while the store orders the records.
    const CitationNeeds needs = ExportFormats::needs(request.format);
    std::optional<CitationSource::DoiPrefetch> dois;
    if (needs.doi)
        dois.emplace(live.keys, library->cacheDir);
    const std::unique_ptr<ExportWriter> writer = ExportWriter::create(request.format);
    ExportStream stream(*writer, output, dois ? &*dois : nullptr);
    if (wholeLibrary) {
        if (const auto written = writeLibraryAsRead(stream, *library, live, needs))
            return *written ? ExportCommand::Success : ExportCommand::Failure;
    }
    QList<ArticleRecord> articles =
        wholeLibrary
            ? ArticleListOrder::orderedRecords(*library->store, live, UserDefaults::standard())
            : ArticleListOrder::orderedRecords(*library->store, live.keys,
                                               UserDefaults::standard());
    const bool written = writeArticles(stream, std::move(articles), *library, needs);
    return written ? ExportCommand::Success : ExportCommand::Failure;
}

} // namespace

namespace ExportCommand {

int run(const QStringList& arguments)
{
    const auto request = parse(arguments);
    if (const int* code = std::get_if<int>(&request))
        return *code;
    return exportArticles(std::get<Request>(request));
}

} // namespace ExportCommand
