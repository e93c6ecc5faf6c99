#pragma once

// Everything the operator and the matrix see after a step, to compare one run of the console
// with another: at full speed and at the real line speed, without and with a tap, recorded and
// replayed.

#include "ConsoleFixture.h"

#include <functional>

namespace consoletest {

struct Seen
{
    QList<QByteArray> commands; // what the matrix heard
    QStringList messages;       // kind|caption|text
    QStringList panels;         // status bar panels 3, 5 and 6
    QStringList grid;           // every cell, row by row
    QStringList history;
    QStringList presets;
    QList<bool> flags; // power saving, mute, freeze
};

inline Seen seen(Console &c)
{
    Seen s;
    s.commands = c.sim.commands();
    s.messages = messageLog();
    for (int panel : {3, 5, 6})
        s.panels << c.form->panelText(panel);
    for (int r = 0; r < c.grid()->RowCount(); ++r) {
        QStringList row;
        for (int col = 0; col < c.grid()->ColCount(); ++col)
            row << c.grid()->Cells(col, r);
        s.grid << row.join(QLatin1Char('|'));
    }
    s.history = c.historyCommands();
    for (int i = 0; i < c.form->ListBox1->count(); ++i)
        s.presets << c.form->ListBox1->item(i)->text();
    s.flags = {c.form->CheckBox5->isChecked(), c.form->CheckBox6->isChecked(), c.form->CheckBox7->isChecked()};
    return s;
}

struct NamedStep
{
    const char *name;
    std::function<void(Console &)> act;
};

// The console started on one matrix "M" as `wire` sets it up (the simulator's shape, its line,
// the row's link), then each step: what was seen after the load and after each step, in order.
inline bool runSteps(int timeoutMs, const std::function<bool(Console &, testsupport::MatrixSpec &)> &wire,
                     const QList<NamedStep> &steps, QList<Seen> &out)
{
    Console c(timeoutMs);
    testsupport::MatrixSpec m;
    m.name = QStringLiteral("M");
    if (!wire(c, m))
        return false;
    c.dir.addMatrix(m);
    c.start();
    Console::settle();
    out << seen(c);
    for (const NamedStep &step : steps) {
        c.sim.clearLog();
        Messages::clearRecords();
        step.act(c);
        Console::settle();
        out << seen(c);
    }
    return true;
}

// The two runs saw the same after every step (QVERIFY: check QTest::currentTestFailed()).
inline void compareRuns(const QList<Seen> &first, const QList<Seen> &second, const QList<NamedStep> &steps)
{
    QCOMPARE(second.size(), first.size());
    for (int i = 0; i < first.size(); ++i) {
        const QByteArray step = i == 0 ? QByteArray("load") : QByteArray(steps[i - 1].name);
        const Seen &f = first[i], &s = second[i];
        QVERIFY2(s.commands == f.commands, step + ": the matrix heard other commands");
        QVERIFY2(s.messages == f.messages, step + ": " + s.messages.join(QLatin1String(" / ")).toUtf8() + " against "
                                               + f.messages.join(QLatin1String(" / ")).toUtf8());
        QVERIFY2(s.panels == f.panels, step + ": " + s.panels.join(QLatin1String(" / ")).toUtf8());
        QVERIFY2(s.grid == f.grid, step + ": the grid differs");
        QVERIFY2(s.history == f.history, step + ": the history differs");
        QVERIFY2(s.presets == f.presets, step + ": the preset list differs");
        QVERIFY2(s.flags == f.flags, step + ": the function boxes differ");
    }
}

} // namespace consoletest
