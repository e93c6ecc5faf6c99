/*
 * Helpers for the figures: an environment switch, a flushed report line, and a Linux
 * resident-memory reading with its allowed growth.
 */
#include "tests/reliability/Figures.h"

#include <QFile>

#include <cstdio>

namespace reliability {

bool fullRun()
{
    // Unset or any value other than 1 gives the short run.
    return qEnvironmentVariableIntValue("SARVELON_RELIABILITY_FULL") == 1;
}

void report(const char *key, qint64 value)
{
    std::printf("RELIABILITY %s=%lld\n", key, static_cast<long long>(value));
    // Flushed on each call so the line reaches a pipe even if the process dies right after.
    std::fflush(stdout);
}

qint64 rssKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // For "VmRSS:   12345 kB", dropping the six-character key and trimming leaves "12345 kB",
        // whose first token is 12345.
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

qint64 rssGrowthLimitKb()
{
#if defined(__SANITIZE_ADDRESS__)
    return 512 * 1024;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return 512 * 1024;
#else
    return 96 * 1024;
#endif
#else
    return 96 * 1024;
#endif
}

} // namespace reliability
