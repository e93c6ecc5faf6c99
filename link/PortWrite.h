#pragma once

#include <QtGlobal>

// Writing to a serial device's descriptor at once, without the port's own buffer. Apart from
// the link's headers: the C library's link() would clash with the link namespace.
namespace portio {

// Writes what the driver takes now; the count written (0 when it took nothing).
qint64 writeNow(qintptr descriptor, const char *data, qint64 size);

} // namespace portio
