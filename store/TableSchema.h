#pragma once

#include <QString>
#include <QVector>

namespace store {

enum class FieldType { Text, Int16, Int32, Bool };

struct FieldDef
{
    QString name;        // declared form; looked up without regard to case
    FieldType type;
    int width;           // text(n): at most n bytes of the code page 936 form; 0 for others
    bool required;
};

// Who makes a table: the delivered catalogue and users come with the program (written from
// SQL text); the configuration and the locks are made by the program when missing.
enum class TableOrigin { Delivered, Program };

// The declared fields and key of one of the tables.
struct TableSchema
{
    QString table;       // "MatrixDB.DB", "ScreenDescDB", ...
    QString fileName;    // the file in the database folder
    QString sqlName;     // the SQL table inside that file (or in the server's schema)
    QVector<FieldDef> fields;
    int keyField;        // index of the unique key's first field, -1 for a table without key
    // The field the windows filter the table by (the rows of one matrix), -1 for none: the
    // table indexes it, so that one matrix's rows are found without reading the others.
    int lookupField = -1;
    TableOrigin origin = TableOrigin::Delivered;
    // Every field of the unique key, keyField first; one field but for LockDB (matrix and
    // output). Rows read in the order of the key: the first field's code page 936 bytes,
    // then the others' values.
    QVector<int> keyFields;

    int indexOf(const QString &fieldName) const; // case-insensitive, -1 when unknown
    bool keyed() const { return keyField >= 0; }
};

// The schema for a table name as the windows give it ("MatrixDB.DB", "ScreenDescDB",
// "RoleDB.db", "LockDB"; the extension and the letter case do not matter); nullptr when unknown.
const TableSchema *schemaFor(const QString &tableName);

// All six, in the order MatrixDB.DB, ChannelDescDB.DB, ScreenDescDB, Config.DB, RoleDB.db,
// LockDB.
const QVector<TableSchema> &allSchemas();

// The file a table name stands for: the name itself, or name + ".DB" when it has no extension.
QString tableFileName(const QString &tableName);

// The SQL type names an engine gives the declared field types, and the SQL that creates a
// schema's table (with its key's unique index and its lookup index) from them. table is the
// quoted (and qualified) name the table gets; indexes are named after the table's SQL name
// and land beside it.
struct SqlTypes
{
    QString text;
    QString integer;
    QString boolean;
    QString rowId;       // the column an engine adds for row identity ("" when it has its own)
};
QString createTableSql(const TableSchema &schema, const QString &table, const SqlTypes &types);

} // namespace store
