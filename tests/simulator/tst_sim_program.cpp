// The matrix-sim program: ready lines, options, clean stop on SIGTERM.

#include "Peers.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

// One running matrix-sim, stopped by its pid with SIGTERM.
struct Program
{
    // The running matrix-sim; tests read its stderr after stop() to check what it logged.
    QProcess proc;
    QStringList ready; // the lines printed on stdout when ready
    quint16 port = 0;

    // Starts the program and collects whole stdout lines until at least readyLines have come,
    // waiting up to 5 s for each read. It returns false if the process does not start or goes
    // quiet first. One read can bring several lines, so ready may hold more than readyLines
    // entries.
    bool start(const QStringList &args, int readyLines = 1)
    {
        proc.start(QStringLiteral(MATRIX_SIM_PATH), args);
        if (!proc.waitForStarted(5000))
            return false;
        while (ready.size() < readyLines) {
            // It waits only when no whole line is already buffered, so lines that arrived together
            // are all taken before it blocks again.
            if (!proc.canReadLine() && !proc.waitForReadyRead(5000))
                return false;
            while (proc.canReadLine())
                ready << QString::fromLocal8Bit(proc.readLine()).trimmed();
        }
        // Only the first ready line is searched for the TCP port, so a program started with
        // --tcp-port must print its listening line first.
        const auto m = QRegularExpression("^listening tcp 127\\.0\\.0\\.1:(\\d+)$").match(ready[0]);
        if (m.hasMatch())
            port = quint16(m.captured(1).toUInt());
        return true;
    }

    // Returns false for a program that has already exited, so QVERIFY(p.stop()) also shows it was
    // still running. Success needs a normal exit with code 0 within 5 s of SIGTERM, meaning the
    // program caught the signal and shut down by itself; a death by the signal reports CrashExit
    // instead.
    bool stop()
    {
        if (proc.state() == QProcess::NotRunning)
            return false;
        ::kill(pid_t(proc.processId()), SIGTERM);
        return proc.waitForFinished(5000) && proc.exitStatus() == QProcess::NormalExit
            && proc.exitCode() == 0;
    }

    // Any program still running, for example after a failed check returned early, is killed with
    // SIGKILL and waited for, so no matrix-sim outlives its test.
    ~Program()
    {
        if (proc.state() != QProcess::NotRunning) {
            ::kill(pid_t(proc.processId()), SIGKILL);
            proc.waitForFinished(5000);
        }
    }
};

} // namespace

// Each slot starts its own matrix-sim through Program or QProcess and talks to it with TcpPeer and
// PtyPeer.
class TstSimProgram : public QObject
{
    Q_OBJECT
private slots:
    void readyLinesAndCleanStop();
    void options_data();
    void options();
    void silent();
    void flood();
    void ptyGoneAndBack();
    void tap();
    void recordAndReplay();
    void badOptions_data();
    void badOptions();

private:
    // Shared by every slot. Each test takes its own subpath (app/ports, gone, tap.rec, sim.rec) so
    // links and recordings don't collide.
    QTemporaryDir tmp;
};

void TstSimProgram::readyLinesAndCleanStop()
{
    const QString link = tmp.filePath("app/ports/COM1");
    Program p;
    // Port 0 lets the system pick a free port. Two ready lines are expected, the TCP line first
    // and then the pty line.
    QVERIFY(p.start({"--tcp-port", "0", "--pty-link", link, "--inputs", "4", "--outputs", "4"}, 2));
    QVERIFY2(p.port != 0, qPrintable(p.ready.join('|')));
    const auto m = QRegularExpression("^pty (/dev/pts/\\d+) linked at (.+)$").match(p.ready[1]);
    QVERIFY2(m.hasMatch(), qPrintable(p.ready[1]));
    QCOMPARE(m.captured(2), link);
    // The link must be a symlink to exactly the slave device named on the second ready line.
    QCOMPARE(QFileInfo(link).symLinkTarget(), m.captured(1));

    TcpPeer tcp;
    PtyPeer line;
    QVERIFY(tcp.connectTo(p.port));
    QVERIFY(line.open(link));
    QCOMPARE(tcp.exchange("0102V"), "V0102" + kIdent);
    // The pty client first reads the "update" caused by the TCP client's 0102V and then its own
    // echo. The TCP client's empty exchange then shows only the notice for the pty's 0203A.
    QCOMPARE(line.exchange("0203A"), "update" "A0203" + kIdent);
    QCOMPARE(tcp.exchange(""), "update" + kIdent);

    // Each command on stderr with a time stamp and where it came from.
    line.close();
    QVERIFY(p.stop());
    // Read after the process has ended, so the whole log is there.
    const QString log = QString::fromLocal8Bit(p.proc.readAllStandardError());
    // The first TCP client is named "tcp#1"; the pty client is named "pty".
    QVERIFY2(log.contains(QRegularExpression(
                 "^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} tcp#1 0102V$",
                 QRegularExpression::MultilineOption)),
             qPrintable(log));
    QVERIFY2(log.contains(QRegularExpression(" pty 0203A$", QRegularExpression::MultilineOption)),
             qPrintable(log));
    // A clean stop also takes the pty link away.
    QVERIFY(!QFileInfo(link).isSymLink());
}

void TstSimProgram::options_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("send");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<bool>("closes");

    // The preset line with none of presets 1..8 stored.
    const QByteArray noPresets = "PST:00,00,00,00,00,00,00,00,\r";
    // Worked example for a 2 x 2 VCA matrix, where digits are output then input. 0102C puts input
    // 2 on output 1 of the composite layer. 0203C names input 3, which is beyond the 2 inputs, so
    // it is echoed but changes nothing. This gives C02,00 while V and A stay 00.
    QTest::newRow("size and VCA") << QStringList{"--inputs", "2", "--outputs", "2", "--vca"}
                                  << QByteArray("0102C0203C00#")
                                  << "C0102C0203" + noPresets
                                         + "V00,00,\rA00,00,\rC02,00,\r+0%0&0\rI"
                                  << false;
    // Without audio, 0101A is echoed but not applied, and C routes video: V02,00 and A00,00.
    QTest::newRow("no audio") << QStringList{"--inputs", "2", "--outputs", "2", "--no-audio"}
                              << QByteArray("0102C0101A00#")
                              << "C0102A0101" + noPresets
                                     + "V02,00,\rA00,00,\rC00,00,\r+0%0&0\rI"
                              << false;
    QTest::newRow("ident") << QStringList{"--ident", "MX 0808"} << QByteArray("I")
                           << QByteArray("MX 0808") << false;
    // Listed commands are applied but not echoed, so only V0103 comes back. Repeating the option
    // and giving a comma list have the same effect.
    QTest::newRow("drop-echo repeated")
        << QStringList{"--drop-echo", "0101V", "--drop-echo", "0102V"}
        << QByteArray("0101V0102V0103V") << QByteArray("V0103") << false;
    QTest::newRow("drop-echo list") << QStringList{"--drop-echo", "0101V,0102V"}
                                    << QByteArray("0101V0102V0103V") << QByteArray("V0103")
                                    << false;
    QTest::newRow("delay") << QStringList{"--delay", "100"} << QByteArray("0101V")
                           << QByteArray("V0101") << false;
    // Replies cut into 4-byte pieces still add up to the identification, because the check waits
    // for the full size first.
    QTest::newRow("chunk") << QStringList{"--chunk", "4"} << QByteArray("I") << kIdent << false;
    // --junk takes no value here. "JUNK\r" comes just before the status reply.
    QTest::newRow("junk") << QStringList{"--junk", "--inputs", "1", "--outputs", "1"}
                          << QByteArray("00#")
                          << "JUNK\r" + noPresets + "V00,\rA00,\rC00,\r+0%0&0\rI" << false;
    // The status reply's closing "I" arrives ahead of the rest of the reply.
    QTest::newRow("ident-first") << QStringList{"--ident-first", "100", "--inputs", "1",
                                                "--outputs", "1"}
                                 << QByteArray("00#")
                                 << "I" + noPresets + "V00,\rA00,\rC00,\r+0%0&0\r" << false;
    // Nothing is sent; the client still gets unprompted "update" notices, two of them before the
    // check.
    QTest::newRow("update-every") << QStringList{"--update-every", "30"} << QByteArray()
                                  << QByteArray("updateupdate") << false;
    // The connection closes after the first command, so 0102V is never echoed. The closes flag
    // then requires that nothing more came at all.
    QTest::newRow("close-after") << QStringList{"--close-after", "1"}
                                 << QByteArray("0101V0102V") << QByteArray("V0101") << true;
    // Apply order traced: the diagonal is stored as presets 1 and 3. 0001V puts input 1 on every
    // video output, and 02K stores that as preset 2. 01P recalls preset 1, restoring the diagonal
    // V01,02. 1Q sets freeze, giving &1.
    QTest::newRow("starting state: diagonal, stored presets, then commands")
        << QStringList{"--inputs", "2", "--outputs", "2", "--vca", "--route-diagonal",
                       "--stored-presets", "1,3", "--apply", "0001V02K", "--apply", "01P1Q"}
        << QByteArray("00#")
        << QByteArray("PST:01,01,01,00,00,00,00,00,\rV01,02,\rA01,02,\rC01,02,\r+0%0&1\rI")
        << false;
    // Diagonal on a 3 x 2 non-VCA matrix fills only video and audio; the C line stays 00.
    QTest::newRow("diagonal, other series") << QStringList{"--inputs", "3", "--outputs", "2",
                                                           "--route-diagonal"}
                                            << QByteArray("00#")
                                            << QByteArray("PST:00,00,00,00,00,00,00,00,\r"
                                                          "V01,02,\rA01,02,\rC00,00,\r+0%0&0\rI")
                                            << false;
    // Only 0101V is delayed, by 200, and its echo still comes before the next command's, so order
    // is kept.
    QTest::newRow("delay-for") << QStringList{"--delay-for", "0101V:200"}
                               << QByteArray("0101V0102V") << QByteArray("V0101V0102") << false;
    // The client's own change is followed by "update" right after its echo.
    QTest::newRow("update-in-replies") << QStringList{"--update-in-replies"}
                                       << QByteArray("0101V") << QByteArray("V0101update")
                                       << false;
    // The connection drops once the echo and 7 bytes of the status reply ("PST:00,") have been
    // sent.
    QTest::newRow("reset-mid-reply") << QStringList{"--reset-mid-reply", "7"}
                                     << QByteArray("0101V00#") << QByteArray("V0101PST:00,")
                                     << true;
}

// Only the first expected.size() bytes are compared, because later output such as notices may
// follow. Rows that close must match the whole input.
void TstSimProgram::options()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, send);
    QFETCH(QByteArray, expected);
    QFETCH(bool, closes);

    Program p;
    QVERIFY(p.start(QStringList{"--tcp-port", "0"} + args));
    TcpPeer tcp;
    QVERIFY(tcp.connectTo(p.port));
    tcp.send(send);
    QVERIFY2(tcp.waitForSize(int(expected.size())), tcp.in.constData());
    QCOMPARE(tcp.in.left(expected.size()), expected);
    if (closes) {
        QVERIFY(tcp.waitForClosed());
        QCOMPARE(tcp.in, expected);
    }
    QVERIFY(p.stop());
}

// The program reads and logs commands but answers nothing. Seeing "tcp#1 I" in the log shows all
// three commands were taken in before the empty input is checked.
void TstSimProgram::silent()
{
    Program p;
    QVERIFY(p.start({"--tcp-port", "0", "--silent"}));
    TcpPeer tcp;
    QVERIFY(tcp.connectTo(p.port));
    tcp.send("0101V00#I");
    QByteArray log;
    QVERIFY(QTest::qWaitFor([&] {
        log += p.proc.readAllStandardError();
        return log.contains("tcp#1 I\n");
    }, 5000));
    QTest::qWait(200); // anything it did send would have come by now
    QVERIFY2(tcp.in.isEmpty(), tcp.in.constData());
    QVERIFY(p.stop());
}

// 200000 unprompted bytes come on connect. An "I" is still answered, and the exact total shows
// that nothing else was sent.
void TstSimProgram::flood()
{
    Program p;
    QVERIFY(p.start({"--tcp-port", "0", "--flood", "200000"}));
    TcpPeer tcp;
    QVERIFY(tcp.connectTo(p.port));
    QVERIFY(tcp.waitForSize(200000, 10000));
    tcp.send("I");
    QVERIFY(tcp.waitFor(kIdent));
    QCOMPARE(tcp.in.size(), 200000 + kIdent.size());
    QVERIFY(p.stop());
}

void TstSimProgram::ptyGoneAndBack()
{
    const QString link = tmp.filePath("gone/COM1");
    Program p;
    // The pty goes away after the second command, and a new one appears at the same link later.
    QVERIFY(p.start({"--pty-link", link, "--pty-gone-after", "2", "--pty-back-after", "100"}));
    PtyPeer line;
    QVERIFY(line.open(link));
    line.send("0101V");
    QVERIFY(line.waitFor("V0101"));
    line.send("0102V");
    // 0102V is the second command, so the line hangs up instead of echoing it.
    QTRY_VERIFY(line.hungUp);
    line.close();
    QTRY_VERIFY(QFileInfo(link).isSymLink()); // back at the same link
    QVERIFY(line.open(link));
    line.send("0103V");
    QVERIFY(line.waitFor("V0103"));
    QVERIFY(p.stop());
    const QString log = QString::fromLocal8Bit(p.proc.readAllStandardError());
    // The break shows in the log as "pty (cut)".
    QVERIFY2(log.contains(QRegularExpression(" pty \\(cut\\)$", QRegularExpression::MultilineOption)),
             qPrintable(log));
}

// A tap in front of a matrix program: the client's exchange passes unchanged, each piece is a
// trail line on stderr, and the recording holds it.
void TstSimProgram::tap()
{
    // The matrix starts first so that its port can be given to --tap as the target.
    Program matrix;
    QVERIFY(matrix.start({"--tcp-port", "0"}));
    const QString record = tmp.filePath("tap.rec");
    const QString target = QStringLiteral("127.0.0.1:%1").arg(matrix.port);
    Program tap;
    // The tap prints two ready lines: its listening line, then "tap to" and the target.
    QVERIFY(tap.start({"--tap", target, "--tcp-port", "0", "--record", record}, 2));
    QCOMPARE(tap.ready[1], "tap to " + target);
    TcpPeer console;
    QVERIFY(console.connectTo(tap.port));
    QCOMPARE(console.exchange("0102V"), "V0102" + kIdent);
    QVERIFY(tap.stop());
    QVERIFY(matrix.stop());

    const QString log = QString::fromLocal8Bit(tap.proc.readAllStandardError());
    QByteArray sent, received;
    // A trail line is a time stamp, "sarvelon.tap: [tcp#1]", the target, a direction arrow and the
    // quoted piece. Joining the captured pieces for each direction rebuilds each stream, however
    // it was split.
    const QRegularExpression line("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} sarvelon\\.tap: \\[tcp#1\\] "
                                  + QRegularExpression::escape(target) + " (->|<-) \"([^\"\\\\]*)\"$",
                                  QRegularExpression::MultilineOption);
    for (auto it = line.globalMatch(log); it.hasNext();) {
        const auto m = it.next();
        (m.captured(1) == "->" ? sent : received) += m.captured(2).toLatin1();
    }
    // The tap saw the command and then the "I" that the exchange added after it.
    QCOMPARE(sent, QByteArray("0102VI"));
    QCOMPARE(received, "V0102" + kIdent);
    QFile file(record);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // A header line, then each piece as seconds.milliseconds, client, arrow and quoted bytes.
    QVERIFY2(text.startsWith("# matrix-sim recording 1\n"), text.constData());
    QVERIFY2(QRegularExpression("\n\\d+\\.\\d{3} tcp#1 -> \"0102VI\"\n").match(QString::fromLatin1(text)).hasMatch(),
             text.constData());
}

// The simulator recorded with a fault, then played back: the same answers, and a command the
// recording does not hold reported with the nearest one.
void TstSimProgram::recordAndReplay()
{
    const QString record = tmp.filePath("sim.rec");
    QByteArray first;
    {
        // The inner block destroys the recording program before the replay starts.
        Program matrix;
        // The 0102V echo is dropped, so the recording holds only V0101 and the identification for
        // that exchange. The replay must give back that same gap.
        QVERIFY(matrix.start({"--tcp-port", "0", "--drop-echo", "0102V", "--record", record}));
        TcpPeer console;
        QVERIFY(console.connectTo(matrix.port));
        first = console.exchange("0101V0102V");
        QCOMPARE(first, "V0101" + kIdent);
        QVERIFY(matrix.stop());
    }
    Program replay;
    QVERIFY(replay.start({"--tcp-port", "0", "--replay", record}));
    TcpPeer console;
    QVERIFY(console.connectTo(replay.port));
    QCOMPARE(console.exchange("0101V0102V"), first);
    // 0103V is not recorded, so the replay logs the nearest recorded command and sends nothing;
    // console.in stays empty.
    console.send("0103V");
    QByteArray log;
    QVERIFY(QTest::qWaitFor([&] {
        log += replay.proc.readAllStandardError();
        return log.contains("no answer");
    }, 5000));
    QVERIFY2(QRegularExpression("replay: \"0103V\" from tcp#1 is not in the recording; the nearest recorded "
                                "command is \"0101V\" \\(line \\d+\\); no answer\n")
                 .match(QString::fromLatin1(log)).hasMatch(),
             log.constData());
    QVERIFY(replay.stop());
    QCOMPARE(console.in, QByteArray());
}

void TstSimProgram::badOptions_data()
{
    // Every row must make the program refuse to start: exit code 2, nothing on stdout, a message
    // on stderr.
    QTest::addColumn<QStringList>("args");
    QTest::newRow("no inputs") << QStringList{"--inputs", "0"};
    QTest::newRow("too many outputs") << QStringList{"--outputs", "100"};
    QTest::newRow("delay not a number") << QStringList{"--delay", "soon"};
    QTest::newRow("audio both ways") << QStringList{"--audio", "--no-audio"};
    QTest::newRow("port out of range") << QStringList{"--tcp-port", "70000"};
    QTest::newRow("preset 33") << QStringList{"--stored-presets", "1,33"};
    QTest::newRow("delay-for without time") << QStringList{"--delay-for", "0101V"};
    QTest::newRow("flood not a number") << QStringList{"--flood", "lots"};
    QTest::newRow("no clients") << QStringList{"--max-clients", "0"};
    QTest::newRow("baud 0") << QStringList{"--baud", "0"};
    QTest::newRow("jitter without baud") << QStringList{"--line-jitter", "5"};
    QTest::newRow("tap to nothing") << QStringList{"--tap", "somewhere"};
    // Options that shape a matrix are rejected together with --tap.
    QTest::newRow("tap with a matrix's option") << QStringList{"--tap", "127.0.0.1:1", "--inputs", "4"};
    QTest::newRow("replay of no file") << QStringList{"--replay", "/nonexistent/x.rec"};
}

void TstSimProgram::badOptions()
{
    QFETCH(QStringList, args);
    QProcess proc;
    proc.start(QStringLiteral(MATRIX_SIM_PATH), args);
    // With bad options the program must end by itself, without printing a ready line.
    QVERIFY(proc.waitForFinished(5000));
    QCOMPARE(proc.exitCode(), 2);
    QVERIFY(proc.readAllStandardOutput().isEmpty());
    QVERIFY(!proc.readAllStandardError().isEmpty());
}

QTEST_GUILESS_MAIN(TstSimProgram)
#include "tst_sim_program.moc"
