#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>

// What NCBI asks of every program that uses the E-utilities: name itself in
// every request, give the user's e-mail address and API key when there are
// any, and stay under 3 requests a second (10 with an API key).
namespace ncbi {

// "tool=olvane", then "&email=..." and "&api_key=..." when the user
// defaults Settings::pubmedEmail and Settings::pubmedAPIKey are set, each
// value percent-encoded.
QByteArray identityQuery();

// The least time between the starts of two requests: 350 ms, 110 ms with an
// API key, a little over NCBI's limits so that a request delayed on its way
// does not arrive within the previous one's share of the second.
std::chrono::milliseconds requestSpacing();

// Calls `send` when the next request of the program may go out: at once,
// from inside the call, when the last one started at least requestSpacing()
// ago; otherwise from a timer, in the order of the calls. Every call counts
// as a request. Never called once `context` is destroyed (nor at all for a
// null context).
void whenRequestDue(QObject* context, std::function<void()> send);

} // namespace ncbi
