/*
 * Implements the storage engine on a PostgreSQL schema. PgServer keeps one shared connection per
 * server and up to two spare ones. PgTable runs a handle's statements on the shared connection, on
 * it inside a locked write, or on its transaction's connection. PgTransaction takes a connection
 * of its own, locks every member table and commits with one NOTIFY per changed table. PgEngine
 * caches the schema's table list per connection and creates missing tables under an advisory lock.
 */
#include "store/postgres/PgEngine.h"

#include "store/TableSql.h"

#include <set>

namespace store::detail {

namespace {

const Dialect PgDialect{QStringLiteral("row_id"), QLatin1Char('$')};

// The server generates the identity column, so inserts never name it. Every integer field is
// stored as bigint.
const SqlTypes PgTypes{QStringLiteral("text"), QStringLiteral("bigint"), QStringLiteral("boolean"),
                       QStringLiteral("row_id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY")};

// The statement runs when first stepped, on the connection it was made for.
class PgQuery : public Query
{
public:
    PgQuery(PgSession &session, const QString &sql, const QString &table) : m_session(session), m_sql(sql), m_table(table) {}

    void bind(int index, const QVariant &value) override
    {
        // Parameters are 1-based: bind(3, v) on an empty list grows it to three and fills the
        // third slot, leaving the unbound ones null.
        if (int(m_params.size()) < index)
            m_params.resize(size_t(index));
        m_params[size_t(index - 1)] = value;
    }
    bool step() override
    {
        // The statement is sent on the first step with the parameters bound so far, so later binds
        // have no effect.
        if (!m_ran) {
            m_result = m_session.exec(m_table, m_sql, m_params);
            m_ran = true;
        }
        // m_row starts at -1, so the first step moves to row 0. A statement with no rows returns
        // false at once.
        ++m_row;
        return m_result && m_row < PQntuples(m_result.get());
    }
    QVariant value(int column) const override { return pgValue(m_result.get(), m_row, column); }

private:
    PgSession &m_session;
    QString m_sql;
    QString m_table;
    std::vector<QVariant> m_params;
    PgResult m_result;
    bool m_ran = false;
    int m_row = -1;
};

// The SQL text of a literal.
QString literal(const QString &text)
{
    QString q = text;
    // it's becomes 'it''s'.
    q.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

} // namespace

// One table of the schema, for one handle: statements on the shared connection, on the one
// of its own change while that runs, or on its transaction's.
class PgTable : public TableBackend
{
public:
    // Only a reference to the schema is kept, so the schema must outlive the table.
    PgTable(PgEngine &engine, const QString &name, const TableSchema &schema, bool readOnly)
        : m_engine(engine), m_name(name), m_schema(schema), m_readOnly(readOnly)
    {
    }

    const Dialect &dialect() const override { return PgDialect; }
    QString sqlTable() const override { return m_engine.qualified(m_schema); }
    QString place() const override { return m_engine.place(); }
    QStringList columns() override
    {
        // Uses the cached table list; an unknown table gives no columns.
        const PgEngine::TableInfo *info = m_engine.info(m_name, m_schema, false);
        return info ? info->columns : QStringList();
    }
    // The session is chosen when the query is made, so a query made before beginWrite still runs
    // on the shared connection.
    std::unique_ptr<Query> query(const QString &sql) override { return std::make_unique<PgQuery>(session(), sql, m_name); }
    bool readOnly() const override { return m_readOnly; }

    void beginWrite() override
    {
        // The connection stays this one until the change ends: never connected anew in the
        // middle of it, which would store its rest outside it.
        m_writing = &m_engine.shared(m_name);
        try {
            // SHARE ROW EXCLUSIVE conflicts with itself and with the locks that inserts, updates
            // and deletes take. Only one writer runs on the table, while plain reads continue.
            m_writing->execMany(m_name, QStringLiteral("BEGIN; LOCK TABLE %1 IN SHARE ROW EXCLUSIVE MODE").arg(sqlTable()));
        } catch (...) {
            // Without the rollback, the shared connection would stay inside a failed transaction
            // for every later statement.
            m_writing->rollbackQuietly();
            m_writing = nullptr;
            throw;
        }
    }
    void commitWrite() override
    {
        // m_writing is cleared before the commit, so after a failed commit later statements still
        // go to the shared connection.
        PgSession *s = std::exchange(m_writing, nullptr);
        commitOn(*s, m_name, m_engine.notifySql(m_schema.table));
    }
    void rollbackWrite() noexcept override
    {
        if (PgSession *s = std::exchange(m_writing, nullptr))
            s->rollbackQuietly();
    }

    // A commit whose answer is lost may have been stored: the error says so.
    static void commitOn(PgSession &s, const QString &table, const QString &notify)
    {
        try {
            // The notification is sent in the same transaction as the change, and PostgreSQL
            // delivers it only if the commit succeeds.
            s.execMany(table, notify + QStringLiteral("COMMIT"));
        } catch (const TablesUnreachable &e) {
            // Only the lost-connection error gets the note; any other error passes as it is.
            throw TablesUnreachable(e.message() + QStringLiteral(" (whether the change was stored is not known)"));
        }
    }

    const TableSchema &schema() const { return m_schema; }
    const QString &name() const { return m_name; }
    void enter(PgSession *transaction) { m_tx = transaction; }
    void leave() { m_tx = nullptr; }

private:
    // A transaction's connection wins over the handle's own write, which wins over the shared
    // connection.
    PgSession &session() { return m_tx ? *m_tx : m_writing ? *m_writing : m_engine.shared(m_name); }

    PgEngine &m_engine;
    QString m_name;
    const TableSchema &m_schema;
    bool m_readOnly;
    PgSession *m_writing = nullptr;
    PgSession *m_tx = nullptr;
};

namespace {

class PgTransaction : public EngineTransaction
{
public:
    explicit PgTransaction(PgEngine &engine) : m_engine(engine) {}
    ~PgTransaction() override
    {
        // Covers a transaction that was never released, such as one whose start threw.
        if (m_session)
            m_engine.giveBack(std::move(m_session));
    }

    void start(const std::vector<PgTable *> &members, const QString &names)
    {
        m_names = names;
        // A connection apart from the shared one, so other handles keep reading the stored rows in
        // the meantime.
        m_session = m_engine.take(names);
        try {
            m_session->execMany(names, QStringLiteral("BEGIN"));
            std::set<QString> locked;
            for (PgTable *t : members) {
                // Two handles on the same SQL table lock it once.
                if (locked.insert(t->schema().sqlName).second)
                    m_session->execMany(t->name(), QStringLiteral("LOCK TABLE %1 IN SHARE ROW EXCLUSIVE MODE").arg(t->sqlTable()));
            }
        } catch (...) {
            // The members are not yet entered, so a refusal leaves every table on its usual
            // connection.
            m_session->rollbackQuietly();
            throw;
        }
        for (PgTable *t : members) {
            t->enter(m_session.get());
            m_members.push_back(t);
        }
    }

    // False once the session is gone or no longer inside a transaction, and commit then refuses.
    bool alive() override { return m_session && m_session->inTransaction(); }
    // Kept by table name, so each changed table is notified once at commit.
    void changed(TableBackend *member) override { m_changed.insert(static_cast<PgTable *>(member)->schema().table); }
    void commit() override
    {
        QString notify;
        // A member that made no change sends no notification.
        for (const QString &table : m_changed)
            notify += m_engine.notifySql(table);
        PgTable::commitOn(*m_session, m_names, notify);
    }
    void rollback() noexcept override { m_session->rollbackQuietly(); }
    void release() noexcept override
    {
        for (PgTable *t : m_members)
            t->leave();
        m_members.clear();
        // giveBack keeps the connection only when it is usable, idle and fewer than two are spare.
        m_engine.giveBack(std::move(m_session));
    }

private:
    PgEngine &m_engine;
    std::unique_ptr<PgSession> m_session;
    QString m_names;
    std::vector<PgTable *> m_members;
    std::set<QString> m_changed;
};

} // namespace

// ---------------------------------------------------------------------------------------

QString PgEngine::key() const
{
    // Two engines on the same server and schema give the same key, and Transaction requires one
    // key for all its tables.
    return QStringLiteral("postgresql:%1#%2").arg(m_config.service.isEmpty() ? m_config.connection : QStringLiteral("service=") + m_config.service,
                                                   m_config.schema);
}

void PgEngine::reach() { shared(QString()); }

std::shared_ptr<PgServer> PgServer::of(const EngineConfig &config)
{
    // There is one PgServer per server, not per schema, so engines of different schemas share its
    // connections. Entries are kept for the life of the program.
    static std::map<QString, std::shared_ptr<PgServer>> servers;
    const QString key = config.service.isEmpty() ? config.connection : QStringLiteral("service=") + config.service;
    // operator[] inserts an empty pointer for a new key, which the next lines fill.
    std::shared_ptr<PgServer> &server = servers[key];
    if (!server)
        server = std::make_shared<PgServer>(config);
    return server;
}

PgSession &PgServer::shared(const QString &table)
{
    m_shared.ensureConnected(table);
    return m_shared;
}

std::unique_ptr<PgSession> PgServer::take(const QString &table)
{
    std::unique_ptr<PgSession> s;
    if (!m_spare.empty()) {
        s = std::move(m_spare.back());
        m_spare.pop_back();
    } else {
        s = std::make_unique<PgSession>(m_config);
    }
    s->ensureConnected(table);
    return s;
}

void PgServer::giveBack(std::unique_ptr<PgSession> session)
{
    // A connection that is not kept is closed when the pointer goes out of scope.
    if (session && session->usable() && !session->inTransaction() && m_spare.size() < 2)
        m_spare.push_back(std::move(session));
}

QString PgEngine::place() const
{
    return QStringLiteral("the schema \"%1\" on the server %2").arg(m_config.schema, m_config.server());
}

QString PgEngine::qualified(const TableSchema &schema) const
{
    return quoted(m_config.schema) + QLatin1Char('.') + quoted(schema.sqlName);
}

QString PgEngine::notifySql(const QString &table) const
{
    // The trailing "; " lets the text go in front of COMMIT in one batch.
    return QStringLiteral("SELECT pg_notify(%1, %2); ").arg(literal(channel()), literal(table));
}

const PgEngine::TableInfo *PgEngine::info(const QString &name, const TableSchema &schema, bool fresh)
{
    PgSession &s = shared(name);
    // The list is read again on request, on first use, or when the shared connection differs from
    // the one the list was read on.
    if (fresh || !m_tablesRead || m_tablesReadOn != s.conn()) {
        // Tables of a schema the user may not use count as missing: using them would fail.
        const PgResult r = s.exec(name, QStringLiteral(
            "SELECT c.relname, a.attname, has_table_privilege(c.oid, 'INSERT') AND has_table_privilege(c.oid, 'UPDATE') "
            "AND has_table_privilege(c.oid, 'DELETE') FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
            "JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped "
            "WHERE n.nspname = $1 AND c.relkind IN ('r', 'p') AND has_schema_privilege(n.oid, 'USAGE') "
            "AND has_table_privilege(c.oid, 'SELECT') ORDER BY c.relname, a.attnum"),
            {m_config.schema});
        // Cleared first, so a table dropped on the server disappears from the cache.
        m_tables.clear();
        for (int i = 0; i < PQntuples(r.get()); ++i) {
            // The query returns one row per column, ordered by table, so each table's columns
            // collect in attnum order.
            TableInfo &t = m_tables[QString::fromUtf8(PQgetvalue(r.get(), i, 0))];
            t.columns << QString::fromUtf8(PQgetvalue(r.get(), i, 1));
            t.writable = pgValue(r.get(), i, 2).toBool();
        }
        m_tablesRead = true;
        m_tablesReadOn = s.conn();
    }
    const auto it = m_tables.find(schema.sqlName);
    return it == m_tables.end() ? nullptr : &it->second;
}

bool PgEngine::exists(const QString &name, const TableSchema &schema) { return info(name, schema, true) != nullptr; }

void PgEngine::createIn(PgSession &s, const QString &name, const TableSchema &schema)
{
    // Consoles starting together on an empty schema create each table once.
    s.exec(name, QStringLiteral("SELECT pg_advisory_xact_lock(hashtext($1))"), {QStringLiteral("sarvelon schema ") + m_config.schema});
    if (PQntuples(s.exec(name, QStringLiteral("SELECT 1 FROM pg_namespace WHERE nspname = $1"), {m_config.schema}).get()) == 0)
        s.execMany(name, QStringLiteral("CREATE SCHEMA %1").arg(quoted(m_config.schema)));
    // to_regclass is null for a missing table, so a table created in the meantime is not created
    // twice.
    const PgResult there = s.exec(name, QStringLiteral("SELECT to_regclass($1) IS NOT NULL"), {qualified(schema)});
    if (!pgValue(there.get(), 0, 0).toBool())
        s.execMany(name, createTableSql(schema, qualified(schema), PgTypes));
}

void PgEngine::create(const QString &name, const TableSchema &schema)
{
    // info reads the list fresh first, so create refuses a table that already exists on the
    // server.
    if (info(name, schema, true))
        raise(name, QString(), QStringLiteral("the table already exists in %1").arg(place()));
    PgSession &s = shared(name);
    try {
        s.execMany(name, QStringLiteral("BEGIN"));
        createIn(s, name, schema);
        s.execMany(name, QStringLiteral("COMMIT"));
    } catch (...) {
        s.rollbackQuietly();
        throw;
    }
    // Read again so the cache holds the new table.
    info(name, schema, true);
}

std::unique_ptr<TableBackend> PgEngine::open(const QString &name, const TableSchema &schema)
{
    // The cached list is tried first. Only when it misses is the server asked again before
    // creating the table.
    if (!info(name, schema, false) && !info(name, schema, true)) {
        // Created when missing, as the configuration table is on SQLite; a database user
        // without the right to create it is told so.
        try {
            create(name, schema);
        } catch (const TablesUnreachable &) {
            // A lost server is reported as it is, not as a missing table.
            throw;
        } catch (const TableError &e) {
            // If another console created the table in the meantime, the error is dropped and the
            // table is opened.
            if (!info(name, schema, true)) {
                // Strips the "Table ...: " prefix that raise adds: "Table "Config.DB": the reason"
                // keeps "the reason".
                const QString reason = e.message().section(QStringLiteral(": "), 1);
                raise(name, QString(), QStringLiteral("the table is missing in %1 and cannot be created: %2")
                                           .arg(place(), reason));
            }
        }
    }
    // A handle is writable only with insert, update and delete rights and when readOnlyServer does
    // not report the server as read-only.
    const bool writable = info(name, schema, false)->writable && !shared(name).readOnlyServer();
    return std::make_unique<PgTable>(*this, name, schema, !writable);
}

std::unique_ptr<EngineTransaction> PgEngine::begin(const std::vector<TableBackend *> &members, const QStringList &names)
{
    std::vector<PgTable *> tables;
    // The members are taken as this engine's tables, since Transaction checks that they share one
    // engine key.
    for (TableBackend *m : members)
        tables.push_back(static_cast<PgTable *>(m));
    auto tx = std::make_unique<PgTransaction>(*this);
    tx->start(tables, names.join(QStringLiteral(", ")));
    return tx;
}

} // namespace store::detail
