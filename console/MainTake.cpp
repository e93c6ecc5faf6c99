/*
 * Holds the console's take mode: routes are collected as marks in m_take instead of being sent,
 * shown as preview cells on the grid and lines in TakeListBox, then sent in order by TakeButton.
 * Leaving the mode or changing tabs with marks pending asks whether to drop them. runTake sends
 * each mark through routeOne or routeToAll. A refused mark is removed and a failed one stops the
 * run with itself and the later marks pending. All changes merge into one undo step.
 */
#include "console/Main.h"

#include "link/Trail.h"
#include "ui/Messages.h"
#include "ui/StringGrid.h"

#include <QAction>
#include <QFrame>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QTabBar>

namespace {

// Holds the take's controls while its marks go out: no mark may be added, taken away or
// dropped under the take that is sending them.
class TakeControlsHeld
{
public:
    // Disables TakeAction and TakePanel1; the destructor enables both whatever their state before.
    explicit TakeControlsHeld(TForm1 *form) : m_form(form)
    {
        m_form->TakeAction->setEnabled(false);
        m_form->TakePanel1->setEnabled(false);
    }
    ~TakeControlsHeld()
    {
        m_form->TakeAction->setEnabled(true);
        m_form->TakePanel1->setEnabled(true);
    }
    TakeControlsHeld(const TakeControlsHeld &) = delete;
    TakeControlsHeld &operator=(const TakeControlsHeld &) = delete;

private:
    TForm1 *m_form;
};

} // namespace

bool TForm1::takeMode() const
{
    // False while TakeAction is null.
    return TakeAction && TakeAction->isChecked();
}

void TForm1::TakeActionToggled(bool on)
{
    // A No to dropping pending marks re-checks the action with its signals blocked, so this slot
    // is not run again.
    if (!on && !dropTake()) {
        const QSignalBlocker blocker(TakeAction);
        TakeAction->setChecked(true); // the marks stay, and so does the mode
        return;
    }
    // Marks are cleared both on entering and on leaving, and the take shortcuts work only inside
    // the mode.
    m_take.clear();
    TakePanel1->setVisible(on);
    for (QShortcut *key : m_takeKeys)
        key->setEnabled(on);
    refreshTake();
}

void TForm1::markCrosspoint(int output, int input, core::LayerMask layers, RouteOrigin origin)
{
    using Kind = RouteRequest::Kind;
    // Marked as it would be sent now: the bar routes anew; a click takes a route away or makes one.
    RouteRequest route{Kind::Connect, output, input, layers};
    // Bar gives a Reroute with the chosen layers. A click on a routed cell gives a Disconnect of
    // all three layers, which routeOne narrows to what the cell carries. A click on an empty cell
    // gives a Connect.
    if (origin == RouteOrigin::Bar)
        route.kind = Kind::Reroute;
    else if (CrosspointTable.get(output, input) != 0)
        route = RouteRequest{Kind::Disconnect, output, input, core::LayerVideo | core::LayerAudio | core::LayerComposite};
    m_take.toggle(route);
    refreshTake();
}

void TForm1::markOutputDisconnect(int output)
{
    m_take.toggleOutput(output, routedInputs(output));
    refreshTake();
}

void TForm1::markAll(int input)
{
    m_take.toggleAll(input, allLayers());
    refreshTake();
}

void TForm1::refreshTake()
{
    // previewLines yields one line per mark, indexed the same as marks, so lines[k] belongs to
    // marks[k].
    const QList<take::Mark> &marks = m_take.marks();
    const QStringList lines = take::previewLines(marks, CrosspointTable, CurrentMatrix.InNum, CurrentMatrix.OutNum);
    QStringList shown;
    QHash<QPoint, QString> cells;
    // "All" marks its input's row; a crosspoint's own mark reads over it.
    for (int k = 0; k < marks.size(); ++k) {
        const take::Mark &mark = marks[k];
        const int input = mark.route.input;
        QStringList refused;
        QList<int> owned; // routed after the owner's Yes, asked when the take goes out
        if (mark.allOutputs) {
            for (int o = 1; o <= CurrentMatrix.OutNum; ++o) {
                const QString reason = outputRefusal(o);
                if (!reason.isEmpty())
                    refused << reason;
                else if (ownsLock(o))
                    owned << o;
                // An All mark with an input below 1 marks no cells, and an earlier All mark's cell
                // is not overwritten by a later one.
                if (input >= 1 && !cells.contains(QPoint(o, input)))
                    cells.insert(QPoint(o, input), tr("预选 ") + lines[k]);
            }
        } else if (const QString reason = outputRefusal(mark.route.output); !reason.isEmpty()) {
            refused << reason;
        } else if (ownsLock(mark.route.output)) {
            owned << mark.route.output;
        }
        // Each list line adds the outputs that will be skipped and a note on the console's own
        // locks that will be asked about when the take goes out.
        shown << (refused.isEmpty() ? lines[k] : lines[k] + tr("  跳过: ") + refused.join(tr("、"))) + ownedNote(owned);
    }
    // Single marks are written last, so they replace any All preview on the same cell.
    for (int k = 0; k < marks.size(); ++k) {
        if (!marks[k].allOutputs)
            cells.insert(QPoint(marks[k].route.output, marks[k].route.input), tr("预选 ") + lines[k]);
    }
    StringGrid1->setMarks(cells);

    QStringList before;
    for (int i = 0; i < TakeListBox->count(); ++i)
        before << TakeListBox->item(i)->text();
    // The list is rebuilt only when some line differs, so an unchanged list keeps its items.
    if (before != shown) {
        TakeListBox->clear();
        TakeListBox->addItems(shown);
    }
    TakeButton->setEnabled(!m_take.isEmpty());
    TakeCancelButton->setEnabled(!m_take.isEmpty());
}

// True when nothing is pending or the user agrees to drop the marks; false leaves the marks and
// the mode untouched.
bool TForm1::dropTake()
{
    if (m_take.isEmpty())
        return true;
    if (!Messages::question(tr("预选尚未执行，是否放弃？"), Messages::caption(Messages::WarningCaption), this))
        return false;
    m_take.clear();
    refreshTake();
    return true;
}

void TForm1::TakeCancelButtonClick()
{
    // Drops the marks without asking; ignored while an exchange runs.
    if (m_take.isEmpty() || exchangeRunning())
        return;
    m_take.clear();
    refreshTake();
}

void TForm1::tabChosen()
{
    if (!dropTake()) {
        // The loaded matrix stays, and its tab with it.
        const QSignalBlocker blocker(TabControl1);
        // Signals are blocked so that moving back does not re-enter tabChosen; with duplicate tab
        // names, the last match is selected.
        for (int i = 0; i < TabControl1->count(); ++i) {
            if (TabControl1->tabText(i) == CurrentMatrixName)
                TabControl1->setCurrentIndex(i);
        }
        return;
    }
    TabControl1Change();
}

void TForm1::TakeButtonClick()
{
    if (m_take.isEmpty() || !matrixLoaded() || exchangeRunning())
        return;
    // Uses the same busy guard as grid clicks, so a take does not start while another command
    // holds the grid.
    asGridCommand([this] { runTake(); });
}

void TForm1::runTake()
{
    // held must outlive the loop: marks are removed as they go out, and the take's controls must
    // not change them meanwhile.
    const TakeControlsHeld held(this);
    setPanelText(5, QString());
    undo::Step step;
    QStringList went, skipped;
    bool stopped = false;
    // In the order marked, each as its click or its bar action is sent; the first failure
    // stops the take and leaves it and the marks after it pending.
    while (!m_take.isEmpty()) {
        const take::Mark mark = m_take.marks().first();
        qCInfo(link::trail::lcRoute).noquote()
            << QStringLiteral("[%1] take output %2 input %3 layers %4")
                   .arg(CurrentMatrixName)
                   .arg(mark.allOutputs ? 0 : mark.route.output)
                   .arg(mark.route.input)
                   .arg(mark.route.layers);
        const core::CrosspointTable before = CrosspointTable;
        QList<int> outputs;
        // Refused also falls through to removal below, so a refused mark never blocks the marks
        // after it.
        RouteResult result;
        if (mark.allOutputs) {
            QStringList refused;
            result = routeToAll(mark.route.input, &refused);
            skipped << refused;
            for (int o = 1; o <= CurrentMatrix.OutNum; ++o)
                outputs << o;
        } else {
            QString refusal;
            result = routeOne(mark.route, &refusal);
            if (result == RouteResult::Refused && !refusal.isEmpty()) // empty: the owner kept it
                skipped << refusal;
            outputs << mark.route.output;
        }
        if (result == RouteResult::Failed) {
            stopped = true;
            break;
        }
        // The difference is limited to the outputs this mark touched (every output for All) and
        // merged into one step.
        undo::merge(step, undo::difference(before, CrosspointTable, outputs, CurrentMatrix.InNum));
        m_take.removeFirst();
        const QString name = take::outputName(mark.allOutputs ? 0 : mark.route.output);
        // went lists each output name once, and only for marks that were Done.
        if (result == RouteResult::Done && !went.contains(name))
            went << name;
        refreshTake();
    }
    // The step is recorded once, even after a stop, so one Undo reverses every mark sent in this
    // take.
    m_history.record(step);
    updateUndoActions();
    refreshTake();
    if (!skipped.isEmpty())
        Messages::info(tr("已跳过: ") + skipped.join(tr("、")), this);
    if (stopped) {
        Messages::info(went.isEmpty() ? tr("预选执行中断! 未执行任何一项")
                                      : tr("预选执行中断! 已执行: ") + went.join(tr("、")),
                       this);
    }
}
