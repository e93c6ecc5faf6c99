// The one wait: it sleeps instead of spinning, wakes when its condition comes true, and holds
// its deadline whatever arrives meanwhile. Generous bounds: the figures belong to make bench.
#include "Pty.h"
#include "link/DeviceLink.h"
#include "link/Wait.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <ctime>

namespace {

// Returns the CPU time used by the whole process in milliseconds, for example 2 s and 500000000 ns
// gives 2500, so a wait that spins can be told from one that sleeps.
qint64 cpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// The window's side of the link, doing nothing.
class QuietHost : public link::LinkHost
{
public:
    void setPanelText(int, const QString &) override {}
    QString panelText(int) const override { return QString(); }
    void showInfoBox(const QString &) override {}
    void deviceUpdate() override {}
};

} // namespace

class TestWait : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // The links take a pointer to this host; as a member it outlives each link made in a test.
    QuietHost m_host;

    // A serial link on a pty of the test's own: the test is the device.
    bool openLink(Pty &pty, link::DeviceLink &dl)
    {
        QDir().mkpath(m_dir.path() + QStringLiteral("/ports"));
        const QString port = m_dir.path() + QStringLiteral("/ports/COM1");
        QFile::remove(port);
        // Without the link the serial port cannot be resolved, so the caller's QVERIFY fails.
        if (!QFile::link(pty.slaveName(), port))
            return false;
        dl.setAppDirectory(m_dir.path() + QLatin1Char('/'));
        dl.setConnection(QString::fromUtf8(link::DeviceLink::Serial), QString(), 5555);
        if (!dl.OpenSerialPort(QStringLiteral("COM1")))
            return false;
        // Takes what the link writes on opening, so it is not left unread in the pty.
        pty.read(4, 2000); // the link test
        return true;
    }

private slots:
    void unansweredWaitSleeps()
    {
        QElapsedTimer clock;
        clock.start();
        const qint64 cpuBefore = cpuMs();
        // A condition that never comes true makes the wait return false at its deadline.
        QVERIFY(!link::waitUntil(1000, [] { return false; }));
        const qint64 cpu = cpuMs() - cpuBefore;
        // Ten milliseconds of slack for timer rounding.
        QVERIFY(clock.elapsed() >= 990);
        // Under 100 ms of CPU over a one-second wait shows the thread was blocked rather than
        // polling.
        QVERIFY2(cpu < 100, qPrintable(QStringLiteral("%1 ms of CPU for a 1 s wait").arg(cpu)));
    }

    void replyEndsTheWaitLongBeforeItsTimeOut()
    {
        Pty pty;
        link::DeviceLink dl(&m_host);
        QVERIFY(openLink(pty, dl));
        // The timer fires on this same thread, so the reply is written only if WaitForReply
        // processes events while it waits.
        QTimer::singleShot(100, [&] { pty.write("V0312"); });
        QElapsedTimer clock;
        clock.start();
        QVERIFY(dl.WaitForReply("V0312", 10000));
        QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
    }

    void wokenWaitTestsItsConditionAgain()
    {
        bool ready = false;
        QTimer::singleShot(100, [&] {
            ready = true;
            // The wait is told to test its condition again, after the flag is set.
            link::wakeWaits();
        });
        QElapsedTimer clock;
        clock.start();
        QVERIFY(link::waitUntil(10000, [&] { return ready; }));
        QVERIFY(clock.elapsed() < 3000);
    }

    void junkDoesNotStretchTheDeadline()
    {
        Pty pty;
        link::DeviceLink dl(&m_host);
        QVERIFY(openLink(pty, dl));
        QTimer junk;
        QObject::connect(&junk, &QTimer::timeout, [&] { pty.write("xx"); });
        // Junk arrives every 3 ms, and each arrival can wake the wait; the 500 ms deadline must
        // still hold.
        junk.start(3);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!dl.WaitForReply("V0312", 500));
        QVERIFY2(clock.elapsed() < 1500, qPrintable(QString::number(clock.elapsed())));
        // The junk was received during the wait, so arrivals were being processed, not ignored.
        QVERIFY(dl.ReceiveBuffer.contains("xx"));
    }
};

// QCoreApplication supplies the event loop that the timers and pty reads need.
QTEST_GUILESS_MAIN(TestWait)
#include "tst_wait.moc"
