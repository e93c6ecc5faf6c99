#include "console/Main.h"

#include "console/Guards.h"
#include "console/Preset.h"
#include "core/Commands.h"
#include "store/TableScope.h"
#include "ui/Messages.h"
#include "ui/ModelChanges.h"
#include "ui/StringGrid.h"

#include <QDebug>
#include <QItemSelectionModel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>

#include <array>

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

QString emptyPresetItem(int preset)
{
    return QString::number(preset) + QStringLiteral(":NULL");
}

} // namespace

// ---------------------------------------------------------------- the list

void TForm1::resetPresetList()
{
    ListBox1->clear();
    for (int n = 1; n <= 32; ++n)
        ListBox1->addItem(emptyPresetItem(n));
    m_reportedEmpty.fill(false); // nothing is known of the newly loaded matrix yet
    m_sceneEntry.fill(false);
}

// "预置场景" is only shown: the description row keeps what it holds ("NULL"), and the
// entry's position, not its text, is the preset.
QString TForm1::sceneEntry(int preset) const
{
    return QString::number(preset) + QLatin1Char(':') + tr("预置场景");
}

// The item of a preset the matrix holds: its description, or "预置场景" when its row holds
// "NULL" or it has no row.
QString TForm1::storedPresetItem(int preset, const QMap<int, QString> &descriptions)
{
    const auto row = descriptions.constFind(preset);
    m_sceneEntry[preset] = row == descriptions.constEnd() || *row == QLatin1String("NULL");
    if (m_sceneEntry[preset])
        return sceneEntry(preset);
    return QString::number(preset) + QStringLiteral(":") + *row;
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
    if (m_presetRowsAway)
        return descriptions;
    try {
        showMatrixPresetRows();
        // Opening reads the rows anew and stands on the first; a table already open is read
        // anew by first(). Either way the rows are read once.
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
    } catch (const store::TablesUnreachable &e) {
        // The matrix's state needs no table: the refresh goes on, its stored presets read
        // "预置场景". The operator is told once; the tables are not asked again (each time
        // within the connection time-out) until the watch hears from them.
        m_presetRowsAway = true;
        reportTablesAway(e.message());
        return {};
    }
    return descriptions;
}

void TForm1::showPresetDescriptions()
{
    QList<int> stored;
    for (int n = 1; n <= ListBox1->count(); ++n)
        if (ListBox1->item(n - 1)->text() != emptyPresetItem(n))
            stored << n;
    if (stored.isEmpty())
        return;
    // Only the texts: the operator's selection stays.
    const QMap<int, QString> descriptions = presetDescriptions();
    for (int n : stored) {
        const QString text = storedPresetItem(n, descriptions);
        if (ListBox1->item(n - 1)->text() != text)
            ListBox1->item(n - 1)->setText(text);
    }
}

void TForm1::applyStatusToPresets(const std::array<int, 33> &presets)
{
    bool anyStored = false;
    for (int n = 1; n <= 32; ++n)
        anyStored = anyStored || presets[n] != 0;
    const QMap<int, QString> descriptions = anyStored ? presetDescriptions() : QMap<int, QString>();
    // The entries of presets not stored, made once: every refresh lists them. (Those that read
    // 预置场景 follow the language shown, so they are made each time.)
    static const auto fixed = [](const QString &suffix) {
        std::array<QString, 33> texts;
        for (int n = 1; n <= 32; ++n)
            texts[size_t(n)] = QString::number(n) + suffix;
        return texts;
    };
    static const std::array<QString, 33> notStored = fixed(QStringLiteral(":NULL"));
    QStringList entries;
    entries.reserve(32);
    m_sceneEntry.fill(false);
    for (int n = 1; n <= 32; ++n) {
        if (presets[n] == 0) {
            entries << notStored[size_t(n)];
            continue;
        }
        // A stored preset with no description row of its own still gets its entry, since
        // the entry's position is the preset number.
        entries << storedPresetItem(n, descriptions);
    }
    for (int n = 1; n <= 32; ++n)
        m_reportedEmpty[n] = n <= ReportedPresets && presets[n] == 0;
    // The list comes out as emptied and refilled: the entries above, nothing selected, no
    // current entry, scrolled to the top. Entries that read the same are kept rather than
    // made anew, which a refresh of an unchanged matrix would otherwise pay for every time;
    // and while the list has not changed since the last refresh, it is not read either.
    if (!m_presetListChanges)
        m_presetListChanges = new ModelChanges(ListBox1->model());
    if (ListBox1->count() != entries.size()) {
        ListBox1->clear();
        ListBox1->addItems(entries);
        m_presetEntries = entries;
        m_presetEntriesAt = m_presetListChanges->count();
        return;
    }
    if (m_presetEntriesAt != m_presetListChanges->count() || entries != m_presetEntries) {
        for (int i = 0; i < entries.size(); ++i) {
            QListWidgetItem *item = ListBox1->item(i);
            if (item->text() != entries[i])
                item->setText(entries[i]);
        }
        m_presetEntries = entries;
        m_presetEntriesAt = m_presetListChanges->count();
    }
    // Each only when the list is not so already: none of them is free.
    if (ListBox1->selectionModel()->hasSelection())
        ListBox1->clearSelection();
    if (ListBox1->currentItem())
        ListBox1->setCurrentItem(nullptr);
    if (ListBox1->verticalScrollBar()->value() != ListBox1->verticalScrollBar()->minimum())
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
    // The matrix recalls every output: locked ones cannot be left out, only named first.
    if (!confirmLockedMatrix(tr("%1 已锁定，调用预置会改变全部输出，是否继续？"), QStringLiteral("preset %1 recalled").arg(preset)))
        return;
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
