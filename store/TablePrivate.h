#pragma once

// Store-internal: the state of one table handle and the rules of the table contract its
// operations share (values, the snapshot of rows and the cursor over it, checks,
// transactions), the same on every engine. The engine (Backend.h) runs the SQL.

#include "store/Backend.h"
#include "store/GbkText.h"
#include "store/Table.h"
#include "store/TableSchema.h"
#include "store/TableSql.h"
#include "store/TableValues.h"

#include <QStringList>
#include <QVariant>
#include <QVector>

#include <algorithm>
#include <memory>
#include <vector>

namespace store {

namespace detail {

// A Transaction's shared state: the engine's transaction and the handles taking part in it.
class SharedTransaction
{
public:
    std::unique_ptr<EngineTransaction> engine;
    std::vector<Table *> members;
    bool open = false;  // begun, neither committed nor rolled back
    QString tableNames; // of every member, for errors of the whole

    void join(Table *table, const std::shared_ptr<SharedTransaction> &self);
    // Hands every member its own connection again, after a commit.
    void release() noexcept;
    // Rolls back and hands every member its own connection again, showing the stored rows;
    // a row still being written is dropped.
    void abandon() noexcept;
};

} // namespace detail

struct Table::Private
{
    QString folder;
    QString name;
    const TableSchema *schema = nullptr;
    std::shared_ptr<detail::Engine> bound;        // the engine given to this handle, if any
    std::shared_ptr<detail::Engine> engine;       // while open
    std::unique_ptr<detail::TableBackend> backend; // while open
    std::shared_ptr<detail::SharedTransaction> tx;
    State state = State::Inactive;

    std::vector<detail::RowRef> rows; // the rows the handle shows, in their order, read at once
    quint64 rowsRead = 0;             // the program's writes counted when they were read
    int pos = -1;
    bool bof = true;
    bool eof = true;
    QVector<QVariant> current; // values of the current row
    QVector<QVariant> buffer;  // the row being edited or inserted
    qint64 editRowid = -1;
    bool modified = false;
    bool refused = false; // a write or post of the pending row was refused
    QVector<QVariant> keyBuffer;
    QVector<bool> keySet; // which key fields the key lookup was given

    QString filterText;
    bool hasFilter = false;
    detail::Filter filter;
    bool filterOn = false;

    // --- errors -------------------------------------------------------------------------

    [[noreturn]] void fail(const QString &field, const QString &reason) const { detail::raise(name, field, reason); }
    [[noreturn]] void fail(const QString &reason) const { detail::raise(name, QString(), reason); }

    const TableSchema &requireSchema() const
    {
        if (name.isEmpty())
            detail::raise(QStringLiteral("?"), QString(), QStringLiteral("no table name is set"));
        if (!schema)
            fail(QStringLiteral("not one of the tables of this program"));
        return *schema;
    }

    void requireActive() const
    {
        if (state == State::Inactive)
            fail(QStringLiteral("the table is not open"));
    }

    void requireInactive() const
    {
        if (state != State::Inactive)
            fail(QStringLiteral("not allowed while the table is open"));
    }

    void requireKeyed() const
    {
        if (!requireSchema().keyed())
            fail(QStringLiteral("the table has no key"));
    }

    // Every post, delete and transaction's end through any handle of this program: rows read
    // before one of them are read again before they are shown (another handle may have
    // changed or deleted them); rows read since stand as read.
    static quint64 &writes()
    {
        static quint64 count = 0;
        return count;
    }

    // The engine of the handle's tables: the one it was given, else its folder's.
    std::shared_ptr<detail::Engine> findEngine() const { return bound ? bound : detail::engineFor(folder); }

    // --- SQL ------------------------------------------------------------------------------

    const detail::Dialect &dialect() const { return backend->dialect(); }
    QString rowId() const { return dialect().rowId; }
    QString param(int n) const { return dialect().param(n); }
    QString sqlTable() const { return backend->sqlTable(); }
    QString column(int field) const { return detail::quoted(schema->fields.at(field).name); }

    std::unique_ptr<detail::Query> query(const QString &sql) const { return backend->query(sql); }

    QString columnList() const
    {
        QStringList cols;
        for (int i = 0; i < schema->fields.size(); ++i)
            cols << column(i);
        return cols.join(QStringLiteral(", "));
    }

    // The condition that field equals value: an empty text is stored as an empty field, so
    // both stand for "empty". n is the parameter the value takes when it is not empty.
    QString equals(int field, const QVariant &value, int n) const
    {
        const QString col = column(field);
        if (!value.isNull())
            return col + QStringLiteral(" = ") + param(n);
        return schema->fields.at(field).type == FieldType::Text ? QStringLiteral("(%1 IS NULL OR %1 = '')").arg(col)
                                                                 : QStringLiteral("%1 IS NULL").arg(col);
    }

    QVector<QVariant> emptyRow() const { return QVector<QVariant>(schema->fields.size()); }

    // The declared fields must be in the stored table.
    void checkColumns(const QString &where) const
    {
        const QStringList columns = backend->columns();
        for (const FieldDef &f : schema->fields) {
            if (!columns.contains(f.name, Qt::CaseInsensitive))
                fail(f.name, QStringLiteral("the table in %1 has no such field").arg(where));
        }
    }

    // --- values ---------------------------------------------------------------------------

    // The stored form of a value written to field i; throws when the field cannot take it.
    QVariant toStored(int i, const QVariant &in) const
    {
        const FieldDef &f = schema->fields.at(i);
        if (in.isNull())
            return QVariant();
        const bool isText = in.typeId() == QMetaType::QString;
        const bool isBool = in.typeId() == QMetaType::Bool;
        switch (f.type) {
        case FieldType::Text: {
            const QString s = isBool ? (in.toBool() ? QStringLiteral("True") : QStringLiteral("False")) : in.toString();
            if (s.isEmpty())
                return QVariant();
            return cutToBytes(s, f.width);
        }
        case FieldType::Int16:
        case FieldType::Int32: {
            qlonglong n = 0;
            if (isText) {
                if (in.toString().trimmed().isEmpty())
                    return QVariant();
                if (!detail::parseInteger(in.toString(), &n))
                    fail(f.name, QStringLiteral("\"%1\" is not a number").arg(in.toString()));
            } else {
                n = isBool ? (in.toBool() ? 1 : 0) : in.toLongLong();
            }
            const detail::IntegerRange range = detail::integerRange(f.type);
            if (!range.contains(n))
                fail(f.name, detail::outOfRange(n, range));
            return QVariant(n);
        }
        case FieldType::Bool: {
            if (!isText)
                return QVariant(isBool ? in.toBool() : in.toLongLong() != 0);
            const QString t = in.toString().trimmed().toLower();
            if (t.isEmpty())
                return QVariant();
            if (t == QLatin1String("true") || t == QLatin1String("t") || t == QLatin1String("yes") || t == QLatin1String("y") || t == QLatin1String("1"))
                return QVariant(true);
            if (t == QLatin1String("false") || t == QLatin1String("f") || t == QLatin1String("no") || t == QLatin1String("n") || t == QLatin1String("0"))
                return QVariant(false);
            fail(f.name, QStringLiteral("\"%1\" is not a logical value").arg(in.toString()));
        }
        }
        return QVariant();
    }

    // A stored value as the handle holds it: QString for texts, qlonglong for integers, bool.
    // What another program stored that the field's type does not hold stays its text.
    static QVariant fromColumn(const QVariant &v, const FieldDef &f)
    {
        if (v.isNull())
            return QVariant();
        const bool isInteger = v.typeId() == QMetaType::LongLong;
        switch (f.type) {
        case FieldType::Text: {
            const QString s = v.typeId() == QMetaType::Bool ? (v.toBool() ? QStringLiteral("1") : QStringLiteral("0")) : v.toString();
            return s.isEmpty() ? QVariant() : QVariant(s); // an empty text is an empty field
        }
        case FieldType::Int16:
        case FieldType::Int32:
            return isInteger ? v : QVariant(v.toString());
        case FieldType::Bool:
            if (v.typeId() == QMetaType::Bool)
                return v;
            return isInteger ? QVariant(v.toLongLong() != 0) : QVariant(v.toString());
        }
        return QVariant();
    }

    // The field's value in the current state: the key buffer, the edit buffer or the row.
    QVariant value(int i) const
    {
        if (state == State::SetKey)
            return keyBuffer.value(i);
        if (state == State::Edit || state == State::Insert)
            return buffer.value(i);
        return current.value(i);
    }

    void setValue(int i, const QVariant &v)
    {
        requireActive();
        if (state == State::SetKey) {
            keyBuffer[i] = toStored(i, v);
            keySet[i] = true;
            return;
        }
        if (state != State::Edit && state != State::Insert)
            fail(schema->fields.at(i).name, QStringLiteral("the table is not in edit or insert mode"));
        try {
            buffer[i] = toStored(i, v);
        } catch (...) {
            refused = true;
            throw;
        }
        modified = true;
    }

    // --- reading ------------------------------------------------------------------------

    int filterField() const
    {
        const int idx = schema->indexOf(filter.field);
        if (idx < 0)
            fail(filter.field, QStringLiteral("the filter names a field the table does not have"));
        return idx;
    }

    // The rows the handle shows, with their fields, in one read (one round trip to a server).
    void requery()
    {
        const bool keyed = schema->keyed();
        QString sql = QStringLiteral("SELECT %1, %2 FROM %3").arg(rowId(), columnList(), sqlTable());
        QVariant bound;
        if (filterOn && hasFilter) {
            const int idx = filterField();
            bound = toStored(idx, filter.value);
            sql += QStringLiteral(" WHERE ") + equals(idx, bound, 1);
        }
        const auto st = query(sql);
        if (!bound.isNull())
            st->bind(1, bound);
        std::vector<detail::RowRef> fresh;
        rowsRead = writes();
        while (st->step()) {
            detail::RowRef r;
            r.rowid = st->value(0).toLongLong();
            r.values.resize(schema->fields.size());
            for (int i = 0; i < r.values.size(); ++i)
                r.values[i] = fromColumn(st->value(i + 1), schema->fields.at(i));
            if (keyed) {
                const QVariant &key = r.values.at(schema->keyField);
                if (!key.isNull()) {
                    r.keyNull = false;
                    r.key = key.toString();
                    r.gbk = toGbk(r.key);
                    r.utf8 = r.key.toUtf8();
                }
                for (int k = 1; k < schema->keyFields.size(); ++k)
                    r.more << r.values.at(schema->keyFields.at(k));
            }
            fresh.push_back(std::move(r));
        }
        std::sort(fresh.begin(), fresh.end(), keyed ? detail::keyLess : detail::rowidLess);
        rows = std::move(fresh);
    }

    // The row at index of the snapshot, as read with it, or read anew when this program has
    // written since (false: it was deleted meanwhile).
    bool loadAt(int index, QVector<QVariant> *out) const
    {
        const detail::RowRef &r = rows[size_t(index)];
        if (rowsRead == writes()) {
            *out = r.values;
            return true;
        }
        return loadRow(r.rowid, out);
    }

    bool loadRow(qint64 rowid, QVector<QVariant> *out) const
    {
        const auto st = query(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = %4").arg(columnList(), sqlTable(), rowId(), param(1)));
        st->bind(1, rowid);
        if (!st->step())
            return false;
        QVector<QVariant> values(schema->fields.size());
        for (int i = 0; i < values.size(); ++i)
            values[i] = fromColumn(st->value(i), schema->fields.at(i));
        *out = values;
        return true;
    }

    int indexOfRowid(qint64 rowid) const
    {
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].rowid == rowid)
                return int(i);
        return -1;
    }

    // Makes the first row at or after index `from` that still exists current.
    bool settleFrom(int from)
    {
        for (int i = from; i < int(rows.size()); ++i) {
            if (loadAt(i, &current)) {
                pos = i;
                return true;
            }
        }
        return false;
    }

    void clearPosition()
    {
        pos = -1;
        current = emptyRow();
        bof = eof = true;
    }

    void goFirst()
    {
        requery();
        if (settleFrom(0)) {
            bof = true;
            eof = false;
        } else {
            clearPosition();
        }
    }

    // After the snapshot was read anew: stay on the row with this rowid if it is still shown,
    // otherwise on the row now at the old position (or the last row).
    void relocate(qint64 rowid, int oldPos)
    {
        int i = indexOfRowid(rowid);
        if (i < 0)
            i = std::min(std::max(oldPos, 0), int(rows.size()) - 1);
        if (i < 0 || !loadAt(i, &current)) {
            clearPosition();
            return;
        }
        pos = i;
    }

    // The first row in key order whose key holds the wanted values: the first key field's
    // always, a further one's where `given` says so (the three-step lookup may name them).
    bool locateKey(const QVector<QVariant> &wanted, const QVector<bool> &given)
    {
        const QVariant key = toStored(schema->keyField, wanted.value(schema->keyField));
        const QString text = key.toString();
        QVector<QVariant> more;
        for (int k = 1; k < schema->keyFields.size(); ++k) {
            const int f = schema->keyFields.at(k);
            more << (given.value(f) ? toStored(f, wanted.value(f)) : QVariant());
        }
        for (size_t i = 0; i < rows.size(); ++i) {
            const detail::RowRef &r = rows[i];
            if (r.keyNull != key.isNull() || (!key.isNull() && r.key != text))
                continue;
            bool match = true;
            for (int k = 1; k < schema->keyFields.size() && match; ++k)
                if (given.value(schema->keyFields.at(k)))
                    match = r.more.value(k - 1) == more.at(k - 1);
            if (match && loadAt(int(i), &current)) {
                pos = int(i);
                bof = eof = false;
                return true;
            }
        }
        return false;
    }

    bool findKey(const QVector<QVariant> &wanted, const QVector<bool> &given)
    {
        const qint64 was = pos >= 0 ? rows[size_t(pos)].rowid : -1;
        const int oldPos = pos;
        const bool oldBof = bof, oldEof = eof;
        requery();
        if (locateKey(wanted, given))
            return true;
        relocate(was, oldPos);
        if (pos >= 0) {
            bof = oldBof;
            eof = oldEof;
        }
        return false;
    }

    // --- writing ------------------------------------------------------------------------

    // Before a move: store a row that was written to, drop one that was not. A row with a
    // refused write or post is dropped too: the operation that wrote it was abandoned, and
    // its half must not be stored by the next move.
    void checkBrowseMode(Table *q)
    {
        if (state == State::SetKey) {
            state = State::Browse;
        } else if (state == State::Edit || state == State::Insert) {
            if (modified && !refused)
                q->post();
            else
                q->cancel();
        }
    }

    void validate(const QVector<QVariant> &row) const
    {
        for (int i = 0; i < schema->fields.size(); ++i) {
            const FieldDef &f = schema->fields.at(i);
            const QVariant &v = row.at(i);
            if (v.isNull()) {
                if (f.required)
                    fail(f.name, QStringLiteral("a value is required"));
                continue;
            }
            // The stored form must be what writing it would store: width cut, ranges, type.
            const QVariant again = toStored(i, v);
            const bool same = f.type == FieldType::Text ? again.toString() == v.toString()
                              : f.type == FieldType::Bool ? (v.typeId() == QMetaType::Bool && again == v)
                                                          : (v.typeId() != QMetaType::QString && again.toLongLong() == v.toLongLong());
            if (!same) {
                if (f.type == FieldType::Text)
                    fail(f.name, QStringLiteral("\"%1\" is longer than %2 bytes").arg(v.toString()).arg(f.width));
                fail(f.name, QStringLiteral("\"%1\" is not a stored value of this field").arg(v.toString()));
            }
        }
    }

    void checkUniqueKey(const QVector<QVariant> &row, qint64 ownRowid) const
    {
        if (!schema->keyed())
            return;
        QStringList conditions, names, values;
        QVector<QPair<int, QVariant>> bound;
        for (int k : schema->keyFields) {
            const QVariant &v = row.at(k);
            conditions << equals(k, v, bound.size() + 1);
            if (!v.isNull())
                bound << qMakePair(bound.size() + 1, v);
            names << schema->fields.at(k).name;
            values << QStringLiteral("\"%1\"").arg(v.toString());
        }
        const int own = bound.size() + 1;
        conditions << QStringLiteral("%1 <> %2").arg(rowId(), param(own));
        const auto st = query(QStringLiteral("SELECT %1 FROM %2 WHERE %3 LIMIT 1").arg(rowId(), sqlTable(), conditions.join(QStringLiteral(" AND "))));
        for (const auto &[n, v] : bound)
            st->bind(n, v);
        st->bind(own, ownRowid);
        if (!st->step())
            return;
        const QString field = names.join(QStringLiteral(", "));
        if (row.at(schema->keyField).isNull() && schema->keyFields.size() == 1)
            fail(field, QStringLiteral("key violation: a row with an empty key is already in the table"));
        fail(field, QStringLiteral("key violation: %1 is already in the table").arg(values.join(QStringLiteral(", "))));
    }

    void requireTransactionAlive() const
    {
        // Some failures (a full disk, a lost server) end the whole transaction; what
        // followed would then be stored piece by piece.
        if (!tx->engine->alive())
            fail(QStringLiteral("the transaction was ended by an earlier error; nothing of it is stored"));
    }

    // After the rows were changed elsewhere or a transaction was dropped: the stored rows,
    // staying on the current one where it still is.
    void showStoredRows() noexcept
    {
        try {
            const qint64 was = pos >= 0 ? rows[size_t(pos)].rowid : -1;
            requery();
            relocate(was, pos);
            bof = pos < 0;
            eof = pos < 0;
        } catch (...) {
            rows.clear();
            clearPosition();
        }
    }

    // One atomic, durable change; rolled back on any failure. Inside a Transaction the change
    // is part of it.
    template <typename F>
    void transaction(F &&work)
    {
        if (backend->readOnly())
            fail(detail::readOnlyReason());
        ++writes();
        if (tx) {
            requireTransactionAlive();
            work();
            tx->engine->changed(backend.get());
            return;
        }
        backend->beginWrite();
        try {
            work();
            backend->commitWrite();
        } catch (...) {
            backend->rollbackWrite();
            throw;
        }
    }
};

namespace detail {

// The store's own functions over a handle's state (TableInternal.h).
struct TableAccess
{
    using Private = Table::Private;
    static Private &of(Table &table) { return *table.d; }
    static const Private &of(const Table &table) { return *table.d; }
};

} // namespace detail

} // namespace store
