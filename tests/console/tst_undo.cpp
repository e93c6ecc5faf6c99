// Undo (撤销, Ctrl+Z) and redo (重做, Ctrl+Y) on the real main window against the simulator: the
// exact commands that put each layer back, through the path a click takes; the refusal once the
// matrix shows something else; offline matrices; how long the steps live; refused outputs.

#include "ConsoleFixture.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>

using namespace consoletest;
using Sim = sim::MatrixSimulator;

namespace {

using Route = SimRoute;

// "A1" loaded in an active window, so that the keys reach it as the operator's do.
void open(Console &c, const QString &type, bool audio, const QString &comType, const QList<Route> &routes = {})
{
    loadRouted(c, type, audio, comType, routes);
    c.form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(c.form.get()));
}

// The keys as the operator presses them, with the keyboard on the grid.
void press(Console &c, Qt::Key key)
{
    c.grid()->setFocus();
    QTest::keyClick(c.grid(), key, Qt::ControlModifier);
    Console::settle();
}

void undoKey(Console &c) { press(c, Qt::Key_Z); }
void redoKey(Console &c) { press(c, Qt::Key_Y); }

// "click o i": a click on the cell; "bar i o": the channel selection bar (output 0: "All").
void act(Console &c, const QString &action)
{
    const QStringList w = action.split(QLatin1Char(' '));
    if (w[0] == QLatin1String("click")) {
        c.clickCell(w[1].toInt(), w[2].toInt());
    } else {
        c.form->ComboBox1->setCurrentIndex(w[1].toInt());
        c.form->ComboBox2->setCurrentIndex(w[2].toInt());
        QTest::mouseClick(c.form->Button1, Qt::LeftButton);
    }
    Console::settle();
}

// Every output's input on each layer, as the matrix holds it.
QList<int> matrixRoutes(const Console &c)
{
    QList<int> out;
    for (Sim::LayerIndex l : {Sim::Video, Sim::Audio, Sim::Composite})
        for (int o = 1; o <= 8; ++o)
            out << c.sim.route(l, o);
    return out;
}

QByteArray two(int n) { return QByteArray::number(n).rightJustified(2, '0'); }

} // namespace

Q_DECLARE_METATYPE(QList<Route>)

class TestUndo : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { Messages::setTestMode(true); }
    void bytesOnTheWire_data();
    void bytesOnTheWire();
    void refusedOnceTheMatrixChanged();
    void offlineOnTheGridAlone();
    void stepsLiveWithTheMatrix();
    void refusedOutputsStay();
};

void TestUndo::bytesOnTheWire_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("audio");
    QTest::addColumn<QString>("comType");
    QTest::addColumn<QList<Route>>("routes");
    QTest::addColumn<int>("ticked");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QByteArray>("done");
    QTest::addColumn<QByteArray>("undone");
    QTest::addColumn<QStringList>("undoHistory"); // empty: not checked
    QTest::addColumn<QByteArray>("redone");

    const QString vca = QStringLiteral("VCA"), vga = QStringLiteral("VGA");
    QTest::newRow("video") << vca << true << Tcp << QList<Route>{{Sim::Video, 3, 5}} << 1 << "click 3 12"
                           << QByteArray("0312V") << QByteArray("0305V") << QStringList{"0305V"} << QByteArray("0312V");
    QTest::newRow("audio") << vca << true << Tcp << QList<Route>{{Sim::Audio, 3, 5}} << 2 << "click 3 12"
                           << QByteArray("0312A") << QByteArray("0305A") << QStringList{"0305A"} << QByteArray("0312A");
    QTest::newRow("composite") << vca << true << Tcp << QList<Route>{{Sim::Composite, 3, 5}} << 4 << "click 3 12"
                               << QByteArray("0312C") << QByteArray("0305C") << QStringList{"0305C"}
                               << QByteArray("0312C");
    // Each layer goes back to its own input.
    QTest::newRow("video and audio from two inputs")
        << vca << true << Tcp << QList<Route>{{Sim::Video, 3, 5}, {Sim::Audio, 3, 9}} << 3 << "click 3 12"
        << QByteArray("0312V0312A") << QByteArray("0305V0309A") << QStringList{"0305V", "0309A"}
        << QByteArray("0312V0312A");
    // An output that had nothing gets nothing back: the layers are disconnected.
    QTest::newRow("all three onto an empty output, tcp")
        << vca << true << Tcp << QList<Route>{} << 7 << "click 3 12" << QByteArray("0312V0312A0312C")
        << QByteArray("0312v0312a0312c") << QStringList{"0312c"} << QByteArray("0312V0312A0312C");
    QTest::newRow("all three onto an empty output, pty")
        << vca << true << Serial << QList<Route>{} << 7 << "click 3 12" << QByteArray("0312V0312A0312C")
        << QByteArray("0312a0312v0312c") << QStringList{"0312c"} << QByteArray("0312V0312A0312C");
    QTest::newRow("a disconnect click")
        << vca << true << Tcp << QList<Route>{{Sim::Video, 3, 12}, {Sim::Audio, 3, 12}} << 2 << "click 3 12"
        << QByteArray("0312v0312a") << QByteArray("0312V0312A") << QStringList{"0312C"} << QByteArray("0312v0312a");
    QTest::newRow("the bar, one input") << vca << true << Tcp << QList<Route>{{Sim::Video, 3, 5}} << 1 << "bar 12 3"
                                        << QByteArray("0312V") << QByteArray("0305V") << QStringList{"0305V"}
                                        << QByteArray("0312V");
    QTest::newRow("the bar, input 0")
        << vca << true << Tcp << QList<Route>{{Sim::Video, 5, 2}, {Sim::Audio, 5, 7}} << 3 << "bar 0 5"
        << QByteArray("0502v0507a") << QByteArray("0502V0507A") << QStringList{"0502V", "0507A"}
        << QByteArray("0502v0507a");
    // Another series: composite carries video and audio together.
    const QList<Route> both{{Sim::Video, 3, 5}, {Sim::Audio, 3, 5}};
    QTest::newRow("VGA, video") << vga << true << Tcp << both << 1 << "click 3 12"
                                << QByteArray("0312V") << QByteArray("0305V") << QStringList{"0305V"}
                                << QByteArray("0312V");
    QTest::newRow("VGA, video and audio") << vga << true << Tcp << both << 3
                                          << "click 3 12" << QByteArray("0312C") << QByteArray("0305C")
                                          << QStringList{"0305C"} << QByteArray("0312C");

    // "All" is one step over every output it changed.
    QByteArray undoAll, redoAll;
    for (int o = 8; o >= 1; --o) {
        if (o == 2)
            undoAll += "0209V" "0204a0204c"; // video back to 9, the rest had nothing
        else
            undoAll += two(o) + "04v" + two(o) + "04a" + two(o) + "04c";
    }
    for (int o = 1; o <= 8; ++o)
        redoAll += two(o) + "04V" + two(o) + "04A" + two(o) + "04C";
    QTest::newRow("All") << vca << true << Tcp << QList<Route>{{Sim::Video, 2, 9}} << 3 << "bar 4 0"
                         << QByteArray("0004C0004A0004V00#") << undoAll << QStringList{} << redoAll;
}

void TestUndo::bytesOnTheWire()
{
    QFETCH(QString, type);
    QFETCH(bool, audio);
    QFETCH(QString, comType);
    QFETCH(QList<Route>, routes);
    QFETCH(int, ticked);
    QFETCH(QString, action);
    QFETCH(QByteArray, done);
    QFETCH(QByteArray, undone);
    QFETCH(QStringList, undoHistory);
    QFETCH(QByteArray, redone);

    Console c;
    open(c, type, audio, comType, routes);
    c.tick(ticked);
    QVERIFY(!c.form->UndoAction->isEnabled());
    const QList<int> initial = matrixRoutes(c);

    act(c, action);
    QCOMPARE(c.sim.received(), done);
    QVERIFY(c.form->UndoAction->isEnabled());
    QVERIFY(!c.form->RedoAction->isEnabled());
    const QList<int> changed = matrixRoutes(c);
    QVERIFY(changed != initial);
    const int entries = c.history.count();
    c.sim.clearLog();
    Messages::clearRecords();

    undoKey(c);
    QCOMPARE(c.sim.received(), undone);
    QCOMPARE(matrixRoutes(c), initial);
    QCOMPARE(messageLog(), QStringList());
    if (!undoHistory.isEmpty())
        QCOMPARE(c.historyCommands().mid(entries), undoHistory);
    QVERIFY(!c.form->UndoAction->isEnabled());
    QVERIFY(c.form->RedoAction->isEnabled());
    c.sim.clearLog();

    redoKey(c);
    QCOMPARE(c.sim.received(), redone);
    QCOMPARE(matrixRoutes(c), changed);
    QCOMPARE(messageLog(), QStringList());
    QVERIFY(c.form->UndoAction->isEnabled());
    QVERIFY(!c.form->RedoAction->isEnabled());
    QVERIFY(c.grid()->isEnabled());
    QVERIFY(!c.form->CommandBusy);
}

// Another controller changed the output since: the undo is refused and the grid shows what
// the matrix says. The same for a redo.
void TestUndo::refusedOnceTheMatrixChanged()
{
    Console c;
    open(c, QStringLiteral("VCA"), true, Tcp, {{Sim::Video, 3, 5}});
    c.tick(core::LayerVideo);
    act(c, QStringLiteral("click 3 12"));
    c.sim.setRoute(Sim::Video, 3, 7); // "update" to the console, which reads the matrix back
    QTRY_COMPARE(c.form->CrosspointTable.get(3, 7), 1);
    c.settle();
    c.sim.clearLog();
    Messages::clearRecords();

    undoKey(c);
    QCOMPARE(c.sim.received(), QByteArray());
    QCOMPARE(messageLog(), QStringList{box("矩阵状态已改变，无法撤销!")});
    QCOMPARE(c.grid()->Cells(3, 7), QStringLiteral(" V"));
    QCOMPARE(c.grid()->Cells(3, 12), QString());
    QCOMPARE(c.sim.route(Sim::Video, 3), 7);

    act(c, QStringLiteral("click 4 1"));
    undoKey(c);
    QCOMPARE(c.sim.received(), QByteArray("0401V0401v"));
    c.sim.setRoute(Sim::Video, 4, 6);
    QTRY_COMPARE(c.form->CrosspointTable.get(4, 6), 1);
    c.settle();
    c.sim.clearLog();
    Messages::clearRecords();
    redoKey(c);
    QCOMPARE(c.sim.received(), QByteArray());
    QCOMPARE(messageLog(), QStringList{box("矩阵状态已改变，无法重做!")});
    QCOMPARE(c.sim.route(Sim::Video, 4), 6);
}

void TestUndo::offlineOnTheGridAlone()
{
    Console c;
    open(c, QStringLiteral("VCA"), true, Offline);
    act(c, QStringLiteral("click 3 12"));
    act(c, QStringLiteral("click 3 1")); // the layers move to input 1
    act(c, QStringLiteral("click 5 5"));
    QCOMPARE(c.grid()->Cells(3, 1), QStringLiteral("VA"));
    // In a text field Ctrl+Z undoes the typing, not a route.
    c.form->ComboBox1->setFocus();
    QTest::keyClicks(c.form->ComboBox1, QStringLiteral("7"));
    QTest::keyClick(c.form->ComboBox1, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(c.grid()->Cells(5, 5), QStringLiteral("VA"));

    undoKey(c);
    QCOMPARE(c.grid()->Cells(5, 5), QString());
    QCOMPARE(c.form->CrosspointTable.get(5, 5), 0);
    undoKey(c);
    QCOMPARE(c.grid()->Cells(3, 1), QString());
    QCOMPARE(c.grid()->Cells(3, 12), QStringLiteral("VA"));
    QCOMPARE(c.form->CrosspointTable.get(3, 12), 3);
    redoKey(c);
    QCOMPARE(c.grid()->Cells(3, 1), QStringLiteral("VA"));
    QCOMPARE(c.grid()->Cells(3, 12), QString());

    QCOMPARE(c.sim.received(), QByteArray());
    QCOMPARE(c.sim.connectionCount(), 0);
    QCOMPARE(c.history.count(), 0);
    QCOMPARE(messageLog(), QStringList());
}

// Up to 20 steps, a new action ends the redo steps, a preset recall ends them all, and they
// go with the matrix when another is loaded.
void TestUndo::stepsLiveWithTheMatrix()
{
    Console c;
    c.dir.addMatrix(c.matrix(QStringLiteral("B2"), QStringLiteral("VCA"), 16, 8, true, Offline));
    open(c, QStringLiteral("VCA"), true, Tcp);
    c.sim.setPresetStored(1, true); // "update": the list is read back
    QTRY_COMPARE(c.form->ListBox1->item(0)->text(), u("1:预置场景"));
    c.tick(core::LayerVideo);
    for (int i = 1; i <= 11; ++i) {
        act(c, QStringLiteral("click 1 %1").arg(i));
        act(c, QStringLiteral("click 2 %1").arg(i));
    }
    QCOMPARE(c.form->undoHistory().undoCount(), undo::History::MaxSteps);
    undoKey(c);
    undoKey(c);
    QCOMPARE(c.form->undoHistory().redoCount(), 2);
    act(c, QStringLiteral("click 6 6"));
    QCOMPARE(c.form->undoHistory().redoCount(), 0);
    QVERIFY(!c.form->RedoAction->isEnabled());

    c.selectPreset(1);
    QTest::mouseClick(c.form->Button5, Qt::LeftButton);
    c.settle();
    QCOMPARE(messageLog().last(), plain("场景调用成功!"));
    QCOMPARE(c.form->undoHistory().undoCount(), 0);
    QVERIFY(!c.form->UndoAction->isEnabled());

    act(c, QStringLiteral("click 6 7"));
    QVERIFY(c.form->UndoAction->isEnabled());
    c.form->TabControl1->setCurrentIndex(1);
    c.settle();
    QCOMPARE(c.form->CurrentMatrixName, QStringLiteral("B2"));
    QVERIFY(!c.form->UndoAction->isEnabled());
    c.form->TabControl1->setCurrentIndex(0);
    c.settle();
    QVERIFY(!c.form->UndoAction->isEnabled());
}

// An output the routing path refuses keeps what it has; the step's other outputs go back,
// and the refused one stays to be undone.
void TestUndo::refusedOutputsStay()
{
    Console c;
    open(c, QStringLiteral("VCA"), true, Tcp);
    c.tick(core::LayerVideo);
    c.form->TakeAction->trigger();
    act(c, QStringLiteral("click 3 12"));
    act(c, QStringLiteral("click 6 1"));
    QTest::mouseClick(c.form->TakeButton, Qt::LeftButton);
    c.settle();
    QCOMPARE(c.sim.received(), QByteArray("0312V0601V"));
    c.sim.clearLog();

    c.form->refuse = [](int output) { return output == 6 ? u("输出 6 已锁定") : QString(); };
    undoKey(c);
    QCOMPARE(c.sim.received(), QByteArray("0312v"));
    QCOMPARE(messageLog(), QStringList{box("已跳过: 输出 6 已锁定")});
    QCOMPARE(c.sim.route(Sim::Video, 6), 1);
    QCOMPARE(c.form->undoHistory().undoCount(), 1);
    QCOMPARE(c.form->undoHistory().redoCount(), 1);

    c.form->refuse = nullptr;
    c.sim.clearLog();
    undoKey(c);
    QCOMPARE(c.sim.received(), QByteArray("0601v"));
    QCOMPARE(c.form->undoHistory().undoCount(), 0);
    QCOMPARE(c.form->undoHistory().redoCount(), 2);
}

QTEST_MAIN(TestUndo)
#include "tst_undo.moc"
