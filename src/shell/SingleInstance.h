#pragma once

#include <QLockFile>
#include <QObject>
#include <QStringList>

#include <functional>

class QLocalServer;
class QLocalSocket;

// One Olvane per library. The process that starts first on a preference
// folder holds "<folder>/.olvane.lock" until it ends and listens on a local
// socket named after the folder. A later start on the same folder hands its
// files over that socket and ends, so that a single process reads and writes
// the library, its database and its favorites. A lock left behind by a
// process that died is taken over.
//
// The exchange: the running process greets every connection; only then does
// the later start send its files, which the running process acknowledges.
// A later start that gets no greeting has sent nothing, so a running process
// that wakes up late never imports files whose start already gave up.
class SingleInstance final : public QObject
{
    Q_OBJECT

public:
    enum class Role {
        Owner,      // this process has the library
        HandedOver, // the running process took the files; this one ends
        Unanswered, // another process has the library but did not answer;
                    // the user has been told, and nothing was opened
    };

    // `preferenceDir` must exist.
    explicit SingleInstance(const QString& preferenceDir, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the library for this process, or hands `files` (command-line
    // arguments, made absolute here) to the process that has it.
    Role claim(const QStringList& files);

    // Receives the files of every later start (an empty list for a start
    // without files). Hand-overs that arrive before it is set wait for it.
    void setReceiver(std::function<void(const QStringList&)> receiver);

    // How long a later start waits for the running process to answer.
    void setAnswerTimeout(int milliseconds) { answerTimeout = milliseconds; }

    static QString lockFilePath(const QString& preferenceDir);
    // Short and the same for every spelling of the folder: a hash of its
    // canonical path, with the user ID so that users never share a name.
    static QString serverName(const QString& preferenceDir);

private:
    void listen();
    bool handOver(const QStringList& files);
    void tellUnanswered(const QStringList& files);
    void greet(QLocalSocket* socket);
    void receive(QLocalSocket* socket);
    void deliver(const QStringList& files);

    QString folder;
    QString name;
    QLockFile lock;
    QLocalServer* server = nullptr;
    int answerTimeout = 10000;
    std::function<void(const QStringList&)> receiver;
    QList<QStringList> waiting; // hand-overs before the receiver was set
};
