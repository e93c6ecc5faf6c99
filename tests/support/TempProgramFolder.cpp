/*
 * Builds temporary program folders for tests, either on SQLite files under KorvathDB or on a
 * schema of the test program's PostgreSQL server. Construction makes the KorvathDB folder and, on
 * PostgreSQL, writes engine.conf through useServer. Most fill helpers go through store::Table on
 * databaseFolder(). execSql and removeTable bypass that layer: on PostgreSQL they send SQL through
 * PgCluster, and on SQLite they touch the table's file. Setup failures collect in m_error, which
 * isValid() reports.
 */
#include "tests/support/TempProgramFolder.h"

#include "store/Table.h"
#include "store/TableSchema.h"
#include "store/TableCopy.h"
#include "store/Transaction.h"
#include "tests/support/PgCluster.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <sqlite3.h>

namespace testsupport {

namespace {

// Names the database and the table before exists() checks them. A missing table is created, and
// every table is then opened, ready for append() or findKey().
void openTable(store::Table &t, const QString &folder, const QString &name)
{
    t.setDatabaseName(folder);
    t.setTableName(name);
    if (!t.exists())
        t.createTable();
    t.open();
}

// An empty value writes nothing, so the field keeps whatever a new row starts with.
void setIfGiven(store::Table &t, const char *field, const QString &value)
{
    if (!value.isEmpty())
        t.fieldByName(QLatin1String(field)).setAsString(value);
}

} // namespace

QString engineName(Engine engine) { return engine == Engine::SQLite ? QStringLiteral("sqlite") : QStringLiteral("postgresql"); }

TempProgramFolder::TempProgramFolder(Engine engine) : m_engine(engine)
{
    // mkpath runs only when the temporary folder was made. Otherwise databaseFolder() never exists
    // and isValid() stays false.
    if (m_dir.isValid())
        QDir().mkpath(databaseFolder());
    if (engine == Engine::PostgreSQL) {
        // The counter is shared by every instance in the process and never reset. The third
        // PostgreSQL folder of process 4711 gets schema t4711_3, so folders in one program never
        // share a schema.
        static int made = 0;
        useServer(QStringLiteral("t%1_%2").arg(QCoreApplication::applicationPid()).arg(++made), QStringLiteral("postgres"));
    }
}

// Takes over the schema of tables, so both folders reach the same server tables, but writes its
// own engine.conf with databaseUser's connection string. On SQLite it gets only its own empty
// folder, not the files of tables.
TempProgramFolder::TempProgramFolder(const TempProgramFolder &tables, const QString &databaseUser)
    : m_engine(tables.engine())
{
    if (m_dir.isValid())
        QDir().mkpath(databaseFolder());
    if (m_engine == Engine::PostgreSQL)
        useServer(tables.schema(), databaseUser);
}

TempProgramFolder::~TempProgramFolder() = default;

void TempProgramFolder::useServer(const QString &schema, const QString &databaseUser)
{
    PgCluster &pg = PgCluster::instance();
    // An unusable cluster leaves the schema and connection empty and writes no engine.conf.
    if (!pg.ok()) {
        m_error = QStringLiteral("the test's PostgreSQL server: ") + pg.error();
        return;
    }
    m_schema = schema;
    m_connection = pg.connection(databaseUser);
    // QSaveFile writes into a temporary file and replaces engine.conf only on commit(), so a
    // failed write leaves no half-written file.
    QSaveFile conf(appDirectory() + QStringLiteral("engine.conf"));
    conf.open(QIODevice::WriteOnly);
    conf.write(QStringLiteral("engine = postgresql\nconnection = %1\nschema = %2\n").arg(m_connection, m_schema).toUtf8());
    if (!conf.commit())
        m_error = QStringLiteral("cannot write engine.conf");
}

// All three must hold: the temporary folder, its KorvathDB folder and no setup error.
bool TempProgramFolder::isValid() const { return m_dir.isValid() && QDir(databaseFolder()).exists() && m_error.isEmpty(); }

QString TempProgramFolder::error() const { return m_error; }

QString TempProgramFolder::appDirectory() const { return m_dir.path() + QLatin1Char('/'); }

QString TempProgramFolder::databaseFolder() const { return appDirectory() + QStringLiteral("KorvathDB"); }

void TempProgramFolder::writeDelivered()
{
    if (m_engine == Engine::SQLite) {
        store::writeDeliveredTables(databaseFolder());
        return;
    }
    // The same rows, copied in from files written as the build writes them.
    QTemporaryDir files;
    // files is removed when it goes out of scope, which happens only after copyTables has read
    // from it.
    store::writeDeliveredTables(files.path());
    store::EngineConfig from, to;
    from.folder = files.path();
    to.kind = store::EngineConfig::Kind::PostgreSQL;
    to.connection = m_connection;
    to.schema = m_schema;
    store::CopyOptions options;
    options.replace = true;
    // The copy is limited to these four names.
    options.tables = QStringList{QStringLiteral("MatrixDB.DB"), QStringLiteral("ChannelDescDB.DB"), QStringLiteral("ScreenDescDB"),
                                 QStringLiteral("RoleDB.db")};
    store::copyTables(from, to, options);
}

void TempProgramFolder::ensureConfig() { store::ensureConfigTable(databaseFolder()); }

void TempProgramFolder::setTimeout(int milliseconds) { setTimeout(QString::number(milliseconds)); }

void TempProgramFolder::setTimeout(const QString &value)
{
    // ensureConfig runs first, so Config.DB exists. findKey then chooses between editing the
    // existing timeout row and appending a row with Key set. Value is written in either case
    // before post().
    ensureConfig();
    store::Table t;
    openTable(t, databaseFolder(), QStringLiteral("Config.DB"));
    if (!t.findKey(QStringLiteral("timeout"))) {
        t.append();
        t.fieldByName(QStringLiteral("Key")).setAsString(QStringLiteral("timeout"));
    } else {
        t.edit();
    }
    t.fieldByName(QStringLiteral("Value")).setAsString(value);
    t.post();
}

void TempProgramFolder::addMatrix(const MatrixSpec &m)
{
    // One transaction over the three tables, as the matrix editor stores a matrix.
    const QString folder = databaseFolder();
    store::Table matrices, channels, presets;
    openTable(matrices, folder, QStringLiteral("MatrixDB.DB"));
    openTable(channels, folder, QStringLiteral("ChannelDescDB.DB"));
    openTable(presets, folder, QStringLiteral("ScreenDescDB"));
    // The three tables must already be open, since the transaction is built from them.
    store::Transaction change({&matrices, &channels, &presets});
    {
        store::Table &t = matrices;
        t.append();
        t.fieldByName(QStringLiteral("Name")).setAsString(m.name);
        t.fieldByName(QStringLiteral("Type")).setAsString(m.type);
        t.fieldByName(QStringLiteral("InNum")).setAsInteger(m.inNum);
        t.fieldByName(QStringLiteral("OutNum")).setAsInteger(m.outNum);
        t.fieldByName(QStringLiteral("Audio")).setAsBoolean(m.audio);
        t.fieldByName(QStringLiteral("ComType")).setAsString(m.comType);
        setIfGiven(t, "ComNum", m.comNum);
        setIfGiven(t, "IP", m.ip);
        setIfGiven(t, "Port", m.port);
        setIfGiven(t, "Mask", m.mask);
        t.post();
    }
    {
        store::Table &t = channels;
        // ChannelNo counts from 1. descs.value(k - 1) gives an empty string past the list's end,
        // so with inNum 3 and inDescs {"Cam"} only In 1 gets a Desc.
        const auto addChannels = [&](const QString &kind, int count, const QStringList &descs) {
            for (int k = 1; k <= count; ++k) {
                t.append();
                t.fieldByName(QStringLiteral("MatrixName")).setAsString(m.name);
                t.fieldByName(QStringLiteral("ChannelType")).setAsString(kind);
                t.fieldByName(QStringLiteral("ChannelNo")).setAsInteger(k);
                setIfGiven(t, "Desc", descs.value(k - 1));
                t.post();
            }
        };
        // The In rows come first, then the Out rows, each numbered from 1 up to its own count.
        addChannels(QStringLiteral("In"), m.inNum, m.inDescs);
        addChannels(QStringLiteral("Out"), m.outNum, m.outDescs);
    }
    {
        store::Table &t = presets;
        // Always 32 rows numbered 1..32. presetDescs is keyed by that number, and a preset absent
        // from it gets the text "NULL", written as a string.
        for (int n = 1; n <= 32; ++n) {
            t.append();
            t.fieldByName(QStringLiteral("Name")).setAsString(m.name);
            t.fieldByName(QStringLiteral("SCREEN_NO")).setAsInteger(n);
            t.fieldByName(QStringLiteral("DESC")).setAsString(m.presetDescs.value(n, QStringLiteral("NULL")));
            t.post();
        }
    }
    change.commit();
}

void TempProgramFolder::addMatrix(const QString &name, const QString &type, int inNum, int outNum, bool audio,
                                  const QString &comType, const QString &comNum, const QString &ip,
                                  const QString &port, const QStringList &channelDescs)
{
    MatrixSpec m;
    m.name = name;
    m.type = type;
    m.inNum = inNum;
    m.outNum = outNum;
    m.audio = audio;
    m.comType = comType;
    m.comNum = comNum;
    m.ip = ip;
    m.port = port;
    // The list is split at inNum. With inNum 3 and five descriptions, three go to In and two to
    // Out. mid() yields shorter or empty lists when there are fewer. mask and presetDescs keep
    // their defaults.
    m.inDescs = channelDescs.mid(0, inNum);
    m.outDescs = channelDescs.mid(inNum);
    addMatrix(m);
}

void TempProgramFolder::addUser(const QString &userName, const QString &password, int role)
{
    store::Table t;
    openTable(t, databaseFolder(), QStringLiteral("RoleDB.db"));
    t.append();
    // USERNAME and PASSWORD are skipped when empty, while ROLE is always written.
    setIfGiven(t, "USERNAME", userName);
    setIfGiven(t, "PASSWORD", password);
    t.fieldByName(QStringLiteral("ROLE")).setAsInteger(role);
    t.post();
}

// Unlike openTable, this only creates the table and never opens it.
void TempProgramFolder::createEmptyTable(const QString &table)
{
    store::Table t;
    t.setDatabaseName(databaseFolder());
    t.setTableName(table);
    if (!t.exists())
        t.createTable();
}

void TempProgramFolder::execSql(const QString &table, const QString &sql)
{
    // On PostgreSQL the table argument is unused. SET search_path makes unqualified names resolve
    // in this folder's schema. Any failure on either engine ends the test program through qFatal
    // instead of returning.
    if (m_engine == Engine::PostgreSQL) {
        const QString error = PgCluster::instance().exec(QStringLiteral("SET search_path TO %1; %2").arg(m_schema, sql));
        if (!error.isEmpty())
            qFatal("%s: %s", qPrintable(sql), qPrintable(error));
        return;
    }
    store::Table t;
    t.setDatabaseName(databaseFolder());
    t.setTableName(table);
    sqlite3 *db = nullptr;
    // The table's own file is opened directly, so the SQL runs past store::Table.
    if (sqlite3_open(t.filePath().toUtf8().constData(), &db) != SQLITE_OK)
        qFatal("cannot open %s", qPrintable(t.filePath()));
    char *error = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK)
        qFatal("%s: %s", qPrintable(sql), error);
    sqlite3_close(db);
}

void TempProgramFolder::removeTable(const QString &table)
{
    if (m_engine == Engine::PostgreSQL) {
        // The server table name is the schema's sqlName for the file name. The double quotes keep
        // its case in PostgreSQL, and IF EXISTS makes removing an absent table no error.
        execSql(table, QStringLiteral("DROP TABLE IF EXISTS \"%1\"").arg(store::schemaFor(table)->sqlName));
        return;
    }
    store::Table t;
    t.setDatabaseName(databaseFolder());
    t.setTableName(table);
    // QFile::remove only returns false for a missing file, so removing twice does nothing.
    QFile::remove(t.filePath());
}

QVector<QStringList> TempProgramFolder::rows(const QString &table, const QString &filter) const
{
    store::Table t;
    t.setDatabaseName(databaseFolder());
    t.setTableName(table);
    t.setFilter(filter);
    // Filtering is switched on only for a non-empty filter, so an empty filter lists every row.
    t.setFiltered(!filter.isEmpty());
    t.open();
    QVector<QStringList> out;
    // first(), eof() and next() walk the rows in the table's order. An empty table gives an empty
    // vector, and each row lists fields 0 to fieldCount() - 1.
    for (t.first(); !t.eof(); t.next()) {
        QStringList row;
        for (int i = 0; i < t.fieldCount(); ++i)
            row << t.field(i).asString();
        out << row;
    }
    return out;
}

} // namespace testsupport
