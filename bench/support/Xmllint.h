#pragma once

#include "BenchReport.h"

#include <QProcess>
#include <QString>

// One run of `xmllint --noout` over the file at `path`, the reference the
// reading benchmarks are held against; false when xmllint did not read it.
inline bool timeXmllint(const QString& xmllint, const QString& path, BestTime& best)
{
    QProcess process;
    bool ok = false;
    const double seconds = secondsOf([&] {
        process.start(xmllint, {QStringLiteral("--noout"), path});
        ok = process.waitForFinished(-1);
    });
    if (!ok || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return false;
    best.add(seconds);
    return true;
}
