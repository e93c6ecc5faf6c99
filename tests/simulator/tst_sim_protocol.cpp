/*
 * Runs MatrixSimulator in-process and checks its text protocol through TCP and pty peers. It
 * covers the reversed echo of each command, the status reply to "00#", and how V, A and C route on
 * each layer for VCA, non-VCA and no-audio models. It also checks presets, flags and reset,
 * "update" notices sent to the other clients, and the byte and command logs. Each test builds its
 * own simulator, sets size and model before listening, and connects peers. It then compares both
 * what the peers receive and the state read back through route, presetStored and statusReply. With
 * setSize(4, 3) there are 4 inputs and 3 outputs, and "0102V" puts input 2 on output 1.
 */
#include "simulator/MatrixSimulator.h"

#include "Peers.h"

#include <QFileInfo>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using sim::MatrixSimulator;

namespace {

// "2,0,0": the inputs of outputs 1..n on one layer.
QString layerText(const MatrixSimulator &s, MatrixSimulator::LayerIndex layer)
{
    // One number per output, 1..outputs(), with 0 where nothing is routed: "2,0,0" after 0102V on
    // a 4 x 3 matrix.
    QStringList parts;
    for (int o = 1; o <= s.outputs(); ++o)
        parts << QString::number(s.route(layer, o));
    return parts.join(',');
}

} // namespace

class TstSimProtocol : public QObject
{
    Q_OBJECT
private slots:
    void echoes_data();
    void echoes();
    void statusReply_data();
    void statusReply();
    void layers_data();
    void layers();
    void presetsFlagsAndReset();
    void presetNumbers_data();
    void presetNumbers();
    void scenesAreKeptApart();
    void applyCommandsAnswersNobody();
    void identificationSatisfiesNoWait();
    void logsEveryByteAndCommand();
    void updateGoesToTheOtherClients();

    void ptyLine();
    void ptyWithSerialPort();
    void ptyLinkNeverReplacesAFile();

private:
    // Holds the pty links made by the pty tests.
    QTemporaryDir tmp;
};

void TstSimProtocol::echoes_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("reply");

    // The echo puts the letter first and then the four digits, so "0312V" gives "V0312"; lower
    // case works the same way.
    for (const char *l : {"V", "A", "C", "v", "a", "c"})
        QTest::newRow(l) << QByteArray("0312") + l << QByteArray(l) + "0312";
    QTest::newRow("to every output") << QByteArray("0005C") << QByteArray("C0005");
    QTest::newRow("out of range, still echoed") << QByteArray("9917V") << QByteArray("V9917");
    QTest::newRow("store") << QByteArray("07K") << QByteArray("K07");
    QTest::newRow("recall") << QByteArray("07P") << QByteArray("P07");
    QTest::newRow("preset beyond 32") << QByteArray("40K") << QByteArray("K40");
    QTest::newRow("identification") << QByteArray("I") << kIdent;
    // These commands are acted on or ignored without any reply.
    for (const char *silentOne : {"test", "R", "1W", "0W", "1O", "1Q"})
        QTest::newRow(silentOne) << QByteArray(silentOne) << QByteArray();
    // Commands sent together are parsed one after another; 1W adds nothing to the replies.
    QTest::newRow("several at once") << QByteArray("0102V07K1W0203a")
                                     << QByteArray("V0102K07a0203");
}

void TstSimProtocol::echoes()
{
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, reply);
    MatrixSimulator s;
    QVERIFY(s.listenTcp());
    TcpPeer a;
    QVERIFY(a.connectTo(s.tcpPort()));
    QCOMPARE(a.exchange(command), reply + kIdent);
}

void TstSimProtocol::statusReply_data()
{
    QTest::addColumn<bool>("vca");
    QTest::addColumn<bool>("audio");
    QTest::addColumn<QByteArray>("commands");
    QTest::addColumn<QByteArray>("status");

    // Traced: 0102V gives V02,00,00, 0203A gives A00,03,00 and 0304C gives C00,00,04. 02K and 08K
    // mark presets 2 and 8 in the PST line. 1W and 1Q give +1 and &1.
    QTest::newRow("VCA") << true << true << QByteArray("0102V0203A0304C02K08K1W1Q")
                         << QByteArray("PST:00,01,00,00,00,00,00,01,\r"
                                       "V02,00,00,\rA00,03,00,\rC00,00,04,\r+1%0&1\rI");
    // 0102C and 0304C set both video and audio, giving V02,_,04 and A02,_,04. 0203A adds audio
    // only, and the C line stays 00. 1O gives %1.
    QTest::newRow("other series: C is video and audio")
        << false << true << QByteArray("0102C0304C0203A1O")
        << QByteArray("PST:00,00,00,00,00,00,00,00,\r"
                      "V02,00,04,\rA02,03,04,\rC00,00,00,\r+0%1&0\rI");
    QTest::newRow("no audio") << false << false << QByteArray("0102C0203A1O")
                              << QByteArray("PST:00,00,00,00,00,00,00,00,\r"
                                            "V02,00,00,\rA00,00,00,\rC00,00,00,\r+0%0&0\rI");
}

void TstSimProtocol::statusReply()
{
    QFETCH(bool, vca);
    QFETCH(bool, audio);
    QFETCH(QByteArray, commands);
    QFETCH(QByteArray, status);

    MatrixSimulator s;
    s.setSize(4, 3);
    s.setVca(vca);
    s.setAudio(audio);
    // Preset 9 is stored but cannot appear, since only presets 1..8 are shown.
    s.setPresetStored(9, true); // only presets 1..8 are reported
    QVERIFY(s.listenTcp());
    TcpPeer a;
    QVERIFY(a.connectTo(s.tcpPort()));
    a.exchange(commands);
    a.send("00#");
    // The status reply ends in "\rI".
    QVERIFY(a.waitFor("\rI"));
    QCOMPARE(a.take(), status);
    // The same bytes come from statusReply() without a client.
    QCOMPARE(s.statusReply(), status);
}

void TstSimProtocol::layers_data()
{
    QTest::addColumn<bool>("vca");
    QTest::addColumn<bool>("audio");
    QTest::addColumn<QByteArray>("commands");
    QTest::addColumn<QString>("video");
    QTest::addColumn<QString>("audioLayer");
    QTest::addColumn<QString>("composite");

    // A 4 x 3 matrix.
    QTest::newRow("other: C sets video and audio") << false << true << QByteArray("0102C")
                                                   << "2,0,0" << "2,0,0" << "0,0,0";
    QTest::newRow("other: c clears both") << false << true << QByteArray("0102C0102c")
                                          << "0,0,0" << "0,0,0" << "0,0,0";
    QTest::newRow("other: V and A apart") << false << true << QByteArray("0102V0103A")
                                          << "2,0,0" << "3,0,0" << "0,0,0";
    QTest::newRow("VCA: C is composite only") << true << true << QByteArray("0102C")
                                              << "0,0,0" << "0,0,0" << "2,0,0";
    // 0103a clears audio only where input 3 sits, so the audio layer goes back to all 0, while
    // video and composite keep their own routes.
    QTest::newRow("VCA: independent") << true << true << QByteArray("0102V0103A0104C0103a")
                                      << "2,0,0" << "0,0,0" << "4,0,0";
    // A lower-case command clears only when the named input is the one routed, so 0103v leaves
    // input 2 on output 1.
    QTest::newRow("lower case of another input") << true << true << QByteArray("0102V0103v")
                                                 << "2,0,0" << "0,0,0" << "0,0,0";
    QTest::newRow("upper case replaces") << true << true << QByteArray("0102V0103V")
                                         << "3,0,0" << "0,0,0" << "0,0,0";
    QTest::newRow("input 00 clears") << true << true << QByteArray("0102V0100V")
                                     << "0,0,0" << "0,0,0" << "0,0,0";
    QTest::newRow("output 00: every output") << true << true << QByteArray("0004V")
                                             << "4,4,4" << "0,0,0" << "0,0,0";
    // 0004V puts input 4 everywhere and 0203V moves output 2 to input 3. 0004v then clears only
    // the outputs still on input 4, leaving "0,3,0".
    QTest::newRow("output 00 lower case: where routed") << true << true
                                                        << QByteArray("0004V0203V0004v")
                                                        << "0,3,0" << "0,0,0" << "0,0,0";
    QTest::newRow("output out of range") << true << true << QByteArray("0402V")
                                         << "0,0,0" << "0,0,0" << "0,0,0";
    // Input 05 is beyond 4 inputs and is ignored, even for output 00.
    QTest::newRow("input out of range") << true << true << QByteArray("0105V0005V")
                                        << "0,0,0" << "0,0,0" << "0,0,0";
    QTest::newRow("no audio: A ignored") << true << false << QByteArray("0102A")
                                         << "0,0,0" << "0,0,0" << "0,0,0";
    QTest::newRow("no audio: C is video") << false << false << QByteArray("0102C")
                                          << "2,0,0" << "0,0,0" << "0,0,0";
}

void TstSimProtocol::layers()
{
    QFETCH(bool, vca);
    QFETCH(bool, audio);
    QFETCH(QByteArray, commands);

    MatrixSimulator s;
    s.setSize(4, 3);
    s.setVca(vca);
    s.setAudio(audio);
    QVERIFY(s.listenTcp());
    TcpPeer a;
    QVERIFY(a.connectTo(s.tcpPort()));
    a.exchange(commands);
    QTEST(layerText(s, MatrixSimulator::Video), "video");
    QTEST(layerText(s, MatrixSimulator::Audio), "audioLayer");
    QTEST(layerText(s, MatrixSimulator::Composite), "composite");
}

void TstSimProtocol::presetsFlagsAndReset()
{
    MatrixSimulator s;
    s.setSize(4, 3);
    s.setVca(true);
    QVERIFY(s.listenTcp());
    TcpPeer a;
    QVERIFY(a.connectTo(s.tcpPort()));

    // Preset 5 stores the scene of all three layers; the routes are then cleared so the recall can
    // be seen.
    QCOMPARE(a.exchange("0102V0203A0304C05K"), "V0102A0203C0304K05" + kIdent);
    QVERIFY(s.presetStored(5));
    a.exchange("0000V0000A0000C");
    QCOMPARE(layerText(s, MatrixSimulator::Video), QString("0,0,0"));

    QCOMPARE(a.exchange("06P"), "P06" + kIdent); // not stored: nothing applied
    QCOMPARE(layerText(s, MatrixSimulator::Video), QString("0,0,0"));
    QCOMPARE(a.exchange("05P"), "P05" + kIdent);
    QCOMPARE(layerText(s, MatrixSimulator::Video), QString("2,0,0"));
    QCOMPARE(layerText(s, MatrixSimulator::Audio), QString("0,3,0"));
    QCOMPARE(layerText(s, MatrixSimulator::Composite), QString("0,0,4"));

    // 1W, 1O and 1Q set power saving, mute and freeze. 0O then clears mute, while 2W leaves power
    // saving set.
    a.exchange("1W1O1Q");
    QVERIFY(s.powerSaving() && s.mute() && s.freeze());
    a.exchange("0O2W");
    QVERIFY(s.powerSaving() && !s.mute() && s.freeze());

    // R clears the stored presets, the flags and the routes, so the status reply is all zeros.
    a.exchange("R");
    QVERIFY(!s.presetStored(5));
    QVERIFY(!s.powerSaving() && !s.freeze());
    QCOMPARE(s.statusReply(), QByteArray("PST:00,00,00,00,00,00,00,00,\r"
                                         "V00,00,00,\rA00,00,00,\rC00,00,00,\r+0%0&0\rI"));

    s.setIdentification("MX-0808");
    // After the change, the exchange waits for the new identification instead of kIdent.
    QCOMPARE(a.exchange("", "MX-0808"), QByteArray("MX-0808"));
}

void TstSimProtocol::presetNumbers_data()
{
    QTest::addColumn<QByteArray>("commands");
    QTest::addColumn<QByteArray>("replies");
    QTest::addColumn<QList<int>>("stored");
    QTest::addColumn<QByteArray>("presetLine");

    // Presets 1 to 32 can be stored, but only 1 to 8 appear in the PST line.
    QTest::newRow("first and last") << QByteArray("01K32K") << QByteArray("K01K32")
                                    << QList<int>{1, 32} << QByteArray("PST:01,00,00,00,00,00,00,00,");
    QTest::newRow("eighth shown, ninth not")
        << QByteArray("08K09K") << QByteArray("K08K09") << QList<int>{8, 9}
        << QByteArray("PST:00,00,00,00,00,00,00,01,");
    QTest::newRow("out of range: echoed, nothing stored")
        << QByteArray("00K33K99K") << QByteArray("K00K33K99") << QList<int>{}
        << QByteArray("PST:00,00,00,00,00,00,00,00,");
}

void TstSimProtocol::presetNumbers()
{
    QFETCH(QByteArray, commands);
    QFETCH(QByteArray, replies);
    QFETCH(QList<int>, stored);
    QFETCH(QByteArray, presetLine);

    MatrixSimulator s;
    s.setSize(2, 2);
    QVERIFY(s.listenTcp());
    TcpPeer a;
    QVERIFY(a.connectTo(s.tcpPort()));
    QCOMPARE(a.exchange(commands), replies + kIdent);
    QList<int> found;
    // The scan includes 0 and numbers beyond 32, so an out-of-range preset stored by mistake would
    // show.
    for (int n = 0; n <= 40; ++n) {
        if (s.presetStored(n))
            found << n;
    }
    QCOMPARE(found, stored);
    QVERIFY(s.statusReply().startsWith(presetLine + '\r'));
}

// Each number keeps its own scene; a recall that changes the routing is announced to the
// other clients, one that changes nothing (same scene, or nothing stored) is not.
void TstSimProtocol::scenesAreKeptApart()
{
    MatrixSimulator s;
    s.setSize(4, 3);
    QVERIFY(s.listenTcp());
    TcpPeer a, b;
    QVERIFY(a.connectTo(s.tcpPort()));
    QVERIFY(b.connectTo(s.tcpPort()));

    // Scene 1 is input 2 on output 1. Scene 2 is "3,1,0". b.take() drops the notices caused by the
    // setup.
    a.exchange("0102V01K0103V0201V02K");
    b.take();
    QCOMPARE(a.exchange("01P"), "P01" + kIdent);
    QCOMPARE(layerText(s, MatrixSimulator::Video), QString("2,0,0"));
    QCOMPARE(b.exchange(""), "update" + kIdent);
    QCOMPARE(a.exchange("02P"), "P02" + kIdent);
    QCOMPARE(layerText(s, MatrixSimulator::Video), QString("3,1,0"));
    QCOMPARE(b.exchange(""), "update" + kIdent);

    // Recalling scene 2 again changes nothing, and preset 7 is not stored, so b gets no notice.
    QCOMPARE(a.exchange("02P07P"), "P02P07" + kIdent);
    QCOMPARE(layerText(s, MatrixSimulator::Video), QString("3,1,0"));
    QCOMPARE(b.exchange(""), kIdent);

    // Storing again replaces the scene.
    a.exchange("01K0000V02P01P");
    QCOMPARE(layerText(s, MatrixSimulator::Video), QString("3,1,0"));
}

void TstSimProtocol::applyCommandsAnswersNobody()
{
    MatrixSimulator s;
    s.setSize(4, 3);
    QVERIFY(s.listenTcp());
    TcpPeer a;
    QVERIFY(a.connectTo(s.tcpPort()));
    QTRY_COMPARE(s.clientCount(), 1);
    QSignalSpy commands(&s, &MatrixSimulator::commandReceived);

    // Applied without echoes or replies, and not logged as received commands. The whole batch
    // yields a single notice to the client.
    s.applyCommands("0102V03K1Q00#I");
    QCOMPARE(a.exchange(""), "update" + kIdent); // one notice, no echo, no status reply
    QCOMPARE(s.route(MatrixSimulator::Video, 1), 2);
    QVERIFY(s.presetStored(3));
    QVERIFY(s.freeze());
    QCOMPARE(commands.count(), 1); // only the client's own "I"
    QCOMPARE(s.commands(), QList<QByteArray>{"I"});

    s.applyCommands("0102V");
    // The route is already set, so there is no notice.
    QCOMPARE(a.exchange(""), kIdent);
}

// A late answer to "I" arrives while the console waits for something else: it must not
// look like the status reply's closing "I", a preset line, a section or a notice.
void TstSimProtocol::identificationSatisfiesNoWait()
{
    // The default identification holds none of the letters that start an echo, a status section or
    // a notice, in either case, nor "update".
    const QByteArray ident = MatrixSimulator().identification();
    QVERIFY(!ident.isEmpty());
    for (char letter : QByteArray("IPVACipvac"))
        QVERIFY2(!ident.contains(letter), ident.constData());
    QVERIFY(!ident.toLower().contains("update"));
    QCOMPARE(ident, kIdent);
}

void TstSimProtocol::logsEveryByteAndCommand()
{
    MatrixSimulator s;
    QVERIFY(s.listenTcp());
    QSignalSpy spy(&s, &MatrixSimulator::commandReceived);
    TcpPeer a;
    QVERIFY(a.connectTo(s.tcpPort()));
    // The command is split across two sends with junk in front. received() keeps every raw byte,
    // while commands() keeps only the parsed commands.
    a.send("xx03");
    QTRY_COMPARE(s.received(), QByteArray("xx03"));
    a.send("12V\r\n00#");
    QVERIFY(a.waitFor("\rI"));
    QCOMPARE(s.received(), QByteArray("xx0312V\r\n00#"));
    QCOMPARE(s.commands(), (QList<QByteArray>{"0312V", "00#"}));
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(0).at(0).toByteArray(), QByteArray("0312V"));
    s.clearLog();
    QVERIFY(s.received().isEmpty() && s.commands().isEmpty());
}

void TstSimProtocol::updateGoesToTheOtherClients()
{
    MatrixSimulator s;
    s.setSize(4, 3);
    QVERIFY(s.listenTcp());
    QVERIFY(s.openPty(tmp.filePath("update/COM1")));
    TcpPeer a, b;
    PtyPeer p;
    QVERIFY(a.connectTo(s.tcpPort()));
    QVERIFY(b.connectTo(s.tcpPort()));
    QVERIFY(p.open(tmp.filePath("update/COM1")));
    QTRY_COMPARE(s.clientCount(), 2);
    QSignalSpy changed(&s, &MatrixSimulator::stateChanged);

    // A change from one client: the others hear of it, the client itself does not.
    QCOMPARE(a.exchange("0102V"), "V0102" + kIdent);
    QCOMPARE(b.exchange(""), "update" + kIdent);
    QCOMPARE(p.exchange(""), "update" + kIdent);
    QCOMPARE(changed.count(), 1);

    // The same route again changes nothing: no notice.
    QCOMPARE(a.exchange("0102V0203v"), "V0102v0203" + kIdent);
    QCOMPARE(b.exchange(""), kIdent);
    QCOMPARE(p.exchange(""), kIdent);

    // From the pty side.
    QCOMPARE(p.exchange("1W"), kIdent);
    QCOMPARE(a.exchange(""), "update" + kIdent);
    QCOMPARE(b.exchange(""), "update" + kIdent);

    // From the simulator's own API: everybody.
    s.setRoute(MatrixSimulator::Audio, 3, 4);
    // changed counts 3 for 0102V, 1W and setRoute; the flags call adds nothing.
    s.setFlags(true, false, false); // no change
    for (Peer *peer : std::initializer_list<Peer *>{&a, &b, &p})
        QCOMPARE(peer->exchange(""), "update" + kIdent);
    QCOMPARE(s.route(MatrixSimulator::Audio, 3), 4);
    QCOMPARE(changed.count(), 3);
}

void TstSimProtocol::ptyLine()
{
    const QString link = tmp.filePath("line/ports/COM1"); // folder made on demand
    QVERIFY(QDir().mkpath(tmp.filePath("line/ports")));
    // A dangling link already at the path is replaced.
    QVERIFY(QFile::link("/nonexistent/ttyX", link)); // an old link is replaced

    MatrixSimulator s;
    QVERIFY(s.openPty(link));
    QVERIFY(s.ptySlaveName().startsWith("/dev/pts/"));
    QCOMPARE(QFileInfo(link).symLinkTarget(), s.ptySlaveName());

    // Notices sent while nobody has the line open are lost, as on a wire, not kept for later.
    s.setRoute(MatrixSimulator::Video, 1, 2);
    PtyPeer p;
    QVERIFY(p.open(link));
    p.send("0312V");
    QVERIFY(p.waitFor("V0312"));
    // Only the echo arrives: the notice from the earlier setRoute was not kept.
    QCOMPARE(p.take(), QByteArray("V0312"));

    // Closing and reopening the line keeps it working: the master does not hang up.
    p.close();
    // This change also happens while the line is closed, so the reopened exchange gets no
    // "update".
    s.setRoute(MatrixSimulator::Video, 1, 3);
    QVERIFY(p.open(link));
    QCOMPARE(p.exchange("0312v"), "v0312" + kIdent);
    // Bytes from both openings of the line, including the "I" added by the exchange.
    QCOMPARE(s.received(), QByteArray("0312V0312vI"));

    // closeAll removes the link and forgets the slave name.
    s.closeAll();
    QVERIFY(!QFileInfo(link).isSymLink());
    QVERIFY(s.ptySlaveName().isEmpty());
}

void TstSimProtocol::ptyWithSerialPort()
{
    const QString link = tmp.filePath("serial/COM2");
    MatrixSimulator s;
    QVERIFY(s.openPty(link));
    QSerialPort port(link);
    port.setBaudRate(9600);
    QVERIFY2(port.open(QIODevice::ReadWrite), qPrintable(port.errorString()));
    // A real serial port on the link gets the echo and then the whole status reply.
    port.write("0312V00#");
    QByteArray in;
    QVERIFY(QTest::qWaitFor([&] { in += port.readAll(); return in.endsWith("\rI"); }, 3000));
    QCOMPARE(in, "V0312" + s.statusReply());
    port.close();
}

void TstSimProtocol::ptyLinkNeverReplacesAFile()
{
    const QString path = tmp.filePath("file-COM3");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("keep");
    f.close();
    MatrixSimulator s;
    // openPty refuses a path that is a regular file and leaves its contents as they were.
    QVERIFY(!s.openPty(path));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("keep"));
}

QTEST_GUILESS_MAIN(TstSimProtocol)
#include "tst_sim_protocol.moc"
