#pragma once

#include "ui/StringGrid.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QPoint>
#include <QVector>

#include <algorithm>
#include <utility>
#include <vector>

// What a heading's mark is, for the header that paints it: 0 none, 1 marked, 2 alert.
constexpr int HeadingMarkRole = Qt::UserRole + 1;

// Cell texts of the whole grid, fixed row and column included. The body (col >= 1, row >= 1)
// is the model; row 0 and column 0 are the view's headers, so they stay put when scrolling.
class StringGridModel : public QAbstractTableModel
{
public:
    explicit StringGridModel(QObject *parent) : QAbstractTableModel(parent) {}

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : qMax(0, m_rows - 1);
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : qMax(0, m_cols - 1);
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return {};
        const int col = index.column() + 1;
        const int row = index.row() + 1;
        if (role == Qt::DisplayRole)
            return text(col, row);
        if (role == Qt::AccessibleTextRole && !m_marks.isEmpty())
            return m_marks.value(markKey(col, row));
        if (role == Qt::BackgroundRole && col == m_selCol && row == m_selRow)
            return QColor(Qt::darkBlue);
        if (role == Qt::ForegroundRole && col == m_selCol && row == m_selRow)
            return QColor(Qt::white);
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        return {};
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role == Qt::DisplayRole)
            return orientation == Qt::Horizontal ? text(section + 1, 0) : text(0, section + 1);
        if (orientation == Qt::Horizontal && !m_headingMarks.isEmpty()) {
            const auto mark = m_headingMarks.constFind(section + 1);
            if (role == HeadingMarkRole)
                return mark == m_headingMarks.constEnd() ? 0 : mark->alert ? 2 : 1;
            if ((role == Qt::ToolTipRole || role == Qt::AccessibleDescriptionRole) && mark != m_headingMarks.constEnd())
                return mark->text;
        }
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        return {};
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
    }

    int rows() const { return m_rows; }
    int cols() const { return m_cols; }

    void resize(int rows, int cols)
    {
        rows = qMax(0, rows);
        cols = qMax(0, cols);
        if (rows == m_rows && cols == m_cols)
            return;
        std::vector<QString> cells(size_t(rows) * size_t(cols));
        for (int r = 0; r < qMin(rows, m_rows); ++r)
            for (int c = 0; c < qMin(cols, m_cols); ++c)
                cells[size_t(r * cols + c)] = m_cells[size_t(r * m_cols + c)];
        beginResetModel();
        ++m_bodyWrites;
        m_marks.clear();
        m_headingMarks.clear();
        m_rows = rows;
        m_cols = cols;
        m_cells.swap(cells);
        endResetModel();
    }

    QString text(int col, int row) const
    {
        if (col < 0 || row < 0 || col >= m_cols || row >= m_rows)
            return {};
        return m_cells[size_t(row * m_cols + col)];
    }

    void setText(int col, int row, const QString &value)
    {
        if (col < 0 || row < 0 || col >= m_cols || row >= m_rows)
            return;
        QString &cell = m_cells[size_t(row * m_cols + col)];
        // A redraw writes the same few label strings over and over: a cell that holds the
        // writer's string, or reads the same, is left as it is. Taking the writer's string
        // there would free the cell's own, a cost a redraw of a grid written cell by cell
        // pays for every cell, more than all the rest of the redraw.
        if (cell.size() == value.size() && (value.isEmpty() || cell.isSharedWith(value) || cell == value))
            return;
        cell = value;
        if (col >= 1 && row >= 1)
            ++m_bodyWrites;
        if (m_batching && col >= 1 && row >= 1) {
            m_changed.push_back(QPoint(col, row));
            return;
        }
        if (col >= 1 && row >= 1) {
            const QModelIndex i = index(row - 1, col - 1);
            emit dataChanged(i, i, {Qt::DisplayRole});
        } else if (row == 0 && col >= 1) {
            emit headerDataChanged(Qt::Horizontal, col - 1, col - 1);
        } else if (col == 0 && row >= 1) {
            emit headerDataChanged(Qt::Vertical, row - 1, row - 1);
        }
    }

    void setSelected(int col, int row)
    {
        const int oldCol = m_selCol, oldRow = m_selRow;
        m_selCol = col;
        m_selRow = row;
        for (auto [c, r] : {std::pair{oldCol, oldRow}, std::pair{col, row}}) {
            if (c >= 1 && r >= 1 && c < m_cols && r < m_rows) {
                const QModelIndex i = index(r - 1, c - 1);
                emit dataChanged(i, i);
            }
        }
    }

    // While batching, body cells change without a notice each and are listed instead.
    void setBatching(bool on) { m_batching = on; }
    // The cells listed while batching, kept (with the list's room) until cleared.
    const QVector<QPoint> &changed() const { return m_changed; }
    void clearChanged() { m_changed.clear(); }

    bool isSelected(int col, int row) const { return col == m_selCol && row == m_selRow; }

    // Marked cells with what a screen reader says for them.
    static quint32 markKey(int col, int row) { return quint32(col) << 16 | quint32(row); }
    bool hasMarks() const { return !m_marks.isEmpty(); }
    bool isMarked(int col, int row) const { return m_marks.contains(markKey(col, row)); }
    QString markText(int col, int row) const { return m_marks.value(markKey(col, row)); }
    void setMarks(const QHash<QPoint, QString> &marks)
    {
        QHash<quint32, QString> next;
        for (auto it = marks.begin(); it != marks.end(); ++it) {
            const int col = it.key().x(), row = it.key().y();
            if (col >= 1 && row >= 1 && col < m_cols && row < m_rows && !it.value().isEmpty())
                next.insert(markKey(col, row), it.value());
        }
        // Only the cells whose mark came, went or reads otherwise are repainted.
        QList<quint32> changed;
        for (auto it = m_marks.begin(); it != m_marks.end(); ++it) {
            if (next.value(it.key()) != it.value())
                changed << it.key();
        }
        for (auto it = next.begin(); it != next.end(); ++it) {
            if (!m_marks.contains(it.key()))
                changed << it.key();
        }
        m_marks.swap(next);
        for (quint32 key : changed) {
            const QModelIndex i = index(int(key & 0xffff) - 1, int(key >> 16) - 1);
            emit dataChanged(i, i, {Qt::AccessibleTextRole});
        }
    }
    quint64 bodyWrites() const { return m_bodyWrites; }

    StringGrid::HeadingMark headingMark(int col) const { return m_headingMarks.value(col); }
    bool hasHeadingMark(int col) const { return m_headingMarks.contains(col); }
    void setHeadingMarks(const QHash<int, StringGrid::HeadingMark> &marks)
    {
        QHash<int, StringGrid::HeadingMark> next;
        for (auto it = marks.begin(); it != marks.end(); ++it) {
            if (it.key() >= 1 && it.key() < m_cols)
                next.insert(it.key(), it.value());
        }
        // Only the headings whose mark came, went or changed are repainted.
        QList<int> changed;
        for (auto it = m_headingMarks.begin(); it != m_headingMarks.end(); ++it) {
            if (!next.contains(it.key()) || next.value(it.key()) != it.value())
                changed << it.key();
        }
        for (auto it = next.begin(); it != next.end(); ++it) {
            if (!m_headingMarks.contains(it.key()))
                changed << it.key();
        }
        m_headingMarks.swap(next);
        for (int col : changed)
            emit headerDataChanged(Qt::Horizontal, col - 1, col - 1);
    }

private:
    int m_rows = 0;
    int m_cols = 0;
    std::vector<QString> m_cells;
    bool m_batching = false;
    quint64 m_bodyWrites = 0;
    QVector<QPoint> m_changed;
    int m_selCol = -1;
    int m_selRow = -1;
    QHash<quint32, QString> m_marks;
    QHash<int, StringGrid::HeadingMark> m_headingMarks;
};
