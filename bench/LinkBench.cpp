// Figures of the device link: what a wait costs, and what a command through the link costs
// next to a plain blocking client talking to the same simulator.

#include "Bench.h"
#include "RawIo.h"
#include "SimulatorThread.h"

#include "link/DeviceLink.h"
#include "link/MSComm.h"
#include "simulator/MatrixSimulator.h"

#include <QDir>
#include <QMap>
#include <QTemporaryDir>

#include <cstdio>

namespace bench {

namespace {

// A LinkHost that needs no window: it keeps each panel's text in a map, counts info boxes instead
// of showing them, and ignores device updates, so the link can be driven headless.
class QuietHost : public link::LinkHost
{
public:
    QMap<int, QString> panels;
    int boxes = 0;
    void setPanelText(int panel, const QString &text) override { panels[panel] = text; }
    QString panelText(int panel) const override { return panels.value(panel); }
    void showInfoBox(const QString &) override { ++boxes; }
    void deviceUpdate() override {}
};

// A 16 x 16 matrix on a free loopback port and, when a link path is given, on a pty.
SimulatorThread::Setup plainMatrix(const QString &ptyLink = QString())
{
    // The setup succeeds only if the TCP listen on port 0 succeeds and, when a pty path was given,
    // the pty opens too; an empty path skips the pty and leaves the matrix on TCP alone.
    return [ptyLink](sim::MatrixSimulator &sim) {
        sim.setSize(16, 16);
        sim.setAudio(true);
        return sim.listenTcp(0) && (ptyLink.isEmpty() || sim.openPty(ptyLink));
    };
}

// Both the raw client and the link send kCommand and wait for kEcho, so the two sides time the
// same round trip.
const QByteArray kCommand = "0312V";
const QByteArray kEcho = "V0312";


} // namespace

// Each run times one unanswered WaitForReply on both the process CPU clock and the wall clock; for
// example, 0.02 s of CPU over 2.0 s of wall gives 0.01, while a value near 1 would mean the wait
// spins. The median of the five runs is returned.
double waitCpuFraction()
{
    QuietHost host;
    link::DeviceLink link(&host);
    const int runs = 5; // each wait takes its full 2 s
    const int ms = 2000;
    std::vector<double> fractions;
    for (int i = 0; i < runs; ++i) {
        const double c0 = processCpuSeconds(), w0 = wallSeconds();
        link.WaitForReply(kEcho, ms); // nothing will answer
        const double c1 = processCpuSeconds(), w1 = wallSeconds();
        // Wall time is never near zero here, since each wait lasts its full 2 s.
        fractions.push_back((c1 - c0) / (w1 - w0));
    }
    note("wait_cpu_fraction", std::to_string(runs) + " unanswered waits of " + std::to_string(ms)
                                  + " ms; CPU time / wall time, median");
    return median(fractions);
}

double tcpCommandRatio()
{
    SimulatorThread sim(plainMatrix());
    // A simulator that does not start gives -1, the value every figure here uses for failure.
    if (!sim.begin())
        return -1;
    QuietHost host;
    link::DeviceLink link(&host);
    link.setConnection(QString::fromUtf8(link::DeviceLink::Network), QStringLiteral("127.0.0.1"),
                       sim.port());
    link.setCommTimeout(1000);
    const std::string command = kCommand.toStdString(), echo = kEcho.toStdString();

    const int warmUp = 20, runs = 400;
    std::vector<double> viaLink, raw;
    int failures = 0;
    // There are 420 iterations of two exchanges each, but only those after the 20 warm-up
    // iterations are kept, leaving 400 timings per side.
    for (int i = 0; i < warmUp + runs; ++i) {
        // Each pair side by side, the order alternating.
        for (int k = 0; k < 2; ++k) {
            // For i = 0 the raw client goes first and the link second; for i = 1 the order flips,
            // so neither side always runs first on a warm connection.
            const bool rawTurn = (i + k) % 2 == 0;
            const double t0 = wallSeconds();
            const bool ok = rawTurn ? rawTcpExchange(sim.port(), command, echo, 1000)
                                    : link.SendCommand(kCommand, kEcho);
            const double t = wallSeconds() - t0;
            // Failures are counted during warm-up too, and any single failure voids the whole
            // figure.
            failures += ok ? 0 : 1;
            if (i >= warmUp)
                (rawTurn ? raw : viaLink).push_back(t);
        }
    }
    link.closeLinks();
    if (failures) {
        note("tcp_command_ratio", std::to_string(failures) + " exchanges failed");
        return -1;
    }
    const double l = median(viaLink), r = median(raw);
    note("tcp_command_ratio", std::to_string(runs) + " pairs, a fresh connection each; SendCommand "
                                  + micros(l) + ", raw blocking client " + micros(r)
                                  + " (medians); simulator in a thread of its own");
    // A value above 1 means the link is slower; for example, a 300 µs median through SendCommand
    // against a 150 µs raw median gives 2.0.
    return l / r;
}

double serialCommandRatio()
{
    // The pty is linked at ports/COM1 inside the same directory that is later given to the link as
    // its application directory.
    QTemporaryDir dir;
    QDir().mkpath(dir.path() + QStringLiteral("/ports"));
    const QString ptyLink = dir.path() + QStringLiteral("/ports/COM1");
    SimulatorThread sim(plainMatrix(ptyLink));
    if (!sim.begin())
        return -1;
    QuietHost host;
    link::DeviceLink link(&host);
    link.setAppDirectory(dir.path() + QLatin1Char('/'));
    link.setConnection(QString::fromUtf8(link::DeviceLink::Serial), QString(), 5555);
    link.setCommTimeout(1000);
    // If the link cannot open COM1 the figure is abandoned with -1.
    if (!link.OpenSerialPort(QStringLiteral("COM1")))
        return -1;
    const std::string command = kCommand.toStdString(), echo = kEcho.toStdString();

    // One pty cannot have two readers: blocks of each in turn, the link's port closed while
    // the raw client has the line (and reopened by PortOpen alone, as the tools do).
    const int rounds = 6, perRound = 100, warmUp = 10;
    std::vector<double> viaLink, raw;
    int failures = 0;
    for (int round = 0; round < rounds; ++round) {
        // The link's port is closed before the raw client opens the pty, because the two cannot
        // read it at once.
        link.MSComm1()->setPortOpen(false);
        {
            // The raw line lives only inside this block, so it is closed before the link's port is
            // reopened.
            RawSerial line(ptyLink.toStdString());
            if (!line.isOpen())
                return -1;
            // Each block makes 110 exchanges and discards the first 10; six rounds give 600 timed
            // exchanges per side.
            for (int i = 0; i < warmUp + perRound; ++i) {
                const double t0 = wallSeconds();
                failures += line.exchange(command, echo, 1000) ? 0 : 1;
                if (i >= warmUp)
                    raw.push_back(wallSeconds() - t0);
            }
        }
        link.MSComm1()->setPortOpen(true);
        for (int i = 0; i < warmUp + perRound; ++i) {
            const double t0 = wallSeconds();
            failures += link.SendCommand(kCommand, kEcho) ? 0 : 1;
            if (i >= warmUp)
                viaLink.push_back(wallSeconds() - t0);
        }
    }
    link.closeLinks();
    if (failures) {
        note("serial_command_ratio", std::to_string(failures) + " exchanges failed");
        return -1;
    }
    const double l = median(viaLink), r = median(raw);
    note("serial_command_ratio",
         std::to_string(rounds * perRound) + " exchanges each, in alternating blocks of "
             + std::to_string(perRound) + "; SendCommand " + micros(l) + ", raw blocking read/write "
             + micros(r) + " (medians); simulator in a thread of its own");
    return l / r;
}

} // namespace bench
