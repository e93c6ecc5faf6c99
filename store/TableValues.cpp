/*
 * Implements the order the table handle sorts rows by, the integer range of each field type, and
 * the parsing of integers and "Field = 'value'" filters from text. keyLess, with compareValues for
 * the further key fields, orders keyed rows, and rowidLess orders the others.
 */
#include "store/TableValues.h"

#include "store/GbkText.h"

#include <climits>

namespace store::detail {

namespace {

// -1, 0 or 1: an empty value first, numbers by value, texts by their code page 936 bytes.
int compareValues(const QVariant &a, const QVariant &b)
{
    // A null sorts before any value, and two nulls are equal.
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull() ? 0 : a.isNull() ? -1 : 1;
    // The comparison is numeric only when both sides are 64-bit integers. Any other mix compares
    // the text forms, where 10 sorts before 9.
    if (a.typeId() == QMetaType::LongLong && b.typeId() == QMetaType::LongLong)
        return a.toLongLong() < b.toLongLong() ? -1 : a.toLongLong() > b.toLongLong() ? 1 : 0;
    const QByteArray x = toGbk(a.toString()), y = toGbk(b.toString());
    return x < y ? -1 : y < x ? 1 : 0;
}

} // namespace

bool keyLess(const RowRef &a, const RowRef &b)
{
    if (a.keyNull != b.keyNull)
        return a.keyNull; // an empty key comes first
    // The code page 936 bytes decide first. The UTF-8 bytes only break ties between texts that map
    // to the same bytes.
    if (a.gbk != b.gbk)
        return a.gbk < b.gbk;
    if (a.utf8 != b.utf8)
        return a.utf8 < b.utf8;
    // Further key fields are compared pairwise up to the shorter list. After that, rowid keeps two
    // distinct rows from ever comparing equal.
    for (int i = 0; i < a.more.size() && i < b.more.size(); ++i)
        if (const int c = compareValues(a.more.at(i), b.more.at(i)))
            return c < 0;
    return a.rowid < b.rowid;
}

bool rowidLess(const RowRef &a, const RowRef &b) { return a.rowid < b.rowid; }

IntegerRange integerRange(FieldType type)
{
    if (type == FieldType::Int16)
        return {-32768, 32767};
    return {INT_MIN, INT_MAX};
}

QString outOfRange(qlonglong n, IntegerRange range)
{
    return QStringLiteral("%1 is out of range (%2 to %3)").arg(n).arg(range.low).arg(range.high);
}

bool parseInteger(const QString &text, qlonglong *out)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    // A sign is allowed only as the first character: " -12 " gives -12, while "1-2" and "+-1"
    // fail.
    for (int i = 0; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (!(c.unicode() >= '0' && c.unicode() <= '9') && !(i == 0 && (c == QLatin1Char('-') || c == QLatin1Char('+'))))
            return false;
    }
    // A lone sign passes the loop but fails here, as does a number beyond the 64-bit range.
    bool ok = false;
    *out = t.toLongLong(&ok, 10);
    return ok;
}

bool parseFilter(const QString &text, Filter *out)
{
    const QString t = text.trimmed();
    const int eq = t.indexOf(QLatin1Char('='));
    // A text with no "=", or with "=" at the start as in "= 'x'", is refused.
    if (eq <= 0)
        return false;
    const QString field = t.left(eq).trimmed();
    if (field.isEmpty())
        return false;
    for (QChar c : field)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_')))
            return false;
    const QString rest = t.mid(eq + 1);
    const int open = rest.indexOf(QLatin1Char('\''));
    const int close = rest.lastIndexOf(QLatin1Char('\''));
    // Nothing may stand outside the quotes after "=": "Name = 'O'Brien'" gives O'Brien, and "Name
    // = 'a' b" fails.
    if (open < 0 || close <= open || !rest.left(open).trimmed().isEmpty() || !rest.mid(close + 1).trimmed().isEmpty())
        return false;
    out->field = field;
    out->value = rest.mid(open + 1, close - open - 1);
    return true;
}

} // namespace store::detail
