/*
 * Keeps the operator's pending marks in order and renders them as text. The toggle methods add
 * marks or take back ones already there. previewLines copies the table and, mark by mark, writes
 * the line against the copy before applying that mark to it with apply, so each line sees the
 * changes made by the marks before it.
 */
#include "console/TakeList.h"

#include <QCoreApplication>

namespace take {

QString outputName(int output)
{
    return output == 0 ? QCoreApplication::translate("take", "输出 All")
                       : QCoreApplication::translate("take", "输出 ") + QString::number(output);
}

// Matches by crosspoint whatever the kind; All marks are never found here.
int TakeList::find(int output, int input) const
{
    for (int k = 0; k < m_marks.size(); ++k) {
        const Mark &m = m_marks[k];
        if (!m.allOutputs && m.route.output == output && m.route.input == input)
            return k;
    }
    return -1;
}

bool TakeList::toggle(const RouteRequest &route)
{
    const int at = find(route.output, route.input);
    // A crosspoint already marked, with any kind, loses its mark instead of getting a second one.
    if (at >= 0) {
        m_marks.removeAt(at);
        return false;
    }
    m_marks << Mark{false, route};
    return true;
}

void TakeList::toggleOutput(int output, const QList<int> &routedInputs)
{
    // This is false when there are no routed inputs, so an output that carries nothing gets no
    // mark.
    bool allMarked = !routedInputs.isEmpty();
    for (int input : routedInputs) {
        const int at = find(output, input);
        allMarked = allMarked && at >= 0 && m_marks[at].route.kind == RouteRequest::Kind::Disconnect;
    }
    for (int input : routedInputs) {
        const int at = find(output, input);
        // When not every routed input has a Disconnect mark, only the unmarked inputs get one, and
        // marks of other kinds stay as they are.
        if (allMarked)
            m_marks.removeAt(at);
        else if (at < 0)
            m_marks << Mark{false, RouteRequest{RouteRequest::Kind::Disconnect, output, input, 7}};
    }
}

void TakeList::toggleAll(int input, core::LayerMask layers)
{
    for (int k = 0; k < m_marks.size(); ++k) {
        // There is at most one All mark per input: finding it removes it.
        if (m_marks[k].allOutputs && m_marks[k].route.input == input) {
            m_marks.removeAt(k);
            return;
        }
    }
    m_marks << Mark{true, RouteRequest{RouteRequest::Kind::Connect, 0, input, layers}};
}

QString layerText(core::LayerMask layers)
{
    return QString::fromStdString(core::CellLabel(layers, core::LabelSet::Routing)).trimmed();
}

namespace {

// Who carries the layers on an output: "5", "5(V)、9(A)" when they come from several
// inputs, "无" when none does.
QString carriers(const core::CrosspointTable &table, int output, core::LayerMask layers, int inNum)
{
    QList<QPair<int, core::LayerMask>> found;
    for (int i = 1; i <= inNum; ++i) {
        // Each input that carries any of the asked layers is listed with just those layers.
        const core::LayerMask carried = table.get(output, i) & layers;
        if (carried != 0)
            found << qMakePair(i, carried);
    }
    if (found.isEmpty())
        return QCoreApplication::translate("take", "无");
    if (found.size() == 1)
        return QString::number(found.first().first);
    QStringList parts;
    for (const auto &[input, carried] : found)
        parts << QString::number(input) + QLatin1Char('(') + layerText(carried) + QLatin1Char(')');
    return parts.join(QCoreApplication::translate("take", "、"));
}

QString suffix(core::LayerMask layers)
{
    return layers != 0 ? QStringLiteral(" (") + layerText(layers) + QLatin1Char(')') : QString();
}

QString previewLine(const Mark &mark, const core::CrosspointTable &table, int inNum)
{
    const RouteRequest &r = mark.route;
    const QString arrow = QStringLiteral(" → ");
    const QString disconnected = QCoreApplication::translate("take", "断开");
    if (mark.allOutputs)
        return outputName(0) + arrow + (r.input == 0 ? disconnected : QString::number(r.input)) + suffix(r.layers);
    const QString head = outputName(r.output) + QStringLiteral(": ");
    if (r.kind == RouteRequest::Kind::Disconnect)
        return head + QString::number(r.input) + arrow + disconnected + suffix(table.get(r.output, r.input) & r.layers);
    return head + carriers(table, r.output, r.layers, inNum) + arrow + QString::number(r.input) + suffix(r.layers);
}

void connect(core::CrosspointTable &table, int output, int input, core::LayerMask layers, int inNum)
{
    // The layers leave every input of the output first. Moving one layer from input 5 to input 7
    // clears it on 5 and sets it on 7, and an input below 1 only clears.
    for (int i = 1; i <= inNum; ++i)
        table.set(output, i, table.get(output, i) & ~layers);
    if (input >= 1)
        table.set(output, input, table.get(output, input) | layers);
}

} // namespace

void apply(const Mark &mark, core::CrosspointTable &table, int inNum, int outNum)
{
    const RouteRequest &r = mark.route;
    if (mark.allOutputs) {
        for (int o = 1; o <= outNum; ++o)
            connect(table, o, r.input, r.layers, inNum);
        return;
    }
    switch (r.kind) {
    case RouteRequest::Kind::Disconnect:
        table.set(r.output, r.input, table.get(r.output, r.input) & ~r.layers);
        break;
    case RouteRequest::Kind::Reroute:
        // The whole crosspoint is cleared first, so layers outside r.layers go too.
        table.set(r.output, r.input, 0);
        connect(table, r.output, r.input, r.layers, inNum);
        break;
    case RouteRequest::Kind::Toggle:
        // Any routed layer counts as routed, so the click clears the whole crosspoint.
        if (table.get(r.output, r.input) != 0)
            table.set(r.output, r.input, 0);
        else
            connect(table, r.output, r.input, r.layers, inNum);
        break;
    case RouteRequest::Kind::Connect:
        connect(table, r.output, r.input, r.layers, inNum);
        break;
    }
}

QStringList previewLines(const QList<Mark> &marks, const core::CrosspointTable &table, int inNum, int outNum)
{
    QStringList lines;
    // Works on a copy, so the caller's table is left untouched.
    core::CrosspointTable state = table;
    for (const Mark &mark : marks) {
        lines << previewLine(mark, state, inNum);
        apply(mark, state, inNum, outNum);
    }
    return lines;
}

} // namespace take
