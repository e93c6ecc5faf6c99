#include "link/ReceiveAppend.h"

#include "core/Commands.h"

#include <string>

namespace link {

namespace {

// An "update" may straddle two reads: this many characters before the new text are
// searched again.
constexpr qsizetype UpdateOverlap = 5;

} // namespace

bool appendReceived(QByteArray &buffer, const QByteArray &bytes, qsizetype maxSize, qsizetype keptSize)
{
    const qsizetype from = qMax<qsizetype>(0, buffer.size() - UpdateOverlap);
    buffer.append(bytes);
    // Searched before the bound applies: a notice early in a long read came all the same.
    const QByteArrayView fresh = QByteArrayView(buffer).sliced(from);
    const bool update = core::containsUpdate(std::string(fresh.data(), size_t(fresh.size())));
    if (buffer.size() > maxSize)
        buffer.remove(0, buffer.size() - keptSize);
    return update;
}

} // namespace link
