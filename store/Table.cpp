/*
 * Implements the table handle and its field accessors over an engine backend. Field converts the
 * stored QVariant of one column to text, integer or boolean, or writes one through the handle's
 * private state. Table runs a state machine (Inactive, Browse, Edit, Insert, SetKey) over a cached
 * list of row references, and refreshes that list with requery after every post or delete. Posts,
 * deletes and bulk loads run SQL built from the schema's columns inside a transaction. A handle
 * needs a folder and a table name before open(), and most cursor and edit calls require it to be
 * active.
 */
#include "store/Table.h"

#include "store/TablePrivate.h"

#include <QDir>
#include <QSet>

namespace store {

// ---------------------------------------------------------------------------------------
// Field

QString Field::asString() const
{
    const QVariant v = m_table->d->value(m_index);
    if (v.isNull())
        return QString();
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    return v.toString();
}

int Field::asInteger() const
{
    const QVariant v = m_table->d->value(m_index);
    if (v.isNull()) {
        // An empty number field is 0; an empty text holds no number (an empty "timeout"
        // must not become a time-out of 0 ms).
        if (m_table->d->schema->fields.at(m_index).type == FieldType::Text)
            m_table->d->fail(fieldName(), QStringLiteral("an empty text is not a number"));
        return 0;
    }
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? 1 : 0;
    qlonglong n = 0;
    // A text value must pass detail::parseInteger or the read throws. Any other stored type
    // converts directly with toLongLong.
    if (v.typeId() == QMetaType::QString) {
        if (!detail::parseInteger(v.toString(), &n))
            m_table->d->fail(fieldName(), QStringLiteral("\"%1\" is not a number").arg(v.toString()));
    } else {
        n = v.toLongLong();
    }
    // Another program may have stored more than the field holds: refused, never cut short
    // (4294967297 must not read as 1, nor 65536 in ROLE as 0).
    const detail::IntegerRange range = detail::integerRange(m_table->d->schema->fields.at(m_index).type);
    if (!range.contains(n))
        m_table->d->fail(fieldName(), detail::outOfRange(n, range));
    return int(n);
}

bool Field::asBoolean() const
{
    const QVariant v = m_table->d->value(m_index);
    if (v.isNull())
        return false;
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        // A text counts as true when its first non-blank character is T, t, Y, y or 1. So " yes"
        // and "1" are true, while "" and "No" are false.
        return !s.isEmpty() && QStringLiteral("TtYy1").contains(s.at(0));
    }
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    // Any other stored type is true when non-zero.
    return v.toLongLong() != 0;
}

bool Field::isNull() const
{
    return m_table->d->value(m_index).isNull();
}

void Field::setAsString(const QString &value) { m_table->d->setValue(m_index, value); }
void Field::setAsInteger(int value) { m_table->d->setValue(m_index, QVariant(qlonglong(value))); }
void Field::setAsBoolean(bool value) { m_table->d->setValue(m_index, QVariant(value)); }
void Field::clear() { m_table->d->setValue(m_index, QVariant()); }

QString Field::fieldName() const { return m_table->d->schema->fields.at(m_index).name; }

// ---------------------------------------------------------------------------------------
// Table

Table::Table() : d(std::make_unique<Private>()) {}

// Closing here abandons an open transaction and drops an unposted row, as an explicit close()
// does.
Table::~Table()
{
    close();
}

void Table::setDatabaseName(const QString &folder)
{
    d->requireInactive();
    d->folder = folder;
}

QString Table::databaseName() const { return d->folder; }

void Table::setTableName(const QString &name)
{
    d->requireInactive();
    d->name = name;
    // The schema is looked up by name and may be null for an unknown table; requireSchema reports
    // that later, when a call needs it.
    d->schema = schemaFor(name);
}

QString Table::tableName() const { return d->name; }

QString Table::filePath() const { return QDir(d->folder).filePath(tableFileName(d->name)); }

const TableSchema *Table::schema() const { return d->schema; }

bool Table::exists() const
{
    // A handle with no name, or a name without a schema, is reported missing without asking the
    // engine.
    if (d->name.isEmpty() || !d->schema)
        return false;
    return d->findEngine()->exists(d->name, *d->schema);
}

void Table::createTable()
{
    const TableSchema &s = d->requireSchema();
    d->requireInactive();
    d->findEngine()->create(d->name, s);
}

void Table::open()
{
    if (d->state != State::Inactive)
        return;
    const TableSchema &s = d->requireSchema();
    // Any failure after the engine is found undoes everything set so far, so the handle is left
    // Inactive and can be opened again.
    try {
        d->engine = d->findEngine();
        d->backend = d->engine->open(d->name, s);
        d->checkColumns(d->backend->place());
        d->state = State::Browse;
        // Current starts as an empty row, so fields read empty until goFirst finds a row.
        d->current = d->emptyRow();
        d->goFirst();
    } catch (...) {
        d->state = State::Inactive;
        d->rows.clear();
        d->backend.reset();
        d->engine.reset();
        throw;
    }
}

void Table::close()
{
    if (d->state == State::Inactive)
        return;
    if (d->tx) {
        // The local copy keeps the transaction alive for the whole abandon() call, whatever that
        // call does to d->tx.
        const std::shared_ptr<detail::SharedTransaction> tx = d->tx;
        tx->abandon(); // nothing of it is stored
    }
    // Everything is reset to the state of a never-opened handle; the folder, name and filter
    // settings survive.
    d->backend.reset();
    d->engine.reset();
    d->state = State::Inactive;
    d->rows.clear();
    d->pos = -1;
    d->bof = d->eof = true;
    d->current.clear();
    d->buffer.clear();
    d->keyBuffer.clear();
    d->keySet.clear();
    d->modified = false;
    d->refused = false;
    d->editRowid = -1;
}

bool Table::active() const { return d->state != State::Inactive; }

Table::State Table::state() const { return d->state; }

void Table::first()
{
    d->requireActive();
    d->checkBrowseMode(this);
    d->goFirst();
}

void Table::next()
{
    d->requireActive();
    d->checkBrowseMode(this);
    // Next does nothing at the end or with no current row. When settleFrom finds no loadable row
    // after pos, eof is set and pos stays on the row that was current.
    if (d->eof || d->pos < 0)
        return;
    d->bof = false;
    if (!d->settleFrom(d->pos + 1))
        d->eof = true;
}

bool Table::bof() const { return d->bof; }
bool Table::eof() const { return d->eof; }

bool Table::isEmpty()
{
    // This moves the cursor to the first row as a side effect; bof and eof both true means no row.
    first();
    return bof() && eof();
}

int Table::recordCount() const { return d->state == State::Inactive ? 0 : int(d->rows.size()); }

int Table::position() const { return d->state == State::Inactive ? -1 : d->pos; }

bool Table::moveTo(int position)
{
    d->requireActive();
    d->checkBrowseMode(this);
    // The range is checked against the cached rows. loadAt can still fail when the row was deleted
    // meanwhile; the values go to a temporary, so a failure changes nothing.
    if (position < 0 || position >= int(d->rows.size()))
        return false;
    QVector<QVariant> values;
    if (!d->loadAt(position, &values))
        return false;
    d->current = values;
    d->pos = position;
    d->bof = d->eof = false;
    return true;
}

Field Table::fieldByName(const QString &name)
{
    const TableSchema &s = d->requireSchema();
    d->requireActive();
    const int i = s.indexOf(name);
    if (i < 0)
        d->fail(name, QStringLiteral("no such field"));
    return Field(this, i);
}

Field Table::field(int index)
{
    const TableSchema &s = d->requireSchema();
    d->requireActive();
    if (index < 0 || index >= s.fields.size())
        d->fail(QStringLiteral("no field at position %1").arg(index));
    return Field(this, index);
}

int Table::fieldCount() const { return d->schema ? int(d->schema->fields.size()) : 0; }

QString Table::fieldName(int index) const
{
    return d->schema && index >= 0 && index < d->schema->fields.size() ? d->schema->fields.at(index).name : QString();
}

void Table::append()
{
    d->requireActive();
    d->checkBrowseMode(this);
    d->state = State::Insert;
    // The buffer starts as an empty row, and editRowid -1 marks the post as an insert.
    d->buffer = d->emptyRow();
    d->editRowid = -1;
    d->modified = false;
    d->refused = false;
}

void Table::edit()
{
    d->requireActive();
    if (d->state == State::Edit || d->state == State::Insert)
        return;
    // Edit from key mode silently leaves it before editing the current row.
    if (d->state == State::SetKey)
        d->state = State::Browse;
    if (d->pos < 0) {
        append();
        return;
    }
    // Edit what is stored now, not what was read when the row became current.
    const qint64 rowid = d->rows[size_t(d->pos)].rowid;
    if (!d->loadRow(rowid, &d->current))
        d->fail(QStringLiteral("the current row was deleted meanwhile"));
    d->state = State::Edit;
    d->buffer = d->current;
    d->editRowid = rowid;
    d->modified = false;
    d->refused = false;
}

void Table::post()
{
    d->requireActive();
    if (d->state != State::Edit && d->state != State::Insert)
        return;
    // The buffer is copied and is left untouched on a refusal, so the caller can correct a field
    // and post again.
    const QVector<QVariant> row = d->buffer;
    const bool inserting = d->state == State::Insert;
    qint64 rowid = d->editRowid;
    try {
        d->validate(row);
        d->transaction([&] {
            // Uniqueness is checked inside the transaction. On an update the edited row's own
            // rowid is excluded; -1 excludes nothing on insert.
            d->checkUniqueKey(row, inserting ? -1 : rowid);
            QStringList cols, params;
            // Placeholders are numbered 1..n in schema order; the update binds the rowid as n+1.
            // Example: with 3 fields, the values bind to 1, 2 and 3, and the rowid to 4.
            for (int i = 0; i < d->schema->fields.size(); ++i) {
                cols << d->column(i);
                params << d->param(i + 1);
            }
            // RETURNING yields the new rowid on insert. On an update, a step that returns no row
            // means no row had that rowid.
            const QString returning = QStringLiteral(" RETURNING ") + d->rowId();
            if (inserting) {
                const auto st = d->query(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                             .arg(d->sqlTable(), cols.join(QStringLiteral(", ")), params.join(QStringLiteral(", ")))
                                         + returning);
                for (int i = 0; i < row.size(); ++i)
                    st->bind(i + 1, row.at(i));
                st->step();
                rowid = st->value(0).toLongLong();
            } else {
                QStringList sets;
                for (int i = 0; i < cols.size(); ++i)
                    sets << cols.at(i) + QStringLiteral(" = ") + params.at(i);
                const auto st = d->query(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = %4")
                                             .arg(d->sqlTable(), sets.join(QStringLiteral(", ")), d->rowId(), d->param(int(row.size()) + 1))
                                         + returning);
                for (int i = 0; i < row.size(); ++i)
                    st->bind(i + 1, row.at(i));
                st->bind(int(row.size()) + 1, rowid);
                if (!st->step())
                    d->fail(QStringLiteral("the row being changed was deleted meanwhile"));
            }
        });
    } catch (...) {
        // The refused flag marks the buffer so that a later move drops it instead of posting it.
        d->refused = true;
        throw;
    }
    const int oldPos = d->pos;
    d->state = State::Browse;
    d->buffer.clear();
    d->modified = false;
    d->refused = false;
    d->editRowid = -1;
    // After the requery the cursor goes back to the posted row by rowid, with oldPos as the
    // fallback. bof and eof are both true only when nothing is current.
    d->requery();
    d->relocate(rowid, oldPos);
    d->bof = d->pos < 0;
    d->eof = d->pos < 0;
}

void Table::cancel()
{
    if (d->state == State::Edit || d->state == State::Insert || d->state == State::SetKey) {
        d->state = State::Browse;
        d->buffer.clear();
        d->keyBuffer.clear();
        d->modified = false;
        d->refused = false;
        d->editRowid = -1;
    }
}

void Table::deleteRow()
{
    d->requireActive();
    if (d->state == State::Insert) {
        // In insert state nothing is stored yet, so deleting only drops the new row.
        cancel();
        return;
    }
    cancel(); // edits of the row are dropped with it; key mode ends
    if (d->pos < 0)
        d->fail(QStringLiteral("cannot delete from an empty table"));
    // The reference is copied because requery replaces rows.
    const detail::RowRef gone = d->rows[size_t(d->pos)];
    d->transaction([&] {
        const auto st = d->query(QStringLiteral("DELETE FROM %1 WHERE %2 = %3").arg(d->sqlTable(), d->rowId(), d->param(1)));
        st->bind(1, gone.rowid);
        st->step();
    });
    d->requery();
    // The row that followed the deleted one becomes current.
    const auto less = d->schema->keyed() ? detail::keyLess : detail::rowidLess;
    // The next row is found by upper_bound in the refreshed list, using the same ordering as the
    // list (key or rowid). Example: with rowids 1, 2 and 3 in rowid order, deleting 2 gives index
    // 1, the row with rowid 3.
    const int next = int(std::upper_bound(d->rows.begin(), d->rows.end(), gone, less) - d->rows.begin());
    if (d->settleFrom(next)) {
        d->bof = false;
        d->eof = false;
    } else if (!d->rows.empty() && d->loadAt(int(d->rows.size()) - 1, &d->current)) {
        d->pos = int(d->rows.size()) - 1;
        d->bof = false;
        d->eof = true;
    } else {
        d->clearPosition();
    }
}

bool Table::findKey(const QVariant &value)
{
    d->requireActive();
    d->requireKeyed();
    d->checkBrowseMode(this);
    QVector<QVariant> wanted = d->emptyRow();
    // Only the single key field is filled, and the mask passed has no field marked, unlike
    // gotoKey, which passes the fields that setKeyValue marked.
    wanted[d->schema->keyField] = value;
    return d->findKey(wanted, QVector<bool>(d->schema->fields.size()));
}

void Table::setKey()
{
    d->requireActive();
    d->requireKeyed();
    d->checkBrowseMode(this);
    d->state = State::SetKey;
    d->keyBuffer = d->emptyRow();
    d->keySet = QVector<bool>(d->schema->fields.size());
}

void Table::setKeyValue(const QString &field, const QVariant &value)
{
    d->requireActive();
    if (d->state != State::SetKey)
        d->fail(field, QStringLiteral("setKey() must come before the key value"));
    const int i = d->schema->indexOf(field);
    if (i < 0)
        d->fail(field, QStringLiteral("no such field"));
    if (!d->schema->keyFields.contains(i))
        d->fail(field, QStringLiteral("not the key of the table"));
    // The value is converted to its stored form first, so it compares as a stored key would.
    d->keyBuffer[i] = d->toStored(i, value);
    d->keySet[i] = true;
}

bool Table::gotoKey()
{
    d->requireActive();
    if (d->state != State::SetKey)
        d->fail(QStringLiteral("setKey() must come before gotoKey()"));
    const QVector<QVariant> wanted = d->keyBuffer;
    const QVector<bool> given = d->keySet;
    // Key mode ends before the search, so a search that throws still leaves the handle in Browse.
    d->state = State::Browse;
    d->keyBuffer.clear();
    d->keySet.clear();
    return d->findKey(wanted, given);
}

void Table::setFilter(const QString &filter)
{
    detail::Filter parsed;
    const bool has = !filter.trimmed().isEmpty();
    // A bad filter throws before anything changes; "?" stands for an unnamed table in the error.
    if (has && !detail::parseFilter(filter, &parsed))
        detail::raise(d->name.isEmpty() ? QStringLiteral("?") : d->name, QString(),
              QStringLiteral("the filter \"%1\" is not of the form Field = 'value'").arg(filter));
    // A pending edit is settled, and the rows are read anew, only when the change affects what an
    // open handle shows.
    if (d->state != State::Inactive && d->filterOn)
        d->checkBrowseMode(this);
    d->filterText = filter;
    d->hasFilter = has;
    d->filter = parsed;
    if (d->state != State::Inactive && d->filterOn)
        d->goFirst();
}

QString Table::filter() const { return d->filterText; }

void Table::setFiltered(bool on)
{
    // An unchanged switch returns early, so it neither posts an edit nor rereads.
    if (d->filterOn == on)
        return;
    if (d->state != State::Inactive)
        d->checkBrowseMode(this);
    d->filterOn = on;
    if (d->state != State::Inactive)
        d->goFirst();
}

bool Table::filtered() const { return d->filterOn; }

// ---------------------------------------------------------------------------------------

namespace detail {

namespace {

// What the unique key of a row is, as one text: equal texts, equal keys.
QString keyText(const TableSchema &schema, const QVector<QVariant> &row)
{
    QStringList parts;
    for (int k : schema.keyFields)
        parts << (row.at(k).isNull() ? QStringLiteral("\x1e") : row.at(k).toString());
    return parts.join(QLatin1Char('\x1f'));
}

[[noreturn]] void duplicateKey(const TableAccess::Private &p, const QVector<QVariant> &row)
{
    // A single empty key gets its own message, because its value would print as "".
    if (p.schema->keyFields.size() == 1 && row.at(p.schema->keyField).isNull())
        p.fail(p.schema->fields.at(p.schema->keyField).name, QStringLiteral("key violation: a row with an empty key is already in the table"));
    QStringList names, values;
    for (int k : p.schema->keyFields) {
        names << p.schema->fields.at(k).name;
        values << QStringLiteral("\"%1\"").arg(row.at(k).toString());
    }
    p.fail(names.join(QStringLiteral(", ")), QStringLiteral("key violation: %1 is already in the table").arg(values.join(QStringLiteral(", "))));
}

} // namespace

TableBackend *backendOf(const Table &table)
{
    return TableAccess::of(table).backend.get();
}

void bindEngine(Table &table, std::shared_ptr<Engine> engine)
{
    TableAccess::Private &p = TableAccess::of(table);
    p.requireInactive();
    p.bound = std::move(engine);
}

QVector<QVector<QVariant>> storedRows(Table &table)
{
    TableAccess::Private &p = TableAccess::of(table);
    p.requireActive();
    p.checkBrowseMode(&table);
    // The rows are reread, every row is validated, and the first duplicate key throws; afterwards
    // the cursor is back on the first row.
    p.requery();
    QVector<QVector<QVariant>> out;
    QSet<QString> keys;
    for (const detail::RowRef &r : p.rows) {
        p.validate(r.values);
        if (p.schema->keyed()) {
            const QString key = keyText(*p.schema, r.values);
            if (keys.contains(key))
                duplicateKey(p, r.values);
            keys.insert(key);
        }
        out << r.values;
    }
    p.goFirst();
    return out;
}

void checkStoredRows(Table &table)
{
    storedRows(table);
}

void appendRows(Table &table, const QVector<QVector<QVariant>> &rows)
{
    TableAccess::Private &p = TableAccess::of(table);
    p.requireActive();
    p.checkBrowseMode(&table);
    p.requery();
    QSet<QString> keys;
    // Keys are seeded from the stored rows, so a new row clashes with existing rows and with
    // earlier rows of the same call. All rows are checked before any insert, so a refusal stores
    // nothing.
    if (p.schema->keyed()) {
        for (const detail::RowRef &r : p.rows)
            keys.insert(keyText(*p.schema, r.values));
    }
    QVector<QVector<QVariant>> stored;
    for (const QVector<QVariant> &given : rows) {
        QVector<QVariant> row(p.schema->fields.size());
        for (int i = 0; i < row.size(); ++i)
            row[i] = p.toStored(i, given.value(i));
        p.validate(row);
        if (p.schema->keyed()) {
            const QString key = keyText(*p.schema, row);
            if (keys.contains(key))
                duplicateKey(p, row);
            keys.insert(key);
        }
        stored << row;
    }
    // Several rows to a statement: a few hundred parameters, well within every engine's limit.
    const int perStatement = 200 / int(p.schema->fields.size()) + 1;
    p.transaction([&] {
        for (int first = 0; first < stored.size(); first += perStatement) {
            const int count = std::min(perStatement, int(stored.size()) - first);
            QStringList tuples;
            for (int r = 0; r < count; ++r) {
                QStringList params;
                for (int i = 0; i < p.schema->fields.size(); ++i)
                    params << p.param(r * int(p.schema->fields.size()) + i + 1);
                tuples << QLatin1Char('(') + params.join(QStringLiteral(", ")) + QLatin1Char(')');
            }
            const auto st = p.query(QStringLiteral("INSERT INTO %1 (%2) VALUES %3").arg(p.sqlTable(), p.columnList(), tuples.join(QStringLiteral(", "))));
            for (int r = 0; r < count; ++r)
                for (int i = 0; i < p.schema->fields.size(); ++i)
                    st->bind(r * int(p.schema->fields.size()) + i + 1, stored.at(first + r).at(i));
            st->step();
        }
    });
    p.showStoredRows();
}

void deleteAllRows(Table &table)
{
    TableAccess::Private &p = TableAccess::of(table);
    p.requireActive();
    // Pending edits and key mode are dropped before every row is deleted.
    table.cancel();
    p.transaction([&] { p.query(QStringLiteral("DELETE FROM %1").arg(p.sqlTable()))->step(); });
    p.showStoredRows();
}

} // namespace detail

} // namespace store
