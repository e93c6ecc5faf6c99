// The take's marks and preview, and the undo steps: what a step holds, the crosspoint changes
// that put an output back, and how many steps are kept.

#include "console/TakeList.h"
#include "console/UndoHistory.h"

#include <QTest>

using Kind = RouteRequest::Kind;

namespace {

// Builds a QString from a UTF-8 literal, so the expected preview lines in Chinese compare as the
// code under test produces them.
QString u(const char *text) { return QString::fromUtf8(text); }

// One crosspoint of a test table: the output, the input routed to it, and the layer bits set on
// that crosspoint.
struct Cell
{
    int output;
    int input;
    // A layer mask; the expected lines show 1 as V, 2 as A and 4 as C, so 3 reads VA and 7 reads
    // VAC.
    core::LayerMask value;
};

// Sets each listed cell on an empty table in list order; an empty list gives an empty table.
core::CrosspointTable tableOf(const QList<Cell> &cells)
{
    core::CrosspointTable t;
    for (const Cell &c : cells)
        t.set(c.output, c.input, c.value);
    return t;
}

// A mark for one output, with its first field false so it does not stand for all outputs.
take::Mark crosspoint(Kind kind, int output, int input, core::LayerMask layers)
{
    return take::Mark{false, RouteRequest{kind, output, input, layers}};
}

// A mark for all outputs: the first field is true, the output is 0 and the kind is always Connect;
// input 0 previews as 断开.
take::Mark all(int input, core::LayerMask layers)
{
    return take::Mark{true, RouteRequest{Kind::Connect, 0, input, layers}};
}

} // namespace

// Registers the test types so that QTest columns and QFETCH can carry them by value.
Q_DECLARE_METATYPE(QList<Cell>)
Q_DECLARE_METATYPE(QList<take::Mark>)
Q_DECLARE_METATYPE(undo::OutputChange)
Q_DECLARE_METATYPE(QList<RouteRequest>)

class TestTakeSteps : public QObject
{
    Q_OBJECT

private slots:
    void preview_data();
    void preview();
    void marksToggle();
    void restore_data();
    void restore();
    void stepsOfAnAction();
    void historyKeepsTwenty();
};

// Each row gives the table before any mark, the marks in order, and the preview lines expected for
// them.
void TestTakeSteps::preview_data()
{
    QTest::addColumn<QList<Cell>>("table");
    QTest::addColumn<QList<take::Mark>>("marks");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("connect, empty output") << QList<Cell>{} << QList<take::Mark>{crosspoint(Kind::Connect, 3, 12, 1)}
                                           << QStringList{u("输出 3: 无 → 12 (V)")};
    QTest::newRow("connect over another input")
        << QList<Cell>{{3, 5, 3}} << QList<take::Mark>{crosspoint(Kind::Connect, 3, 7, 3)}
        << QStringList{u("输出 3: 5 → 7 (VA)")};
    // Output 3 has video and audio from 5, but mask 2 only moves audio, so the line lists A alone.
    QTest::newRow("one layer of two") << QList<Cell>{{3, 5, 3}} << QList<take::Mark>{crosspoint(Kind::Connect, 3, 7, 2)}
                                      << QStringList{u("输出 3: 5 → 7 (A)")};
    // Output 3 takes video from 5 and audio and composite from 9 (6 is 2 plus 4), so a connect of
    // all three layers names both old inputs with their own layers.
    QTest::newRow("layers from two inputs")
        << QList<Cell>{{3, 5, 1}, {3, 9, 6}} << QList<take::Mark>{crosspoint(Kind::Connect, 3, 7, 7)}
        << QStringList{u("输出 3: 5(V)、9(AC) → 7 (VAC)")};
    // The mark asks for all three layers, yet the line shows VA, the layers input 5 actually
    // carries.
    QTest::newRow("disconnect") << QList<Cell>{{3, 5, 3}} << QList<take::Mark>{crosspoint(Kind::Disconnect, 3, 5, 7)}
                                << QStringList{u("输出 3: 5 → 断开 (VA)")};
    // Each line reads the table as the marks before it leave it.
    QTest::newRow("two marks on one output")
        << QList<Cell>{{3, 5, 1}}
        << QList<take::Mark>{crosspoint(Kind::Connect, 3, 12, 1), crosspoint(Kind::Connect, 3, 7, 1),
                             crosspoint(Kind::Disconnect, 3, 5, 7)}
        << QStringList{u("输出 3: 5 → 12 (V)"), u("输出 3: 12 → 7 (V)"), u("输出 3: 5 → 断开")};
    // A reroute of an input already carrying video still gives a line, with the same input on both
    // sides.
    QTest::newRow("the bar on a routed crosspoint")
        << QList<Cell>{{3, 12, 1}} << QList<take::Mark>{crosspoint(Kind::Reroute, 3, 12, 3)}
        << QStringList{u("输出 3: 12 → 12 (VA)")};
    // The second line reads input 4 for output 2, as the All mark before it leaves the table, not
    // the 9 it holds now.
    QTest::newRow("All, then one output")
        << QList<Cell>{{2, 9, 1}} << QList<take::Mark>{all(4, 7), crosspoint(Kind::Connect, 2, 5, 1)}
        << QStringList{u("输出 All → 4 (VAC)"), u("输出 2: 4 → 5 (V)")};
    QTest::newRow("All from input 0") << QList<Cell>{} << QList<take::Mark>{all(0, 3)}
                                      << QStringList{u("输出 All → 断开 (VA)")};
}

void TestTakeSteps::preview()
{
    QFETCH(QList<Cell>, table);
    QFETCH(QList<take::Mark>, marks);
    QFETCH(QStringList, lines);
    QCOMPARE(take::previewLines(marks, tableOf(table), 16, 8), lines);
}

// toggle returns true when it adds a mark and false when it takes one away.
void TestTakeSteps::marksToggle()
{
    take::TakeList list;
    QVERIFY(list.toggle({Kind::Connect, 3, 12, 1}));
    QVERIFY(list.toggle({Kind::Disconnect, 5, 2, 7}));
    QVERIFY(list.toggle({Kind::Connect, 1, 1, 1}));
    // Output 5 and input 2 are already marked as a disconnect; this connect request removes that
    // mark instead of adding one.
    QVERIFY(!list.toggle({Kind::Connect, 5, 2, 3})); // a second click on a marked cell, whatever it would do
    QCOMPARE(list.marks(), (QList<take::Mark>{crosspoint(Kind::Connect, 3, 12, 1), crosspoint(Kind::Connect, 1, 1, 1)}));

    // Input 0 of the bar: every routed input of the output, the marked one kept in its place.
    list.toggleOutput(3, {5, 12});
    QCOMPARE(list.size(), 3);
    QCOMPARE(list.marks().last(), crosspoint(Kind::Disconnect, 3, 5, 7));
    QCOMPARE(list.marks().first(), crosspoint(Kind::Connect, 3, 12, 1));
    list.toggle({Kind::Connect, 3, 12, 1});
    // With the connect mark on 12 gone, toggleOutput marks disconnects of both 5 and 12, giving
    // three marks again.
    list.toggleOutput(3, {5, 12});
    QCOMPARE(list.size(), 3);
    list.toggleOutput(3, {5, 12}); // both marked to be disconnected: both marks go
    QCOMPARE(list.marks(), QList<take::Mark>{crosspoint(Kind::Connect, 1, 1, 1)});
    list.toggleOutput(4, {}); // nothing routed, nothing marked
    QCOMPARE(list.size(), 1);

    // The same input and layers given twice adds the All mark and then removes it.
    list.toggleAll(4, 7);
    QCOMPARE(list.marks().last(), all(4, 7));
    list.toggleAll(4, 7);
    QCOMPARE(list.size(), 1);
}

// The change holds an output, a layer mask, and per layer (video, audio, composite) the input
// before and after, 0 meaning none.
void TestTakeSteps::restore_data()
{
    QTest::addColumn<QList<Cell>>("table");
    QTest::addColumn<undo::OutputChange>("change");
    QTest::addColumn<bool>("back"); // to "before" (undo) or to "after" (redo)
    QTest::addColumn<QList<RouteRequest>>("plan");

    using C = undo::OutputChange;
    // Video and audio both go back to 5, so a single connect carries mask 3.
    QTest::newRow("video and audio from one input") << QList<Cell>{{3, 12, 3}} << C{3, 3, {5, 5, 0}, {12, 12, 0}}
                                                    << true << QList<RouteRequest>{{Kind::Connect, 3, 5, 3}};
    // Video goes back to 5 and audio to 9, so there is one connect per input, each with its own
    // layer.
    QTest::newRow("from two inputs") << QList<Cell>{{3, 12, 3}} << C{3, 3, {5, 9, 0}, {12, 12, 0}} << true
                                     << QList<RouteRequest>{{Kind::Connect, 3, 5, 1}, {Kind::Connect, 3, 9, 2}};
    // Every layer goes back to nothing, so one disconnect of 12 covers mask 7.
    QTest::newRow("to nothing") << QList<Cell>{{3, 12, 7}} << C{3, 7, {0, 0, 0}, {12, 12, 12}} << true
                                << QList<RouteRequest>{{Kind::Disconnect, 3, 12, 7}};
    QTest::newRow("one layer back, one to nothing")
        << QList<Cell>{{3, 12, 3}} << C{3, 3, {5, 0, 0}, {12, 12, 0}} << true
        << QList<RouteRequest>{{Kind::Connect, 3, 5, 1}, {Kind::Disconnect, 3, 12, 2}};
    // A layer the action did not touch stays where it is.
    QTest::newRow("composite alone") << QList<Cell>{{3, 12, 4}, {3, 2, 3}} << C{3, 4, {0, 0, 5}, {0, 0, 12}} << true
                                     << QList<RouteRequest>{{Kind::Connect, 3, 5, 4}};
    // With back false the target is the after side, all zeros, so the redo disconnects 12 on video
    // and audio.
    QTest::newRow("redo of a disconnect") << QList<Cell>{{3, 12, 3}} << C{3, 3, {12, 12, 0}, {0, 0, 0}} << false
                                          << QList<RouteRequest>{{Kind::Disconnect, 3, 12, 3}};
}

void TestTakeSteps::restore()
{
    QFETCH(QList<Cell>, table);
    QFETCH(undo::OutputChange, change);
    QFETCH(bool, back);
    QFETCH(QList<RouteRequest>, plan);
    // The third argument picks the side to restore to: before for undo, after for redo.
    QCOMPARE(undo::restore(tableOf(table), change, back ? change.before : change.after, 16), plan);
}

void TestTakeSteps::stepsOfAnAction()
{
    // A click moves video of output 3 from 5 to 12; audio stays with 9.
    const core::CrosspointTable before = tableOf({{3, 5, 1}, {3, 9, 2}, {4, 1, 1}});
    const core::CrosspointTable after = tableOf({{3, 12, 1}, {3, 9, 2}, {4, 1, 1}});
    // Only outputs 3 and 4 are compared; output 4 is unchanged and gives no entry, and output 3
    // gets mask 1 because only its video moved.
    const undo::Step step = undo::difference(before, after, {3, 4}, 16);
    QCOMPARE(step, (undo::Step{undo::OutputChange{3, 1, {5, 0, 0}, {12, 0, 0}}}));
    // True only when the table holds the given inputs on the change's layers, so the table before
    // the click fails.
    QVERIFY(undo::shows(after, step.first(), step.first().after, 16));
    QVERIFY(!undo::shows(before, step.first(), step.first().after, 16));

    // A take: the output changed twice keeps its first "before"; a layer back where it was drops out.
    undo::Step take = step;
    // Video keeps the 5 from the first change; audio, untouched then, takes its before of 9 from
    // this change, and the mask becomes 3.
    undo::merge(take, {undo::OutputChange{3, 3, {12, 9, 0}, {7, 7, 0}}});
    QCOMPARE(take, (undo::Step{undo::OutputChange{3, 3, {5, 9, 0}, {7, 7, 0}}}));
    // Output 3 ends where it began on both layers, so its entry drops out and only output 6
    // remains.
    undo::merge(take, {undo::OutputChange{3, 3, {7, 7, 0}, {5, 9, 0}}, undo::OutputChange{6, 1, {0, 0, 0}, {2, 0, 0}}});
    QCOMPARE(take, (undo::Step{undo::OutputChange{6, 1, {0, 0, 0}, {2, 0, 0}}}));
}

void TestTakeSteps::historyKeepsTwenty()
{
    undo::History h;
    const auto stepFor = [](int n) { return undo::Step{undo::OutputChange{1, 1, {0, 0, 0}, {n, 0, 0}}}; };
    // An empty step is not recorded.
    h.record({}); // no change, no step
    QVERIFY(!h.canUndo());
    for (int n = 1; n <= 25; ++n)
        h.record(stepFor(n));
    // After 25 records the undo list is capped at MaxSteps and the newest step is kept.
    QCOMPARE(h.undoCount(), undo::History::MaxSteps);
    QCOMPARE(h.nextUndo(), stepFor(25));

    // Part of a step undone: that part can be redone, the rest stays to be undone.
    const undo::Step two{undo::OutputChange{1, 1, {0, 0, 0}, {3, 0, 0}}, undo::OutputChange{2, 1, {0, 0, 0}, {4, 0, 0}}};
    h.record(two);
    // The first list is what was undone and moves to redo; the second stays on the undo list.
    h.undone({two[1]}, {two[0]});
    QCOMPARE(h.nextUndo(), undo::Step{two[0]});
    QCOMPARE(h.nextRedo(), undo::Step{two[1]});
    h.undone({two[0]}, {});
    QCOMPARE(h.nextUndo(), stepFor(25));
    // The two parts undone one after the other sit on the redo list as two separate steps.
    QCOMPARE(h.redoCount(), 2);
    h.redone({two[0]}, {});
    QCOMPARE(h.redoCount(), 1);
    // Recording a new step clears the redo list.
    h.record(stepFor(99)); // a new action: nothing left to redo
    QVERIFY(!h.canRedo());
    h.clear();
    QVERIFY(!h.canUndo());
}

QTEST_APPLESS_MAIN(TestTakeSteps)
#include "tst_takesteps.moc"
