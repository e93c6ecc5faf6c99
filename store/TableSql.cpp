/*
 * Helpers that every engine shares: identifier quoting, the two fixed refusal reasons, and raise,
 * which builds and throws the TableError message.
 */
#include "store/TableSql.h"

namespace store::detail {

QString quoted(const QString &identifier)
{
    QString q = identifier;
    // Inner quotes are doubled: a"b becomes "a""b".
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

QString lockedReason() { return QStringLiteral("the table is locked by another program"); }

QString readOnlyReason() { return QStringLiteral("the table is read-only"); }

[[noreturn]] void raise(const QString &table, const QString &field, const QString &reason)
{
    // raise("LockDB", "Owner", r) throws Table "LockDB", field "Owner": r. An empty field leaves
    // that part out.
    QString where = QStringLiteral("Table \"%1\"").arg(table);
    if (!field.isEmpty())
        where += QStringLiteral(", field \"%1\"").arg(field);
    throw TableError(where + QStringLiteral(": ") + reason);
}

} // namespace store::detail
