// Figures of the routing grid with its painting included: a full status refresh of a 72 x 72
// matrix up to the repainted grid, next to a raw round trip of the same bytes; and writing and
// painting every cell of our string grid, next to the item view a Qt user would pick.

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

const int kSize = 72;


// Counts the paints a widget receives.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget *widget) : QObject(widget) { widget->installEventFilter(this); }
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        paints += event->type() == QEvent::Paint ? 1 : 0;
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
    static const std::array<QString, 8> all = [] {
        std::array<QString, 8> l;
        for (int v = 0; v < 8; ++v)
            l[v] = QString::fromStdString(core::CellLabel(core::LayerMask(v), core::LabelSet::Redraw));
        return l;
    }();
    return all;
}

} // namespace

// The timed part of a refresh: "更新状态" up to the repainted grid (a function of its own so
// that a profiler can be pointed at it). Returns the seconds of the repaint alone.
double timedRefresh(TForm1 &form)
{
    form.DelegateButton2Click(form.Button2, false);
    const double t0 = wallSeconds();
    paintPending();
    return wallSeconds() - t0;
}

double refresh72PaintRatio()
{
    const std::string figure = "refresh_72_paint_ratio";
    testsupport::TempProgramFolder dir;
    QDir().mkpath(dir.appDirectory() + QStringLiteral("ports"));
    const QString ptyLink = dir.appDirectory() + QStringLiteral("ports/COM1");
    if (!writeCatalogue(dir, Catalogue{}, figure))
        return -1;
    SimulatorThread sim(routedMatrix(kSize, ptyLink));
    if (!sim.begin())
        return -1;

    Messages::setTestMode(true);
    Messages::clearRecords();
    TForm1 form(dir.appDirectory());
    form.Link->setCommTimeout(1000);
    form.show(); // maximised; loads the matrix: "test", "I", "00#"
    if (!QTest::qWaitForWindowExposed(&form) || form.StringGrid1->RowCount() != kSize + 1
        || form.StringGrid1->Cells(1, 1) != QStringLiteral(" V")) {
        note(figure, "the 72 x 72 matrix did not load");
        return -1;
    }
    QWidget *viewport = form.StringGrid1->viewport();
    PaintCounter counter(viewport);
    const QString expected = form.StringGrid1->Cells(kSize, kSize);
    const QString ok = QString::fromUtf8("更新状态成功!");
    const int visibleCols = form.StringGrid1->columnAt(viewport->width() - 1) + 1;
    const int visibleRows = form.StringGrid1->rowAt(viewport->height() - 1) + 1;

    // One pty cannot have two readers: blocks of each in turn, the window's port closed while
    // the raw client has the line. Back to back within a block, nothing paused.
    const int rounds = 6, perRound = 40, warmUp = 5;
    std::vector<double> refresh, repaint, raw;
    int failures = 0;
    for (int round = 0; round < rounds; ++round) {
        form.Link->MSComm1()->setPortOpen(false);
        {
            RawSerial line(ptyLink.toStdString());
            if (!line.isOpen())
                return -1;
            for (int i = 0; i < warmUp + perRound; ++i) {
                const double t0 = wallSeconds();
                failures += line.exchange("00#", "I", 1000) ? 0 : 1;
                if (i >= warmUp)
                    raw.push_back(wallSeconds() - t0);
            }
        }
        form.Link->MSComm1()->setPortOpen(true);
        for (int i = 0; i < warmUp + perRound; ++i) {
            staleGrid(form, kSize);
            Messages::clearRecords();
            const int paintsBefore = counter.paints;
            const double t0 = wallSeconds();
            const double painted = timedRefresh(form);
            const double t = wallSeconds() - t0;
            const bool good = Messages::texts() == QStringList{ok} && form.StringGrid1->Cells(kSize, kSize) == expected
                              && form.StringGrid1->Cells(1, 1) == QStringLiteral(" V") && counter.paints > paintsBefore;
            failures += good ? 0 : 1;
            if (i >= warmUp) {
                refresh.push_back(t);
                repaint.push_back(painted);
            }
        }
    }
    form.Link->closeLinks();
    if (failures) {
        note(figure, std::to_string(failures) + " exchanges or refreshes failed");
        return -1;
    }
    const double f = median(refresh), r = median(raw);
    note(figure, std::to_string(refresh.size()) + " refreshes after every route moved, each up to the repainted grid ("
                     + std::to_string(visibleCols) + " x " + std::to_string(visibleRows)
                     + " cells visible in the maximised window on a " + std::to_string(form.screen()->size().width())
                     + " x " + std::to_string(form.screen()->size().height()) + " screen) " + micros(f)
                     + " (of which the repaint " + micros(median(repaint)) + "), "
                     + std::to_string(raw.size()) + " raw blocking \"00#\" round trips " + micros(r)
                     + " (medians, alternating blocks, back to back); simulator in a thread of its own");
    return f / r;
}

double gridVsItemViewRatio()
{
    const std::string figure = "grid_vs_itemview_ratio";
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
    for (int k = 1; k < cells; ++k) {
        grid.setCells(k, 0, QString::number(k));
        grid.setCells(0, k, QString::number(k));
    }
    grid.resize(windowSize);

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
    if (gridPaints.paints < warmUp + runs || tablePaints.paints < warmUp + runs
        || grid.Cells(kSize, kSize) != table.item(kSize - 1, kSize - 1)->text()) {
        note(figure, "a view was not painted or not written");
        return -1;
    }
    const double o = median(ours), t = median(theirs);
    note(figure, std::to_string(runs) + " writes of all 5184 cells with a full repaint, every cell on screen, alternating; "
                     "StringGrid " + micros(o) + ", QTableWidget (one item per cell, setText) " + micros(t) + " (medians)");
    return o / t;
}

} // namespace bench
