#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

class QTcpServer;
class QTcpSocket;

// A publisher's web site, played by a real HTTP/1.1 server on 127.0.0.1 (a
// free port) for the tests of the embedded browser. Each path answers with
// what the test put there: a page, a PDF, a redirect, a login, a file sent
// slowly in pieces. Every request line is recorded.
class FakePublisher final : public QObject
{
    Q_OBJECT

public:
    struct Reply
    {
        int status = 200;
        QByteArray contentType = "text/html";
        QByteArray body;
        QByteArray location;       // a redirect's target
        QByteArray realm;          // non-empty: Basic login with this realm
        QByteArray user, password; // the login that opens the page
        int pieces = 1;            // >1: the body in so many pieces, a pause between
        int pause = 50;            // ms between two pieces
    };

    FakePublisher();
    ~FakePublisher() override;

    bool start();
    QUrl url(const QString& path) const;
    void serve(const QString& path, const Reply& reply) { replies.insert(path, reply); }

    // "GET /path" of every request, in order, and the Authorization headers sent.
    QStringList requests;
    QList<QByteArray> authorizations;

    // A small PDF whose bytes name it.
    static QByteArray pdf(const QByteArray& name);

private:
    void read(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const QString& path, const QByteArray& authorization);

    QTcpServer* server;
    QHash<QString, Reply> replies;
    QHash<QTcpSocket*, QByteArray> pending;
};
