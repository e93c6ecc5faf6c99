/*
 * Sets up one throwaway PostgreSQL server for a test program, reached only through a Unix socket
 * in its own temporary folder. The constructor makes the folder, hands it to the user postgres
 * when the program runs as root, starts a detached watchdog, then runs initdb and start(); at the
 * first failure it stores the reason in m_error and stops. start() and stop() launch the server
 * tools through run(), while query() and exec() each open a fresh libpq connection from
 * connection(). The destructor stops the server and removes the folder.
 */
#include "tests/support/PgCluster.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QVector>

#include <libpq-fe.h>

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace testsupport {

namespace {

// Every server tool is taken from this fixed folder; the constructor checks only that initdb is
// present.
const QString Bin = QStringLiteral("/usr/lib/postgresql/15/bin/");

} // namespace

PgCluster &PgCluster::instance()
{
    // Built on the first call, so the server starts only when a test first asks for it, and
    // destroyed at program exit, which runs the destructor's stop.
    static PgCluster cluster;
    return cluster;
}

PgCluster::PgCluster()
{
    // Root may not run a server: the user the postgresql package makes runs it then.
    m_asPostgres = ::geteuid() == 0;
    const passwd *postgres = m_asPostgres ? ::getpwnam("postgres") : nullptr;
    if (m_asPostgres && !postgres) {
        m_error = QStringLiteral("running as root, and there is no user postgres to run the server (install postgresql)");
        return;
    }
    if (!QFile::exists(Bin + QStringLiteral("initdb"))) {
        m_error = QStringLiteral("%1initdb is missing (install postgresql)").arg(Bin);
        return;
    }
    // mkdtemp replaces the trailing six X's in place, so templ then names the folder it made.
    QByteArray templ = QFile::encodeName(QDir::tempPath() + QStringLiteral("/sarvelon-pg-XXXXXX"));
    if (!::mkdtemp(templ.data())) {
        m_error = QStringLiteral("cannot make a temporary folder");
        return;
    }
    m_folder = QFile::decodeName(templ);
    QDir().mkpath(socketFolder());
    if (m_asPostgres) {
        // Both the folder and the socket folder must belong to postgres, or a server run as that
        // user could not write its data or its socket.
        for (const QString &path : {m_folder, socketFolder()})
            if (::chown(QFile::encodeName(path).constData(), postgres->pw_uid, postgres->pw_gid) != 0) {
                m_error = QStringLiteral("cannot give %1 to the user postgres").arg(path);
                return;
            }
    }
    // Should this program die, the watchdog stops the server and removes the folder.
    const QString stopAndRemove =
        QStringLiteral("while kill -0 %1 2>/dev/null; do sleep 1; done; %2%3pg_ctl -D '%4/data' -m immediate stop >/dev/null 2>&1; rm -rf '%4'")
            .arg(QCoreApplication::applicationPid())
            .arg(m_asPostgres ? QStringLiteral("runuser -u postgres -- ") : QString(), Bin, m_folder);
    // The watchdog polls this program's pid every second with kill -0; once the program is gone by
    // any means, it stops the server and removes the folder. It is started before initdb so that a
    // death during setup is covered too.
    QProcess::startDetached(QStringLiteral("sh"), {QStringLiteral("-c"), stopAndRemove});

    QString output;
    // Trust authentication needs no password, and -U postgres names the superuser postgres whoever
    // runs initdb.
    if (!run(Bin + QStringLiteral("initdb"), {QStringLiteral("-D"), m_folder + QStringLiteral("/data"), QStringLiteral("-A"), QStringLiteral("trust"),
                                              QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--locale=C"),
                                              QStringLiteral("-U"), QStringLiteral("postgres"), QStringLiteral("--no-sync"),
                                              QStringLiteral("--no-instructions")},
             &output)) {
        m_error = QStringLiteral("initdb failed: ") + output;
        return;
    }
    if (!start()) {
        QFile log(m_folder + QStringLiteral("/log"));
        log.open(QIODevice::ReadOnly);
        m_error = QStringLiteral("the server did not start: ") + QString::fromUtf8(log.readAll());
    }
}

PgCluster::~PgCluster()
{
    // An empty folder means the constructor failed before mkdtemp succeeded, so there is nothing
    // to stop or remove.
    if (m_folder.isEmpty())
        return;
    // At the program's exit, past its event loop: a plain shell.
    const QString stop = QStringLiteral("%1%2pg_ctl -D '%3/data' -m immediate -w stop >/dev/null 2>&1; rm -rf '%3'")
                             .arg(m_asPostgres ? QStringLiteral("runuser -u postgres -- ") : QString(), Bin, m_folder);
    // When the shell command fails, the folder is still removed from here.
    if (std::system(stop.toLocal8Bit().constData()) != 0)
        QDir(m_folder).removeRecursively();
}

bool PgCluster::run(const QString &program, const QStringList &arguments, QString *output) const
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    // The server's folders are reached as postgres: start from a folder it may enter.
    p.setWorkingDirectory(m_folder);
    if (m_asPostgres)
        p.start(QStringLiteral("runuser"), QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"), program} + arguments);
    else
        p.start(program, arguments);
    // A tool still running after 60 seconds counts as a failure; its output so far is read all the
    // same.
    const bool finished = p.waitForFinished(60000);
    if (output)
        *output = QString::fromLocal8Bit(p.readAll());
    return finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool PgCluster::start()
{
    // Fast and throwaway: nothing is synced to disk; a kill of a client still ends its
    // transaction on the server as on any other.
    const QString options = QStringLiteral("-k '%1' -c listen_addresses='' -c fsync=off -c synchronous_commit=off "
                                           "-c full_page_writes=off -c max_connections=60")
                                .arg(socketFolder());
    // -w makes pg_ctl wait until the server accepts connections, so m_running being true means it
    // is usable.
    m_running = run(Bin + QStringLiteral("pg_ctl"), {QStringLiteral("-D"), m_folder + QStringLiteral("/data"), QStringLiteral("-o"), options,
                                                     QStringLiteral("-l"), m_folder + QStringLiteral("/log"), QStringLiteral("-w"),
                                                     QStringLiteral("start")});
    return m_running;
}

bool PgCluster::stop()
{
    const bool stopped = run(Bin + QStringLiteral("pg_ctl"), {QStringLiteral("-D"), m_folder + QStringLiteral("/data"), QStringLiteral("-m"),
                                                              QStringLiteral("fast"), QStringLiteral("-w"), QStringLiteral("stop")});
    // On a failed stop m_running stays true.
    if (stopped)
        m_running = false;
    return stopped;
}

QString PgCluster::connection(const QString &user) const
{
    // A host given as a folder makes libpq use the Unix socket there, and the port picks the
    // socket file's name.
    return QStringLiteral("host=%1 port=5432 dbname=postgres user=%2").arg(socketFolder(), user);
}

QVector<QStringList> PgCluster::query(const QString &sql) const
{
    QVector<QStringList> rows;
    // A failed connection or query yields an empty list, the same as a query with no rows.
    PGconn *conn = PQconnectdb(connection().toUtf8().constData());
    if (PQstatus(conn) == CONNECTION_OK) {
        PQsetClientEncoding(conn, "UTF8");
        PGresult *r = PQexec(conn, sql.toUtf8().constData());
        for (int i = 0; i < PQntuples(r); ++i) {
            QStringList row;
            for (int c = 0; c < PQnfields(r); ++c)
                row << QString::fromUtf8(PQgetvalue(r, i, c));
            rows << row;
        }
        PQclear(r);
    }
    PQfinish(conn);
    return rows;
}

QString PgCluster::exec(const QString &sql) const
{
    PGconn *conn = PQconnectdb(connection().toUtf8().constData());
    QString error;
    if (PQstatus(conn) != CONNECTION_OK) {
        error = QString::fromUtf8(PQerrorMessage(conn));
    } else {
        PQsetClientEncoding(conn, "UTF8");
        PGresult *r = PQexec(conn, sql.toUtf8().constData());
        // An empty returned string means success; both command and row-returning results count as
        // success.
        if (PQresultStatus(r) != PGRES_COMMAND_OK && PQresultStatus(r) != PGRES_TUPLES_OK)
            error = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
        PQclear(r);
    }
    PQfinish(conn);
    return error;
}

} // namespace testsupport
