#pragma once

// Runs a program that reads our files (xmllint, bibutils, perl, python3) and
// keeps what it said.

#include <QByteArray>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <optional>

struct ToolRun
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;

    bool succeeded() const { return exitCode == 0; }
};

// No value when the program is not installed (scripts/install-deps installs
// every one the tests use).
inline std::optional<ToolRun> runTool(const QString& program, const QStringList& arguments)
{
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        return std::nullopt;
    QProcess process;
    process.start(path, arguments);
    ToolRun run;
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}
