// The matrix editor's catalogue operations: add, modify and delete a matrix with its channel
// and preset rows. Each operation changes the three tables in one transaction, committed only
// when every row is written: a refusal anywhere (a duplicate identifier, a bad port, a
// missing or locked table) leaves all three as they were, and so does a crash at any moment.

#include "catalogue/Marixedit.h"

#include "catalogue/MatrixRows.h"
#include "core/CrosspointTable.h"
#include "link/DeviceLink.h"
#include "store/Transaction.h"
#include "store/TableScope.h"
#include "ui/NumberText.h"
#include "ui/Messages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalBlocker>

namespace {

const QString NameField = QStringLiteral("NAME");

constexpr qlonglong MinPort = 1;
constexpr qlonglong MaxPort = 65535;

// Decimal digits with an optional sign and blanks around them, of any length.
bool wholeNumber(const QString &text, qlonglong *value)
{
    static const QRegularExpression digits(QStringLiteral("^\\s*[+-]?[0-9]+\\s*$"));
    if (!digits.match(text).hasMatch())
        return false;
    bool ok = false;
    *value = text.trimmed().toLongLong(&ok, 10);
    if (!ok) // past 64 bits: as far outside the range as a number gets
        *value = text.trimmed().startsWith(QLatin1Char('-')) ? MinPort - 1 : MaxPort + 1;
    return true;
}

// The channel and preset tables open for one change of a matrix, and the change of all three
// tables one transaction.
class CatalogueChange
{
public:
    CatalogueChange(store::Table &matrices, store::Table &channels, store::Table &presets)
        : m_channels(channels), m_presets(presets), m_transaction({&matrices, &channels, &presets})
    {
    }
    void commit() { m_transaction.commit(); }

private:
    store::TableScope m_channels;
    store::TableScope m_presets;
    store::Transaction m_transaction;
};

} // namespace

bool TForm3::validate()
{
    if (ComboBox1->currentText().isEmpty() || Edit1->text().isEmpty() || Edit2->text().isEmpty()
        || Edit3->text().isEmpty()) {
        Messages::error(tr("矩阵信息输入不完整!"), this);
        return false;
    }
    if (ui::textToInteger(Edit2->text()) > core::MaxChannels
        || ui::textToInteger(Edit3->text()) > core::MaxChannels) {
        Messages::error(tr("矩阵最大支持72×72"), this);
        return false;
    }
    // A number the port field holds must be a TCP port; any other text stays the
    // conversion error it always was.
    if (RadioButton2->isChecked()) {
        qlonglong port = 0;
        if (wholeNumber(Edit6->text(), &port) && (port < MinPort || port > MaxPort)) {
            Messages::error(tr("端口号范围为1-65535!"), this);
            return false;
        }
    }
    return true;
}

// Every number is read before anything is written, so a text that is not one stores nothing.
store::MatrixRecord TForm3::settingsFromFields() const
{
    store::MatrixRecord s;
    s.Type = ComboBox1->currentText();
    s.Name = Edit1->text();
    s.InNum = ui::textToInteger(Edit2->text());
    s.OutNum = ui::textToInteger(Edit3->text());
    s.Audio = CheckBox1->isChecked();
    if (RadioButton1->isChecked()) {
        s.ComType = QString::fromUtf8(link::DeviceLink::Serial);
        s.ComNum = ComboBox3->currentText();
    } else if (RadioButton2->isChecked()) {
        s.ComType = QString::fromUtf8(link::DeviceLink::Network);
        s.IP = Edit4->text();
        s.Port = ui::textToInteger(Edit6->text());
        s.PortEmpty = false;
        s.Mask = Edit5->text();
    } else {
        s.ComType = QString::fromUtf8(link::DeviceLink::Offline);
    }
    return s;
}

void TForm3::BitBtn1Click()
{
    if (!validate())
        return;
    const store::MatrixRecord settings = settingsFromFields();

    // Showing the window may have failed to open the catalogue (missing, damaged, held by
    // another program): it is tried again, so that a refusal names its own reason.
    Table1.open();
    CatalogueChange change(Table1, Table2, Table3);
    Table1.append();
    catalogue::writeMatrixRow(Table1, settings);
    Table1.post();
    // The identifier as stored (cut to its field) names the other rows and the list entry.
    const QString name = Table1.fieldByName(NameField).asString();
    // Rows some earlier program left under this identifier are not the new matrix's.
    catalogue::removeRows(Table2, catalogue::ChannelNameField, name);
    catalogue::addChannelRows(Table2, name, settings.InNum, settings.OutNum);
    catalogue::removeRows(Table3, catalogue::PresetNameField, name);
    catalogue::addPresetRows(Table3, name);
    change.commit();

    // Only a stored matrix is listed.
    const QSignalBlocker blocker(ListBox1);
    ListBox1->addItem(name);
}

void TForm3::Button2Click()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    if (!validate())
        return;
    const store::MatrixRecord settings = settingsFromFields();
    // The row of the selected matrix, wherever an add left the handle.
    if (!Table1.findKey(ListBox1->item(row)->text()))
        return;
    const QString oldName = Table1.fieldByName(NameField).asString();

    CatalogueChange change(Table1, Table2, Table3);
    Table1.edit();
    catalogue::writeMatrixRow(Table1, settings);
    Table1.post(); // an identifier another matrix has is refused here, before anything else
    const QString newName = Table1.fieldByName(NameField).asString();
    const bool renamed = newName != oldName;

    // The channel rows are made afresh for the new counts; a channel that is still there
    // keeps its description.
    const catalogue::ChannelDescs descs = catalogue::readChannelDescs(Table2, oldName);
    catalogue::removeRows(Table2, catalogue::ChannelNameField, oldName);
    if (renamed)
        catalogue::removeRows(Table2, catalogue::ChannelNameField, newName);
    catalogue::addChannelRows(Table2, newName, settings.InNum, settings.OutNum, descs);

    // The presets follow a renamed matrix; otherwise they are not touched.
    if (renamed) {
        catalogue::removeRows(Table3, catalogue::PresetNameField, newName);
        catalogue::renamePresetRows(Table3, oldName, newName);
    }
    change.commit();

    const QSignalBlocker blocker(ListBox1);
    ListBox1->item(row)->setText(newName);
}

void TForm3::BitBtn2Click()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    const QString name = ListBox1->item(row)->text();
    {
        Table1.open();
        CatalogueChange change(Table1, Table2, Table3);
        if (Table1.findKey(name))
            Table1.deleteRow();
        catalogue::removeRows(Table2, catalogue::ChannelNameField, name);
        catalogue::removeRows(Table3, catalogue::PresetNameField, name);
        change.commit();
    }
    const QSignalBlocker blocker(ListBox1);
    delete ListBox1->takeItem(row);
    ListBox1->clearSelection();
    ListBox1->setCurrentRow(-1);
}
