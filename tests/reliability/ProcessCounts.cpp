/*
 * Reads the process's state from Linux /proc, the allocator's statistics, the process CPU-time
 * clock and alarm. At compile time it chooses between glibc and the address sanitizer as the
 * source of heap figures.
 */
#include "tests/reliability/ProcessCounts.h"

#include "tests/reliability/Figures.h"

#include <QDir>

#include <cstddef>
#include <ctime>
#include <malloc.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define SOAK_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SOAK_SANITIZED 1
#endif
#endif

#ifdef SOAK_SANITIZED
// The sanitizer's allocator statistics (compiler-rt's allocator_interface.h, which GCC does
// not install).
extern "C" size_t __sanitizer_get_current_allocated_bytes(void);
#endif

namespace reliability {

namespace {

int entries(const char *folder)
{
    // System is included so that fd links to sockets and pipes, which point at no file on disk,
    // are counted too.
    return int(QDir(QString::fromLatin1(folder)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size());
}

} // namespace

int openFds()
{
    return entries("/proc/self/fd") - 1; // the listing's own
}

int threads()
{
    return entries("/proc/self/task");
}

qint64 residentKb()
{
    return rssKb();
}

qint64 heapInUseBytes()
{
#ifdef SOAK_SANITIZED
    return qint64(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 info = mallinfo2();
    // uordblks is the bytes in use in the arenas and hblkhd the bytes in mmapped blocks; their sum
    // is the heap in use.
    return qint64(info.uordblks + info.hblkhd);
#endif
}

double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// As with alarm, a later call replaces the earlier deadline and 0 cancels it.
void armWatchdog(int seconds)
{
    ::alarm(unsigned(seconds));
}

bool sanitizerBuild()
{
#ifdef SOAK_SANITIZED
    return true;
#else
    return false;
#endif
}

} // namespace reliability
