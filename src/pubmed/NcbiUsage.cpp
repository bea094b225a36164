#include "pubmed/NcbiUsage.h"

#include "platform/Settings.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QUrl>

#include <algorithm>

using namespace std::chrono_literals;

namespace ncbi {
namespace {

QString defaultsText(const Settings::Key<QString>& key)
{
    return key.read().trimmed();
}

struct Schedule
{
    QElapsedTimer clock;
    qint64 nextFree = 0; // ms on `clock` from which the next request may start
};

Schedule& schedule()
{
    static Schedule shared = [] {
        Schedule made;
        made.clock.start();
        return made;
    }();
    return shared;
}

// Fires `send` no earlier than `due` on the schedule's clock; a timer that
// wakes a little early is set again for the rest. The timer belongs to
// `context`: once that is gone, nothing fires.
void fireAt(QObject* context, qint64 due, std::function<void()> send)
{
    const qint64 wait = due - schedule().clock.elapsed();
    if (wait <= 0) {
        send();
        return;
    }
    QTimer::singleShot(std::chrono::milliseconds(wait), Qt::PreciseTimer, context,
                       [context, due, send = std::move(send)]() mutable {
                           fireAt(context, due, std::move(send));
                       });
}

} // namespace

QByteArray identityQuery()
{
    QByteArray query = "tool=olvane";
    if (const QString email = defaultsText(Settings::pubmedEmail); !email.isEmpty())
        query += "&email=" + QUrl::toPercentEncoding(email);
    if (const QString key = defaultsText(Settings::pubmedAPIKey); !key.isEmpty())
        query += "&api_key=" + QUrl::toPercentEncoding(key);
    return query;
}

std::chrono::milliseconds requestSpacing()
{
    return defaultsText(Settings::pubmedAPIKey).isEmpty() ? 350ms : 110ms;
}

void whenRequestDue(QObject* context, std::function<void()> send)
{
    if (context == nullptr)
        return;
    Schedule& shared = schedule();
    const qint64 now = shared.clock.elapsed();
    const qint64 due = std::max(now, shared.nextFree);
    shared.nextFree = due + requestSpacing().count();
    fireAt(context, due, std::move(send));
}

} // namespace ncbi
