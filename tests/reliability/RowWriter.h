#pragma once

#include <QString>

namespace reliability {

// Posts rows through the table layer without end, one kind of step after another, and says
// each step once it returned:
//   "channel <n>"  a ChannelDescDB.DB row (MatrixName "run<run>", "In", ChannelNo n) posted
//   "user <n>"     a RoleDB.db row "r<run>u<n>" posted
//   "batch <n>"    four ChannelDescDB.DB rows ("Out", ChannelNo n) committed in one batch
//   "config <n>"   Config.DB "timeout" changed to "<run>:<n>"
//   "unuser <n>"   the RoleDB.db row "r<run>u<n>" deleted
// "ready" comes first, once the tables are open.
int runRowWriter(const QString &folder, int run);

} // namespace reliability
