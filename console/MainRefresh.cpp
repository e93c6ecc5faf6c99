#include "console/Main.h"

#include "console/Guards.h"
#include "core/Commands.h"
#include "core/StatusReply.h"
#include "ui/Handler.h"
#include "ui/Messages.h"
#include "ui/StringGrid.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTabBar>

#include <array>

using Outcome = link::DeviceLink::Outcome;

struct TForm1::RefreshTexts
{
    QString success;      // plain message after a good parse; empty: none
    QString parseFailure; // box when the answer had no "P"
    QString tcpFailure;   // box when the TCP connection cannot be brought up
    QString noAnswer;     // plain message when nothing came; empty: none
};

void TForm1::RedrawGrid()
{
    // The eight labels made once; a refresh of a 72 x 72 matrix writes 5,184 cells.
    static const std::array<QString, 8> labels = [] {
        std::array<QString, 8> l;
        for (int v = 0; v < 8; ++v)
            l[v] = QString::fromStdString(core::CellLabel(v, core::LabelSet::Redraw));
        return l;
    }();
    // One batch: a cell that reads the same is left alone, and the cells that changed are
    // repainted together once, rather than a change notice and a repaint per cell.
    const StringGrid::Batch batch(StringGrid1);
    const auto write = [this](int c, int r, core::LayerMask value) { StringGrid1->setCells(c, r, labels[value & 7]); };
    if (StringGrid1->bodyWrites() == m_drawnWrites) {
        // Nobody has written the body since the last redraw: it shows that table's labels,
        // so only the entries that differ from it can change a cell.
        core::RedrawGridValues(CrosspointTable, StringGrid1->RowCount(), StringGrid1->ColCount(),
                               [&](int c, int r, core::LayerMask value) {
                                   if (value != m_drawnTable.get(c, r))
                                       write(c, r, value);
                               });
    } else {
        core::RedrawGridValues(CrosspointTable, StringGrid1->RowCount(), StringGrid1->ColCount(), write);
    }
    m_drawnTable = CrosspointTable;
    m_drawnWrites = StringGrid1->bodyWrites();
}

bool TForm1::ParseStatusReply()
{
    std::string buffer = Link->ReceiveBuffer.toStdString();
    core::StatusReport report;
    if (!core::ParseStatusReply(buffer, CurrentMatrix.OutNum, CurrentMatrix.Audio, report))
        return false;
    // The parser may have removed a junk first line: the receive buffer loses it too.
    Link->ReceiveBuffer = QByteArray::fromStdString(buffer);

    applyStatusToPresets(report.presets);
    CrosspointTable = report.routes;
    CheckBox5->setChecked(report.powerSaving);
    if (CurrentMatrix.Audio)
        CheckBox6->setChecked(report.mute);
    CheckBox7->setChecked(report.freeze);
    if (!m_take.isEmpty())
        refreshTake(); // the preview reads against what the matrix holds now
    locksReadBack();
    return true;
}

void TForm1::runRefresh(const RefreshTexts &texts)
{
    if (TabControl1->count() == 0 || isOffline() || !matrixLoaded())
        return;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const Outcome sent = Link->send(core::StatusQuery, "I", link::DeviceLink::Clear::First);
        if (sent == Outcome::LinkDown) {
            if (!texts.tcpFailure.isEmpty())
                Messages::info(texts.tcpFailure, this);
            return;
        }
        if (sent == Outcome::Acknowledged)
            break;
        // A closed port sends nothing, yet each try still takes its time.
        if (sent == Outcome::NotSent && Link->WaitForReply("I", Link->CommTimeout()))
            break;
    }
    if (!Link->ReceiveBuffer.isEmpty()) {
        setPanelText(5, QString());
        if (ParseStatusReply()) {
            RedrawGrid();
            if (!texts.success.isEmpty())
                Messages::plain(texts.success, this);
        } else if (!texts.parseFailure.isEmpty()) {
            Messages::info(texts.parseFailure, this);
        }
    } else {
        setPanelText(5, tr("通信超时"));
        if (!texts.noAnswer.isEmpty())
            Messages::plain(texts.noAnswer, this);
    }
}

void TForm1::RefreshStatus(const QString &successMessage, const QString &failureMessage)
{
    runRefresh({successMessage, failureMessage, failureMessage, failureMessage});
}

TForm1::RefreshTexts TForm1::updateTexts(const QString &success)
{
    return {success, tr("获取机器状态信息失败！"), tr("矩阵连接失败!"), tr("矩阵连接失败!")};
}

void TForm1::DelegateButton2Click(QObject *, bool afterPresetRecall)
{
    runRefresh(updateTexts(afterPresetRecall ? tr("场景调用成功!") : tr("更新状态成功!")));
}

void TForm1::readBackAfterRecall(bool recalled)
{
    if (recalled) {
        DelegateButton2Click(Button5, true);
        return;
    }
    // The operator has been told the recall failed; a good read-back only shows the grid
    // as the matrix holds it, it is no success of the recall.
    runRefresh(updateTexts(QString()));
}

void TForm1::Button2Click()
{
    StringGrid1->setEnabled(false);
    if (CommandBusy)
        return;
    guards::BusyScope busy(CommandBusy, StringGrid1, TabControl1);
    DelegateButton2Click(Button2, false);
}

void TForm1::deviceUpdate()
{
    // Entered from the link's receive handling: an error of the refresh ends here.
    ui::runHandler([this] {
        guards::TabsHeld tabs(TabControl1);
        RefreshStatus(QString(), tr("更新矩阵失败!"));
    });
}
