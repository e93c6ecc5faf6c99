#include "console/Main.h"

#include "link/Trail.h"
#include "ui/Messages.h"

#include <QAction>


void TForm1::recordStep(const core::CrosspointTable &before, const QList<int> &outputs)
{
    m_history.record(undo::difference(before, CrosspointTable, outputs, CurrentMatrix.InNum));
    updateUndoActions();
}

void TForm1::endHistory()
{
    m_history.clear();
    updateUndoActions();
}

void TForm1::updateUndoActions()
{
    if (!UndoAction)
        return;
    UndoAction->setEnabled(matrixLoaded() && m_history.canUndo());
    RedoAction->setEnabled(matrixLoaded() && m_history.canRedo());
}

void TForm1::UndoActionClick()
{
    if (m_history.canUndo())
        asGridCommand([this] { stepBack(false); });
}

void TForm1::RedoActionClick()
{
    if (m_history.canRedo())
        asGridCommand([this] { stepBack(true); });
}

void TForm1::stepBack(bool redo)
{
    if (!matrixLoaded())
        return;
    const undo::Step step = redo ? m_history.nextRedo() : m_history.nextUndo();
    if (step.isEmpty())
        return;
    const int inNum = CurrentMatrix.InNum;
    // Only what the console set is put back: an output the matrix shows otherwise now (an
    // update from elsewhere, a read-back) keeps what the matrix says.
    for (const undo::OutputChange &change : step) {
        if (!undo::shows(CrosspointTable, change, redo ? change.before : change.after, inNum)) {
            Messages::info(redo ? tr("矩阵状态已改变，无法重做!") : tr("矩阵状态已改变，无法撤销!"), this);
            return;
        }
    }

    setPanelText(5, QString());
    QList<bool> done(step.size(), false);
    QStringList skipped;
    // An undo puts the outputs back last changed first; a redo goes in the action's order.
    for (int n = 0; n < step.size(); ++n) {
        const int k = redo ? n : int(step.size()) - 1 - n;
        const undo::OutputChange &change = step[k];
        const QString reason = outputRefusal(change.output);
        if (!reason.isEmpty()) {
            skipped << reason;
            continue;
        }
        bool failed = false, kept = false;
        for (const RouteRequest &request :
             undo::restore(CrosspointTable, change, redo ? change.after : change.before, inNum)) {
            qCInfo(link::trail::lcRoute).noquote()
                << QStringLiteral("[%1] %2 output %3 input %4 layers %5")
                       .arg(CurrentMatrixName, redo ? QStringLiteral("redo") : QStringLiteral("undo"))
                       .arg(request.output)
                       .arg(request.input)
                       .arg(request.layers);
            const RouteResult result = routeOne(request);
            // Refused here: the owner said No to routing through their own lock.
            kept = result == RouteResult::Refused;
            failed = result == RouteResult::Failed;
            if (result != RouteResult::Done)
                break;
        }
        if (kept)
            continue; // this output stays to be done, the others go on
        if (failed)
            break; // this output and the ones not reached stay to be done
        done[k] = true;
    }

    undo::Step went, left;
    for (int k = 0; k < step.size(); ++k)
        (done[k] ? went : left) << step[k];
    if (redo)
        m_history.redone(went, left);
    else
        m_history.undone(went, left);
    updateUndoActions();
    if (!skipped.isEmpty())
        Messages::info(tr("已跳过: ") + skipped.join(tr("、")), this);
}
