// preset_refresh_ratio: a status refresh of the loaded matrix when the catalogue holds 200
// matrices (6,400 preset rows), next to the same refresh with a catalogue of that matrix
// alone; 8 presets stored in the matrix, so that each refresh reads their descriptions.

#include "Bench.h"
#include "RefreshConsole.h"

#include "console/Main.h"
#include "ui/Messages.h"

namespace bench {

double presetRefreshRatio()
{
    const std::string figure = "preset_refresh_ratio";
    Messages::setTestMode(true);
    RefreshConsole large, single;
    if (!large.start(200, figure) || !single.start(1, figure)) {
        note(figure, "the consoles did not load their matrix with its 8 described presets");
        return -1;
    }
    const int runs = 300;
    std::vector<double> many, one;
    const int failures = alternateRefreshes(large, single, runs, many, one);
    if (failures) {
        note(figure, std::to_string(failures) + " refreshes failed");
        return -1;
    }
    const double m = median(many), o = median(one);
    note(figure, std::to_string(runs) + " refreshes each of a 16 x 16 matrix with 8 stored presets, alternating; "
                     "catalogue of 200 matrices (6400 preset rows) " + micros(m) + ", catalogue of one (32 rows) "
                     + micros(o) + " (medians)");
    return m / o;
}

} // namespace bench
