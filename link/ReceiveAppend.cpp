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
    qsizetype from = qMax<qsizetype>(0, buffer.size() - UpdateOverlap);
    buffer.append(bytes);
    if (buffer.size() > maxSize) {
        const qsizetype drop = buffer.size() - keptSize;
        buffer.remove(0, drop);
        from = qMax<qsizetype>(0, from - drop);
    }
    const QByteArrayView fresh = QByteArrayView(buffer).sliced(from);
    return core::containsUpdate(std::string(fresh.data(), size_t(fresh.size())));
}

} // namespace link
