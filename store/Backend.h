#pragma once

// Store-internal: what an engine does for the table handle. The rules of the table contract
// (values and widths, refusals, key order, the cursor, freshness, read-only) are the handle's
// own (TablePrivate.h) and the same on every engine; an engine keeps and finds rows by the
// handle's SQL, holds tables for writing, stores a change durably and tells the other
// consoles of it. Engines: sqlite/ (the files of a database folder) and postgres/ (a server).

#include "store/TableSchema.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace store::detail {

// How an engine spells what the handle's SQL needs.
struct Dialect
{
    QString rowId;   // the column of row identity, growing in the order rows are added
    QChar paramMark; // '?' for ?1, ?2 ... or '$' for $1, $2 ...
    QString param(int n) const { return paramMark + QString::number(n); }
};

// One statement with its parameters (counted from 1) and the rows it gives. Values are null,
// qlonglong, bool or QString. Failures throw TableError naming the table, in the operator's
// words for a lock held by another program and a table that may not be written, and
// TablesUnreachable when the server does not answer.
class Query
{
public:
    virtual ~Query() = default;
    virtual void bind(int index, const QVariant &value) = 0;
    virtual bool step() = 0; // runs it on the first call; true: a row is there
    virtual QVariant value(int column) const = 0;
};

// One open table of an engine, for one handle.
class TableBackend
{
public:
    virtual ~TableBackend() = default;
    virtual const Dialect &dialect() const = 0;
    virtual QString sqlTable() const = 0; // quoted and qualified as the statements need it
    virtual QString place() const = 0;    // where the table is, for errors: "FILE" or on a server
    virtual QStringList columns() = 0;    // the stored table's column names
    virtual std::unique_ptr<Query> query(const QString &sql) = 0;
    virtual bool readOnly() const = 0;

    // One change of this table alone: held for writing (another writer is waited for about
    // a second, then refused as "locked by another program"), stored durably by commit,
    // which tells the other consoles too.
    virtual void beginWrite() = 0;
    virtual void commitWrite() = 0;
    virtual void rollbackWrite() noexcept = 0;
};

// A transaction over several open tables of one engine (store::Transaction). From its start
// it holds every member for writing and runs their statements on its own connection.
class EngineTransaction
{
public:
    virtual ~EngineTransaction() = default;
    virtual bool alive() = 0;                       // begun, not ended by an error
    virtual void changed(TableBackend *member) = 0; // a member's rows were written
    virtual void commit() = 0;                      // throws TableError, staying open
    virtual void rollback() noexcept = 0;
    virtual void release() noexcept = 0;            // each member gets its own connection again
};

// Tells of the tables another handle, program or console has changed (TableWatch) while it
// lives, by calling back on the thread's event loop with their names ("MatrixDB.DB", ...).
class ChangeSource
{
public:
    virtual ~ChangeSource() = default;
};
using ChangesSeen = std::function<void(const QStringList &tables)>;

// The engine of one database folder: the SQLite files in it, or the server its engine.conf
// names. name is the table's name as the handle was given it.
class Engine
{
public:
    virtual ~Engine() = default;
    virtual QString key() const = 0;         // the same for every handle on the same tables
    virtual QString description() const = 0; // for the administrator: where the tables are
    virtual void reach() = 0; // a server is connected to (throws TablesUnreachable); files: nothing
    virtual bool exists(const QString &name, const TableSchema &schema) = 0;
    virtual void create(const QString &name, const TableSchema &schema) = 0;
    virtual std::unique_ptr<TableBackend> open(const QString &name, const TableSchema &schema) = 0;
    virtual std::unique_ptr<EngineTransaction> begin(const std::vector<TableBackend *> &members,
                                                     const QStringList &names) = 0;
    virtual std::unique_ptr<ChangeSource> watch(ChangesSeen seen) = 0;
};

// The engine of a database folder, as the engine.conf of the folder above it names it
// (SQLite in the folder when there is none, or none names an engine). Read once per folder;
// throws EngineConfigError while the file cannot be used.
std::shared_ptr<Engine> engineFor(const QString &databaseFolder);

} // namespace store::detail
