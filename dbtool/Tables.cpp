/*
 * Turns a command's argument into an engine configuration, trying in order the word "server", an
 * existing folder, then a connection string; anything else throws a TableError.
 */
#include "dbtool/Commands.h"

#include <QDir>
#include <QFileInfo>

namespace dbtool {

store::EngineConfig tablesNamed(const QString &argument, const QString &programFolder, const QString &schema)
{
    if (argument == QLatin1String("server")) {
        store::EngineConfig config = store::readEngineConfig(programFolder);
        // "server" requires engine.conf to select PostgreSQL.
        if (config.kind != store::EngineConfig::Kind::PostgreSQL)
            throw store::TableError(QStringLiteral("%1 names no server (engine = postgresql)")
                                        .arg(QDir(programFolder).filePath(QStringLiteral("engine.conf"))));
        // A non-empty schema overrides engine.conf's; an empty one keeps it.
        if (!schema.isEmpty())
            config.schema = schema;
        return config;
    }
    store::EngineConfig config;
    // The folder test comes first, so an existing folder whose name contains "=" is taken as a
    // tables folder, not a connection string.
    if (QFileInfo(argument).isDir()) {
        config.folder = argument;
        return config;
    }
    if (!argument.contains(QLatin1Char('=')) && !argument.startsWith(QLatin1String("postgresql://"))
        && !argument.startsWith(QLatin1String("postgres://")))
        throw store::TableError(QStringLiteral("\"%1\" is neither a tables folder, nor \"server\", nor a connection string").arg(argument));
    // A password on a command line is seen by every user of the machine (ps): refused as in
    // engine.conf.
    store::checkConnectionString(argument, QStringLiteral("the command line"));
    config.kind = store::EngineConfig::Kind::PostgreSQL;
    config.connection = argument;
    if (!schema.isEmpty())
        config.schema = schema;
    return config;
}

} // namespace dbtool
