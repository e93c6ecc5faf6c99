#pragma once

#include "store/Engine.h"

#include <QStringList>
#include <QVector>

namespace store {

// What a copy did to one table.
struct CopiedTable
{
    QString table;         // as the windows name it: "MatrixDB.DB", ...
    int rows = 0;          // rows copied
    bool missing = false;  // the source has no such table: nothing copied, the target untouched
};

struct CopyOptions
{
    bool replace = false;  // a target table that holds rows gets the source's rows instead
    QStringList tables;    // which tables; empty: all six
};

// Copies the tables from one engine to another (an SQLite folder and a server, either way,
// or two of a kind): every row checked as a post checks it, in the order the source keeps
// them, all in one transaction on the target, so that the target holds all of the copy or
// nothing of it. Target tables are created when missing. A target table that holds rows is
// refused, naming each such table, unless options.replace. Throws TableError.
QVector<CopiedTable> copyTables(const EngineConfig &from, const EngineConfig &to, const CopyOptions &options = {});

// The number of rows of each of the six tables (-1 for a table that is missing). Throws
// TableError, TablesUnreachable for a server away.
QVector<QPair<QString, int>> countRows(const EngineConfig &engine);

// Makes a server ready for the consoles: the schema with every table (when missing), and a
// group role that may read and write their rows, which each console's database user joins.
// Throws TableError. Returns what it did, one line each.
QStringList initServer(const EngineConfig &server, const QString &groupRole);

} // namespace store
