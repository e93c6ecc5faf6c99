/*
 * Counts each data, row, reset and layout notice the model sends; one lambda serves all six
 * connections.
 */
#include "ui/ModelChanges.h"

#include <QAbstractItemModel>

// Parented to the model, so deleted with it; the connections use this as context and end then too.
ModelChanges::ModelChanges(QAbstractItemModel *model) : QObject(model)
{
    const auto changed = [this] { ++m_count; };
    connect(model, &QAbstractItemModel::dataChanged, this, changed);
    connect(model, &QAbstractItemModel::rowsInserted, this, changed);
    connect(model, &QAbstractItemModel::rowsRemoved, this, changed);
    connect(model, &QAbstractItemModel::rowsMoved, this, changed);
    connect(model, &QAbstractItemModel::modelReset, this, changed);
    connect(model, &QAbstractItemModel::layoutChanged, this, changed);
}
