// Feeds arbitrary bytes to the channel description file reader (导入), and what it read back
// through the writer (导出): whatever a file holds, each row read is a channel of a known
// kind, lines run forward, and a file the console writes reads back to the same rows.
// Input: the file's bytes.
#include "catalogue/ChannelCsv.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzQt.h"

#include <QByteArray>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::startApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray file(reinterpret_cast<const char *>(data), qsizetype(size));
    const catalogue::csv::Read read = catalogue::csv::read(file);

    QList<catalogue::csv::Channel> channels;
    int lastLine = 0;
    for (const auto &row : read.rows) {
        FUZZ_CHECK(row.channel.type == QLatin1String("In") || row.channel.type == QLatin1String("Out"));
        FUZZ_CHECK(row.channel.number >= 0);
        FUZZ_CHECK(row.line > lastLine);
        lastLine = row.line;
        channels << row.channel;
    }
    for (int line : read.badLines)
        FUZZ_CHECK(line >= 1);

    // Written and read again: the same channels, in the same order, on lines 2, 3, ... at the
    // least (a description may span lines).
    const catalogue::csv::Read again = catalogue::csv::read(catalogue::csv::write(channels));
    FUZZ_CHECK(again.badLines.isEmpty());
    FUZZ_CHECK(again.rows.size() == channels.size());
    for (qsizetype i = 0; i < channels.size(); ++i) {
        const catalogue::csv::Channel &a = channels.at(i), &b = again.rows.at(i).channel;
        FUZZ_CHECK(a.type == b.type && a.number == b.number && a.desc == b.desc);
    }

    // Planned over the rows it names: every change points at a row of the matrix.
    const catalogue::csv::Plan plan = catalogue::csv::plan(read, channels.mid(0, channels.size() / 2));
    for (const auto &change : plan.changes)
        FUZZ_CHECK(change.position >= 0 && change.position < channels.size() / 2);
    return 0;
}
