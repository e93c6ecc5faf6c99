#include "store/Table.h"

namespace store {

namespace {

bool createConfig(const QString &folder)
{
    Table config;
    config.setDatabaseName(folder);
    config.setTableName(QStringLiteral("Config.DB"));
    if (config.exists())
        return false;
    config.createTable();
    config.open();
    config.append();
    config.fieldByName(QStringLiteral("Key")).setAsString(QStringLiteral("timeout"));
    config.fieldByName(QStringLiteral("Value")).setAsString(QStringLiteral("1000"));
    config.post();
    config.close();
    return true;
}

} // namespace

bool ensureConfigTable(const QString &folder)
{
    const bool created = createConfig(folder);
    Table locks;
    locks.setDatabaseName(folder);
    locks.setTableName(QStringLiteral("LockDB"));
    try {
        if (!locks.exists())
            locks.createTable();
    } catch (const TableError &) {
        // A folder the user may not write (a console started from a read-only copy) starts
        // as before; using the locks then says that their table is missing.
    }
    return created;
}

} // namespace store
