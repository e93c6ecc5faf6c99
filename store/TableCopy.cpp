/*
 * Copies the chosen tables' rows from one engine to another and counts each table's rows.
 * copyTables works in two passes. First it reads every chosen source table into memory. Then it
 * opens the matching target tables, creating any that are missing, and joins them in one
 * Transaction. Inside that Transaction it refuses or replaces rows the target already holds,
 * appends the copied rows and commits.
 */
#include "store/TableCopy.h"

#include "store/Backend.h"
#include "store/Table.h"
#include "store/TableInternal.h"
#include "store/TableSchema.h"
#include "store/TableSql.h"
#include "store/Transaction.h"

#include <memory>

namespace store {

namespace {

// An empty list keeps every schema. Otherwise a schema is kept when any given name resolves to it
// through schemaFor. The result therefore follows the order of allSchemas, not the list's, and a
// name given twice adds its schema once.
std::vector<const TableSchema *> chosen(const QStringList &tables)
{
    std::vector<const TableSchema *> out;
    for (const TableSchema &s : allSchemas()) {
        bool wanted = tables.isEmpty();
        for (const QString &t : tables)
            wanted = wanted || schemaFor(t) == &s;
        if (wanted)
            out.push_back(&s);
    }
    return out;
}

void bind(Table &t, const std::shared_ptr<detail::Engine> &engine, const TableSchema &schema)
{
    detail::bindEngine(t, engine);
    t.setTableName(schema.table);
}

} // namespace

QVector<CopiedTable> copyTables(const EngineConfig &from, const EngineConfig &to, const CopyOptions &options)
{
    const std::shared_ptr<detail::Engine> source = detail::makeEngine(from);
    const std::shared_ptr<detail::Engine> target = detail::makeEngine(to);
    if (source->key() == target->key())
        throw TableError(QStringLiteral("The source and the target are the same tables (%1)").arg(target->description()));

    QVector<CopiedTable> done;
    // Indexed like schemas and done. A table missing from the source adds an empty vector, so the
    // i-th entry always belongs to the i-th schema.
    QVector<QVector<QVector<QVariant>>> rows;
    const std::vector<const TableSchema *> schemas = chosen(options.tables);
    for (const TableSchema *s : schemas) {
        CopiedTable c;
        c.table = s->table;
        Table t;
        bind(t, source, *s);
        QVector<QVector<QVariant>> read;
        if (t.exists()) {
            t.open();
            read = detail::storedRows(t);
            t.close();
        } else {
            c.missing = true;
        }
        c.rows = int(read.size());
        done << c;
        rows << read;
    }

    // targets owns the handles so they outlive the Transaction. members holds the same handles,
    // but only for tables the source has.
    std::vector<std::unique_ptr<Table>> targets;
    std::vector<Table *> members;
    for (int i = 0; i < int(schemas.size()); ++i) {
        if (done.at(i).missing)
            continue;
        auto t = std::make_unique<Table>();
        bind(*t, target, *schemas[size_t(i)]);
        if (!t->exists())
            t->createTable();
        t->open();
        members.push_back(t.get());
        targets.push_back(std::move(t));
    }
    // Every chosen table was missing from the source, so no transaction is begun.
    if (members.empty())
        return done;

    Transaction change(members);
    QStringList holding;
    for (Table *t : members)
        if (!t->isEmpty())
            holding << QStringLiteral("%1 (%2 rows)").arg(t->tableName()).arg(t->recordCount());
    // The Transaction is already open, so throwing here ends it without storing anything.
    if (!holding.isEmpty() && !options.replace)
        throw TableError(QStringLiteral("The target holds rows in %1: nothing is copied (replacing them must be asked for)")
                             .arg(holding.join(QStringLiteral(", "))));
    // m advances only for tables the source has, skipping exactly as the loop that built members
    // did, so members[m] is schemas[i]'s target.
    for (int i = 0, m = 0; i < int(schemas.size()); ++i) {
        if (done.at(i).missing)
            continue;
        Table *t = members[size_t(m++)];
        if (!t->isEmpty())
            detail::deleteAllRows(*t);
        detail::appendRows(*t, rows.at(i));
    }
    change.commit();
    return done;
}

QVector<QPair<QString, int>> countRows(const EngineConfig &engine)
{
    const std::shared_ptr<detail::Engine> e = detail::makeEngine(engine);
    e->reach();
    QVector<QPair<QString, int>> counts;
    for (const TableSchema &s : allSchemas()) {
        Table t;
        bind(t, e, s);
        // Stays -1 when the table does not exist.
        int n = -1;
        if (t.exists()) {
            t.open();
            n = t.recordCount();
        }
        counts << qMakePair(s.table, n);
    }
    return counts;
}

} // namespace store
