/*
 * Contract tests for store::Table, the handle through which the program reads and writes its
 * tables, run from the same data rows on both engines: per-table SQLite files in a folder, or a
 * schema on a PostgreSQL server. Each test starts from a fresh TempProgramFolder, which also reads
 * the tables back apart from any handle, while RawConnection plays another program working on the
 * same storage past the table layer. The cases cover links, field names and widths, integer
 * ranges, code page 936 key order, refusals that leave the handle usable, cursor moves, filters,
 * several handles, transactions, locks held elsewhere and read-only access.
 */
#include "store/GbkText.h"
#include "store/Table.h"
#include "store/Transaction.h"
#include "store/sqlite/SqliteSql.h"
#include "store/TableSchema.h"
#include "tests/support/PgCluster.h"
#include "tests/support/TempProgramFolder.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>

using store::Field;
using store::Table;
using store::TableError;
using testsupport::Engine;
using testsupport::TempProgramFolder;

// Registers Engine with Qt's meta-type system so that it can serve as a QTest data column and be
// read back with QFETCH.
Q_DECLARE_METATYPE(testsupport::Engine)

namespace {

// The contract's cases run on both engines, from the same rows.
const Engine engines[] = {Engine::SQLite, Engine::PostgreSQL};

// Row tags carry the engine, so each engine's result of a case is reported on its own line.
const char *tag(Engine e) { return e == Engine::SQLite ? "sqlite" : "postgresql"; }

// Adds one data row per engine, for cases whose only parameter is the engine.
void engineRows()
{
    QTest::addColumn<Engine>("engine");
    for (const Engine e : engines)
        QTest::newRow(tag(e)) << e;
}

QString u(const char *utf8) { return QString::fromUtf8(utf8); }

using Row = QStringList;
using Rows = QVector<QStringList>;

// Runs f and returns the text of the TableError it throws; fails the test when it does not throw.
template <typename F>
QString refusal(F &&f)
{
    try {
        f();
    } catch (const TableError &e) {
        return e.message();
    }
    // The sentinel text lets a caller compare with it when no refusal is expected, as
    // integerFieldRanges does. Exceptions of any other type are not caught here and pass through
    // to the test.
    return QStringLiteral("<no TableError>");
}

// Another program's connection to a table: its SQLite file, or the server's schema of the
// folder (as the database superuser), past the table layer. SQL names tables in double
// quotes ("MatrixDB"), which both engines read alike.
class RawConnection
{
public:
    // Opens a file directly by its path, for cases that look at the SQLite file's own settings,
    // such as its journal mode. Without SQLITE_OPEN_CREATE, a missing file is not created.
    explicit RawConnection(const QString &file)
    {
        sqlite3_open_v2(QFile::encodeName(file).constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
    }
    // Chooses the engine from the folder. SQLite opens the table's own file, named by
    // store::tableFileName; PostgreSQL connects to the shared test cluster and then works inside
    // the folder's schema.
    RawConnection(const TempProgramFolder &dir, const QString &table)
    {
        if (dir.engine() == Engine::SQLite) {
            const QString file = dir.databaseFolder() + QLatin1Char('/') + store::tableFileName(table);
            sqlite3_open_v2(QFile::encodeName(file).constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
            return;
        }
        m_pg = PQconnectdb(testsupport::PgCluster::instance().connection().toUtf8().constData());
        // Text travels as UTF-8 both ways, so Chinese values and names arrive as they were
        // written.
        PQsetClientEncoding(m_pg, "UTF8");
        // Another program waits for a lock no longer than it takes to see it is held.
        exec(QStringLiteral("SET search_path TO %1; SET lock_timeout = 200").arg(dir.schema()));
    }
    // Closes whichever connection was opened; the other pointer stays null.
    ~RawConnection()
    {
        sqlite3_close(m_db);
        PQfinish(m_pg);
    }
    // Not copyable: two copies would close the same connection twice.
    RawConnection(const RawConnection &) = delete;
    RawConnection &operator=(const RawConnection &) = delete;

    // Several statements separated by semicolons run in order. Both libraries stop at the first
    // failing statement, so the answer is true only when every statement succeeded.
    bool exec(const QString &sql)
    {
        if (!m_pg)
            return sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
        PGresult *r = PQexec(m_pg, sql.toUtf8().constData());
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
        PQclear(r);
        return ok;
    }
    // Counts the table's rows through this connection. On the server that means committed rows
    // only; for SQLite it means what the file holds. Returns -1 when the query fails.
    qint64 count(const QString &sqlTable)
    {
        // The name is put in double quotes so that mixed-case server names such as MatrixDB are
        // not folded to lower case.
        const QByteArray sql = "SELECT count(*) FROM \"" + sqlTable.toUtf8() + '"';
        qint64 n = -1;
        if (m_pg) {
            PGresult *r = PQexec(m_pg, sql.constData());
            if (PQresultStatus(r) == PGRES_TUPLES_OK)
                n = QByteArray(PQgetvalue(r, 0, 0)).toLongLong();
            PQclear(r);
            return n;
        }
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.constData(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            n = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        return n;
    }

private:
    // Set only for tables on the SQLite engine.
    sqlite3 *m_db = nullptr;
    // Set only for the server; exec and count test it to choose the engine.
    PGconn *m_pg = nullptr;
};

// What another program sends to hold a table for writing (a change begun, not committed),
// to hold it from everybody, reading included, and to try to write it at once.
QString holdForWriting(Engine e, const QString &sqlTable)
{
    // SQLite's BEGIN IMMEDIATE takes the file's write lock at once. On the server, the uncommitted
    // DELETE keeps its row locks until ROLLBACK, while other sessions still read the committed
    // rows.
    return e == Engine::SQLite ? QStringLiteral("BEGIN IMMEDIATE; DELETE FROM \"%1\"").arg(sqlTable)
                               : QStringLiteral("BEGIN; DELETE FROM \"%1\"").arg(sqlTable);
}

QString holdExclusively(Engine e, const QString &sqlTable)
{
    // SQLite's exclusive locking mode keeps the file locked beyond the statement, which shuts out
    // readers too. On the server, ACCESS EXCLUSIVE conflicts with every other lock, plain SELECT
    // included.
    return e == Engine::SQLite ? QStringLiteral("PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; DELETE FROM \"%1\"").arg(sqlTable)
                               : QStringLiteral("BEGIN; LOCK TABLE \"%1\" IN ACCESS EXCLUSIVE MODE; DELETE FROM \"%1\"").arg(sqlTable);
}

QString writeAtOnce(Engine e, const QString &sqlTable)
{
    // Both forms succeed only when nobody else holds the table for writing, and both roll back at
    // once. This SQLite connection has no busy handler, so BEGIN IMMEDIATE fails right away
    // instead of waiting. NOWAIT makes the server fail instead of queueing. SQLite needs no table
    // name here because its lock covers the whole file.
    return e == Engine::SQLite ? QStringLiteral("BEGIN IMMEDIATE; ROLLBACK")
                               : QStringLiteral("BEGIN; LOCK TABLE \"%1\" IN SHARE ROW EXCLUSIVE MODE NOWAIT; ROLLBACK").arg(sqlTable);
}

// A connection setting as text ("wal", "2").
QString pragmaValue(sqlite3 *db, const char *pragma)
{
    sqlite3_stmt *st = nullptr;
    QString value;
    if (sqlite3_prepare_v2(db, (QByteArray("PRAGMA ") + pragma).constData(), -1, &st, nullptr) == SQLITE_OK
        && sqlite3_step(st) == SQLITE_ROW)
        value = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return value;
}

// Counts the transactions a connection commits.
class CommitCounter
{
public:
    // Installs itself as the connection's only commit hook, replacing any earlier one. The
    // destructor removes it, so the counter must not outlive the connection.
    explicit CommitCounter(sqlite3 *db) : m_db(db) { sqlite3_commit_hook(m_db, &CommitCounter::count, this); }
    ~CommitCounter() { sqlite3_commit_hook(m_db, nullptr, nullptr); }
    CommitCounter(const CommitCounter &) = delete;
    CommitCounter &operator=(const CommitCounter &) = delete;
    int commits() const { return m_commits; }

private:
    // SQLite calls this once for each transaction committed on the connection. A nonzero return
    // would turn that commit into a rollback.
    static int count(void *self)
    {
        ++static_cast<CommitCounter *>(self)->m_commits;
        return 0; // go on committing
    }
    sqlite3 *m_db;
    int m_commits = 0;
};

// Runs check in a child process that is refused what file modes refuse. Root ignores file
// modes, so a root test drops to the user nobody in the child. Returns check's answer ("" for
// success), or a text starting with "skip:" when the child cannot drop root.
QString runUnprivileged(const std::function<QString()> &check)
{
    // A pipe carries the child's answer back, because after fork the child's memory is its own
    // copy.
    int fds[2];
    if (::pipe(fds) != 0)
        return QStringLiteral("pipe failed");
    const pid_t pid = ::fork();
    if (pid < 0)
        return QStringLiteral("fork failed");
    // Child side: it runs in a copy of the test process and ends with _exit, skipping the test
    // framework's exit handlers and destructors.
    if (pid == 0) {
        ::close(fds[0]);
        QByteArray answer;
        // Supplementary groups are cleared first and the group is changed before the user. Once
        // setuid has dropped root, the process could no longer change either of them.
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            answer = "skip: cannot drop root";
        } else {
            try {
                answer = check().toUtf8();
            } catch (const std::exception &e) {
                answer = QByteArray("unexpected error: ") + e.what();
            }
        }
        // Writes in a loop because write may accept only part of the buffer. An error stops the
        // loop, and the parent gets whatever arrived.
        for (qsizetype done = 0; done < answer.size();) {
            const ssize_t n = ::write(fds[1], answer.constData() + done, size_t(answer.size() - done));
            if (n <= 0)
                break;
            done += n;
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    QByteArray answer;
    char chunk[512];
    // Reads until end of file. That comes once the child's write end closes at its exit, which
    // needs the parent to have closed its own copy of that end just above; otherwise the read
    // would never end.
    for (ssize_t n; (n = ::read(fds[0], chunk, sizeof chunk)) > 0;)
        answer.append(chunk, n);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child killed by a signal, such as a crash inside check, is reported as such. Otherwise its
    // empty answer would read as success.
    if (!WIFEXITED(status))
        return QStringLiteral("the child process died");
    return QString::fromUtf8(answer);
}

} // namespace

class TestTable : public QObject
{
    Q_OBJECT

private:
    // Set up by init, replaced by useEngine and released by cleanup; every helper below reads and
    // writes through it.
    std::unique_ptr<TempProgramFolder> dir;

    // The test's tables on that engine, empty.
    void useEngine(Engine engine)
    {
        // The folder made by init is kept when it already uses the engine asked for, so each test
        // still starts from exactly one fresh folder.
        if (engine == dir->engine())
            return;
        // Otherwise a new folder on the other engine takes its place, and the one made by init is
        // dropped.
        dir = std::make_unique<TempProgramFolder>(engine);
        QVERIFY2(dir->isValid(), qPrintable(dir->error()));
    }

    // A handle on one of the tables of the test's folder, opened.
    std::unique_ptr<Table> open(const QString &name, const QString &filter = QString())
    {
        // The filter, when given, is set together with setFiltered(true) before open, so the
        // handle opens already restricted.
        auto t = std::make_unique<Table>();
        t->setDatabaseName(dir->databaseFolder());
        t->setTableName(name);
        if (!filter.isEmpty()) {
            t->setFilter(filter);
            t->setFiltered(true);
        }
        t->open();
        return t;
    }

    // Appends and posts one row of (field, text) pairs.
    void addRow(Table &t, const QVector<QPair<QString, QString>> &values)
    {
        // After post the handle stands on the new row; keyOrder relies on that.
        t.append();
        for (const auto &v : values)
            t.fieldByName(v.first).setAsString(v.second);
        t.post();
    }

    // Reads through the folder rather than a handle, so the list shows what is stored, in stored
    // order. Each entry is the field at the given position of one row.
    QStringList column(const QString &table, int field, const QString &filter = QString())
    {
        QStringList out;
        for (const Row &r : dir->rows(table, filter))
            out << r.at(field);
        return out;
    }

private slots:
    void init()
    {
        // Every test gets a new folder; useEngine switches it to the engine of the data row when
        // that differs.
        dir = std::make_unique<TempProgramFolder>();
        QVERIFY(dir->isValid());
    }
    void cleanup() { dir.reset(); }

    // --- files and the configuration table -------------------------------------------------

    void firstStartCreatesConfigOnce_data() { engineRows(); }
    void firstStartCreatesConfigOnce()
    {
        QFETCH(Engine, engine);
        useEngine(engine);
        // The delivered tables come without a Config.DB, which the check below relies on.
        dir->writeDelivered();
        QVERIFY(!QFile::exists(dir->databaseFolder() + u("/Config.DB")));

        // ensureConfigTable returns true only when it created the table, holding its one timeout
        // row of 1000.
        QVERIFY(store::ensureConfigTable(dir->databaseFolder()));
        QCOMPARE(dir->rows(u("Config.DB")), Rows({{u("timeout"), u("1000")}}));

        // Second start: the table is there, nothing is added.
        QVERIFY(!store::ensureConfigTable(dir->databaseFolder()));
        QCOMPARE(dir->rows(u("Config.DB")), Rows({{u("timeout"), u("1000")}}));

        // The start-up read: key lookup in three steps, Value as an integer.
        auto t = open(u("Config.DB"));
        t->setKey();
        t->setKeyValue(u("Key"), u("timeout"));
        QVERIFY(t->gotoKey());
        QCOMPARE(t->fieldByName(u("Value")).asInteger(), 1000);
    }

    void timeoutWriteAndRead_data() { engineRows(); }
    void timeoutWriteAndRead()
    {
        QFETCH(Engine, engine);
        useEngine(engine);
        // setTimeout writes the row through the folder, so a handle opened afterwards must read
        // 250 and not the default of 1000.
        dir->setTimeout(250);
        auto t = open(u("Config.DB"));
        t->setKey();
        t->fieldByName(u("key")).setAsString(u("timeout")); // writing the key field in key mode works too
        QVERIFY(t->gotoKey());
        // Field names match in any case: key, Key and VALUE all reach the declared fields.
        QCOMPARE(t->fieldByName(u("VALUE")).asInteger(), 250);
        QCOMPARE(t->recordCount(), 1);
    }

    void tableNamesAndFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("file");
        QTest::newRow("MatrixDB.DB") << u("MatrixDB.DB") << u("MatrixDB.DB");
        // A name without an extension gets .DB added to find its file; a name that already carries
        // .DB or .db keeps it as written.
        QTest::newRow("ScreenDescDB") << u("ScreenDescDB") << u("ScreenDescDB.DB");
        QTest::newRow("RoleDB.db") << u("RoleDB.db") << u("RoleDB.db");
    }

    // This case has no engine column, so it runs on the folder made by init.
    void tableNamesAndFiles()
    {
        QFETCH(QString, name);
        QFETCH(QString, file);
        dir->writeDelivered();
        Table t;
        t.setDatabaseName(dir->databaseFolder());
        t.setTableName(name);
        QCOMPARE(t.filePath(), dir->databaseFolder() + u("/") + file);
        QVERIFY(t.exists());
        t.open();
        QVERIFY(!t.isEmpty());
    }

    void missingTableOnOpen_data() { engineRows(); }
    void missingTableOnOpen()
    {
        QFETCH(Engine, engine);
        useEngine(engine);
        Table t;
        t.setDatabaseName(dir->databaseFolder());
        t.setTableName(u("RoleDB.db"));
        // exists checks storage, not the handle; before open there is nothing yet on either
        // engine.
        QVERIFY(!t.exists());
        if (engine == Engine::PostgreSQL) {
            // A server's schema gets its missing tables, empty.
            t.open();
            QVERIFY(t.isEmpty());
            QVERIFY(t.exists());
            return;
        }
        const QString msg = refusal([&] { t.open(); });
        QVERIFY2(msg.contains(u("RoleDB.db")) && msg.contains(u("does not exist")), qPrintable(msg));
        QVERIFY(!t.active());
        t.close(); // closing a closed table does nothing
    }

    // The tables folder may be reached through a link (the installed program's is); a table
    // must not: a link planted in its place, dangling or not, is refused by every operation
    // and nothing is created or written through it.
    void linkInPlaceOfTable_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<bool>("dangling");
        QTest::newRow("Config.DB, dangling") << u("Config.DB") << true;
        QTest::newRow("Config.DB, to a table") << u("Config.DB") << false;
        QTest::newRow("RoleDB.db, to a table") << u("RoleDB.db") << false;
        QTest::newRow("MatrixDB.DB, dangling") << u("MatrixDB.DB") << true;
    }

    void linkInPlaceOfTable()
    {
        QFETCH(QString, table);
        QFETCH(bool, dangling);
        dir->writeDelivered();
        // Somebody's own file, a table of the same kind, and the link to it (or to where it
        // would be) in the place of the table.
        QTemporaryDir elsewhere;
        QVERIFY(elsewhere.isValid());
        const QString target = elsewhere.path() + u("/") + store::tableFileName(table);
        // A link that is not dangling needs a real table at its target. Config.DB is made there by
        // ensureConfigTable; the other tables are copies of the delivered ones.
        if (!dangling && table == u("Config.DB"))
            QVERIFY(store::ensureConfigTable(elsewhere.path()));
        else if (!dangling)
            QVERIFY(QFile::copy(dir->databaseFolder() + u("/") + store::tableFileName(table), target));
        // The target's bytes before the test, empty when the link dangles, to show afterwards that
        // nothing was written through the link.
        const QByteArray targetBefore = [&] {
            QFile f(target);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        const QString place = dir->databaseFolder() + u("/") + store::tableFileName(table);
        // The real table is removed, and a link to the target takes its place whether or not the
        // target exists.
        QFile::remove(place);
        QVERIFY(QFile::link(target, place));

        // ensureConfigTable must return false: the link counts as a table already there, and
        // nothing is made at its target.
        if (table == u("Config.DB"))
            QVERIFY(!store::ensureConfigTable(dir->databaseFolder()));
        Table t;
        t.setDatabaseName(dir->databaseFolder());
        t.setTableName(table);
        QVERIFY(t.exists()); // the name is taken
        // Both open and createTable must refuse, each message naming the table and saying it is a
        // link.
        for (const QString &msg : {refusal([&] { t.open(); }), refusal([&] { t.createTable(); })})
            QVERIFY2(msg.contains(table) && msg.contains(u("is a link")), qPrintable(msg));
        QVERIFY(!t.active());

        // A dangling link still has no target afterwards, so the refusals created no file through
        // it.
        QCOMPARE(QFileInfo::exists(target), !dangling);
        if (!dangling) {
            QFile f(target);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), targetBefore);
        }
        // Hidden entries are listed too, so any journal file left by a write through the link
        // would show up here.
        QStringList there = QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        there.removeAll(u("LockDB.DB")); // made beside a Config.DB made there
        QCOMPARE(there, dangling ? QStringList() : QStringList{store::tableFileName(table)});
    }

    void folderReachedThroughLink()
    {
        dir->writeDelivered();
        QTemporaryDir other;
        QVERIFY(other.isValid());
        // A link to the whole tables folder, in another directory; both the handle and
        // ensureConfigTable are given only the link.
        const QString link = other.path() + u("/KorvathDB");
        QVERIFY(QFile::link(dir->databaseFolder(), link));
        QVERIFY(store::ensureConfigTable(link));
        Table t;
        t.setDatabaseName(link);
        t.setTableName(u("MatrixDB.DB"));
        t.open();
        // The delivered MatrixDB holds three rows, which the handle reads through the link.
        QCOMPARE(t.recordCount(), 3);
        addRow(t, {{u("Name"), u("新")}});
        // The added row lands in the real folder, which reads it back on its own.
        QCOMPARE(dir->rows(u("MatrixDB.DB")).size(), 4);
        QCOMPARE(dir->rows(u("Config.DB")), Rows({{u("timeout"), u("1000")}}));
    }

    void openAndCloseTwice_data() { engineRows(); }
    void openAndCloseTwice()
    {
        QFETCH(Engine, engine);
        useEngine(engine);
        // One user only, so a single next moves past the only row to the end.
        dir->addUser(u("admin"), u("admin"), 0);
        auto t = open(u("RoleDB.db"));
        t->next();
        QVERIFY(t->eof());
        t->open(); // nothing: stays where it is
        QVERIFY(t->eof());
        t->close();
        t->close();
        QVERIFY(!t->active());
    }

    void rawStorageIsPlainSqlite()
    {
        // Bool as 0/1, texts as UTF-8, empty fields as NULL: readable with any SQLite tool.
        dir->addMatrix(u("网口矩阵"), u("VCA"), 0, 0, true, u("网口"), QString(), u("127.0.0.1"), QString());
        dir->addMatrix(u("离线矩阵"), u("DVI"), 0, 0, false, u("离线模式"));
        sqlite3 *db = nullptr;
        // Opened read-only with the plain SQLite library, past the table layer.
        QCOMPARE(sqlite3_open_v2(QFile::encodeName(dir->databaseFolder() + u("/MatrixDB.DB")).constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt *st = nullptr;
        // ORDER BY Audio DESC puts first the matrix whose Audio was written as true, stored as 1.
        QCOMPARE(sqlite3_prepare_v2(db, "SELECT Name, Audio, typeof(Audio), typeof(Port), ComType FROM MatrixDB ORDER BY Audio DESC", -1, &st, nullptr), SQLITE_OK);
        const auto text = [&](int c) { return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, c))); };
        QCOMPARE(sqlite3_step(st), SQLITE_ROW);
        QCOMPARE(text(0), u("网口矩阵"));
        QCOMPARE(sqlite3_column_int(st, 1), 1);
        QCOMPARE(text(2), u("integer"));
        // Port, the last argument of addMatrix, was given empty, so SQLite stores NULL rather than
        // an empty text.
        QCOMPARE(text(3), u("null"));
        // ComType holds the sixth argument of addMatrix, stored as UTF-8 text.
        QCOMPARE(text(4), u("网口"));
        QCOMPARE(sqlite3_step(st), SQLITE_ROW);
        QCOMPARE(sqlite3_column_int(st, 1), 0);
        sqlite3_finalize(st);
        sqlite3_close(db);
    }

    // --- fields -----------------------------------------------------------------------------

    void fieldNameForms_data()
    {
        QTest::addColumn<Engine>("engine");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("declared");
        for (const Engine e : engines) {
            // Each row pairs a spelling with the declared name. The declared case differs from
            // table to table: Name in MatrixDB, DESC in ScreenDescDB, Desc in ChannelDescDB,
            // USERNAME in RoleDB.
            QTest::addRow("%s: MatrixDB NAME", tag(e)) << e << u("MatrixDB.DB") << u("NAME") << u("Name");
            QTest::addRow("%s: MatrixDB TYPE", tag(e)) << e << u("MatrixDB.DB") << u("TYPE") << u("Type");
            QTest::addRow("%s: MatrixDB PORT", tag(e)) << e << u("MatrixDB.DB") << u("PORT") << u("Port");
            QTest::addRow("%s: MatrixDB MASK", tag(e)) << e << u("MatrixDB.DB") << u("MASK") << u("Mask");
            QTest::addRow("%s: MatrixDB ip", tag(e)) << e << u("MatrixDB.DB") << u("ip") << u("IP");
            QTest::addRow("%s: ScreenDescDB NAME", tag(e)) << e << u("ScreenDescDB") << u("NAME") << u("Name");
            QTest::addRow("%s: ScreenDescDB Desc", tag(e)) << e << u("ScreenDescDB") << u("Desc") << u("DESC");
            QTest::addRow("%s: ChannelDescDB DESC", tag(e)) << e << u("ChannelDescDB.DB") << u("DESC") << u("Desc");
            QTest::addRow("%s: RoleDB username", tag(e)) << e << u("RoleDB.db") << u("username") << u("USERNAME");
        }
    }

    void fieldNameForms()
    {
        QFETCH(Engine, engine);
        useEngine(engine);
        QFETCH(QString, table);
        QFETCH(QString, form);
        QFETCH(QString, declared);
        dir->writeDelivered();
        auto t = open(table);
        // fieldName reports the declared name, not the spelling that was asked for.
        QCOMPARE(t->fieldByName(form).fieldName(), declared);
        QCOMPARE(t->fieldByName(form).asString(), t->fieldByName(declared).asString());
        // An unknown field is refused, with a message naming both the table and the field.
        const QString msg = refusal([&] { t->fieldByName(u("NoSuchField")); });
        QVERIFY2(msg.contains(table) && msg.contains(u("NoSuchField")), qPrintable(msg));
    }

    void textWidths_data()
    {
        QTest::addColumn<Engine>("engine");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("stored");
        for (const Engine e : engines) {
            const QString chinese21 = u("演").repeated(21);
            // Widths count code page 936 bytes, where each Chinese character takes two. 45 ASCII
            // bytes are cut to 40; 21 Chinese characters, 42 bytes, are cut to 20; with one digit
            // in front only 19 still fit.
            QTest::addRow("%s: identifier of 45 bytes", tag(e)) << e << u("MatrixDB.DB") << u("Name") << u("M").repeated(45) << u("M").repeated(40);
            QTest::addRow("%s: 21 chinese into text(40)", tag(e)) << e << u("MatrixDB.DB") << u("Name") << chinese21 << u("演").repeated(20);
            QTest::addRow("%s: mixed at odd boundary", tag(e)) << e << u("MatrixDB.DB") << u("Name") << u("1") + chinese21 << u("1") + u("演").repeated(19);
            QTest::addRow("%s: ComNum text(5)", tag(e)) << e << u("MatrixDB.DB") << u("ComNum") << u("COM123") << u("COM12");
            // 离线模式 is four Chinese characters, 8 bytes, within ComType's 10, so it is kept whole.
            QTest::addRow("%s: ComType text(10)", tag(e)) << e << u("MatrixDB.DB") << u("ComType") << u("离线模式") << u("离线模式");
            QTest::addRow("%s: IP text(15)", tag(e)) << e << u("MatrixDB.DB") << u("IP") << u("192.168.100.200.1") << u("192.168.100.200");
            QTest::addRow("%s: channel Desc", tag(e)) << e << u("ChannelDescDB.DB") << u("Desc") << u("x") + chinese21 << u("x") + u("演").repeated(19);
            // a plus four Chinese characters makes 9 bytes; the fifth character would bring it to
            // 11, over USERNAME's 10.
            QTest::addRow("%s: USERNAME text(10), 11 bytes", tag(e)) << e << u("RoleDB.db") << u("USERNAME") << u("a用户名称五") << u("a用户名称");
            QTest::addRow("%s: PASSWORD text(128)", tag(e)) << e << u("RoleDB.db") << u("PASSWORD") << QString(129, QLatin1Char('$')) << QString(128, QLatin1Char('$'));
        }
    }

    void textWidths()
    {
        QFETCH(Engine, engine);
        useEngine(engine);
        QFETCH(QString, table);
        QFETCH(QString, field);
        QFETCH(QString, written);
        QFETCH(QString, stored);
        // The table is emptied so that the appended row is the only one, and the reopened handle
        // lands on it.
        dir->createEmptyTable(table);
        {
            auto t = open(table);
            t->append();
            // MatrixDB and ChannelDescDB refuse a post without their required field, so it is
            // filled in unless it is the field under test.
            const QString required = table == u("ChannelDescDB.DB") ? u("MatrixName") : table == u("MatrixDB.DB") ? u("Name") : QString();
            if (!required.isEmpty() && required != field)
                t->fieldByName(required).setAsString(u("M"));
            t->fieldByName(field).setAsString(written);
            QCOMPARE(t->fieldByName(field).asString(), stored); // cut on writing
            t->post();
        }
        auto t = open(table); // and stored so
        QCOMPARE(t->fieldByName(field).asString(), stored);
    }

    void emptyPortAndConnectionTexts_data() { engineRows(); }
    void emptyPortAndConnectionTexts()
    {
        QFETCH(Engine, engine);
        useEngine(engine);
        // ComNum, IP and Port are given empty, so all three are stored as NULL; there are 2
        // inputs.
        dir->addMatrix(u("网口矩阵"), u("VCA"), 2, 2, true, u("网口"), QString(), QString(), QString());
        auto t = open(u("MatrixDB.DB"));
        QVERIFY(t->findKey(u("网口矩阵")));
        // A NULL field reads as an empty text, and as 0 when read as an integer, so callers need
        // no null check of their own.
        QVERIFY(t->fieldByName(u("PORT")).isNull());
        QCOMPARE(t->fieldByName(u("PORT")).asString(), QString());
        QCOMPARE(t->fieldByName(u("Port")).asInteger(), 0);
        QVERIFY(t->fieldByName(u("ComNum")).isNull());
        QCOMPARE(t->fieldByName(u("IP")).asString(), QString());
        QCOMPARE(t->fieldByName(u("Audio")).asBoolean(), true);
        QCOMPARE(t->fieldByName(u("InNum")).asInteger(), 2);

        // Writing "" empties a field again.
        t->edit();
        t->fieldByName(u("Port")).setAsString(u("5000"));
        t->post();
        QCOMPARE(t->fieldByName(u("Port")).asInteger(), 5000);
        t->edit();
        t->fieldByName(u("Port")).setAsString(QString());
        t->post();
        QVERIFY(t->fieldByName(u("Port")).isNull());
    }

    void integerFieldRanges_data()
    {
        QTest::addColumn<Engine>("engine");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("accepted");
        for (const Engine e : engines) {
            // Port holds every TCP port (the editor keeps it to 1..65535).
            QTest::addRow("%s: Port 32768", tag(e)) << e << u("MatrixDB.DB") << u("Port") << u("32768") << true;
            QTest::addRow("%s: Port 65535", tag(e)) << e << u("MatrixDB.DB") << u("Port") << u("65535") << true;
            QTest::addRow("%s: Port -32769", tag(e)) << e << u("MatrixDB.DB") << u("Port") << u("-32769") << true;
            QTest::addRow("%s: ROLE 32767", tag(e)) << e << u("RoleDB.db") << u("ROLE") << u("32767") << true;
            // Port takes values past 16 bits in both directions, -32769 among them. ROLE takes
            // 32767 and 1 but refuses 40000 and -32769.
            QTest::addRow("%s: ROLE -32769", tag(e)) << e << u("RoleDB.db") << u("ROLE") << u("-32769") << false;
            QTest::addRow("%s: ROLE 40000", tag(e)) << e << u("RoleDB.db") << u("ROLE") << u("40000") << false;
            QTest::addRow("%s: ROLE 1", tag(e)) << e << u("RoleDB.db") << u("ROLE") << u("1") << true;
        }
    }

    void integerFieldRanges()
    {
        QFETCH(Engine, engine);
        useEngine(engine);
        QFETCH(QString, table);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(bool, accepted);
        dir->createEmptyTable(table);
        // Each value is tried twice, once as text and once as an integer, each in its own appended
        // row keyed text or int. An accepted value therefore leaves two rows behind.
        for (const bool asText : {true, false}) {
            auto t = open(table);
            t->append();
            if (table == u("MatrixDB.DB"))
                t->fieldByName(u("Name")).setAsString(asText ? u("text") : u("int"));
            else
                t->fieldByName(u("USERNAME")).setAsString(asText ? u("text") : u("int"));
            // The refusal is expected when the value is written, before any post, so a refused
            // value never reaches storage.
            const QString msg = refusal([&] {
                if (asText)
                    t->fieldByName(field).setAsString(value);
                else
                    t->fieldByName(field).setAsInteger(value.toInt());
            });
            if (accepted) {
                QCOMPARE(msg, u("<no TableError>"));
                t->post();
                QVERIFY(t->findKey(asText ? u("text") : u("int")));
                QCOMPARE(t->fieldByName(field).asInteger(), value.toInt());
            } else {
                QVERIFY2(msg.contains(table) && msg.contains(field) && msg.contains(u("out of range")), qPrintable(msg));
                QVERIFY(t->fieldByName(field).isNull()); // the field kept what it had
                // cancel drops the appended row, so a refused value leaves the table as empty as
                // it began.
                t->cancel();
            }
        }
        QCOMPARE(dir->rows(table).size(), accepted ? 2 : 0);
    }

    void numbers_data()
    {
        QTest::addColumn<Engine>("engine");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("isNumber");
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("numberFieldTakesIt");
        for (const Engine e : engines) {
            QTest::addRow("%s: digits", tag(e)) << e << u("1000") << true << 1000 << true;
            QTest::addRow("%s: negative", tag(e)) << e << u("-5") << true << -5 << true;
            QTest::addRow("%s: abc", tag(e)) << e << u("abc") << false << 0 << false;
            QTest::addRow("%s: digits then letters", tag(e)) << e << u("12abc") << false << 0 << false;
            QTest::addRow("%s: decimal point", tag(e)) << e << u("1.5") << false << 0 << false;
            // 99999999999 is beyond int, so it is refused as a number rather than wrapped.
            QTest::addRow("%s: beyond int", tag(e)) << e << u("99999999999") << false << 0 << false;
            // An empty "timeout" holds no digits: no time-out of 0 ms. Written into a number
            // field, "" empties it.
            QTest::addRow("%s: empty", tag(e)) << e << QString() << false << 0 << true;
        }
    }

    void numbers()
    {
        QFETCH(Engine, engine);
        useEngine(engine);
        QFETCH(QString, stored);
        QFETCH(bool, isNumber);
        QFETCH(int, value);
        QFETCH(bool, numberFieldTakesIt);
        // Value is a text field, so any text can be stored there, letters and the empty text
        // included.
        dir->setTimeout(stored);
        auto t = open(u("Config.DB"));
        QVERIFY(t->findKey(u("timeout")));
        const Field v = t->fieldByName(u("Value"));
        if (isNumber) {
            QCOMPARE(v.asInteger(), value);
        } else {
            // Reading a non-number as an integer is refused with a message naming the table and
            // the field, rather than returning 0.
            const QString msg = refusal([&] { v.asInteger(); });
            QVERIFY2(msg.contains(u("Config.DB")) && msg.contains(u("Value")), qPrintable(msg));
        }
        // The same text written into an integer field.
        dir->createEmptyTable(u("MatrixDB.DB"));
        auto m = open(u("MatrixDB.DB"));
        m->append();
        const QString msg = refusal([&] { m->fieldByName(u("InNum")).setAsString(stored); });
        // An integer field takes only the texts that read as integers, and the empty text.
        QCOMPARE(msg == u("<no TableError>"), numberFieldTakesIt);
        if (numberFieldTakesIt && stored.isEmpty())
            QCOMPARE(m->fieldByName(u("InNum")).asInteger(), 0); // an empty number field is 0
        m->cancel();
    }

    // A number another program put into the file that the field cannot hold is a conversion
    // error, never a wrapped value (4294967297 read as 1, 65536 in ROLE as 0).
    void storedIntegerOutOfRange_data()
    {
        QTest::addColumn<Engine>("engine");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("stored"); // as SQL
        QTest::addColumn<bool>("readable");
        QTest::addColumn<int>("value");
        for (const Engine e : engines) {
            QTest::addRow("%s: InNum 2^32 + 1", tag(e)) << e << u("MatrixDB.DB") << u("InNum") << u("4294967297") << false << 0;
            QTest::addRow("%s: InNum int max", tag(e)) << e << u("MatrixDB.DB") << u("InNum") << u("2147483647") << true << 2147483647;
            QTest::addRow("%s: InNum int max + 1", tag(e)) << e << u("MatrixDB.DB") << u("InNum") << u("2147483648") << false << 0;
            QTest::addRow("%s: InNum int min - 1", tag(e)) << e << u("MatrixDB.DB") << u("InNum") << u("-2147483649") << false << 0;
            QTest::addRow("%s: ChannelNo 2^32", tag(e)) << e << u("ChannelDescDB.DB") << u("ChannelNo") << u("4294967296") << false << 0;
            QTest::addRow("%s: Port 2^32 + 5000", tag(e)) << e << u("MatrixDB.DB") << u("Port") << u("4294972296") << false << 0;
            QTest::addRow("%s: Port 44599", tag(e)) << e << u("MatrixDB.DB") << u("Port") << u("44599") << true << 44599;
            QTest::addRow("%s: Port -32768", tag(e)) << e << u("MatrixDB.DB") << u("Port") << u("-32768") << true << -32768;
            QTest::addRow("%s: ROLE 65536", tag(e)) << e << u("RoleDB.db") << u("ROLE") << u("65536") << false << 0;
            // A quoted value goes in as SQL text; the range check applies to numbers stored as
            // text as well.
            QTest::addRow("%s: ROLE as text 65537", tag(e)) << e << u("RoleDB.db") << u("ROLE") << u("'65537'") << false << 0;
            QTest::addRow("%s: Value text 4294967297", tag(e)) << e << u("Config.DB") << u("Value") << u("'4294967297'") << false << 0;
        }
    }

    void storedIntegerOutOfRange()
    {
        QFETCH(Engine, engine);
        useEngine(engine);
        QFETCH(QString, table);
        QFETCH(QString, field);
        QFETCH(QString, stored);
        QFETCH(bool, readable);
        QFETCH(int, value);
        dir->createEmptyTable(table);
        {
            auto t = open(table);
            // A row with only its first field set, so that the UPDATE below has exactly one row to
            // change.
            addRow(*t, {{t->fieldName(0), u("row")}});
        }
        // Written past the table layer, as another program would write it, because the handle
        // cannot write these values itself.
        RawConnection other(*dir, table);
        // schemaFor supplies the SQL name of the table, which is what the raw UPDATE has to
        // address.
        QVERIFY(other.exec(u("UPDATE \"%1\" SET \"%2\" = %3").arg(store::schemaFor(table)->sqlName, field, stored)));

        auto t = open(table);
        const Field f = t->fieldByName(field);
        if (readable) {
            QCOMPARE(f.asInteger(), value);
            return;
        }
        // The refusal comes at reading: opening the table and fetching the field both work.
        const QString msg = refusal([&] { f.asInteger(); });
        QVERIFY2(msg.contains(table) && msg.contains(field) && msg.contains(u("out of range")), qPrintable(msg));
    }

    // --- order ------------------------------------------------------------------------------

    void keyOrder_data()
    {
        QTest::addColumn<Engine>("engine");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("added");
        QTest::addColumn<QStringList>("read");
        for (const Engine e : engines) {
            // Code page 936 bytes, not Unicode: 啊 B0A1 < 串 B4AE < 网 CDF8 < 一 D2BB (Unicode puts 一 first).
            QTest::addRow("%s: MatrixDB by Name", tag(e)) << e
                << u("MatrixDB.DB")
                << QStringList{u("一号"), u("网口"), u("a"), u("啊"), u("Z矩阵"), u("串口"), u("B")}
                << QStringList{u("B"), u("Z矩阵"), u("a"), u("啊"), u("串口"), u("网口"), u("一号")};
            QTest::addRow("%s: RoleDB by USERNAME", tag(e)) << e
                << u("RoleDB.db")
                << QStringList{u("oper"), u("admin"), u("Zed"), u("张三")}
                << QStringList{u("Zed"), u("admin"), u("oper"), u("张三")};
            // Keys of the configuration table are ordered the same way.
            QTest::addRow("%s: Config by Key", tag(e)) << e
                << u("Config.DB") << QStringList{u("timeout"), u("alpha")} << QStringList{u("alpha"), u("timeout")};
        }
    }

    void keyOrder()
    {
        QFETCH(Engine, engine);
        useEngine(engine);
        QFETCH(QString, table);
        QFETCH(QStringList, added);
        QFETCH(QStringList, read);
        dir->createEmptyTable(table);
        auto t = open(table);
        for (const QString &k : added) {
            t->append();
            t->field(0).setAsString(k);
            t->post();
            QCOMPARE(t->field(0).asString(), k); // the new row is current
        }
        // Stored order is the byte order of the key in code page 936: ASCII capitals, then lower
        // case, then Chinese. For RoleDB that gives Zed, admin, oper, 张三.
        QCOMPARE(column(table, 0), read);
        QStringList byGbk = added;
        // Sorting the keys by their encoded bytes with QByteArray's comparison must give the same
        // list, which ties key order to toGbk.
        std::sort(byGbk.begin(), byGbk.end(), [](const QString &a, const QString &b) { return store::toGbk(a) < store::toGbk(b); });
        QCOMPARE(column(table, 0), byGbk);
    }

    void channelRowsInOrderOfAdding_data() { engineRows(); }
    void channelRowsInOrderOfAdding()
    {
        QFETCH(Engine, engine);
        useEngine(engine);
        // addMatrix also adds one channel row per input and per output, 3 In and 2 Out here, and
        // screen rows for the matrix.
        dir->addMatrix(u("M"), u("VCA"), 3, 2, true, u("离线模式"));
        dir->addMatrix(u("A"), u("VCA"), 1, 1, true, u("离线模式"));
        const Rows all = dir->rows(u("ChannelDescDB.DB"));
        QStringList seen;
        // Fields 0, 1 and 3 make the text for each row: matrix name, channel type and channel
        // number, as in "M In1".
        for (const Row &r : all)
            seen << r.at(0) + u(" ") + r.at(1) + r.at(3);
        QCOMPARE(seen, QStringList({u("M In1"), u("M In2"), u("M In3"), u("M Out1"), u("M Out2"), u("A In1"), u("A Out1")}));

        // Rows removed and added again come after the others: order of adding, not of content.
        {
            auto t = open(u("ChannelDescDB.DB"), u("MatrixName = 'M'"));
            // deleteRow moves on to the next matching row, so the loop ends at eof once the filter
            // matches nothing.
            while (!t->eof())
                t->deleteRow();
        }
        dir->addMatrix(u("M2"), u("VCA"), 1, 0, true, u("离线模式"));
        QCOMPARE(column(u("ChannelDescDB.DB"), 0), QStringList({u("A"), u("A"), u("M2")}));
        // M2 has one input and no outputs, yet it gets 32 screen rows numbered 1 to 32.
        QCOMPARE(column(u("ScreenDescDB"), 1, u("NAME = 'M2'")).size(), 32);
        QCOMPARE(column(u("ScreenDescDB"), 1, u("NAME = 'M2'")).first(), u("1"));
        QCOMPARE(column(u("ScreenDescDB"), 1, u("NAME = 'M2'")).last(), u("32"));
    }

    // --- refusals ---------------------------------------------------------------------------

    void duplicateKeyRefused_data()
    {
        QTest::addColumn<Engine>("engine");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("keyField");
        for (const Engine e : engines) {
            QTest::addRow("%s: MatrixDB Name", tag(e)) << e << u("MatrixDB.DB") << u("Name");
            QTest::addRow("%s: RoleDB USERNAME", tag(e)) << e << u("RoleDB.db") << u("USERNAME");
            QTest::addRow("%s: Config Key", tag(e)) << e << u("Config.DB") << u("Key");
        }
    }

    void duplicateKeyRefused()
    {
        QFETCH(Engine, engine);
        useEngine(engine);
        QFETCH(QString, table);
        QFETCH(QString, keyField);
        dir->createEmptyTable(table);
        auto t = open(table);
        // One Chinese key and one ASCII key, so the check of the message also covers a Chinese
        // key.
        addRow(*t, {{keyField, u("第一")}});
        addRow(*t, {{keyField, u("second")}});
        const Rows before = dir->rows(table);

        // A new row with a key already there.
        t->append();
        t->fieldByName(keyField).setAsString(u("第一"));
        QString msg = refusal([&] { t->post(); });
        QVERIFY2(msg.contains(table) && msg.contains(keyField) && msg.contains(u("第一")), qPrintable(msg));
        QCOMPARE(t->state(), Table::State::Insert); // still in insert state, for the caller to cancel
        QCOMPARE(dir->rows(table), before);
        t->fieldByName(keyField).setAsString(u("third")); // or to correct and post again
        t->post();
        QCOMPARE(dir->rows(table).size(), 3);

        // Changing a row's key to one already there.
        QVERIFY(t->findKey(u("second")));
        t->edit();
        t->fieldByName(keyField).setAsString(u("第一"));
        msg = refusal([&] { t->post(); });
        QVERIFY2(msg.contains(u("第一")), qPrintable(msg));
        QCOMPARE(t->state(), Table::State::Edit);
        t->cancel();
        QCOMPARE(t->state(), Table::State::Browse);
        QCOMPARE(t->fieldByName(keyField).asString(), u("second"));
        // Keeping its own key is no violation.
        t->edit();
        // Changing another field leaves the key as it is, and the post must not count the row's
        // own key as a duplicate.
        if (t->fieldCount() > 1)
            t->field(1).setAsString(u("1"));
        t->post();
        QCOMPARE(dir->rows(table).size(), 3);
    }

    void requiredFieldRefused_data()
    {
        QTest::addColumn<Engine>("engine");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("required");
        QTest::addColumn<QString>("other");
        for (const Engine e : engines) {
            QTest::addRow("%s: MatrixDB Name", tag(e)) << e << u("MatrixDB.DB") << u("Name") << u("Type");
            QTest::addRow("%s: ChannelDescDB MatrixName", tag(e)) << e << u("ChannelDescDB.DB") << u("MatrixName") << u("ChannelType");
            QTest::addRow("%s: ScreenDescDB Name", tag(e)) << e << u("ScreenDescDB") << u("Name") << u("DESC");
            QTest::addRow("%s: Config Key", tag(e)) << e << u("Config.DB") << u("Key") << u("Value");
        }
    }

    void requiredFieldRefused()
    {
        QFETCH(Engine, engine);
        useEngine(engine);
        QFETCH(QString, table);
        QFETCH(QString, required);
        QFETCH(QString, other);
        dir->createEmptyTable(table);
        auto t = open(table);
        addRow(*t, {{required, u("kept")}, {other, u("x")}});
        const Rows before = dir->rows(table);

        // Both ways of leaving the field empty, never writing it and writing an empty text, must
        // be refused alike.
        for (const bool writeEmptyText : {false, true}) {
            t->append();
            t->fieldByName(other).setAsString(u("y"));
            if (writeEmptyText)
                t->fieldByName(required).setAsString(QString());
            const QString msg = refusal([&] { t->post(); });
            QVERIFY2(msg.contains(table) && msg.contains(required) && msg.contains(u("required")), qPrintable(msg));
            QCOMPARE(t->state(), Table::State::Insert);
            t->cancel();
            QCOMPARE(dir->rows(table), before);
        }
        // Emptying it on an existing row is refused alike.
        t->first();
        t->edit();
        // clear empties the field, just as writing an empty text would.
        t->fieldByName(required).clear();
        QVERIFY(refusal([&] { t->post(); }).contains(required));
        t->cancel();
        QCOMPARE(dir->rows(table), before);
    }

    // A refused write or post abandons the operation: the next move (the editor's next list
    // click, its exit) must not store the half-written row, nor fail again on it.
    void abandonedRowNotStoredByMove_data()
    {
        QTest::addColumn<Engine>("engine");
        QTest::addColumn<bool>("editing");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("port");
        QTest::addColumn<bool>("refusedOnPost");
        for (const Engine e : engines) {
            // refusedOnPost tells where the error comes. A bad Port is refused as soon as it is
            // written; a duplicate or empty Name is refused only at post.
            QTest::addRow("%s: new row, port out of range", tag(e)) << e << false << u("新") << u("4294967296") << false;
            QTest::addRow("%s: new row, port not a number", tag(e)) << e << false << u("新") << u("5a") << false;
            QTest::addRow("%s: new row, name already there", tag(e)) << e << false << u("已有") << u("5000") << true;
            QTest::addRow("%s: new row, name empty", tag(e)) << e << false << QString() << u("5000") << true;
            QTest::addRow("%s: changed row, port out of range", tag(e)) << e << true << u("已有") << u("-2147483649") << false;
            QTest::addRow("%s: changed row, renamed onto another", tag(e)) << e << true << u("另一") << u("5000") << true;
        }
    }

    void abandonedRowNotStoredByMove()
    {
        QFETCH(Engine, engine);
        useEngine(engine);
        QFETCH(bool, editing);
        QFETCH(QString, name);
        QFETCH(QString, port);
        QFETCH(bool, refusedOnPost);
        dir->addMatrix(u("已有"), u("VCA"), 0, 0, true, u("网口"), QString(), u("127.0.0.1"), u("1108"));
        dir->addMatrix(u("另一"), u("AV"), 0, 0, true, u("离线模式"));
        const Rows before = dir->rows(u("MatrixDB.DB"));

        auto t = open(u("MatrixDB.DB"));
        if (editing) {
            QVERIFY(t->findKey(u("已有")));
            t->edit();
        } else {
            t->append();
        }
        // The writes and the post run in one block, so whatever throws leaves the rest undone and
        // the row half-written.
        const QString msg = refusal([&] {
            t->fieldByName(u("Type")).setAsString(u("HDMI"));
            t->fieldByName(u("Name")).setAsString(name);
            t->fieldByName(u("Port")).setAsString(port);
            t->post();
        });
        // A refusal at post names the table; a refusal at writing names the field.
        QVERIFY2(msg.contains(refusedOnPost ? u("MatrixDB") : u("Port")), qPrintable(msg));

        t->first(); // nothing stored, nothing thrown
        QCOMPARE(t->state(), Table::State::Browse);
        QCOMPARE(dir->rows(u("MatrixDB.DB")), before);
        QVERIFY(t->findKey(u("已有")));
        // The edited row shows its stored values again, not the Type HDMI written before the
        // refusal.
        QCOMPARE(t->fieldByName(u("Type")).asString(), u("VCA"));
        QCOMPARE(t->fieldByName(u("Port")).asInteger(), 1108);

        // A later operation of the same handle stores its own row alone.
        addRow(*t, {{u("Name"), u("后来")}, {u("Port"), u("5555")}});
        QCOMPARE(dir->rows(u("MatrixDB.DB")).size(), before.size() + 1);
    }

    void writingOutsideEditRefused_data() { engineRows(); }
    void writingOutsideEditRefused()
    {
        QFETCH(Engine, engine);
        useEngine(engine);
        dir->addUser(u("admin"), u("admin"), 0);
        auto t = open(u("RoleDB.db"));
        // Without edit or append the handle is in browse state, so the write is refused, naming
        // the field, and nothing changes.
        QVERIFY(refusal([&] { t->fieldByName(u("PASSWORD")).setAsString(u("x")); }).contains(u("PASSWORD")));
        QCOMPARE(dir->rows(u("RoleDB.db")), Rows({{u("admin"), u("admin"), u("0")}}));
    }

    void closeDropsUnpostedRow_data() { engineRows(); }
    void closeDropsUnpostedRow()
    {
        QFETCH(Engine, engine);
        useEngine(engine);
        dir->createEmptyTable(u("RoleDB.db"));
        auto t = open(u("RoleDB.db"));
        t->append();
        t->fieldByName(u("USERNAME")).setAsString(u("ghost"));
        // close neither posts nor keeps the appended row.
        t->close();
        QVERIFY(dir->rows(u("RoleDB.db")).isEmpty());
    }

    void movingPostsWrittenRow_data() { engineRows(); }
    void movingPostsWrittenRow()
    {
        QFETCH(Engine, engine);
        useEngine(engine);
        dir->addUser(u("admin"), u("admin"), 0);
        auto t = open(u("RoleDB.db"));
        t->edit();
        t->fieldByName(u("PASSWORD")).setAsString(u("new"));
        t->first(); // stores it first
        QCOMPARE(t->state(), Table::State::Browse);
        QCOMPARE(dir->rows(u("RoleDB.db")), Rows({{u("admin"), u("new"), u("0")}}));
    }

    // --- cursor -----------------------------------------------------------------------------

    void beginningAndEnd_data() { engineRows(); }
    void beginningAndEnd()
    {
        QFETCH(Engine, engine);
        useEngine(engine);
        dir->createEmptyTable(u("ScreenDescDB"));
        auto t = open(u("ScreenDescDB"));
        QVERIFY(t->isEmpty());
        t->next();
        // On an empty table bof and eof are both true, and deleteRow has no current row to remove.
        QVERIFY(t->bof() && t->eof());
        QVERIFY(refusal([&] { t->deleteRow(); }).contains(u("ScreenDescDB")));

        addRow(*t, {{u("Name"), u("M")}, {u("SCREEN_NO"), u("1")}});
        QVERIFY(!t->isEmpty());
        // After the post the single row is current: bof is true and eof is false.
        QVERIFY(t->bof() && !t->eof());
        t->next();
        QVERIFY(!t->bof() && t->eof());
        QCOMPARE(t->fieldByName(u("SCREEN_NO")).asInteger(), 1); // still on the last row
    }

    void deleteMovesToNextRow_data() { engineRows(); }
    void deleteMovesToNextRow()
    {
        QFETCH(Engine, engine);
        useEngine(engine);
        dir->addMatrix(u("M"), u("VCA"), 3, 2, true, u("离线模式"));
        dir->addMatrix(u("Other"), u("VCA"), 1, 1, true, u("离线模式"));
        auto t = open(u("ChannelDescDB.DB"), u("MatrixName = 'M'"));
        // Filtered to M, the handle holds 3 inputs and 2 outputs, read in the order In1, In2, In3,
        // Out1, Out2.
        QCOMPARE(t->recordCount(), 5);
        t->next(); // In 2
        t->deleteRow();
        QVERIFY(!t->eof());
        QCOMPARE(t->fieldByName(u("ChannelType")).asString() + t->fieldByName(u("ChannelNo")).asString(), u("In3"));

        // Deleting the last row leaves the table at its end.
        while (!t->eof())
            t->next();
        QCOMPARE(t->fieldByName(u("ChannelType")).asString() + t->fieldByName(u("ChannelNo")).asString(), u("Out2"));
        t->deleteRow();
        QVERIFY(t->eof());

        // Removing all matching rows: first, then delete until at the end.
        int deleted = 0;
        // Each deleteRow lands on the next row or at the end, so the loop counts one delete for
        // each row left: In1, In3 and Out1.
        for (t->first(); !t->eof(); ++deleted)
            t->deleteRow();
        QCOMPARE(deleted, 3);
        QVERIFY(t->isEmpty());
        // Unfiltered, the table still holds Other's two channel rows; the deletes went only
        // through the filter.
        QCOMPARE(column(u("ChannelDescDB.DB"), 0), QStringList({u("Other"), u("Other")}));
    }

    void findKeyMissKeepsCurrentRow_data() { engineRows(); }
    void findKeyMissKeepsCurrentRow()
    {
        QFETCH(Engine, engine);
        useEngine(engine);
        dir->writeDelivered();
        auto t = open(u("MatrixDB.DB"));
        // findKey searches the table's key field, and a hit makes that row current.
        QVERIFY(t->findKey(u("离线演示矩阵")));
        QCOMPARE(t->fieldByName(u("Type")).asString(), u("DVI"));
        // A miss returns false and leaves the cursor where it was.
        QVERIFY(!t->findKey(u("不存在的矩阵")));
        QCOMPARE(t->fieldByName(u("NAME")).asString(), u("离线演示矩阵"));
        QVERIFY(!t->findKey(u("离线演示矩")));  // exact, not a prefix
        QVERIFY(!t->findKey(u("离线演示矩阵 "))); // nor with a trailing space
        QCOMPARE(t->fieldByName(u("NAME")).asString(), u("离线演示矩阵"));
        // After the misses the cursor still moves in key order: the next row is the one after the
        // row found.
        t->next();
        QCOMPARE(t->fieldByName(u("Name")).asString(), u("网口演示矩阵"));

        // ScreenDescDB has no key field, so findKey on it is refused.
        QVERIFY(refusal([&] { open(u("ScreenDescDB"))->findKey(u("x")); }).contains(u("no key")));
    }

    void findKeyOfLongIdentifier_data() { engineRows(); }
    void findKeyOfLongIdentifier()
    {
        QFETCH(Engine, engine);
        useEngine(engine);
        // An identifier stored cut to 40 bytes is found by the text it was written with.
        const QString longName = u("矩阵").repeated(11); // 44 bytes
        dir->addMatrix(longName, u("VCA"), 0, 0, true, u("离线模式"));
        auto t = open(u("MatrixDB.DB"));
        // The full 22-character name finds the row whose name was stored as 20 characters, so the
        // search text is cut the same way before comparing; the misses above show that findKey
        // does not match prefixes.
        QVERIFY(t->findKey(longName));
        QCOMPARE(t->fieldByName(u("Name")).asString(), longName.left(20));
        // The filter value is cut alike, so the full name matches all 32 screen rows stored under
        // the cut one.
        QCOMPARE(dir->rows(u("ScreenDescDB"), u("Name = '") + longName + u("'")).size(), 32);
    }

    // --- filters ----------------------------------------------------------------------------

    void filterMatchesExactlyThatName_data()
    {
        QTest::addColumn<Engine>("engine");
        QTest::addColumn<QString>("name");
        for (const Engine e : engines) {
            // The name goes between the quotes of the filter without escaping, so the value has to
            // run from the quote after = to the last quote of the text. Each of these names must
            // match only itself.
            QTest::addRow("%s: quote inside", tag(e)) << e << u("A'B");
            QTest::addRow("%s: quote at end", tag(e)) << e << u("AB'");
            QTest::addRow("%s: injection", tag(e)) << e << u("x' OR '1'='1");
            QTest::addRow("%s: statement", tag(e)) << e << u("'; DROP TABLE ChannelDescDB; --");
            QTest::addRow("%s: like wildcards", tag(e)) << e << u("%_*");
            QTest::addRow("%s: double quote and backslash", tag(e)) << e << u("a\"b\\c");
            QTest::addRow("%s: equals and spaces", tag(e)) << e << u("a = 'b'");
            QTest::addRow("%s: chinese", tag(e)) << e << u("矩阵A");
        }
    }

    void filterMatchesExactlyThatName()
    {
        QFETCH(Engine, engine);
        useEngine(engine);
        QFETCH(QString, name);
        // Neighbours that differ by case, by the place of a quote or by a single character, each
        // with one channel row.
        for (const QString &other : {u("A"), u("B"), u("a'b"), u("矩阵a"), u("x"), u("1")})
            dir->addMatrix(other, u("VCA"), 1, 0, true, u("离线模式"));
        // The name under test gets 2 inputs and 1 output, hence its 3 channel rows.
        dir->addMatrix(name, u("VCA"), 2, 1, true, u("离线模式"));
        const int total = dir->rows(u("ChannelDescDB.DB")).size();

        const Rows rows = dir->rows(u("ChannelDescDB.DB"), u("MatrixName = '") + name + u("'"));
        QCOMPARE(rows.size(), 3);
        for (const Row &r : rows)
            QCOMPARE(r.at(0), name);
        QCOMPARE(dir->rows(u("ScreenDescDB"), u("NAME = '") + name + u("'")).size(), 32);

        // Deleting through the filter removes those rows and no others.
        {
            auto t = open(u("ChannelDescDB.DB"), u("MatrixName = '") + name + u("'"));
            while (!t->eof())
                t->deleteRow();
        }
        // Exactly the three matched rows are gone; every neighbour's row is still there.
        QCOMPARE(dir->rows(u("ChannelDescDB.DB")).size(), total - 3);
    }

    void filterIsCaseSensitiveAndSwitchable_data() { engineRows(); }
    void filterIsCaseSensitiveAndSwitchable()
    {
        QFETCH(Engine, engine);
        useEngine(engine);
        dir->addMatrix(u("Abc"), u("VCA"), 1, 1, true, u("离线模式"));
        dir->addMatrix(u("abc"), u("VCA"), 2, 0, true, u("离线模式"));
        Table t;
        t.setDatabaseName(dir->databaseFolder());
        t.setTableName(u("ChannelDescDB.DB"));
        t.setFilter(u("MatrixName = 'abc'"));
        QCOMPARE(t.filter(), u("MatrixName = 'abc'"));
        t.open();
        QCOMPARE(t.recordCount(), 4); // the text alone does not filter
        t.setFiltered(true);
        // Values compare with case: abc's two channels match, Abc's do not.
        QCOMPARE(t.recordCount(), 2);
        QCOMPARE(t.fieldByName(u("MatrixName")).asString(), u("abc"));
        t.setFilter(u("matrixname = 'Abc'")); // the field name in any case
        // Abc has one input and one output, and its first row is the input.
        QCOMPARE(t.recordCount(), 2);
        QCOMPARE(t.fieldByName(u("ChannelType")).asString(), u("In"));
        t.setFilter(u("Desc = ''")); // empty value: rows whose field is empty
        // No channel has a Desc yet, so all four rows match.
        QCOMPARE(t.recordCount(), 4);
        t.setFiltered(false);
        QCOMPARE(t.recordCount(), 4);
    }

    void unknownFilterFormsThrow_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::newRow("no quotes") << u("MatrixName = abc");
        QTest::newRow("open quote") << u("MatrixName = 'abc");
        QTest::newRow("like") << u("MatrixName LIKE 'abc'");
        QTest::newRow("no field") << u("= 'abc'");
        QTest::newRow("trailing condition") << u("MatrixName = 'a' OR 1=1");
        QTest::newRow("two conditions") << u("MatrixName = 'a' AND ChannelNo = '1");
    }

    void unknownFilterFormsThrow()
    {
        QFETCH(QString, filter);
        // No folder is set: the form of a filter is checked when it is set, before any open.
        Table t;
        t.setTableName(u("ChannelDescDB.DB"));
        QVERIFY(refusal([&] { t.setFilter(filter); }).contains(u("filter")));
        QCOMPARE(t.filter(), QString()); // the refused text is not kept
    }

    void filterOnUnknownFieldThrowsOnOpen_data() { engineRows(); }
    void filterOnUnknownFieldThrowsOnOpen()
    {
        QFETCH(Engine, engine);
        useEngine(engine);
        dir->createEmptyTable(u("ChannelDescDB.DB"));
        Table t;
        t.setDatabaseName(dir->databaseFolder());
        t.setTableName(u("ChannelDescDB.DB"));
        // The form is valid, so setFilter accepts it; the field is checked against the table only
        // at open.
        t.setFilter(u("Nope = 'x'"));
        t.setFiltered(true);
        QVERIFY(refusal([&] { t.open(); }).contains(u("Nope")));
        QVERIFY(!t.active());
    }

    // --- several handles --------------------------------------------------------------------

    void twoHandlesSeeEachOther_data() { engineRows(); }
    void twoHandlesSeeEachOther()
    {
        QFETCH(Engine, engine);
        useEngine(engine);
        dir->writeDelivered();
        auto a = open(u("MatrixDB.DB"));
        auto b = open(u("MatrixDB.DB"));
        QCOMPARE(a->recordCount(), 3);

        addRow(*b, {{u("Name"), u("新矩阵")}, {u("Type"), u("AV")}});
        // a sees the row posted through b without being reopened.
        QVERIFY(a->findKey(u("新矩阵")));
        QCOMPARE(a->fieldByName(u("Type")).asString(), u("AV"));
        a->first();
        // recordCount counts the rows in storage, four by now.
        QCOMPARE(a->recordCount(), 4);

        // A row deleted through one handle is skipped by the other's next().
        QVERIFY(b->findKey(u("离线演示矩阵")));
        b->deleteRow();
        // a stayed on the first row. Its next skips the row b deleted and lands on the one after.
        QCOMPARE(a->fieldByName(u("Name")).asString(), u("串口演示矩阵"));
        a->next();
        QCOMPARE(a->fieldByName(u("Name")).asString(), u("网口演示矩阵"));

        // Editing a row the other handle has deleted is refused, nothing is written.
        QVERIFY(a->findKey(u("新矩阵")));
        QVERIFY(b->findKey(u("新矩阵")));
        b->deleteRow();
        // edit is refused when the current row no longer exists in storage.
        QVERIFY(refusal([&] { a->edit(); }).contains(u("deleted")));
        QCOMPARE(column(u("MatrixDB.DB"), 0), QStringList({u("串口演示矩阵"), u("网口演示矩阵")}));

        // A filtered handle kept open (the channel description window) sees a Desc written elsewhere.
        auto channels = open(u("ChannelDescDB.DB"), u("MatrixName = '网口演示矩阵'"));
        auto writer = open(u("ChannelDescDB.DB"), u("MatrixName = '网口演示矩阵'"));
        writer->next();
        writer->edit();
        writer->fieldByName(u("DESC")).setAsString(u("新描述"));
        writer->post();
        channels->first();
        channels->next();
        // channels reads the second row again after its moves, so it shows the Desc stored through
        // writer.
        QCOMPARE(channels->fieldByName(u("Desc")).asString(), u("新描述"));
    }

    // --- transactions -----------------------------------------------------------------------

    // Each post and delete is durable and alone: rollback journal, full sync, one commit of
    // its own, seen by another program as soon as it returns; a refused post commits nothing.
    void oneDurableTransactionPerChange()
    {
        dir->createEmptyTable(u("MatrixDB.DB"));
        auto t = open(u("MatrixDB.DB"));
        // connection exposes the handle's SQLite connection, so this case depends on the folder
        // made by init being on SQLite.
        sqlite3 *db = store::detail::connection(*t);
        // A rollback journal that is deleted after each commit, and synchronous 2, FULL, which
        // syncs to disk at every commit.
        QCOMPARE(pragmaValue(db, "journal_mode"), u("delete"));
        QCOMPARE(pragmaValue(db, "synchronous"), u("2"));
        const CommitCounter counter(db);
        // A second connection to the same file must see each row as soon as the post returns.
        RawConnection other(t->filePath());
        for (int i = 1; i <= 3; ++i) {
            addRow(*t, {{u("Name"), u("M%1").arg(i)}, {u("InNum"), u("8")}});
            QCOMPARE(counter.commits(), i);
            QCOMPARE(other.count(u("MatrixDB")), i);
        }
        QVERIFY(t->findKey(u("M1")));
        t->edit();
        t->fieldByName(u("Type")).setAsString(u("AV"));
        t->post();
        QCOMPARE(counter.commits(), 4);
        t->append();
        t->fieldByName(u("Name")).setAsString(u("M2"));
        // M2 already exists, so the post is refused, and the commit count stays at 4.
        QVERIFY(!refusal([&] { t->post(); }).isEmpty());
        t->cancel();
        QCOMPARE(counter.commits(), 4);
        // The delete is one more commit and leaves two of the three rows.
        t->deleteRow();
        QCOMPARE(counter.commits(), 5);
        QCOMPARE(other.count(u("MatrixDB")), 2);
    }

    // A transaction stores all its posts at once when committed; the rows are the handle's
    // own until then. Afterwards each post is its own transaction again.
    void transactionStoresAllAtCommit_data() { engineRows(); }
    void transactionStoresAllAtCommit()
    {
        QFETCH(Engine, engine);
        useEngine(engine);
        dir->createEmptyTable(u("ChannelDescDB.DB"));
        auto t = open(u("ChannelDescDB.DB"));
        RawConnection other(*dir, u("ChannelDescDB.DB"));
        const bool files = engine == Engine::SQLite; // whose commits can be counted
        {
            // The transaction covers only this handle; rows posted while it lives stay out of
            // other connections' sight.
            store::Transaction change({t.get()});
            // The server has no commit hook, so there the counter is null and the checks on it are
            // skipped.
            const std::unique_ptr<CommitCounter> counter(files ? new CommitCounter(store::detail::connection(*t)) : nullptr);
            for (int k = 1; k <= 177; ++k)
                addRow(*t, {{u("MatrixName"), u("M")}, {u("ChannelType"), u("In")}, {u("ChannelNo"), QString::number(k)}});
            // The handle counts its own 177 uncommitted rows while another connection still sees
            // none.
            QCOMPARE(t->recordCount(), 177);
            QCOMPARE(other.count(u("ChannelDescDB")), 0);
            QVERIFY(!counter || counter->commits() == 0);
            // A second transaction on a handle that is already in one is refused.
            QVERIFY(refusal([&] { store::Transaction second({t.get()}); }).contains(u("transaction")));
            change.commit();
            // All 177 posts reach storage in one commit.
            QVERIFY(!counter || counter->commits() == 1);
        }
        QCOMPARE(other.count(u("ChannelDescDB")), 177);
        const QStringList numbers = column(u("ChannelDescDB.DB"), 3);
        QCOMPARE(numbers.size(), 177);
        QCOMPARE(numbers.first(), u("1"));
        QCOMPARE(numbers.last(), u("177"));
        // A fresh counter after the scope: outside a transaction one post is one commit again.
        const std::unique_ptr<CommitCounter> counter(files ? new CommitCounter(store::detail::connection(*t)) : nullptr);
        addRow(*t, {{u("MatrixName"), u("N")}});
        QVERIFY(!counter || counter->commits() == 1);
        QCOMPARE(other.count(u("ChannelDescDB")), 178);
    }

    // One transaction over the three tables of a matrix: stored all together, or, left
    // without commit (the caller gives up, a refusal in the last table, one of the tables
    // closed), nothing in any of them; the handles then show the stored rows only and work on.
    void transactionOverSeveralTables_data()
    {
        QTest::addColumn<Engine>("engine");
        QTest::addColumn<QString>("ending");
        for (const Engine e : engines) {
            QTest::addRow("%s: committed", tag(e)) << e << u("commit");
            QTest::addRow("%s: the caller gives up", tag(e)) << e << u("give up");
            QTest::addRow("%s: a refused post in the last table", tag(e)) << e << u("refused");
            QTest::addRow("%s: a table closed", tag(e)) << e << u("close");
        }
    }

    void transactionOverSeveralTables()
    {
        QFETCH(Engine, engine);
        useEngine(engine);
        QFETCH(QString, ending);
        dir->addMatrix(u("已有"), u("VCA"), 1, 1, true, u("离线模式"));
        const QVector<Rows> before{dir->rows(u("MatrixDB.DB")), dir->rows(u("ChannelDescDB.DB")), dir->rows(u("ScreenDescDB"))};
        auto matrices = open(u("MatrixDB.DB"));
        auto channels = open(u("ChannelDescDB.DB"));
        auto presets = open(u("ScreenDescDB"));
        QString error;
        try {
            // Scope holds the transaction. Every ending other than commit leaves the scope by an
            // exception, and the checks below expect all three tables as they were.
            store::Transaction change({matrices.get(), channels.get(), presets.get()});
            addRow(*matrices, {{u("Name"), u("新")}});
            addRow(*channels, {{u("MatrixName"), u("新")}, {u("ChannelType"), u("In")}, {u("ChannelNo"), u("1")}});
            presets->first();
            presets->deleteRow(); // a row of 已有, gone within the transaction only
            addRow(*presets, {{u("Name"), u("新")}, {u("SCREEN_NO"), u("1")}});
            QCOMPARE(matrices->recordCount(), 2);
            // Another program reads the tables as stored, at once.
            for (const char *file : {"MatrixDB", "ChannelDescDB", "ScreenDescDB"}) {
                RawConnection other(*dir, QLatin1String(file) + u(".DB"));
                // file[0] selects the matching snapshot in before: M is 0, C is 1, S is 2.
                QCOMPARE(other.count(QLatin1String(file)), qint64(before.at(file[0] == 'M' ? 0 : file[0] == 'C' ? 1 : 2).size()));
            }
            if (ending == u("refused")) {
                presets->append();
                presets->post(); // Name is required
            } else if (ending == u("give up")) {
                throw std::runtime_error("the caller gives up");
            } else if (ending == u("close")) {
                // Closing one table inside the transaction makes commit refuse, with a message
                // saying a table is closed.
                channels->close();
            }
            change.commit();
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
        const QVector<Rows> stored{dir->rows(u("MatrixDB.DB")), dir->rows(u("ChannelDescDB.DB")), dir->rows(u("ScreenDescDB"))};
        if (ending == u("commit")) {
            QCOMPARE(error, QString());
            QCOMPARE(stored.at(0).size(), before.at(0).size() + 1);
            QCOMPARE(stored.at(1).size(), before.at(1).size() + 1);
            QCOMPARE(stored.at(2).size(), before.at(2).size());
            // The new screen row comes last: Name 新, number 1 and an empty third field.
            QCOMPARE(stored.at(2).last(), (QStringList{u("新"), u("1"), QString()}));
            // No journal is left beside the tables.
            if (engine == Engine::SQLite)
                QCOMPARE(QDir(dir->databaseFolder()).entryList(QDir::Files).filter(u("-")), QStringList());
        } else {
            QVERIFY2(!error.isEmpty(), qPrintable(ending));
            if (ending == u("close"))
                QVERIFY2(error.contains(u("closed")), qPrintable(error));
            QCOMPARE(stored, before);
        }
        // Whatever the ending, the handles are back in browse state and count only what was
        // stored.
        QCOMPARE(matrices->state(), Table::State::Browse);
        QCOMPARE(matrices->recordCount(), stored.at(0).size());
        QCOMPARE(presets->recordCount(), stored.at(2).size());
        // Each handle works on alone.
        addRow(*matrices, {{u("Name"), u("后来")}});
        addRow(*presets, {{u("Name"), u("后来")}});
        QCOMPARE(dir->rows(u("MatrixDB.DB")).size(), stored.at(0).size() + 1);
        QCOMPARE(dir->rows(u("ScreenDescDB")).size(), stored.at(2).size() + 1);
    }

    // Another program writing one of the tables: the transaction waits about a second for it,
    // then refuses naming that table, and holds nothing afterwards. While the transaction is
    // open, another program's writing waits for it the same way.
    void transactionAndAnotherWriter_data() { engineRows(); }
    void transactionAndAnotherWriter()
    {
        QFETCH(Engine, engine);
        useEngine(engine);
        dir->addMatrix(u("已有"), u("VCA"), 1, 1, true, u("离线模式"));
        auto matrices = open(u("MatrixDB.DB"));
        auto channels = open(u("ChannelDescDB.DB"));
        auto presets = open(u("ScreenDescDB"));
        {
            RawConnection other(*dir, u("ChannelDescDB.DB"));
            // Another connection holds ChannelDescDB for writing before the transaction starts.
            QVERIFY(other.exec(holdForWriting(engine, u("ChannelDescDB"))));
            QElapsedTimer clock;
            clock.start();
            const QString msg = refusal([&] { store::Transaction change({matrices.get(), channels.get(), presets.get()}); });
            // The time waited must be about a second: at least 900 ms and under 3000 ms.
            QVERIFY2(clock.elapsed() >= 900 && clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
            QVERIFY2(msg.contains(u("ChannelDescDB.DB")) && msg.contains(u("locked by another program")), qPrintable(msg));
            QVERIFY(other.exec(u("ROLLBACK")));
        }
        // Nothing is held: another program writes every table at once.
        for (const Table *t : {matrices.get(), channels.get(), presets.get()}) {
            RawConnection other(*dir, t->tableName());
            QVERIFY(other.exec(writeAtOnce(engine, t->schema()->sqlName)));
        }

        store::Transaction change({matrices.get(), channels.get(), presets.get()});
        addRow(*matrices, {{u("Name"), u("新")}});
        RawConnection other(*dir, u("ScreenDescDB"));
        QVERIFY(!other.exec(writeAtOnce(engine, u("ScreenDescDB")))); // held for the transaction, also unchanged
        // SQLite's failed BEGIN IMMEDIATE opened no transaction, so ROLLBACK may fail there. On
        // the server the failed LOCK leaves an aborted transaction that has to be rolled back.
        QVERIFY(other.exec(u("ROLLBACK")) || engine == Engine::SQLite);
        // Reading is not blocked: the 32 screen rows of 已有 are still there.
        QCOMPARE(other.count(u("ScreenDescDB")), 32);
        change.commit();
        // After commit the table is free for another program's write again.
        QVERIFY(other.exec(writeAtOnce(engine, u("ScreenDescDB"))));
    }

    // A table an older console left with a write-ahead log is changed over to the rollback
    // journal when it is opened; while another connection still holds it with its log, it
    // cannot take part in a transaction.
    void writeAheadLogChangedOver()
    {
        dir->addMatrix(u("已有"), u("VCA"), 1, 1, true, u("离线模式"));
        const QString file = dir->databaseFolder() + u("/ChannelDescDB.DB");
        {
            RawConnection older(file);
            // WAL mode is stored in the file, so it outlasts this connection.
            QVERIFY(older.exec(u("PRAGMA journal_mode = WAL")));
        }
        {
            auto channels = open(u("ChannelDescDB.DB"));
            // Opening through the handle switches the file back to the rollback journal.
            QCOMPARE(pragmaValue(store::detail::connection(*channels), "journal_mode"), u("delete"));
        }
        RawConnection older(file);
        // The older connection sets WAL again and reads, keeping the file in WAL mode while it
        // stays open.
        QVERIFY(older.exec(u("PRAGMA journal_mode = WAL; SELECT count(*) FROM ChannelDescDB")));
        auto matrices = open(u("MatrixDB.DB"));
        auto channels = open(u("ChannelDescDB.DB"));
        QCOMPARE(channels->recordCount(), 2);
        const QString msg = refusal([&] { store::Transaction change({matrices.get(), channels.get()}); });
        QVERIFY2(msg.contains(u("ChannelDescDB.DB")) && msg.contains(u("locked by another program")), qPrintable(msg));
        addRow(*channels, {{u("MatrixName"), u("新")}}); // alone it is stored, with the log
        // The older connection sees the row posted alone: 2 channel rows from addMatrix plus this
        // one.
        QCOMPARE(older.count(u("ChannelDescDB")), 3);
    }

    // --- access rights and other programs ----------------------------------------------------

    // Tables the user may not write are still read (the login must work from a read-only
    // program folder, or as a database user who may only read); only storing is refused,
    // naming the table.
    void readOnlyTables_data()
    {
        QTest::addColumn<Engine>("engine");
        QTest::addColumn<bool>("folderReadOnly");
        QTest::newRow("sqlite: read-only folder") << Engine::SQLite << true;
        QTest::newRow("sqlite: read-only files") << Engine::SQLite << false;
        QTest::newRow("postgresql: a database user who may only read") << Engine::PostgreSQL << false;
    }

    void readOnlyTables()
    {
        QFETCH(Engine, engine);
        QFETCH(bool, folderReadOnly);
        useEngine(engine);
        // A root test reads as nobody, who must reach the folder: under /tmp, not TMPDIR.
        QTemporaryDir base((::geteuid() == 0 ? u("/tmp") : QDir::tempPath()) + u("/sarvelon-ro-XXXXXX"));
        QVERIFY(base.isValid());
        const QString files = base.path() + u("/KorvathDB");
        // On SQLite a new folder under base, whose modes the case can change; on the server the
        // test's own schema.
        const QString folder = engine == Engine::SQLite ? files : dir->databaseFolder();
        QVERIFY(QDir().mkpath(files));
        if (engine == Engine::SQLite)
            store::writeDeliveredTables(folder);
        else
            dir->writeDelivered();
        // The configuration table is made as well, so that it is read and compared like the
        // others.
        store::ensureConfigTable(folder);
        // Reads one table through a fresh handle, field by field as text, in the handle's order.
        const auto readAll = [&](const QString &from, const QString &table) {
            Rows rows;
            Table t;
            t.setDatabaseName(from);
            t.setTableName(table);
            t.open();
            for (t.first(); !t.eof(); t.next()) {
                Row row;
                for (int i = 0; i < t.fieldCount(); ++i)
                    row << t.field(i).asString();
                rows << row;
            }
            return rows;
        };
        QVector<Rows> before;
        // Snapshot of every table as its owner reads it, to compare the restricted reader's view
        // against.
        for (const store::TableSchema &s : store::allSchemas())
            before << readAll(folder, s.table);

        // Runs as the restricted user. Every table must read as in the snapshot. With a change
        // written after edit, post, deleteRow and a new transaction on RoleDB must each be refused
        // as read-only. Returns an empty text on success, or what went wrong.
        const auto check = [&](const QString &from) -> QString {
            for (int i = 0; i < store::allSchemas().size(); ++i) {
                const QString table = store::allSchemas().at(i).table;
                if (readAll(from, table) != before.at(i))
                    return table + u(" reads differently");
            }
            Table users;
            users.setDatabaseName(from);
            users.setTableName(u("RoleDB.db"));
            users.open();
            if (!users.findKey(u("admin")))
                return u("admin not found");
            const QString password = users.fieldByName(u("PASSWORD")).asString();
            users.edit();
            users.fieldByName(u("PASSWORD")).setAsString(u("changed"));
            for (const QString &msg : {refusal([&] { users.post(); }), refusal([&] { users.deleteRow(); }),
                                       refusal([&] { store::Transaction change({&users}); })}) {
                if (!msg.contains(u("RoleDB.db")) || !msg.contains(u("read-only")))
                    return u("refusal: ") + msg;
            }
            // The refusals leave the handle on admin with its stored password, and its other rows
            // still found by key.
            if (users.fieldByName(u("PASSWORD")).asString() != password || !users.findKey(u("oper")))
                return u("the handle lost its rows");
            return QString();
        };

        if (engine == Engine::PostgreSQL) {
            testsupport::PgCluster &pg = testsupport::PgCluster::instance();
            // Its result is not checked, so a role already made on the server does not fail the
            // case.
            pg.exec(u("CREATE ROLE reader LOGIN")); // once per server
            QCOMPARE(pg.exec(u("GRANT USAGE ON SCHEMA %1 TO reader; GRANT SELECT ON ALL TABLES IN SCHEMA %1 TO reader").arg(dir->schema())),
                     QString());
            // A folder that connects as reader to the same schema.
            const TempProgramFolder reader(*dir, u("reader"));
            QCOMPARE(check(reader.databaseFolder()), QString());
        } else {
            using Perm = QFileDevice;
            const Perm::Permissions readable = Perm::ReadOwner | Perm::ReadGroup | Perm::ReadOther;
            const Perm::Permissions enterable = Perm::ExeOwner | Perm::ExeGroup | Perm::ExeOther;
            const Perm::Permissions writable = Perm::WriteOwner | Perm::WriteGroup | Perm::WriteOther;
            // base stays readable and enterable for everyone, and writable by its owner only.
            QVERIFY(QFile::setPermissions(base.path(), readable | enterable | Perm::WriteOwner));
            // Read-only folder: the files keep their owner's write bit and the folder loses every
            // write bit. Read-only files: the files lose every write bit and the folder stays
            // writable.
            for (const store::TableSchema &s : store::allSchemas())
                QVERIFY(QFile::setPermissions(folder + u("/") + s.fileName, folderReadOnly ? readable | Perm::WriteOwner : readable));
            QVERIFY(QFile::setPermissions(folder, folderReadOnly ? readable | enterable : readable | enterable | writable));
            const QString answer = runUnprivileged([&] { return check(folder); });
            // The owner's write bit goes back on the folder before the result is looked at,
            // because QSKIP returns at once and the temporary directory has to be removable.
            QVERIFY(QFile::setPermissions(folder, readable | enterable | Perm::WriteOwner));
            if (answer.startsWith(u("skip:")))
                QSKIP(qPrintable(answer));
            QCOMPARE(answer, QString());
        }
        // The owner still reads what it read before: the refused writes stored nothing.
        for (int i = 0; i < store::allSchemas().size(); ++i)
            QCOMPARE(readAll(folder, store::allSchemas().at(i).table), before.at(i));
    }

    // Another program holding a table: reading goes on, storing is refused within about a
    // second (not after a long freeze of the window), and nothing is half-written.
    void lockedByAnotherProgram_data()
    {
        QTest::addColumn<Engine>("engine");
        QTest::addColumn<bool>("exclusive");
        for (const Engine e : engines) {
            QTest::addRow("%s: another program writing", tag(e)) << e << false;
            QTest::addRow("%s: another program holding it exclusively", tag(e)) << e << true;
        }
    }

    void lockedByAnotherProgram()
    {
        QFETCH(Engine, engine);
        useEngine(engine);
        QFETCH(bool, exclusive);
        dir->writeDelivered();
        const Rows before = dir->rows(u("MatrixDB.DB"));
        // Held in a unique_ptr so the connection can be closed partway through the case, after its
        // ROLLBACK.
        auto other = std::make_unique<RawConnection>(*dir, u("MatrixDB.DB"));
        QVERIFY(other->exec(exclusive ? holdExclusively(engine, u("MatrixDB")) : holdForWriting(engine, u("MatrixDB"))));

        Table t;
        t.setDatabaseName(dir->databaseFolder());
        t.setTableName(u("MatrixDB.DB"));
        QElapsedTimer clock;
        clock.start();
        QString msg;
        if (exclusive) {
            // An exclusive hold shuts out reading as well, so even open is refused.
            msg = refusal([&] { t.open(); });
            QVERIFY(!t.active());
        } else {
            t.open();
            QCOMPARE(t.recordCount(), before.size());
            QVERIFY(t.findKey(u("离线演示矩阵")));
            t.edit();
            t.fieldByName(u("Type")).setAsString(u("AV"));
            // The clock is restarted so that only the post's wait is timed, not the open and the
            // reads before it.
            clock.restart();
            msg = refusal([&] { t.post(); });
            QCOMPARE(t.state(), Table::State::Edit);
        }
        QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY2(msg.contains(u("MatrixDB.DB")) && msg.contains(u("locked by another program")), qPrintable(msg));

        QVERIFY(other->exec(u("ROLLBACK")));
        other.reset();
        QCOMPARE(dir->rows(u("MatrixDB.DB")), before);
        if (exclusive)
            return;
        t.post(); // once the other program lets go, the same row is stored
        QVERIFY(t.findKey(u("离线演示矩阵")));
        QCOMPARE(t.fieldByName(u("Type")).asString(), u("AV"));
    }

    // The lock table made at start: its key is the matrix and the output together; rows read
    // in the order of matrix (code page 936 bytes) and then output number.
    void lockTable_data() { engineRows(); }
    void lockTable()
    {
        QFETCH(Engine, engine);
        useEngine(engine);
        store::ensureConfigTable(dir->databaseFolder());
        auto t = open(u("LockDB"));
        QVERIFY(t->isEmpty());
        const auto lock = [&](const QString &matrix, int output, const QString &owner) {
            addRow(*t, {{u("MatrixName"), matrix}, {u("OutputNo"), QString::number(output)}, {u("Owner"), owner},
                        {u("Reason"), u("直播中")}, {u("EndTime"), u("2024-06-01T18:00:00Z")}});
        };
        lock(u("网口矩阵"), 12, u("admin"));
        lock(u("串口矩阵"), 3, u("oper"));
        lock(u("网口矩阵"), 2, u("oper"));
        QCOMPARE(dir->rows(u("LockDB")).size(), 3);
        QStringList order;
        for (const Row &r : dir->rows(u("LockDB")))
            order << r.at(0) + r.at(1);
        // 网口矩阵2 comes before 网口矩阵12, so output numbers compare as integers, not as text.
        QCOMPARE(order, QStringList({u("串口矩阵3"), u("网口矩阵2"), u("网口矩阵12")}));

        // The same output of the same matrix once only; another matrix's output 2 is free.
        const QString msg = refusal([&] { lock(u("网口矩阵"), 2, u("admin")); });
        QVERIFY2(msg.contains(u("LockDB")) && msg.contains(u("OutputNo")) && msg.contains(u("网口矩阵")), qPrintable(msg));
        // The refused row is still being inserted, so it is cancelled before the next lock is
        // added.
        t->cancel();
        lock(u("串口矩阵"), 2, u("admin"));
        // OutputNo, Owner and EndTime are each required: leaving out any one of them refuses the
        // post, naming that field.
        for (const QString &field : {u("OutputNo"), u("Owner"), u("EndTime")}) {
            t->append();
            t->fieldByName(u("MatrixName")).setAsString(u("M"));
            for (const QString &other : {u("OutputNo"), u("Owner"), u("EndTime")})
                if (other != field)
                    t->fieldByName(other).setAsString(u("1"));
            QVERIFY(refusal([&] { t->post(); }).contains(field));
            t->cancel();
        }

        // Found by both key fields in three steps, or by the matrix alone (its first output).
        t->setKey();
        t->setKeyValue(u("MatrixName"), u("网口矩阵"));
        // setKeyValue also takes an integer, here for the numeric key field.
        t->setKeyValue(u("OutputNo"), 12);
        QVERIFY(t->gotoKey());
        QCOMPARE(t->fieldByName(u("Owner")).asString(), u("admin"));
        t->setKey();
        t->setKeyValue(u("MatrixName"), u("网口矩阵"));
        t->setKeyValue(u("OutputNo"), 5);
        QVERIFY(!t->gotoKey());
        // findKey with the matrix alone lands on its lowest output, 2.
        QVERIFY(t->findKey(u("网口矩阵")));
        QCOMPARE(t->fieldByName(u("OutputNo")).asInteger(), 2);
        // 串口矩阵 now holds outputs 3 and 2.
        QCOMPARE(dir->rows(u("LockDB"), u("MatrixName = '串口矩阵'")).size(), 2);
    }

    // What the server keeps: texts as Unicode, logical fields as booleans, integers as
    // integers, empty fields as NULL, beside the row identity.
    void rawStorageOnServer()
    {
        useEngine(Engine::PostgreSQL);
        dir->addMatrix(u("网口矩阵"), u("VCA"), 0, 0, true, u("网口"), QString(), u("127.0.0.1"), u("44599"));
        const QVector<QStringList> rows = testsupport::PgCluster::instance().query(
            u("SELECT \"Name\", \"Audio\", pg_typeof(\"Audio\")::text, pg_typeof(\"Port\")::text, \"Port\", \"ComNum\" IS NULL, "
              "length(\"Name\"), octet_length(\"Name\"), row_id FROM %1.\"MatrixDB\"").arg(dir->schema()));
        // Name is 4 characters in 12 bytes of UTF-8, Audio a boolean, Port a bigint, ComNum NULL,
        // and the first row has row_id 1.
        QCOMPARE(rows, QVector<QStringList>({{u("网口矩阵"), u("t"), u("boolean"), u("bigint"), u("44599"), u("t"), u("4"), u("12"), u("1")}}));
    }

    void moveToPositions_data() { engineRows(); }
    void moveToPositions()
    {
        QFETCH(Engine, engine);
        useEngine(engine);
        dir->addMatrix(u("M"), u("VCA"), 3, 0, true, u("离线模式"));
        auto t = open(u("ChannelDescDB.DB"));
        // Positions count from 0 in stored order, so position 2 is the third input.
        QVERIFY(t->moveTo(2));
        QCOMPARE(t->position(), 2);
        QCOMPARE(t->fieldByName(u("ChannelNo")).asInteger(), 3);
        // With three rows, position 3 is past the end: moveTo refuses, and the cursor stays at 2.
        QVERIFY(!t->moveTo(3));
        QCOMPARE(t->position(), 2);
    }
};

// A QCoreApplication only, with no GUI.
QTEST_GUILESS_MAIN(TestTable)
#include "tst_table.moc"
