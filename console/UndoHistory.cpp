/*
 * Records undo steps as per-output, per-layer input changes. difference compares two tables over
 * the given outputs, and merge folds later changes into one step. shows tells whether a table
 * displays one side of a change, and restore plans the route requests that bring an output to that
 * side. History keeps undo and redo stacks trimmed to MaxSteps, and carrying out a step moves what
 * was done to the other stack.
 */
#include "console/UndoHistory.h"

#include <algorithm>

namespace undo {

namespace {

constexpr core::LayerMask layerBit(int layer) { return core::LayerMask(1) << layer; }

} // namespace

LayerInputs layerInputs(const core::CrosspointTable &table, int output, int inNum)
{
    // The index is the layer, 0 to 2, and 0 means no input carries it.
    LayerInputs inputs{};
    for (int i = 1; i <= inNum; ++i) {
        const core::LayerMask value = table.get(output, i);
        for (int l = 0; l < 3; ++l) {
            // An output takes each layer from one input; the first one found counts.
            if ((value & layerBit(l)) && inputs[size_t(l)] == 0)
                inputs[size_t(l)] = i;
        }
    }
    return inputs;
}

Step difference(const core::CrosspointTable &before, const core::CrosspointTable &after, const QList<int> &outputs,
                int inNum)
{
    Step step;
    for (int output : outputs) {
        OutputChange change;
        change.output = output;
        change.before = layerInputs(before, output, inNum);
        change.after = layerInputs(after, output, inNum);
        // Layer 0 moving from input 5 to 7 while layer 1 stays on 5 records only layer 0, with
        // before 5 and after 7.
        for (int l = 0; l < 3; ++l) {
            if (change.before[size_t(l)] != change.after[size_t(l)])
                change.layers |= layerBit(l);
            else
                change.before[size_t(l)] = change.after[size_t(l)] = 0; // not part of the change
        }
        if (change.layers != 0)
            step << change;
    }
    return step;
}

void merge(Step &into, const Step &later)
{
    for (const OutputChange &next : later) {
        auto it = std::find_if(into.begin(), into.end(), [&](const OutputChange &c) { return c.output == next.output; });
        if (it == into.end()) {
            into << next;
            continue;
        }
        for (int l = 0; l < 3; ++l) {
            if (!(next.layers & layerBit(l)))
                continue;
            // A layer new to the step takes the later before. One already there keeps its first
            // before and takes the later after, so 5→7 followed by 7→9 becomes 5→9.
            if (!(it->layers & layerBit(l)))
                it->before[size_t(l)] = next.before[size_t(l)];
            it->after[size_t(l)] = next.after[size_t(l)];
            it->layers |= layerBit(l);
            // A layer back where it began, as in 5→7 followed by 7→5, leaves the step.
            if (it->before[size_t(l)] == it->after[size_t(l)])
                it->layers &= ~layerBit(l);
        }
        for (int l = 0; l < 3; ++l) {
            if (!(it->layers & layerBit(l)))
                it->before[size_t(l)] = it->after[size_t(l)] = 0;
        }
        // An output with no changed layer left is dropped from the step.
        if (it->layers == 0)
            into.erase(it);
    }
}

bool shows(const core::CrosspointTable &table, const OutputChange &change, const LayerInputs &side, int inNum)
{
    const LayerInputs now = layerInputs(table, change.output, inNum);
    for (int l = 0; l < 3; ++l) {
        // Only the changed layers are compared.
        if ((change.layers & layerBit(l)) && now[size_t(l)] != side[size_t(l)])
            return false;
    }
    return true;
}

QList<RouteRequest> restore(const core::CrosspointTable &table, const OutputChange &change, const LayerInputs &target,
                            int inNum)
{
    QList<RouteRequest> plan;
    core::CrosspointTable state = table;
    const int output = change.output;
    const LayerInputs now = layerInputs(table, output, inNum);

    // Layers that go back to an input, grouped by that input, in the order of their layers.
    core::LayerMask connected = 0;
    for (int l = 0; l < 3; ++l) {
        const core::LayerMask bit = layerBit(l);
        const int input = target[size_t(l)];
        // A layer is skipped when it is not in the change, is already grouped, has no target
        // input, or already sits on its target.
        if (!(change.layers & bit) || (connected & bit) || input == 0 || now[size_t(l)] == input)
            continue;
        core::LayerMask layers = 0;
        // Later layers with the same target join this one, so layers 0 and 1 both going back to
        // input 5 give a single Connect.
        for (int k = l; k < 3; ++k) {
            if ((change.layers & layerBit(k)) && target[size_t(k)] == input && now[size_t(k)] != input)
                layers |= layerBit(k);
        }
        connected |= layers;
        plan << RouteRequest{RouteRequest::Kind::Connect, output, input, layers};
        // The copy follows each Connect so the disconnects below see where the layers now sit.
        for (int i = 1; i <= inNum; ++i)
            state.set(output, i, state.get(output, i) & ~layers);
        state.set(output, input, state.get(output, input) | layers);
    }

    // Layers that had no input: whatever carries them now lets them go.
    core::LayerMask cleared = 0;
    for (int l = 0; l < 3; ++l) {
        if ((change.layers & layerBit(l)) && target[size_t(l)] == 0)
            cleared |= layerBit(l);
    }
    if (cleared != 0) {
        for (int i = 1; i <= inNum; ++i) {
            const core::LayerMask carried = state.get(output, i) & cleared;
            // Each input still carrying a layer that targets no input gets a Disconnect for just
            // those layers.
            if (carried != 0)
                plan << RouteRequest{RouteRequest::Kind::Disconnect, output, i, carried};
        }
    }
    return plan;
}

void History::push(QList<Step> &stack, const Step &step)
{
    if (step.isEmpty())
        return;
    stack << step;
    // The oldest steps go once the stack grows past MaxSteps.
    while (stack.size() > MaxSteps)
        stack.removeFirst();
}

void History::record(const Step &step)
{
    if (step.isEmpty())
        return;
    // A new change clears everything that could be redone.
    m_redo.clear();
    push(m_undo, step);
}

void History::clear()
{
    m_undo.clear();
    m_redo.clear();
}

void History::carriedOut(QList<Step> &from, QList<Step> &to, const Step &done, const Step &left)
{
    if (from.isEmpty())
        return;
    // The top step is replaced by what is left of it when it was carried out only in part, or
    // removed when nothing is left, and the done part goes to the other stack. When from is empty,
    // nothing moves.
    if (left.isEmpty())
        from.removeLast();
    else
        from.last() = left;
    push(to, done);
}

void History::undone(const Step &done, const Step &left)
{
    carriedOut(m_undo, m_redo, done, left);
}

void History::redone(const Step &done, const Step &left)
{
    carriedOut(m_redo, m_undo, done, left);
}

} // namespace undo
