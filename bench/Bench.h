#pragma once

#include <functional>
#include <string>
#include <vector>

class TForm1;

// sarvelon-bench: one line per figure on stdout, "name value unit"; how each figure was
// measured (run counts, absolute times) goes to stderr.
namespace bench {

struct Measurement
{
    std::string name;
    std::string unit;
    std::function<double()> run; // measures and returns the figure
};

// Every figure, in the order printed. Add a new figure as one more row there.
const std::vector<Measurement> &measurements();

// Helpers shared by the measurements.
double median(std::vector<double> values);
double processCpuSeconds(); // CPU time of the whole process, every thread
double wallSeconds();       // monotonic
void note(const std::string &name, const std::string &text); // to stderr
std::string micros(double seconds); // "12.3 us"
std::string millis(double seconds); // "12.3 ms"

// The figures.
double waitCpuFraction();
double tcpCommandRatio();
double serialCommandRatio();
double redraw72Ratio(); // RedrawBench.cpp
double startupRatio();   // ProcessBench.cpp
double rss72Ratio();
double refresh72FloorRatio(); // RefreshBench.cpp
double refresh72PaintRatio();
double timedRefresh(TForm1 &form);
double gridVsItemViewRatio(); // PaintBench.cpp
double presetRefreshRatio();  // PresetBench.cpp
double route9600Ratio();      // LineSpeedBench.cpp
double refresh72At9600Ratio();
double crosshairMoveRatio();  // CrosshairBench.cpp
double sharedPresetRefreshRatio(); // SharedBench.cpp
double positions20Ratio();

} // namespace bench
