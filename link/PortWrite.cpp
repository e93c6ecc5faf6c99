/*
 * Writes to a serial descriptor directly, bypassing the port's own buffer.
 */
#include "link/PortWrite.h"

#include <cerrno>
#include <unistd.h>

namespace portio {

qint64 writeNow(qintptr descriptor, const char *data, qint64 size)
{
    if (descriptor < 0 || size <= 0)
        return 0;
    ssize_t n;
    do {
        n = ::write(int(descriptor), data, size_t(size));
    } while (n < 0 && errno == EINTR);
    // Retried on EINTR; any other failure counts as 0 bytes.
    return n > 0 ? qint64(n) : 0;
}

} // namespace portio
