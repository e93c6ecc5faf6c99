// The console on a line at the real pace (9600 baud, 8N1: a byte every 1.04 ms each way, a
// 72 x 72 status reply in about 0.72 s, in the pieces the line delivers) against the same
// console at full speed: the same bytes to the matrix, the same messages, grid, status bar,
// history and preset list after every step, over a pty and over TCP. And where a reply cannot
// come within the time-out, what the console does is what it does at any speed: the tries of
// the status refresh, then what arrived.

#include "tests/console/Seen.h"
#include "tests/reliability/Figures.h"

#include "core/CrosspointTable.h"

#include <QLoggingCategory>
#include <QPushButton>

using namespace consoletest;
using Sim = sim::MatrixSimulator;

namespace {

constexpr int Baud = 9600;

// Every output routed on all three layers, each layer from an input of its own.
void routeAll(Sim &sim, int size)
{
    for (int o = 1; o <= size; ++o) {
        sim.setRoute(Sim::Video, o, o);
        sim.setRoute(Sim::Audio, o, size + 1 - o);
        sim.setRoute(Sim::Composite, o, (o * 5) % size + 1);
    }
}

// A VCA matrix with audio of size x size, routed and with presets 2 and 5 stored, on the given
// link at the given pace, the default time-out of 1000 ms.
bool runSteps(const QString &comType, int baud, int size, const QList<NamedStep> &steps, QList<Seen> &out)
{
    return consoletest::runSteps(
        1000,
        [&](Console &c, testsupport::MatrixSpec &m) {
            c.shape(size, size, true, true);
            routeAll(c.sim, size);
            c.sim.setPresetStored(2, true);
            c.sim.setPresetStored(5, true);
            if (!c.openPty()) // after the state is set, so that no "update" waits on the line
                return false;
            c.sim.setBaud(baud);
            m = c.matrix(m.name, QStringLiteral("VCA"), size, size, true, comType);
            return true;
        },
        steps, out);
}

} // namespace

class TestLineSpeed : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        Messages::setTestMode(true);
        // At 9600 baud the trail has a line for nearly every byte received.
        QLoggingCategory::setFilterRules(QStringLiteral("sarvelon.link=false"));
    }
    void operations_data();
    void operations();
    void fullStatusRead_data();
    void fullStatusRead();
    void replyPastTheTimeOut_data();
    void replyPastTheTimeOut();
};

void TestLineSpeed::operations_data()
{
    QTest::addColumn<QString>("comType");
    QTest::newRow("pty") << Serial;
    QTest::newRow("tcp") << Tcp;
}

// Load, a click that routes (two commands on a VCA matrix), a click that clears, the channel
// bar, "更新状态" and a preset recall: at 9600 baud as at full speed.
void TestLineSpeed::operations()
{
    QFETCH(QString, comType);
    const QList<NamedStep> steps = {
        {"click an empty cell", [](Console &c) { c.clickCell(3, 5); }},
        {"click the routed cell", [](Console &c) { c.clickCell(3, 5); }},
        {"channel bar", [](Console &c) {
             c.form->ComboBox1->setCurrentIndex(2);
             c.form->ComboBox2->setCurrentIndex(4);
             QTest::mouseClick(c.form->Button1, Qt::LeftButton);
         }},
        {"更新状态", [](Console &c) { QTest::mouseClick(c.form->Button2, Qt::LeftButton); }},
        {"preset recall", [](Console &c) {
             c.selectPreset(2);
             QTest::mouseClick(c.form->Button5, Qt::LeftButton);
         }},
    };
    QList<Seen> fast, paced;
    QVERIFY(runSteps(comType, 0, 8, steps, fast));
    QVERIFY(runSteps(comType, Baud, 8, steps, paced));
    // What the steps did at full speed, so that the comparison compares something.
    QCOMPARE(fast[1].commands, (QList<QByteArray>{"0305V", "0305A"}));
    QCOMPARE(fast[4].messages, QStringList{plain("更新状态成功!")});
    QCOMPARE(fast[5].messages, QStringList{plain("场景调用成功!")});
    compareRuns(fast, paced, steps);
}

void TestLineSpeed::fullStatusRead_data()
{
    QTest::addColumn<QString>("comType");
    QTest::newRow("tcp") << Tcp;
    if (reliability::fullRun())
        QTest::newRow("pty") << Serial;
}

// The 72 x 72 matrix's status reply, 691 bytes, takes about 0.72 s of line: within the
// default time-out, it is read whole at the load and at "更新状态".
void TestLineSpeed::fullStatusRead()
{
    QFETCH(QString, comType);
    const QList<NamedStep> steps = {
        {"更新状态", [](Console &c) { QTest::mouseClick(c.form->Button2, Qt::LeftButton); }},
    };
    QList<Seen> fast, paced;
    QVERIFY(runSteps(comType, 0, 72, steps, fast));
    QVERIFY(runSteps(comType, Baud, 72, steps, paced));
    QCOMPARE(fast[1].messages, QStringList{plain("更新状态成功!")});
    QCOMPARE(fast[1].commands, QList<QByteArray>{"00#"});
    compareRuns(fast, paced, steps);
}

void TestLineSpeed::replyPastTheTimeOut_data()
{
    QTest::addColumn<QString>("comType");
    QTest::newRow("pty") << Serial;
    if (reliability::fullRun())
        QTest::newRow("tcp") << Tcp;
}

// The matrix takes 630 ms before it answers: with 0.72 s of line the 72 x 72 status reply
// ends about 1.35 s after the query, past the time-out of 1000 ms. "更新状态" then does what
// the console does with any reply that late:
// - over the serial line the second try empties the buffer, writes "00#" again and finds the
//   "I" that closes the first reply; what it parses is that reply's tail, without its preset
//   line: "获取机器状态信息失败！", and the grid stays as it was. The second reply comes later
//   to a console that waits for nothing.
// - over TCP each try has a connection of its own, and a reply late for its try goes with its
//   connection: three tries, none finds its "I" in time, and what came during the third (the
//   preset line and the video section, part of the audio one) is parsed: "更新状态成功!" with
//   the video layer as the matrix holds it and the sections that did not end left empty.
void TestLineSpeed::replyPastTheTimeOut()
{
    QFETCH(QString, comType);
    const bool serial = comType == Serial;
    const int size = 72;
    Console c(1000);
    c.shape(size, size, true, true);
    routeAll(c.sim, size);
    QVERIFY(c.openPty());
    c.sim.setBaud(Baud);
    c.dir.addMatrix(c.matrix(QStringLiteral("M"), QStringLiteral("VCA"), size, size, true, comType));
    c.startClean();
    const QStringList gridBefore = seen(c).grid;
    const core::CrosspointTable tableBefore = c.form->CrosspointTable;
    QCOMPARE(tableBefore.get(1, 1), core::LayerMask(core::LayerVideo));
    const auto sameTable = [](const core::CrosspointTable &a, const core::CrosspointTable &b) {
        for (int o = 1; o <= 72; ++o)
            for (int i = 1; i <= 72; ++i)
                if (a.get(o, i) != b.get(o, i))
                    return false;
        return true;
    };

    c.sim.setReplyDelay(630);
    QTest::mouseClick(c.form->Button2, Qt::LeftButton);
    const QList<QByteArray> tries = c.sim.commands();
    const QStringList messages = messageLog();
    const QString panel5 = c.form->panelText(5);
    // The late replies come and go by; none of them starts anything.
    QTRY_COMPARE_WITH_TIMEOUT(c.sim.bytesPending(), 0, 5000);
    Console::settle(100);
    QCOMPARE(messageLog(), messages);
    QCOMPARE(panel5, QString());

    if (serial) {
        QCOMPARE(tries, (QList<QByteArray>{"00#", "00#"}));
        QCOMPARE(messages, QStringList{box("获取机器状态信息失败！")});
        QCOMPARE(seen(c).grid, gridBefore);
        QVERIFY(sameTable(c.form->CrosspointTable, tableBefore));
    } else {
        QCOMPARE(tries, (QList<QByteArray>{"00#", "00#", "00#"}));
        QCOMPARE(messages, QStringList{plain("更新状态成功!")});
        for (int o = 1; o <= size; ++o) {
            for (int i = 1; i <= size; ++i) {
                const core::LayerMask expected = c.sim.route(Sim::Video, o) == i ? core::LayerVideo : 0;
                QVERIFY2(c.form->CrosspointTable.get(o, i) == expected,
                         qPrintable(QStringLiteral("output %1, input %2").arg(o).arg(i)));
            }
        }
    }
}

QTEST_MAIN(TestLineSpeed)
#include "tst_linespeed.moc"
