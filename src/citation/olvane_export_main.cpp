// olvane-export: the exports of the article list, from the command line.
#include "citation/ExportCommand.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("olvane-export"));
    return ExportCommand::run(QCoreApplication::arguments());
}
