/*
 * Logs every failed write and shows the full-disk alert at most once per process. A function-local
 * flag starts false and is set just before the alert is shown.
 */
#include "DiskFull.h"

#include "Log.h"
#include "Panels.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>

namespace {

// The flag lasts for the whole process and nothing here clears it.
bool& toldThisRun()
{
    static bool told = false;
    return told;
}

void tellUser(const QString& path)
{
    const QFileInfo file(path);
    Panels::tell(
        Alert::Style::Warning, QStringLiteral("The disk is full"),
        QStringLiteral("Olvane could not save \"%1\" in the folder \"%2\" because the disk "
                       "holding it is full. Nothing was lost: the files already in that folder "
                       "were kept as they were. Free some space so that Olvane can save its "
                       "changes; it does not warn again until it is started anew.")
            .arg(file.fileName(), file.absolutePath()));
}

} // namespace

namespace DiskFull {

bool isDiskFull(int errorNumber)
{
    return errorNumber == ENOSPC || errorNumber == EDQUOT;
}

void reportFailedWrite(const QString& path, const QString& step, int errorNumber)
{
    Log::message(QStringLiteral("cannot write %1 (%2): %3")
                     .arg(path, step, QString::fromLocal8Bit(std::strerror(errorNumber))));
    // Other errors, and full disks after the first alert, stop after the log line.
    if (!isDiskFull(errorNumber) || toldThisRun())
        return;
    toldThisRun() = true;
    tellUser(path);
}

} // namespace DiskFull
