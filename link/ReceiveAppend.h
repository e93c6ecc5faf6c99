#pragma once

#include <QByteArray>

namespace link {

// How received text joins a receive buffer: appended, the buffer kept bounded, and the
// device's "update" notice looked for in the new text only, so that a device chattering
// without end costs no more with every read.
//
// Appends bytes to buffer; when the buffer grows past maxSize, only its newest keptSize bytes
// stay (at least five: the characters before a read that an "update" may straddle). Returns whether an "update" (any letter case) ends within the new bytes, counting one
// that began in the characters before them, even when the bound drops it from the buffer.
bool appendReceived(QByteArray &buffer, const QByteArray &bytes, qsizetype maxSize, qsizetype keptSize);

} // namespace link
