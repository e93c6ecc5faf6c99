#pragma once

#include "console/RouteRequest.h"
#include "core/CrosspointTable.h"

#include <QList>
#include <QString>
#include <QStringList>

// The two-stage take (预选): the changes the operator marked, in the order marked, and the
// preview of what each will change.
namespace take {

// One pending change: a crosspoint's route, or one input to every output ("All").
struct Mark
{
    bool allOutputs = false; // route.input to every output, on route.layers
    RouteRequest route;
    bool operator==(const Mark &o) const { return allOutputs == o.allOutputs && route == o.route; }
};

class TakeList
{
public:
    const QList<Mark> &marks() const { return m_marks; }
    bool isEmpty() const { return m_marks.isEmpty(); }
    int size() const { return int(m_marks.size()); }
    void clear() { m_marks.clear(); }
    void removeFirst() { m_marks.removeFirst(); }

    // A crosspoint marked at the end of the list, or, when it is marked already, its mark
    // taken away (a second click). True when it is marked now.
    bool toggle(const RouteRequest &route);
    // The bar's input "0" on an output: each of the routed inputs marked to be disconnected;
    // when every one of them is marked so already, those marks go instead.
    void toggleOutput(int output, const QList<int> &routedInputs);
    // The bar's "All": the input to every output, or that mark taken away.
    void toggleAll(int input, core::LayerMask layers);

private:
    int find(int output, int input) const;
    QList<Mark> m_marks;
};

// An output as the take names it: "输出 3", or "输出 All" for 0 (every output).
QString outputName(int output);

// The layers as the grid labels them, without the leading space: "V", "VA", "VAC".
QString layerText(core::LayerMask layers);

// The preview, one line per mark in order, each read against the table as the marks before
// it will leave it: "输出 3: 5 → 7 (V)".
QStringList previewLines(const QList<Mark> &marks, const core::CrosspointTable &table, int inNum, int outNum);

// The table as a mark leaves it when it goes through.
void apply(const Mark &mark, core::CrosspointTable &table, int inNum, int outNum);

} // namespace take
