/*
 * Serves HTTP/1.1 on the loopback address from a table of replies kept by path. Each accepted
 * socket feeds read(), which gathers bytes until a blank line ends the request head, then records
 * the path and the Authorization value and hands them to answer(). answer() looks the path up and
 * puts a 401 in its place when a login is set and not matched. It then writes the head and the
 * body, either at once or in timed pieces. Connections stay open between requests, so a socket's
 * leftover bytes wait in pending until the socket is destroyed.
 */
#include "FakePublisher.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

FakePublisher::FakePublisher() : server(new QTcpServer(this))
{
    connect(server, &QTcpServer::newConnection, this, [this]() {
        // Drains every connection queued so far, since one newConnection signal can stand for
        // several.
        while (QTcpSocket* socket = server->nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket]() { read(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            // Drops the socket's buffer once the socket is gone, so pending keeps no stale pointer
            // as a key.
            connect(socket, &QObject::destroyed, this,
                    [this, socket]() { pending.remove(socket); });
        }
    });
}

FakePublisher::~FakePublisher() = default;

bool FakePublisher::start()
{
    return server->listen(QHostAddress::LocalHost);
}

QUrl FakePublisher::url(const QString& path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server->serverPort()).arg(path));
}

QByteArray FakePublisher::pdf(const QByteArray& name)
{
    return "%PDF-1.4\n% " + name + "\n%%EOF\n";
}

void FakePublisher::read(QTcpSocket* socket)
{
    QByteArray& buffer = pending[socket];
    buffer += socket->readAll();
    const int end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    const QByteArray head = buffer.left(end);
    buffer.remove(0, end + 4);
    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    QByteArray authorization;
    for (const QByteArray& line : lines) {
        if (line.toLower().startsWith("authorization:"))
            authorization = line.mid(14).trimmed();
    }
    const QString path = QString::fromUtf8(requestLine.value(1));
    requests.append(QStringLiteral("GET ") + path);
    authorizations.append(authorization);
    answer(socket, path, authorization);
}

void FakePublisher::answer(QTcpSocket* socket, const QString& path, const QByteArray& authorization)
{
    Reply reply;
    reply.status = 404;
    reply.body = "<html>not here</html>";
    reply = replies.value(path, reply);
    const QByteArray login = reply.user + ':' + reply.password;
    // Example: user "a" and password "b" give "a:b", so only "Basic YTpi" opens the page.
    if (!reply.realm.isEmpty() && authorization != "Basic " + login.toBase64()) {
        reply.status = 401;
        reply.contentType = "text/html";
        reply.body = "<html><body>Please sign in</body></html>";
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + " X\r\n";
    head += "Content-Type: " + reply.contentType + "\r\n";
    head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    if (!reply.location.isEmpty())
        head += "Location: " + reply.location + "\r\n";
    if (reply.status == 401)
        head += "WWW-Authenticate: Basic realm=\"" + reply.realm + "\"\r\n";
    head += "Connection: keep-alive\r\n\r\n";
    socket->write(head);
    if (reply.pieces <= 1) {
        socket->write(reply.body);
        return;
    }
    // The body in pieces, a pause apart, so that the receiver sees it grow.
    const qsizetype size = (reply.body.size() + reply.pieces - 1) / reply.pieces;
    // Shared so that every call of the copied timer lambda works on one remaining body; the timer
    // is a child of the socket and goes with it.
    auto rest = std::make_shared<QByteArray>(reply.body);
    auto* timer = new QTimer(socket);
    timer->setInterval(reply.pause);
    connect(timer, &QTimer::timeout, socket, [socket, timer, rest, size]() {
        socket->write(rest->left(size));
        rest->remove(0, size);
        if (rest->isEmpty())
            timer->stop();
    });
    socket->write(rest->left(size));
    rest->remove(0, size);
    timer->start();
}
