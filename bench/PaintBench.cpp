// Writing and painting every cell of our string grid, next to the item view a Qt user would
// pick.

#include "Bench.h"
#include "BenchFolder.h"
#include "RawIo.h"

#include "console/Main.h"
#include "core/CrosspointTable.h"
#include "link/MSComm.h"
#include "ui/Messages.h"
#include "ui/StringGrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTest>

#include <array>
#include <cstdio>

namespace bench {

namespace {

// The grid and table each hold 72 x 72 data cells; the grid adds row 0 and column 0 as its own
// headers.
const int kSize = 72;


// Counts the paints a widget receives.
class PaintCounter : public QObject
{
public:
    // Parenting the counter to the widget ties its lifetime to the widget.
    explicit PaintCounter(QWidget *widget) : QObject(widget) { widget->installEventFilter(this); }
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        paints += event->type() == QEvent::Paint ? 1 : 0;
        // Returning false lets every paint through; the filter only counts.
        return false;
    }
};

// Paints every cell the view shows, and what else waits for its repaint.
void paintAll(QWidget *viewport)
{
    viewport->repaint();
    paintPending();
}

// The labels of the 8 layer sets, as the grid shows them.
const std::array<QString, 8> &labels()
{
    // The eight labels are built once, on the first call, and then shared by every write.
    static const std::array<QString, 8> all = [] {
        std::array<QString, 8> l;
        for (int v = 0; v < 8; ++v)
            l[v] = QString::fromStdString(core::CellLabel(core::LayerMask(v), core::LabelSet::Redraw));
        return l;
    }();
    return all;
}

} // namespace

double gridVsItemViewRatio()
{
    const std::string figure = "grid_vs_itemview_ratio";
    // With a header row and column there are 73 cells per side at 40 px each, so each window is 73
    // × 40 + 60 = 2980 px square.
    const int cells = kSize + 1, side = 40;
    QFont font = QApplication::font();
    font.setBold(true);
    font.setPointSize(12);
    const QSize windowSize(cells * side + 60, cells * side + 60); // every cell on screen

    StringGrid grid;
    grid.setFont(font);
    grid.setRowCount(cells);
    grid.setColCount(cells);
    grid.setDefaultColWidth(side);
    grid.setDefaultRowHeight(side);
    // Row 0 and column 0 of the grid carry the numbers 1 to 72 as headers.
    for (int k = 1; k < cells; ++k) {
        grid.setCells(k, 0, QString::number(k));
        grid.setCells(0, k, QString::number(k));
    }
    grid.resize(windowSize);

    // The table uses its own header views, sized to match the grid's header row and column, so its
    // items map to grid cells shifted by one.
    QTableWidget table(kSize, kSize);
    table.setFont(font);
    table.horizontalHeader()->setDefaultSectionSize(side);
    table.verticalHeader()->setDefaultSectionSize(side);
    table.horizontalHeader()->setFixedHeight(side);
    table.verticalHeader()->setFixedWidth(side);
    table.setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int r = 0; r < kSize; ++r)
        for (int c = 0; c < kSize; ++c)
            table.setItem(r, c, new QTableWidgetItem);
    table.resize(windowSize);

    grid.show();
    table.show();
    if (!QTest::qWaitForWindowExposed(&grid) || !QTest::qWaitForWindowExposed(&table))
        return -1;
    // Each viewport must be at least 72 × 40 = 2880 px in both directions; otherwise some cells
    // would go unpainted and the two timings would cover different work.
    if (grid.viewport()->width() < kSize * side || grid.viewport()->height() < kSize * side
        || table.viewport()->width() < kSize * side || table.viewport()->height() < kSize * side) {
        note(figure, "the views do not show every cell");
        return -1;
    }
    PaintCounter gridPaints(grid.viewport()), tablePaints(table.viewport());

    // Every cell changes in every write: two label sets that differ in each cell.
    const auto label = [](int c, int r, int turn) { return labels()[(c + r + turn) % 8]; };
    const int warmUp = 3, runs = 30;
    std::vector<double> ours, theirs;
    for (int i = 0; i < warmUp + runs; ++i) {
        for (int k = 0; k < 2; ++k) {
            // Like the link figures, the two views swap which goes first on every iteration.
            const bool ourTurn = (i + k) % 2 == 0;
            const double t0 = wallSeconds();
            if (ourTurn) {
                const StringGrid::Batch batch(&grid);
                for (int r = 1; r < cells; ++r)
                    for (int c = 1; c < cells; ++c)
                        grid.setCells(c, r, label(c, r, i));
                paintAll(grid.viewport());
            } else {
                for (int r = 0; r < kSize; ++r)
                    for (int c = 0; c < kSize; ++c)
                        table.item(r, c)->setText(label(c + 1, r + 1, i));
                paintAll(table.viewport());
            }
            if (i >= warmUp)
                (ourTurn ? ours : theirs).push_back(wallSeconds() - t0);
        }
    }
    // Each viewport must be painted at least once per iteration (33 times). The last cell must
    // also match, since both views wrote label(72, 72, 32) in the final iteration.
    if (gridPaints.paints < warmUp + runs || tablePaints.paints < warmUp + runs
        || grid.Cells(kSize, kSize) != table.item(kSize - 1, kSize - 1)->text()) {
        note(figure, "a view was not painted or not written");
        return -1;
    }
    const double o = median(ours), t = median(theirs);
    note(figure, std::to_string(runs) + " writes of all 5184 cells with a full repaint, every cell on screen, alternating; "
                     "StringGrid " + micros(o) + ", QTableWidget (one item per cell, setText) " + micros(t) + " (medians)");
    // A value above 1 means StringGrid took longer than QTableWidget.
    return o / t;
}

} // namespace bench
