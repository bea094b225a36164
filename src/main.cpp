/*
 * Answers command-line requests that need no window and exits with their status; otherwise sets up
 * the Qt application's names and icon and hands it to `runOlvane`.
 */
#include "shell/CommandLine.h"
#include "shell/OlvaneApplication.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char* argv[])
{
    // Before the application object, which would need a display.
    if (const auto status = CommandLine::answerWithoutWindow(argc, argv))
        return *status;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Olvane"));
    QApplication::setOrganizationName(QStringLiteral("Olvane"));
    QApplication::setDesktopFileName(QStringLiteral("olvane"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/olvane.svg")));
    return runOlvane(app);
}
