#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace store {
class Table;
}

// The channel descriptions of one matrix as a spreadsheet file (CSV): columns 通道类型,
// 通道号 and 通道信息描述, one row per channel. Written as UTF-8 with a byte order mark;
// read as UTF-8 with or without the mark, or as GBK, as older spreadsheet programs write it.
// Quotes, commas and line breaks inside a description are quoted the usual CSV way.
namespace catalogue::csv {

// One channel row as the table holds it.
struct Channel
{
    QString type; // "In" or "Out"
    int number = 0;
    QString desc; // empty: no description
};

QByteArray write(const QList<Channel> &channels);

// A file read: its rows with the line each starts on (counting the heading line), and the
// lines that are no channel row.
struct Read
{
    struct Row
    {
        int line;
        Channel channel;
    };
    QList<Row> rows;
    QList<int> badLines;
};
Read read(const QByteArray &file);

// What importing a file read into the channel rows of a matrix would do.
struct Plan
{
    struct Change
    {
        int line;     // in the file
        int position; // of the channel's row among the matrix's rows (the window's grid row)
        Channel channel; // the description as the file has it
        QString stored;  // as it will be stored: cut to the field's 40 bytes
        bool cut() const { return stored != channel.desc; }
    };
    QList<Change> changes;     // descriptions that differ from what is stored
    QList<Read::Row> unknown;  // channels the matrix does not have
    QList<Read::Row> repeated; // a channel named again after an earlier line
    QList<int> badLines;
    // Nothing may be written: some line is not a channel of the matrix.
    bool refused() const { return !unknown.isEmpty() || !repeated.isEmpty() || !badLines.isEmpty(); }
};
// existing: the matrix's channel rows in table order.
Plan plan(const Read &file, const QList<Channel> &existing);

// The matrix's rows of an open handle filtered to it, in table order.
QList<Channel> channelsOf(store::Table &channels);

// Writes the plan's descriptions through the open handle (filtered to the matrix, as planned)
// in one transaction: all of them, or, when anything fails, none.
void apply(store::Table &channels, const Plan &plan);

} // namespace catalogue::csv
