/*
 * Drives the real main window for the preset benchmarks. start creates the folder's ports
 * directory and, when asked, a catalogue, starts a simulated 16 x 16 matrix on the folder's COM1
 * pty, then shows the window and checks that it loaded. refresh and updateFromMatrix each clear
 * the recorded messages before acting, then judge success only by what was recorded.
 * alternateRefreshes times two started consoles in interleaved order and closes both links at its
 * end, so it must follow start and be the last use of those links.
 */
#include "bench/RefreshConsole.h"

#include "bench/Bench.h"
#include "bench/BenchFolder.h"
#include "console/Main.h"
#include "ui/Messages.h"
#include "ui/StringGrid.h"

#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace bench {

bool RefreshConsole::start(int matrices, const std::string &figure)
{
    QDir().mkpath(dir.appDirectory() + QStringLiteral("ports"));
    if (matrices > 0) {
        Catalogue c;
        c.matrices = matrices;
        c.size = PresetMatrixSize;
        if (!writeCatalogue(dir, c, figure))
            return false;
    }
    // The simulator is running before the window is shown, because showing it loads the matrix
    // over this pty; the row count is checked right after.
    sim = std::make_unique<SimulatorThread>(routedMatrix(PresetMatrixSize, dir.appDirectory() + QStringLiteral("ports/COM1"), 8));
    if (!sim->begin())
        return false;
    form = std::make_unique<TForm1>(dir.appDirectory());
    form->Link->setCommTimeout(1000);
    form->show();
    // The grid has one header row, hence size + 1; the eighth list entry confirms that the
    // described presets were read.
    return QTest::qWaitForWindowExposed(form.get()) && form->StringGrid1->RowCount() == PresetMatrixSize + 1
           && form->ListBox1->item(7)->text() == QString::fromUtf8("8:场景8");
}

bool RefreshConsole::refresh()
{
    Messages::clearRecords();
    form->DelegateButton2Click(form->Button2, false);
    return Messages::texts() == QStringList{QString::fromUtf8("更新状态成功!")};
}

bool RefreshConsole::updateFromMatrix()
{
    Messages::clearRecords();
    form->deviceUpdate();
    // A successful update shows nothing: no recorded message and an empty status panel 5.
    return Messages::texts().isEmpty() && form->panelText(5).isEmpty();
}

int alternateRefreshes(RefreshConsole &first, RefreshConsole &second, int runs, std::vector<double> &firstTimes,
                       std::vector<double> &secondTimes)
{
    const int warmUp = 10;
    int failures = 0;
    for (int i = 0; i < warmUp + runs; ++i) {
        for (int k = 0; k < 2; ++k) {
            // The order flips every iteration: when i = 0 the first console runs first, when i = 1
            // the second does, so neither one always follows the other.
            const bool firstTurn = (i + k) % 2 == 0;
            RefreshConsole &c = firstTurn ? first : second;
            const double t0 = wallSeconds();
            failures += c.refresh() ? 0 : 1;
            const double t = wallSeconds() - t0;
            // The first ten iterations are warm-up; their times are dropped, but their failures
            // still count.
            if (i >= warmUp)
                (firstTurn ? firstTimes : secondTimes).push_back(t);
        }
    }
    first.form->Link->closeLinks();
    second.form->Link->closeLinks();
    return failures;
}

} // namespace bench
