// Device faults end to end: the real main window against the simulator over loopback TCP and
// a pseudo-terminal, one table of faults. While a fault runs the operator clicks a cell and
// presses "更新状态" (or, for the floods, waits); the window must show the console's own messages
// (or none), keep serving a timer of its thread, keep its memory bounded, and route the next
// click correctly once the fault is over.

#include "tests/console/ConsoleFixture.h"
#include "tests/reliability/Figures.h"
#include "tests/reliability/StallMeter.h"

#include "ui/Application.h"

#include <QFileInfo>
#include <QPushButton>

using namespace consoletest;
using Sim = sim::MatrixSimulator;

namespace {

enum class Fault {
    Silent,
    EchoDropped,
    ReplyLate,      // past the time-out, arriving during the next command
    OneBytePieces,
    JunkBeforeStatus,
    JunkFlood,      // megabytes of line noise while the console is idle
    UpdateFlood,    // "update" every millisecond
    UpdateInReplies,
    ResetMidReply,  // TCP: the connection reset in the middle of the status reply
    PtyClosedMidWait,
    PortRemovedAndBack,
};

// A stall longer than this means the window froze: the waits process events, so a queued
// timer is served within milliseconds whatever the device does.
constexpr qint64 StallBoundMs = 2000;

const char *const TimeOutText = "通讯超时，将更新状态!";
const char *const FailedText = "矩阵连接失败!";
const char *const UpdatedText = "更新状态成功!";

qint64 junkBytes() { return reliability::fullRun() ? 10 << 20 : 1 << 20; }
int updateFloodMs() { return reliability::fullRun() ? 5000 : 600; }

} // namespace

Q_DECLARE_METATYPE(Fault)

class TestDeviceFaults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { Messages::setTestMode(true); }
    void faults_data();
    void faults();
    void cleanupTestCase();

private:
    qint64 m_worstUpdateFlood = 0;
    qint64 m_worstJunkFlood = 0;
};

void TestDeviceFaults::faults_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QString>("comType");
    // The messages the operator sees, in order. When `exact` is false the outcome depends on
    // where the fault meets the exchange, and each message only has to be one of these.
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("exact");

    const QString timeOut = plain(TimeOutText);
    const QString failed = plain(FailedText);
    const QString updated = plain(UpdatedText);
    const bool full = reliability::fullRun();
    struct Row
    {
        const char *name;
        Fault fault;
        QStringList messages;
        bool exact;
        bool tcp, pty;     // transports of the full table
        bool shortTcp;     // the short table runs one transport per fault
    };
    const Row rows[] = {
        {"silent device", Fault::Silent, {timeOut, failed, failed}, true, true, true, false},
        {"echo dropped", Fault::EchoDropped, {timeOut, updated, updated}, true, true, true, true},
        {"reply late, during the next command", Fault::ReplyLate, {timeOut, updated, updated}, true, true, true, false},
        {"reply in one-byte pieces", Fault::OneBytePieces, {updated}, true, true, true, true},
        {"junk before the status reply", Fault::JunkBeforeStatus, {updated}, true, true, true, false},
        {"junk flood", Fault::JunkFlood, {}, true, true, true, true},
        {"update every millisecond", Fault::UpdateFlood, {}, true, true, true, false},
        // A refresh the device's "update" starts inside the click's wait empties the receive
        // buffer, as the console does: the click may then time out and read the state back.
        {"update inside every reply", Fault::UpdateInReplies, {timeOut, updated}, false, true, true, true},
        // Whether the cut reply is read before the reset is the kernel's matter.
        {"connection reset mid-reply", Fault::ResetMidReply, {timeOut, updated, failed}, false, true, false, true},
        {"pty closed mid-wait", Fault::PtyClosedMidWait, {timeOut, failed, failed}, true, false, true, false},
        {"port device removed and put back", Fault::PortRemovedAndBack, {timeOut, failed, failed}, true, false, true, false},
    };
    for (const Row &r : rows) {
        const bool tcp = r.tcp && (full || r.shortTcp || !r.pty);
        const bool pty = r.pty && (full || !r.shortTcp || !r.tcp);
        if (tcp)
            QTest::addRow("%s, tcp", r.name) << r.fault << Tcp << r.messages << r.exact;
        if (pty)
            QTest::addRow("%s, pty", r.name) << r.fault << Serial << r.messages << r.exact;
    }
}

void TestDeviceFaults::faults()
{
    QFETCH(Fault, fault);
    QFETCH(QString, comType);
    QFETCH(QStringList, messages);
    QFETCH(bool, exact);
    const bool serial = comType == Serial;

    // A reply in one-byte pieces takes the device most of a second, longer on a busy machine:
    // the time-out leaves it ample room (a wait ends at its match); the other faults need no
    // more than 200.
    Console c(fault == Fault::OneBytePieces ? 3000 : 200);
    c.shape(4, 4, true, true);
    QVERIFY(c.openPty());
    const QString ptyPath = c.sim.ptyLinkPath();
    c.dir.addMatrix(c.matrix(QStringLiteral("A1"), QStringLiteral("VCA"), 4, 4, true, comType));
    c.startClean();
    QCOMPARE(c.form->panelText(3), link::DeviceLink::onlineText());
    reliability::report("bad_inputs", 1);

    qsizetype largestBuffer = 0;
    reliability::StallMeter meter;
    meter.onTick([&] { largestBuffer = qMax(largestBuffer, c.form->ReceiveBuffer().size()); });
    const qint64 rssBefore = reliability::rssKb();
    meter.start();

    // The operator's part while the fault runs: a click that routes, then "更新状态".
    const auto operate = [&] {
        c.clickCell(3, 2);
        QTest::mouseClick(c.form->Button2, Qt::LeftButton);
    };
    const auto waitFor = [](int ms) { QTest::qWait(ms); };

    switch (fault) {
    case Fault::Silent:
        c.sim.setSilent(true);
        operate();
        break;
    case Fault::EchoDropped:
        c.sim.setDropEcho({QByteArray("0302V")}); // the matrix switches; its echo is lost
        operate();
        break;
    case Fault::ReplyLate:
        c.sim.setReplyDelayFor("0302V", c.timeout * 3 / 2);
        operate();
        break;
    case Fault::OneBytePieces:
        c.sim.setChunkSize(1);
        operate();
        break;
    case Fault::JunkBeforeStatus:
        c.sim.setJunkLine("JUNK,01,02\rPST:");
        operate();
        break;
    case Fault::JunkFlood: {
        // Down the open line (the load's TCP connection stays open until the next command).
        c.sim.sendJunk(junkBytes());
        QTRY_VERIFY_WITH_TIMEOUT(c.sim.bytesPending() == 0, 120000);
        waitFor(200); // what is still in the kernel's buffers
        break;
    }
    case Fault::UpdateFlood:
        c.sim.setUpdateInterval(1);
        waitFor(updateFloodMs());
        c.sim.setUpdateInterval(0);
        break;
    case Fault::UpdateInReplies:
        c.sim.setUpdateInReplies(true);
        operate();
        waitFor(2 * link::DeviceLink::MinUpdateInterval);
        break;
    case Fault::ResetMidReply:
        c.sim.setResetMidReply(40); // echoes pass whole; the status reply is cut in its video section
        operate();
        break;
    case Fault::PtyClosedMidWait:
        c.sim.setReplyDelay(10 * c.timeout);
        QTimer::singleShot(c.timeout / 4, &c.sim, [&] { c.sim.closePty(); });
        operate();
        break;
    case Fault::PortRemovedAndBack:
        c.sim.closePty();
        waitFor(100);
        QVERIFY(c.sim.openPty(ptyPath));
        operate();
        break;
    }
    QTRY_COMPARE_WITH_TIMEOUT(c.form->depth, 0, 10000); // no device-started refresh left running
    meter.stop();
    const qint64 rssGrowth = reliability::rssKb() - rssBefore;

    // The console's own messages, or none.
    const QStringList shown = messageLog();
    if (exact) {
        QCOMPARE(shown, messages);
    } else {
        for (const QString &m : shown)
            QVERIFY2(messages.contains(m), qPrintable(shown.join(QLatin1Char('\n'))));
    }
    // Responsive and bounded.
    QVERIFY2(meter.ticks() > 0, "the timer was never served");
    QVERIFY2(meter.worstStallMs() < StallBoundMs, qPrintable(QString::number(meter.worstStallMs())));
    QVERIFY2(largestBuffer <= link::DeviceLink::MaxReceiveBuffer, qPrintable(QString::number(largestBuffer)));
    QVERIFY2(rssGrowth < reliability::rssGrowthLimitKb(), qPrintable(QString::number(rssGrowth)));
    reliability::report("stall_ms", meter.worstStallMs());
    if (fault == Fault::UpdateFlood)
        m_worstUpdateFlood = qMax(m_worstUpdateFlood, meter.worstStallMs());
    if (fault == Fault::JunkFlood)
        m_worstJunkFlood = qMax(m_worstJunkFlood, meter.worstStallMs());
    qInfo("worst stall %lld ms, largest receive buffer %lld bytes, memory growth %lld kB; messages: %s",
          meter.worstStallMs(), qint64(largestBuffer), rssGrowth, qPrintable(Messages::texts().join(QStringLiteral(" / "))));

    // The fault ends. A port that went away stays closed until the matrix is loaded again
    // (only loading opens the port): the operator picks its tab again.
    c.sim.setSilent(false);
    c.sim.setDropEcho({});
    c.sim.setReplyDelay(0);
    c.sim.setReplyDelayFor("0302V", 0);
    c.sim.setChunkSize(0);
    c.sim.setJunkLine({});
    c.sim.setUpdateInReplies(false);
    c.sim.setResetMidReply(0);
    if (serial && !QFileInfo(ptyPath).isSymLink())
        QVERIFY(c.sim.openPty(ptyPath));
    if (fault == Fault::PtyClosedMidWait || fault == Fault::PortRemovedAndBack) {
        Messages::clearRecords();
        c.form->TabControl1Change();
        QCOMPARE(messageLog(), QStringList());
        QCOMPARE(c.form->panelText(3), link::DeviceLink::onlineText());
    }
    // A held-back "update" is served meanwhile.
    const bool announced = fault == Fault::UpdateFlood || fault == Fault::UpdateInReplies;
    c.settle(announced ? 2 * link::DeviceLink::MinUpdateInterval : 50);
    QTRY_COMPARE(c.form->depth, 0);
    c.sim.clearLog();
    Messages::clearRecords();

    // The next click routes, and the window reads back what the matrix holds.
    c.clickCell(4, 1);
    QCOMPARE(c.sim.received(), QByteArray("0401V0401A"));
    QCOMPARE(c.grid()->Cells(4, 1), QStringLiteral("VA"));
    QCOMPARE(c.form->CrosspointTable.get(4, 1), 3);
    QCOMPARE(messageLog(), QStringList());
    QTest::mouseClick(c.form->Button2, Qt::LeftButton);
    QCOMPARE(messageLog(), QStringList{plain(UpdatedText)});
    for (int o = 1; o <= 4; ++o) {
        for (int i = 1; i <= 4; ++i) {
            const core::LayerMask expected = (c.sim.route(Sim::Video, o) == i ? core::LayerVideo : 0)
                | (c.sim.route(Sim::Audio, o) == i ? core::LayerAudio : 0)
                | (c.sim.route(Sim::Composite, o) == i ? core::LayerComposite : 0);
            QCOMPARE(c.form->CrosspointTable.get(o, i), expected);
        }
    }
}

void TestDeviceFaults::cleanupTestCase()
{
    reliability::report("stall_update_flood_ms", m_worstUpdateFlood);
    reliability::report("stall_junk_flood_ms", m_worstJunkFlood);
}

int main(int argc, char **argv)
{
    SarvelonApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestDeviceFaults tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_devicefaults.moc"
