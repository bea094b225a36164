#pragma once

// The real program in a child process, living in the test's temporary home.

#include "TempHome.h"
#include "shell/SingleInstance.h"

#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QUrl>

#include <memory>

// The environment of a child started in `home`: its settings, log and
// preference folder are the home's, it runs offscreen, and the E-utilities
// client goes to `eutilities` (by default a closed local port, so that
// nothing reaches the outside world) without any proxy.
inline QProcessEnvironment
olvaneEnvironment(const TempHome& home,
                  const QUrl& eutilities = QUrl("http://127.0.0.1:9/entrez/eutils"))
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.insert("XDG_CONFIG_HOME", home.path() + "/.config");
    env.insert("XDG_STATE_HOME", home.path() + "/.local/state");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("OLVANE_EUTILITIES_URL", eutilities.toString());
    for (const char* proxy :
         {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        env.remove(proxy);
    env.insert("no_proxy", "127.0.0.1,localhost");
    return env;
}

// Starts OLVANE_EXECUTABLE with `arguments`; null when it could not start.
inline std::unique_ptr<QProcess> startOlvane(const QProcessEnvironment& env,
                                             const QStringList& arguments = {},
                                             const QString& workingDirectory = {})
{
    auto olvane = std::make_unique<QProcess>();
    olvane->setProcessEnvironment(env);
    olvane->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    olvane->setStandardOutputFile(QProcess::nullDevice());
    if (!workingDirectory.isEmpty())
        olvane->setWorkingDirectory(workingDirectory);
    olvane->start(OLVANE_EXECUTABLE, arguments);
    if (!olvane->waitForStarted())
        return nullptr;
    return olvane;
}

// The PID the library's lock file names; 0 without one.
inline qint64 lockOwner(const QString& preferenceDir)
{
    QFile file(SingleInstance::lockFilePath(preferenceDir));
    return file.open(QIODevice::ReadOnly) ? file.readLine().trimmed().toLongLong() : 0;
}

// Waits until `olvane` holds the library in `preferenceDir`, so that a
// later start is sure to find it there.
inline bool waitUntilOwner(const QProcess& olvane, const QString& preferenceDir,
                           int milliseconds = 20000)
{
    return QTest::qWaitFor(
        [&] {
            return olvane.state() == QProcess::Running &&
                   lockOwner(preferenceDir) == olvane.processId();
        },
        milliseconds);
}

// A start without files: it ends with status 0 once the running program has
// answered, that is once the running program's event loop runs and whatever
// it was doing before is done. The status, or -1 when it did not end in
// `milliseconds`. The test's own event loop runs meanwhile.
inline int handOverNothing(const QProcessEnvironment& env, int milliseconds = 30000)
{
    const auto later = startOlvane(env);
    if (!later ||
        !QTest::qWaitFor([&] { return later->state() == QProcess::NotRunning; }, milliseconds))
        return -1;
    return later->exitStatus() == QProcess::NormalExit ? later->exitCode() : -1;
}
