#pragma once

#include <QStringList>

#include <optional>
#include <variant>

// Olvane's command line: `olvane [options] [PDF...]`.
namespace CommandLine {

// Exit status of a command line that does not parse.
inline constexpr int Usage = 2;

// Answers --help and --version on standard output before any
// window, library or running Olvane is involved, so that they work in a
// terminal without a display. The exit status when one of them was asked
// for (the process then ends); none otherwise.
std::optional<int> answerWithoutWindow(int& argc, char** argv);

// The files to import, from the arguments left once the application object
// has taken its own (-platform, -style, ...); or, for an unknown option, the
// exit status after the error has gone to standard error.
std::variant<QStringList, int> files(const QStringList& arguments);

} // namespace CommandLine
