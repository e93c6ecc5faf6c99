#include "store/Table.h"

#include "store/TablePrivate.h"

#include <QFile>

#include <unistd.h>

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
        return !s.isEmpty() && QStringLiteral("TtYy1").contains(s.at(0));
    }
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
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

Table::~Table()
{
    close();
}

void Table::setDatabaseName(const QString &folder)
{
    d->requireInactive();
    d->folder = folder;
    d->realFolder.clear();
}

QString Table::databaseName() const { return d->folder; }

void Table::setTableName(const QString &name)
{
    d->requireInactive();
    d->name = name;
    d->schema = schemaFor(name);
}

QString Table::tableName() const { return d->name; }

QString Table::filePath() const { return QDir(d->folder).filePath(tableFileName(d->name)); }

const TableSchema *Table::schema() const { return d->schema; }

bool Table::exists() const
{
    if (d->name.isEmpty())
        return false;
    // A link in the table's place takes its name: nothing is created through it, and opening
    // it says what it is.
    const QString path = d->path();
    return QFileInfo(path).isFile() || detail::isLink(path);
}

void Table::createTable()
{
    const TableSchema &s = d->requireSchema();
    d->requireInactive();
    const QString path = d->path();
    d->refuseLink(path);
    if (detail::nameTaken(path))
        d->fail(QStringLiteral("\"%1\" already exists").arg(path));
    if (!QFileInfo(d->folder).isDir())
        d->fail(QStringLiteral("the database folder \"%1\" does not exist").arg(d->folder));
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW, nullptr);
    try {
        if (rc != SQLITE_OK)
            d->fail(QStringLiteral("cannot create \"%1\": %2").arg(path, QString::fromUtf8(sqlite3_errmsg(db))));
        detail::exec(db, QStringLiteral("BEGIN;") + createTableSql(s) + QStringLiteral("COMMIT;"), d->name);
    } catch (...) {
        sqlite3_close(db);
        QFile::remove(path);
        throw;
    }
    sqlite3_close(db);
}

void Table::open()
{
    if (d->state != State::Inactive)
        return;
    const TableSchema &s = d->requireSchema();
    const QString path = d->path();
    d->refuseLink(path);
    if (!QFileInfo(path).isFile())
        d->fail(QStringLiteral("the table does not exist in \"%1\"").arg(d->folder));
    // Storing needs the file and its folder (SQLite keeps its log beside the file). A table
    // the user may not write is read all the same, and nothing is written on opening it.
    const QFileInfo info(path);
    const bool folderWritable = ::access(QFile::encodeName(info.absolutePath()).constData(), W_OK) == 0;
    const bool readOnly = !folderWritable || ::access(QFile::encodeName(path).constData(), W_OK) != 0;
    QByteArray uri = detail::fileUri(info.absoluteFilePath());
    if (readOnly) {
        // Reading a write-ahead-logged file (as older consoles left them) needs a
        // shared-memory file beside it, which a read-only folder cannot take. Without a log
        // or journal there nobody is writing the file, so it is read as it stands.
        const bool logBeside = QFileInfo::exists(path + QStringLiteral("-wal")) || QFileInfo::exists(path + QStringLiteral("-journal"));
        uri += !folderWritable && !logBeside ? "?immutable=1" : "?mode=ro";
    }
    sqlite3 *db = nullptr;
    // No link is followed, also when one is put in place after the look above.
    const int flags = SQLITE_OPEN_URI | SQLITE_OPEN_NOFOLLOW | (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE);
    if (sqlite3_open_v2(uri.constData(), &db, flags, nullptr) != SQLITE_OK) {
        const bool link = sqlite3_extended_errcode(db) == SQLITE_CANTOPEN_SYMLINK;
        const QString msg = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close(db);
        if (link)
            d->fail(QStringLiteral("\"%1\" is a link").arg(path));
        d->fail(QStringLiteral("cannot open \"%1\": %2").arg(path, msg));
    }
    d->db = db;
    d->readOnly = readOnly || sqlite3_db_readonly(db, "main") == 1;
    try {
        sqlite3_busy_timeout(db, detail::LockWaitMilliseconds);
        if (!d->readOnly)
            detail::useRollbackJournal(db, QStringLiteral("main"), d->name);
        // The file must hold the declared fields.
        QStringList columns;
        {
            detail::Statement st(db, QStringLiteral("PRAGMA table_info(%1)").arg(detail::quoted(s.sqlName)), d->name);
            while (st.step())
                columns << st.text(1);
        }
        for (const FieldDef &f : s.fields) {
            if (!columns.contains(f.name, Qt::CaseInsensitive))
                d->fail(f.name, QStringLiteral("the file \"%1\" has no such field").arg(path));
        }
        d->state = State::Browse;
        d->current = d->emptyRow();
        d->goFirst();
    } catch (...) {
        d->state = State::Inactive;
        d->db = nullptr;
        d->rows.clear();
        sqlite3_close(db);
        throw;
    }
}

void Table::close()
{
    if (d->state == State::Inactive)
        return;
    if (d->tx) {
        const std::shared_ptr<detail::SharedTransaction> tx = d->tx;
        tx->abandon(); // nothing of it is stored
    }
    sqlite3_close(d->db);
    d->db = nullptr;
    d->readOnly = false;
    d->state = State::Inactive;
    d->rows.clear();
    d->pos = -1;
    d->bof = d->eof = true;
    d->current.clear();
    d->buffer.clear();
    d->keyBuffer.clear();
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
    first();
    return bof() && eof();
}

int Table::recordCount() const { return d->state == State::Inactive ? 0 : int(d->rows.size()); }

int Table::position() const { return d->state == State::Inactive ? -1 : d->pos; }

bool Table::moveTo(int position)
{
    d->requireActive();
    d->checkBrowseMode(this);
    if (position < 0 || position >= int(d->rows.size()))
        return false;
    QVector<QVariant> values;
    if (!d->loadRow(d->rows[size_t(position)].rowid, &values))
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
    const QVector<QVariant> row = d->buffer;
    const bool inserting = d->state == State::Insert;
    qint64 rowid = d->editRowid;
    try {
        d->validate(row);
        d->transaction([&] {
            d->checkUniqueKey(row, inserting ? -1 : rowid);
            QStringList cols, params;
            for (int i = 0; i < d->schema->fields.size(); ++i) {
                cols << detail::quoted(d->schema->fields.at(i).name);
                params << QStringLiteral("?%1").arg(i + 1);
            }
            if (inserting) {
                detail::Statement st(d->db, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(d->sqlTable(), cols.join(QStringLiteral(", ")), params.join(QStringLiteral(", "))), d->name);
                for (int i = 0; i < row.size(); ++i)
                    st.bind(i + 1, row.at(i));
                st.step();
                rowid = sqlite3_last_insert_rowid(d->db);
            } else {
                QStringList sets;
                for (int i = 0; i < cols.size(); ++i)
                    sets << cols.at(i) + QStringLiteral(" = ") + params.at(i);
                detail::Statement st(d->db, QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?%3").arg(d->sqlTable(), sets.join(QStringLiteral(", "))).arg(row.size() + 1), d->name);
                for (int i = 0; i < row.size(); ++i)
                    st.bind(i + 1, row.at(i));
                st.bind(int(row.size()) + 1, rowid);
                st.step();
                if (sqlite3_changes(d->db) == 0)
                    d->fail(QStringLiteral("the row being changed was deleted meanwhile"));
            }
        });
    } catch (...) {
        d->refused = true;
        throw;
    }
    const int oldPos = d->pos;
    d->state = State::Browse;
    d->buffer.clear();
    d->modified = false;
    d->refused = false;
    d->editRowid = -1;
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
        cancel();
        return;
    }
    cancel(); // edits of the row are dropped with it; key mode ends
    if (d->pos < 0)
        d->fail(QStringLiteral("cannot delete from an empty table"));
    const detail::RowRef gone = d->rows[size_t(d->pos)];
    d->transaction([&] {
        detail::Statement st(d->db, QStringLiteral("DELETE FROM %1 WHERE rowid = ?1").arg(d->sqlTable()), d->name);
        st.bind(1, gone.rowid);
        st.step();
    });
    d->requery();
    // The row that followed the deleted one becomes current.
    const auto less = d->schema->keyed() ? detail::keyLess : detail::rowidLess;
    const int next = int(std::upper_bound(d->rows.begin(), d->rows.end(), gone, less) - d->rows.begin());
    if (d->settleFrom(next)) {
        d->bof = false;
        d->eof = false;
    } else if (!d->rows.empty() && d->loadRow(d->rows.back().rowid, &d->current)) {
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
    return d->findKey(value);
}

void Table::setKey()
{
    d->requireActive();
    d->requireKeyed();
    d->checkBrowseMode(this);
    d->state = State::SetKey;
    d->keyBuffer = d->emptyRow();
}

void Table::setKeyValue(const QString &field, const QVariant &value)
{
    d->requireActive();
    if (d->state != State::SetKey)
        d->fail(field, QStringLiteral("setKey() must come before the key value"));
    const int i = d->schema->indexOf(field);
    if (i < 0)
        d->fail(field, QStringLiteral("no such field"));
    if (i != d->schema->keyField)
        d->fail(field, QStringLiteral("not the key of the table"));
    d->keyBuffer[i] = d->toStored(i, value);
}

bool Table::gotoKey()
{
    d->requireActive();
    if (d->state != State::SetKey)
        d->fail(QStringLiteral("setKey() must come before gotoKey()"));
    const QVariant key = d->keyBuffer.value(d->schema->keyField);
    d->state = State::Browse;
    d->keyBuffer.clear();
    return d->findKey(key);
}

void Table::setFilter(const QString &filter)
{
    detail::Filter parsed;
    const bool has = !filter.trimmed().isEmpty();
    if (has && !detail::parseFilter(filter, &parsed))
        detail::raise(d->name.isEmpty() ? QStringLiteral("?") : d->name, QString(),
              QStringLiteral("the filter \"%1\" is not of the form Field = 'value'").arg(filter));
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

sqlite3 *connection(const Table &table)
{
    return table.d->db;
}

void checkStoredRows(Table &table)
{
    Table::Private &p = *table.d;
    p.requireActive();
    p.requery();
    for (const detail::RowRef &r : p.rows) {
        QVector<QVariant> row;
        if (!p.loadRow(r.rowid, &row))
            continue;
        p.validate(row);
        p.checkUniqueKey(row, r.rowid);
    }
    p.goFirst();
}

} // namespace detail

} // namespace store
