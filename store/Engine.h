#pragma once

// Which engine keeps the tables of a program folder: the file engine.conf beside the program.
//
//   # no file, or no engine line: the SQLite files of KorvathDB, as always
//   engine = postgresql
//   connection = host=db1,db2 dbname=sarvelon target_session_attrs=read-write
//   # or, instead of connection:  service = sarvelon   (a service of pg_service.conf)
//   # schema = sarvelon                                 (the tables' schema; this is the default)
//
// One "name = value" per line; blank lines and lines starting with "#" are skipped. A
// password never stands in the file: it goes in ~/.pgpass, or the server uses peer or
// certificate authentication.

#include "store/TableError.h"

#include <QString>

namespace store {

struct EngineConfig
{
    enum class Kind { SQLite, PostgreSQL };
    Kind kind = Kind::SQLite;
    QString folder;     // SQLite: the database folder holding the table files
    QString connection; // PostgreSQL: a libpq connection string (keywords or URI), or
    QString service;    //             a service of pg_service.conf
    QString schema = QStringLiteral("sarvelon");
    QString file;       // the engine.conf it was read from; "" when there was none

    // The server as errors and the administrator's tool name it: its hosts (and ports),
    // "service NAME", or "the local server" (libpq's default socket).
    QString server() const;
    // One line: "SQLite files in FOLDER" or "PostgreSQL server S, database D, schema N".
    QString description() const;
};

// Reads programFolder/engine.conf (the tables then are programFolder/KorvathDB when SQLite).
// A missing file, or one naming no engine, gives SQLite. Throws EngineConfigError naming the
// file and the line for anything else it cannot use.
EngineConfig readEngineConfig(const QString &programFolder);

// The same from the text of such a file; file is how errors name it.
EngineConfig parseEngineConfig(const QByteArray &text, const QString &file);

// Checks a PostgreSQL connection string as engine.conf would take it: throws
// EngineConfigError (naming where) when libpq cannot read it or it holds a password.
void checkConnectionString(const QString &connection, const QString &where);

// The start-up step of the main window (before any table is used): reads the engine
// configuration for the tables of databaseFolder (the program folder's KorvathDB) and, for a
// server, connects to it, within the connection time-out of 3 s. Throws EngineConfigError,
// or TablesUnreachable naming the server and the reason. Returns the engine's description.
QString startEngine(const QString &databaseFolder);

} // namespace store
