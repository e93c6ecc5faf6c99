// "更新状态" on the 72 x 72 matrix up to the repainted grid, in the maximised window, timed in
// one session against two yardsticks: a raw round trip of the same bytes on the same pty
// (refresh_72_paint_ratio), and the floor of the machine (refresh_72_floor_ratio): that round
// trip plus a bare widget of ours, in a window of the same size, repainting the same
// rectangles with the same labels, drawn as simply as Qt allows.

#include "Bench.h"
#include "BenchFolder.h"
#include "RawIo.h"

#include "console/Main.h"
#include "link/MSComm.h"
#include "ui/Messages.h"
#include "ui/StringGrid.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPaintEvent>
#include <QPushButton>
#include <QScreen>
#include <QStaticText>
#include <QStyle>
#include <QTest>

#include <optional>
#include <vector>

namespace bench {

namespace {

const int kSize = 72;

// The region of the paints a widget receives while it records.
class PaintRecorder : public QObject
{
public:
    explicit PaintRecorder(QWidget *widget) : QObject(widget) { widget->installEventFilter(this); }
    bool recording = false;
    int paints = 0;
    QRegion region;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
            if (recording)
                region += static_cast<QPaintEvent *>(event)->region();
        }
        return false;
    }
};

// The floor's widget: the cells a refresh repaints, each filled and labelled with one call
// apiece, the labels laid out once beforehand, nothing else.
class BareCells : public QWidget
{
public:
    struct Cell
    {
        QRect rect;
        QString label;
    };
    BareCells(const std::vector<Cell> &cells, const QFont &font, int margin, QWidget *parent) : QWidget(parent)
    {
        setFont(font);
        setAttribute(Qt::WA_OpaquePaintEvent);
        const int lineHeight = QFontMetrics(font).height();
        for (const Cell &c : cells) {
            QStaticText text(c.label);
            text.setTextFormat(Qt::PlainText);
            text.prepare(QTransform(), font);
            m_cells.push_back({c.rect, QPointF(c.rect.left() + margin, c.rect.top() + (c.rect.height() - lineHeight) / 2), text});
        }
    }
    QRegion region() const
    {
        QRegion r;
        for (const Laid &c : m_cells)
            r += c.rect;
        return r;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        for (const Laid &c : m_cells) {
            painter.fillRect(c.rect, Qt::white);
            painter.drawStaticText(c.at, c.text);
        }
    }

private:
    struct Laid
    {
        QRect rect;
        QPointF at;
        QStaticText text;
    };
    std::vector<Laid> m_cells;
};

// The medians of one session, in seconds; empty when it could not be measured.
struct RefreshSession
{
    double refresh = 0, repaint = 0, raw = 0, floor = 0, floorPaint = 0;
    int visibleCols = 0, visibleRows = 0, cells = 0;
    QSize screen;
};

std::optional<RefreshSession> measureSession(const std::string &figure)
{
    testsupport::TempProgramFolder dir;
    QDir().mkpath(dir.appDirectory() + QStringLiteral("ports"));
    const QString ptyLink = dir.appDirectory() + QStringLiteral("ports/COM1");
    if (!writeCatalogue(dir, Catalogue{}, figure))
        return {};
    SimulatorThread sim(routedMatrix(kSize, ptyLink));
    if (!sim.begin())
        return {};

    Messages::setTestMode(true);
    Messages::clearRecords();
    TForm1 form(dir.appDirectory());
    form.Link->setCommTimeout(1000);
    form.show(); // maximised; loads the matrix: "test", "I", "00#"
    StringGrid *grid = form.StringGrid1;
    if (!QTest::qWaitForWindowExposed(&form) || grid->RowCount() != kSize + 1 || grid->Cells(1, 1) != QStringLiteral(" V")) {
        note(figure, "the 72 x 72 matrix did not load");
        return {};
    }
    QWidget *viewport = grid->viewport();
    PaintRecorder recorder(viewport);
    const QString expected = grid->Cells(kSize, kSize);
    const QString ok = QString::fromUtf8("更新状态成功!");
    RefreshSession s;
    s.visibleCols = grid->columnAt(viewport->width() - 1) + 1;
    s.visibleRows = grid->rowAt(viewport->height() - 1) + 1;
    s.screen = form.screen()->size();

    // What one refresh repaints, and the labels those cells show after it.
    staleGrid(form, kSize);
    recorder.region = QRegion();
    recorder.recording = true;
    timedRefresh(form);
    recorder.recording = false;
    std::vector<BareCells::Cell> cells;
    for (const QRect &rect : recorder.region) {
        const int col = grid->columnAt(rect.center().x()) + 1, row = grid->rowAt(rect.center().y()) + 1;
        cells.push_back({rect, grid->Cells(col, row)});
    }
    s.cells = int(cells.size());

    // The floor's window: as large as the console's, the bare widget where the grid's body is.
    QWidget floorWindow;
    floorWindow.setGeometry(form.geometry());
    auto *bare = new BareCells(cells, grid->font(),
                               grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1, &floorWindow);
    bare->setGeometry(QRect(viewport->mapTo(&form, QPoint(0, 0)), viewport->size()));
    floorWindow.show();
    if (!QTest::qWaitForWindowExposed(&floorWindow))
        return {};
    const QRegion bareRegion = bare->region();

    // One pty cannot have two readers: blocks of each in turn, the window's port closed while
    // the raw client has the line. Back to back within a block, nothing paused; the floor's
    // repaint follows each raw round trip.
    const int rounds = 6, perRound = 40, warmUp = 5;
    std::vector<double> refresh, repaint, raw, floor, floorPaint;
    int failures = 0;
    for (int round = 0; round < rounds; ++round) {
        form.Link->MSComm1()->setPortOpen(false);
        {
            RawSerial line(ptyLink.toStdString());
            if (!line.isOpen())
                return {};
            for (int i = 0; i < warmUp + perRound; ++i) {
                const double t0 = wallSeconds();
                failures += line.exchange("00#", "I", 1000) ? 0 : 1;
                const double t1 = wallSeconds();
                bare->update(bareRegion);
                paintPending();
                const double t2 = wallSeconds();
                if (i >= warmUp) {
                    raw.push_back(t1 - t0);
                    floor.push_back(t2 - t0);
                    floorPaint.push_back(t2 - t1);
                }
            }
        }
        form.Link->MSComm1()->setPortOpen(true);
        for (int i = 0; i < warmUp + perRound; ++i) {
            staleGrid(form, kSize);
            Messages::clearRecords();
            const int paintsBefore = recorder.paints;
            const double t0 = wallSeconds();
            const double painted = timedRefresh(form);
            const double t = wallSeconds() - t0;
            const bool good = Messages::texts() == QStringList{ok} && grid->Cells(kSize, kSize) == expected
                              && grid->Cells(1, 1) == QStringLiteral(" V") && recorder.paints > paintsBefore;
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
        return {};
    }
    s.refresh = median(refresh);
    s.repaint = median(repaint);
    s.raw = median(raw);
    s.floor = median(floor);
    s.floorPaint = median(floorPaint);
    return s;
}

// Both figures come from one session, measured for whichever is asked first.
const std::optional<RefreshSession> &session(const std::string &figure)
{
    static const std::optional<RefreshSession> measured = measureSession(figure);
    return measured;
}

std::string describe(const RefreshSession &s)
{
    return "240 refreshes after every route moved, each up to the repainted grid (" + std::to_string(s.visibleCols)
           + " x " + std::to_string(s.visibleRows) + " cells visible in the maximised window on a "
           + std::to_string(s.screen.width()) + " x " + std::to_string(s.screen.height()) + " screen, "
           + std::to_string(s.cells) + " of them repainted) " + micros(s.refresh) + " (of which the repaint "
           + micros(s.repaint) + ")";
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
    const auto &s = session(figure);
    if (!s)
        return -1;
    note(figure, describe(*s) + ", 240 raw blocking \"00#\" round trips " + micros(s->raw)
                     + " (medians, alternating blocks, back to back); simulator in a thread of its own");
    return s->refresh / s->raw;
}

double refresh72FloorRatio()
{
    const std::string figure = "refresh_72_floor_ratio";
    const auto &s = session(figure);
    if (!s)
        return -1;
    note(figure, describe(*s) + ", against the floor: 240 raw blocking \"00#\" round trips, each followed by a bare "
                     "widget in a window of the same size repainting the same " + std::to_string(s->cells)
                     + " rectangles with the same labels (a fill and a text laid out beforehand each) " + micros(s->floor)
                     + " (of which the repaint " + micros(s->floorPaint) + "; medians, alternating blocks, back to back)");
    return s->refresh / s->floor;
}

} // namespace bench
