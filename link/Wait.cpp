#include "link/Wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>

namespace link {

namespace {

// A wait's own loop, ended by a wake or by its deadline's timer (a timer of the loop itself:
// no timer object to make and destroy for every wait). The running loops of a thread form a
// stack, as waits nest, and a wake ends every one of them.
class WaitLoop : public QEventLoop
{
public:
    WaitLoop() : m_outer(s_innermost) { s_innermost = this; }
    ~WaitLoop() override { s_innermost = m_outer; }
    static void wakeAll()
    {
        for (WaitLoop *loop = s_innermost; loop; loop = loop->m_outer)
            loop->quit();
    }

protected:
    void timerEvent(QTimerEvent *) override { quit(); }

private:
    WaitLoop *m_outer;
    static thread_local WaitLoop *s_innermost;
};

thread_local WaitLoop *WaitLoop::s_innermost = nullptr;

// The time is up. What came before it may still wait in the queue: behind the work that used
// the time (a long repaint on a busy machine), or passed on as a posted notice by the handler
// of its socket. One more look sees it; nothing later is waited for.
bool lastLook(const std::function<bool()> &condition)
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents();
    return condition();
}

} // namespace

void wakeWaits()
{
    WaitLoop::wakeAll();
}

bool waitUntil(int ms, const std::function<bool()> &condition)
{
    if (ms <= 0)
        return false;
    QElapsedTimer clock;
    clock.start();

    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (condition())
        return true;

    WaitLoop loop;
    for (;;) {
        const qint64 left = ms - clock.elapsed();
        if (left <= 0)
            return lastLook(condition);
        const int deadline = loop.startTimer(static_cast<int>(left), Qt::PreciseTimer);
        // Returns when woken or at the deadline; at once, with -1, while the application
        // is quitting, which would otherwise turn this into a busy loop until the deadline.
        const int how = loop.exec();
        loop.killTimer(deadline);
        if (condition())
            return true;
        if (how < 0)
            return false;
    }
}

void pumpEvents(int ms)
{
    waitUntil(ms, [] { return false; });
}

} // namespace link
