#pragma once

#include <functional>

namespace link {

// The one wait of the console: the main window's link, the debug assistants and the
// connection test all wait with it. Pending events are processed, then the condition is
// tested; the wait ends as soon as it holds, or when the time is up and one last look at what
// arrived by then does not find it. Between events it sleeps in a nested event loop, woken
// by wakeWaits() or its deadline, so it costs no CPU.
// A time-out of 0 or less ends at once without processing events. Each wait has its own
// loop and deadline, so one may run inside another's events.
bool waitUntil(int ms, const std::function<bool()> &condition);

// Waits the whole time, processing events.
void pumpEvents(int ms);

// Something a wait may be waiting for has changed (text received, a connection's state):
// every running wait tests its condition again.
void wakeWaits();

} // namespace link
