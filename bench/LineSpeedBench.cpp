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

    const int rounds = 4, perRound = 40, warmUp = 4;
    std::vector<double> clicks, exchanges, repaints, raw;
    int failures = 0;
    for (int round = 0; round < rounds; ++round) {
        c.lendLine(true);
        {
            RawSerial line(c.ptyLink.toStdString());
            if (!line.isOpen())
                return -1;
            for (int i = 0; i < warmUp + perRound; ++i) {
                const bool connect = i % 2 == 0;
                const double t0 = wallSeconds();
                failures += line.exchange(connect ? "0312V" : "0312v", connect ? "V0312" : "v0312", 1000) ? 0 : 1;
                if (i >= warmUp)
                    raw.push_back(wallSeconds() - t0);
            }
        }
        c.lendLine(false);
        for (int i = 0; i < warmUp + perRound; ++i) {
            const bool connect = grid->Cells(output, input).isEmpty();
            Messages::clearRecords();
            const double t0 = wallSeconds();
            QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, at); // the click's work runs here
            const double exchanged = wallSeconds() - t0;
            QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, at);
            paintPending();
            const double t = wallSeconds() - t0;
            const bool good = Messages::texts().isEmpty()
                              && grid->Cells(output, input) == (connect ? QStringLiteral(" V") : QString());
            failures += good ? 0 : 1;
            if (i >= warmUp) {
                clicks.push_back(t);
                exchanges.push_back(exchanged);
                repaints.push_back(t - exchanged);
            }
        }
    }
    if (failures) {
        note(figure, std::to_string(failures) + " exchanges or clicks failed");
        return -1;
    }
    const double l = median(clicks), r = median(raw);
    note(figure, std::to_string(clicks.size()) + " grid clicks (connect and clear in turn, video alone) up to the "
                     "painted cell " + millis(l) + " (the press, up to the echo handled, " + millis(median(exchanges))
                     + "; the repaint of the grid after it " + millis(median(repaints)) + "), " + std::to_string(raw.size())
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

    const int rounds = 3, perRound = 4, warmUp = 1;
    std::vector<double> refresh, repaints, raw;
    int failures = 0;
    for (int round = 0; round < rounds; ++round) {
        c.lendLine(true);
        {
            RawSerial line(c.ptyLink.toStdString());
            if (!line.isOpen())
                return -1;
            for (int i = 0; i < warmUp + perRound; ++i) {
                const double t0 = wallSeconds();
                failures += line.exchange("00#", "I", 3000) ? 0 : 1;
                if (i >= warmUp)
                    raw.push_back(wallSeconds() - t0);
            }
        }
        c.lendLine(false);
        for (int i = 0; i < warmUp + perRound; ++i) {
            staleGrid(form, kSize); // every route moved: the refresh redraws the most it can
            Messages::clearRecords();
            const double t0 = wallSeconds();
            QTest::mouseClick(form.Button2, Qt::LeftButton); // the refresh runs on the release
            const double done = wallSeconds() - t0;
            paintPending();
            const double t = wallSeconds() - t0;
            const bool good = Messages::texts() == QStringList{ok} && form.StringGrid1->Cells(kSize, kSize) == expected
                              && form.StringGrid1->Cells(1, 1) == QStringLiteral(" V");
            failures += good ? 0 : 1;
            if (i >= warmUp) {
                refresh.push_back(t);
                repaints.push_back(t - done);
            }
        }
    }
    if (failures) {
        note(figure, std::to_string(failures) + " exchanges or refreshes failed");
        return -1;
    }
    const double f = median(refresh), r = median(raw);
    note(figure, std::to_string(refresh.size()) + " presses of \"更新状态\" after every route moved, each up to the "
                     "repainted grid, " + millis(f) + " (of which the repaint after the refresh " + millis(median(repaints))
                     + "), " + std::to_string(raw.size()) + " raw blocking \"00#\" round trips " + millis(r)
                     + " (medians, alternating blocks); the line's own time for 3 bytes out and "
                     + std::to_string(replyBytes) + " back at " + std::to_string(kBaud) + " baud "
                     + millis(lineSeconds(3 + replyBytes)) + "; simulator in a thread of its own");
    return f / r;
}

} // namespace bench
