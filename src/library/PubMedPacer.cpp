/*
 * Runs queued submissions in the order they came and spaces the ones that sent a request by the
 * configured pause. `submit` enqueues and runs at once unless the single-shot timer is already
 * counting down, and the timer's timeout calls `runDue` again. The pause is measured from the last
 * time in `sent`, taken from the pacer's clock after each submission that reports a request.
 */
#include "library/PubMedPacer.h"

#include "library/LibraryLog.h"
#include "platform/Settings.h"

#include <algorithm>

namespace {

// Longest pause honoured, so that a mistyped setting cannot overflow the timer.
constexpr qint64 maxPauseSeconds = 3600;

// Negative settings become 0 and settings above 3600 become 3600, so 5 gives 5000 ms.
qint64 pauseMilliseconds()
{
    const qint64 seconds = Settings::waitTimeForPubmed.read();
    return std::clamp<qint64>(seconds, 0, maxPauseSeconds) * 1000;
}

} // namespace

PubMedPacer::PubMedPacer(QObject* parent) : QObject(parent)
{
    clock.start();
    timer.setSingleShot(true);
    // A coarse timer may fire early, which would shorten the pause.
    timer.setTimerType(Qt::PreciseTimer);
    connect(&timer, &QTimer::timeout, this, &PubMedPacer::runDue);
}

void PubMedPacer::submit(QObject* context, Submission submission)
{
    if (context == nullptr)
        return;
    queue.enqueue({context, std::move(submission)});
    // While the timer runs, earlier submissions are already waiting and its timeout reaches this
    // one in turn.
    if (!timer.isActive())
        runDue();
}

void PubMedPacer::dropAbandoned()
{
    while (!queue.isEmpty() && queue.head().context.isNull())
        queue.dequeue();
}

qint64 PubMedPacer::remainingPause() const
{
    if (sent.isEmpty())
        return 0;
    // Example: last request at 10000 ms, pause 3000 ms, clock at 11500 ms gives 1500. Once the
    // pause is over the result stays at 0.
    return std::max<qint64>(0, sent.last() + pauseMilliseconds() - clock.elapsed());
}

void PubMedPacer::runDue()
{
    if (running)
        return;
    // Abandoned heads are dropped before each check, so a destroyed context neither runs nor makes
    // the queue wait.
    for (dropAbandoned(); !queue.isEmpty(); dropAbandoned()) {
        const qint64 wait = remainingPause();
        if (wait > 0) {
            qCDebug(lcLibrary) << queue.size() << "PubMed requests wait;" << wait << "ms to go";
            timer.start(int(wait));
            return;
        }
        const Submission next = queue.dequeue().submission;
        running = true;
        const bool requested = next();
        running = false;
        // A submission that returned false records no time, so the next one can run in the same
        // pass.
        if (requested)
            sent.append(clock.elapsed());
    }
}
