#include "console/Main.h"

#include "console/Guards.h"
#include "console/RouteBox.h"
#include "core/Commands.h"
#include "store/GbkText.h"
#include "store/TableScope.h"
#include "ui/Messages.h"
#include "ui/StringGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QTabBar>

using Outcome = link::DeviceLink::Outcome;

void TForm1::RebuildTabs()
{
    // The catalogue is read before a tab goes: tables out of reach leave the tabs as they were.
    QStringList names;
    {
        store::TableScope scope(Table1);
        Table1.first();
        while (!Table1.eof()) {
            names << Table1.fieldByName(QStringLiteral("NAME")).asString();
            Table1.next();
        }
    }
    const QSignalBlocker blocker(TabControl1);
    while (TabControl1->count() > 0)
        TabControl1->removeTab(0);
    StringGrid1->setVisible(!names.isEmpty());
    for (const QString &name : names)
        TabControl1->addTab(name);
    if (TabControl1->count() > 0)
        TabControl1->setCurrentIndex(0);
}

MatrixRecord TForm1::loadableRecord()
{
    MatrixRecord m = store::readMatrixRecord(Table1);
    // A catalogue row may hold any number; the grid and the table have room for 72.
    m.InNum = qBound(0, m.InNum, core::MaxChannels);
    m.OutNum = qBound(0, m.OutNum, core::MaxChannels);
    return m;
}

void TForm1::TabControl1Change()
{
    const guards::DisabledUntilExit whileLoading(TabControl1);
    DelegateTabControl1Change();
}

// From the moment a load starts nothing may reach the previous matrix: its link is closed
// and forgotten, and the window shows no matrix until the load has read the new one. A load
// that ends early (no row for the tab, a row that cannot be read) leaves it so.
void TForm1::forgetLoadedMatrix()
{
    RouteBox1->closeBox(); // its candidates are the previous matrix's
    Link->ReceiveBuffer.clear();
    Link->closeLinks();
    Link->setConnection(QString(), QString(), 5555);
    CrosspointTable.clear();
    CurrentMatrix = MatrixRecord();
    CurrentMatrixName.clear();
    GridLoading = true;
    StringGrid1->setRowCount(1);
    StringGrid1->setColCount(1);
    GridLoading = false;
    setLabelledPanel(0, QT_TR_NOOP("名称："), QString());
    setLabelledPanel(1, QT_TR_NOOP("规格："), QString());
    setLabelledPanel(2, QT_TR_NOOP("类型："), QString());
    setPanelText(3, link::DeviceLink::offlineText());
    ComboBox1->clear();
    ComboBox2->clear();
    ListBox2->clear();
    ListBox3->clear();
    resetPresetList();
    // The take and the undo steps were the previous matrix's.
    m_take.clear();
    refreshTake();
    endHistory();
    forgetLocks();
}

void TForm1::DelegateTabControl1Change()
{
    // 1. Links closed and the table cleared before anything else is read or sent.
    forgetLoadedMatrix();

    // 2-4. The record of the selected tab.
    {
        store::TableScope scope(Table1);
        Table1.first();
        if (Table1.isEmpty())
            return;
        if (TabControl1->currentIndex() < 0 || !Table1.findKey(TabControl1->tabText(TabControl1->currentIndex())))
            return;
        CurrentMatrix = loadableRecord();
        CurrentMatrixName = CurrentMatrix.Name;
    }
    Link->setConnection(CurrentMatrix.ComType, CurrentMatrix.IP, CurrentMatrix.Port);
    Link->setTrailLabel(CurrentMatrixName);
    const int inNum = CurrentMatrix.InNum;
    const int outNum = CurrentMatrix.OutNum;

    // 5. Size and clear the grid; resizing must never route anything.
    GridLoading = true;
    StringGrid1->setRowCount(inNum + 1);
    StringGrid1->setColCount(outNum + 1);
    for (int c = 1; c <= outNum; ++c)
        for (int r = 1; r <= inNum; ++r)
            StringGrid1->setCells(c, r, QString());
    GridLoading = false;

    // 6. Axis captions.
    for (int r = 1; r <= inNum; ++r)
        StringGrid1->setCells(0, r, QStringLiteral(" ") + QString::number(r));
    for (int c = 1; c <= outNum; ++c)
        StringGrid1->setCells(c, 0, QStringLiteral(" ") + QString::number(c));
    reviewLocks(); // the locks show from the start, whatever the link does

    // 7. Offline cells.
    if (isOffline()) {
        for (int c = 1; c <= outNum; ++c)
            for (int r = 1; r <= inNum; ++r)
                StringGrid1->setCells(c, r, QStringLiteral(" "));
    }

    // 8. Status bar.
    setLabelledPanel(0, QT_TR_NOOP("名称："), CurrentMatrix.Name);
    setLabelledPanel(1, QT_TR_NOOP("规格："), QString::number(inNum) + QStringLiteral(" X ") + QString::number(outNum));
    setLabelledPanel(2, QT_TR_NOOP("类型："), CurrentMatrix.Type);
    setPanelText(3, link::DeviceLink::offlineText());
    setLabelledPanel(4, QT_TR_NOOP("通信方式:"), CurrentMatrix.ComType);

    // 9. Layer boxes.
    if (!CurrentMatrix.Audio) {
        CheckBox4->setEnabled(false);
        CheckBox4->setChecked(false);
        CheckBox6->setEnabled(false);
    } else {
        CheckBox4->setEnabled(true);
        CheckBox6->setEnabled(true);
        CheckBox4->setChecked(true);
    }
    CheckBox3->setChecked(true);
    const bool vca = CurrentMatrix.Type == QLatin1String("VCA");
    CheckBox1->setVisible(vca);
    Label2->setVisible(vca);

    // 10. Preset list.
    resetPresetList();

    // 11. Selectors.
    ComboBox1->clear();
    ComboBox1->addItem(QStringLiteral("0"));
    for (int i = 1; i <= inNum; ++i)
        ComboBox1->addItem(QString::number(i));
    ComboBox1->setCurrentIndex(0);
    ComboBox2->clear();
    ComboBox2->addItem(tr("All")); // entry 0 whatever it reads: the bar goes by position
    for (int o = 1; o <= outNum; ++o)
        ComboBox2->addItem(QString::number(o));
    ComboBox2->setCurrentIndex(0);

    // 12. Channel descriptions; a matrix without any opens no link.
    bool found = false;
    loadChannelDescriptions(found);
    if (!found)
        return;

    // 13. Connect and read the state.
    connectAndRead();
}

void TForm1::loadChannelDescriptions(bool &found)
{
    Table2.setFilter(QStringLiteral("MatrixName = '") + CurrentMatrix.Name + QStringLiteral("'"));
    Table2.setFiltered(true);
    store::TableScope scope(Table2);
    Table2.first();
    ListBox2->clear();
    ListBox3->clear();
    found = !Table2.isEmpty();
    if (!found)
        return;
    Table2.first();
    while (!Table2.eof()) {
        store::Field desc = Table2.fieldByName(QStringLiteral("DESC"));
        const QString text = desc.isNull() || desc.asString().isEmpty() ? QStringLiteral("NULL") : desc.asString();
        if (Table2.fieldByName(QStringLiteral("ChannelType")).asString() == QLatin1String("In"))
            ListBox2->addItem(text);
        else
            ListBox3->addItem(text);
        Table2.next();
    }
}

void TForm1::connectAndRead()
{
    switch (Link->open(CurrentMatrix.ComNum)) {
    case Outcome::NotSent:
        setPanelText(5, QStringLiteral(" "));
        return;
    case Outcome::LinkDown:
        setPanelText(3, link::DeviceLink::offlineText());
        return;
    default:
        break;
    }
    setPanelText(3, link::DeviceLink::onlineText());

    // Serial only: whatever the device answers to "I" goes to the last panel.
    QByteArray identification;
    switch (Link->identify(identification)) {
    case Outcome::LinkDown:
        Messages::info(tr("矩阵连接失败!"), this);
        return;
    case Outcome::NoReply:
        setPanelText(5, tr("通信超时"));
        break;
    case Outcome::Acknowledged:
        setPanelText(5, QString());
        setPanelText(6, store::fromGbk(identification));
        break;
    default:
        break;
    }

    if (Link->query(core::StatusQuery, "I") != Outcome::Acknowledged) {
        setPanelText(5, tr("通信超时"));
        Messages::plain(tr("矩阵连接失败!"), this);
        return;
    }
    setPanelText(5, QString());
    if (ParseStatusReply())
        RedrawGrid();
    else
        Messages::info(tr("获取机器状态信息失败！"), this);
}
