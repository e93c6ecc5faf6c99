#include "store/Transaction.h"

#include "store/TablePrivate.h"

#include <QFile>

namespace store {

namespace detail {

SharedTransaction::~SharedTransaction()
{
    sqlite3_close(db); // what is still open is rolled back
}

void SharedTransaction::join(Table *table, const QString &schema, const std::shared_ptr<SharedTransaction> &self)
{
    Table::Private &p = *table->d;
    p.ownDb = p.db;
    p.db = db;
    p.schemaName = schema;
    p.tx = self;
    members.push_back(table);
}

void SharedTransaction::release() noexcept
{
    open = false;
    const std::vector<Table *> left = std::move(members);
    members.clear();
    for (Table *table : left) {
        Table::Private &p = *table->d;
        p.db = p.ownDb;
        p.ownDb = nullptr;
        p.schemaName.clear();
        p.tx.reset();
    }
}

void SharedTransaction::abandon() noexcept
{
    if (!open)
        return;
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    const std::vector<Table *> left = members;
    release();
    for (Table *table : left) {
        // The row being written belonged to the abandoned work: a later move must not store it.
        table->cancel();
        table->d->showStoredRows();
    }
}

} // namespace detail

Transaction::Transaction(std::initializer_list<Table *> tables)
    : m_shared(std::make_shared<detail::SharedTransaction>())
{
    std::vector<Table *> members;
    for (Table *t : tables)
        if (std::find(members.begin(), members.end(), t) == members.end())
            members.push_back(t);
    if (members.empty())
        throw TableError(QStringLiteral("A transaction needs at least one table"));

    QStringList names;
    const QString folder = members.front()->d->resolvedFolder();
    for (Table *t : members) {
        Table::Private &p = *t->d;
        p.requireActive();
        if (p.readOnly)
            p.fail(QStringLiteral("the table is read-only"));
        if (p.tx)
            p.fail(QStringLiteral("the table already takes part in a transaction"));
        if (p.resolvedFolder() != folder)
            p.fail(QStringLiteral("the tables of one transaction must be in one folder"));
        names << p.name;
    }
    m_shared->tableNames = names.join(QStringLiteral(", "));

    // One schema per file: "main" for the first, "t1", "t2" ... for the others.
    std::vector<QString> files, schemas;
    const auto schemaOf = [&](Table *t) {
        const QString path = t->d->path();
        for (size_t i = 0; i < files.size(); ++i)
            if (files[i] == path)
                return schemas[i];
        files.push_back(path);
        schemas.push_back(files.size() == 1 ? QStringLiteral("main") : QStringLiteral("t%1").arg(files.size() - 1));
        return schemas.back();
    };

    // The connection: the first table's file, the others attached; no link followed.
    Table::Private &first = *members.front()->d;
    first.refuseLink(first.path());
    const QByteArray uri = detail::fileUri(QFileInfo(first.path()).absoluteFilePath());
    if (sqlite3_open_v2(uri.constData(), &m_shared->db, SQLITE_OPEN_URI | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        first.fail(QStringLiteral("cannot open \"%1\": %2").arg(first.path(), QString::fromUtf8(sqlite3_errmsg(m_shared->db))));
    sqlite3 *db = m_shared->db;
    sqlite3_busy_timeout(db, detail::LockWaitMilliseconds);
    std::vector<std::pair<Table *, QString>> joined;
    for (Table *t : members) {
        Table::Private &p = *t->d;
        const size_t known = files.size();
        const QString schema = schemaOf(t);
        if (files.size() > known && schema != QLatin1String("main")) {
            p.refuseLink(p.path());
            detail::Statement attach(db, QStringLiteral("ATTACH DATABASE ?1 AS %1").arg(detail::quoted(schema)), p.name);
            attach.bind(1, QString::fromUtf8(detail::fileUri(QFileInfo(p.path()).absoluteFilePath())));
            attach.step();
        }
        if (files.size() > known) {
            detail::useRollbackJournal(db, schema, p.name);
            // A file still kept with a log by a connection of an older console cannot be
            // committed together with the others.
            if (detail::journalMode(db, schema, p.name) == QLatin1String("wal"))
                p.fail(QStringLiteral("the table is locked by another program"));
        }
        joined.emplace_back(t, schema);
    }

    // Every table held for writing from the start, each waiting its time for another writer;
    // the first that stays held is named.
    detail::exec(db, QStringLiteral("BEGIN"), m_shared->tableNames);
    for (size_t i = 0; i < files.size(); ++i) {
        Table::Private *owner = nullptr;
        for (const auto &[t, schema] : joined)
            if (schema == schemas[i] && !owner)
                owner = t->d.get();
        detail::exec(db, QStringLiteral("DELETE FROM %1.%2 WHERE 0").arg(detail::quoted(schemas[i]), detail::quoted(owner->schema->sqlName)), owner->name);
    }
    m_shared->open = true;
    for (const auto &[t, schema] : joined)
        m_shared->join(t, schema, m_shared);
}

Transaction::~Transaction()
{
    m_shared->abandon();
}

void Transaction::commit()
{
    if (!m_shared->open)
        detail::raise(m_shared->tableNames, QString(), QStringLiteral("the transaction was ended when one of its tables was closed"));
    if (sqlite3_get_autocommit(m_shared->db))
        detail::raise(m_shared->tableNames, QString(), QStringLiteral("the transaction was ended by an earlier error; nothing of it is stored"));
    detail::exec(m_shared->db, QStringLiteral("COMMIT"), m_shared->tableNames);
    m_shared->release();
}

} // namespace store
