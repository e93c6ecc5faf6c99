#include "ui/StringGrid.h"

#include "ui/GridHeader.h"
#include "ui/StringGridModel.h"

#include <QAbstractSlider>
#include <QAbstractTableModel>
#include <QHeaderView>
#include <QPainter>
#include <QPaintEvent>
#include <QStyle>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QVector>
#include <QWheelEvent>

#include <algorithm>
#include <climits>
#include <initializer_list>
#include <utility>
#include <vector>

namespace {

// The crosshair's tint over the body's cells (the headings have a lighter one of their own).
QColor bodyTint() { return QColor(0, 120, 215, 36); }

// A translucent colour laid over an opaque one, as one opaque colour: a plain fill costs a
// fraction of a blended one, and a row and a column of tinted cells are many pixels.
QColor over(const QColor &below, const QColor &above)
{
    const double a = above.alphaF();
    const auto mix = [a](int b, int t) { return qRound(b * (1 - a) + t * a); };
    return QColor(mix(below.red(), above.red()), mix(below.green(), above.green()), mix(below.blue(), above.blue()));
}

} // namespace

StringGrid::StringGrid(QWidget *parent)
    : QTableView(parent)
    , m_model(new StringGridModel(this))
    , m_selection(150, 150, 1, 1)
    , m_top(new GridHeader(Qt::Horizontal, this))
    , m_left(new GridHeader(Qt::Vertical, this))
{
    m_model->resize(5, 5); // before the view takes it: no reset of the view to pay for
    setHorizontalHeader(m_top);
    setVerticalHeader(m_left);
    setModel(m_model);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(true);
    setMouseTracking(true);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    for (QHeaderView *h : {horizontalHeader(), verticalHeader()}) {
        h->setSectionResizeMode(QHeaderView::Fixed);
        h->setSectionsClickable(false);
        h->setHighlightSections(false);
        h->setMouseTracking(true);
        h->viewport()->setMouseTracking(true);
    }
    viewport()->setMouseTracking(true);
    // The fixed row and column are dark where they hold headings and end with the matrix:
    // past the last heading the header shows the grid's own background.
    setStyleSheet(QStringLiteral(
        "QHeaderView { background-color: palette(base); border: none; }"
        "QHeaderView::section { background-color: #505050; color: white; border: 1px solid #303030; }"
        "QTableCornerButton::section { background-color: #505050; border: 1px solid #303030; }"));
    setDefaultColWidth(40);
    setDefaultRowHeight(40);
    keepLookWhenDisabled();
    for (QWidget *part : findChildren<QWidget *>())
        part->installEventFilter(this);
}

StringGrid::~StringGrid() = default;

int StringGrid::RowCount() const { return m_model->rows(); }
int StringGrid::ColCount() const { return m_model->cols(); }
void StringGrid::setRowCount(int rows)
{
    setHot(0, 0);
    m_model->resize(rows, m_model->cols());
    moveKeyFrame(1, 1);
    m_keyFrameVisible = false;
}

void StringGrid::setColCount(int cols)
{
    setHot(0, 0);
    m_model->resize(m_model->rows(), cols);
    moveKeyFrame(1, 1);
    m_keyFrameVisible = false;
}

void StringGrid::setDefaultColWidth(int width)
{
    horizontalHeader()->setDefaultSectionSize(width);
    verticalHeader()->setFixedWidth(width);
}

void StringGrid::setDefaultRowHeight(int height)
{
    verticalHeader()->setDefaultSectionSize(height);
    horizontalHeader()->setFixedHeight(height);
}

QString StringGrid::Cells(int col, int row) const { return m_model->text(col, row); }
void StringGrid::setCells(int col, int row, const QString &text) { m_model->setText(col, row, text); }
quint64 StringGrid::bodyWrites() const { return m_model->bodyWrites(); }

StringGrid::Batch::Batch(StringGrid *grid) : m_grid(grid)
{
    if (m_grid->m_batchDepth++ == 0)
        m_grid->m_model->setBatching(true);
}

StringGrid::Batch::~Batch()
{
    if (--m_grid->m_batchDepth == 0)
        m_grid->endBatch();
}

void StringGrid::endBatch()
{
    m_model->setBatching(false);
    const QVector<QPoint> &changed = m_model->changed();
    if (changed.isEmpty())
        return;
    repaintChanged(changed);
    m_model->clearChanged();
}

void StringGrid::repaintChanged(const QVector<QPoint> &changed)
{
    // Only the changed cells on screen are repainted; past a few hundred, the screenful.
    const QRect shown = viewport()->rect();
    const int firstCol = columnAt(0), firstRow = rowAt(0);
    int lastCol = columnAt(shown.right()), lastRow = rowAt(shown.bottom());
    lastCol = lastCol < 0 ? m_model->columnCount() - 1 : lastCol;
    lastRow = lastRow < 0 ? m_model->rowCount() - 1 : lastRow;
    if (firstCol < 0 || firstRow < 0)
        return;
    QRegion dirty;
    int rects = 0;
    for (const QPoint &cell : changed) {
        const int c = cell.x() - 1, r = cell.y() - 1;
        if (c < firstCol || c > lastCol || r < firstRow || r > lastRow)
            continue;
        if (++rects > 256) {
            viewport()->update();
            return;
        }
        dirty += cellRect(cell.x(), cell.y());
    }
    if (!dirty.isEmpty())
        viewport()->update(dirty);
}

void StringGrid::setSelection(const QRect &rect)
{
    m_selection = rect;
    m_model->setSelected(rect.left(), rect.top());
}

const QStaticText &StringGrid::cellText(const QString &text, int width)
{
    if (width != m_laidOutWidth) {
        m_laidOut.clear();
        m_laidOutWidth = width;
    }
    auto found = m_laidOut.constFind(text);
    if (found != m_laidOut.constEnd())
        return *found;
    // One line, cut with an ellipsis when wider than the cell, as an item view shows it.
    QStaticText laid(fontMetrics().elidedText(text, textElideMode(), width));
    laid.setTextFormat(Qt::PlainText);
    laid.setPerformanceHint(QStaticText::AggressiveCaching);
    laid.prepare(QTransform(), font());
    return *m_laidOut.insert(text, laid);
}

// The grid is disabled for the few milliseconds of every command it starts, and refuses
// input then; it looks the same meanwhile, as the grid of the original toolkit does. So the
// disabled colours are the active ones, and a change of the enabled state repaints nothing.
void StringGrid::keepLookWhenDisabled()
{
    keepLookWhenDisabled(this);
    // The parts under the style sheet (scroll bars, headings) do not inherit the grid's palette.
    for (QWidget *part : findChildren<QWidget *>())
        keepLookWhenDisabled(part);
}

void StringGrid::keepLookWhenDisabled(QWidget *widget)
{
    QPalette look = widget->palette();
    for (int role = 0; role < QPalette::NColorRoles; ++role) {
        const auto r = QPalette::ColorRole(role);
        look.setBrush(QPalette::Disabled, r, look.brush(QPalette::Active, r));
    }
    if (look != widget->palette())
        widget->setPalette(look);
}

namespace {

// Holds back the repaints the widgets ask for while it lives: what they handle meanwhile
// does not change their look.
class Unpainted
{
public:
    explicit Unpainted(std::initializer_list<QWidget *> widgets)
    {
        for (QWidget *w : widgets) {
            if (w->updatesEnabled()) {
                w->setAttribute(Qt::WA_UpdatesDisabled, true);
                m_held.push_back(w);
            }
        }
    }
    ~Unpainted()
    {
        for (QWidget *w : m_held)
            w->setAttribute(Qt::WA_UpdatesDisabled, false);
    }
    Unpainted(const Unpainted &) = delete;
    Unpainted &operator=(const Unpainted &) = delete;

private:
    std::vector<QWidget *> m_held;
};

} // namespace

void StringGrid::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange)
        m_laidOutWidth = -1; // laid out again in the new font
    if (event->type() == QEvent::PaletteChange)
        keepLookWhenDisabled();
    if (event->type() == QEvent::EnabledChange) {
        const Unpainted held({this});
        QTableView::changeEvent(event);
        return;
    }
    QTableView::changeEvent(event);
}

// The body painted directly: each cell's background, text and grid lines, with no item
// delegate or style call per cell. It looks as the item view drew it: text left and centred
// vertically within the style's margin, the selected cell dark blue with white text, the
// view's grid colour, and the keyboard's focus frame; no cell marked as current or focused.
void StringGrid::paintEvent(QPaintEvent *event)
{
    const int bodyRows = m_model->rowCount(), bodyCols = m_model->columnCount();
    if (bodyRows == 0 || bodyCols == 0)
        return;
    const QRect bounds = event->rect();
    // Past the last column or row (the grid ends with the matrix) there is nothing of ours.
    if (bounds.left() >= columnViewportPosition(bodyCols - 1) + columnWidth(bodyCols - 1)
        || bounds.top() >= rowViewportPosition(bodyRows - 1) + rowHeight(bodyRows - 1))
        return;
    const int firstCol = qMax(0, columnAt(bounds.left()));
    const int firstRow = qMax(0, rowAt(bounds.top()));
    int lastCol = columnAt(bounds.right());
    int lastRow = rowAt(bounds.bottom());
    lastCol = lastCol < 0 ? bodyCols - 1 : lastCol;
    lastRow = lastRow < 0 ? bodyRows - 1 : lastRow;

    // Where the columns and rows in the area lie, looked up once for the whole paint.
    const int lines = showGrid() ? 1 : 0;
    QVector<int> colX, colW, rowY, rowH;
    for (int c = firstCol; c <= lastCol; ++c) {
        colX << columnViewportPosition(c);
        colW << columnWidth(c);
    }
    for (int r = firstRow; r <= lastRow; ++r) {
        rowY << rowViewportPosition(r);
        rowH << rowHeight(r);
    }
    // The index within the area of the column or row holding a coordinate (the nearest one
    // at either end).
    const auto indexAt = [](const QVector<int> &starts, int at) {
        return qMax(0, int(std::upper_bound(starts.begin(), starts.end(), at) - starts.begin()) - 1);
    };

    // The cells under the region, each once however many of its rectangles touch it. A
    // rectangle that is exactly the inside of one cell (what a changed text asks for) leaves
    // its grid lines as they are; any other paints the lines of the cells it covers too.
    enum Part : char { None, Inside, Whole };
    const int spanCols = lastCol - firstCol + 1;
    QVector<char> wanted(spanCols * (lastRow - firstRow + 1), None);
    for (const QRect &rect : event->region()) {
        const int c0 = indexAt(colX, rect.left()), c1 = indexAt(colX, rect.right());
        const int r0 = indexAt(rowY, rect.top()), r1 = indexAt(rowY, rect.bottom());
        const bool inside = c0 == c1 && r0 == r1
                            && rect == QRect(colX[c0], rowY[r0], colW[c0] - lines, rowH[r0] - lines);
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c) {
                char &part = wanted[r * spanCols + c];
                part = qMax(part, char(inside ? Inside : Whole));
            }
    }

    QPainter painter(viewport());
    painter.setFont(font());
    const bool active = isActiveWindow();
    const QPalette::ColorGroup group = active ? QPalette::Active : QPalette::Inactive;
    const QColor textColor = palette().color(group, QPalette::Text);
    const QColor tinted = over(palette().color(group, QPalette::Base), bodyTint());
    const int lineHeight = fontMetrics().height();
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QColor gridColor = QColor::fromRgba(QRgb(style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this)));
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;

    // The painter is clipped to the region: a fill across the whole area touches only the
    // cells asked for. So the crosshair's row and column take one fill each, and the grid
    // lines one per row and per column, drawn last, over the cells that paint theirs.
    const QRect area(colX.first(), rowY.first(), colX.last() + colW.last() - colX.first(),
                     rowY.last() + rowH.last() - rowY.first());
    if (m_hotRow - 1 >= firstRow && m_hotRow - 1 <= lastRow)
        painter.fillRect(QRect(area.left(), rowY[m_hotRow - 1 - firstRow], area.width(), rowH[m_hotRow - 1 - firstRow] - lines), tinted);
    if (m_hotCol - 1 >= firstCol && m_hotCol - 1 <= lastCol)
        painter.fillRect(QRect(colX[m_hotCol - 1 - firstCol], area.top(), colW[m_hotCol - 1 - firstCol] - lines, area.height()), tinted);
    // The extent of the cells that paint their lines, per row and per column of the area.
    QVector<QPair<int, int>> rowLine(lastRow - firstRow + 1, {INT_MAX, INT_MIN});
    QVector<QPair<int, int>> colLine(spanCols, {INT_MAX, INT_MIN});
    const bool anyMarked = m_model->hasMarks();

    for (int r = firstRow; r <= lastRow; ++r) {
        const int y = rowY[r - firstRow], h = rowH[r - firstRow];
        for (int c = firstCol; c <= lastCol; ++c) {
            const char part = wanted[(r - firstRow) * spanCols + (c - firstCol)];
            if (part == None)
                continue;
            const int x = colX[c - firstCol], w = colW[c - firstCol];
            const QRect cell(x, y, w - lines, h - lines); // a grid line takes the last pixel
            const bool selected = m_model->isSelected(c + 1, r + 1);
            if (selected)
                painter.fillRect(cell, QColor(Qt::darkBlue));
            else if (anyMarked && m_model->isMarked(c + 1, r + 1))
                paintMark(painter, cell);
            const QString text = m_model->text(c + 1, r + 1);
            if (!text.isEmpty()) {
                // Text left and centred vertically between the style's margins; the cut text
                // fits the width, only a row lower than a line needs a clip.
                const QRect box = cell.adjusted(margin, 0, -margin, 0);
                painter.setPen(selected ? QColor(Qt::white) : textColor);
                const bool clip = lineHeight > box.height();
                if (clip) {
                    painter.save();
                    painter.setClipRect(box, Qt::IntersectClip);
                }
                painter.drawStaticText(QPointF(box.left(), box.top() + (box.height() - lineHeight) / 2),
                                       cellText(text, box.width()));
                if (clip)
                    painter.restore();
            }
            if (part == Whole && lines) {
                auto &across = rowLine[r - firstRow];
                across = {qMin(across.first, x), qMax(across.second, x + w)};
                auto &down = colLine[c - firstCol];
                down = {qMin(down.first, y), qMax(down.second, y + h)};
            }
            if (m_keyFrameVisible && hasFocus() && c + 1 == m_keyCol && r + 1 == m_keyRow) {
                painter.save();
                painter.setPen(QPen(palette().color(QPalette::Highlight), 2, Qt::DashLine));
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(cell.adjusted(2, 2, -3, -3));
                painter.restore();
            }
        }
    }
    for (int r = 0; r < rowLine.size(); ++r) {
        if (rowLine[r].first < rowLine[r].second)
            painter.fillRect(QRect(rowLine[r].first, rowY[r] + rowH[r] - 1, rowLine[r].second - rowLine[r].first, 1), gridColor);
    }
    for (int c = 0; c < colLine.size(); ++c) {
        if (colLine[c].first < colLine[c].second)
            painter.fillRect(QRect(colX[c] + colW[c] - 1, colLine[c].first, 1, colLine[c].second - colLine[c].first), gridColor);
    }
}

// A marked cell: amber, framed in dark orange, so that it stands out in grey too.
void StringGrid::paintMark(QPainter &painter, const QRect &cell)
{
    painter.fillRect(cell, QColor(0xff, 0xd5, 0x4f));
    painter.fillRect(cell.adjusted(1, 1, -1, -1), QColor(0xe6, 0x51, 0x00));
    painter.fillRect(cell.adjusted(4, 4, -4, -4), QColor(0xff, 0xd5, 0x4f));
}

void StringGrid::setMarks(const QHash<QPoint, QString> &marks) { m_model->setMarks(marks); }
void StringGrid::setHeadingMarks(const QHash<int, HeadingMark> &marks) { m_model->setHeadingMarks(marks); }
bool StringGrid::hasHeadingMark(int col) const { return m_model->hasHeadingMark(col); }
StringGrid::HeadingMark StringGrid::headingMark(int col) const { return m_model->headingMark(col); }
QString StringGrid::markText(int col, int row) const { return m_model->markText(col, row); }
bool StringGrid::isMarked(int col, int row) const { return m_model->isMarked(col, row); }

bool StringGrid::MouseToCell(const QPoint &pos, int &col, int &row) const
{
    // pos is in this widget's coordinates: headers and body alike.
    const QPoint inViewport = viewport()->mapFrom(this, pos);
    const QPoint inHHeader = horizontalHeader()->mapFrom(this, pos);
    const QPoint inVHeader = verticalHeader()->mapFrom(this, pos);
    const bool overHHeader = horizontalHeader()->rect().contains(inHHeader);
    const bool overVHeader = verticalHeader()->rect().contains(inVHeader);
    const bool overBody = viewport()->rect().contains(inViewport);
    if (overBody) {
        const int c = columnAt(inViewport.x());
        const int r = rowAt(inViewport.y());
        if (c < 0 || r < 0)
            return false;
        col = c + 1;
        row = r + 1;
        return true;
    }
    if (overHHeader) {
        const int c = horizontalHeader()->logicalIndexAt(inHHeader.x());
        if (c < 0 || RowCount() < 1)
            return false;
        col = c + 1;
        row = 0;
        return true;
    }
    if (overVHeader) {
        const int r = verticalHeader()->logicalIndexAt(inVHeader.y());
        if (r < 0 || ColCount() < 1)
            return false;
        col = 0;
        row = r + 1;
        return true;
    }
    // The corner above the row headings and left of the column headings.
    if (pos.x() >= frameWidth() && pos.y() >= frameWidth() && inVHeader.x() >= 0
        && inVHeader.x() < verticalHeader()->width() && inHHeader.y() >= 0
        && inHHeader.y() < horizontalHeader()->height() && RowCount() > 0 && ColCount() > 0) {
        col = 0;
        row = 0;
        return true;
    }
    return false;
}

QRect StringGrid::cellRect(int col, int row) const
{
    if (col >= 1 && row >= 1)
        return visualRect(m_model->index(row - 1, col - 1));
    return {};
}

void StringGrid::requestCell(int col, int row)
{
    if (col < 1 || row < 1 || col >= ColCount() || row >= RowCount())
        return;
    bool allow = true;
    if (onSelectCell)
        onSelectCell(col, row, allow);
    if (allow)
        setSelection(QRect(col, row, 1, 1));
}

void StringGrid::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid())
        return;
    // The keyboard goes on from the cell pressed last, its frame hidden until a key moves it.
    m_keyFrameVisible = false;
    moveKeyFrame(index.column() + 1, index.row() + 1);
    requestCell(index.column() + 1, index.row() + 1);
}

void StringGrid::mouseReleaseEvent(QMouseEvent *) {}

// The second press of a double-click arrives as a press of its own before this event: the
// double-click itself asks nothing more.
void StringGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
}

void StringGrid::mouseMoveEvent(QMouseEvent *event)
{
    // Moves arrive from the viewport and from the frame itself; the global position serves both.
    const QPoint p = mapFromGlobal(event->globalPosition().toPoint());
    pointerAt(p);
    emit mouseMoved(event->modifiers(), p.x(), p.y());
}

bool StringGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::PaletteChange && watched->isWidgetType())
        keepLookWhenDisabled(static_cast<QWidget *>(watched));
    if (event->type() == QEvent::EnabledChange && watched->isWidgetType()) {
        // A scroll bar let go in the middle of a drag shows it: that one repaints.
        auto *slider = qobject_cast<QAbstractSlider *>(watched);
        if (!slider || !slider->isSliderDown()) {
            const Unpainted held({static_cast<QWidget *>(watched)});
            static_cast<QObject *>(watched)->event(event); // its own handling, without a filter
            return true;
        }
    }
    const bool heading = watched == m_top->viewport() || watched == m_left->viewport();
    if (heading && event->type() == QEvent::MouseMove) {
        auto *me = static_cast<QMouseEvent *>(event);
        const QPoint p = mapFromGlobal(me->globalPosition().toPoint());
        pointerAt(p);
        emit mouseMoved(me->modifiers(), p.x(), p.y());
    } else if (heading && event->type() == QEvent::Leave) {
        setHot(0, 0); // the part entered next sets it again
    }
    return QTableView::eventFilter(watched, event);
}

bool StringGrid::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::Leave)
        setHot(0, 0);
    return QTableView::viewportEvent(event);
}

void StringGrid::setCrosshair(bool on)
{
    if (!on)
        setHot(0, 0);
    m_crosshair = on;
}

void StringGrid::pointerAt(const QPoint &pos)
{
    if (!m_crosshair)
        return;
    int col = 0, row = 0;
    if (!MouseToCell(pos, col, row))
        col = row = 0;
    setHot(col, row);
}

// The body's part of a crosshair: its row and its column across the visible area.
QRegion StringGrid::hotRegion(int col, int row) const
{
    QRegion region;
    const QRect shown = viewport()->rect();
    if (row >= 1)
        region += QRect(shown.left(), rowViewportPosition(row - 1), shown.width(), rowHeight(row - 1));
    if (col >= 1)
        region += QRect(columnViewportPosition(col - 1), shown.top(), columnWidth(col - 1), shown.height());
    return region & shown;
}

void StringGrid::setHot(int col, int row)
{
    // Over a heading only its own row or column; over the corner nothing.
    col = col >= 1 && col < ColCount() ? col : 0;
    row = row >= 1 && row < RowCount() ? row : 0;
    if (col == m_hotCol && row == m_hotRow)
        return;
    // Only the cells whose tint changes: a row that stays tinted is not painted again.
    const QRegion changed = hotRegion(m_hotCol, m_hotRow).xored(hotRegion(col, row));
    m_hotCol = col;
    m_hotRow = row;
    if (!changed.isEmpty())
        viewport()->update(changed);
    m_top->setHot(col - 1);
    m_left->setHot(row - 1);
}

void StringGrid::wheelEvent(QWheelEvent *event)
{
    if (event->angleDelta().y() < 0)
        emit mouseWheelDown();
    else if (event->angleDelta().y() > 0)
        emit mouseWheelUp();
    QTableView::wheelEvent(event);
}

void StringGrid::showCell(int col, int row)
{
    const bool hasCol = col >= 1 && col < ColCount();
    const bool hasRow = row >= 1 && row < RowCount();
    if (!hasCol && !hasRow)
        return;
    // The axis not asked for keeps a column or row that is on screen already.
    const int c = hasCol ? col - 1 : qMax(0, columnAt(0));
    const int r = hasRow ? row - 1 : qMax(0, rowAt(0));
    scrollTo(m_model->index(r, c), QAbstractItemView::EnsureVisible);
}

void StringGrid::moveKeyFrame(int col, int row)
{
    const QRect before = cellRect(m_keyCol, m_keyRow);
    m_keyCol = col;
    m_keyRow = row;
    viewport()->update(before);
    viewport()->update(cellRect(m_keyCol, m_keyRow));
}

// A grid being disabled keeps the keyboard, as a disabled control of the original toolkit
// does: a key typed during a command goes nowhere, rather than to the next control (the tabs,
// a layer box), and no focus moves away and straight back, repainting both on its way.
bool StringGrid::focusNextPrevChild(bool next)
{
    if (!isEnabled() && hasFocus())
        return true;
    return QTableView::focusNextPrevChild(next);
}

// The frame shows only while the grid has the keyboard; besides it, only the style's frame
// around the grid may show the focus: nothing else is repainted.
void StringGrid::focusInEvent(QFocusEvent *event)
{
    {
        const Unpainted held({this, viewport()});
        QTableView::focusInEvent(event);
    }
    focusShown();
}

void StringGrid::focusOutEvent(QFocusEvent *event)
{
    {
        const Unpainted held({this, viewport()});
        QTableView::focusOutEvent(event);
    }
    focusShown();
}

void StringGrid::focusShown()
{
    update(QRegion(rect()).subtracted(QRegion(contentsRect())));
    if (m_keyFrameVisible)
        viewport()->update(cellRect(m_keyCol, m_keyRow));
}

void StringGrid::keyPressEvent(QKeyEvent *event)
{
    // The arrow keys only move the frame; Space asks for the framed cell as a press does.
    int col = m_keyCol, row = m_keyRow;
    switch (event->key()) {
    case Qt::Key_Left: --col; break;
    case Qt::Key_Right: ++col; break;
    case Qt::Key_Up: --row; break;
    case Qt::Key_Down: ++row; break;
    case Qt::Key_Home: col = 1; break;
    case Qt::Key_End: col = ColCount() - 1; break;
    case Qt::Key_Space:
        event->accept();
        if (m_keyFrameVisible)
            requestCell(m_keyCol, m_keyRow);
        return;
    default:
        QTableView::keyPressEvent(event);
        return;
    }
    event->accept();
    if (col < 1 || row < 1 || col >= ColCount() || row >= RowCount())
        return;
    m_keyFrameVisible = true;
    moveKeyFrame(col, row);
    scrollTo(m_model->index(row - 1, col - 1));
}
