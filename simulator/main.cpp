// matrix-sim: a matrix on the loopback interface and/or a pseudo-terminal, for the demo,
// for tests and for technicians without hardware; or, with --tap, a tap in front of a real
// matrix; or, with --replay, a recorded matrix played back. Runs until SIGTERM or SIGINT.

#include "simulator/MatrixSimulator.h"
#include "simulator/Program.h"
#include "simulator/Recording.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

using sim::readNumber;

namespace {

// What only a simulated matrix has: refused with --tap.
const char *const MatrixOnly[] = {"inputs", "outputs", "audio", "no-audio", "vca", "ident", "baud", "line-jitter",
                                  "route-diagonal", "stored-presets", "apply", "replay", "silent", "drop-echo",
                                  "delay", "delay-for", "chunk", "junk", "ident-first", "update-every",
                                  "update-in-replies", "close-after", "reset-mid-reply", "pty-gone-after",
                                  "pty-back-after", "flood", "max-clients", "outbox-limit"};

// Input n to output n on each layer the matrix has.
QByteArray diagonal(const sim::MatrixSimulator &sim)
{
    // Example: with 3 inputs and 4 outputs and audio only, n runs from 1 to 3, and n = 3 gives "3"
    // → "03" → "0303", so the text ends in "0303V0303A".
    QByteArray commands;
    for (int n = 1; n <= qMin(sim.inputs(), sim.outputs()); ++n) {
        const QByteArray route = QByteArray::number(n).rightJustified(2, '0').repeated(2);
        commands += route + 'V';
        if (sim.audio())
            commands += route + 'A';
        if (sim.vca())
            commands += route + 'C';
    }
    return commands;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("matrix-sim"));

    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "A crosspoint matrix speaking the console's command protocol over TCP on 127.0.0.1 "
        "and/or a pseudo-terminal. Without --tcp-port or --pty-link it listens on port 5555.\n"
        "The starting state is built in this order: --route-diagonal, --stored-presets, "
        "--apply. Each command received is logged on stderr with the client it came from.\n"
        "With --tap it is no matrix but a tap in front of one: it listens where the console "
        "looks and passes every byte both ways, each piece written on stderr as the console's "
        "trail writes it. --record keeps the exchange in a file; --replay plays a matrix's side "
        "of such a file back."));
    p.addHelpOption();
    p.addOptions({
        {"inputs", "Number of inputs (1-99, default 16).", "N"},
        {"outputs", "Number of outputs (1-99, default 16).", "N"},
        {"audio", "The matrix has audio (default)."},
        {"no-audio", "The matrix has no audio layer."},
        {"vca", "Series \"VCA\": V, A and C are independent layers."},
        {"tcp-port", "Listen on 127.0.0.1:P (0 picks a free port).", "P"},
        {"pty-link", "Open a pseudo-terminal and link its slave end at PATH.", "PATH"},
        {"ident", "Answer to \"I\" (default \"SRLN-MX R2.0\").", "TEXT"},
        {"baud", "Carry every byte, both ways, at the pace of an N-baud 8N1 line (ten bit "
                 "times a byte), on the pty and on each TCP connection (default: at once).", "N"},
        {"line-jitter", "With --baud: each piece arrives up to MS milliseconds later than the "
                        "line carried it, in order.", "MS"},
        // Starting state, applied in this order.
        {"route-diagonal", "Start with input n routed to output n on every layer."},
        {"stored-presets", "Then store the routing as these presets (1-32, comma list).", "LIST"},
        {"apply", "Then apply this command text as if a client sent it, answering nobody "
                  "(repeatable), e.g. \"0001V02K01P\".", "CMDS"},
        // Faults.
        {"silent", "Receive and log, never reply."},
        {"drop-echo", "Do not answer this command text (repeatable, or a comma list).", "CMD"},
        {"delay", "Delay every reply by MS milliseconds.", "MS"},
        {"delay-for", "Delay the reply to this command text by MS milliseconds; later replies "
                      "wait behind it (repeatable), e.g. 0102V:1500.", "CMD:MS"},
        {"chunk", "Deliver replies in pieces of N bytes.", "N"},
        {"junk", "Send a junk line \"JUNK\" before every status reply."},
        {"ident-first", "Send the \"I\" of the status reply first, the rest MS ms later.", "MS"},
        {"update-every", "Send \"update\" to every client every MS milliseconds.", "MS"},
        {"update-in-replies", "Put \"update\" into every reply: after each echo and the answer "
                              "to \"I\", before the closing \"I\" of the status reply."},
        {"close-after", "Close a TCP connection after it sent N commands.", "N"},
        {"reset-mid-reply", "Cut every reply longer than N bytes after N bytes and drop the "
                            "connection: TCP with a reset, the pty by taking the line away.", "N"},
        {"pty-gone-after", "Take the pty line away (master closed, link removed) when it "
                           "brings its Nth command since the simulator opened it, before "
                           "serving it.", "N"},
        {"pty-back-after", "Put a line taken away by a fault back at the same link after MS "
                           "milliseconds (default: it stays away).", "MS"},
        {"flood", "Send BYTES bytes of line noise to each TCP client as it connects, and "
                  "down the pty whenever a program opens the line.", "BYTES"},
        // Field tools.
        {"tap", "Be a tap in front of a real matrix at MATRIX: a serial device's path (opened at "
                "9600 8N1) or ADDRESS:PORT. It listens where the console looks (--pty-link and/or "
                "--tcp-port) and passes every byte both ways at once; a matrix link that drops is "
                "reported and tried again every second.", "MATRIX"},
        {"record", "Write every piece that passes, with its time, to FILE (one line each; see "
                   "the manual page).", "FILE"},
        {"replay", "Play the matrix's side of a recording: each command is answered as the "
                   "matrix answered it then, with the recorded delays; a command the recording "
                   "does not hold is reported and answered with silence.", "FILE"},
        // Bounds.
        {"max-clients", "Close at once a TCP connection past N open ones (default 16).", "N"},
        {"outbox-limit", "Drop a client whose unsent replies pass BYTES bytes because it reads "
                         "nothing: a TCP connection is closed, the pty's waiting bytes are "
                         "thrown away (default 4194304).", "BYTES"},
    });
    p.process(app);

    // A tcpPort of -1 means --tcp-port was not given. It only becomes 5555 later, when --pty-link
    // is missing as well.
    int inputs = 16, outputs = 16, tcpPort = -1, delay = 0, chunk = 0, identFirst = 0,
        updateEvery = 0, closeAfter = 0, resetMidReply = 0, ptyGoneAfter = 0, ptyBackAfter = 0,
        flood = 0, maxClients = sim::MatrixSimulator::DefaultMaxClients,
        outboxLimit = int(sim::MatrixSimulator::DefaultOutboxLimit), baud = 0, lineJitter = 0;
    // Each option has its own range, and any bad value ends the program with exit status 2 before
    // anything is opened.
    if (!readNumber(p, "inputs", 1, 99, inputs) || !readNumber(p, "outputs", 1, 99, outputs)
        || !readNumber(p, "tcp-port", 0, 65535, tcpPort) || !readNumber(p, "delay", 0, 600000, delay)
        || !readNumber(p, "chunk", 0, 1 << 20, chunk)
        || !readNumber(p, "ident-first", 0, 600000, identFirst)
        || !readNumber(p, "update-every", 0, 600000, updateEvery)
        || !readNumber(p, "close-after", 0, 1 << 30, closeAfter)
        || !readNumber(p, "reset-mid-reply", 0, 1 << 30, resetMidReply)
        || !readNumber(p, "pty-gone-after", 0, 1 << 30, ptyGoneAfter)
        || !readNumber(p, "pty-back-after", 0, 600000, ptyBackAfter)
        || !readNumber(p, "flood", 0, 1 << 30, flood)
        || !readNumber(p, "max-clients", 1, 1000, maxClients)
        || !readNumber(p, "outbox-limit", 1, 1 << 30, outboxLimit)
        || !readNumber(p, "baud", 50, 4000000, baud) || !readNumber(p, "line-jitter", 0, 10000, lineJitter))
        return 2;
    // --line-jitter is refused without --baud, since it only shifts pieces that the line pace
    // carries.
    if (p.isSet("line-jitter") && !p.isSet("baud")) {
        std::fprintf(stderr, "matrix-sim: --line-jitter wants --baud\n");
        return 2;
    }
    QList<int> storedPresets;
    // Empty entries are skipped and spaces are trimmed, so "1, 3,," gives presets 1 and 3. Any
    // entry outside 1 to 32, or not a number, ends the program.
    for (const QString &n : p.value("stored-presets").split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int preset = n.trimmed().toInt(&ok);
        if (!ok || preset < 1 || preset > 32) {
            std::fprintf(stderr, "matrix-sim: --stored-presets wants numbers from 1 to 32, not \"%s\"\n",
                         qPrintable(n));
            return 2;
        }
        storedPresets << preset;
    }
    QList<QPair<QByteArray, int>> delayFor;
    for (const QString &v : p.values("delay-for")) {
        // The last colon splits the option, so "0102V:1500" gives the command "0102V" and 1500 ms.
        // A colon at the start leaves ok false and is refused.
        const int colon = v.lastIndexOf(QLatin1Char(':'));
        bool ok = false;
        const int ms = colon > 0 ? v.mid(colon + 1).toInt(&ok) : 0;
        if (!ok || ms < 0 || ms > 600000) {
            std::fprintf(stderr, "matrix-sim: --delay-for wants CMD:MS, not \"%s\"\n",
                         qPrintable(v));
            return 2;
        }
        delayFor.append({v.left(colon).toLatin1(), ms});
    }
    // Both audio options at once are refused, even though only --no-audio is read later.
    if (p.isSet("audio") && p.isSet("no-audio")) {
        std::fprintf(stderr, "matrix-sim: --audio and --no-audio exclude each other\n");
        return 2;
    }
    const QString ptyLink = p.value("pty-link");
    if (p.isSet("pty-link") && ptyLink.isEmpty()) {
        std::fprintf(stderr, "matrix-sim: --pty-link wants a path\n");
        return 2;
    }
    // Without either side given, the simulator, and the tap as well, listens on TCP port 5555.
    if (tcpPort < 0 && ptyLink.isEmpty())
        tcpPort = 5555;
    if (p.isSet("tap")) {
        // Every matrix-only option is refused with --tap. runTap then opens its own recording, so
        // none of the work below runs for a tap.
        for (const char *option : MatrixOnly) {
            if (p.isSet(QLatin1String(option))) {
                std::fprintf(stderr, "matrix-sim: --%s does not go with --tap\n", option);
                return 2;
            }
        }
        return sim::runTap(app, p, tcpPort, ptyLink);
    }
    std::shared_ptr<sim::Replay> replay;
    if (p.isSet("replay")) {
        QList<sim::RecordedPiece> pieces;
        QString error;
        if (!sim::readRecording(p.value("replay"), pieces, error)) {
            std::fprintf(stderr, "matrix-sim: --replay %s: %s\n", qPrintable(p.value("replay")), qPrintable(error));
            return 2;
        }
        replay = std::make_shared<sim::Replay>(pieces);
        // Bytes that the matrix sent before any command was recorded cannot be tied to a command,
        // so they are only reported.
        if (replay->unplayedBytes() > 0)
            sim::logLine(QStringLiteral("replay: %1 bytes the matrix sent before any command on their side are not played")
                             .arg(replay->unplayedBytes()));
    }
    // The recording is opened after the replay file has been read.
    sim::RecordWriter recording;
    if (!sim::openRecording(p, recording))
        return 2;

    sim::MatrixSimulator sim;
    sim.setSize(inputs, outputs);
    sim.setAudio(!p.isSet("no-audio"));
    sim.setVca(p.isSet("vca"));
    if (p.isSet("ident"))
        sim.setIdentification(p.value("ident").toLocal8Bit());
    sim.setSilent(p.isSet("silent"));
    QSet<QByteArray> drop;
    // Each --drop-echo can hold a comma list, and entries are trimmed, so "0102V, 02K" drops the
    // replies to both commands.
    for (const QString &v : p.values("drop-echo")) {
        for (const QString &cmd : v.split(QLatin1Char(','), Qt::SkipEmptyParts))
            drop.insert(cmd.trimmed().toLatin1());
    }
    sim.setDropEcho(drop);
    sim.setReplyDelay(delay);
    sim.setChunkSize(chunk);
    if (p.isSet("junk"))
        sim.setJunkLine("JUNK");
    sim.setIdentFirst(identFirst);
    sim.setUpdateInterval(updateEvery);
    sim.setCloseAfter(closeAfter);
    for (const auto &[command, ms] : delayFor)
        sim.setReplyDelayFor(command, ms);
    sim.setUpdateInReplies(p.isSet("update-in-replies"));
    sim.setResetMidReply(resetMidReply);
    sim.setPtyGoneAfter(ptyGoneAfter);
    sim.setPtyBackAfter(ptyBackAfter);
    sim.setFloodOnConnect(flood);
    sim.setMaxClients(maxClients);
    sim.setOutboxLimit(outboxLimit);
    sim.setBaud(baud, lineJitter);
    sim.setReplay(replay);

    // The size, audio and vca settings are applied first because diagonal reads them. The order
    // diagonal, then presets, then --apply follows the description above. Each --apply text is
    // applied in the order given.
    if (p.isSet("route-diagonal"))
        sim.applyCommands(diagonal(sim));
    for (int preset : storedPresets)
        sim.setPresetStored(preset, true);
    for (const QString &commands : p.values("apply"))
        sim.applyCommands(commands.toLatin1());

    // Each command on stderr; what happened to a client also in the recording, as a note.
    const auto log = [&recording](const QString &client, const QString &what) {
        sim::logLine(client + QLatin1Char(' ') + what);
        recording.note(client + QLatin1Char(' ') + what);
    };
    QObject::connect(&sim, &sim::MatrixSimulator::commandFrom, &app, [](const QString &client, const QByteArray &command) {
        sim::logLine(client + QLatin1Char(' ') + QString::fromLatin1(command));
    });
    QObject::connect(&sim, &sim::MatrixSimulator::connectionCut, &app,
                     [log](const QString &client) { log(client, QStringLiteral("(cut)")); });
    QObject::connect(&sim, &sim::MatrixSimulator::clientDropped, &app,
                     [log](const QString &client) { log(client, QStringLiteral("(dropped: past a bound)")); });
    QObject::connect(&sim, &sim::MatrixSimulator::traffic, &app, [&recording](const QString &client, core::traffic::Direction direction, const QByteArray &bytes) {
        recording.piece(client, direction, bytes);
    });
    // A line of 0 stands for a recording that holds no command. Any other line names the nearest
    // recorded command and where it sits.
    QObject::connect(&sim, &sim::MatrixSimulator::notInRecording, &app,
                     [](const QString &client, const QByteArray &command, const QByteArray &nearest, int line) {
                         const std::string c = core::traffic::quoted(std::string_view(command.constData(), size_t(command.size())));
                         const std::string n = core::traffic::quoted(std::string_view(nearest.constData(), size_t(nearest.size())));
                         sim::logLine(line > 0 ? QStringLiteral("replay: %1 from %2 is not in the recording; the nearest recorded command is %3 (line %4); no answer")
                                                     .arg(QString::fromStdString(c), client, QString::fromStdString(n)).arg(line)
                                               : QStringLiteral("replay: %1 from %2 is not in the recording, which holds no command; no answer")
                                                     .arg(QString::fromStdString(c), client));
                     });
    // The signal handlers are installed before anything listens, so a SIGTERM that arrives early
    // still quits through exec.
    if (!sim::quitOnSignals())
        return 1;

    // Listening happens after all settings and the starting state, so the first client already
    // sees the finished matrix.
    if (tcpPort >= 0) {
        if (!sim.listenTcp(quint16(tcpPort))) {
            std::fprintf(stderr, "matrix-sim: cannot listen on 127.0.0.1:%d\n", tcpPort);
            return 1;
        }
    }
    if (!ptyLink.isEmpty()) {
        if (!sim.openPty(ptyLink)) {
            std::fprintf(stderr, "matrix-sim: cannot open a pseudo-terminal linked at %s: %s\n",
                         qPrintable(ptyLink), std::strerror(errno));
            return 1;
        }
    }
    // printReady gets the port actually bound, which differs from tcpPort when 0 asked for a free
    // port.
    sim::printReady(sim.tcpPort(), tcpPort >= 0, sim.ptySlaveName(), sim.ptyLinkPath());

    const int rc = app.exec();
    // The simulator's connections are closed after the event loop returns, before the recording
    // goes out of scope.
    sim.closeAll();
    return rc;
}
