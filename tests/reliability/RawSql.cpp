/*
 * Opens a fresh connection for each call with the plain SQLite C API. It runs one statement with
 * text parameters and returns each row as strings. The connection and the statement are held by
 * unique_ptr, so both are closed or finalized when an error is thrown. integrityCheck turns any
 * failure into its message, while query and dump let std::runtime_error out.
 */
#include "tests/reliability/RawSql.h"

#include <QFile>

#include <sqlite3.h>

#include <memory>
#include <stdexcept>

namespace reliability {

namespace {

struct Closer
{
    void operator()(sqlite3 *db) const { sqlite3_close(db); }
};
using Connection = std::unique_ptr<sqlite3, Closer>;

// Read-write, so that a log a killed writer left beside the file is taken in, as the program
// itself takes it in on its next open.
Connection openFile(const QString &file)
{
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    // Wrapped before rc is checked: sqlite3_open_v2 usually returns a handle even on failure, and
    // that handle carries the message and still needs closing.
    Connection c(db);
    if (rc != SQLITE_OK)
        throw std::runtime_error(std::string("cannot open ") + file.toStdString() + ": " + sqlite3_errmsg(db));
    // Waits up to five seconds on a lock held by another process instead of failing at once with
    // SQLITE_BUSY.
    sqlite3_busy_timeout(db, 5000);
    return c;
}

QVector<QStringList> run(sqlite3 *db, const QString &sql, const QStringList &arguments, bool typed)
{
    sqlite3_stmt *stmt = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &stmt, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string(sqlite3_errmsg(db)) + " in " + text.toStdString());
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> guard(stmt, sqlite3_finalize);
    for (int i = 0; i < arguments.size(); ++i) {
        const QByteArray a = arguments.at(i).toUtf8();
        // Bound in order as ?1, ?2 and so on; SQLITE_TRANSIENT makes SQLite copy each value,
        // because a dies at the end of the iteration.
        sqlite3_bind_text(stmt, i + 1, a.constData(), int(a.size()), SQLITE_TRANSIENT);
    }
    QVector<QStringList> rows;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        QStringList row;
        for (int col = 0; col < sqlite3_column_count(stmt); ++col) {
            const int type = sqlite3_column_type(stmt, col);
            // A NULL becomes an empty QString; the text is fetched before its byte count, so the
            // length is that of the UTF-8 form.
            const QString value = type == SQLITE_NULL
                ? QString()
                : QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, col)), sqlite3_column_bytes(stmt, col));
            if (!typed) {
                row << value;
                continue;
            }
            // Indexed by the storage-class codes SQLITE_INTEGER 1 through SQLITE_NULL 5, so an
            // integer 5 becomes "integer:5".
            static const char *const names[] = {"", "integer:", "real:", "text:", "blob:", "null:"};
            row << QLatin1String(names[type]) + value;
        }
        rows << row;
    }
    // Any other stop, such as a busy timeout or a corrupt page, is thrown together with the
    // statement text.
    if (rc != SQLITE_DONE)
        throw std::runtime_error(std::string(sqlite3_errmsg(db)) + " in " + text.toStdString());
    return rows;
}

} // namespace

QString integrityCheck(const QString &file)
{
    try {
        const Connection c = openFile(file);
        const QVector<QStringList> rows = run(c.get(), QStringLiteral("PRAGMA integrity_check"), {}, false);
        return rows.isEmpty() ? QStringLiteral("no answer") : rows.first().value(0);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
}

QVector<QStringList> query(const QString &file, const QString &sql, const QStringList &arguments)
{
    const Connection c = openFile(file);
    return run(c.get(), sql, arguments, false);
}

QVector<QStringList> dump(const QString &file)
{
    const Connection c = openFile(file);
    const QVector<QStringList> tables =
        run(c.get(), QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid LIMIT 1"), {}, false);
    if (tables.isEmpty())
        return {};
    QString name = tables.first().value(0);
    // Doubling quotes keeps odd names valid as quoted identifiers: a"b becomes "a""b".
    name.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return run(c.get(), QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(name), {}, true);
}

} // namespace reliability
