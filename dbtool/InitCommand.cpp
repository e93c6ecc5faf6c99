/*
 * Prepares a PostgreSQL server and prints each line that initServer returns; exit code 2 for a
 * target that is no server, 1 on a table error, 0 on success.
 */
#include "dbtool/Commands.h"

#include "store/TableCopy.h"

#include <QTextStream>

namespace dbtool {

int initTables(const store::EngineConfig &server, const QString &groupRole, QTextStream &out, QTextStream &err)
{
    // An SQLite folder is refused before anything reaches a server.
    if (server.kind != store::EngineConfig::Kind::PostgreSQL) {
        err << "sarvelon-db init: " << server.description() << " is no server; the SQLite files need no preparing\n";
        return 2;
    }
    try {
        for (const QString &line : store::initServer(server, groupRole))
            out << line << '\n';
    } catch (const store::TableError &e) {
        err << "sarvelon-db init: " << e.message() << '\n';
        return 1;
    }
    out << "ready: " << server.description() << '\n';
    return 0;
}

} // namespace dbtool
