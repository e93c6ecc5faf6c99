// The crosshair's cost: a pointer move from one cell of the 72 x 72 grid to the next one
// down and to the right (its row and its column both change) up to the repainted window,
// with the crosshair, against the same moves without it (the channel information box is
// filled and repainted either way).

#include "Bench.h"

#include "console/Main.h"
#include "tests/support/TempProgramFolder.h"
#include "ui/Messages.h"
#include "ui/StringGrid.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QTest>

namespace bench {

namespace {

// The area of every paint a widget receives.
class PaintArea : public QObject
{
public:
    explicit PaintArea(QWidget *widget) : QObject(widget) { widget->installEventFilter(this); }
    qint64 pixels = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            for (const QRect &r : static_cast<QPaintEvent *>(event)->region())
                pixels += qint64(r.width()) * r.height();
        }
        return false;
    }
};

void moveTo(StringGrid *grid, int col, int row)
{
    const QPoint at = grid->cellRect(col, row).center();
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(grid->viewport()->mapToGlobal(at)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(grid->viewport(), &move);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest); // the repaint, now
}

// The two kinds of move apart, so that a profiler can count each (callgrind --toggle-collect);
// not merged by the compiler, since each is counted.
int movesWith = 0, movesWithout = 0;
[[gnu::noinline]] void moveWithCrosshair(StringGrid *grid, int col, int row)
{
    ++movesWith;
    moveTo(grid, col, row);
}
[[gnu::noinline]] void moveWithoutCrosshair(StringGrid *grid, int col, int row)
{
    ++movesWithout;
    moveTo(grid, col, row);
}

} // namespace

double crosshairMoveRatio()
{
    const std::string figure = "crosshair_move_ratio";
    const int size = 72;
    testsupport::TempProgramFolder dir;
    QStringList descs;
    for (int k = 1; k <= 2 * size; ++k)
        descs << QString::fromUtf8("通道%1").arg(k);
    dir.addMatrix(QStringLiteral("M72"), QStringLiteral("DVI"), size, size, false, QString::fromUtf8("离线模式"), {}, {},
                  {}, descs);
    Messages::setTestMode(true);
    TForm1 form(dir.appDirectory());
    form.show(); // maximised
    if (!QTest::qWaitForWindowExposed(&form) || form.StringGrid1->RowCount() != size + 1) {
        note(figure, "the 72 x 72 matrix did not load");
        return -1;
    }
    StringGrid *grid = form.StringGrid1;
    // Every output routed, so that the tinted cells carry labels too.
    for (int o = 1; o <= size; ++o) {
        bool allow = false;
        form.StringGrid1SelectCell(o, (o * 7) % size + 1, allow);
    }
    grid->scrollToTop();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    const int cols = grid->columnAt(grid->viewport()->width() - 1); // whole cells on screen
    const int rows = grid->rowAt(grid->viewport()->height() - 1);
    const int steps = qMin(cols, rows) - 1;
    if (steps < 10) {
        note(figure, "too few cells on screen");
        return -1;
    }
    PaintArea area(grid->viewport());

    const int rounds = 20;
    std::vector<double> with, without;
    qint64 pixelsWith = 0;
    int timedWith = 0;
    for (int round = 0; round < rounds; ++round) {
        for (const bool on : {true, false}) {
            grid->setCrosshair(on);
            moveTo(grid, 1, 1);
            const qint64 before = area.pixels;
            for (int k = 2; k <= steps; ++k) {
                const double t0 = wallSeconds();
                (on ? moveWithCrosshair : moveWithoutCrosshair)(grid, k, k);
                const double t = wallSeconds() - t0;
                if (round > 0)
                    (on ? with : without).push_back(t);
            }
            if (on && round > 0) {
                pixelsWith += area.pixels - before;
                timedWith += steps - 1;
            }
        }
    }
    if (grid->crosshairCol() != 0 || grid->crosshairRow() != 0 || form.Memo1 == nullptr) {
        note(figure, "the crosshair did not follow");
        return -1;
    }
    const double w = median(with), o = median(without);
    const double cellsPerMove = double(pixelsWith) / timedWith / (40.0 * 40.0);
    note(figure, std::to_string(with.size()) + " moves to the next cell down and right on the 72 x 72 grid ("
                     + std::to_string(cols) + " x " + std::to_string(rows)
                     + " cells on screen, maximised), each up to the repainted window: with the crosshair "
                     + micros(w) + ", repainting " + std::to_string(int(cellsPerMove + 0.5))
                     + " cells' worth of the grid per move; without " + micros(o) + " (medians, alternating blocks)");
    return w / o;
}

} // namespace bench
