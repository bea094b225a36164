#include "SingleInstance.h"

#include "ShellLog.h"

#include "platform/Log.h"
#include "platform/Panels.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSysInfo>
#include <QThread>
#include <QTimer>

#include <memory>

#include <unistd.h>

namespace {

// Sent by the running process as soon as it takes a connection, and once it
// has the files.
const QByteArray greeting = QByteArrayLiteral("olvane\n");
const QByteArray acknowledgement = QByteArrayLiteral("taken\n");

// The files travel as their names' bytes, each ending in a NUL (which no
// path holds); an empty name ends the list.
constexpr qsizetype maxMessage = 1 << 20;

QByteArray encode(const QStringList& files)
{
    QByteArray message;
    for (const QString& file : files)
        message += QFile::encodeName(file) + '\0';
    return message + '\0';
}

bool isComplete(const QByteArray& message)
{
    return message == QByteArrayView("\0", 1) || message.endsWith(QByteArrayView("\0\0", 2));
}

QStringList decode(const QByteArray& message)
{
    QStringList files;
    for (const QByteArray& name : message.split('\0'))
        if (!name.isEmpty())
            files.append(QFile::decodeName(name));
    return files;
}

// The running process has another working folder: relative names are made
// absolute here. "file:" addresses and empty arguments name nothing to
// resolve; the empty ones name no file at all.
QStringList absolutePaths(const QStringList& arguments)
{
    QStringList paths;
    for (const QString& argument : arguments) {
        if (argument.isEmpty())
            continue;
        paths.append(argument.startsWith(QStringLiteral("file:"))
                         ? argument
                         : QFileInfo(argument).absoluteFilePath());
    }
    return paths;
}

// Waits until `expected` has arrived; false when something else came, the
// connection closed, or the deadline passed.
bool awaitBytes(QLocalSocket& socket, const QByteArray& expected, const QDeadlineTimer& deadline)
{
    while (socket.bytesAvailable() < expected.size()) {
        if (!socket.waitForReadyRead(int(deadline.remainingTime())))
            return false;
    }
    return socket.read(expected.size()) == expected;
}

} // namespace

SingleInstance::SingleInstance(const QString& preferenceDir, QObject* parent)
    : QObject(parent), folder(preferenceDir), name(serverName(preferenceDir)),
      lock(lockFilePath(preferenceDir))
{
    // The owner holds the lock for as long as it runs, hours on end: only a
    // lock whose process is gone counts as stale, never an old one.
    lock.setStaleLockTime(0);
}

SingleInstance::~SingleInstance()
{
    // The server goes before the lock: closing it removes the socket file,
    // which by then may belong to the next owner.
    delete server;
    server = nullptr;
    lock.unlock();
}

QString SingleInstance::lockFilePath(const QString& preferenceDir)
{
    return preferenceDir + QStringLiteral("/.olvane.lock");
}

QString SingleInstance::serverName(const QString& preferenceDir)
{
    QString path = QFileInfo(preferenceDir).canonicalFilePath();
    if (path.isEmpty())
        path = QDir::cleanPath(QDir(preferenceDir).absolutePath());
    const QByteArray hash =
        QCryptographicHash::hash(QFile::encodeName(path), QCryptographicHash::Sha256).toHex();
    return QStringLiteral("olvane-%1-%2").arg(::getuid()).arg(QString::fromLatin1(hash.left(16)));
}

SingleInstance::Role SingleInstance::claim(const QStringList& files)
{
    if (lock.tryLock()) {
        listen();
        return Role::Owner;
    }
    if (lock.error() != QLockFile::LockFailedError) {
        // The folder cannot be written: nothing can be saved in it by any
        // process, and start-up tells the user so.
        Log::message(QStringLiteral("%1 cannot be created; a second Olvane on this library "
                                    "would not be noticed")
                         .arg(lockFilePath(folder)));
        return Role::Owner;
    }
    if (handOver(absolutePaths(files)))
        return Role::HandedOver;
    tellUnanswered(files);
    return Role::Unanswered;
}

void SingleInstance::setReceiver(std::function<void(const QStringList&)> newReceiver)
{
    receiver = std::move(newReceiver);
    for (const QStringList& files : std::exchange(waiting, {}))
        QTimer::singleShot(0, this, [this, files] { deliver(files); });
}

void SingleInstance::listen()
{
    server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    // With the lock held, a socket of this name is left from an owner that
    // died without closing it.
    QLocalServer::removeServer(name);
    if (!server->listen(name)) {
        Log::message(QStringLiteral("cannot listen on %1 (%2); a second start on this library "
                                    "will not be able to hand its files over")
                         .arg(name, server->errorString()));
        return;
    }
    connect(server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server->nextPendingConnection())
            greet(socket);
    });
}

void SingleInstance::greet(QLocalSocket* socket)
{
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    auto message = std::make_shared<QByteArray>();
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, message] {
        *message += socket->readAll();
        if (message->size() > maxMessage) {
            qCWarning(lcShell) << "hand-over message too long; dropped";
            socket->abort();
            return;
        }
        if (!isComplete(*message))
            return;
        socket->write(acknowledgement);
        socket->flush();
        socket->disconnectFromServer();
        deliver(decode(*message));
    });
    socket->write(greeting);
    socket->flush();
}

void SingleInstance::deliver(const QStringList& files)
{
    if (receiver)
        receiver(files);
    else
        waiting.append(files);
}

bool SingleInstance::handOver(const QStringList& files)
{
    const QDeadlineTimer deadline(answerTimeout);
    QLocalSocket socket;
    // The owner may have taken the lock without listening yet.
    for (;;) {
        socket.connectToServer(name);
        if (socket.waitForConnected(int(deadline.remainingTime())))
            break;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    if (!awaitBytes(socket, greeting, deadline))
        return false;
    socket.write(encode(files));
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
            return false;
    }
    return awaitBytes(socket, acknowledgement, deadline);
}

void SingleInstance::tellUnanswered(const QStringList& files)
{
    qint64 pid = 0;
    QString host;
    QString application;
    lock.getLockInfo(&pid, &host, &application);
    const QString where = QDir::toNativeSeparators(folder);
    Log::message(QStringLiteral("the library in %1 is held by process %2 on %3, which did not "
                                "answer; quitting")
                     .arg(where)
                     .arg(pid)
                     .arg(host));

    Alert alert;
    alert.style = Alert::Style::Critical;
    alert.message = tr("Olvane is already running with this library");
    if (!host.isEmpty() && host != QSysInfo::machineHostName())
        alert.informativeText =
            tr("The library in %1 is open in Olvane on the computer %2. Quit Olvane there, "
               "then try again.")
                .arg(where, host);
    else
        alert.informativeText = tr("The library in %1 is open in another Olvane (process %2), "
                                   "which did not answer within %3 seconds. Wait until it "
                                   "responds or quit it, then try again.")
                                    .arg(where)
                                    .arg(pid)
                                    .arg(answerTimeout / 1000);
    if (!files.isEmpty())
        alert.informativeText += QLatin1Char(' ') + tr("The files you opened were not imported.");
    alert.informativeText += QLatin1Char(' ') + tr("This Olvane will now quit.");
    alert.defaultButton = tr("Quit");
    Panels::shared().runAlert(alert);
}
