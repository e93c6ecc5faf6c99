#include "store/Table.h"
#include "store/TableInternal.h"
#include "store/TableSchema.h"
#include "store/sqlite/SqliteEngine.h"
#include "store/sqlite/SqliteSql.h"

#include "DeliveredSql.h" // generated from demo/*.sql

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>

namespace store {

namespace {

QString sqlFor(const TableSchema &schema)
{
    for (const delivered::Script &s : delivered::scripts)
        if (schema.sqlName == QLatin1String(s.table))
            return QString::fromUtf8(reinterpret_cast<const char *>(s.data), int(s.size));
    return QString();
}

// Fills a freshly created table file from its SQL and checks every row it then holds.
void fill(const QString &folder, const TableSchema &schema)
{
    // Files, whatever engine the program folder names.
    Table table;
    table.setDatabaseName(folder);
    detail::bindEngine(table, std::make_shared<detail::SqliteEngine>(folder));
    table.setTableName(schema.table);
    table.createTable();

    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(table.filePath()).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        throw TableError(QStringLiteral("Table \"%1\": cannot open \"%2\"").arg(schema.table, table.filePath()));
    }
    try {
        detail::exec(db, QStringLiteral("BEGIN;") + sqlFor(schema) + QStringLiteral("\nCOMMIT;"), schema.table);
    } catch (...) {
        sqlite3_close(db);
        throw;
    }
    sqlite3_close(db);

    table.open();
    detail::checkStoredRows(table);
    table.close();
}

// Leaves in the work folder's catalogue only the matrices reached through no device, with
// their channel and preset rows: one transaction over the three files.
void keepOfflineMatricesOnly(const QString &work)
{
    const TableSchema &catalogue = *schemaFor(QStringLiteral("MatrixDB.DB"));
    const TableSchema &channels = *schemaFor(QStringLiteral("ChannelDescDB.DB"));
    const TableSchema &presets = *schemaFor(QStringLiteral("ScreenDescDB"));
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(QDir(work).filePath(catalogue.fileName)).constData(), &db, SQLITE_OPEN_READWRITE,
                        nullptr)
        != SQLITE_OK) {
        sqlite3_close(db);
        throw TableError(QStringLiteral("Table \"%1\": cannot open it in \"%2\"").arg(catalogue.table, work));
    }
    try {
        for (const TableSchema *s : {&channels, &presets}) {
            detail::Statement attach(db, QStringLiteral("ATTACH DATABASE ?1 AS %1").arg(detail::quoted(s->sqlName)), s->table);
            attach.bind(1, QDir(work).filePath(s->fileName));
            attach.step();
        }
        const QString kept = QStringLiteral("(SELECT \"Name\" FROM main.%1)").arg(detail::quoted(catalogue.sqlName));
        detail::exec(db, QStringLiteral("BEGIN;"), catalogue.table);
        detail::Statement matrices(db, QStringLiteral("DELETE FROM main.%1 WHERE \"ComType\" IS NOT ?1").arg(detail::quoted(catalogue.sqlName)),
                                   catalogue.table);
        matrices.bind(1, QStringLiteral("离线模式"));
        matrices.step();
        detail::exec(db,
                     QStringLiteral("DELETE FROM %1.%1 WHERE \"MatrixName\" NOT IN %3; DELETE FROM %2.%2 WHERE \"Name\" NOT IN %3;"
                                    "COMMIT; VACUUM main; VACUUM %1; VACUUM %2;")
                         .arg(detail::quoted(channels.sqlName), detail::quoted(presets.sqlName), kept),
                     catalogue.table);
    } catch (...) {
        sqlite3_close(db);
        throw;
    }
    sqlite3_close(db);
}

} // namespace

void writeDeliveredTables(const QString &folder, DemoMatrices matrices)
{
    if (!QDir().mkpath(folder))
        throw TableError(QStringLiteral("Cannot create the database folder \"%1\"").arg(folder));

    // Build all four beside the targets first, then move each into place in one rename,
    // so an interrupted run leaves either the old file or the new one, never half of one.
    QTemporaryDir work(QDir(folder).filePath(QStringLiteral(".delivered-XXXXXX")));
    if (!work.isValid())
        throw TableError(QStringLiteral("Cannot create a work folder in \"%1\"").arg(folder));

    QVector<const TableSchema *> delivered;
    for (const TableSchema &s : allSchemas())
        if (s.origin == TableOrigin::Delivered)
            delivered << &s;

    for (const TableSchema *s : delivered)
        fill(work.path(), *s);
    if (matrices == DemoMatrices::OfflineOnly)
        keepOfflineMatricesOnly(work.path());

    for (const TableSchema *s : delivered) {
        const QString target = QDir(folder).filePath(s->fileName);
        // A journal left by a crash would be replayed into the new file.
        for (const char *suffix : {"-journal", "-wal", "-shm"})
            QFile::remove(target + QLatin1String(suffix));
        const QString source = QDir(work.path()).filePath(s->fileName);
        if (std::rename(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) != 0)
            throw TableError(QStringLiteral("Table \"%1\": cannot write \"%2\"").arg(s->table, target));
    }
}

} // namespace store
