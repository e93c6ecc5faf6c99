// The two-stage take (预选) on the real main window against the simulator: clicks, the channel
// selection bar and the route box mark changes instead of routing; the preview; "执行" and
// Enter send the marks in order as clicks are sent, stop at the first failure; "取消" and
// Escape drop them; another tab asks first. An output the routing path refuses is skipped.

#include "ConsoleFixture.h"

#include "console/RouteBox.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>

using namespace consoletest;
using Sim = sim::MatrixSimulator;

namespace {

using Route = SimRoute;

// The VCA matrix "A1" with audio, video and audio ticked.
void open(Console &c, const QString &comType, const QList<Route> &routes = {})
{
    loadRouted(c, QStringLiteral("VCA"), true, comType, routes);
}

void takeOn(Console &c)
{
    c.form->TakeAction->trigger();
    QVERIFY(c.form->TakeAction->isChecked());
}

QStringList preview(const Console &c)
{
    QStringList out;
    for (int i = 0; i < c.form->TakeListBox->count(); ++i)
        out << c.form->TakeListBox->item(i)->text();
    return out;
}

void barSelect(Console &c, int input, int output)
{
    c.form->ComboBox1->setCurrentIndex(input);
    c.form->ComboBox2->setCurrentIndex(output);
    QTest::mouseClick(c.form->Button1, Qt::LeftButton);
}

// What a screen reader reads for a body cell.
QString spoken(StringGrid *grid, int col, int row)
{
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(grid);
    if (!table || !table->tableInterface())
        return QStringLiteral("<no table>");
    QAccessibleInterface *cell = table->tableInterface()->cellAt(row - 1, col - 1);
    return cell ? cell->text(QAccessible::Name) : QStringLiteral("<no cell>");
}

// The grid focused in an active window, so that keys reach it as the operator's do.
void focusGrid(Console &c)
{
    c.form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(c.form.get()));
    c.grid()->setFocus();
    QTRY_VERIFY(c.grid()->hasFocus());
}

} // namespace

class TestTake : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { Messages::setTestMode(true); }
    void marksInsteadOfRouting();
    void takeSendsInOrder_data();
    void takeSendsInOrder();
    void stopsAtTheFirstFailure();
    void escapeAndCancelDrop();
    void anotherTabAsksFirst();
    void refusedOutputsAreSkipped();
};

void TestTake::marksInsteadOfRouting()
{
    Console c;
    open(c, Tcp, {{Sim::Video, 5, 2}, {Sim::Video, 1, 4}, {Sim::Video, 7, 3}});
    QVERIFY(!c.form->TakeAction->isChecked()); // off at start
    QVERIFY(!c.form->TakePanel1->isVisible());
    takeOn(c);
    QVERIFY(c.form->TakePanel1->isVisible());

    c.clickCell(3, 12); // empty: a connect is marked
    c.clickCell(5, 2);  // routed: its disconnect is marked
    c.clickCell(4, 1);
    c.clickCell(4, 1);  // a second click takes the mark away
    c.tick(core::LayerVideo);
    c.clickCell(1, 9);  // the layers ticked when marking count
    barSelect(c, 7, 6);
    c.settle();

    QCOMPARE(c.sim.received(), QByteArray());
    QCOMPARE(c.history.count(), 0);
    QCOMPARE(messageLog(), QStringList());
    QCOMPARE(preview(c), (QStringList{u("输出 3: 无 → 12 (VA)"), u("输出 5: 2 → 断开 (V)"), u("输出 1: 4 → 9 (V)"),
                                      u("输出 6: 无 → 7 (V)")}));
    // The cells show the matrix as it is; the marks are drawn and read over them.
    QCOMPARE(c.grid()->Cells(3, 12), QString());
    QCOMPARE(c.grid()->Cells(5, 2), QStringLiteral(" V"));
    for (const QPoint &p : {QPoint(3, 12), QPoint(5, 2), QPoint(1, 9), QPoint(6, 7)})
        QVERIFY2(c.grid()->isMarked(p.x(), p.y()), qPrintable(QStringLiteral("%1,%2").arg(p.x()).arg(p.y())));
    QVERIFY(!c.grid()->isMarked(4, 1));
    QCOMPARE(spoken(c.grid(), 3, 12), u("预选 输出 3: 无 → 12 (VA)"));
    QCOMPARE(spoken(c.grid(), 5, 2), u("预选 输出 5: 2 → 断开 (V)"));
    QCOMPARE(spoken(c.grid(), 1, 4), QStringLiteral(" V")); // an unmarked cell reads its label
    QVERIFY(c.form->TakeButton->isEnabled());

    // The bar's input 0 marks the disconnect of every input of the output; again, they go.
    barSelect(c, 0, 7);
    QCOMPARE(preview(c).mid(4), QStringList{u("输出 7: 3 → 断开 (V)")});
    barSelect(c, 0, 7);
    QCOMPARE(preview(c).size(), 4);
    // "All" is one mark, drawn along its input's row.
    barSelect(c, 11, 0);
    QCOMPARE(preview(c).last(), u("输出 All → 11 (VAC)"));
    QVERIFY(c.grid()->isMarked(8, 11));
    QCOMPARE(spoken(c.grid(), 8, 11), u("预选 输出 All → 11 (VAC)"));
    c.settle();
    QCOMPARE(c.sim.received(), QByteArray());

    // Switching the mode off with marks pending asks first; No keeps both.
    Messages::queueQuestionAnswer(false);
    c.form->TakeAction->trigger();
    QCOMPARE(messageLog(), QStringList{QStringLiteral("question|") + u("警告|预选尚未执行，是否放弃？")});
    QVERIFY(c.form->TakeAction->isChecked());
    QCOMPARE(preview(c).size(), 5);
    Messages::queueQuestionAnswer(true);
    c.form->TakeAction->trigger();
    QVERIFY(!c.form->TakeAction->isChecked());
    QVERIFY(!c.form->TakePanel1->isVisible());
    QVERIFY(!c.grid()->isMarked(3, 12));

    // With the mode off a click routes at once, as it always has.
    Messages::clearRecords();
    c.tick(core::LayerVideo | core::LayerAudio);
    c.clickCell(3, 12);
    c.settle();
    QCOMPARE(c.sim.received(), QByteArray("0312V0312A"));
    QCOMPARE(messageLog(), QStringList());
}

void TestTake::takeSendsInOrder_data()
{
    QTest::addColumn<QString>("comType");
    QTest::addColumn<bool>("enter"); // Enter on the grid, or a click on "执行"
    QTest::newRow("tcp, Enter") << Tcp << true;
    QTest::newRow("pty, 执行") << Serial << false;
}

void TestTake::takeSendsInOrder()
{
    QFETCH(QString, comType);
    QFETCH(bool, enter);

    Console c;
    open(c, comType, {{Sim::Video, 5, 2}, {Sim::Audio, 5, 2}, {Sim::Video, 1, 4}});
    takeOn(c);
    c.clickCell(3, 12);
    c.clickCell(5, 2);
    barSelect(c, 7, 6);
    c.clickCell(1, 9);
    c.settle();
    QCOMPARE(c.sim.received(), QByteArray());

    if (enter) {
        focusGrid(c);
        QTest::keyClick(c.grid(), Qt::Key_Return);
    } else {
        QTest::mouseClick(c.form->TakeButton, Qt::LeftButton);
    }
    c.settle();

    // Each as its click or bar action is sent, in the order marked.
    QCOMPARE(c.sim.received(), QByteArray("0312V0312A" "0502v0502a" "0607V0607A" "0109V0109A"));
    QCOMPARE(c.historyCommands(), (QStringList{QStringLiteral("0312C"), QStringLiteral("0502c"), QStringLiteral("0607C"),
                                               QStringLiteral("0109C")}));
    QCOMPARE(messageLog(), QStringList());
    QCOMPARE(preview(c), QStringList());
    QVERIFY(!c.grid()->isMarked(3, 12));
    QCOMPARE(c.grid()->Cells(3, 12), QStringLiteral("VA"));
    QCOMPARE(c.grid()->Cells(5, 2), QString());
    QCOMPARE(c.grid()->Cells(6, 7), QStringLiteral("VA"));
    QCOMPARE(c.grid()->Cells(1, 9), QStringLiteral("VA"));
    QCOMPARE(c.grid()->Cells(1, 4), QString());
    QCOMPARE(c.sim.route(Sim::Video, 1), 9);
    QVERIFY(c.form->TakeAction->isChecked()); // the mode stays on for the next take
    QVERIFY(c.grid()->isEnabled());
    QVERIFY(!c.form->CommandBusy);

    // The whole take is one step: one undo puts every output back, last changed first.
    c.sim.clearLog();
    c.form->UndoAction->trigger();
    c.settle();
    QCOMPARE(c.sim.received(), QByteArray("0104V0109a" "0607v0607a" "0502V0502A" "0312v0312a"));
    QCOMPARE(c.sim.route(Sim::Video, 1), 4);
    QCOMPARE(c.sim.route(Sim::Audio, 5), 2);
    QCOMPARE(messageLog(), QStringList());
}

// The second mark's echo is lost: the read-back follows, as after a click, and the take stops
// there, the failed mark and the ones after it still pending.
void TestTake::stopsAtTheFirstFailure()
{
    Console c;
    open(c, Tcp);
    takeOn(c);
    c.clickCell(3, 12);
    c.clickCell(4, 9);
    c.clickCell(6, 1);
    c.sim.setDropEcho({QByteArray("0409V")}); // the matrix switches, its echo is lost

    QTest::mouseClick(c.form->TakeButton, Qt::LeftButton);
    c.settle();

    QCOMPARE(c.sim.received(), QByteArray("0312V0312A0409V0409A00#"));
    QCOMPARE(messageLog(), (QStringList{plain("通讯超时，将更新状态!"), plain("更新状态成功!"),
                                        box("预选执行中断! 已执行: 输出 3")}));
    // The preview reads against the matrix as read back.
    QCOMPARE(preview(c), (QStringList{u("输出 4: 9 → 9 (VA)"), u("输出 6: 无 → 1 (VA)")}));
    QVERIFY(c.grid()->isMarked(4, 9));
    QVERIFY(!c.grid()->isMarked(3, 12));
    QCOMPARE(c.grid()->Cells(4, 9), QStringLiteral("AV"));
    QCOMPARE(c.form->undoHistory().nextUndo().size(), 1); // the step holds what went

    // The first mark failing sends nothing after it.
    c.sim.clearLog();
    Messages::clearRecords();
    c.sim.setDropEcho({QByteArray("0409V")});
    QTest::mouseClick(c.form->TakeButton, Qt::LeftButton);
    c.settle();
    QCOMPARE(c.sim.received(), QByteArray("0409V0409A00#"));
    QCOMPARE(messageLog().last(), box("预选执行中断! 未执行任何一项"));
    QCOMPARE(preview(c).size(), 2);
}

void TestTake::escapeAndCancelDrop()
{
    Console c;
    open(c, Tcp, {{Sim::Video, 2, 2}});
    takeOn(c);
    focusGrid(c);
    c.clickCell(3, 12);
    c.clickCell(2, 2);
    QCOMPARE(preview(c).size(), 2);
    QTest::keyClick(c.grid(), Qt::Key_Escape);
    QCOMPARE(preview(c), QStringList());
    QVERIFY(!c.grid()->isMarked(3, 12));
    QVERIFY(!c.form->TakeButton->isEnabled());

    // The route box marks as a click does.
    c.form->openRouteBox();
    QTest::keyClicks(c.form->RouteBox1->Edit1, QStringLiteral("12 3"));
    QTest::keyClick(c.form->RouteBox1->Edit1, Qt::Key_Return);
    QCOMPARE(preview(c), QStringList{u("输出 3: 无 → 12 (VA)")});
    QTest::mouseClick(c.form->TakeCancelButton, Qt::LeftButton);
    QCOMPARE(preview(c), QStringList());
    // Enter with nothing marked sends nothing.
    focusGrid(c);
    QTest::keyClick(c.grid(), Qt::Key_Return);
    c.settle();

    QCOMPARE(c.sim.received(), QByteArray());
    QCOMPARE(c.history.count(), 0);
    QCOMPARE(messageLog(), QStringList());
    QCOMPARE(c.grid()->Cells(2, 2), QStringLiteral(" V"));
}

void TestTake::anotherTabAsksFirst()
{
    Console c;
    c.dir.addMatrix(c.matrix(QStringLiteral("B2"), QStringLiteral("VCA"), 16, 8, true, Offline));
    open(c, Tcp);
    QCOMPARE(c.form->TabControl1->tabText(0), QStringLiteral("A1"));
    takeOn(c);
    c.clickCell(3, 12);
    const int connections = c.sim.connectionCount();

    Messages::queueQuestionAnswer(false);
    c.form->TabControl1->setCurrentIndex(1);
    c.settle();
    QCOMPARE(messageLog(), QStringList{QStringLiteral("question|") + u("警告|预选尚未执行，是否放弃？")});
    QCOMPARE(c.form->TabControl1->currentIndex(), 0);
    QCOMPARE(c.form->CurrentMatrixName, QStringLiteral("A1"));
    QCOMPARE(c.sim.connectionCount(), connections); // not loaded again
    QCOMPARE(preview(c).size(), 1);

    Messages::clearRecords();
    Messages::queueQuestionAnswer(true);
    c.form->TabControl1->setCurrentIndex(1);
    c.settle();
    QCOMPARE(c.form->CurrentMatrixName, QStringLiteral("B2"));
    QCOMPARE(preview(c), QStringList());
    QVERIFY(!c.grid()->isMarked(3, 12));

    // Without marks another tab loads at once.
    Messages::clearRecords();
    c.form->TabControl1->setCurrentIndex(0);
    c.settle();
    QCOMPARE(c.form->CurrentMatrixName, QStringLiteral("A1"));
    QCOMPARE(messageLog(), QStringList());
    QCOMPARE(c.sim.received(), QByteArray("00#"));
}

// Outputs the routing path refuses (a lock, later) are left alone; the rest of the action goes.
void TestTake::refusedOutputsAreSkipped()
{
    Console c;
    open(c, Tcp);
    c.form->refuse = [](int output) { return output == 4 ? u("输出 4 已锁定") : QString(); };

    c.clickCell(4, 1);
    c.settle();
    QCOMPARE(c.sim.received(), QByteArray());
    QCOMPARE(messageLog(), QStringList{box("输出 4 已锁定")});
    QCOMPARE(c.history.count(), 0);

    Messages::clearRecords();
    takeOn(c);
    c.clickCell(3, 12);
    c.clickCell(4, 9);
    c.clickCell(6, 1);
    QCOMPARE(preview(c), (QStringList{u("输出 3: 无 → 12 (VA)"), u("输出 4: 无 → 9 (VA)  跳过: 输出 4 已锁定"),
                                      u("输出 6: 无 → 1 (VA)")}));
    QTest::mouseClick(c.form->TakeButton, Qt::LeftButton);
    c.settle();
    QCOMPARE(c.sim.received(), QByteArray("0312V0312A0601V0601A"));
    QCOMPARE(messageLog(), QStringList{box("已跳过: 输出 4 已锁定")});
    QCOMPARE(preview(c), QStringList());

    // "All" with an output held: the other outputs one by one, on every layer "All" routes.
    c.sim.clearLog();
    Messages::clearRecords();
    c.form->TakeAction->trigger(); // off: the bar routes at once
    barSelect(c, 5, 0);
    c.settle();
    QByteArray expected;
    for (int o = 1; o <= 8; ++o) {
        if (o != 4)
            expected += QStringLiteral("%1").arg(o, 2, 10, QLatin1Char('0')).toLatin1() + "05V"
                      + QStringLiteral("%1").arg(o, 2, 10, QLatin1Char('0')).toLatin1() + "05A"
                      + QStringLiteral("%1").arg(o, 2, 10, QLatin1Char('0')).toLatin1() + "05C";
    }
    QCOMPARE(c.sim.received(), expected);
    QCOMPARE(messageLog(), QStringList{box("输出 4 已锁定")});
    QCOMPARE(c.sim.route(Sim::Composite, 4), 0);
    QCOMPARE(c.sim.route(Sim::Composite, 8), 5);
}

QTEST_MAIN(TestTake)
#include "tst_take.moc"
