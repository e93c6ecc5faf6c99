#pragma once

// Store-internal: the tables as SQLite files in one database folder, each file a database of
// its own named as the table.

#include "store/Backend.h"

#include <sqlite3.h>

namespace store::detail {

class SqliteEngine : public Engine
{
public:
    explicit SqliteEngine(const QString &folder) : m_folder(folder) {}

    QString key() const override { return QStringLiteral("sqlite:") + resolvedFolder(); }
    QString description() const override;
    void reach() override {}
    bool exists(const QString &name, const TableSchema &schema) override;
    void create(const QString &name, const TableSchema &schema) override;
    std::unique_ptr<TableBackend> open(const QString &name, const TableSchema &schema) override;
    std::unique_ptr<EngineTransaction> begin(const std::vector<TableBackend *> &members, const QStringList &names) override;
    std::unique_ptr<ChangeSource> watch(ChangesSeen seen) override;

    // The folder may be reached through links (the installed program's is); it is resolved
    // once, the first time it exists, and a table's own name is never followed.
    QString resolvedFolder() const;
    QString path(const QString &name) const;

private:
    QString m_folder;
    mutable QString m_real;
};

// One open table file: its own connection, or the transaction's while it takes part in one.
class SqliteTable : public TableBackend
{
public:
    SqliteTable(const QString &name, const TableSchema &schema, const QString &path, sqlite3 *db, bool readOnly)
        : m_name(name), m_schema(schema), m_path(path), m_db(db), m_own(db), m_readOnly(readOnly)
    {
    }
    ~SqliteTable() override { sqlite3_close(m_own); }

    const Dialect &dialect() const override;
    QString sqlTable() const override;
    QString place() const override { return QStringLiteral("\"%1\"").arg(m_path); }
    QStringList columns() override;
    std::unique_ptr<Query> query(const QString &sql) override;
    bool readOnly() const override { return m_readOnly; }
    void beginWrite() override;
    void commitWrite() override;
    void rollbackWrite() noexcept override;

    const QString &name() const { return m_name; }
    const TableSchema &schema() const { return m_schema; }
    const QString &path() const { return m_path; }
    sqlite3 *db() const { return m_db; }
    // Statements run on db (a transaction's, the file attached as attachedAs) until leave().
    void enter(sqlite3 *db, const QString &attachedAs)
    {
        m_db = db;
        m_attachedAs = attachedAs;
    }
    void leave()
    {
        m_db = m_own;
        m_attachedAs.clear();
    }

private:
    QString m_name;
    const TableSchema &m_schema;
    QString m_path;
    sqlite3 *m_db;
    sqlite3 *m_own;
    QString m_attachedAs;
    bool m_readOnly;
};

} // namespace store::detail
