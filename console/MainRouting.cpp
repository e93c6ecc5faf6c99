/*
 * Turns grid clicks, the channel selection bar and the layer check boxes into crosspoint routes on
 * the loaded matrix. Each route runs through routeOne, which updates CrosspointTable and the grid
 * cells and, while the link is online, also logs a history entry and sends the command sequence
 * through Link. asGridCommand and BusyScope hold CommandBusy around a command, so a second command
 * is dropped while one runs, and m_lockAnswers is cleared at the start of each action. In take
 * mode a route is marked instead of sent. Hovering over the grid fills Memo1 with channel details,
 * and a wheel scroll sets WheelScrolled so that the selections it raises route nothing.
 */
#include "console/Main.h"

#include "console/Guards.h"
#include "core/Commands.h"
#include "link/Trail.h"
#include "tools/Cmdlog.h"
#include "ui/DigitsOnly.h"
#include "ui/Messages.h"
#include "ui/StringGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>

#include <algorithm>

using Outcome = link::DeviceLink::Outcome;

// ---------------------------------------------------------------- layer boxes

void TForm1::CheckBox3Click()
{
    // ActiveLayers is a bit mask: ticking ORs the video bit in and unticking masks it out, leaving
    // the audio and composite bits as they were.
    ActiveLayers = CheckBox3->isChecked() ? (ActiveLayers | core::LayerVideo) : (ActiveLayers & ~core::LayerVideo);
}

void TForm1::CheckBox4Click()
{
    ActiveLayers = CheckBox4->isChecked() ? (ActiveLayers | core::LayerAudio) : (ActiveLayers & ~core::LayerAudio);
}

void TForm1::CheckBox1Click()
{
    // The composite bit is kept here even on a non-VCA matrix; routedLayers drops it there.
    ActiveLayers = CheckBox1->isChecked() ? (ActiveLayers | core::LayerComposite)
                                          : (ActiveLayers & ~core::LayerComposite);
}

// ---------------------------------------------------------------- grid routing

bool TForm1::isOffline() const
{
    // Offline, routes change only CrosspointTable and the grid; disconnectCrosspoint and routeOne
    // skip the history entry and the sending.
    return Link->isOffline();
}

core::RouteContext TForm1::routeContext() const
{
    // The same context builds both the history text and the command sequence, so the two always
    // describe the same route.
    return Link->routeContext(CurrentMatrix.Type == QLatin1String("VCA"), CheckBox4->isEnabled());
}

core::LayerMask TForm1::routedLayers() const
{
    // The composite box is hidden on a matrix whose TYPE is not "VCA"; a tick it kept from a
    // VCA matrix loaded before does not count there.
    if (CurrentMatrix.Type == QLatin1String("VCA"))
        return ActiveLayers;
    // Example: ActiveLayers = Video|Composite on a non-VCA matrix gives Video; Composite alone
    // gives 0, which callers answer with the "choose output content first" message.
    return ActiveLayers & (core::LayerVideo | core::LayerAudio);
}

void TForm1::setCellLabel(int output, int input, core::LayerMask value)
{
    // The label comes from CellLabel with the Routing label set and is written even for a value of
    // 0; disconnectCrosspoint writes an empty string itself for 0.
    StringGrid1->setCells(output, input, QString::fromStdString(core::CellLabel(value, core::LabelSet::Routing)));
}

void TForm1::StringGrid1SelectCell(int column, int row, bool &allow)
{
    // The grid's current cell never moves: every request is answered with allow = false.
    allow = false;
    // Runs as a grid command with fromGrid true, so the origin is Grid (a Toggle); while
    // CommandBusy is set the click does nothing.
    asGridCommand([&] { DelegateStringGrid1SelectCell(StringGrid1, column, row, true, allow); });
}

// Disables the grid before checking CommandBusy and calls focus.disabled() on both paths; it
// returns false without running command when another command is active.
bool TForm1::asGridCommand(const std::function<void()> &command)
{
    guards::GridFocus focus(StringGrid1);
    StringGrid1->setEnabled(false);
    if (CommandBusy) {
        focus.disabled();
        return false; // the running operation enables the grid when it ends
    }
    // busy lasts until command returns and also covers TabControl1.
    guards::BusyScope busy(CommandBusy, StringGrid1, TabControl1);
    focus.disabled(); // after the tabs went too: the focus has moved on past them
    m_lockAnswers.clear(); // the owner is asked anew in each action
    command();
    return true;
}

// Online, the history entry is added and the sequence sent before anything changes locally; only
// LinkDown returns false, leaving the table untouched. NoReply lowers ok but the table is still
// updated. Example: a cell with Video|Audio and layers Audio leaves Video with its label redrawn,
// while layers Video|Audio leaves 0 and a blank cell.
bool TForm1::disconnectCrosspoint(int output, int input, core::LayerMask layers, bool &ok)
{
    if (!isOffline()) {
        const core::RouteContext ctx = routeContext();
        AddHistoryEntry(CurrentMatrixName,
                        QString::fromStdString(core::disconnectHistoryText(output, input, layers, ctx)));
        const Outcome sent = Link->sendSequence(core::disconnectSequence(output, input, layers, ctx));
        if (sent == Outcome::LinkDown) {
            Messages::info(tr("矩阵连接失败!"), this);
            return false;
        }
        // A closed serial port sends nothing and leaves the outcome as it was.
        ok = sent != Outcome::NoReply && ok;
    }
    // Reached offline and after any answer except LinkDown; the table then takes the layers off
    // whether the matrix acknowledged or not.
    const core::LayerMask left = CrosspointTable.get(output, input) & ~layers;
    CrosspointTable.set(output, input, left);
    StringGrid1->setCells(output, input, left == 0 ? QString() : QString::fromStdString(core::CellLabel(left, core::LabelSet::Routing)));
    return true;
}

// The sender is ignored. fromGrid alone chooses Grid (a click toggles) or Bar (a reroute).
bool TForm1::DelegateStringGrid1SelectCell(QObject *, int output, int input, bool fromGrid, bool &allow)
{
    allow = false;
    return routeCrosspoint(output, input, fromGrid ? RouteOrigin::Grid : RouteOrigin::Bar);
}

// The checks run in a fixed order. GridLoading returns true and routes nothing. No layers shows a
// message and returns false. A wheel-raised request returns true. An out-of-range crosspoint
// returns false. Take mode marks the route and returns true. Only after all of these is anything
// sent.
bool TForm1::routeCrosspoint(int output, int input, RouteOrigin origin)
{
    if (GridLoading)
        return true;
    const core::LayerMask layers = routedLayers();
    if (layers == 0) {
        Messages::info(tr("请先选择输出内容!"), this);
        return false;
    }
    // Selection requests that a wheel scroll raises route nothing; the route box is typed.
    if (WheelScrolled && origin != RouteOrigin::Box)
        return true;
    // Only crosspoints of the loaded matrix can be routed.
    if (output < 1 || output > CurrentMatrix.OutNum || input < 1 || input > CurrentMatrix.InNum)
        return false;
    if (takeMode()) {
        markCrosspoint(output, input, layers, origin);
        return true;
    }
    qCInfo(link::trail::lcRoute).noquote() << QStringLiteral("[%1] output %2 input %3 layers %4").arg(CurrentMatrixName).arg(output).arg(input).arg(ActiveLayers);

    setPanelText(5, QString());
    // The snapshot lets recordStep store just what this route changed on this output for undo.
    const core::CrosspointTable before = CrosspointTable;
    // A click on a routed cell takes the route away; the bar routes it anew.
    const RouteRequest request{origin == RouteOrigin::Bar ? RouteRequest::Kind::Reroute : RouteRequest::Kind::Toggle,
                               output, input, layers};
    QString refusal;
    switch (routeOne(request, &refusal)) {
    case RouteResult::Done:
        // Only a Done route becomes an undo step, and that step covers only this output.
        recordStep(before, {output});
        return true;
    case RouteResult::Refused:
        if (!refusal.isEmpty()) // empty: the owner said No to routing through their lock
            Messages::info(refusal, this);
        return false;
    case RouteResult::Failed:
        break;
    }
    // Failed ends here; routeOne has already shown its own message.
    return false;
}

// Every route request goes through here: grid, bar, All, take and undo. Refused comes with a
// reason text, or with an empty one when ownLockConsent declines. Toggle on a routed cell only
// disconnects what it carries (a cell with Video plus a Toggle of Video|Audio ends empty). Reroute
// disconnects and then connects. Connect clears the layers from the output's other inputs and ORs
// them into this cell.
TForm1::RouteResult TForm1::routeOne(const RouteRequest &request, QString *refusal)
{
    const int output = request.output;
    const int input = request.input;
    // The one check of every route, whoever asks: an output that may not be changed is left
    // as it is and nothing is sent for it.
    const QString refused = outputRefusal(output);
    if (!refused.isEmpty()) {
        if (refusal)
            *refusal = refused;
        return RouteResult::Refused;
    }
    // An empty refusal tells callers that no message should be shown.
    if (!ownLockConsent(output)) {
        if (refusal)
            refusal->clear();
        return RouteResult::Refused;
    }

    using Kind = RouteRequest::Kind;
    bool ok = true;
    const core::LayerMask value = CrosspointTable.get(output, input);
    // Only layers both carried and requested are disconnected. With Video|Audio carried and Audio
    // requested, only Audio goes; with nothing in common, Done is returned and nothing is sent.
    if (request.kind == Kind::Disconnect) {
        const core::LayerMask carried = value & request.layers;
        if (carried == 0)
            return RouteResult::Done;
        return disconnectCrosspoint(output, input, carried, ok) ? RouteResult::Done : RouteResult::Failed;
    }
    // Connect skips this, so a Connect onto a routed cell keeps its current layers and adds the
    // new ones.
    if (value != 0 && (request.kind == Kind::Toggle || request.kind == Kind::Reroute)) {
        if (!disconnectCrosspoint(output, input, value, ok))
            return RouteResult::Failed;
        // The outcome of a disconnect alone is not used: a click has taken the route away.
        if (request.kind == Kind::Toggle)
            return RouteResult::Done;
    }

    const core::LayerMask layers = request.layers;
    // Each layer feeds an output from one input only. Example: output 3 gets Video from input 2;
    // connecting input 5 with Video clears input 2's Video first. This happens before sending and
    // stays even when the send fails.
    for (int i = 1; i <= CurrentMatrix.InNum; ++i) {
        CrosspointTable.set(output, i, CrosspointTable.get(output, i) & ~layers);
        setCellLabel(output, i, CrosspointTable.get(output, i));
    }
    if (!isOffline()) {
        const core::RouteContext ctx = routeContext();
        // Form9's entries are cleared once there are more than 100, before the new entry is added.
        if (Form9 && Form9->count() > 100)
            Form9->clear();
        AddHistoryEntry(CurrentMatrixName,
                        QString::fromStdString(core::connectHistoryText(output, input, layers, ctx)));
        const Outcome sent = Link->sendSequence(core::connectSequence(output, input, layers, ctx));
        if (sent == Outcome::LinkDown) {
            Messages::info(tr("矩阵连接失败!"), this);
            return RouteResult::Failed;
        }
        // A connect needs an Acknowledged answer, stricter than a disconnect's "not NoReply"; an
        // ok already lowered by the disconnect above stays false.
        ok = sent == Outcome::Acknowledged && ok;
    }
    if (ok) {
        // Layers the input feeds the output on already stay (a click only connects an empty cell).
        const core::LayerMask now = CrosspointTable.get(output, input) | layers;
        CrosspointTable.set(output, input, now);
        setCellLabel(output, input, now);
        return RouteResult::Done;
    }
    // The cleared cells stay cleared; the message announces a state update, which is requested
    // through DelegateButton2Click.
    Messages::plain(tr("通讯超时，将更新状态!"), this);
    DelegateButton2Click(Button2, false);
    return RouteResult::Failed;
}

// All three layers on a VCA matrix; otherwise video, plus audio when the matrix has audio. The
// check boxes play no part here.
core::LayerMask TForm1::allLayers() const
{
    if (CurrentMatrix.Type == QLatin1String("VCA"))
        return core::LayerVideo | core::LayerAudio | core::LayerComposite;
    return CurrentMatrix.Audio ? (core::LayerVideo | core::LayerAudio) : core::LayerVideo;
}

// Ascending input numbers that carry any layer to the output.
QList<int> TForm1::routedInputs(int output) const
{
    QList<int> inputs;
    for (int i = 1; i <= CurrentMatrix.InNum; ++i) {
        if (CrosspointTable.get(output, i) != 0)
            inputs << i;
    }
    return inputs;
}

// Splits outputs into refused (a reason), owned (the console's own lock, asked about once) and
// allowed. When every output is allowed, the matrix's own route-to-all sequence is sent and the
// status is read back, so CrosspointTable is not set here. Otherwise the allowed outputs are
// routed one at a time. An input below 1 disconnects. Refused is returned only when no output is
// allowed.
TForm1::RouteResult TForm1::routeToAll(int input, QStringList *refused)
{
    QList<int> allowed, owned;
    QStringList reasons;
    for (int o = 1; o <= CurrentMatrix.OutNum; ++o) {
        const QString reason = outputRefusal(o);
        if (!reason.isEmpty())
            reasons << reason;
        else if (ownsLock(o))
            owned << o;
        else
            allowed << o;
    }
    if (refused)
        *refused = reasons;
    // The owner is asked once for all of their locked outputs; those they keep are skipped.
    if (!owned.isEmpty()) {
        askOwnLocks(owned);
        for (int o : owned) {
            if (m_lockAnswers.value(o))
                allowed << o;
        }
        // Kept outputs were appended after the others: allowed {1,4} plus kept {2} becomes
        // {1,4,2}, which the sort turns into {1,2,4}.
        std::sort(allowed.begin(), allowed.end());
    }

    // Example: OutNum 8 with one output refused gives 7 allowed, so the outputs are routed one by
    // one.
    if (allowed.size() == CurrentMatrix.OutNum) {
        const bool vca = CurrentMatrix.Type == QLatin1String("VCA");
        bool acknowledged = false;
        // acknowledged ends up as the result of the last command only; each pass overwrites the
        // one before.
        for (const core::Command &command : core::routeToAllSequence(input, vca))
            acknowledged = Link->SendCommand(QByteArray::fromStdString(command.text), QByteArray::fromStdString(command.ack));
        if (acknowledged) {
            RefreshStatus(tr("通道选择成功!"), tr("更新状态失败!"));
            return RouteResult::Done;
        }
        Messages::plain(tr("通讯超时，将更新状态!"), this);
        RefreshStatus(tr("更新状态成功!"), tr("更新状态失败!"));
        return RouteResult::Failed;
    }
    if (allowed.isEmpty())
        return RouteResult::Refused;
    // The matrix routes "All" to every output or none: with some outputs held, the others
    // are routed one by one.
    const core::LayerMask layers = allLayers();
    for (int o : allowed) {
        QList<RouteRequest> requests;
        // An input of 1 or more connects it to every allowed output with allLayers; otherwise each
        // routed input on the output is disconnected.
        if (input >= 1) {
            requests << RouteRequest{RouteRequest::Kind::Connect, o, input, layers};
        } else {
            for (int i : routedInputs(o))
                requests << RouteRequest{RouteRequest::Kind::Disconnect, o, i, layers};
        }
        for (const RouteRequest &request : requests) {
            // A refused request is passed over; the first Failed stops the outputs not yet
            // reached.
            if (routeOne(request) == RouteResult::Failed)
                return RouteResult::Failed;
        }
    }
    return RouteResult::Done;
}

QString TForm1::inputDescription(int input) const
{
    // The list rows start at 0, so channel n is item n-1; a missing item gives "NULL", which
    // descLine shows as "<-->".
    const QListWidgetItem *item = ListBox2->item(input - 1);
    return item ? item->text() : QStringLiteral("NULL");
}

QString TForm1::outputDescription(int output) const
{
    const QListWidgetItem *item = ListBox3->item(output - 1);
    return item ? item->text() : QStringLiteral("NULL");
}

void TForm1::StringGrid1MouseWheelDown()
{
    WheelScrolled = true;
}

void TForm1::StringGrid1MouseWheelUp()
{
    WheelScrolled = true;
}

// Any mouse move clears WheelScrolled, so the next selection routes again; off the cells Memo1 is
// left as it was.
void TForm1::StringGrid1MouseMove(Qt::KeyboardModifiers, int x, int y)
{
    WheelScrolled = false;
    int c = 0, r = 0;
    if (!StringGrid1->MouseToCell(QPoint(x, y), c, r))
        return;
    showChannelInformation(c, r);
}

// For a cell with both numbers of 1 or more, shows the input and the output. For the header column
// (c 0), shows the input and the outputs it feeds. For the header row (r 0), shows the output and
// its inputs. At c = r = 0 the lines stay empty.
void TForm1::showChannelInformation(int c, int r)
{
    // A channel beyond the end of its description list shows as having none.
    auto descLine = [](const QString &desc) {
        return InformationLine{nullptr, desc == QLatin1String("NULL") ? QStringLiteral("<-->") : QStringLiteral("<") + desc + QStringLiteral(">")};
    };
    const auto line = [](const char *label, int n, const char *after = "") {
        return InformationLine{label, QString::number(n) + QLatin1String(after)};
    };
    QList<InformationLine> lines;
    if (c >= 1 && r >= 1) {
        lines << line(QT_TR_NOOP("输入通道:"), r) << descLine(inputDescription(r))
              << InformationLine{nullptr, QStringLiteral("-------------------")} << line(QT_TR_NOOP("输出通道:"), c)
              << descLine(outputDescription(c));
    } else if (c == 0 && r >= 1) {
        lines << line(QT_TR_NOOP("输入通道:"), r) << descLine(inputDescription(r))
              << InformationLine{nullptr, QStringLiteral("------- List--------")};
        for (int o = 1; o <= CurrentMatrix.OutNum; ++o) {
            // Only cell values 1, 2 and 3 add a line; any other value adds none.
            switch (CrosspointTable.get(o, r)) {
            case 1: lines << line(QT_TR_NOOP("|V|->输出通道:"), o); break;
            case 2: lines << line(QT_TR_NOOP("|A|->输出通道:"), o); break;
            case 3: lines << line(QT_TR_NOOP("|VA|->输出通道:"), o); break;
            default: break;
            }
        }
    } else if (c >= 1 && r == 0) {
        lines << line(QT_TR_NOOP("输出通道:"), c) << descLine(outputDescription(c))
              << InformationLine{nullptr, QStringLiteral("------- List--------")};
        for (int i = 1; i <= CurrentMatrix.InNum; ++i) {
            switch (CrosspointTable.get(c, i)) {
            case 1: lines << line(QT_TR_NOOP("输入通道:"), i, "->V"); break;
            case 2: lines << line(QT_TR_NOOP("输入通道:"), i, "->A"); break;
            case 3: lines << line(QT_TR_NOOP("输入通道:"), i, "->VA"); break;
            default: break;
            }
        }
    }
    // Kept so that showInformationLines can be rerun later; the labels are stored untranslated
    // (QT_TR_NOOP) and translated when shown.
    m_memoOutput = c;
    m_informationLines = lines;
    showInformationLines();
}

void TForm1::showInformationLines()
{
    QStringList text;
    for (const InformationLine &line : m_informationLines)
        text << (line.label ? tr(line.label) : QString()) + line.rest;
    // Below an output's lines, its lock.
    Memo1->setPlainText((text + lockLines(m_memoOutput)).join(QLatin1Char('\n')));
}

// ---------------------------------------------------------------- channel selection bar

bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    // A wheel event over the tab bar is swallowed, so scrolling never switches the loaded matrix.
    if (watched == TabControl1 && event->type() == QEvent::Wheel)
        return true;
    // Both the combo and its line edit are watched, since typed keys reach the line edit.
    if ((watched == ComboBox1 || watched == ComboBox1->lineEdit()) && ComboBox1KeyPress(event))
        return true;
    if ((watched == ComboBox2 || watched == ComboBox2->lineEdit()) && ComboBox2KeyPress(event))
        return true;
    return QMainWindow::eventFilter(watched, event);
}

bool TForm1::ComboBox1KeyPress(QEvent *event)
{
    return ui::isDiscardedInput(event);
}

bool TForm1::ComboBox2KeyPress(QEvent *event)
{
    return ui::isDiscardedInput(event);
}

// The grid is disabled for the whole call. Entry 0 of the output box means All, and an input text
// of "0" means disconnect.
void TForm1::Button1Click()
{
    const guards::DisabledUntilExit whileSelecting(StringGrid1);

    const QString inputText = ComboBox1->currentText();
    const QString outputText = ComboBox2->currentText();
    if (inputText.isEmpty() || outputText.isEmpty())
        return;
    if (routedLayers() == 0) {
        Messages::info(tr("请先选择输出内容!"), this);
        return;
    }
    if (TabControl1->count() == 0 || !matrixLoaded())
        return;
    // A typed number selects the entry with that text; one that matches no entry is no channel.
    const int input = ComboBox1->findText(inputText, Qt::MatchExactly | Qt::MatchCaseSensitive);
    const int output = ComboBox2->findText(outputText, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (input < 0 || output < 0)
        return;
    // Checked only after the inputs are validated; a busy console drops the action silently.
    if (CommandBusy)
        return;

    guards::BusyScope busy(CommandBusy, StringGrid1, TabControl1);
    m_lockAnswers.clear(); // the owner is asked anew in each action
    const core::CrosspointTable before = CrosspointTable;

    // Entry 0 is "All", whatever it reads in the language shown.
    if (output != 0) {
        // The text is compared, not the index, to decide disconnect against connect.
        if (inputText != QLatin1String("0")) {
            bool allow = false;
            // Goes through routeCrosspoint with the Bar origin, so a Reroute; routeCrosspoint
            // records its own undo step.
            DelegateStringGrid1SelectCell(Button1, output, input, false, allow);
        } else if (takeMode()) {
            markOutputDisconnect(output);
        } else {
            // The step is recorded even when DisconnectOutput stopped partway, holding only what
            // did change.
            DisconnectOutput(output);
            recordStep(before, {output});
        }
        return;
    }

    if (takeMode()) {
        markAll(input);
        return;
    }
    QStringList refused;
    // Refusals for all outputs are shown together; a Done All records every output in one step.
    const RouteResult result = routeToAll(input, &refused);
    if (!refused.isEmpty())
        Messages::info(refused.join(QLatin1Char('\n')), this);
    if (result == RouteResult::Done) {
        QList<int> outputs;
        for (int o = 1; o <= CurrentMatrix.OutNum; ++o)
            outputs << o;
        recordStep(before, outputs);
    }
}

// Each routed input is disconnected with the layers it carries. Since the output is the same each
// time, a refusal normally comes on the first input and ends the loop.
void TForm1::DisconnectOutput(int output)
{
    if (output < 1 || output > CurrentMatrix.OutNum)
        return;
    for (int i : routedInputs(output)) {
        QString refusal;
        switch (routeOne(RouteRequest{RouteRequest::Kind::Disconnect, output, i, CrosspointTable.get(output, i)}, &refusal)) {
        case RouteResult::Done:
            break;
        case RouteResult::Refused:
            if (!refusal.isEmpty())
                Messages::info(refusal, this);
            return;
        case RouteResult::Failed:
            return;
        }
    }
}
