#pragma once

// The figures of the reliability suite. Each test prints "RELIABILITY key=value" lines on
// standard output; scripts/reliability.sh sums them (the stall keys take their largest) into
// one summary line.

#include <QtGlobal>

namespace reliability {

// SARVELON_RELIABILITY_FULL=1: the long cases too (make reliability); otherwise the short
// table that make test runs.
bool fullRun();

// One figure: "RELIABILITY key=value".
void report(const char *key, qint64 value);

// The process's resident memory now, in kB (VmRSS of /proc/self/status).
qint64 rssKb();

// A generous bound for memory growth during one case: a sanitizer build keeps freed memory
// in quarantine for a while, so it grows more there without anything being kept.
qint64 rssGrowthLimitKb();

} // namespace reliability
