#include "console/Main.h"

#include "console/Guards.h"
#include "console/Preset.h"
#include "core/Commands.h"
#include "store/TableScope.h"
#include "ui/Messages.h"
#include "ui/StringGrid.h"

#include <QDebug>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>

using Outcome = link::DeviceLink::Outcome;

namespace {

// The status reply reports presets 1 to 8 only.
constexpr int ReportedPresets = 8;

// The preset number of the current description row; 0 for a row whose number cannot be read
// (text, or a number past 32 bits, put there by another program): such a row describes no
// preset, and must not keep every other preset of the matrix from showing.
int presetNumber(store::Table &rows)
{
    try {
        return rows.fieldByName(QStringLiteral("SCREEN_NO")).asInteger();
    } catch (const store::TableError &e) {
        qWarning().noquote() << "preset row skipped:" << e.what();
        return 0;
    }
}

} // namespace

// ---------------------------------------------------------------- the list

void TForm1::resetPresetList()
{
    ListBox1->clear();
    for (int n = 1; n <= 32; ++n)
        ListBox1->addItem(QString::number(n) + QStringLiteral(":NULL"));
    m_reportedEmpty.fill(false); // nothing is known of the newly loaded matrix yet
    m_sceneEntry.fill(false);
}

// "预置场景" is only shown: the description row keeps what it holds ("NULL"), and the
// entry's position, not its text, is the preset.
QString TForm1::sceneEntry(int preset) const
{
    return QString::number(preset) + QLatin1Char(':') + tr("预置场景");
}

void TForm1::showMatrixPresetRows()
{
    const QString filter = QStringLiteral("NAME = '") + CurrentMatrixName + QStringLiteral("'");
    if (Table3.filter() != filter)
        Table3.setFilter(filter);
    if (!Table3.filtered())
        Table3.setFiltered(true);
}

bool TForm1::findPresetRow(int preset)
{
    showMatrixPresetRows();
    Table3.first();
    while (!Table3.eof()) {
        if (presetNumber(Table3) == preset)
            return true;
        Table3.next();
    }
    return false;
}

QMap<int, QString> TForm1::presetDescriptions()
{
    // One read of the loaded matrix's rows, however many presets are stored; the first row
    // of a number counts, as for the store dialog.
    QMap<int, QString> descriptions;
    showMatrixPresetRows();
    // Opening reads the rows anew and stands on the first; a table already open is read anew
    // by first(). Either way the rows are read once.
    const bool wasOpen = Table3.active();
    store::TableScope scope(Table3);
    if (wasOpen)
        Table3.first();
    while (!Table3.eof()) {
        const int n = presetNumber(Table3);
        if (n != 0 && !descriptions.contains(n))
            descriptions.insert(n, Table3.fieldByName(QStringLiteral("DESC")).asString());
        Table3.next();
    }
    return descriptions;
}

void TForm1::applyStatusToPresets(const std::array<int, 33> &presets)
{
    bool anyStored = false;
    for (int n = 1; n <= 32; ++n)
        anyStored = anyStored || presets[n] != 0;
    const QMap<int, QString> descriptions = anyStored ? presetDescriptions() : QMap<int, QString>();
    QStringList entries;
    m_sceneEntry.fill(false);
    for (int n = 1; n <= 32; ++n) {
        const QString number = QString::number(n);
        if (presets[n] == 0) {
            entries << number + QStringLiteral(":NULL");
            continue;
        }
        // A stored preset with no description row of its own still gets its entry, since
        // the entry's position is the preset number.
        const auto row = descriptions.constFind(n);
        m_sceneEntry[n] = row == descriptions.constEnd() || *row == QLatin1String("NULL");
        if (m_sceneEntry[n])
            entries << sceneEntry(n);
        else
            entries << number + QStringLiteral(":") + *row;
    }
    for (int n = 1; n <= 32; ++n)
        m_reportedEmpty[n] = n <= ReportedPresets && presets[n] == 0;
    // The list comes out as emptied and refilled: the entries above, nothing selected, no
    // current entry, scrolled to the top. Entries that read the same are kept rather than
    // made anew, which a refresh of an unchanged matrix would otherwise pay for every time.
    if (ListBox1->count() != entries.size()) {
        ListBox1->clear();
        ListBox1->addItems(entries);
        return;
    }
    for (int i = 0; i < entries.size(); ++i) {
        QListWidgetItem *item = ListBox1->item(i);
        if (item->text() != entries[i])
            item->setText(entries[i]);
    }
    ListBox1->clearSelection();
    ListBox1->setCurrentItem(nullptr);
    ListBox1->scrollToTop();
}

int TForm1::selectedPreset() const
{
    const QList<QListWidgetItem *> selected = ListBox1->selectedItems();
    if (selected.isEmpty())
        return 0;
    // With several items selected the current one counts; a selection made without moving
    // the current item leaves the first selected one.
    const int current = ListBox1->currentRow();
    return (current >= 0 ? current : ListBox1->row(selected.first())) + 1;
}

// ---------------------------------------------------------------- store

void TForm1::Button4Click()
{
    if (TabControl1->count() == 0)
        return;
    if (selectedPreset() == 0) {
        Messages::info(tr("请先选择预置号！"), this);
        return;
    }
    // The scene goes under the number chosen in the dialog, the one its description was
    // written for; a dialog closed without "确定" stores nothing.
    if (!Form8 || Form8->exec() != QDialog::Accepted)
        return;
    const int preset = Form8->chosenPreset();
    const guards::TabsHeld tabs(TabControl1);
    switch (Link->send(core::storePresetCommand(preset), link::DeviceLink::Clear::First)) {
    case Outcome::Acknowledged:
        // The matrix was told to store it: a recall is no longer refused on the last reply's word.
        m_reportedEmpty[preset] = false;
        break;
    case Outcome::NoReply:
        Messages::plain(tr("储存失败!"), this);
        return;
    case Outcome::NotSent:
        if (isOffline())
            break; // no device: the description is all there is to store
        Messages::info(tr("矩阵连接失败!"), this);
        return;
    default: // LinkDown, the connection's own box already shown
        Messages::info(tr("矩阵连接失败!"), this);
        return;
    }
    writePresetDescription(preset, Form8->chosenDescription());
}

void TForm1::writePresetDescription(int preset, const QString &description)
{
    {
        store::TableScope scope(Table3);
        if (findPresetRow(preset)) {
            Table3.edit();
        } else {
            // A matrix without its row of this number (renamed, say) gets one, so that the
            // description shows after the next refresh rather than being lost.
            Table3.append();
            Table3.fieldByName(QStringLiteral("NAME")).setAsString(CurrentMatrixName);
            Table3.fieldByName(QStringLiteral("SCREEN_NO")).setAsInteger(preset);
        }
        Table3.fieldByName(QStringLiteral("DESC")).setAsString(description);
        Table3.post();
    }
    m_sceneEntry[preset] = false;
    if (QListWidgetItem *item = ListBox1->item(preset - 1))
        item->setText(QString::number(preset) + QStringLiteral(":") + description);
}

// ---------------------------------------------------------------- recall

void TForm1::Button5Click()
{
    const guards::DisabledUntilExit gridOff(StringGrid1);
    const guards::TabsHeld tabs(TabControl1);
    DeletgateButton5Click();
}

void TForm1::DeletgateButton5Click()
{
    if (TabControl1->count() == 0)
        return;
    const int preset = selectedPreset();
    if (preset == 0) {
        Messages::info(tr("请先选择预置号！"), this);
        return;
    }
    // Refused only on the device's word: presets above 8 are never reported and always go
    // to the matrix.
    if (m_reportedEmpty[preset]) {
        Messages::info(tr("此号无预置场景，请重新选择！"), this);
        return;
    }
    const Outcome recalled = Link->send(core::recallPresetCommand(preset), link::DeviceLink::Clear::BeforeWrite);
    // A scene changes every output at once: no step before it can be undone.
    if (recalled == Outcome::Acknowledged || recalled == Outcome::NoReply)
        endHistory();
    switch (recalled) {
    case Outcome::Acknowledged:
        readBackAfterRecall(true);
        break;
    case Outcome::NoReply:
        Messages::plain(tr("调用失败!"), this);
        readBackAfterRecall(false);
        break;
    case Outcome::LinkDown:
        Messages::info(tr("矩阵连接失败!"), this);
        break;
    default:
        break;
    }
}
