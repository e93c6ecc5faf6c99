// Figures at the real line speed: the simulator carries every byte at the pace of a 9600-baud
// 8N1 line (1.04 ms a byte, each way), and the console's grid click and "更新状态" on the
// 72 x 72 matrix are timed against a plain blocking client exchanging the same bytes over the
// same paced line: what the line itself allows.

#include "Bench.h"
#include "BenchFolder.h"
#include "RawIo.h"

#include "console/Main.h"
#include "link/MSComm.h"
#include "simulator/MatrixSimulator.h"
#include "ui/Messages.h"
#include "ui/StringGrid.h"

#include <QCheckBox>
#include <QDir>
#include <QPushButton>
#include <QTest>

#include <functional>

namespace bench {

namespace {

const int kSize = 72;
const int kBaud = 9600;

// The line's own time for so many bytes, both ways together.
double lineSeconds(int bytes)
{
    return double(bytes) * 10 / kBaud;
}

// The console over a pty to the routed 72 x 72 matrix, its line paced; loaded and painted.
struct PacedConsole
{
    std::string figure;
    testsupport::TempProgramFolder dir;
    QString ptyLink;
    std::unique_ptr<SimulatorThread> sim;
    std::unique_ptr<TForm1> form;

    explicit PacedConsole(std::string name) : figure(std::move(name)) {}

    bool start()
    {
        QDir().mkpath(dir.appDirectory() + QStringLiteral("ports"));
        ptyLink = dir.appDirectory() + QStringLiteral("ports/COM1");
        if (!writeCatalogue(dir, Catalogue{}, figure))
            return false;
        const SimulatorThread::Setup routed = routedMatrix(kSize, ptyLink);
        sim = std::make_unique<SimulatorThread>([routed](sim::MatrixSimulator &s) {
            s.setBaud(kBaud);
            return routed(s);
        });
        if (!sim->begin())
            return false;
        Messages::setTestMode(true);
        Messages::clearRecords();
        form = std::make_unique<TForm1>(dir.appDirectory());
        form->Link->setCommTimeout(1000);
        form->show(); // maximised; loads the matrix: "test", "I", "00#" at 9600 baud
        if (!QTest::qWaitForWindowExposed(form.get()) || form->StringGrid1->RowCount() != kSize + 1
            || form->StringGrid1->Cells(1, 1) != QStringLiteral(" V")) {
            note(figure, "the 72 x 72 matrix did not load");
            return false;
        }
        return true;
    }

    // The window's port closed while a raw client has the line (one pty, one reader).
    void lendLine(bool lend) { form->Link->MSComm1()->setPortOpen(!lend); }

    ~PacedConsole()
    {
        if (form)
            form->Link->closeLinks();
    }

    // What a timed run of the console gives: the time, the part of it spent on the repaint
    // after the work, and whether the outcome was right.
    struct Run
    {
        double seconds = 0, repaint = 0;
        bool good = false;
    };

    // Blocks of raw exchanges and of the console's own, in turn (one pty, one reader), the
    // first warmUp of each block not counted. False when the line could not be opened.
    bool alternate(int rounds, int perRound, int warmUp, const std::function<bool(RawSerial &, int)> &raw,
                   const std::function<Run(int)> &own)
    {
        for (int round = 0; round < rounds; ++round) {
            lendLine(true);
            {
                RawSerial line(ptyLink.toStdString());
                if (!line.isOpen())
                    return false;
                for (int i = 0; i < warmUp + perRound; ++i) {
                    const double t0 = wallSeconds();
                    failures += raw(line, i) ? 0 : 1;
                    if (i >= warmUp)
                        rawTimes.push_back(wallSeconds() - t0);
                }
            }
            lendLine(false);
            for (int i = 0; i < warmUp + perRound; ++i) {
                const Run run = own(i);
                failures += run.good ? 0 : 1;
                if (i >= warmUp) {
                    times.push_back(run.seconds);
                    works.push_back(run.seconds - run.repaint);
                    repaints.push_back(run.repaint);
                }
            }
        }
        return true;
    }

    std::vector<double> rawTimes, times, works, repaints; // works: the times without the repaint
    int failures = 0;
};

} // namespace

double route9600Ratio()
{
    const std::string figure = "route_9600_ratio";
    PacedConsole c(figure);
    if (!c.start())
        return -1;
    TForm1 &form = *c.form;
    // Video alone: one command and its echo, five bytes each way.
    if (form.CheckBox4->isChecked())
        QTest::keyClick(form.CheckBox4, Qt::Key_Space);
    if (form.CheckBox1->isChecked())
        QTest::keyClick(form.CheckBox1, Qt::Key_Space);
    if (form.ActiveLayers != core::LayerVideo) {
        note(figure, "the video layer alone could not be ticked");
        return -1;
    }
    // Output 3, input 12: routed on no layer. A click connects it ("0312V", echo "V0312"), the
    // next click clears it again ("0312v", echo "v0312").
    const int output = 3, input = 12;
    StringGrid *grid = form.StringGrid1;
    grid->scrollTo(grid->model()->index(input - 1, output - 1));
    paintPending();
    const QPoint at = grid->cellRect(output, input).center();

    const bool lineOpened = c.alternate(
        4, 40, 4,
        [](RawSerial &line, int i) {
            const bool connect = i % 2 == 0;
            return line.exchange(connect ? "0312V" : "0312v", connect ? "V0312" : "v0312", 1000);
        },
        [&](int) {
            const bool connect = grid->Cells(output, input).isEmpty();
            Messages::clearRecords();
            PacedConsole::Run run;
            const double t0 = wallSeconds();
            QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, at); // the click's work runs here
            const double exchanged = wallSeconds();
            QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, at);
            paintPending();
            run.seconds = wallSeconds() - t0;
            run.repaint = wallSeconds() - exchanged;
            run.good = Messages::texts().isEmpty()
                       && grid->Cells(output, input) == (connect ? QStringLiteral(" V") : QString());
            return run;
        });
    if (!lineOpened)
        return -1;
    if (c.failures) {
        note(figure, std::to_string(c.failures) + " exchanges or clicks failed");
        return -1;
    }
    const double l = median(c.times), r = median(c.rawTimes);
    note(figure, std::to_string(c.times.size()) + " grid clicks (connect and clear in turn, video alone) up to the "
                     "painted cell " + millis(l) + " (the press, up to the echo handled, " + millis(median(c.works))
                     + "; the repaint of the grid after it " + millis(median(c.repaints)) + "), " + std::to_string(c.rawTimes.size())
                     + " raw blocking exchanges of the same bytes " + millis(r)
                     + " (medians, alternating blocks); the line's own time for 5 bytes out and 5 back at "
                     + std::to_string(kBaud) + " baud " + millis(lineSeconds(10))
                     + "; simulator in a thread of its own");
    return l / r;
}

double refresh72At9600Ratio()
{
    const std::string figure = "refresh_72_9600_ratio";
    PacedConsole c(figure);
    if (!c.start())
        return -1;
    TForm1 &form = *c.form;
    const QString expected = form.StringGrid1->Cells(kSize, kSize);
    const QString ok = QString::fromUtf8("更新状态成功!");
    sim::MatrixSimulator shape; // the reply's length depends on the shape alone
    shape.setSize(kSize, kSize);
    const int replyBytes = int(shape.statusReply().size());

    const bool lineOpened = c.alternate(
        3, 4, 1, [](RawSerial &line, int) { return line.exchange("00#", "I", 3000); },
        [&](int) {
            staleGrid(form, kSize); // every route moved: the refresh redraws the most it can
            Messages::clearRecords();
            PacedConsole::Run run;
            const double t0 = wallSeconds();
            QTest::mouseClick(form.Button2, Qt::LeftButton); // the refresh runs on the release
            const double refreshed = wallSeconds();
            paintPending();
            run.seconds = wallSeconds() - t0;
            run.repaint = wallSeconds() - refreshed;
            run.good = Messages::texts() == QStringList{ok} && form.StringGrid1->Cells(kSize, kSize) == expected
                       && form.StringGrid1->Cells(1, 1) == QStringLiteral(" V");
            return run;
        });
    if (!lineOpened)
        return -1;
    if (c.failures) {
        note(figure, std::to_string(c.failures) + " exchanges or refreshes failed");
        return -1;
    }
    const double f = median(c.times), r = median(c.rawTimes);
    note(figure, std::to_string(c.times.size()) + " presses of \"更新状态\" after every route moved, each up to the "
                     "repainted grid, " + millis(f) + " (of which the repaint after the refresh " + millis(median(c.repaints))
                     + "), " + std::to_string(c.rawTimes.size()) + " raw blocking \"00#\" round trips " + millis(r)
                     + " (medians, alternating blocks); the line's own time for 3 bytes out and "
                     + std::to_string(replyBytes) + " back at " + std::to_string(kBaud) + " baud "
                     + millis(lineSeconds(3 + replyBytes)) + "; simulator in a thread of its own");
    return f / r;
}

} // namespace bench
