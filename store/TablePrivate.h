#pragma once

// Store-internal: the state of one table handle and the work its operations share (values,
// the snapshot of rows and the cursor over it, checks, transactions).

#include "store/GbkText.h"
#include "store/Table.h"
#include "store/TableInternal.h"
#include "store/TableSchema.h"
#include "store/TableSql.h"
#include "store/TableValues.h"

#include <QDir>
#include <QFileInfo>
#include <QVariant>
#include <QVector>

#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace store {

namespace detail {

// The connection a Transaction runs on, lent to the handles that take part in it: the first
// table's file with the others attached, all in rollback journal mode, so that SQLite commits
// them together through a super-journal.
class SharedTransaction
{
public:
    ~SharedTransaction();
    sqlite3 *db = nullptr;
    std::vector<Table *> members;
    bool open = false;  // begun, neither committed nor rolled back
    QString tableNames; // of every member, for errors of the whole

    void join(Table *table, const QString &schema, const std::shared_ptr<SharedTransaction> &self);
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
    mutable QString realFolder; // folder with its links resolved, once it exists
    QString name;
    const TableSchema *schema = nullptr;
    sqlite3 *db = nullptr;    // the connection in use: its own, or a transaction's
    sqlite3 *ownDb = nullptr; // its own while it takes part in a transaction
    QString schemaName;       // of its file on the transaction's connection
    std::shared_ptr<detail::SharedTransaction> tx;
    bool readOnly = false; // the user may not write the file or its folder
    State state = State::Inactive;

    std::vector<detail::RowRef> rows; // the rows the handle shows, in their order
    int pos = -1;
    bool bof = true;
    bool eof = true;
    QVector<QVariant> current; // values of the current row
    QVector<QVariant> buffer;  // the row being edited or inserted
    qint64 editRowid = -1;
    bool modified = false;
    bool refused = false; // a write or post of the pending row was refused
    QVector<QVariant> keyBuffer;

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

    // The folder may be reached through links (the installed program's is); it is resolved
    // once, the first time it exists, and the table's own name is never followed.
    QString resolvedFolder() const
    {
        if (realFolder.isEmpty())
            realFolder = QFileInfo(folder).canonicalFilePath();
        return realFolder.isEmpty() ? folder : realFolder;
    }

    QString path() const { return QDir(resolvedFolder()).filePath(tableFileName(name)); }

    // A link in the place of a table is refused, dangling or not: a member of the tables'
    // group could otherwise point another user's console at a file of that user's own.
    void refuseLink(const QString &file) const
    {
        if (detail::isLink(file))
            fail(QStringLiteral("\"%1\" is a link").arg(file));
    }

    QString columnList() const
    {
        QStringList cols;
        for (const FieldDef &f : schema->fields)
            cols << detail::quoted(f.name);
        return cols.join(QStringLiteral(", "));
    }

    QString sqlTable() const
    {
        const QString table = detail::quoted(schema->sqlName);
        return schemaName.isEmpty() ? table : detail::quoted(schemaName) + QLatin1Char('.') + table;
    }

    QVector<QVariant> emptyRow() const { return QVector<QVariant>(schema->fields.size()); }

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

    // A column as the handle holds it: QString for texts, qlonglong for integers, bool.
    QVariant fromColumn(const detail::Statement &st, int col, const FieldDef &f) const
    {
        const int t = st.type(col);
        if (t == SQLITE_NULL)
            return QVariant();
        switch (f.type) {
        case FieldType::Text: {
            const QString s = st.text(col);
            return s.isEmpty() ? QVariant() : QVariant(s); // an empty text is an empty field
        }
        case FieldType::Int16:
        case FieldType::Int32:
            return t == SQLITE_INTEGER ? QVariant(qlonglong(st.int64(col))) : QVariant(st.text(col));
        case FieldType::Bool:
            return t == SQLITE_INTEGER ? QVariant(st.int64(col) != 0) : QVariant(st.text(col));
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

    void requery()
    {
        const bool keyed = schema->keyed();
        QString sql = QStringLiteral("SELECT rowid%1 FROM %2")
                          .arg(keyed ? QStringLiteral(", ") + detail::quoted(schema->fields.at(schema->keyField).name) : QString(), sqlTable());
        QVariant bound;
        bool useBound = false;
        if (filterOn && hasFilter) {
            const int idx = filterField();
            bound = toStored(idx, filter.value);
            const QString col = detail::quoted(schema->fields.at(idx).name);
            if (bound.isNull()) {
                sql += schema->fields.at(idx).type == FieldType::Text ? QStringLiteral(" WHERE (%1 IS NULL OR %1 = '')").arg(col)
                                                                       : QStringLiteral(" WHERE %1 IS NULL").arg(col);
            } else {
                sql += QStringLiteral(" WHERE %1 = ?1").arg(col);
                useBound = true;
            }
        }
        detail::Statement st(db, sql, name);
        if (useBound)
            st.bind(1, bound);
        std::vector<detail::RowRef> fresh;
        while (st.step()) {
            detail::RowRef r;
            r.rowid = st.int64(0);
            if (keyed && st.type(1) != SQLITE_NULL && !st.text(1).isEmpty()) {
                r.keyNull = false;
                r.key = st.text(1);
                r.gbk = toGbk(r.key);
                r.utf8 = r.key.toUtf8();
            }
            fresh.push_back(std::move(r));
        }
        std::sort(fresh.begin(), fresh.end(), keyed ? detail::keyLess : detail::rowidLess);
        rows = std::move(fresh);
    }

    bool loadRow(qint64 rowid, QVector<QVariant> *out) const
    {
        detail::Statement st(db, QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?1").arg(columnList(), sqlTable()), name);
        st.bind(1, rowid);
        if (!st.step())
            return false;
        QVector<QVariant> values(schema->fields.size());
        for (int i = 0; i < values.size(); ++i)
            values[i] = fromColumn(st, i, schema->fields.at(i));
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
            if (loadRow(rows[size_t(i)].rowid, &current)) {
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
        if (i < 0 || !loadRow(rows[size_t(i)].rowid, &current)) {
            clearPosition();
            return;
        }
        pos = i;
    }

    bool locateKey(const QVariant &wanted)
    {
        const QVariant key = toStored(schema->keyField, wanted);
        const QString text = key.toString();
        for (size_t i = 0; i < rows.size(); ++i) {
            const detail::RowRef &r = rows[i];
            if (r.keyNull == key.isNull() && (key.isNull() || r.key == text)) {
                if (loadRow(r.rowid, &current)) {
                    pos = int(i);
                    bof = eof = false;
                    return true;
                }
            }
        }
        return false;
    }

    bool findKey(const QVariant &wanted)
    {
        const qint64 was = pos >= 0 ? rows[size_t(pos)].rowid : -1;
        const int oldPos = pos;
        const bool oldBof = bof, oldEof = eof;
        requery();
        if (locateKey(wanted))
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
        const FieldDef &kf = schema->fields.at(schema->keyField);
        const QVariant &key = row.at(schema->keyField);
        const QString col = detail::quoted(kf.name);
        detail::Statement st(db, QStringLiteral("SELECT rowid FROM %1 WHERE %2 AND rowid <> ?2 LIMIT 1")
                             .arg(sqlTable(), key.isNull() ? QStringLiteral("(%1 IS NULL OR %1 = '') AND ?1 IS NULL").arg(col) : col + QStringLiteral(" = ?1")),
                     name);
        st.bind(1, key);
        st.bind(2, ownRowid);
        if (st.step())
            fail(kf.name, key.isNull() ? QStringLiteral("key violation: a row with an empty key is already in the table")
                                       : QStringLiteral("key violation: \"%1\" is already in the table").arg(key.toString()));
    }

    void requireTransactionAlive() const
    {
        // Some failures (a full disk) make SQLite roll the whole transaction back; what
        // followed would then be stored piece by piece.
        if (sqlite3_get_autocommit(db))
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
        if (readOnly)
            fail(QStringLiteral("the table is read-only"));
        if (tx) {
            requireTransactionAlive();
            work();
            return;
        }
        detail::exec(db, QStringLiteral("BEGIN IMMEDIATE"), name);
        try {
            work();
            detail::exec(db, QStringLiteral("COMMIT"), name);
        } catch (...) {
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }
};

} // namespace store
