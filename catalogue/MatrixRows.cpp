/*
 * Writes a matrix's catalogue row and keeps its channel and preset rows in step with it. Each row
 * helper first narrows the handle to one matrix's rows through showRowsOf, then walks, deletes or
 * appends on that view; rows appended carry the same name, so they stay in it. The filter stays
 * set on return. To keep descriptions, a caller reads them with readChannelDescs before removeRows
 * deletes the same matrix's rows, then passes them to addChannelRows.
 */
#include "catalogue/MatrixRows.h"

#include "link/DeviceLink.h"
#include "store/Table.h"

namespace catalogue {

// The fields that tie a row to its matrix; the preset one has the same name as the catalogue's own
// identifier field.
const char *const ChannelNameField = "MatrixName";
const char *const PresetNameField = "NAME";

namespace {

const QString In = QStringLiteral("In");
const QString Out = QStringLiteral("Out");

// The filter is left active on return, so the handle goes on showing only these rows until another
// filter is set.
void showRowsOf(store::Table &table, const char *nameField, const QString &name)
{
    table.setFilter(nameFilter(nameField, name));
    table.setFiltered(true);
}

} // namespace

// For field "NAME" and name "M1" this gives NAME = 'M1'; the name is put in as it stands.
QString nameFilter(const char *field, const QString &name)
{
    return QLatin1String(field) + QStringLiteral(" = '") + name + QStringLiteral("'");
}

void writeMatrixRow(store::Table &t, const store::MatrixRecord &s)
{
    t.fieldByName(QStringLiteral("TYPE")).setAsString(s.Type);
    t.fieldByName(QStringLiteral("NAME")).setAsString(s.Name);
    t.fieldByName(QStringLiteral("InNum")).setAsInteger(s.InNum);
    t.fieldByName(QStringLiteral("OutNum")).setAsInteger(s.OutNum);
    t.fieldByName(QStringLiteral("Audio")).setAsBoolean(s.Audio);
    t.fieldByName(QStringLiteral("ComType")).setAsString(s.ComType);
    // Compared with the same DeviceLink constants that pick the mode; any other type, such as
    // Offline, writes neither group.
    if (s.ComType == QString::fromUtf8(link::DeviceLink::Serial)) {
        t.fieldByName(QStringLiteral("ComNum")).setAsString(s.ComNum);
    } else if (s.ComType == QString::fromUtf8(link::DeviceLink::Network)) {
        t.fieldByName(QStringLiteral("IP")).setAsString(s.IP);
        t.fieldByName(QStringLiteral("PORT")).setAsInteger(s.Port);
        t.fieldByName(QStringLiteral("MASK")).setAsString(s.Mask);
    }
}

ChannelDescs readChannelDescs(store::Table &channels, const QString &name)
{
    showRowsOf(channels, ChannelNameField, name);
    ChannelDescs descs;
    // If a kind and number appear twice, the first non-empty description read wins; empty ones
    // never enter the map, so addChannelRows leaves their DESC unset.
    for (channels.first(); !channels.eof(); channels.next()) {
        const QString desc = channels.fieldByName(QStringLiteral("DESC")).asString();
        if (desc.isEmpty())
            continue;
        const QPair<QString, int> channel(channels.fieldByName(QStringLiteral("ChannelType")).asString(),
                                          channels.fieldByName(QStringLiteral("ChannelNo")).asInteger());
        if (!descs.contains(channel))
            descs.insert(channel, desc);
    }
    return descs;
}

void removeRows(store::Table &table, const char *nameField, const QString &name)
{
    showRowsOf(table, nameField, name);
    // The loop relies on deleteRow leaving the handle on the next shown row, and stops once the
    // view is empty.
    table.first();
    while (!table.eof())
        table.deleteRow();
}

void addChannelRows(store::Table &channels, const QString &name, int inNum, int outNum, const ChannelDescs &descs)
{
    // Filtering on the new name keeps the appended rows in view; a count of zero or less adds no
    // rows of that kind. For inNum 2 and outNum 3 the rows are In 1, In 2, Out 1, Out 2, Out 3.
    showRowsOf(channels, ChannelNameField, name);
    const auto add = [&](const QString &kind, int count) {
        for (int k = 1; k <= count; ++k) {
            channels.append();
            channels.fieldByName(QLatin1String(ChannelNameField)).setAsString(name);
            channels.fieldByName(QStringLiteral("ChannelType")).setAsString(kind);
            channels.fieldByName(QStringLiteral("ChannelNo")).setAsInteger(k);
            // value gives an empty string for a pair not in the map, so a channel the old matrix
            // lacked, such as In 5 after four inputs, gets no DESC.
            const QString desc = descs.value(qMakePair(kind, k));
            if (!desc.isEmpty())
                channels.fieldByName(QStringLiteral("DESC")).setAsString(desc);
            channels.post();
        }
    };
    add(In, inNum);
    add(Out, outNum);
}

void addPresetRows(store::Table &presets, const QString &name)
{
    showRowsOf(presets, PresetNameField, name);
    for (int k = 1; k <= PresetCount; ++k) {
        presets.append();
        presets.fieldByName(QLatin1String(PresetNameField)).setAsString(name);
        presets.fieldByName(QStringLiteral("SCREEN_NO")).setAsInteger(k);
        // The literal text "NULL", not an empty field, marks a preset without a description.
        presets.fieldByName(QStringLiteral("DESC")).setAsString(QStringLiteral("NULL"));
        presets.post();
    }
}

void renamePresetRows(store::Table &presets, const QString &oldName, const QString &newName)
{
    // Equal names return before the filter is touched.
    if (oldName == newName)
        return;
    // A renamed row leaves the filtered view, so the next one is always the first.
    showRowsOf(presets, PresetNameField, oldName);
    // The count is taken once, before any edit, because each rename shrinks the view; with 32 rows
    // there are 32 passes, each on the first row, and eof ends the loop early if rows vanish
    // sooner.
    const int count = presets.recordCount();
    for (int i = 0; i < count; ++i) {
        presets.first();
        if (presets.eof())
            break;
        presets.edit();
        presets.fieldByName(QLatin1String(PresetNameField)).setAsString(newName);
        presets.post();
    }
}

} // namespace catalogue
