#pragma once

#include "console/RouteRequest.h"
#include "core/CrosspointTable.h"

#include <QList>

#include <array>

// Undo and redo of the operator's routing: what each action changed, output by output and
// layer by layer, and the crosspoint changes that put an output back.
namespace undo {

// Per layer (video, audio, composite) the input an output takes it from; 0 for none.
using LayerInputs = std::array<int, 3>;

// What one action did to one output, on the layers it changed.
struct OutputChange
{
    int output = 0;
    core::LayerMask layers = 0; // the layers whose input changed
    LayerInputs before{};
    LayerInputs after{};
    bool operator==(const OutputChange &o) const
    {
        return output == o.output && layers == o.layers && before == o.before && after == o.after;
    }
};

// One step: the outputs an action changed, in the order it changed them.
using Step = QList<OutputChange>;

// The input carrying each layer of an output in a table.
LayerInputs layerInputs(const core::CrosspointTable &table, int output, int inNum);

// What changed between two tables on the given outputs.
Step difference(const core::CrosspointTable &before, const core::CrosspointTable &after, const QList<int> &outputs,
                int inNum);

// A later step of the same action added to an earlier one: an output changed twice keeps its
// first "before" and its last "after"; a layer that came back to where it was drops out.
void merge(Step &into, const Step &later);

// Whether the table shows the output as `side` on every layer of the change.
bool shows(const core::CrosspointTable &table, const OutputChange &change, const LayerInputs &side, int inNum);

// The crosspoint changes that bring the output from what the table shows to `target` on the
// change's layers: a connect per input that gets layers back, then a disconnect of what is
// left on the layers that had no input.
QList<RouteRequest> restore(const core::CrosspointTable &table, const OutputChange &change, const LayerInputs &target,
                            int inNum);

// The undo and redo steps of the loaded matrix.
class History
{
public:
    static constexpr int MaxSteps = 20;

    // A new action: the redo steps go; past MaxSteps the oldest step goes. An empty step is no step.
    void record(const Step &step);
    void clear();
    bool canUndo() const { return !m_undo.isEmpty(); }
    bool canRedo() const { return !m_redo.isEmpty(); }
    Step nextUndo() const { return m_undo.isEmpty() ? Step() : m_undo.last(); }
    Step nextRedo() const { return m_redo.isEmpty() ? Step() : m_redo.last(); }
    // The next undo was carried out for `done` of its outputs; `left` stays to be undone.
    void undone(const Step &done, const Step &left);
    // The next redo was carried out for `done`; `left` stays to be redone.
    void redone(const Step &done, const Step &left);
    int undoCount() const { return int(m_undo.size()); }
    int redoCount() const { return int(m_redo.size()); }

private:
    static void push(QList<Step> &stack, const Step &step);
    // The top step of `from` carried out for `done`, which goes onto `to`; `left` stays.
    static void carriedOut(QList<Step> &from, QList<Step> &to, const Step &done, const Step &left);
    QList<Step> m_undo;
    QList<Step> m_redo;
};

} // namespace undo
