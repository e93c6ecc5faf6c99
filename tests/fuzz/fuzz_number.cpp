// Feeds arbitrary stored values and typed texts to the number fields of the tables (and to
// the configuration's "Value" text, read as the reply time-out), and checks what
// Field::asInteger makes of them against a plain description: a decimal number in the
// field's range, else a refusal.
// Input: byte 0: bits 0-1 the field, bits 2-4 how the rest arrives (stored as text, integer,
// real, blob or empty by another program, or typed into the field), bit 7 reads a text as
// UTF-16 instead of UTF-8.
#include "store/GbkText.h"
#include "store/Table.h"
#include "store/TableSchema.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzQt.h"
#include "tests/fuzz/StoreModel.h"

#include <QDir>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstring>
#include <memory>
#include <optional>

using store::FieldType;

namespace {

struct NumberField
{
    const char *table;
    const char *sqlTable;
    const char *field;
};

const NumberField fields[] = {
    {"Config.DB", "Config", "Value"},
    {"MatrixDB.DB", "MatrixDB", "InNum"},
    {"MatrixDB.DB", "MatrixDB", "Port"},
    {"RoleDB.db", "RoleDB", "ROLE"},
};

QString folder;
std::unique_ptr<store::Table> handles[4];

sqlite3 *connectionTo(const char *table)
{
    static sqlite3 *connections[3] = {};
    const char *const files[] = {"Config.DB", "MatrixDB.DB", "RoleDB.db"};
    for (int i = 0; i < 3; ++i) {
        if (std::strcmp(files[i], table) != 0)
            continue;
        if (!connections[i]) {
            const QByteArray path = QDir(folder).filePath(QString::fromLatin1(table)).toUtf8();
            FUZZ_CHECK(sqlite3_open(path.constData(), &connections[i]) == SQLITE_OK);
            sqlite3_exec(connections[i], "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
        }
        return connections[i];
    }
    FUZZ_CHECK(false);
    return nullptr;
}

struct Stored
{
    int type = SQLITE_NULL;
    qlonglong integer = 0;
    QByteArray bytes; // the value as SQLite gives it as text
};

// Writes the value into the field of every row, then reads back what SQLite kept (a column
// of number affinity turns a text that looks like a number into one).
Stored storeRaw(const NumberField &f, int kind, const uint8_t *data, size_t size)
{
    sqlite3 *db = connectionTo(f.table);
    const QByteArray sql = QStringLiteral("UPDATE \"%1\" SET \"%2\" = ?1").arg(QLatin1String(f.sqlTable), QLatin1String(f.field)).toUtf8();
    sqlite3_stmt *st = nullptr;
    FUZZ_CHECK(sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) == SQLITE_OK);
    unsigned char eight[8] = {};
    std::memcpy(eight, data, std::min<size_t>(size, 8));
    switch (kind) {
    case 0:
        sqlite3_bind_text(st, 1, reinterpret_cast<const char *>(data), int(size), SQLITE_TRANSIENT);
        break;
    case 1: {
        sqlite3_int64 n;
        std::memcpy(&n, eight, 8);
        sqlite3_bind_int64(st, 1, n);
        break;
    }
    case 2: {
        double d;
        std::memcpy(&d, eight, 8);
        sqlite3_bind_double(st, 1, d);
        break;
    }
    case 3:
        sqlite3_bind_blob(st, 1, data, int(size), SQLITE_TRANSIENT);
        break;
    default:
        sqlite3_bind_null(st, 1);
        break;
    }
    FUZZ_CHECK(sqlite3_step(st) == SQLITE_DONE);
    sqlite3_finalize(st);

    const QByteArray read = QStringLiteral("SELECT \"%2\" FROM \"%1\" LIMIT 1").arg(QLatin1String(f.sqlTable), QLatin1String(f.field)).toUtf8();
    FUZZ_CHECK(sqlite3_prepare_v2(db, read.constData(), -1, &st, nullptr) == SQLITE_OK);
    FUZZ_CHECK(sqlite3_step(st) == SQLITE_ROW);
    Stored s;
    s.type = sqlite3_column_type(st, 0);
    s.integer = sqlite3_column_int64(st, 0);
    const char *text = reinterpret_cast<const char *>(sqlite3_column_text(st, 0));
    s.bytes = QByteArray(text, sqlite3_column_bytes(st, 0));
    sqlite3_finalize(st);
    return s;
}

// What asInteger must give for a stored value: an empty number field reads 0; an empty
// text is no number; an integer counts as it is, anything else as its text.
std::optional<qlonglong> expectedNumber(const store::FieldDef &f, const Stored &s)
{
    const auto range = fuzz::integerRange(f.type);
    const bool text = f.type == FieldType::Text;
    if (s.type == SQLITE_NULL || (text && s.bytes.isEmpty()))
        return text ? std::nullopt : std::optional<qlonglong>(0);
    if (s.type == SQLITE_INTEGER) {
        if (s.integer < range.first || s.integer > range.second)
            return std::nullopt;
        return s.integer;
    }
    return fuzz::decimalNumber(QString::fromUtf8(s.bytes), range.first, range.second);
}

std::optional<qlonglong> readInteger(store::Table &t, const char *field)
{
    try {
        return t.fieldByName(QLatin1String(field)).asInteger();
    } catch (const store::TableError &) {
        return std::nullopt;
    }
}

// Typed into the field of a row being edited: a number field takes a decimal number in its
// range (blank: empty), a text field its text cut to its width; then read as a number.
void checkTyped(store::Table &t, const store::FieldDef &f, const char *field, const QString &text)
{
    t.first();
    t.edit();
    bool refused = false;
    try {
        t.fieldByName(QLatin1String(field)).setAsString(text);
    } catch (const store::TableError &) {
        refused = true;
    }
    const auto range = fuzz::integerRange(f.type);
    std::optional<qlonglong> expected;
    bool taken = true;
    if (f.type == FieldType::Text) {
        const QString cut = store::cutToBytes(text, f.width);
        expected = cut.isEmpty() ? std::nullopt : fuzz::decimalNumber(cut, range.first, range.second);
    } else if (text.trimmed().isEmpty()) {
        expected = 0;
    } else {
        expected = fuzz::decimalNumber(text, range.first, range.second);
        taken = expected.has_value();
    }
    FUZZ_CHECK(refused == !taken);
    if (taken)
        FUZZ_CHECK(readInteger(t, field) == expected);
    t.cancel();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::startApplication(argc, argv);
    static QTemporaryDir dir;
    FUZZ_CHECK(dir.isValid());
    folder = dir.path();
    store::writeDeliveredTables(folder);
    store::ensureConfigTable(folder);
    for (int i = 0; i < 4; ++i) {
        handles[i] = std::make_unique<store::Table>();
        handles[i]->setDatabaseName(folder);
        handles[i]->setTableName(QString::fromLatin1(fields[i].table));
        handles[i]->open();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const int which = data[0] & 3;
    const int kind = (data[0] >> 2) & 7;
    const NumberField &f = fields[which];
    store::Table &t = *handles[which];
    const store::FieldDef &def = t.schema()->fields[t.schema()->indexOf(QLatin1String(f.field))];

    if (kind >= 5) {
        checkTyped(t, def, f.field, fuzz::textOf(data + 1, size - 1, data[0] & 0x80));
        return 0;
    }
    const Stored stored = storeRaw(f, kind, data + 1, size - 1);
    t.first(); // reads the table anew
    FUZZ_CHECK(readInteger(t, f.field) == expectedNumber(def, stored));
    return 0;
}
