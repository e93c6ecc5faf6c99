/*
 * Prepares a PostgreSQL server for the consoles. It creates each missing table of the catalogue,
 * then creates a group role if needed and grants it row rights on the schema. It returns one
 * report line per step.
 */
#include "store/TableCopy.h"

#include "store/TableSchema.h"
#include "store/TableSql.h"
#include "store/postgres/PgEngine.h"

namespace store {

QStringList initServer(const EngineConfig &server, const QString &groupRole)
{
    if (server.kind != EngineConfig::Kind::PostgreSQL)
        throw TableError(QStringLiteral("The engine configuration names no PostgreSQL server"));
    detail::PgEngine engine(server);
    QStringList done;
    for (const TableSchema &s : allSchemas()) {
        // exists reads the catalogue fresh, so a table that another console made is reported as
        // there.
        if (engine.exists(s.table, s)) {
            done << QStringLiteral("table %1: there").arg(s.sqlName);
        } else {
            engine.create(s.table, s);
            done << QStringLiteral("table %1: created").arg(s.sqlName);
        }
    }
    const QString what = QStringLiteral("role ") + groupRole;
    detail::PgSession &db = engine.shared(what);
    // Checked before the transaction so the report can say whether the role is new.
    const bool roleThere = PQntuples(db.exec(what, QStringLiteral("SELECT 1 FROM pg_roles WHERE rolname = $1"), {groupRole}).get()) > 0;
    const QString role = detail::quoted(groupRole);
    const QString schema = detail::quoted(server.schema);
    try {
        db.execMany(what, QStringLiteral("BEGIN"));
        if (!roleThere)
            db.execMany(what, QStringLiteral("CREATE ROLE %1 NOLOGIN").arg(role));
        // Rows only: a console's user can neither change the tables nor grant anything.
        db.execMany(what, QStringLiteral("GRANT USAGE ON SCHEMA %1 TO %2; "
                                         "GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA %1 TO %2; "
                                         "GRANT USAGE ON ALL SEQUENCES IN SCHEMA %1 TO %2; COMMIT")
                              .arg(schema, role));
    } catch (...) {
        // Role creation and the grants stand or fall together: any error rolls back before it is
        // thrown on.
        db.rollbackQuietly();
        throw;
    }
    done << QStringLiteral("role %1: %2, may read and write the rows of schema %3")
                .arg(groupRole, roleThere ? QStringLiteral("there") : QStringLiteral("created"), server.schema);
    return done;
}

} // namespace store
