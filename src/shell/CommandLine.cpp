#include "CommandLine.h"

#include "AboutOlvane.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

namespace {

void describe(QCommandLineParser& parser)
{
    parser.setApplicationDescription(QStringLiteral(
        "Olvane keeps a library of journal articles named by their PubMed ID.\n"
        "PDFs named here are imported into the library; when Olvane already runs on\n"
        "it, they are handed to the running Olvane, which imports them."));
    // Help without --help-all: the Qt options it would list belong to the
    // application object, which these answers do without.
    parser.addOption(QCommandLineOption({QStringLiteral("h"), QStringLiteral("help")},
                                        QStringLiteral("Displays this help.")));
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("PDF"),
                                 QStringLiteral("A PDF named by its PubMed ID, e.g. 12345678.pdf."),
                                 QStringLiteral("[PDF...]"));
}

} // namespace

namespace CommandLine {

std::optional<int> answerWithoutWindow(int& argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    QCommandLineParser parser;
    describe(parser);
    // Options of the application object (-platform offscreen) are unknown
    // here and are settled once it exists; only a question is looked for.
    parser.parse(arguments);
    const bool asked =
        parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("version"));
    if (!asked)
        return std::nullopt;
    // A core application only, which needs no display: the help's usage
    // line names the program as it was started.
    QCoreApplication app(argc, argv);
    if (parser.isSet(QStringLiteral("version"))) {
        std::printf("Olvane %s\n", qPrintable(olvaneVersion()));
        return 0;
    }
    std::printf("%s", qPrintable(parser.helpText()));
    return 0;
}

std::variant<QStringList, int> files(const QStringList& arguments)
{
    QCommandLineParser parser;
    describe(parser);
    if (!parser.parse(arguments)) {
        std::fprintf(stderr, "olvane: %s\nSee olvane --help.\n", qPrintable(parser.errorText()));
        return Usage;
    }
    return parser.positionalArguments();
}

} // namespace CommandLine
