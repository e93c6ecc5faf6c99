#pragma once

#include <QtGlobal>

namespace sim {

// A serial line's pace: at N baud, 8N1, each byte takes ten bit times, in each direction on
// its own. With jitter each piece reaches the far end up to that much later than the line
// carried it (an adapter's or a terminal server's latency), never before the piece ahead of
// it. Times are nanoseconds on the simulator's clock.
struct LineSpeed
{
    qint64 byteNs = 0;   // 0: no pace, bytes go at once
    qint64 jitterNs = 0;

    void set(int baud, int jitterMs)
    {
        byteNs = baud > 0 ? qint64(10) * 1000000000 / baud : 0;
        jitterNs = qint64(qMax(0, jitterMs)) * 1000000;
    }
    bool paced() const { return byteNs > 0; }
};

// One direction of one client's line: when it has carried everything it was given, and how
// late the piece on its way reaches the far end.
class LineDirection
{
public:
    // Of `available` bytes ready since `ready`, how many have reached the far end by `now`.
    qint64 arrived(const LineSpeed &speed, qint64 ready, qint64 now, qint64 available) const
    {
        const qint64 elapsed = now - m_lagNs - start(ready);
        return elapsed < speed.byteNs ? 0 : qMin(available, elapsed / speed.byteNs);
    }
    // When the next of them does.
    qint64 nextArrival(const LineSpeed &speed, qint64 ready) const
    {
        return start(ready) + speed.byteNs + m_lagNs;
    }
    // The line carried n of them; the next piece's lateness is drawn.
    void carried(const LineSpeed &speed, qint64 ready, qint64 n)
    {
        if (n <= 0)
            return;
        m_freeNs = start(ready) + n * speed.byteNs;
        m_lagNs = 0;
        if (speed.jitterNs > 0) {
            m_random ^= m_random << 13; // xorshift32: the same jitter each run
            m_random ^= m_random >> 17;
            m_random ^= m_random << 5;
            m_lagNs = qint64(m_random % quint32(speed.jitterNs / 1000 + 1)) * 1000;
        }
    }

private:
    qint64 start(qint64 ready) const { return qMax(ready, m_freeNs); }

    qint64 m_freeNs = 0; // the line is busy until then
    qint64 m_lagNs = 0;
    quint32 m_random = 0x2545f491u;
};

} // namespace sim
