#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

class QAuthenticator;
class QNetworkAccessManager;
class QNetworkReply;

// One GET to the E-utilities. It owns its reply and aborts it when destroyed,
// never follows a redirect, is never answered from a cache, gives up when
// nothing arrives for `idleTimeout`, and asks the user (Panels) for a user
// name and password when the server demands them, at most three times.
//
// The result says whether the server completed a response and with which
// HTTP status; the body is kept only for a complete 2xx response.
class EUtilitiesRequest final : public QObject
{
    Q_OBJECT

public:
    struct Result
    {
        // Failed: no connection, a connection lost or cut off before the body
        // was complete, the time-out, or authentication refused. HttpError: a
        // complete response whose status is not 2xx (a redirect included).
        enum class Outcome { Ok, HttpError, Failed };
        Outcome outcome = Outcome::Failed;
        int status = 0; // the HTTP status, 0 when there was none
        QByteArray body;
    };
    using Progress = std::function<void(qint64 bytesSoFar)>;
    using Finished = std::function<void(Result result)>;

    static constexpr int MaxAuthPrompts = 3;

    EUtilitiesRequest(QNetworkAccessManager* manager, const QUrl& url,
                      std::chrono::milliseconds idleTimeout, QObject* parent = nullptr);
    ~EUtilitiesRequest() override;

    // Sends the request. `progress` sees the running total after each chunk;
    // `finished` is called once, from the event loop, unless the request is
    // destroyed first.
    void start(Progress progress, Finished finished);

private:
    void collect();
    void onFinished();
    void onAuthenticationRequired(QNetworkReply* reply, QAuthenticator* authenticator);
    void onTimeout();
    void releaseReply();

    QPointer<QNetworkAccessManager> manager;
    QUrl url;
    std::chrono::milliseconds idleTimeout;
    QNetworkReply* reply = nullptr;
    QTimer idleTimer;
    QByteArray body;
    Progress progress;
    Finished finished;
    int authPrompts = 0;
    bool authRefused = false;
    bool timedOut = false;
};
