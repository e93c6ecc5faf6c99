#pragma once

// How long the interface thread left its events waiting: a timer of that thread ticks every
// few milliseconds, and the meter keeps the largest gap between when a tick was due and when
// it was served. Waits run nested event loops, so a tick is served inside them too; only
// work that does not return to an event loop delays it.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>

namespace reliability {

// The largest delay of a timer of the interface thread while it runs.
class StallMeter : public QObject
{
public:
    static constexpr int TickMs = 10;

    StallMeter();
    void start();
    void stop();
    // The largest lateness of a tick since start(), in ms.
    qint64 worstStallMs() const { return m_worst; }
    int ticks() const { return m_ticks; }
    // Also run on every tick (e.g. to watch a buffer's size while the fault runs).
    void onTick(std::function<void()> probe) { m_probe = std::move(probe); }

private:
    void tick();

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_worst = 0;
    int m_ticks = 0;
    std::function<void()> m_probe;
};

} // namespace reliability
