// matrix-sim --tap MATRIX: the tap between a console and a real matrix, each piece that passes
// written on stderr as the console's own trail writes it, and to a recording when asked.

#include "simulator/Program.h"
#include "simulator/Recording.h"
#include "simulator/Tap.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace sim {

namespace {

// "/dev/ttyUSB0" (a serial device), or "ADDRESS:PORT".
bool setMatrix(Tap &tap, const QString &matrix)
{
    // A leading '/' is taken as a serial device's path, and it is not checked here.
    if (matrix.startsWith(QLatin1Char('/'))) {
        tap.setMatrixDevice(matrix);
        return true;
    }
    // The last colon splits host from port, so with "HOST:4001" the host is "HOST" and the port
    // 4001. A colon at the start, or none at all, leaves ok false and is refused.
    const int colon = matrix.lastIndexOf(QLatin1Char(':'));
    bool ok = false;
    const int port = colon > 0 ? matrix.mid(colon + 1).toInt(&ok) : 0;
    if (!ok || port < 1 || port > 65535) {
        std::fprintf(stderr, "matrix-sim: --tap wants a serial device's path or ADDRESS:PORT, not \"%s\"\n",
                     qPrintable(matrix));
        return false;
    }
    tap.setMatrixAddress(matrix.left(colon), quint16(port));
    return true;
}

} // namespace

// Returns 2 for bad options or an unopenable recording, and 1 when a signal handler, listen or pty
// fails. The report and traffic handlers are connected before setMatrix, because setMatrixDevice
// already reports its first open attempt.
int runTap(QCoreApplication &app, const QCommandLineParser &p, int tcpPort, const QString &ptyLink)
{
    RecordWriter recording;
    if (!openRecording(p, recording))
        return 2;
    Tap tap;
    QObject::connect(&tap, &Tap::report, &app, [&recording](const QString &text) {
        logLine(QStringLiteral("sarvelon.tap: ") + text);
        recording.note(text);
    });
    QObject::connect(&tap, &Tap::traffic, &app,
                     [&tap, &recording](const QString &client, core::traffic::Direction direction, const QByteArray &bytes) {
                         logLine(tap.trailLine(client, direction, bytes));
                         recording.piece(client, direction, bytes);
                     });
    if (!quitOnSignals())
        return 1;
    if (!setMatrix(tap, p.value(QStringLiteral("tap"))))
        return 2;
    // A tcpPort of -1 means no TCP side was asked for.
    if (tcpPort >= 0 && !tap.listenTcp(quint16(tcpPort))) {
        std::fprintf(stderr, "matrix-sim: cannot listen on 127.0.0.1:%d\n", tcpPort);
        return 1;
    }
    if (!ptyLink.isEmpty() && !tap.openPty(ptyLink)) {
        std::fprintf(stderr, "matrix-sim: cannot open a pseudo-terminal linked at %s: %s\n", qPrintable(ptyLink),
                     std::strerror(errno));
        return 1;
    }
    printReady(tap.tcpPort(), tcpPort >= 0, tap.ptySlaveName(), tap.ptyLinkPath());
    std::printf("tap to %s\n", qPrintable(tap.matrixName()));
    std::fflush(stdout);
    const int rc = app.exec();
    // Closing the tap after exec returns drops every client and matrix link before recording goes
    // out of scope.
    tap.closeAll();
    return rc;
}

} // namespace sim
