#pragma once

// Store-internal: the tables in one schema of a PostgreSQL server, as the engine
// configuration names it. Handles share one connection to the server; a transaction takes
// one of its own for as long as it lasts. Each table has a column of row identity ("row_id", growing in the
// order rows are added) beside the declared fields; texts are stored as Unicode (UTF8).
// Writers hold the table in SHARE ROW EXCLUSIVE mode, which readers pass and another writer
// waits for (lock_timeout, about a second), as with SQLite; each change tells the other
// consoles by NOTIFY in its own transaction.

#include "store/Backend.h"
#include "store/Engine.h"
#include "store/postgres/PgSession.h"

#include <map>

namespace store::detail {

// The connections of this program to one server (one connection string or service): the
// one every handle shares, and spare ones for transactions. One per server for the
// program's life, whatever schemas and folders use it.
class PgServer
{
public:
    static std::shared_ptr<PgServer> of(const EngineConfig &config);
    explicit PgServer(const EngineConfig &config) : m_config(config), m_shared(m_config) {}

    // The connection handles share, connected (anew when it was lost).
    PgSession &shared(const QString &table);
    // A connection for one transaction alone, and back when it ends.
    std::unique_ptr<PgSession> take(const QString &table);
    void giveBack(std::unique_ptr<PgSession> session);

private:
    EngineConfig m_config;
    PgSession m_shared;
    std::vector<std::unique_ptr<PgSession>> m_spare;
};

class PgEngine : public Engine
{
public:
    explicit PgEngine(const EngineConfig &config) : m_config(config), m_server(PgServer::of(config)) {}

    QString key() const override;
    QString description() const override { return m_config.description(); }
    void reach() override;
    bool exists(const QString &name, const TableSchema &schema) override;
    void create(const QString &name, const TableSchema &schema) override;
    std::unique_ptr<TableBackend> open(const QString &name, const TableSchema &schema) override;
    std::unique_ptr<EngineTransaction> begin(const std::vector<TableBackend *> &members, const QStringList &names) override;
    std::unique_ptr<ChangeSource> watch(ChangesSeen seen) override;

    const EngineConfig &config() const { return m_config; }
    PgSession &shared(const QString &table) { return m_server->shared(table); }
    std::unique_ptr<PgSession> take(const QString &table) { return m_server->take(table); }
    void giveBack(std::unique_ptr<PgSession> session) { m_server->giveBack(std::move(session)); }

    QString qualified(const TableSchema &schema) const;
    QString place() const; // "the schema "S" on the server H", for errors
    QString channel() const { return QStringLiteral("sarvelon_") + m_config.schema; }
    // SQL that tells the other consoles that a table changed (sent within the change).
    QString notifySql(const QString &table) const;

    struct TableInfo
    {
        QStringList columns;
        bool writable = false;
    };
    // What the server holds of the schema's tables, read once per connection and again when
    // a table is missing.
    const TableInfo *info(const QString &name, const TableSchema &schema, bool fresh);

private:
    void createIn(PgSession &session, const QString &name, const TableSchema &schema);

    EngineConfig m_config;
    std::shared_ptr<PgServer> m_server;
    std::map<QString, TableInfo> m_tables;
    bool m_tablesRead = false;
    PGconn *m_tablesReadOn = nullptr;
};

} // namespace store::detail
