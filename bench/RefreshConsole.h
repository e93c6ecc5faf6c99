#pragma once

#include "bench/SimulatorThread.h"
#include "tests/support/TempProgramFolder.h"

#include <memory>
#include <string>
#include <vector>

class TForm1;

namespace bench {

// The matrix of the preset figures: 16 x 16, 8 presets stored and described.
constexpr int PresetMatrixSize = 16;

// A console of the preset figures: the real main window over its program folder, its first
// matrix on a pty of a simulator of its own. The folder's tables are SQLite files or a schema
// on the bench's throwaway PostgreSQL server (over its Unix socket).
struct RefreshConsole
{
    explicit RefreshConsole(testsupport::Engine engine = testsupport::Engine::SQLite) : dir(engine) {}

    testsupport::TempProgramFolder dir;
    std::unique_ptr<SimulatorThread> sim;
    std::unique_ptr<TForm1> form;

    // Writes a catalogue of `matrices` matrices (or none when 0: the tables are there already)
    // and shows the window; true once it has loaded its matrix with the described presets.
    bool start(int matrices, const std::string &figure);
    // "更新状态" as its delegate runs it; true when it succeeded.
    bool refresh();
    // The same as the matrix's "update" starts it, the tabs held meanwhile (so a change of the
    // tables waits for its end); true when it succeeded (it shows nothing then).
    bool updateFromMatrix();
};

// Refreshes of two consoles in turns, `runs` each after a few not kept; their times go to
// firstTimes and secondTimes. Returns how many failed. Both links are closed after.
int alternateRefreshes(RefreshConsole &first, RefreshConsole &second, int runs, std::vector<double> &firstTimes,
                       std::vector<double> &secondTimes);

} // namespace bench
