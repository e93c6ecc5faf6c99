#pragma once

#include "store/MatrixRecord.h"

#include <QHash>
#include <QPair>
#include <QString>

namespace store {
class Table;
}

// The rows of one matrix beyond its catalogue row: one channel row per input and output in
// ChannelDescDB.DB, one description row per preset in ScreenDescDB. Every function works on an
// open handle and changes its filter; the caller groups the changes in a transaction.
namespace catalogue {

constexpr int PresetCount = 32;
extern const char *const ChannelNameField; // "MatrixName" of ChannelDescDB.DB
extern const char *const PresetNameField;  // "NAME" of ScreenDescDB

// "Field = 'name'": the filter that shows the rows of one matrix. The table runs it as a
// parameterised query, so a name may hold quotes or anything else.
QString nameFilter(const char *field, const QString &name);

// Writes the settings into the started catalogue row: the fields every mode has, then those of
// the row's own mode. The fields of the other modes keep what an earlier mode wrote.
void writeMatrixRow(store::Table &matrices, const store::MatrixRecord &settings);

// A channel's description by its kind ("In" or "Out") and number.
using ChannelDescs = QHash<QPair<QString, int>, QString>;

// The descriptions of the channel rows stored under name (empty ones left out).
ChannelDescs readChannelDescs(store::Table &channels, const QString &name);

// Removes every row whose name field equals name.
void removeRows(store::Table &table, const char *nameField, const QString &name);

// Appends the channel rows of a matrix in the order the main window reads them: "In" 1 to
// inNum, then "Out" 1 to outNum, each with its description from descs, if any.
void addChannelRows(store::Table &channels, const QString &name, int inNum, int outNum,
                    const ChannelDescs &descs = ChannelDescs());

// Appends the preset rows 1 to 32 of a matrix, each without description ("NULL").
void addPresetRows(store::Table &presets, const QString &name);

// Moves the preset rows of a matrix to its new identifier, descriptions kept.
void renamePresetRows(store::Table &presets, const QString &oldName, const QString &newName);

} // namespace catalogue
