#pragma once

// What the test process holds now, for the soak: its open file descriptors, its threads, its
// resident memory, the heap it has in use and the CPU time it has taken.

#include <QtGlobal>

namespace reliability {

int openFds();          // entries of /proc/self/fd
int threads();          // entries of /proc/self/task
qint64 residentKb();    // VmRSS
// Bytes the allocator has handed out and not had back: in a sanitizer build the sanitizer's
// own count (its quarantine keeps freed memory resident for a while), else glibc's.
qint64 heapInUseBytes();
double cpuSeconds();    // the whole process, every thread
bool sanitizerBuild();
// Ends the process (SIGALRM) when it is still running after so many seconds: a hang fails.
void armWatchdog(int seconds);

} // namespace reliability
