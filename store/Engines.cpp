#include "store/Backend.h"
#include "store/Engine.h"
#include "store/TableInternal.h"
#include "store/postgres/PgEngine.h"
#include "store/sqlite/SqliteEngine.h"

#include <QDir>
#include <QFileInfo>

#include <map>

namespace store {

namespace detail {

std::shared_ptr<Engine> makeEngine(const EngineConfig &config)
{
    if (config.kind == EngineConfig::Kind::PostgreSQL)
        return std::make_shared<PgEngine>(config);
    return std::make_shared<SqliteEngine>(config.folder);
}

std::shared_ptr<Engine> engineFor(const QString &databaseFolder)
{
    // One engine per folder for the program's life: a server's connection is shared by
    // every handle, and the configuration is read once (again only while it cannot be used).
    static std::map<QString, std::shared_ptr<Engine>> engines;
    if (databaseFolder.isEmpty())
        return std::make_shared<SqliteEngine>(databaseFolder);
    const QString key = QDir::cleanPath(QFileInfo(databaseFolder).absoluteFilePath());
    const auto it = engines.find(key);
    if (it != engines.end())
        return it->second;
    EngineConfig config = readEngineConfig(QFileInfo(key).path());
    config.folder = databaseFolder;
    return engines[key] = makeEngine(config);
}

} // namespace detail

QString startEngine(const QString &databaseFolder)
{
    const std::shared_ptr<detail::Engine> engine = detail::engineFor(databaseFolder);
    engine->reach();
    return engine->description();
}

} // namespace store
