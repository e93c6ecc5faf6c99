/*
 * Builds the fixed catalogue of table schemas once and answers lookups into it. schemaFor maps a
 * name the windows give to a schema by its SQL name, tableFileName turns a bare name into its file
 * name, and createTableSql turns a schema plus an engine's SqlTypes into CREATE TABLE and CREATE
 * INDEX text. make fills the key list from the single key field when no list is given, so keyed()
 * and keyFields agree for every table. The vector that allSchemas returns lives for the whole
 * program, so the pointers that schemaFor hands out stay valid.
 */
#include "store/TableSchema.h"

#include "store/TableSql.h"

#include <QFileInfo>
#include <QStringList>

namespace store {

namespace {

QString baseName(const QString &tableName)
{
    const int dot = tableName.lastIndexOf(QLatin1Char('.'));
    // Only a dot after the first character cuts: "RoleDB.db" gives "RoleDB", "a.b.DB" gives "a.b",
    // and ".DB" stays as it is.
    return dot > 0 ? tableName.left(dot) : tableName;
}

TableSchema make(const QString &table, const QString &file, const QString &sql, const QVector<FieldDef> &fields, int key,
                 int lookup = -1, TableOrigin origin = TableOrigin::Delivered, const QVector<int> &keyFields = {})
{
    TableSchema s;
    s.table = table;
    s.fileName = file;
    s.sqlName = sql;
    s.fields = fields;
    s.keyField = key;
    s.lookupField = lookup;
    s.origin = origin;
    // A table keyed by one field gets keyFields {key}. A table without a key (key -1) and no list
    // keeps an empty list. LockDB passes {0, 1} itself.
    s.keyFields = keyFields.isEmpty() && key >= 0 ? QVector<int>{key} : keyFields;
    return s;
}

QVector<TableSchema> makeSchemas()
{
    using T = FieldType;
    // ChannelDescDB and ScreenDescDB have no key (-1) and are looked up by field 0. Config.DB and
    // LockDB are made by the program, and the others are delivered.
    return {
        make(QStringLiteral("MatrixDB.DB"), QStringLiteral("MatrixDB.DB"), QStringLiteral("MatrixDB"),
         {{QStringLiteral("Name"), T::Text, 40, true},
          {QStringLiteral("Type"), T::Text, 10, false},
          {QStringLiteral("InNum"), T::Int32, 0, false},
          {QStringLiteral("OutNum"), T::Int32, 0, false},
          {QStringLiteral("Audio"), T::Bool, 0, false},
          {QStringLiteral("ComType"), T::Text, 10, false},
          {QStringLiteral("ComNum"), T::Text, 5, false},
          {QStringLiteral("IP"), T::Text, 15, false},
          {QStringLiteral("Port"), T::Int32, 0, false}, // TCP ports reach 65535
          {QStringLiteral("Mask"), T::Text, 15, false}},
         0),
        make(QStringLiteral("ChannelDescDB.DB"), QStringLiteral("ChannelDescDB.DB"), QStringLiteral("ChannelDescDB"),
         {{QStringLiteral("MatrixName"), T::Text, 40, true},
          {QStringLiteral("ChannelType"), T::Text, 40, false},
          {QStringLiteral("Desc"), T::Text, 40, false},
          {QStringLiteral("ChannelNo"), T::Int32, 0, false}},
         -1, 0),
        make(QStringLiteral("ScreenDescDB"), QStringLiteral("ScreenDescDB.DB"), QStringLiteral("ScreenDescDB"),
         {{QStringLiteral("Name"), T::Text, 40, true},
          {QStringLiteral("SCREEN_NO"), T::Int32, 0, false},
          {QStringLiteral("DESC"), T::Text, 40, false}},
         -1, 0),
        make(QStringLiteral("Config.DB"), QStringLiteral("Config.DB"), QStringLiteral("Config"),
         {{QStringLiteral("Key"), T::Text, 40, true},
          {QStringLiteral("Value"), T::Text, 40, false}},
         0, -1, TableOrigin::Program),
        make(QStringLiteral("RoleDB.db"), QStringLiteral("RoleDB.db"), QStringLiteral("RoleDB"),
         {{QStringLiteral("USERNAME"), T::Text, 10, false},
          // A salted hash of crypt(3): 73 bytes for yescrypt at libxcrypt's default cost,
          // with room for costlier settings. Rows of older consoles hold up to 8 bytes as typed.
          {QStringLiteral("PASSWORD"), T::Text, 128, false},
          {QStringLiteral("ROLE"), T::Int16, 0, false}},
         0),
        // The output locks: one row per locked output of a matrix, with its owner (a user
        // name), the reason typed at locking and the end time in UTC as
        // "yyyy-MM-ddTHH:mm:ssZ" (texts of that form order as the times do).
        make(QStringLiteral("LockDB"), QStringLiteral("LockDB.DB"), QStringLiteral("LockDB"),
         {{QStringLiteral("MatrixName"), T::Text, 40, true},
          {QStringLiteral("OutputNo"), T::Int32, 0, true},
          {QStringLiteral("Owner"), T::Text, 10, true},
          {QStringLiteral("Reason"), T::Text, 40, false},
          {QStringLiteral("EndTime"), T::Text, 20, true}},
         0, -1, TableOrigin::Program, {0, 1}),
    };
}

} // namespace

int TableSchema::indexOf(const QString &fieldName) const
{
    // A linear scan where the first case-insensitive match wins, so "name" finds "Name".
    for (int i = 0; i < fields.size(); ++i)
        if (fields.at(i).name.compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

const QVector<TableSchema> &allSchemas()
{
    // Built on the first call only; later calls return the same vector.
    static const QVector<TableSchema> schemas = makeSchemas();
    return schemas;
}

const TableSchema *schemaFor(const QString &tableName)
{
    // The folder and the extension are dropped before comparing: "/data/matrixdb.db" becomes
    // "matrixdb" and matches the SQL name "MatrixDB". An unknown name returns nullptr.
    const QString base = baseName(QFileInfo(tableName).fileName());
    for (const TableSchema &s : allSchemas())
        if (s.sqlName.compare(base, Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

QString tableFileName(const QString &tableName)
{
    // "ScreenDescDB" becomes "ScreenDescDB.DB"; "RoleDB.db" is returned unchanged because it
    // already has a suffix.
    return QFileInfo(tableName).suffix().isEmpty() ? tableName + QStringLiteral(".DB") : tableName;
}

QString createTableSql(const TableSchema &schema, const QString &table, const SqlTypes &types)
{
    // Plain types, so the tables stay readable with any tool of the engine. The unique index
    // backs up the key check the handle makes itself (which also allows one empty key only).
    QStringList columns;
    // An engine with its own row identity passes an empty rowId and gets no extra column.
    if (!types.rowId.isEmpty())
        columns << types.rowId;
    for (const FieldDef &f : schema.fields) {
        // Int16 and Int32 both map to the engine's integer type, so the column type does not keep
        // the narrower range.
        const QString &type = f.type == FieldType::Text ? types.text : f.type == FieldType::Bool ? types.boolean : types.integer;
        columns << detail::quoted(f.name) + QLatin1Char(' ') + type + (f.required ? QStringLiteral(" NOT NULL") : QString());
    }
    // With the PostgreSQL types, Config gives CREATE TABLE t (row_id ..., "Key" text NOT NULL,
    // "Value" text); followed by its key index.
    QString sql = QStringLiteral("CREATE TABLE %1 (%2);").arg(table, columns.join(QStringLiteral(", ")));
    const auto index = [&](const QString &suffix, const QVector<int> &fields, bool unique) {
        QStringList cols;
        for (int i : fields)
            cols << detail::quoted(schema.fields.at(i).name);
        // The index name is the SQL name plus the suffix and is not qualified: Config's key index
        // is "Config_key", and LockDB's covers "MatrixName", "OutputNo".
        sql += QStringLiteral("CREATE %1INDEX %2 ON %3 (%4);")
                   .arg(unique ? QStringLiteral("UNIQUE ") : QString(), detail::quoted(schema.sqlName + suffix), table,
                        cols.join(QStringLiteral(", ")));
    };
    if (schema.keyed())
        index(QStringLiteral("_key"), schema.keyFields, true);
    // Only ChannelDescDB and ScreenDescDB have a lookup field, so only they get a non-unique
    // "_lookup" index.
    if (schema.lookupField >= 0)
        index(QStringLiteral("_lookup"), {schema.lookupField}, false);
    return sql;
}

} // namespace store
