#include "link/Wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

namespace link {

namespace {

// The signal every running wait listens to.
class Waker : public QObject
{
    Q_OBJECT
signals:
    void woke();
};

Waker &waker()
{
    static Waker instance;
    return instance;
}

} // namespace

void wakeWaits()
{
    emit waker().woke();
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

    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::PreciseTimer);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&waker(), &Waker::woke, &loop, &QEventLoop::quit);
    for (;;) {
        const qint64 left = ms - clock.elapsed();
        if (left <= 0)
            return false;
        deadline.start(static_cast<int>(left));
        // Returns when woken or at the deadline; at once, with -1, while the application
        // is quitting, which would otherwise turn this into a busy loop until the deadline.
        const int how = loop.exec();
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

#include "Wait.moc"
