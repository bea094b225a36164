#pragma once

// What an installation of Olvane holds, relative to its prefix, and the
// programs that test it, run in a child process.

#include <QProcess>
#include <QStringList>

// The PNG sizes of the application icon (the CMake list OLVANE_ICON_SIZES, comma-separated).
inline QList<int> iconSizes()
{
    QList<int> sizes;
    for (const QString& size : QStringLiteral(OLVANE_ICON_SIZES).split(u','))
        sizes.append(size.toInt());
    return sizes;
}

inline QString iconPng(int size)
{
    return QStringLiteral("share/icons/hicolor/%1x%1/apps/olvane.png").arg(size);
}

// Every file installed, sorted.
inline QStringList installedFiles()
{
    QStringList files{
        "bin/olvane",
        "bin/olvane-export",
        "share/applications/olvane.desktop",
        "share/metainfo/" OLVANE_APPSTREAM_ID ".metainfo.xml",
        "share/icons/hicolor/scalable/apps/olvane.svg",
        "share/man/man1/olvane.1.gz",
        "share/man/man1/olvane-export.1.gz",
    };
    for (int size : iconSizes())
        files.append(iconPng(size));
    files.sort();
    return files;
}

struct ToolRun
{
    bool finished = false;
    int status = -1;
    QByteArray out;
    QByteArray err;
    // For a failure message.
    QByteArray what() const { return "status " + QByteArray::number(status) + "\n" + out + err; }
};

inline ToolRun runTool(const QString& program, const QStringList& arguments,
                       const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment(),
                       int milliseconds = 120000)
{
    QProcess tool;
    tool.setProcessEnvironment(env);
    tool.start(program, arguments);
    ToolRun run;
    run.finished = tool.waitForFinished(milliseconds) && tool.exitStatus() == QProcess::NormalExit;
    if (!run.finished) {
        tool.kill();
        tool.waitForFinished();
    }
    run.status = tool.exitCode();
    run.out = tool.readAllStandardOutput();
    run.err = tool.readAllStandardError();
    return run;
}
