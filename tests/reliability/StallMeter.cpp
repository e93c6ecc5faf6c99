/*
 * Records the worst lateness of a precise 10 ms timer between start() and stop(), with an optional
 * probe run on every tick.
 */
#include "tests/reliability/StallMeter.h"

namespace reliability {

StallMeter::StallMeter()
{
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(TickMs);
    connect(&m_timer, &QTimer::timeout, this, &StallMeter::tick);
}

void StallMeter::start()
{
    m_worst = 0;
    m_ticks = 0;
    m_clock.start();
    m_last = 0;
    m_timer.start();
}

void StallMeter::stop()
{
    tick(); // a stall that has not ended yet counts too
    m_timer.stop();
}

void StallMeter::tick()
{
    const qint64 now = m_clock.elapsed();
    // Lateness beyond the interval: ticks at 0 and 260 ms give 250.
    m_worst = qMax(m_worst, now - m_last - TickMs);
    m_last = now;
    ++m_ticks;
    if (m_probe)
        m_probe();
}

} // namespace reliability
