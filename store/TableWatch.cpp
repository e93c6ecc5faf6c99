/*
 * Creates the folder's engine and registers seen as its change callback. seen gathers table names
 * and queues one tablesChanged signal for all of them.
 */
#include "store/TableWatch.h"

#include "store/Backend.h"
#include "store/TableError.h"

namespace store {

TableWatch::TableWatch(const QString &databaseFolder, QObject *parent) : QObject(parent)
{
    try {
        m_engine = detail::engineFor(databaseFolder);
        m_source = m_engine->watch([this](const QStringList &tables) { seen(tables); });
    } catch (const TableError &) {
        // On a configuration error m_source stays empty, so watching() returns false.
        m_engine.reset();
    }
}

TableWatch::~TableWatch() = default;

void TableWatch::seen(const QStringList &tables)
{
    // A non-empty list means a delivery is already queued, so the new names just join it.
    const bool queued = !m_pending.isEmpty();
    for (const QString &t : tables)
        if (!m_pending.contains(t))
            m_pending << t;
    if (queued)
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            const QStringList tables = std::exchange(m_pending, {});
            if (!tables.isEmpty())
                emit tablesChanged(tables);
        },
        Qt::QueuedConnection);
}

} // namespace store
