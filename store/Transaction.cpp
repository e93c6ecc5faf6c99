/*
 * Binds several open handles into one engine transaction. The constructor checks each handle,
 * begins the engine transaction over their backends and links each handle to the shared state.
 * commit stores the changes and then releases. The destructor abandons, which rolls back and
 * resets the handles unless release already ran.
 */
#include "store/Transaction.h"

#include "store/TablePrivate.h"

namespace store {

namespace detail {

void SharedTransaction::join(Table *table, const std::shared_ptr<SharedTransaction> &self)
{
    table->d->tx = self;
    members.push_back(table);
}

void SharedTransaction::release() noexcept
{
    open = false;
    // Raising the counter tells the handles that their snapshots are stale.
    ++TableAccess::Private::writes(); // stored or dropped: rows read meanwhile are read again
    engine->release();
    // The list is emptied before the handles' links are reset, so the transaction names no tables
    // afterwards.
    const std::vector<Table *> left = std::move(members);
    members.clear();
    for (Table *table : left)
        table->d->tx.reset();
}

void SharedTransaction::abandon() noexcept
{
    if (!open)
        return;
    engine->rollback();
    // Copied first because release empties the member list, and the handles are still needed to
    // drop their rows.
    const std::vector<Table *> left = members;
    release();
    for (Table *table : left) {
        // The row being written belonged to the abandoned work: a later move must not store it.
        table->cancel();
        table->d->showStoredRows();
    }
}

} // namespace detail

Transaction::Transaction(std::initializer_list<Table *> tables) : Transaction(std::vector<Table *>(tables)) {}

Transaction::Transaction(const std::vector<Table *> &tables)
    : m_shared(std::make_shared<detail::SharedTransaction>())
{
    std::vector<Table *> members;
    // A handle given twice counts once.
    for (Table *t : tables)
        if (std::find(members.begin(), members.end(), t) == members.end())
            members.push_back(t);
    if (members.empty())
        throw TableError(QStringLiteral("A transaction needs at least one table"));

    QStringList names;
    std::vector<detail::TableBackend *> backends;
    // An inactive first handle gives an empty key, and requireActive then refuses it in the loop.
    const QString engine = members.front()->d->state != Table::State::Inactive ? members.front()->d->engine->key() : QString();
    for (Table *t : members) {
        Table::Private &p = *t->d;
        p.requireActive();
        if (p.backend->readOnly())
            p.fail(detail::readOnlyReason());
        if (p.tx)
            p.fail(QStringLiteral("the table already takes part in a transaction"));
        if (p.engine->key() != engine)
            p.fail(QStringLiteral("the tables of one transaction must be in one folder"));
        names << p.name;
        backends.push_back(p.backend.get());
    }
    m_shared->tableNames = names.join(QStringLiteral(", "));
    // Every table held for writing from the start, each waiting its time for another writer;
    // the first that stays held is named.
    m_shared->engine = members.front()->d->engine->begin(backends, names);
    m_shared->open = true;
    // Handles are linked only after begin has succeeded, so a refusal leaves none of them in a
    // transaction.
    for (Table *t : members)
        m_shared->join(t, m_shared);
}

Transaction::~Transaction()
{
    m_shared->abandon();
}

void Transaction::commit()
{
    if (!m_shared->open)
        detail::raise(m_shared->tableNames, QString(), QStringLiteral("the transaction was ended when one of its tables was closed"));
    // If the engine commit throws, release is skipped, the transaction stays open and the
    // destructor rolls back.
    if (!m_shared->engine->alive())
        detail::raise(m_shared->tableNames, QString(), QStringLiteral("the transaction was ended by an earlier error; nothing of it is stored"));
    m_shared->engine->commit();
    m_shared->release();
}

} // namespace store
