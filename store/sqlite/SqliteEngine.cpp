#include "store/sqlite/SqliteEngine.h"

#include "store/TableInternal.h"
#include "store/sqlite/SqliteSql.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace store::detail {

namespace {

const Dialect SqliteDialect{QStringLiteral("rowid"), QLatin1Char('?')};

const SqlTypes SqliteTypes{QStringLiteral("TEXT"), QStringLiteral("INTEGER"), QStringLiteral("INTEGER"), QString()};

class SqliteQuery : public Query
{
public:
    SqliteQuery(sqlite3 *db, const QString &sql, const QString &table) : m_st(db, sql, table) {}
    void bind(int index, const QVariant &value) override { m_st.bind(index, value); }
    bool step() override { return m_st.step(); }
    QVariant value(int column) const override { return m_st.value(column); }

private:
    Statement m_st;
};

[[noreturn]] void fail(const QString &name, const QString &reason) { raise(name, QString(), reason); }

// A link in the place of a table is refused, dangling or not: a member of the tables' group
// could otherwise point another user's console at a file of that user's own.
void refuseLink(const QString &name, const QString &file)
{
    if (isLink(file))
        fail(name, QStringLiteral("\"%1\" is a link").arg(file));
}

// The transaction's connection: the first table's file with the others attached, all in
// rollback journal mode, so that SQLite commits them together through a super-journal.
class SqliteTransaction : public EngineTransaction
{
public:
    ~SqliteTransaction() override { sqlite3_close(m_db); } // what is still open is rolled back

    void start(const std::vector<SqliteTable *> &members, const QString &names);
    bool alive() override { return !sqlite3_get_autocommit(m_db); }
    void changed(TableBackend *) override {}
    void commit() override { exec(m_db, QStringLiteral("COMMIT"), m_names); }
    void rollback() noexcept override { sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr); }
    void release() noexcept override
    {
        for (SqliteTable *t : m_members)
            t->leave();
        m_members.clear();
    }

private:
    sqlite3 *m_db = nullptr;
    QString m_names;
    std::vector<SqliteTable *> m_members;
};

void SqliteTransaction::start(const std::vector<SqliteTable *> &members, const QString &names)
{
    m_names = names;
    // One schema per file: "main" for the first, "t1", "t2" ... for the others.
    std::vector<QString> files, schemas;
    const auto schemaOf = [&](SqliteTable *t) {
        for (size_t i = 0; i < files.size(); ++i)
            if (files[i] == t->path())
                return schemas[i];
        files.push_back(t->path());
        schemas.push_back(files.size() == 1 ? QStringLiteral("main") : QStringLiteral("t%1").arg(files.size() - 1));
        return schemas.back();
    };

    // The connection: the first table's file, the others attached; no link followed.
    SqliteTable &first = *members.front();
    refuseLink(first.name(), first.path());
    const QByteArray uri = fileUri(QFileInfo(first.path()).absoluteFilePath());
    if (sqlite3_open_v2(uri.constData(), &m_db, SQLITE_OPEN_URI | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        fail(first.name(), QStringLiteral("cannot open \"%1\": %2").arg(first.path(), QString::fromUtf8(sqlite3_errmsg(m_db))));
    sqlite3_busy_timeout(m_db, LockWaitMilliseconds);
    std::vector<std::pair<SqliteTable *, QString>> joined;
    for (SqliteTable *t : members) {
        const size_t known = files.size();
        const QString schema = schemaOf(t);
        if (files.size() > known && schema != QLatin1String("main")) {
            refuseLink(t->name(), t->path());
            Statement attach(m_db, QStringLiteral("ATTACH DATABASE ?1 AS %1").arg(quoted(schema)), t->name());
            attach.bind(1, QString::fromUtf8(fileUri(QFileInfo(t->path()).absoluteFilePath())));
            attach.step();
        }
        if (files.size() > known) {
            useRollbackJournal(m_db, schema, t->name());
            // A file still kept with a log by a connection of an older console cannot be
            // committed together with the others.
            if (journalMode(m_db, schema, t->name()) == QLatin1String("wal"))
                fail(t->name(), lockedReason());
        }
        joined.emplace_back(t, schema);
    }

    // Every table held for writing from the start, each waiting its time for another writer;
    // the first that stays held is named.
    exec(m_db, QStringLiteral("BEGIN"), m_names);
    for (size_t i = 0; i < files.size(); ++i) {
        SqliteTable *owner = nullptr;
        for (const auto &[t, schema] : joined)
            if (schema == schemas[i] && !owner)
                owner = t;
        exec(m_db, QStringLiteral("DELETE FROM %1.%2 WHERE 0").arg(quoted(schemas[i]), quoted(owner->schema().sqlName)), owner->name());
    }
    for (const auto &[t, schema] : joined) {
        t->enter(m_db, schema);
        m_members.push_back(t);
    }
}

} // namespace

// ---------------------------------------------------------------------------------------
// SqliteEngine

QString SqliteEngine::description() const { return QStringLiteral("SQLite files in %1").arg(m_folder); }

QString SqliteEngine::resolvedFolder() const
{
    if (m_real.isEmpty())
        m_real = QFileInfo(m_folder).canonicalFilePath();
    return m_real.isEmpty() ? m_folder : m_real;
}

QString SqliteEngine::path(const QString &name) const { return QDir(resolvedFolder()).filePath(tableFileName(name)); }

bool SqliteEngine::exists(const QString &name, const TableSchema &)
{
    // A link in the table's place takes its name: nothing is created through it, and opening
    // it says what it is.
    const QString file = path(name);
    return QFileInfo(file).isFile() || isLink(file);
}

void SqliteEngine::create(const QString &name, const TableSchema &schema)
{
    const QString file = path(name);
    refuseLink(name, file);
    if (nameTaken(file))
        fail(name, QStringLiteral("\"%1\" already exists").arg(file));
    if (!QFileInfo(m_folder).isDir())
        fail(name, QStringLiteral("the database folder \"%1\" does not exist").arg(m_folder));
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(file).constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW, nullptr);
    try {
        if (rc != SQLITE_OK)
            fail(name, QStringLiteral("cannot create \"%1\": %2").arg(file, QString::fromUtf8(sqlite3_errmsg(db))));
        exec(db, QStringLiteral("BEGIN;") + createTableSql(schema, quoted(schema.sqlName), SqliteTypes) + QStringLiteral("COMMIT;"), name);
    } catch (...) {
        sqlite3_close(db);
        QFile::remove(file);
        throw;
    }
    sqlite3_close(db);
}

std::unique_ptr<TableBackend> SqliteEngine::open(const QString &name, const TableSchema &schema)
{
    const QString file = path(name);
    refuseLink(name, file);
    if (!QFileInfo(file).isFile())
        fail(name, QStringLiteral("the table does not exist in \"%1\"").arg(m_folder));
    // Storing needs the file and its folder (SQLite keeps its journal beside the file). A
    // table the user may not write is read all the same, and nothing is written on opening it.
    const QFileInfo info(file);
    const bool folderWritable = ::access(QFile::encodeName(info.absolutePath()).constData(), W_OK) == 0;
    const bool readOnly = !folderWritable || ::access(QFile::encodeName(file).constData(), W_OK) != 0;
    QByteArray uri = fileUri(info.absoluteFilePath());
    if (readOnly) {
        // Reading a write-ahead-logged file (as older consoles left them) needs a
        // shared-memory file beside it, which a read-only folder cannot take. Without a log
        // or journal there nobody is writing the file, so it is read as it stands.
        const bool logBeside = QFileInfo::exists(file + QStringLiteral("-wal")) || QFileInfo::exists(file + QStringLiteral("-journal"));
        uri += !folderWritable && !logBeside ? "?immutable=1" : "?mode=ro";
    }
    sqlite3 *db = nullptr;
    // No link is followed, also when one is put in place after the look above.
    const int flags = SQLITE_OPEN_URI | SQLITE_OPEN_NOFOLLOW | (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE);
    if (sqlite3_open_v2(uri.constData(), &db, flags, nullptr) != SQLITE_OK) {
        const bool link = sqlite3_extended_errcode(db) == SQLITE_CANTOPEN_SYMLINK;
        const QString msg = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close(db);
        if (link)
            fail(name, QStringLiteral("\"%1\" is a link").arg(file));
        fail(name, QStringLiteral("cannot open \"%1\": %2").arg(file, msg));
    }
    auto table = std::make_unique<SqliteTable>(name, schema, file, db, readOnly || sqlite3_db_readonly(db, "main") == 1);
    sqlite3_busy_timeout(db, LockWaitMilliseconds);
    if (!table->readOnly())
        useRollbackJournal(db, QStringLiteral("main"), name);
    return table;
}

std::unique_ptr<EngineTransaction> SqliteEngine::begin(const std::vector<TableBackend *> &members, const QStringList &names)
{
    std::vector<SqliteTable *> tables;
    for (TableBackend *m : members)
        tables.push_back(static_cast<SqliteTable *>(m));
    auto tx = std::make_unique<SqliteTransaction>();
    tx->start(tables, names.join(QStringLiteral(", ")));
    return tx;
}

// ---------------------------------------------------------------------------------------
// SqliteTable

const Dialect &SqliteTable::dialect() const { return SqliteDialect; }

QString SqliteTable::sqlTable() const
{
    const QString table = quoted(m_schema.sqlName);
    return m_attachedAs.isEmpty() ? table : quoted(m_attachedAs) + QLatin1Char('.') + table;
}

QStringList SqliteTable::columns()
{
    QStringList out;
    Statement st(m_db, QStringLiteral("PRAGMA %1table_info(%2)")
                           .arg(m_attachedAs.isEmpty() ? QString() : quoted(m_attachedAs) + QLatin1Char('.'), quoted(m_schema.sqlName)),
                 m_name);
    while (st.step())
        out << st.text(1);
    return out;
}

std::unique_ptr<Query> SqliteTable::query(const QString &sql) { return std::make_unique<SqliteQuery>(m_db, sql, m_name); }

void SqliteTable::beginWrite() { exec(m_db, QStringLiteral("BEGIN IMMEDIATE"), m_name); }

void SqliteTable::commitWrite() { exec(m_db, QStringLiteral("COMMIT"), m_name); }

void SqliteTable::rollbackWrite() noexcept { sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr); }

} // namespace store::detail

namespace store::detail {

sqlite3 *connection(const Table &table)
{
    const auto *t = dynamic_cast<const SqliteTable *>(backendOf(table));
    return t ? t->db() : nullptr;
}

} // namespace store::detail
