#pragma once

// Store-internal: one connection to the PostgreSQL server of an engine configuration, through
// libpq's C API. Every call waits at most a bounded time for the server: connecting, the
// connection time-out (3 s); an answer, the lock wait and that time-out again. A server that
// does not answer gives TablesUnreachable naming it and the reason; the connection is then
// dropped, and the next use connects anew.

#include "store/Engine.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <libpq-fe.h>

#include <memory>
#include <vector>

namespace store::detail {

// How long a connection attempt may take (libpq's connect_timeout, per host).
constexpr int ConnectTimeoutSeconds = 3;

struct PgResultFree
{
    void operator()(PGresult *r) const { PQclear(r); }
};
using PgResult = std::unique_ptr<PGresult, PgResultFree>;

// The keyword arrays libpq connects by: the program's defaults, then the configuration's
// connection string or service, which may override them.
struct PgConnectParams
{
    explicit PgConnectParams(const EngineConfig &config, bool keepAlive);
    std::vector<QByteArray> keywords, values;
    std::vector<const char *> keywordPointers, valuePointers;
};

// Keeps libpq from printing the server's notices (and the message of a server ending the
// connection) on stderr: what matters reaches the operator as the table errors.
void quietNotices(PGconn *conn);

// A value of a result as the handle holds values: null, qlonglong, bool or QString.
QVariant pgValue(const PGresult *result, int row, int column);

class PgSession
{
public:
    explicit PgSession(const EngineConfig &config) : m_config(config) {}
    ~PgSession();
    PgSession(const PgSession &) = delete;
    PgSession &operator=(const PgSession &) = delete;

    // Connected, and not closed by the server meanwhile (looked at without waiting).
    bool usable();
    // Connects when not usable; table names the table the connection is made for.
    void ensureConnected(const QString &table);

    // One statement with parameters (null, qlonglong, bool or QString), or several without.
    PgResult exec(const QString &table, const QString &sql, const std::vector<QVariant> &params = {});
    PgResult execMany(const QString &table, const QString &sql);
    // Rolls back whatever is open, quietly (nothing to do on a lost connection).
    void rollbackQuietly() noexcept;

    bool inTransaction() const;
    bool readOnlyServer() const { return m_readOnlyServer; }
    PGconn *conn() const { return m_conn; }

    // The error of a server out of reach, naming it.
    [[noreturn]] void unreachable(const QString &table, const QString &reason) const;

private:
    PgResult run(const QString &table, const QByteArray &sql, const std::vector<QVariant> *params);
    [[noreturn]] void failed(const QString &table, const PGresult *result);
    void drop() noexcept;

    const EngineConfig &m_config;
    PGconn *m_conn = nullptr;
    bool m_readOnlyServer = false;
};

} // namespace store::detail
