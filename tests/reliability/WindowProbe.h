#pragma once

#include <QString>

namespace reliability {

// The operator's first steps over a program folder whose tables may be damaged, offscreen:
// the main window shown (tabs built, the first matrix loaded), the matrix editor opened, a
// matrix added. Says "step <name>" before each step and "message <caption>|<text>" for every
// message it showed, then "alive" when the window still serves events afterwards.
int runWindowProbe(const QString &appDirectory);

} // namespace reliability
