#pragma once

// Store-internal helpers shared by the table handle and the delivered tables.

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

// Checks every stored row of an open handle against the declared fields (widths, required
// fields, integer ranges, types, unique key); throws TableError at the first fault.
void checkStoredRows(Table &table);

// The SQLite connection of an open handle (nullptr while closed), for looking at its
// settings and watching its commits; nothing is to be written through it.
sqlite3 *connection(const Table &table);

} // namespace detail
} // namespace store
