// scripts/run-demo.sh as `make run` starts it: the console and the two demo simulators; a
// SIGTERM to the script stops all three at once (the console is not waited for first).
#include "ScriptProcesses.h"

#include <QDir>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using namespace scripttest;

class RunDemoTest : public QObject
{
    Q_OBJECT

private slots:
    void termStopsConsoleAndSimulators();
};

void RunDemoTest::termStopsConsoleAndSimulators()
{
    {
        // The demo's network matrix is on the fixed port 5555.
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 5555))
            QSKIP("port 5555 is in use (a demo running?)");
    }
    // A program folder of its own, as the build lays it out.
    QTemporaryDir bin;
    QVERIFY(bin.isValid());
    for (const char *program : {"sarvelon", "matrix-sim"})
        QVERIFY(QFile::copy(QStringLiteral(SARVELON_BIN_DIR "/") + QLatin1String(program), bin.filePath(QLatin1String(program))));
    for (const char *program : {"sarvelon", "matrix-sim"})
        QVERIFY(QFile::setPermissions(bin.filePath(QLatin1String(program)), QFile::ReadOwner | QFile::ExeOwner));
    QVERIFY(QDir().mkpath(bin.filePath(QStringLiteral("KorvathDB"))));
    for (const char *table : {"MatrixDB.DB", "ChannelDescDB.DB", "ScreenDescDB.DB", "RoleDB.db"})
        QVERIFY(QFile::copy(QStringLiteral(SARVELON_BIN_DIR "/KorvathDB/") + QLatin1String(table),
                            bin.filePath(QStringLiteral("KorvathDB/")) + QLatin1String(table)));
    QVERIFY(QDir().mkpath(bin.filePath(QStringLiteral("home"))));

    QProcess script;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), bin.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), bin.filePath(QStringLiteral("home/.config")));
    script.setProcessEnvironment(env);
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.start(QStringLiteral("bash"), {QStringLiteral(SARVELON_SOURCE_DIR "/scripts/run-demo.sh"), bin.path()});
    QVERIFY(script.waitForStarted(10000));
    ScriptGuard guard{script, {}};

    // Two simulators and the console.
    const QStringList expected{QStringLiteral("matrix-sim"), QStringLiteral("matrix-sim"), QStringLiteral("sarvelon")};
    QList<qint64> started;
    QTRY_VERIFY_WITH_TIMEOUT(commandsOf(started = childrenOf(script.processId())) == expected, 20000);
    guard.pids = started;
    // The console is up (it has its configuration table) before it is stopped.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(bin.filePath(QStringLiteral("KorvathDB/Config.DB"))), 20000);

    ::kill(pid_t(script.processId()), SIGTERM);
    QVERIFY(script.waitForFinished(15000));
    QCOMPARE(script.exitCode(), 143);
    for (qint64 pid : started)
        QVERIFY2(gone(pid), qPrintable(QStringLiteral("pid %1 still runs").arg(pid)));
    QVERIFY(!QFileInfo(bin.filePath(QStringLiteral("ports/COM1"))).isSymLink());
}

QTEST_GUILESS_MAIN(RunDemoTest)
#include "tst_rundemo.moc"
