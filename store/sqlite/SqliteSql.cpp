/*
 * Helpers under the SQLite tables: a failed call is turned into the operator's reason, a name is
 * checked without following a link, a statement is run so that failure throws an error naming its
 * table, a path becomes the URI SQLite opens, and a schema is moved to a rollback journal with
 * full sync.
 */
#include "store/sqlite/SqliteSql.h"

#include <QFile>
#include <QUrl>

#include <sys/stat.h>

namespace store::detail {

QString failureReason(sqlite3 *db, const QString &message)
{
    // Only the low byte is the primary result code, so an extended code such as a busy snapshot
    // still counts as SQLITE_BUSY.
    switch (sqlite3_errcode(db) & 0xff) {
    case SQLITE_BUSY:
        return lockedReason();
    case SQLITE_READONLY:
        return readOnlyReason();
    default:
        return QStringLiteral("database error: %1").arg(message);
    }
}

bool isLink(const QString &file)
{
    // lstat looks at the name itself, so a link, dangling or not, is never followed to its target.
    struct stat st {};
    return ::lstat(QFile::encodeName(file).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool nameTaken(const QString &file)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(file).constData(), &st) == 0;
}

void exec(sqlite3 *db, const QString &sql, const QString &table)
{
    char *err = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        // SQLite may leave err null; the connection's own message is then used, and freeing a null
        // err does nothing.
        const QString msg = QString::fromUtf8(err ? err : sqlite3_errmsg(db));
        sqlite3_free(err);
        raise(table, QString(), failureReason(db, msg));
    }
}

QByteArray fileUri(const QString &absolutePath)
{
    // Every character except "/" is percent-encoded, so a "?" or "#" in a folder name cannot be
    // taken as the start of a query or fragment.
    return "file:" + QUrl::toPercentEncoding(absolutePath, "/");
}

QString journalMode(sqlite3 *db, const QString &schema, const QString &table)
{
    Statement st(db, QStringLiteral("PRAGMA %1.journal_mode").arg(quoted(schema)), table);
    return st.step() ? st.text(0).toLower() : QString();
}

void useRollbackJournal(sqlite3 *db, const QString &schema, const QString &table)
{
    // Changing over from a log needs the file to itself; a failure leaves it as it was.
    sqlite3_exec(db, QStringLiteral("PRAGMA %1.journal_mode = DELETE").arg(quoted(schema)).toUtf8().constData(), nullptr, nullptr, nullptr);
    // Unlike the journal change above, a failure to set full sync throws.
    exec(db, QStringLiteral("PRAGMA %1.synchronous = FULL").arg(quoted(schema)), table);
}

} // namespace store::detail
