// Two positions, two processes, one set of tables and one simulated matrix: another console
// (console-desk, its window shown, its matrix editor) adds, renames and deletes matrices
// while this one routes without a pause. Each change shows in this window's tabs; the loaded
// matrix is never read again; every click is carried out; the delays, from the other
// console's commit to this window's tabs rebuilt, are printed.
#include "ConsoleFixture.h"
#include "Positions.h"

#include <QLoggingCategory>
#include <QProcess>

#include <algorithm>
#include <ctime>

using namespace consoletest;
using testsupport::Engine;

namespace {

qint64 nowMicroseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// The other process, ended by its id however the test ends.
struct Desk
{
    QProcess process;
    ~Desk()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    // The next line it says, or "" after the time-out; the window here goes on meanwhile.
    QByteArray line(int timeoutMs)
    {
        QElapsedTimer waited;
        waited.start();
        while (!process.canReadLine() && waited.elapsed() < timeoutMs && process.state() == QProcess::Running)
            QTest::qWait(2);
        return process.canReadLine() ? process.readLine().trimmed() : QByteArray();
    }
};

} // namespace

class TestPositions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        Messages::setTestMode(true);
        // Thousands of clicks: the traffic trail would bury the figures.
        QLoggingCategory::setFilterRules(QStringLiteral("sarvelon.*.info=false"));
    }
    void changesShowWhileRouting_data() { engineRows(); }
    void changesShowWhileRouting();
};

void TestPositions::changesShowWhileRouting()
{
    QFETCH(Engine, engine);
    Console c(1000, engine);
    QVERIFY2(c.dir.isValid(), qPrintable(c.dir.error()));
    c.shape(16, 8, true, true);
    // The other console stays on the first tab, an offline matrix: every word the simulator
    // hears is this window's.
    c.dir.addMatrix(c.matrix(u("A0"), u("VCA"), 4, 4, true, Offline));
    c.dir.addMatrix(c.tcpMatrix(u("A1"), u("VCA"), 16, 8, true));
    c.startClean();
    c.form->TabControl1->setCurrentIndex(1);
    QCOMPARE(c.form->CurrentMatrixName, u("A1"));

    OtherPosition other(c.dir);
    QVERIFY(other.isValid());
    Desk desk;
    desk.process.start(QStringLiteral(CONSOLE_DESK), {other.appDirectory()});
    QVERIFY(desk.process.waitForStarted(10000));
    const QByteArray ready = desk.line(30000);
    QVERIFY2(ready == "ready", ready.constData());
    c.settle(300);
    c.sim.clearLog();
    Messages::clearRecords();

    struct Step
    {
        QByteArray command;
        QStringList tabs;
    };
    QList<Step> steps;
    for (int round = 1; round <= 3; ++round) {
        const QString added = u("B%1").arg(round), renamed = u("C%1").arg(round);
        steps << Step{QStringLiteral("add %1 4 4").arg(added).toUtf8(), {u("A0"), u("A1"), added}}
              << Step{QStringLiteral("rename %1 %2").arg(added, renamed).toUtf8(), {u("A0"), u("A1"), renamed}}
              << Step{QStringLiteral("delete %1").arg(renamed).toUtf8(), {u("A0"), u("A1")}};
    }

    int clicks = 0;
    int lost = 0;
    const auto clickNext = [&] {
        const int output = clicks % 8 + 1, input = (clicks / 8) % 16 + 1;
        const core::LayerMask before = c.form->CrosspointTable.get(output, input);
        c.clickCell(output, input);
        QCoreApplication::processEvents(); // the event loop's turn between two clicks, however quick
        ++clicks;
        // A routed cell is taken away, an empty one routed on the ticked layers.
        const core::LayerMask expected = before ? core::LayerMask(0) : core::LayerMask(core::LayerVideo | core::LayerAudio);
        if (c.form->CrosspointTable.get(output, input) != expected)
            ++lost;
    };

    QVector<qint64> delays;
    for (const Step &step : steps) {
        desk.process.write(step.command + '\n');
        qint64 seen = 0, done = 0;
        QElapsedTimer elapsed;
        elapsed.start();
        while ((!seen || !done) && elapsed.elapsed() < 10000) {
            clickNext();
            if (!seen && tabsOf(*c.form) == step.tabs)
                seen = nowMicroseconds();
            if (!done && desk.process.canReadLine()) {
                const QByteArray said = desk.process.readLine().trimmed();
                QVERIFY2(said.startsWith("done "), said.constData());
                done = said.mid(5).toLongLong();
            }
        }
        QVERIFY2(seen, qPrintable(step.command + " did not show: " + tabsOf(*c.form).join(u(","))));
        QVERIFY2(done, qPrintable(step.command + " was not reported done"));
        delays << (seen - done) / 1000;
        QCOMPARE(currentTab(*c.form), u("A1"));
    }
    desk.process.closeWriteChannel();
    QVERIFY(desk.process.waitForFinished(10000));
    QCOMPARE(desk.process.exitCode(), 0);

    // No click lost: each did what it should, and the matrix holds what the window shows.
    QCOMPARE(lost, 0);
    for (int output = 1; output <= 8; ++output) {
        int video = 0, audio = 0;
        for (int input = 1; input <= 16; ++input) {
            const core::LayerMask cell = c.form->CrosspointTable.get(output, input);
            if (cell & core::LayerVideo)
                video = input;
            if (cell & core::LayerAudio)
                audio = input;
        }
        QCOMPARE(c.sim.route(sim::MatrixSimulator::Video, output), video);
        QCOMPARE(c.sim.route(sim::MatrixSimulator::Audio, output), audio);
    }
    // The loaded matrix was never read again, and nothing was shown.
    QVERIFY(!c.sim.commands().contains("00#"));
    QCOMPARE(messageLog(), QStringList());
    // No row lost: the catalogue holds what it should, on the tables and in the tabs.
    QStringList names;
    for (const QStringList &row : c.dir.rows(u("MatrixDB.DB")))
        names << row.value(0);
    QCOMPARE(names, (QStringList{u("A0"), u("A1")}));
    QCOMPARE(c.dir.rows(u("ChannelDescDB.DB"), u("MatrixName = 'C3'")).size(), 0);
    QCOMPARE(c.dir.rows(u("ScreenDescDB"), u("NAME = 'C3'")).size(), 0);

    std::sort(delays.begin(), delays.end());
    qInfo("FIGURE %s: %d clicks; another console's commit to this window's tabs rebuilt, over %d changes: "
          "median %lld ms, longest %lld ms",
          qPrintable(testsupport::engineName(engine)), clicks, int(delays.size()), delays.at(delays.size() / 2), delays.last());
}

QTEST_MAIN(TestPositions)
#include "tst_positions.moc"
