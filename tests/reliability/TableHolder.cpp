/*
 * Holds a SQLite write lock from a separate process: it opens the file, starts an uncommitted
 * change, says "held", and keeps the lock until its standard input ends, then rolls back.
 */
#include "tests/reliability/TableHolder.h"

#include "tests/reliability/WriterOutput.h"

#include <QFile>

#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>

namespace reliability {

int runTableHolder(const QString &file, bool exclusive)
{
    sqlite3 *db = nullptr;
    // Without the create flag the open fails on a missing file; the handle is closed even on
    // failure, and exit code 2 marks any failure.
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "reliability-writer hold: %s\n", sqlite3_errmsg(db));
        sqlite3_close(db);
        return 2;
    }
    // A change is made and not committed: the file stays as it was for everyone else.
    const char *sql = exclusive ? "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; CREATE TABLE held_by_another (x)"
                                : "BEGIN IMMEDIATE; CREATE TABLE held_by_another (x)";
    char *error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "reliability-writer hold: %s\n", error ? error : "?");
        sqlite3_free(error);
        sqlite3_close(db);
        return 2;
    }
    say(QByteArray("held"));
    char chunk[64];
    // Blocks until read returns 0 at end of input or -1 on error.
    while (::read(STDIN_FILENO, chunk, sizeof chunk) > 0) {
    }
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return 0;
}

} // namespace reliability
