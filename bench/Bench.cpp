/*
 * Holds the table of figures the bench prints and the helpers they share: medians of timings,
 * process CPU time and monotonic wall time from clock_gettime, time formatting, and notes written
 * to stderr.
 */
#include "Bench.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace bench {

const std::vector<Measurement> &measurements()
{
    // A function-local static, built once on the first call; the row order is the print order.
    static const std::vector<Measurement> list = {
        {"wait_cpu_fraction", "fraction", waitCpuFraction},
        {"tcp_command_ratio", "ratio", tcpCommandRatio},
        {"serial_command_ratio", "ratio", serialCommandRatio},
        {"redraw_72_ratio", "ratio", redraw72Ratio},
        {"startup_ratio", "ratio", startupRatio},
        {"rss_72_ratio", "ratio", rss72Ratio},
        {"refresh_72_floor_ratio", "ratio", refresh72FloorRatio},
        {"refresh_72_paint_ratio", "ratio", refresh72PaintRatio},
        {"grid_vs_itemview_ratio", "ratio", gridVsItemViewRatio},
        {"preset_refresh_ratio", "ratio", presetRefreshRatio},
        {"route_9600_ratio", "ratio", route9600Ratio},
        {"refresh_72_9600_ratio", "ratio", refresh72At9600Ratio},
        {"crosshair_move_ratio", "ratio", crosshairMoveRatio},
        {"shared_preset_refresh_ratio", "ratio", sharedPresetRefreshRatio},
        {"positions_20_ratio", "ratio", positions20Ratio},
    };
    return list;
}

double median(std::vector<double> values)
{
    // An empty sample gives 0 rather than failing.
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    // An odd count takes the middle value and an even count averages the two middle ones, e.g. {4,
    // 1, 3, 2} sorts to 1 2 3 4, n = 4, giving (2 + 3) / 2 = 2.5.
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

static double seconds(clockid_t clock)
{
    // Zero-initialised, so a failed call reads as 0 seconds.
    timespec t{};
    clock_gettime(clock, &t);
    // Seconds and nanoseconds are joined into one double, e.g. 2 s and 500000000 ns give 2.5.
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double processCpuSeconds() { return seconds(CLOCK_PROCESS_CPUTIME_ID); }
double wallSeconds() { return seconds(CLOCK_MONOTONIC); }

std::string micros(double seconds)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f us", seconds * 1e6);
    return buf;
}

std::string millis(double seconds)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f ms", seconds * 1e3);
    return buf;
}

void note(const std::string &name, const std::string &text)
{
    std::fprintf(stderr, "# %s: %s\n", name.c_str(), text.c_str());
}

} // namespace bench
