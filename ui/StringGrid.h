#pragma once

#include <QHash>
#include <QRect>
#include <QStaticText>
#include <QTableView>

#include <functional>

class GridHeader;
class StringGridModel;

// The string grid: cell texts held in a model of our own (no item objects), one fixed row
// and one fixed column, a selection rectangle, and the cell-selection, mouse-move and
// mouse-wheel events. A press on a cell asks onSelectCell first; the current cell moves only
// when the handler allows it. No cell is painted as current or focused by the view itself.
// For the keyboard, the arrow keys move a focus frame (from the cell last pressed) without
// asking anything, and Space asks for the framed cell as a press does.
class StringGrid : public QTableView
{
    Q_OBJECT
public:
    explicit StringGrid(QWidget *parent = nullptr);
    ~StringGrid() override;

    int RowCount() const;
    int ColCount() const;
    void setRowCount(int rows);
    void setColCount(int cols);
    void setDefaultColWidth(int width);
    void setDefaultRowHeight(int height);

    QString Cells(int col, int row) const;
    void setCells(int col, int row, const QString &text);
    // Counts every change of a body cell's text and every resize: a caller that remembers
    // the count knows whether anybody has written the body since.
    quint64 bodyWrites() const;

    // Many cells written at once (a full redraw of the matrix): while a Batch lives, the cells
    // written send no change notice each; when the last one ends, the grid repaints the cells
    // whose text changed, all in one paint.
    class Batch
    {
    public:
        explicit Batch(StringGrid *grid);
        ~Batch();
        Batch(const Batch &) = delete;
        Batch &operator=(const Batch &) = delete;

    private:
        StringGrid *m_grid;
    };

    // The selection rectangle (left, top, right, bottom); outside the grid selects nothing.
    QRect Selection() const { return m_selection; }
    void setSelection(const QRect &rect);
    int currentCol() const { return m_selection.left(); }
    int currentRow() const { return m_selection.top(); }

    // Cell under a point of the viewport; false when the point is over no cell.
    bool MouseToCell(const QPoint &pos, int &col, int &row) const;

    // Raised for a press on a cell and for Space on the framed cell; allow starts true.
    std::function<void(int col, int row, bool &allow)> onSelectCell;

    // Rect of a cell in viewport coordinates (for tests that click).
    QRect cellRect(int col, int row) const;

    // Scrolls as little as needed to show a column (col >= 1), a row (row >= 1) or their
    // cell; an axis given as 0 stays as it is.
    void showCell(int col, int row);

    // The crosshair: while the pointer is over the grid, the row and the column under it
    // are tinted lightly, their headings included; only the cells whose tint changes are
    // repainted. Off until switched on.
    void setCrosshair(bool on);
    // The tinted column and row; 0 for an axis without one.
    int crosshairCol() const { return m_hotCol; }
    int crosshairRow() const { return m_hotRow; }

    // Marked cells (a pending take): painted amber in a dark orange frame, and read by a
    // screen reader as the text given with each. Replaces the marks there were; an empty
    // text marks nothing. A resize takes every mark away.
    void setMarks(const QHash<QPoint, QString> &marks);
    bool isMarked(int col, int row) const;
    QString markText(int col, int row) const;

    // Marks on output headings (the fixed row; a locked output): a small padlock in the
    // heading's corner, red and underlined when alert, and the text as the heading's tool
    // tip. Replaces the marks there were; a resize takes every mark away.
    struct HeadingMark
    {
        QString text;
        bool alert = false;
        bool operator==(const HeadingMark &o) const { return text == o.text && alert == o.alert; }
        bool operator!=(const HeadingMark &o) const { return !(*this == o); }
    };
    void setHeadingMarks(const QHash<int, HeadingMark> &marks);
    bool hasHeadingMark(int col) const;
    HeadingMark headingMark(int col) const;

    // The keyboard's focus frame: shown once an arrow key moved it, hidden by a press.
    bool keyFrameVisible() const { return m_keyFrameVisible; }
    QPoint keyFrame() const { return QPoint(m_keyCol, m_keyRow); }

signals:
    void mouseMoved(Qt::KeyboardModifiers modifiers, int x, int y);
    void mouseWheelDown();
    void mouseWheelUp();

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    void requestCell(int col, int row);
    void moveKeyFrame(int col, int row);
    void endBatch();
    void paintMark(QPainter &painter, const QRect &cell);
    void repaintChanged(const QVector<QPoint> &changed);
    void keepLookWhenDisabled();
    static void keepLookWhenDisabled(QWidget *widget);
    void focusShown();
    const QStaticText &cellText(const QString &text, int width);
    // The crosshair follows the pointer at pos (this widget's coordinates).
    void pointerAt(const QPoint &pos);
    void setHot(int col, int row);
    QRegion hotRegion(int col, int row) const;

    StringGridModel *m_model;
    int m_batchDepth = 0;
    // The texts as painted (cut to the cell), laid out once: a grid shows a handful of
    // different labels over and over.
    QHash<QString, QStaticText> m_laidOut;
    int m_laidOutWidth = -1;
    QRect m_selection;
    GridHeader *m_top;
    GridHeader *m_left;
    bool m_crosshair = false;
    int m_hotCol = 0;
    int m_hotRow = 0;
    int m_keyCol = 1; // keyboard focus frame
    int m_keyRow = 1;
    bool m_keyFrameVisible = false;
};
