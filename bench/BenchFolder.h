#pragma once

#include "bench/SimulatorThread.h"
#include "tests/support/TempProgramFolder.h"

#include <QString>

class TForm1;
namespace core {
class CrosspointTable;
}

// Program folders for the figures that run the real console: a catalogue whose first matrix
// (by name) is the one loaded, the rows of every matrix as the matrix editor adds them, the
// user the bench logs in with, and the stored time-out.
namespace bench {

struct Catalogue
{
    int matrices = 1;       // "M001" (the loaded one, on COM1), then offline ones
    int size = 72;          // inputs and outputs of the loaded matrix
    bool described = true;  // every channel of the loaded matrix described (2 x size rows)
    int describedPresets = 8; // presets 1..n of the loaded matrix described
};

extern const char *const BenchUser;
extern const char *const BenchPassword;

// A VCA matrix of size x size with audio, every output routed on all three layers (each layer
// from an input of its own), presets 1..storedPresets stored, on a pty linked at ptyLink.
SimulatorThread::Setup routedMatrix(int size, const QString &ptyLink, int storedPresets = 0);

// Writes the tables into dir; false (with a note) when a table could not be written.
bool writeCatalogue(testsupport::TempProgramFolder &dir, const Catalogue &catalogue, const std::string &figure);

// Paints now what a window has asked to repaint, rather than on its next turn of the event
// loop, and returns when the paint is done.
void paintPending();

// The routing of the routedMatrix with every route moved: each layer of every output one input
// further on.
core::CrosspointTable movedRoutes(int size);

// The grid of the routedMatrix as it stood before every route moved (each layer of every
// output one input further on), drawn by the window's own redraw and repainted outside the
// timing: a timed refresh then changes every routed cell back, the most it can change.
void staleGrid(TForm1 &form, int size);

} // namespace bench
