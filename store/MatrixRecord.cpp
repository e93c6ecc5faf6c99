/*
 * Fills a MatrixRecord from the current row of an open table, reading each column by name through
 * Field and its conversions.
 */
#include "store/MatrixRecord.h"

#include "store/Table.h"

namespace store {

namespace {

QString textOrEmpty(Table &t, const char *name)
{
    const Field f = t.fieldByName(QString::fromLatin1(name));
    return f.isNull() ? QString() : f.asString();
}

} // namespace

MatrixRecord readMatrixRecord(Table &t)
{
    MatrixRecord m;
    m.Name = t.fieldByName(QStringLiteral("NAME")).asString();
    m.Type = t.fieldByName(QStringLiteral("TYPE")).asString();
    m.InNum = t.fieldByName(QStringLiteral("InNum")).asInteger();
    m.OutNum = t.fieldByName(QStringLiteral("OutNum")).asInteger();
    m.ComType = t.fieldByName(QStringLiteral("ComType")).asString();
    m.Audio = t.fieldByName(QStringLiteral("Audio")).asBoolean();
    m.ComNum = textOrEmpty(t, "ComNum");
    m.IP = textOrEmpty(t, "IP");
    const Field port = t.fieldByName(QStringLiteral("PORT"));
    m.PortEmpty = port.isNull();
    // An empty PORT gives 5555 and PortEmpty true, so callers can tell a stored 5555 from a
    // missing port.
    m.Port = m.PortEmpty ? 5555 : port.asInteger();
    m.Mask = textOrEmpty(t, "Mask");
    return m;
}

} // namespace store
