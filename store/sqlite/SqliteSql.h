#pragma once

// Store-internal: the SQLite side of the tables (statements, files, journals, errors).

#include "store/TableSql.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <sqlite3.h>

namespace store {
class Table;
}

namespace store::detail {

// A failed SQLite call in the operator's words: a lock held by another program and a file
// that may not be written get their own; anything else is the engine's message.
QString failureReason(sqlite3 *db, const QString &message);

// Whether file is a symbolic link (dangling or not).
bool isLink(const QString &file);

// Whether anything, a dangling link included, has that name.
bool nameTaken(const QString &file);

// Runs sql on db; throws TableError naming table on failure.
void exec(sqlite3 *db, const QString &sql, const QString &table);

// The URI SQLite opens a file by (without query).
QByteArray fileUri(const QString &absolutePath);

// Every table keeps a rollback journal with a full sync on each commit: each post or delete
// is durable when it returns, and a transaction over several tables is committed by SQLite
// through a super-journal, atomic over all of them (a write-ahead log commits each file on
// its own). A file an older console left with a write-ahead log is changed over when no other
// connection has it open; until then it keeps its log. schema: "main" or an attached one.
void useRollbackJournal(sqlite3 *db, const QString &schema, const QString &table);

// The journal mode a schema of db is in ("delete", "wal", ...).
QString journalMode(sqlite3 *db, const QString &schema, const QString &table);

// The SQLite connection of an open handle on SQLite (nullptr while closed or on another
// engine), for looking at its settings and watching its commits; nothing is to be written
// through it.
sqlite3 *connection(const Table &table);

// One prepared statement; finalized when it goes out of scope, so that no read is left
// holding a lock that would keep another handle from storing.
class Statement
{
public:
    Statement(sqlite3 *db, const QString &sql, const QString &table) : m_db(db), m_table(table)
    {
        const QByteArray utf8 = sql.toUtf8();
        if (sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &m_stmt, nullptr) != SQLITE_OK)
            fail();
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    void bind(int index, const QVariant &value)
    {
        int rc;
        if (value.isNull()) {
            rc = sqlite3_bind_null(m_stmt, index);
        } else if (value.typeId() == QMetaType::QString) {
            const QByteArray utf8 = value.toString().toUtf8();
            rc = sqlite3_bind_text(m_stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        } else if (value.typeId() == QMetaType::Bool) {
            rc = sqlite3_bind_int64(m_stmt, index, value.toBool() ? 1 : 0);
        } else {
            rc = sqlite3_bind_int64(m_stmt, index, value.toLongLong());
        }
        if (rc != SQLITE_OK)
            fail();
    }

    bool step() // true: a row is there
    {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        fail();
    }

    qint64 int64(int col) const { return sqlite3_column_int64(m_stmt, col); }
    int type(int col) const { return sqlite3_column_type(m_stmt, col); }
    QString text(int col) const
    {
        const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, col));
        return QString::fromUtf8(p, sqlite3_column_bytes(m_stmt, col));
    }
    // Null, an integer as qlonglong, anything else as its text.
    QVariant value(int col) const
    {
        switch (type(col)) {
        case SQLITE_NULL:
            return QVariant();
        case SQLITE_INTEGER:
            return QVariant(qlonglong(int64(col)));
        default:
            return QVariant(text(col));
        }
    }

    [[noreturn]] void fail() const
    {
        raise(m_table, QString(), failureReason(m_db, QString::fromUtf8(sqlite3_errmsg(m_db))));
    }

private:
    sqlite3 *m_db;
    QString m_table;
    sqlite3_stmt *m_stmt = nullptr;
};

} // namespace store::detail
