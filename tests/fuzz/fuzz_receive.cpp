// Feeds arbitrary reads of arbitrary bytes, "update" among them, to the link's receive
// handling and checks it against a plain model of the stream: the buffer stays bounded and
// holds the newest received text, a notice is seen exactly when an "update" ends in the new
// text, and the status reply parse of the buffer never reaches outside channels 1..72.
// Input: byte 0: bits 0-3 pick the bound (0: the link's own, else a small one from bytes 1
// and 2), bit 7 the audio setting; byte 3 the output count (signed). Then steps: an opcode
// byte (0 mod 8: the buffer emptied, 7 mod 8: a long read), and for a read its length byte
// and bytes.
#include "core/Commands.h"
#include "core/StatusReply.h"
#include "link/DeviceLink.h"
#include "link/ReceiveAppend.h"
#include "tests/fuzz/FuzzCheck.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace {

std::string toStd(const QByteArray &bytes) { return std::string(bytes.constData(), size_t(bytes.size())); }

void checkStatusParse(const QByteArray &buffer, int outNum, bool audio)
{
    std::string text = toStd(buffer);
    auto report = std::make_unique<core::StatusReport>();
    core::ParseStatusReply(text, outNum, audio, *report);
    for (int o = 0; o <= core::MaxChannels + 1; ++o)
        for (int i = 0; i <= core::MaxChannels + 1; ++i) {
            const core::LayerMask v = report->routes.get(o, i);
            FUZZ_CHECK(v >= 0 && v <= 7);
            if (!core::CrosspointTable::inRange(o) || !core::CrosspointTable::inRange(i) || o > outNum)
                FUZZ_CHECK(v == 0);
        }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 4)
        return 0;
    // Mostly small bounds, so that short inputs reach them. One input in sixteen has the
    // link's own, with most of a megabyte of line noise received already (byte 2: how far
    // below the bound), so that its reads cross the bound without long runs.
    qsizetype maxSize = link::DeviceLink::MaxReceiveBuffer;
    qsizetype keptSize = link::DeviceLink::KeptReceiveBuffer;
    const bool small = data[0] & 15;
    if (small) {
        // What is kept holds at least the five characters an "update" may straddle.
        maxSize = 6 + data[1];
        keptSize = 5 + data[2] % (maxSize - 4);
    }
    const bool audio = data[0] & 0x80;
    const int outNum = static_cast<int8_t>(data[3]);

    QByteArray buffer;
    std::string stream; // the newest part of what was received since the buffer was emptied
    if (!small) {
        buffer = QByteArray(maxSize - 16 * data[2], '.');
        stream = toStd(buffer);
    }
    int longReads = 0;
    for (size_t at = 4; at < size;) {
        const uint8_t op = data[at++];
        if (op % 8 == 0) {
            buffer.clear(); // as a send empties it
            stream.clear();
            continue;
        }
        const size_t length = at < size ? data[at++] : 0;
        const size_t available = at < size ? size - at : 0;
        QByteArray bytes(reinterpret_cast<const char *>(data + at), qsizetype(std::min(length, available)));
        at += size_t(bytes.size());
        // A read may be long: the bytes repeated up to twice a small bound (twice for each
        // input, so that the runs stay quick).
        if (small && op % 8 == 7 && !bytes.isEmpty() && longReads++ < 2)
            bytes = bytes.repeated((op / 8 % 4 + 1) * maxSize / 2 / bytes.size() + 1);

        const std::string before = stream.substr(stream.size() - std::min<size_t>(stream.size(), 5));
        const bool update = link::appendReceived(buffer, bytes, maxSize, keptSize);
        stream += toStd(bytes);

        // Bounded, and the newest text whole: all of it, or at least the part kept.
        const size_t held = size_t(buffer.size());
        FUZZ_CHECK(buffer.size() <= maxSize);
        const size_t compared = std::min<size_t>(held, 4096); // the rest at the end
        FUZZ_CHECK(stream.size() >= held && std::memcmp(stream.data() + stream.size() - compared, buffer.constData() + held - compared, compared) == 0);
        FUZZ_CHECK(held == stream.size() || buffer.size() >= keptSize);
        // The notice: an "update" that ends within the new text.
        FUZZ_CHECK(update == core::containsUpdate(before + toStd(bytes)));
        if (stream.size() > size_t(4 * maxSize))
            stream.erase(0, stream.size() - size_t(maxSize)); // older text no longer matters
    }
    FUZZ_CHECK(std::memcmp(stream.data() + stream.size() - size_t(buffer.size()), buffer.constData(), size_t(buffer.size())) == 0);
    checkStatusParse(buffer, outNum, audio);
    return 0;
}
