// Feeds arbitrary filter texts to the table handles over the delivered tables (and a few
// rows with awkward texts), and checks each against a plain description: the form
// "Field = 'value'", and exactly the rows whose field holds the value, in the table's order.
// Input: byte 0 picks the table, bit 7 of it reads the rest as UTF-16 instead of UTF-8.
#include "store/GbkText.h"
#include "store/Table.h"
#include "store/TableSchema.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzQt.h"
#include "tests/fuzz/StoreModel.h"

#include <QTemporaryDir>
#include <QVector>

#include <memory>
#include <optional>
#include <vector>

using store::FieldType;

namespace {

using Row = QVector<QVariant>; // null, QString, qlonglong or bool per field

struct Handle
{
    std::unique_ptr<store::Table> table = std::make_unique<store::Table>();
    std::vector<Row> rows; // every row, in the table's order
};

std::vector<Handle> handles;

Row readRow(store::Table &t)
{
    Row row;
    const store::TableSchema &schema = *t.schema();
    for (int i = 0; i < schema.fields.size(); ++i) {
        const store::Field f = t.field(i);
        if (f.isNull())
            row << QVariant();
        else if (schema.fields[i].type == FieldType::Text)
            row << f.asString();
        else if (schema.fields[i].type == FieldType::Bool)
            row << f.asBoolean();
        else
            row << qlonglong(f.asInteger());
    }
    return row;
}

std::vector<Row> readAll(store::Table &t)
{
    std::vector<Row> rows;
    for (t.first(); !t.eof(); t.next())
        rows.push_back(readRow(t));
    return rows;
}

// Texts a filter may have to find exactly: quotes, blanks, an equals sign, Chinese.
void addAwkwardRows(const QString &folder)
{
    store::Table t;
    t.setDatabaseName(folder);
    t.setTableName(QStringLiteral("ScreenDescDB"));
    t.open();
    const char *const names[] = {"it's", "'", "''quoted''", " blank ", "a = 'b'", "矩阵 1", "网口演示矩阵"};
    int n = 1;
    for (const char *name : names) {
        t.append();
        t.fieldByName(QStringLiteral("Name")).setAsString(QString::fromUtf8(name));
        t.fieldByName(QStringLiteral("SCREEN_NO")).setAsInteger(n == 3 ? -7 : n);
        if (n % 2)
            t.fieldByName(QStringLiteral("DESC")).setAsString(QString::fromUtf8(name) + QStringLiteral("x"));
        t.post();
        ++n;
    }
    t.close();
}

struct Filter
{
    QString field;
    QString value;
};

// "Field = 'value'": a name of letters, digits and "_", "=", then the value in quotes (the
// first and the last quote), blanks around each part.
std::optional<Filter> describeForm(const QString &text)
{
    const QString t = text.trimmed();
    const int eq = int(t.indexOf(QLatin1Char('=')));
    if (eq < 0)
        return std::nullopt;
    const QString name = t.left(eq).trimmed();
    const QString quoted = t.mid(eq + 1).trimmed();
    if (name.isEmpty() || quoted.size() < 2 || !quoted.startsWith(QLatin1Char('\'')) || !quoted.endsWith(QLatin1Char('\'')))
        return std::nullopt;
    for (QChar c : name)
        if (!c.isLetterOrNumber() && c != QLatin1Char('_'))
            return std::nullopt;
    return Filter{name, quoted.mid(1, quoted.size() - 2)};
}

// The stored value a filter value stands for in a field: a null QVariant for an empty value,
// nothing when the field cannot hold it.
std::optional<QVariant> storedForm(const store::FieldDef &f, const QString &value)
{
    switch (f.type) {
    case FieldType::Text: {
        const QString cut = store::cutToBytes(value, f.width);
        return cut.isEmpty() ? QVariant() : QVariant(cut);
    }
    case FieldType::Int16:
    case FieldType::Int32: {
        if (value.trimmed().isEmpty())
            return QVariant();
        const auto range = fuzz::integerRange(f.type);
        const std::optional<qlonglong> n = fuzz::decimalNumber(value, range.first, range.second);
        return n ? std::optional<QVariant>(QVariant(*n)) : std::nullopt;
    }
    case FieldType::Bool: {
        const QString t = value.trimmed().toLower();
        if (t.isEmpty())
            return QVariant();
        for (const char *yes : {"true", "t", "yes", "y", "1"})
            if (t == QLatin1String(yes))
                return QVariant(true);
        for (const char *no : {"false", "f", "no", "n", "0"})
            if (t == QLatin1String(no))
                return QVariant(false);
        return std::nullopt;
    }
    }
    return std::nullopt;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::startApplication(argc, argv);
    static QTemporaryDir dir;
    FUZZ_CHECK(dir.isValid());
    store::writeDeliveredTables(dir.path());
    store::ensureConfigTable(dir.path());
    addAwkwardRows(dir.path());
    for (const char *name : {"MatrixDB.DB", "ChannelDescDB.DB", "ScreenDescDB", "Config.DB", "RoleDB.db"}) {
        Handle h;
        h.table->setDatabaseName(dir.path());
        h.table->setTableName(QString::fromLatin1(name));
        h.table->open();
        h.rows = readAll(*h.table);
        h.table->setFiltered(true);
        handles.push_back(std::move(h));
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    Handle &h = handles[size_t(data[0] & 0x7f) % handles.size()];
    store::Table &t = *h.table;
    const QString text = fuzz::textOf(data + 1, size - 1, data[0] & 0x80);

    bool refused = false;
    try {
        t.setFilter(text);
    } catch (const store::TableError &) {
        refused = true;
    }

    // What the handle should show: every row for an empty filter, else the rows whose field
    // holds the stored form of the value; nothing at all for a filter it cannot run.
    std::optional<std::vector<Row>> expected;
    if (text.trimmed().isEmpty()) {
        expected = h.rows;
    } else if (const std::optional<Filter> filter = describeForm(text)) {
        const int field = t.schema()->indexOf(filter->field);
        if (field >= 0) {
            if (const std::optional<QVariant> value = storedForm(t.schema()->fields[field], filter->value)) {
                expected.emplace();
                for (const Row &row : h.rows)
                    if (row[field] == *value && row[field].isNull() == value->isNull())
                        expected->push_back(row);
            }
        }
    }

    FUZZ_CHECK(refused == !expected);
    if (expected) {
        FUZZ_CHECK(t.recordCount() == int(expected->size()));
        FUZZ_CHECK(readAll(t) == *expected);
    } else {
        // A filter refused leaves the handle as good as before.
        t.setFilter(QString());
        FUZZ_CHECK(t.recordCount() == int(h.rows.size()));
    }
    return 0;
}
