#pragma once

#include <QStringList>

// olvane-export FORMAT [--all | --list NAME] [-o FILE]: writes the whole
// library, or one favorites list, in the window's table order and in one of
// the export formats, to standard output or atomically to FILE. It reads the
// library the user defaults name and writes nothing there, so it is safe to
// run while Olvane runs.
namespace ExportCommand {

// Exit codes.
inline constexpr int Success = 0;
inline constexpr int Failure = 1; // the library, the list or the output
inline constexpr int Usage = 2;   // the command line

// Runs the command for `arguments` (the program name first); messages go to
// standard error, the file to standard output unless -o names one.
int run(const QStringList& arguments);

} // namespace ExportCommand
