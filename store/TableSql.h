#pragma once

// Store-internal: the SQL side of the table handle (statements, identifiers, errors).

#include "store/TableError.h"

#include <QString>
#include <QVariant>

#include <sqlite3.h>

namespace store::detail {

// An identifier as SQL text, in double quotes.
QString quoted(const QString &identifier);

// How long an operation waits for another program's write to end before it is refused. It
// runs on the window's thread: the window is frozen while it waits.
constexpr int LockWaitMilliseconds = 1000;

// A failed SQLite call in the operator's words: a lock held by another program and a file
// that may not be written get their own; anything else is the engine's message.
QString failureReason(sqlite3 *db, const QString &message);

// Throws the TableError naming the table, the field (when given) and the reason.
[[noreturn]] void raise(const QString &table, const QString &field, const QString &reason);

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
