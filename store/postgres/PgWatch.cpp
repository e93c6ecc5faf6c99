#include "store/postgres/PgEngine.h"

#include "store/TableSql.h"

#include <QSocketNotifier>
#include <QTimer>

namespace store::detail {

namespace {

// How soon a lost listening connection is tried again.
constexpr int RetryMilliseconds = 1000;

// Listens on a connection of its own for the NOTIFY each change sends in its transaction,
// without ever waiting on the window's thread: connecting and reading follow the socket
// through the event loop. A connection lost (the server stopped, the network gone) is made
// again every second; once it is back, every table counts as changed, since what changed
// meanwhile was not heard.
class PgWatch : public ChangeSource
{
public:
    PgWatch(const EngineConfig &config, const QString &channel, ChangesSeen seen)
        : m_config(config), m_channel(channel), m_seen(std::move(seen))
    {
        m_retry.setSingleShot(true);
        QObject::connect(&m_retry, &QTimer::timeout, [this] { start(); });
        m_deadline.setSingleShot(true);
        QObject::connect(&m_deadline, &QTimer::timeout, [this] { lost(); });
        start();
    }
    ~PgWatch() override
    {
        drop(); // the notifiers go with m_owner
    }

private:
    // May run inside a notifier's own signal: the notifiers are put away, not deleted.
    void drop()
    {
        retire();
        PQfinish(m_conn);
        m_conn = nullptr;
    }

    void retire()
    {
        for (QSocketNotifier *n : {m_read, m_write}) {
            if (n) {
                n->setEnabled(false);
                n->deleteLater();
            }
        }
        m_read = m_write = nullptr;
        m_socket = -1;
    }

    void lost()
    {
        drop();
        m_deadline.stop();
        m_retry.start(RetryMilliseconds);
    }

    void start()
    {
        drop();
        const PgConnectParams params(m_config, true);
        m_conn = PQconnectStartParams(params.keywordPointers.data(), params.valuePointers.data(), 1);
        if (!m_conn || PQstatus(m_conn) == CONNECTION_BAD) {
            lost();
            return;
        }
        quietNotices(m_conn);
        m_listening = false;
        m_deadline.start(ConnectTimeoutSeconds * 1000);
        connecting(PGRES_POLLING_WRITING);
    }

    // Follows libpq's connection steps; the socket may change between hosts.
    void connecting(PostgresPollingStatusType status)
    {
        if (status == PGRES_POLLING_FAILED) {
            lost();
            return;
        }
        if (status == PGRES_POLLING_OK) {
            m_deadline.stop();
            listen();
            return;
        }
        watchSocket(status == PGRES_POLLING_WRITING);
    }

    void watchSocket(bool forWriting)
    {
        const int socket = PQsocket(m_conn);
        if (socket != m_socket) {
            retire();
            if (socket < 0) {
                lost();
                return;
            }
            m_socket = socket;
            m_read = new QSocketNotifier(socket, QSocketNotifier::Read, &m_owner);
            m_write = new QSocketNotifier(socket, QSocketNotifier::Write, &m_owner);
            QObject::connect(m_read, &QSocketNotifier::activated, [this] { readable(); });
            QObject::connect(m_write, &QSocketNotifier::activated, [this] { connecting(PQconnectPoll(m_conn)); });
        }
        m_write->setEnabled(forWriting && !m_listening);
        m_read->setEnabled(!forWriting || m_listening);
    }

    void listen()
    {
        PQsetnonblocking(m_conn, 1);
        if (!PQsendQuery(m_conn, QStringLiteral("LISTEN %1").arg(quoted(m_channel)).toUtf8().constData())) {
            lost();
            return;
        }
        PQflush(m_conn);
        m_listening = true;
        watchSocket(false);
        // Back after a loss: what changed meanwhile was not heard.
        if (std::exchange(m_heardBefore, true)) {
            QStringList all;
            for (const TableSchema &s : allSchemas())
                all << s.table;
            m_seen(all);
        }
    }

    void readable()
    {
        if (!m_listening) {
            connecting(PQconnectPoll(m_conn));
            return;
        }
        if (!PQconsumeInput(m_conn) || PQstatus(m_conn) != CONNECTION_OK) {
            lost();
            return;
        }
        while (!PQisBusy(m_conn)) {
            PGresult *r = PQgetResult(m_conn);
            if (!r)
                break;
            PQclear(r);
        }
        QStringList tables;
        while (PGnotify *n = PQnotifies(m_conn)) {
            const QString table = QString::fromUtf8(n->extra);
            if (schemaFor(table) && !tables.contains(table))
                tables << table;
            PQfreemem(n);
        }
        if (!tables.isEmpty())
            m_seen(tables);
    }

    const EngineConfig &m_config;
    QString m_channel;
    ChangesSeen m_seen;
    PGconn *m_conn = nullptr;
    int m_socket = -1;
    bool m_listening = false;
    bool m_heardBefore = false;
    QObject m_owner; // of the notifiers
    QSocketNotifier *m_read = nullptr;
    QSocketNotifier *m_write = nullptr;
    QTimer m_retry;
    QTimer m_deadline;
};

} // namespace

std::unique_ptr<ChangeSource> PgEngine::watch(ChangesSeen seen)
{
    return std::make_unique<PgWatch>(m_config, channel(), std::move(seen));
}

} // namespace store::detail
