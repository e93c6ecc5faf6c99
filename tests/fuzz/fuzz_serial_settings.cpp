// Feeds arbitrary settings texts to the serial port component and arbitrary port names to
// their number conversion, each checked against a plain description of what they accept.
// Input: bit 0 of byte 0 picks settings (0) or port name (1), bit 1 reads the rest as UTF-16
// instead of UTF-8.
#include "link/MSComm.h"
#include "link/SerialOpen.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzQt.h"

#include <QStringList>

#include <climits>
#include <optional>

namespace {

bool isDigit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }

// Leading ASCII digits as a number, held at limit + 1 once past limit; count: how many.
long long leadingNumber(const QString &text, long long limit, int *count = nullptr)
{
    long long value = 0;
    int n = 0;
    while (n < text.size() && isDigit(text.at(n))) {
        value = std::min(value * 10 + (text.at(n).unicode() - '0'), limit + 1);
        ++n;
    }
    if (count)
        *count = n;
    return value;
}

struct Settings
{
    int baud;
    char parity;
    int dataBits;
    int stopBits; // as the port counts: 1, 2, or 3 for 1.5
};

// "baud,parity,data bits,stop bits", blanks around the text and each field: a positive
// decimal baud rate, one of N E O M S in either case, 5 to 8, and 1, 1.5 or 2.
std::optional<Settings> describe(const QString &text)
{
    const QStringList fields = text.trimmed().split(QLatin1Char(','));
    if (fields.size() != 4)
        return std::nullopt;
    Settings s;
    const QString baud = fields[0].trimmed();
    int digits = 0;
    const long long rate = leadingNumber(baud, INT_MAX, &digits);
    if (digits == 0 || digits != baud.size() || rate < 1 || rate > INT_MAX)
        return std::nullopt;
    s.baud = int(rate);

    const QString parity = fields[1].trimmed();
    if (parity.size() != 1 || parity[0].unicode() > 127 || !QByteArray("NEOMSneoms").contains(char(parity[0].unicode())))
        return std::nullopt;
    s.parity = char(parity[0].toUpper().unicode());

    const QString data = fields[2].trimmed();
    if (data.size() != 1 || data[0] < QLatin1Char('5') || data[0] > QLatin1Char('8'))
        return std::nullopt;
    s.dataBits = data[0].unicode() - '0';

    const QString stop = fields[3].trimmed();
    if (stop == QLatin1String("1"))
        s.stopBits = 1;
    else if (stop == QLatin1String("1.5"))
        s.stopBits = 3;
    else if (stop == QLatin1String("2"))
        s.stopBits = 2;
    else
        return std::nullopt;
    return s;
}

void checkSettings(const QString &text)
{
    static link::MSComm comm;
    const QString before = comm.Settings();
    const Settings was{comm.baudRate(), comm.parity(), comm.dataBits(), comm.stopBits()};
    bool refused = false;
    try {
        comm.setSettings(text);
    } catch (const link::SerialError &) {
        refused = true;
    }
    const std::optional<Settings> expected = describe(text);
    FUZZ_CHECK(refused == !expected);
    // Refused: the component keeps what it had.
    const Settings want = expected ? *expected : was;
    FUZZ_CHECK(comm.Settings() == (expected ? text : before));
    FUZZ_CHECK(comm.baudRate() == want.baud && comm.parity() == want.parity);
    FUZZ_CHECK(comm.dataBits() == want.dataBits && comm.stopBits() == want.stopBits);
}

// "COM3" -> 3: blanks trimmed, three characters dropped, leading digits; past 32767: -1.
void checkPortName(const QString &name)
{
    const long long n = leadingNumber(name.trimmed().mid(3), 32767);
    FUZZ_CHECK(link::portNumberFromName(name) == (n > 32767 ? -1 : int(n)));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::startApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const QString text = fuzz::textOf(data + 1, size - 1, data[0] & 2);
    if (data[0] & 1)
        checkPortName(text);
    else
        checkSettings(text);
    return 0;
}
