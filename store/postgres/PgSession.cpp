/*
 * Wraps one libpq connection so that no call waits without bound. ensureConnected connects with
 * the shared keyword arrays, sets UTF8 and lock_timeout, and checks the server's encoding and
 * read-only default. exec and execMany both pass through run, which sends without blocking, polls
 * the socket against one deadline and collects every result. failed turns a server error either
 * into TablesUnreachable, after dropping the connection, or into a table error. After a drop,
 * usable() is false and the next ensureConnected connects anew; pgValue reads cells back as the
 * variant types run sends.
 */
#include "store/postgres/PgSession.h"

#include "store/TableSql.h"

#include <QElapsedTimer>

#include <poll.h>

namespace store::detail {

namespace {

// The wait for an answer: another writer's lock (refused by the server after it), and then
// as long as a connection may take.
constexpr int AnswerMilliseconds = LockWaitMilliseconds + ConnectTimeoutSeconds * 1000;

// PostgreSQL's type numbers (pg_type.h) of the columns the tables use.
constexpr Oid BoolOid = 16;
constexpr Oid Int8Oid = 20;
constexpr Oid Int2Oid = 21;
constexpr Oid Int4Oid = 23;
constexpr Oid TextOid = 25;

// libpq's messages may span lines and end in a newline; simplified() folds them into one line for
// the error text.
QString oneLine(const char *text)
{
    return QString::fromUtf8(text).simplified();
}

} // namespace

// Fills the keyword/value pairs first, so that the configuration's dbname comes last and may
// override the defaults. Only then does it take the pointer arrays; these end in null because
// libpq reads up to a null keyword, and they stay valid only while this object lives.
PgConnectParams::PgConnectParams(const EngineConfig &config, bool keepAlive)
{
    const auto add = [this](const char *k, const QByteArray &v) {
        keywords.emplace_back(k);
        values.push_back(v);
    };
    add("connect_timeout", QByteArray::number(ConnectTimeoutSeconds));
    add("application_name", "sarvelon");
    if (keepAlive) {
        // A connection that only listens learns of a vanished server from these (TCP only).
        add("keepalives", "1");
        add("keepalives_idle", "5");
        add("keepalives_interval", "2");
        add("keepalives_count", "2");
    }
    // Either the whole connection string or "service=NAME" goes in as dbname; the callers pass
    // expand_dbname 1, so libpq parses it as a connection string.
    add("dbname", config.service.isEmpty() ? config.connection.toUtf8() : "service=" + config.service.toUtf8());
    for (size_t i = 0; i < keywords.size(); ++i) {
        keywordPointers.push_back(keywords[i].constData());
        valuePointers.push_back(values[i].constData());
    }
    keywordPointers.push_back(nullptr);
    valuePointers.push_back(nullptr);
}

void quietNotices(PGconn *conn)
{
    // The empty processor swallows each notice.
    PQsetNoticeProcessor(conn, [](void *, const char *) {}, nullptr);
}

PgSession::~PgSession() { drop(); }

void PgSession::drop() noexcept
{
    // The pointer is cleared so that usable, run and inTransaction all see no connection
    // afterwards.
    PQfinish(m_conn);
    m_conn = nullptr;
}

bool PgSession::usable()
{
    if (!m_conn || PQstatus(m_conn) != CONNECTION_OK)
        return false;
    // An idle connection hears from the server only when it ends the connection (a restart,
    // an administrator) or, rarely, of a changed setting: either way a new connection is
    // the sound one. Looked at without waiting.
    pollfd p{PQsocket(m_conn), POLLIN, 0};
    // Only an idle connection is checked, since inside a transaction unread input may belong to
    // the work under way. poll with timeout 0 returns at once, and a positive count means data or
    // a hang-up is waiting.
    if (PQtransactionStatus(m_conn) == PQTRANS_IDLE && ::poll(&p, 1, 0) > 0) {
        drop();
        return false;
    }
    return true;
}

void PgSession::unreachable(const QString &table, const QString &reason) const
{
    const QString what = QStringLiteral("the tables on the server %1 cannot be reached: %2").arg(m_config.server(), reason);
    // With an empty table name the text is capitalised, as in "The tables on the server H cannot
    // be reached: ..."; otherwise it reads "Table "T": the tables on the server H ...".
    throw TablesUnreachable(table.isEmpty() ? what.left(1).toUpper() + what.mid(1) : QStringLiteral("Table \"%1\": %2").arg(table, what));
}

void PgSession::ensureConnected(const QString &table)
{
    if (usable())
        return;
    drop();
    const PgConnectParams params(m_config, false);
    // This blocks, bounded by connect_timeout.
    m_conn = PQconnectdbParams(params.keywordPointers.data(), params.valuePointers.data(), 1);
    if (!m_conn || PQstatus(m_conn) != CONNECTION_OK) {
        const QString reason = m_conn ? oneLine(PQerrorMessage(m_conn)) : QStringLiteral("out of memory");
        drop();
        unreachable(table, reason);
    }
    quietNotices(m_conn);
    // UTF8 on both ends matches the toUtf8 used when sending and the fromUtf8 used when reading.
    if (PQsetClientEncoding(m_conn, "UTF8") != 0) {
        const QString reason = oneLine(PQerrorMessage(m_conn));
        drop();
        raise(table, QString(), QStringLiteral("database error: %1").arg(reason));
    }
    // A write waits for another writer as long as on SQLite, then is refused.
    const PgResult r = execMany(table, QStringLiteral("SET lock_timeout = %1; SELECT current_setting('server_encoding'), "
                                                      "current_setting('transaction_read_only')")
                                           .arg(LockWaitMilliseconds));
    // Two statements need execMany, and run returns the last non-error result, so r holds the
    // SELECT's single row.
    const QString encoding = QString::fromUtf8(PQgetvalue(r.get(), 0, 0));
    if (encoding != QLatin1String("UTF8")) {
        drop();
        raise(table, QString(), QStringLiteral("the database's encoding is %1; the tables keep Chinese texts and need UTF8").arg(encoding));
    }
    // "on" means this session's transactions are read-only by default.
    m_readOnlyServer = qstrcmp(PQgetvalue(r.get(), 0, 1), "on") == 0;
}

bool PgSession::inTransaction() const
{
    return m_conn && PQstatus(m_conn) == CONNECTION_OK && PQtransactionStatus(m_conn) == PQTRANS_INTRANS;
}

PgResult PgSession::exec(const QString &table, const QString &sql, const std::vector<QVariant> &params)
{
    // exec always passes a parameter vector, even an empty one, so it goes through
    // PQsendQueryParams, which takes a single statement; execMany's PQsendQuery may carry several.
    return run(table, sql.toUtf8(), &params);
}

PgResult PgSession::execMany(const QString &table, const QString &sql)
{
    return run(table, sql.toUtf8(), nullptr);
}

void PgSession::rollbackQuietly() noexcept
{
    // Without a connection or an open transaction there is nothing to roll back. Errors are
    // swallowed because the method is noexcept.
    if (!m_conn || PQstatus(m_conn) != CONNECTION_OK || PQtransactionStatus(m_conn) == PQTRANS_IDLE)
        return;
    try {
        execMany(QString(), QStringLiteral("ROLLBACK"));
    } catch (...) {
    }
}

PgResult PgSession::run(const QString &table, const QByteArray &sql, const std::vector<QVariant> *params)
{
    if (!m_conn || PQstatus(m_conn) != CONNECTION_OK)
        unreachable(table, QStringLiteral("the connection was lost"));
    int sent;
    if (params) {
        std::vector<QByteArray> texts;
        std::vector<const char *> values;
        std::vector<Oid> types;
        for (const QVariant &v : *params) {
            if (v.isNull()) {
                texts.emplace_back();
                // A null value goes as a null pointer with type 0.
                types.push_back(0); // the server takes the column's type
            } else if (v.typeId() == QMetaType::Bool) {
                texts.emplace_back(v.toBool() ? "true" : "false");
                types.push_back(BoolOid);
            } else if (v.typeId() == QMetaType::QString) {
                texts.push_back(v.toString().toUtf8());
                types.push_back(TextOid);
            } else {
                // Any other variant is sent as int8 text; for example QVariant(42) becomes "42"
                // with Int8Oid.
                texts.push_back(QByteArray::number(v.toLongLong()));
                types.push_back(Int8Oid);
            }
        }
        for (size_t i = 0; i < texts.size(); ++i)
            values.push_back((*params)[i].isNull() ? nullptr : texts[i].constData());
        // Null format arrays mean every parameter and the result are in text form, which pgValue
        // parses.
        sent = PQsendQueryParams(m_conn, sql.constData(), int(values.size()), types.data(), values.data(), nullptr, nullptr, 0);
    } else {
        sent = PQsendQuery(m_conn, sql.constData());
    }
    QElapsedTimer clock;
    clock.start();
    // One clock covers both the flush loop and the read loop, so the whole call is bounded by
    // AnswerMilliseconds. A timeout or a poll error drops the connection and throws.
    const auto wait = [&](short events) {
        const qint64 left = AnswerMilliseconds - clock.elapsed();
        pollfd p{PQsocket(m_conn), events, 0};
        if (left <= 0 || ::poll(&p, 1, int(left)) <= 0) {
            drop();
            unreachable(table, QStringLiteral("no answer within %1 s").arg(AnswerMilliseconds / 1000));
        }
        return p.revents;
    };
    const auto lost = [&] {
        const QString reason = oneLine(PQerrorMessage(m_conn));
        drop();
        unreachable(table, reason.isEmpty() ? QStringLiteral("the connection was lost") : reason);
    };
    if (!sent)
        lost();
    // PQflush returns 1 while output remains. Consuming input meanwhile keeps the server from
    // stalling on its own unread output.
    for (int f; (f = PQflush(m_conn)) != 0;) {
        if (f < 0)
            lost();
        if ((wait(POLLIN | POLLOUT) & POLLIN) && !PQconsumeInput(m_conn))
            lost();
    }
    PgResult error, last;
    // Results are drained until PQgetResult gives null, which leaves the connection ready for the
    // next command. The first error is kept, and the last non-error result is returned.
    for (;;) {
        while (PQisBusy(m_conn)) {
            wait(POLLIN);
            if (!PQconsumeInput(m_conn))
                lost();
        }
        PgResult r(PQgetResult(m_conn));
        if (!r)
            break;
        const ExecStatusType status = PQresultStatus(r.get());
        if (status == PGRES_FATAL_ERROR || status == PGRES_BAD_RESPONSE || status == PGRES_NONFATAL_ERROR) {
            if (!error)
                error = std::move(r);
        } else {
            last = std::move(r);
        }
    }
    if (error)
        failed(table, error.get());
    // The link may break without any error result, and that counts as a loss too.
    if (PQstatus(m_conn) != CONNECTION_OK)
        lost();
    return last;
}

void PgSession::failed(const QString &table, const PGresult *result)
{
    const QByteArray state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
    const char *primary = PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY);
    const QString message = oneLine(primary ? primary : PQresultErrorMessage(result));
    // Class 08: connection exceptions; 57P01..03: the server shuts down or starts up.
    if (PQstatus(m_conn) != CONNECTION_OK || state.startsWith("08") || state == "57P01" || state == "57P02" || state == "57P03") {
        drop();
        unreachable(table, message);
    }
    if (state == "55P03") // lock_not_available: lock_timeout ran out
        raise(table, QString(), lockedReason());
    if (state == "25006") // read_only_sql_transaction: a standby, or a read-only default
        raise(table, QString(), readOnlyReason());
    raise(table, QString(), QStringLiteral("database error: %1").arg(message));
}

QVariant pgValue(const PGresult *r, int row, int column)
{
    // The null check comes first, since PQgetvalue gives an empty string for a null.
    if (PQgetisnull(r, row, column))
        return QVariant();
    const char *text = PQgetvalue(r, row, column);
    // The type is chosen by the column's type OID: every integer width becomes qlonglong, a bool
    // arrives as "t" or "f", and anything else is read as UTF-8 text.
    switch (PQftype(r, column)) {
    case Int8Oid:
    case Int4Oid:
    case Int2Oid:
        return QVariant(QByteArray(text).toLongLong());
    case BoolOid:
        return QVariant(text[0] == 't');
    default:
        return QVariant(QString::fromUtf8(text));
    }
}

} // namespace store::detail
