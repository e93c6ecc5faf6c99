#pragma once

// The reliability writer's way of dying at an exact moment: SQLite's own file layer, wrapped
// so that it counts every write, sync, truncation and deletion of a file and kills the process
// (-9) right before the chosen one. The files stay real; only the moment is chosen.

namespace reliability {

// Puts the counting layer under every SQLite connection opened from now on.
void installKillingVfs();

// Counts from now on; at the event numbered killAt (1 = the next one) the process is killed
// before the event happens. 0 counts without killing.
void armKill(int killAt);

// Stops counting; returns how many events were counted since armKill().
int disarmKill();

} // namespace reliability
