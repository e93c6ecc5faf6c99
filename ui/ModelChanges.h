#pragma once

#include <QObject>

class QAbstractItemModel;

// Counts the changes of an item model (its data, rows, resets and layout): whoever remembers
// the count knows whether anything changed the model since. A child of the model, it goes
// with it, and nothing outside it is touched while the model is torn down.
class ModelChanges : public QObject
{
public:
    explicit ModelChanges(QAbstractItemModel *model);
    quint64 count() const { return m_count; }

private:
    quint64 m_count = 0;
};
