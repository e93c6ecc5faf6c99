// sarvelon-db as an administrator runs it: a server made ready (schema, tables, the group
// role a console's user joins, the README's three lines), a site's SQLite folder copied in
// and back out row for row, a target holding rows refused unless replaced, and check.

#include "tests/support/PgCluster.h"
#include "tests/support/TempProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include "store/Table.h"

using testsupport::Engine;
using testsupport::PgCluster;
using testsupport::TempProgramFolder;

namespace {

QString u(const char *utf8) { return QString::fromUtf8(utf8); }

struct Run
{
    int code = -1;
    QString out;
    QString err;
};

Run sarvelonDb(const QStringList &arguments)
{
    QProcess p;
    p.start(QStringLiteral(SARVELON_DB_PROGRAM), arguments);
    Run r;
    if (!p.waitForFinished(30000))
        return r;
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Every table of a program folder, as the console reads it.
QVector<QVector<QStringList>> everything(const TempProgramFolder &dir)
{
    QVector<QVector<QStringList>> all;
    for (const char *t : {"MatrixDB.DB", "ChannelDescDB.DB", "ScreenDescDB", "Config.DB", "RoleDB.db", "LockDB"})
        all << dir.rows(QLatin1String(t));
    return all;
}

} // namespace

class TestDbTool : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(PgCluster::instance().ok(), qPrintable(PgCluster::instance().error()));
    }

    void initCopyAndCheck()
    {
        // A site's tables, as a console left them.
        TempProgramFolder site;
        site.writeDelivered();
        site.ensureConfig();
        site.addMatrix(u("演播室矩阵"), u("VCA"), 3, 2, true, u("离线模式"), QString(), QString(), QString(), {u("摄像机1")});
        site.setTimeout(700);

        // The position that will use the server: its engine.conf names it.
        TempProgramFolder shared(Engine::PostgreSQL);
        QVERIFY2(shared.isValid(), qPrintable(shared.error()));
        const QStringList here{u("--folder"), shared.appDirectory()};

        Run r = sarvelonDb(here + QStringList{u("init"), u("--group"), u("desks")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY2(r.out.contains(u("table MatrixDB: created")) && r.out.contains(u("table LockDB: created"))
                     && r.out.contains(u("role desks: created")),
                 qPrintable(r.out));
        r = sarvelonDb(here + QStringList{u("init"), u("--group"), u("desks")}); // again: nothing new
        QVERIFY2(r.code == 0 && r.out.contains(u("table MatrixDB: there")) && r.out.contains(u("role desks: there")), qPrintable(r.out + r.err));

        // The README's lines for a new console's user: it may read and write the rows.
        PgCluster &pg = PgCluster::instance();
        QCOMPARE(pg.exec(u("CREATE ROLE desk1 LOGIN; GRANT desks TO desk1;")), QString());

        r = sarvelonDb(here + QStringList{u("copy"), site.databaseFolder(), u("server")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY2(r.out.contains(QRegularExpression(u("MatrixDB.DB +4 rows"))) && r.out.contains(QRegularExpression(u("Config.DB +1 row\n")))
                     && r.out.contains(QRegularExpression(u("LockDB +0 rows"))),
                 qPrintable(r.out));
        QCOMPARE(everything(shared), everything(site));

        const TempProgramFolder desk(shared, u("desk1"));
        desk.rows(u("RoleDB.db"));
        store::Table users;
        users.setDatabaseName(desk.databaseFolder());
        users.setTableName(u("RoleDB.db"));
        users.open();
        users.append();
        users.fieldByName(u("USERNAME")).setAsString(u("desk1"));
        users.post();
        QCOMPARE(shared.rows(u("RoleDB.db")).size(), 3);

        // A target holding rows: refused, naming them, and left as it is; replaced when asked.
        const auto before = everything(shared);
        r = sarvelonDb(here + QStringList{u("copy"), site.databaseFolder(), u("server")});
        QVERIFY2(r.code == 1 && r.err.contains(u("RoleDB.db (3 rows)")) && r.err.contains(u("--replace")), qPrintable(r.err));
        QCOMPARE(everything(shared), before);
        r = sarvelonDb(here + QStringList{u("copy"), u("--replace"), site.databaseFolder(), u("server")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(everything(shared), everything(site));

        // And back out into an empty folder, by a connection string.
        TempProgramFolder back;
        r = sarvelonDb({u("copy"), u("--schema"), shared.schema(), shared.connection(), back.databaseFolder()});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(everything(back), everything(site));

        r = sarvelonDb(here + QStringList{u("check")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY2(r.out.contains(u("PostgreSQL server ") + pg.socketFolder()) && r.out.contains(u("answers       yes"))
                     && r.out.contains(QRegularExpression(u("ScreenDescDB +128 rows"))),
                 qPrintable(r.out));
        r = sarvelonDb({u("--folder"), site.appDirectory(), u("check")});
        QVERIFY2(r.code == 0 && r.out.contains(u("SQLite files in")) && r.out.contains(QRegularExpression(u("LockDB +0 rows"))),
                 qPrintable(r.out + r.err));
    }

    void refusals()
    {
        TempProgramFolder dir;
        // A password on the command line, as in engine.conf.
        Run r = sarvelonDb({u("copy"), dir.databaseFolder(), u("host=db1 password=secret")});
        QVERIFY2(r.code == 1 && r.err.contains(u("password")) && !r.err.contains(u("secret")), qPrintable(r.err));
        // "server" when engine.conf names none.
        r = sarvelonDb({u("--folder"), dir.appDirectory(), u("init")});
        QVERIFY2(r.code == 1 && r.err.contains(u("names no server")), qPrintable(r.err));
        r = sarvelonDb({u("copy"), dir.databaseFolder(), dir.databaseFolder()});
        QVERIFY2(r.code == 1 && r.err.contains(u("same tables")), qPrintable(r.err));
        r = sarvelonDb({u("copy"), u("nowhere")});
        QCOMPARE(r.code, 2);
        // A server away: check says so.
        QFile conf(dir.appDirectory() + u("engine.conf"));
        QVERIFY(conf.open(QIODevice::WriteOnly));
        conf.write(("engine = postgresql\nconnection = host=" + dir.appDirectory() + "none dbname=x\n").toUtf8());
        conf.close();
        r = sarvelonDb({u("--folder"), dir.appDirectory(), u("check")});
        QVERIFY2(r.code == 1 && r.out.contains(u("answers       no")) && r.err.contains(u("cannot be reached")), qPrintable(r.out + r.err));
    }
};

QTEST_GUILESS_MAIN(TestDbTool)
#include "tst_cli.moc"
