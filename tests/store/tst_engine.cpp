// The engine configuration (engine.conf in the program folder) and a server out of reach:
// the file's every refusal, SQLite without it, the start-up step, a server that is not
// there or does not answer, several hosts, and a server stopped and started again under
// open table handles.

#include "store/Engine.h"
#include "store/Table.h"
#include "store/TableSchema.h"
#include "store/TableScope.h"
#include "store/TableWatch.h"
#include "store/Transaction.h"
#include "tests/support/PgCluster.h"
#include "tests/support/TempProgramFolder.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

using store::EngineConfig;
using store::Table;
using testsupport::Engine;
using testsupport::PgCluster;
using testsupport::TempProgramFolder;

namespace {

QString u(const char *utf8) { return QString::fromUtf8(utf8); }

void writeFile(const QString &path, const QByteArray &text)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

// The text of the error f throws; "<none>" when it throws none.
template <typename F>
QString errorOf(F &&f)
{
    try {
        f();
    } catch (const store::TableError &e) {
        return e.message();
    }
    return QStringLiteral("<none>");
}

// Whether f throws the error of tables out of reach.
template <typename F>
bool unreachable(F &&f)
{
    try {
        f();
    } catch (const store::TablesUnreachable &) {
        return true;
    } catch (...) {
    }
    return false;
}

} // namespace

class TestEngine : public QObject
{
    Q_OBJECT

private slots:
    void configuration_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("postgres");
        QTest::addColumn<int>("line");      // of the refusal; 0 when the file is taken
        QTest::addColumn<QString>("reason"); // part of the refusal
        QTest::newRow("empty") << QByteArray() << false << 0 << QString();
        QTest::newRow("comments and blank lines") << QByteArray("# nothing\n\n   # still nothing\n") << false << 0 << QString();
        QTest::newRow("sqlite named") << QByteArray("engine = SQLite\n") << false << 0 << QString();
        QTest::newRow("a connection without engine: SQLite")
            << QByteArray("connection = host=db1 dbname=sarvelon\n") << false << 0 << QString();
        QTest::newRow("postgresql, connection string")
            << QByteArray("engine = postgresql\nconnection = host=db1,db2 dbname=sarvelon target_session_attrs=read-write\n") << true << 0
            << QString();
        QTest::newRow("postgresql, URI") << QByteArray("engine=postgresql\nconnection=postgresql://desk1@db1/sarvelon\n") << true << 0 << QString();
        QTest::newRow("postgresql, service and schema")
            << QByteArray("engine = postgresql\nservice = sarvelon\nschema = site_2\n") << true << 0 << QString();
        QTest::newRow("password keyword")
            << QByteArray("engine = postgresql\nconnection = host=db1 user=desk1 password=secret\n") << false << 2 << u("~/.pgpass");
        QTest::newRow("password in a URI")
            << QByteArray("engine = postgresql\n# the server\nconnection = postgresql://desk1:secret@db1/sarvelon\n") << false << 3 << u("password");
        QTest::newRow("password without engine") << QByteArray("connection = password=x\n") << false << 1 << u("password");
        QTest::newRow("no equals sign") << QByteArray("engine postgresql\n") << false << 1 << u("name = value");
        QTest::newRow("unknown setting") << QByteArray("engine = postgresql\nhost = db1\n") << false << 2 << u("not a setting");
        QTest::newRow("unknown engine") << QByteArray("\nengine = oracle\n") << false << 2 << u("oracle");
        QTest::newRow("set twice") << QByteArray("engine = postgresql\nengine = sqlite\n") << false << 2 << u("again");
        QTest::newRow("no value") << QByteArray("engine =\n") << false << 1 << u("no value");
        QTest::newRow("postgresql without a server") << QByteArray("engine = postgresql\nschema = a\n") << false << 1 << u("connection or a service");
        QTest::newRow("connection and service")
            << QByteArray("engine = postgresql\nconnection = host=a\nservice = b\n") << false << 1 << u("not both");
        QTest::newRow("connection string unreadable")
            << QByteArray("engine = postgresql\nconnection = host='db1\n") << false << 2 << u("cannot be read");
        QTest::newRow("schema not a plain name")
            << QByteArray("engine = postgresql\nconnection = host=a\nschema = Sarvelon; DROP\n") << false << 3 << u("schema");
    }

    // A file is taken as a whole or refused with one error naming it and its line; without
    // an engine named, the tables stay the SQLite files of KorvathDB.
    void configuration()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, postgres);
        QFETCH(int, line);
        QFETCH(QString, reason);
        TempProgramFolder dir;
        const QString file = dir.appDirectory() + u("engine.conf");
        writeFile(file, text);
        EngineConfig config;
        const QString error = errorOf([&] { config = store::readEngineConfig(dir.appDirectory()); });
        if (line > 0) {
            QVERIFY2(error.contains(file) && error.contains(u("line %1").arg(line)) && error.contains(reason), qPrintable(error));
            QVERIFY(!error.contains(u("secret"))); // a password is never repeated
            return;
        }
        QCOMPARE(error, u("<none>"));
        QCOMPARE(config.kind == EngineConfig::Kind::PostgreSQL, postgres);
        QCOMPARE(config.folder, dir.appDirectory() + u("KorvathDB"));
    }

    void noFileMeansSqlite()
    {
        TempProgramFolder dir;
        QCOMPARE(store::readEngineConfig(dir.appDirectory()).kind, EngineConfig::Kind::SQLite);
        QVERIFY(store::startEngine(dir.databaseFolder()).contains(u("SQLite")));
        // A link to a file not yet written (the installed program's) names no engine either.
        QVERIFY(QFile::link(dir.appDirectory() + u("nowhere.conf"), dir.appDirectory() + u("engine.conf")));
        QCOMPARE(store::readEngineConfig(dir.appDirectory()).kind, EngineConfig::Kind::SQLite);
    }

    // A file that cannot be used stops every table of the folder with its error: never the
    // SQLite files in its place, which would split the catalogue from the other positions.
    void unusableFileStopsTheTables()
    {
        TempProgramFolder dir;
        dir.writeDelivered();
        writeFile(dir.appDirectory() + u("engine.conf"), "engine = postgresql\nconnection = dbname=x password=p\n");
        for (const QString &error : {errorOf([&] { store::startEngine(dir.databaseFolder()); }),
                                     errorOf([&] { store::ensureConfigTable(dir.databaseFolder()); }), errorOf([&] {
                                         Table t;
                                         t.setDatabaseName(dir.databaseFolder());
                                         t.setTableName(u("RoleDB.db"));
                                         t.open();
                                     })})
            QVERIFY2(error.contains(u("engine.conf")) && error.contains(u("line 2")), qPrintable(error));
        QVERIFY(!QFile::exists(dir.databaseFolder() + u("/Config.DB")));
    }

    // A server that is not there: one error naming it and the reason, at once for a socket
    // nobody listens on, within the connection time-out for one that never answers.
    void serverNotThere_data()
    {
        QTest::addColumn<bool>("silent");
        QTest::newRow("nobody listens") << false;
        QTest::newRow("it never answers") << true;
    }

    void serverNotThere()
    {
        QFETCH(bool, silent);
        QTcpServer quiet; // takes the connection and says nothing
        QVERIFY(quiet.listen(QHostAddress::LocalHost));
        TempProgramFolder dir;
        const QString server = silent ? u("host=127.0.0.1 port=%1").arg(quiet.serverPort()) : u("host=%1none port=5432").arg(dir.appDirectory());
        writeFile(dir.appDirectory() + u("engine.conf"), ("engine = postgresql\nconnection = " + server + " dbname=sarvelon\n").toUtf8());
        QElapsedTimer clock;
        clock.start();
        QString error;
        try {
            store::startEngine(dir.databaseFolder());
        } catch (const store::TablesUnreachable &e) {
            error = e.message();
        }
        const qint64 took = clock.elapsed();
        QVERIFY2(error.contains(silent ? u("127.0.0.1") : dir.appDirectory() + u("none")) && error.contains(u("cannot be reached")),
                 qPrintable(error));
        QVERIFY2(error.contains(silent ? u("timeout") : u("No such file")), qPrintable(error));
        QVERIFY2(silent ? took >= 2500 && took < 5000 : took < 1000, qPrintable(QString::number(took)));
    }

    // libpq's list of hosts: the first not there, the second answering.
    void severalHosts()
    {
        TempProgramFolder pg(Engine::PostgreSQL);
        QVERIFY2(pg.isValid(), qPrintable(pg.error()));
        TempProgramFolder dir;
        const QString live = PgCluster::instance().socketFolder();
        writeFile(dir.appDirectory() + u("engine.conf"),
                  u("engine = postgresql\nconnection = host=%1none,%2 port=5432,5432 dbname=postgres user=postgres "
                    "target_session_attrs=read-write\nschema = %3\n")
                      .arg(dir.appDirectory(), live, pg.schema())
                      .toUtf8());
        QVERIFY(store::startEngine(dir.databaseFolder()).contains(u("PostgreSQL")));
        store::ensureConfigTable(dir.databaseFolder());
        QCOMPARE(pg.rows(u("Config.DB")), QVector<QStringList>({{u("timeout"), u("1000")}}));
    }

    // The server stopped under open handles and a transaction, then started again: each
    // operation meanwhile gives one error naming the server; afterwards the handles work on
    // by themselves, and what the transaction held is not stored.
    void serverStoppedAndStarted()
    {
        TempProgramFolder dir(Engine::PostgreSQL);
        QVERIFY2(dir.isValid(), qPrintable(dir.error()));
        dir.addMatrix(u("M"), u("VCA"), 2, 2, true, u("离线模式"));
        Table matrices, channels;
        for (Table *t : {&matrices, &channels})
            t->setDatabaseName(dir.databaseFolder());
        matrices.setTableName(u("MatrixDB.DB"));
        channels.setTableName(u("ChannelDescDB.DB"));
        matrices.open();
        channels.open();
        store::TableWatch watch(dir.databaseFolder());
        QSignalSpy seen(&watch, &store::TableWatch::tablesChanged);
        QTest::qWait(300); // listening
        auto change = std::make_unique<store::Transaction>(std::vector<Table *>{&matrices, &channels});
        matrices.append();
        matrices.fieldByName(u("Name")).setAsString(u("未存"));
        matrices.post();

        PgCluster &pg = PgCluster::instance();
        QVERIFY(pg.stop());
        const QString server = pg.socketFolder();
        const QString error = errorOf([&] { change->commit(); });
        QVERIFY2(error.contains(server) && error.contains(u("cannot be reached")), qPrintable(error));
        change.reset();
        for (const QString &e : {errorOf([&] { matrices.first(); }), errorOf([&] { matrices.findKey(u("M")); })})
            QVERIFY2(e.contains(server) && e.contains(u("cannot be reached")), qPrintable(e));
        QVERIFY(unreachable([&] { channels.first(); }));
        QVERIFY(unreachable([&] { store::startEngine(dir.databaseFolder()); }));

        QTest::qWait(300);
        seen.clear();
        QVERIFY(pg.start());
        // The watch listens again by itself and, having missed what changed meanwhile,
        // names every table.
        QTRY_VERIFY_WITH_TIMEOUT(!seen.isEmpty(), 4000);
        QCOMPARE(seen.first().at(0).toStringList().size(), int(store::allSchemas().size()));
        matrices.first();
        QCOMPARE(matrices.recordCount(), 1);
        matrices.append();
        matrices.fieldByName(u("Name")).setAsString(u("之后"));
        matrices.post();
        QCOMPARE(dir.rows(u("MatrixDB.DB")).size(), 2);
        // A restart while idle costs nothing: the next operation finds the connection gone
        // and makes a new one before it starts.
        QVERIFY(pg.stop());
        QVERIFY(pg.start());
        channels.first();
        QCOMPARE(channels.recordCount(), 4);
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    TestEngine t;
    try {
        return QTest::qExec(&t, argc, argv);
    } catch (const std::exception &e) {
        qFatal("%s", e.what());
    }
}
#include "tst_engine.moc"
