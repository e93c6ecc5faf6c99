/*
 * SimProcess runs the matrix simulator as a child and reads its readiness lines to learn its TCP
 * port. Controller then talks to that port over short-lived local sockets. read sends the status
 * command and parses the reply into a crosspoint table, and matches compares that table with the
 * console's cell by cell. moveRoutes reads once, then on one connection moves each layer of each
 * output to the next input, keeping its copy in step with each echo. m_next persists between
 * calls, so each call continues the round where the last one stopped.
 */
#include "tests/reliability/SoakDevices.h"

#include "core/StatusReply.h"

#include <QHostAddress>
#include <QRandomGenerator>
#include <QTcpSocket>

#include <string>

namespace reliability {

namespace {

constexpr int AnswerMs = 5000; // generous: the simulator answers at once

} // namespace

SimProcess::~SimProcess()
{
    // Terminates first, then kills if it has not ended within three seconds; each wait is bounded,
    // so teardown cannot hang.
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(3000)) {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
}

bool SimProcess::start(const QStringList &options, bool lowPort)
{
    // With port 0, the port is taken from the simulator's readiness line rather than chosen here.
    if (!lowPort)
        return startOn(options, 0);
    // A port of the range now and then taken by another program: another one then.
    const int span = 32767 - 20000;
    int port = 20000 + int(QRandomGenerator::global()->bounded(span));
    // Steps by 97 around the 12767-port span from a random start, for up to 20 tries: 32700 is
    // followed by 20000 + (12700 + 97) % 12767 = 20030.
    for (int tries = 0; tries < 20; ++tries, port = 20000 + (port - 20000 + 97) % span) {
        if (startOn(options, quint16(port)))
            return true;
    }
    return false;
}

bool SimProcess::startOn(const QStringList &options, quint16 port)
{
    m_process.setStandardErrorFile(QProcess::nullDevice()); // a line per command received
    m_process.start(QStringLiteral(SOAK_MATRIX_SIM_PATH),
                    options + QStringList{QStringLiteral("--tcp-port"), QString::number(port)});
    if (!m_process.waitForStarted(5000)) {
        m_error = m_process.errorString();
        return false;
    }
    // It says it is ready with one line per transport.
    const bool wantsPty = options.contains(QStringLiteral("--pty-link"));
    const QByteArray tcpLine = "listening tcp 127.0.0.1:";
    QByteArray said;
    // Output is gathered and rescanned whole on each pass, since a line can arrive split across
    // reads.
    while (m_process.waitForReadyRead(10000)) {
        said += m_process.readAllStandardOutput();
        bool pty = false;
        for (const QByteArray &line : said.split('\n')) {
            if (line.startsWith(tcpLine))
                m_port = quint16(line.mid(tcpLine.size()).toUInt());
            pty = pty || line.startsWith("pty ");
        }
        // Ready only when the text ends in a newline and a port was seen, plus a pty line when
        // --pty-link was asked for.
        if (said.endsWith('\n') && m_port != 0 && (pty || !wantsPty)) {
            // Closing the channel makes later output be discarded instead of piling up unread.
            m_process.closeReadChannel(QProcess::StandardOutput);
            return true;
        }
    }
    m_error = QStringLiteral("matrix-sim did not become ready: ") + QString::fromLocal8Bit(said);
    m_process.kill();
    m_process.waitForFinished(3000);
    return false;
}

Controller::Controller(quint16 port, int inputs, int outputs, bool vca, bool audio)
    : m_port(port), m_inputs(inputs), m_outputs(outputs), m_vca(vca), m_audio(audio)
{
}

QList<int> Controller::layers() const
{
    // Video is always moved; audio and the composite layer are added only when the matrix has
    // them.
    QList<int> l{core::LayerVideo};
    if (m_audio)
        l << core::LayerAudio;
    if (m_vca)
        l << core::LayerComposite;
    return l;
}

bool Controller::exchange(QTcpSocket &socket, const QByteArray &command, const QByteArray &expect, QByteArray *reply)
{
    socket.write(command);
    if (!socket.waitForBytesWritten(AnswerMs))
        return false;
    QByteArray got;
    // Reads until expect appears anywhere in what arrived; each wait has its own limit, so a slow
    // trickle can take longer in total.
    while (!got.contains(expect)) {
        if (!socket.waitForReadyRead(AnswerMs))
            return false;
        got += socket.readAll();
    }
    if (reply)
        *reply = got;
    return true;
}

bool Controller::read(core::CrosspointTable &routes)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, m_port);
    QByteArray reply;
    // The status reply counts as complete once "\rI" has arrived.
    if (!socket.waitForConnected(AnswerMs) || !exchange(socket, "00#", "\rI", &reply))
        return false;
    std::string text = reply.toStdString();
    core::StatusReport report;
    if (!core::ParseStatusReply(text, m_outputs, m_audio, report))
        return false;
    routes = report.routes;
    return true;
}

bool Controller::matches(const core::CrosspointTable &console)
{
    core::CrosspointTable device;
    if (!read(device))
        return false;
    // Channels are numbered from 1; one differing cell or a failed read gives false.
    for (int o = 1; o <= m_outputs; ++o)
        for (int i = 1; i <= m_inputs; ++i)
            if (device.get(o, i) != console.get(o, i))
                return false;
    return true;
}

bool Controller::moveRoutes(int moves)
{
    core::CrosspointTable routes;
    if (!read(routes))
        return false;
    const QList<int> moved = layers();
    const int kinds = m_outputs * int(moved.size());
    // 0 or less means one full round: 16 outputs on video and audio give 32 moves.
    if (moves <= 0)
        moves = kinds;
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, m_port);
    if (!socket.waitForConnected(AnswerMs))
        return false;
    for (int k = 0; k < moves; ++k, m_next = (m_next + 1) % kinds) {
        // m_next runs output by output: with video and audio, 0 is output 1 video, 1 is output 1
        // audio, and 2 is output 2 video.
        const int output = m_next / int(moved.size()) + 1;
        const int layer = moved[m_next % int(moved.size())];
        int from = 0;
        for (int i = 1; i <= m_inputs && from == 0; ++i)
            from = routes.get(output, i) & layer ? i : 0;
        // from is the first input routed on this layer, or 0 if none is; to is the next input, so
        // the last input wraps to 1 and 0 gives 1.
        const int to = from % m_inputs + 1;
        const char letter = layer == core::LayerVideo ? 'V' : layer == core::LayerAudio ? 'A' : 'C';
        // Output 3 to input 4 on video sends "0304V" and waits for "V0304".
        const QByteArray command = QString::asprintf("%02d%02d%c", output, to, letter).toLatin1();
        const QByteArray echo = QString::asprintf("%c%02d%02d", letter, output, to).toLatin1();
        if (!exchange(socket, command, echo, nullptr))
            return false;
        // The copy changes only after the echo arrives, so a later move of the same output starts
        // from this route.
        routes.set(output, from, routes.get(output, from) & ~layer);
        routes.set(output, to, routes.get(output, to) | layer);
    }
    return true;
}

} // namespace reliability
