#pragma once

// Store-internal helpers shared by the table handle and the delivered tables.

#include <QByteArray>
#include <QString>

struct sqlite3;

namespace store {

class Table;

namespace detail {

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

// Checks every stored row of an open handle against the declared fields (widths, required
// fields, integer ranges, types, unique key); throws TableError at the first fault.
void checkStoredRows(Table &table);

// The SQLite connection of an open handle (nullptr while closed), for looking at its
// settings and watching its commits; nothing is to be written through it.
sqlite3 *connection(const Table &table);

} // namespace detail
} // namespace store
