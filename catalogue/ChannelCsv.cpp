/*
 * Exports and imports channel descriptions as CSV. write produces UTF-8 with a BOM, a heading and
 * CRLF line ends. read decodes the file (BOM, then strict UTF-8, then GBK), splits it into records
 * tagged with their starting line and sorts them into valid rows and bad lines. plan matches rows
 * to the existing channels by type and number and sorts them into unknown, repeated and changed.
 * apply writes the changes in one transaction. plan's positions index the list that channelsOf
 * returns, so apply expects the table to be in that same order.
 */
#include "catalogue/ChannelCsv.h"

#include "store/GbkText.h"
#include "store/Table.h"
#include "store/Transaction.h"

#include <QHash>
#include <QPair>
#include <QStringDecoder>

#include <algorithm>

namespace catalogue::csv {

namespace {

const char Bom[] = "\xEF\xBB\xBF";
constexpr int DescBytes = 40;

QString heading() { return QString::fromUtf8("通道类型,通道号,通道信息描述"); }

// A field as CSV holds it: quoted when it holds a separator, a quote, a line break, or
// blanks at either end a spreadsheet would drop.
QString field(const QString &text)
{
    const bool quote = text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('"'))
                    || text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'))
                    || (!text.isEmpty() && (text.front().isSpace() || text.back().isSpace()));
    if (!quote)
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString decode(const QByteArray &file)
{
    if (file.startsWith(Bom))
        return QString::fromUtf8(file.mid(3));
    // A stateless decoder over the whole array lets hasError report any invalid sequence anywhere
    // in the file.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(file);
    if (!utf8.hasError())
        return text;
    return store::fromGbk(file); // not UTF-8: what older spreadsheet programs write
}

// The records of a CSV text, each with the line it starts on. A record whose quote is never
// closed runs to the end and is marked bad.
struct Record
{
    int line;
    QStringList fields;
    bool bad = false;
};

// quoted means inside a quoted field; wasQuoted means this field opened a quote; afterQuote means
// that quote has closed, so only blanks may follow before the separator.
QList<Record> records(const QString &text)
{
    QList<Record> out;
    Record current{1, {}};
    QString value;
    bool quoted = false, wasQuoted = false, afterQuote = false;
    int line = 1;
    const auto endField = [&] {
        current.fields << value;
        value.clear();
        wasQuoted = afterQuote = false;
    };
    const auto endRecord = [&] {
        endField();
        out << current;
        // The next record starts on the current line, which the caller has already advanced past
        // the break.
        current = Record{line, {}};
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (quoted) {
            if (ch == QLatin1Char('"')) {
                if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                    value += ch;
                    ++i;
                } else {
                    quoted = false;
                    afterQuote = true;
                }
            } else {
                // A line break inside quotes counts once: CRLF counts at its LF, a lone CR counts
                // by itself.
                if (ch == QLatin1Char('\n') || (ch == QLatin1Char('\r') && !(i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))))
                    ++line;
                value += ch;
            }
            continue;
        }
        if (ch == QLatin1Char(',')) {
            endField();
        } else if (ch == QLatin1Char('\r') || ch == QLatin1Char('\n')) {
            if (ch == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            ++line;
            endRecord();
        } else if (ch == QLatin1Char('"') && value.trimmed().isEmpty() && !wasQuoted) {
            quoted = wasQuoted = true;
            value.clear();
        } else if (afterQuote) {
            if (!ch.isSpace())
                current.bad = true; // text after a closing quote
        } else {
            value += ch;
        }
    }
    if (quoted)
        current.bad = true;
    // A last record with no final line break is still emitted; nothing after a final newline adds
    // no record, while a lone "" still yields one empty field.
    if (quoted || !value.isEmpty() || !current.fields.isEmpty() || wasQuoted)
        endRecord();
    return out;
}

bool blank(const Record &r)
{
    for (const QString &f : r.fields)
        if (!f.trimmed().isEmpty())
            return false;
    return true;
}

} // namespace

QByteArray write(const QList<Channel> &channels)
{
    QString text = heading() + QStringLiteral("\r\n");
    for (const Channel &c : channels)
        text += field(c.type) + QLatin1Char(',') + QString::number(c.number) + QLatin1Char(',') + field(c.desc)
              + QStringLiteral("\r\n");
    return QByteArray(Bom) + text.toUtf8();
}

Read read(const QByteArray &file)
{
    Read out;
    const QList<Record> all = records(decode(file));
    for (qsizetype i = 0; i < all.size(); ++i) {
        const Record &r = all.at(i);
        if (blank(r) && !r.bad)
            continue;
        // The heading is recognised only as the first record, and only by its first field.
        if (i == 0 && !r.fields.isEmpty() && r.fields.first().trimmed() == heading().section(QLatin1Char(','), 0, 0))
            continue; // the heading line
        // Spreadsheet programs may add empty columns after the last one.
        bool extra = false;
        for (qsizetype f = 3; f < r.fields.size(); ++f)
            extra = extra || !r.fields.at(f).trimmed().isEmpty();
        const QString type = r.fields.value(0).trimmed();
        const QString number = r.fields.value(1).trimmed();
        bool isNumber = false;
        const int n = number.toInt(&isNumber);
        // This refuses numbers that toInt accepts but that are not plain digits, such as "+5" or
        // "-1".
        const bool digits = !number.isEmpty() && std::all_of(number.begin(), number.end(), [](QChar c) { return c.isDigit(); });
        Channel channel;
        if (type.compare(QLatin1String("In"), Qt::CaseInsensitive) == 0)
            channel.type = QStringLiteral("In");
        else if (type.compare(QLatin1String("Out"), Qt::CaseInsensitive) == 0)
            channel.type = QStringLiteral("Out");
        // A row needs a type and a number; a missing third field gives an empty description.
        if (r.bad || extra || r.fields.size() < 2 || channel.type.isEmpty() || !isNumber || !digits) {
            out.badLines << r.line;
            continue;
        }
        channel.number = n;
        channel.desc = r.fields.value(2);
        out.rows << Read::Row{r.line, channel};
    }
    return out;
}

Plan plan(const Read &file, const QList<Channel> &existing)
{
    Plan out;
    out.badLines = file.badLines;
    QHash<QPair<QString, int>, int> positions;
    for (int p = 0; p < existing.size(); ++p)
        positions.insert(qMakePair(existing.at(p).type, existing.at(p).number), p);
    QHash<QPair<QString, int>, int> seen;
    for (const Read::Row &row : file.rows) {
        const auto key = qMakePair(row.channel.type, row.channel.number);
        const auto at = positions.constFind(key);
        if (at == positions.constEnd()) {
            out.unknown << row;
            continue;
        }
        // The first row for a key wins; later rows with the same key are listed as repeated even
        // when their text is identical.
        if (seen.contains(key)) {
            out.repeated << row;
            continue;
        }
        seen.insert(key, row.line);
        // The comparison uses the description cut to 40 bytes, so file text that matches the
        // stored description in those bytes counts as no change.
        const QString stored = store::cutToBytes(row.channel.desc, DescBytes);
        if (stored != existing.at(*at).desc)
            out.changes << Plan::Change{row.line, *at, row.channel, stored};
    }
    return out;
}

QList<Channel> channelsOf(store::Table &channels)
{
    QList<Channel> out;
    for (channels.first(); !channels.eof(); channels.next())
        out << Channel{channels.fieldByName(QStringLiteral("ChannelType")).asString(),
                       channels.fieldByName(QStringLiteral("ChannelNo")).asInteger(),
                       channels.fieldByName(QStringLiteral("DESC")).asString()};
    return out;
}

void apply(store::Table &channels, const Plan &plan)
{
    // If a row check throws, commit is never reached.
    store::Transaction transaction({&channels});
    for (const Plan::Change &change : plan.changes) {
        // The rows are the ones planned over, unless another program changed them meanwhile.
        if (!channels.moveTo(change.position)
            || channels.fieldByName(QStringLiteral("ChannelType")).asString() != change.channel.type
            || channels.fieldByName(QStringLiteral("ChannelNo")).asInteger() != change.channel.number)
            throw store::TableError(QStringLiteral("Table \"%1\": the row of %2 %3 has changed")
                                        .arg(channels.tableName(), change.channel.type)
                                        .arg(change.channel.number));
        channels.edit();
        channels.fieldByName(QStringLiteral("DESC")).setAsString(change.channel.desc);
        channels.post();
    }
    transaction.commit();
}

} // namespace catalogue::csv
