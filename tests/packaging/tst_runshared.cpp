// scripts/run-shared.sh as `make run-shared` starts it: a throwaway PostgreSQL server with the
// demo catalogue copied in, two consoles on it and the demo simulators (the network matrix
// once, a serial matrix per desk); a SIGTERM to the script stops every one of them, the
// server included, and removes its folder.
#include "ScriptProcesses.h"

#include <QDir>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <libpq-fe.h>

using namespace scripttest;

namespace {

// One number a query on the script's server gives; -1 when it cannot be asked.
long long askServer(const QString &socketFolder, const char *sql)
{
    const QByteArray conninfo = QStringLiteral("host=%1 dbname=postgres user=postgres connect_timeout=3").arg(socketFolder).toUtf8();
    PGconn *conn = PQconnectdb(conninfo.constData());
    long long value = -1;
    if (PQstatus(conn) == CONNECTION_OK) {
        PGresult *r = PQexec(conn, sql);
        if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1)
            value = QByteArray(PQgetvalue(r, 0, 0)).toLongLong();
        PQclear(r);
    }
    PQfinish(conn);
    return value;
}

} // namespace

class RunSharedTest : public QObject
{
    Q_OBJECT

private slots:
    void termStopsServerConsolesAndSimulators();
};

void RunSharedTest::termStopsServerConsolesAndSimulators()
{
    {
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 5555))
            QSKIP("port 5555 is in use (a demo running?)");
    }
    // The script's temporary folder goes here; the server's user passes through it.
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    QVERIFY(QFile::setPermissions(tmp.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeGroup
                                                  | QFile::ExeOther));
    QVERIFY(QDir().mkpath(tmp.filePath(QStringLiteral("home"))));

    QProcess script;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("TMPDIR"), tmp.path());
    env.insert(QStringLiteral("HOME"), tmp.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), tmp.filePath(QStringLiteral("home/.config")));
    script.setProcessEnvironment(env);
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.start(QStringLiteral("bash"), {QStringLiteral(SARVELON_SOURCE_DIR "/scripts/run-shared.sh"), QStringLiteral(SARVELON_BIN_DIR)});
    QVERIFY(script.waitForStarted(10000));
    ScriptGuard guard{script, {}};

    // Three simulators and the two consoles.
    const QStringList expected{QStringLiteral("matrix-sim"), QStringLiteral("matrix-sim"), QStringLiteral("matrix-sim"),
                               QStringLiteral("sarvelon"), QStringLiteral("sarvelon")};
    QList<qint64> started;
    QTRY_VERIFY_WITH_TIMEOUT(commandsOf(started = childrenOf(script.processId())) == expected, 60000);
    guard.pids = started;
    const QStringList made = QDir(tmp.path()).entryList({QStringLiteral("sarvelon-shared-*")}, QDir::Dirs);
    QCOMPARE(made.size(), 1);
    const QString work = tmp.filePath(made.first());
    const QString socket = work + QStringLiteral("/pg/socket");
    QFile pidFile(work + QStringLiteral("/pg/data/postmaster.pid"));
    QVERIFY(pidFile.open(QIODevice::ReadOnly));
    const qint64 server = pidFile.readLine().trimmed().toLongLong();
    QVERIFY(server > 0 && !gone(server));
    for (const char *desk : {"desk1", "desk2"}) {
        QFile conf(work + QLatin1Char('/') + QLatin1String(desk) + QStringLiteral("/engine.conf"));
        QVERIFY(conf.open(QIODevice::ReadOnly));
        QVERIFY(conf.readAll().contains(socket.toUtf8()));
    }
    // The demo catalogue on the server, and both consoles connected to it.
    QCOMPARE(askServer(socket, "SELECT count(*) FROM sarvelon.\"MatrixDB\""), 3LL);
    QTRY_VERIFY_WITH_TIMEOUT(askServer(socket, "SELECT count(DISTINCT pid) FROM pg_stat_activity WHERE application_name = 'sarvelon'") >= 2,
                             20000);

    ::kill(pid_t(script.processId()), SIGTERM);
    QVERIFY(script.waitForFinished(30000));
    QCOMPARE(script.exitCode(), 143);
    for (qint64 pid : started)
        QVERIFY2(gone(pid), qPrintable(QStringLiteral("pid %1 still runs").arg(pid)));
    // pg_ctl returns once the server has removed its pid file; the process may take a moment more.
    QTRY_VERIFY2_WITH_TIMEOUT(gone(server), "the server still runs", 10000);
    QVERIFY(!QFileInfo::exists(work));
}

QTEST_GUILESS_MAIN(RunSharedTest)
#include "tst_runshared.moc"
