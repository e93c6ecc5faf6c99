// Feeds arbitrary texts to the code page 936 width and cut, and arbitrary bytes to the
// decoder.
// Input: byte 0: bit 0 reads the rest as UTF-16 instead of UTF-8; byte 1: the byte limit of
// the cut (signed). The rest is the text; its bytes are also decoded as code page 936.
#include "store/GbkText.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzQt.h"

#include <QByteArray>
#include <QVector>

namespace {

// Where each character (a surrogate pair is one) starts, and the text's end.
QVector<int> characterStarts(const QString &text)
{
    QVector<int> starts;
    for (int i = 0; i < text.size();) {
        starts << i;
        i += text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate() ? 2 : 1;
    }
    starts << int(text.size());
    return starts;
}

void checkCut(const QString &text, const QVector<int> &starts, const QByteArray &gbk, int maxBytes)
{
    const QString cut = store::cutToBytes(text, maxBytes);
    // A leading part of the text, ending where a character ends.
    FUZZ_CHECK(text.startsWith(cut) && starts.contains(int(cut.size())));
    const QByteArray cutGbk = store::toGbk(cut);
    FUZZ_CHECK(cutGbk.size() <= qMax(maxBytes, 0) && gbk.startsWith(cutGbk));
    // The longest such part: one more character would not fit.
    if (cut.size() < text.size()) {
        const int next = starts.at(starts.indexOf(int(cut.size())) + 1);
        FUZZ_CHECK(store::gbkLength(text.left(next)) > maxBytes);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::startApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const int maxBytes = static_cast<int8_t>(data[1]);
    const QString text = fuzz::textOf(data + 2, size - 2, data[0] & 1);
    const QByteArray bytes(reinterpret_cast<const char *>(data + 2), qsizetype(size - 2));

    // One or two bytes for each character; ASCII stays as it is.
    const QByteArray gbk = store::toGbk(text);
    const QVector<int> starts = characterStarts(text);
    const int characters = int(starts.size()) - 1;
    FUZZ_CHECK(store::gbkLength(text) == gbk.size());
    FUZZ_CHECK(gbk.size() >= characters && gbk.size() <= 2 * characters);
    int at = 0;
    for (int c = 0; c < characters; ++c) {
        const QStringView one = QStringView(text).mid(starts[c], starts[c + 1] - starts[c]);
        const QByteArray form = store::toGbk(one.toString());
        FUZZ_CHECK(gbk.mid(at, form.size()) == form);
        if (one.size() == 1 && one[0].unicode() < 0x80)
            FUZZ_CHECK(form.size() == 1 && form[0] == char(one[0].unicode()));
        else // a single byte is the replacement or one of the code page's own (0x80: the euro)
            FUZZ_CHECK(form.size() == 2 || form == "?" || (form.size() == 1 && static_cast<unsigned char>(form[0]) >= 0x80));
        at += int(form.size());
    }

    checkCut(text, starts, gbk, maxBytes);
    checkCut(text, starts, gbk, int(gbk.size()) - 1);

    // Decoding: every byte below 0x80 that no double-byte character took is itself; what
    // decodes cleanly encodes back to the same width.
    const QString decoded = store::fromGbk(bytes);
    bool ascii = true;
    for (char b : bytes)
        ascii = ascii && static_cast<unsigned char>(b) < 0x80;
    if (ascii)
        FUZZ_CHECK(decoded == QString::fromLatin1(bytes));
    if (!decoded.contains(QChar::ReplacementCharacter))
        FUZZ_CHECK(store::gbkLength(decoded) == bytes.size());
    return 0;
}
