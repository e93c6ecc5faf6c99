#pragma once

#include "store/Engine.h"

#include <QString>

class QTextStream;

namespace dbtool {

// Where the tables are, as a command's argument names them: an SQLite tables folder (a
// folder that exists, such as /var/opt/sarvelon/KorvathDB), "server" (the server the program
// folder's engine.conf names), or a libpq connection string (keywords with "=", or a
// postgresql:// URI) with the schema given apart. Throws store::TableError (a password in
// the string included).
store::EngineConfig tablesNamed(const QString &argument, const QString &programFolder, const QString &schema);

// The three commands of sarvelon-db; each returns the program's exit code and writes its
// report to out, its refusals to err.
int initTables(const store::EngineConfig &server, const QString &groupRole, QTextStream &out, QTextStream &err);
int copyTables(const store::EngineConfig &from, const store::EngineConfig &to, bool replace, QTextStream &out, QTextStream &err);
int checkTables(const QString &programFolder, QTextStream &out, QTextStream &err);

} // namespace dbtool
