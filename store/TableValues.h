#pragma once

// Store-internal: how the table handle orders its rows and reads numbers and filters.

#include "store/TableSchema.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVector>

namespace store::detail {

// A row of the snapshot, with what orders it: keyed tables by the code page 936 bytes of the
// key (then its UTF-8 bytes, for texts that code page 936 cannot tell apart; then the values
// of the key's further fields), the others by rowid (the engine's row identity, growing in
// the order rows were added).
struct RowRef
{
    qint64 rowid = 0;
    bool keyNull = true;
    QString key;
    QByteArray gbk;
    QByteArray utf8;
    QVector<QVariant> more; // the key's further fields, as stored
    QVector<QVariant> values; // every field as read with the snapshot
};

bool keyLess(const RowRef &a, const RowRef &b);
bool rowidLess(const RowRef &a, const RowRef &b);

// The integers a field holds: int16 for ROLE, int32 for the other number fields and
// for a number read from a text.
struct IntegerRange
{
    qlonglong low;
    qlonglong high;
    bool contains(qlonglong n) const { return n >= low && n <= high; }
};

IntegerRange integerRange(FieldType type);
QString outOfRange(qlonglong n, IntegerRange range);
// Decimal digits with an optional sign, blanks around them; false for anything else.
bool parseInteger(const QString &text, qlonglong *out);

// A filter "Field = 'value'".
struct Filter
{
    QString field;
    QString value;
};

// The value is everything between the first quote after "=" and the last quote, so a value
// may itself hold quotes. Returns false for any other form.
bool parseFilter(const QString &text, Filter *out);

} // namespace store::detail
