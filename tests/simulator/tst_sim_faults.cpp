// The simulator's faults: what a device does wrong on purpose, for the console's tests.

#include "simulator/MatrixSimulator.h"

#include "Peers.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>

using sim::MatrixSimulator;

namespace {

// A loopback client on a plain socket, which tells a reset (ECONNRESET) from a goodbye.
class RawTcpPeer
{
public:
    ~RawTcpPeer()
    {
        if (fd >= 0)
            ::close(fd);
    }
    bool connectTo(quint16 port)
    {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0)
            return false;
        return ::fcntl(fd, F_SETFL, O_NONBLOCK) == 0;
    }
    void send(const QByteArray &bytes)
    {
        [[maybe_unused]] ssize_t n = ::send(fd, bytes.constData(), size_t(bytes.size()), 0);
    }
    // Reads until the connection ends; error is then 0 for a goodbye or the errno.
    bool readToEnd(int ms = 3000)
    {
        return QTest::qWaitFor([&] {
            char buf[4096];
            for (;;) {
                const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
                if (n > 0) {
                    in += QByteArray(buf, int(n));
                    continue;
                }
                if (n == 0)
                    return true;
                if (errno == EAGAIN || errno == EINTR)
                    return false;
                error = errno;
                return true;
            }
        }, ms);
    }

    int fd = -1;
    QByteArray in;
    int error = 0;
};

} // namespace

class TstSimFaults : public QObject
{
    Q_OBJECT
private slots:
    void faultSilent();
    void faultDropEcho();
    void faultDelay();
    void faultDelayForOneCommand();
    void faultChunks();
    void faultJunkLine();
    void faultIdentFirst();
    void faultUpdateStorm();
    void faultCloseAfter();
    void updateInReplies_data();
    void updateInReplies();
    void floodWaitsForTheReader();
    void floodDownThePty();
    void floodOnConnect();
    void resetMidReplyTcp();
    void resetMidReplyPty();
    void ptyGoneAndBack();
    void ptyPutBackForASerialPort();
    void closedFromItsOwnSignals_data();
    void closedFromItsOwnSignals();
    void pacedLine_data();
    void pacedLine();
    void boundOfConnections();
    void boundOfWhatAClientDoesNotRead();
    void boundOnThePtyLine();

private:
    QTemporaryDir tmp;
};

void TstSimFaults::faultSilent()
{
    MatrixSimulator s;
    QVERIFY(s.listenTcp());
    s.setSilent(true);
    TcpPeer a;
    QVERIFY(a.connectTo(s.tcpPort()));
    a.send("0102V00#I");
    QTRY_COMPARE(s.commands().size(), 3);
    QCOMPARE(s.route(MatrixSimulator::Video, 1), 2); // acts, but says nothing
    s.setSilent(false);
    QCOMPARE(a.exchange(""), kIdent); // nothing was held back
}

void TstSimFaults::faultDropEcho()
{
    MatrixSimulator s;
    QVERIFY(s.listenTcp());
    s.setDropEcho({"0102V", "00#"});
    TcpPeer a;
    QVERIFY(a.connectTo(s.tcpPort()));
    QCOMPARE(a.exchange("0102V0103V00#0102V"), "V0103" + kIdent);
    QCOMPARE(s.route(MatrixSimulator::Video, 1), 2);
}

void TstSimFaults::faultDelay()
{
    MatrixSimulator s;
    QVERIFY(s.listenTcp());
    s.setReplyDelay(150);
    TcpPeer a;
    QVERIFY(a.connectTo(s.tcpPort()));
    QElapsedTimer t;
    t.start();
    a.send("0102V0103V");
    QVERIFY(a.waitFor("V0103"));
    QVERIFY2(t.elapsed() >= 150, qPrintable(QString::number(t.elapsed())));
    QCOMPARE(a.take(), QByteArray("V0102V0103"));
}

void TstSimFaults::faultChunks()
{
    MatrixSimulator s;
    s.setSize(8, 8);
    QVERIFY(s.listenTcp());
    s.setChunkSize(8);
    TcpPeer a;
    QVERIFY(a.connectTo(s.tcpPort()));
    a.send("00#");
    QVERIFY(a.waitForSize(int(s.statusReply().size())));
    QVERIFY2(a.readSizes.size() >= 2, "the reply came in one read");
    QCOMPARE(a.take(), s.statusReply());
    a.send("0102V");
    QVERIFY(a.waitFor("V0102"));
    QCOMPARE(a.take(), QByteArray("V0102"));
}

void TstSimFaults::faultJunkLine()
{
    MatrixSimulator s;
    QVERIFY(s.listenTcp());
    s.setJunkLine("JUNK");
    TcpPeer a;
    QVERIFY(a.connectTo(s.tcpPort()));
    const QByteArray got = a.exchange("0102V00#");
    QCOMPARE(got, "V0102JUNK\r" + s.statusReply() + kIdent);
}

void TstSimFaults::faultIdentFirst()
{
    MatrixSimulator s;
    s.setSize(4, 2);
    QVERIFY(s.listenTcp());
    s.setIdentFirst(300);
    TcpPeer a;
    QVERIFY(a.connectTo(s.tcpPort()));
    a.send("00#");
    QVERIFY(a.waitForSize(1));
    QCOMPARE(a.in, QByteArray("I"));
    QVERIFY(a.waitFor("&0\r"));
    QCOMPARE(a.take(), "I" + s.statusReply().chopped(1));
}

void TstSimFaults::faultUpdateStorm()
{
    MatrixSimulator s;
    QVERIFY(s.listenTcp());
    QVERIFY(s.openPty(tmp.filePath("storm/COM1")));
    TcpPeer a;
    PtyPeer p;
    QVERIFY(a.connectTo(s.tcpPort()));
    QVERIFY(p.open(tmp.filePath("storm/COM1")));
    s.setUpdateInterval(40);
    QVERIFY(QTest::qWaitFor([&] { return a.in.count("update") >= 2; }, 3000));
    QVERIFY(QTest::qWaitFor([&] { return p.in.count("update") >= 2; }, 3000));
    s.setUpdateInterval(0);
    QVERIFY(a.in.replace("update", "").isEmpty());
}

void TstSimFaults::faultCloseAfter()
{
    MatrixSimulator s;
    QVERIFY(s.listenTcp());
    QVERIFY(s.openPty(tmp.filePath("close/COM1")));
    s.setCloseAfter(2);
    TcpPeer a;
    QVERIFY(a.connectTo(s.tcpPort()));
    a.send("0102V0103V0104V");
    QVERIFY(a.waitForClosed());
    QCOMPARE(a.in, QByteArray("V0102V0103")); // both answered, the third not served
    QCOMPARE(s.commands(), (QList<QByteArray>{"0102V", "0103V"}));
    QCOMPARE(s.route(MatrixSimulator::Video, 1), 3);
    QTRY_COMPARE(s.clientCount(), 0);

    // Counted per connection: a new one is served again.
    TcpPeer b;
    QVERIFY(b.connectTo(s.tcpPort()));
    QCOMPARE(b.exchange("0101V"), "V0101" + kIdent);
    QVERIFY(b.waitForClosed());
    QCOMPARE(s.connectionCount(), 2);

    // The serial line has no connection to close.
    PtyPeer p;
    QVERIFY(p.open(tmp.filePath("close/COM1")));
    QCOMPARE(p.exchange("0102V0103V0104V"), "V0102V0103V0104" + kIdent);
}

// A reply held past the console's time-out still goes out, after the command that follows
// it has arrived, and ahead of that command's own reply.
void TstSimFaults::faultDelayForOneCommand()
{
    MatrixSimulator s;
    QVERIFY(s.listenTcp());
    s.setReplyDelayFor("0102V", 1500);
    TcpPeer a;
    QVERIFY(a.connectTo(s.tcpPort()));
    QByteArray heardWhenNextCame = "<never>";
    connect(&s, &MatrixSimulator::commandReceived, this, [&](const QByteArray &command) {
        if (command == "0103V")
            heardWhenNextCame = a.in;
    });
    a.send("0102V");
    QTRY_COMPARE(s.commands().size(), 1);
    a.send("0103V");
    QVERIFY(a.waitFor("V0103", 5000));
    QCOMPARE(heardWhenNextCame, QByteArray());
    QCOMPARE(a.take(), QByteArray("V0102V0103"));
    QCOMPARE(a.exchange("0102V"), "V0102" + kIdent); // that command alone, still late
    s.setReplyDelayFor("0102V", 0);
    QCOMPARE(a.exchange("0102V"), "V0102" + kIdent);
}

void TstSimFaults::updateInReplies_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("reply");

    MatrixSimulator shape;
    shape.setSize(2, 2);
    QTest::newRow("echo") << QByteArray("0102V") << QByteArray("V0102update");
    QTest::newRow("preset") << QByteArray("05P") << QByteArray("P05update");
    QTest::newRow("identification") << QByteArray("I") << kIdent + "update";
    QTest::newRow("status: before the closing I")
        << QByteArray("00#") << shape.statusReply().chopped(1) + "updateI";
    QTest::newRow("no reply, no notice") << QByteArray("1W") << QByteArray();
}

void TstSimFaults::updateInReplies()
{
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, reply);
    MatrixSimulator s;
    s.setSize(2, 2);
    QVERIFY(s.listenTcp());
    s.setUpdateInReplies(true);
    TcpPeer a;
    QVERIFY(a.connectTo(s.tcpPort()));
    QCOMPARE(a.exchange(command, kIdent + "update"), reply + kIdent + "update");
    s.setUpdateInReplies(false);
    QCOMPARE(a.exchange(command), QByteArray(reply).replace("update", "") + kIdent);
}

// Ten MiB to a client that stops reading: the simulator does not wait for it, serves
// another client meanwhile, and once the reader goes on it gets the whole flood and then
// the reply to a command it sent during the flood.
void TstSimFaults::floodWaitsForTheReader()
{
    constexpr qint64 kFlood = 10 * 1024 * 1024;
    MatrixSimulator s;
    QVERIFY(s.listenTcp());
    TcpPeer a;
    QVERIFY(a.connectTo(s.tcpPort()));
    QTRY_COMPARE(s.clientCount(), 1);
    a.pause();
    s.sendJunk(kFlood);
    QVERIFY(s.bytesPending() > 0);
    a.send("0102V");
    QTRY_COMPARE(s.commands().size(), 1);

    TcpPeer b;
    QVERIFY(b.connectTo(s.tcpPort()));
    QCOMPARE(b.exchange("0203V"), "V0203" + kIdent);
    QVERIFY(s.bytesPending() > 0);

    a.resume();
    QVERIFY(a.waitForSize(int(kFlood) + 5 + 6 /* update */, 30000));
    QCOMPARE(a.in.size(), kFlood + 11);
    QCOMPARE(a.in.mid(int(kFlood)), QByteArray("V0102update"));
    QTRY_COMPARE(s.bytesPending(), 0);
}

void TstSimFaults::floodDownThePty()
{
    const QString link = tmp.filePath("flood/COM1");
    MatrixSimulator s;
    QVERIFY(s.openPty(link));

    // Nobody has the line open: the flood is lost as on a wire and holds nothing up.
    s.sendJunk(1 << 20);
    QTRY_COMPARE(s.bytesPending(), 0);

    PtyPeer p;
    QVERIFY(p.open(link));
    s.sendJunk(1 << 20, "ab");
    p.send("0102V");
    QVERIFY(p.waitFor("V0102", 10000));
    QCOMPARE(p.in.size(), (1 << 20) + 5);
    QCOMPARE(p.in.left(1 << 20), QByteArray("ab").repeated(1 << 19));
}

void TstSimFaults::floodOnConnect()
{
    const QString link = tmp.filePath("floodOnConnect/COM1");
    MatrixSimulator s;
    QVERIFY(s.listenTcp());
    QVERIFY(s.openPty(link));
    s.setFloodOnConnect(3000);
    TcpPeer a;
    PtyPeer p;
    QVERIFY(a.connectTo(s.tcpPort()));
    QVERIFY(p.open(link));
    for (Peer *peer : std::initializer_list<Peer *>{&a, &p}) {
        QVERIFY(peer->waitForSize(3000));
        const QByteArray got = peer->exchange("");
        QCOMPARE(got.size(), 3000 + kIdent.size());
        QVERIFY(got.endsWith(kIdent));
    }
}

void TstSimFaults::resetMidReplyTcp()
{
    MatrixSimulator s;
    s.setSize(2, 2);
    QVERIFY(s.listenTcp());
    s.setResetMidReply(12);
    QSignalSpy cut(&s, &MatrixSimulator::connectionCut);

    RawTcpPeer a;
    QVERIFY(a.connectTo(s.tcpPort()));
    a.send("0102V00#0202V");
    QVERIFY(a.readToEnd());
    QCOMPARE(a.error, ECONNRESET);
    QCOMPARE(a.in, "V0102" + s.statusReply().left(12)); // a short echo goes whole
    QCOMPARE(s.route(MatrixSimulator::Video, 2), 0);     // nothing after the cut is served
    QCOMPARE(cut.count(), 1);
    QCOMPARE(cut.at(0).at(0).toString(), QString("tcp#1"));
    QTRY_COMPARE(s.clientCount(), 0);

    // A new connection is served, and cut again.
    RawTcpPeer b;
    QVERIFY(b.connectTo(s.tcpPort()));
    b.send("0201V00#");
    QVERIFY(b.readToEnd());
    QCOMPARE(b.error, ECONNRESET);
    QCOMPARE(b.in, "V0201" + s.statusReply().left(12));
}

// The pty's "reset": the line goes away after the first bytes of the reply, and a reader
// still gets those bytes before the hang-up.
void TstSimFaults::resetMidReplyPty()
{
    const QString link = tmp.filePath("reset/COM1");
    MatrixSimulator s;
    s.setSize(2, 2);
    QVERIFY(s.openPty(link));
    s.setResetMidReply(12);
    QSignalSpy cut(&s, &MatrixSimulator::connectionCut);
    PtyPeer p;
    QVERIFY(p.open(link));
    p.send("00#");
    QTRY_VERIFY(p.hungUp);
    QCOMPARE(p.in, s.statusReply().left(12));
    QCOMPARE(cut.count(), 1);
    QCOMPARE(cut.at(0).at(0).toString(), QString("pty"));
    QVERIFY(!QFileInfo(link).isSymLink());
    QVERIFY(s.ptySlaveName().isEmpty());
}

// The line goes away on its second command, before serving it, and comes back at the same
// link; counting starts again with the new line.
void TstSimFaults::ptyGoneAndBack()
{
    const QString link = tmp.filePath("gone/COM1");
    MatrixSimulator s;
    QVERIFY(s.openPty(link));
    const QString firstSlave = s.ptySlaveName();
    s.setPtyGoneAfter(2);
    s.setPtyBackAfter(200);
    PtyPeer p;
    QVERIFY(p.open(link));
    p.send("0101V");
    QVERIFY(p.waitFor("V0101"));
    p.take();
    p.send("0102V");
    QTRY_VERIFY(p.hungUp);
    QCOMPARE(p.take(), QByteArray());
    QCOMPARE(s.route(MatrixSimulator::Video, 1), 1);

    QTRY_VERIFY(QFileInfo(link).isSymLink());
    QVERIFY(s.ptySlaveName() != firstSlave); // the old slave is still held by the reader
    QCOMPARE(QFileInfo(link).symLinkTarget(), s.ptySlaveName());
    p.close();
    QVERIFY(p.open(link));
    p.send("0103V"); // the first command of the new line
    QVERIFY(p.waitFor("V0103"));
    QVERIFY(!p.hungUp);
}

// The port device removed while the console waits, and put back: a serial port reports
// the loss, and opening the same link again reaches the new line.
void TstSimFaults::ptyPutBackForASerialPort()
{
    const QString link = tmp.filePath("putBack/COM1");
    MatrixSimulator s;
    QVERIFY(s.openPty(link));
    s.setSilent(true);
    QSerialPort port(link);
    port.setBaudRate(9600);
    QVERIFY2(port.open(QIODevice::ReadWrite), qPrintable(port.errorString()));
    port.write("0102V");
    QTRY_COMPARE(s.commands().size(), 1);

    s.closePty();
    QVERIFY(!QFileInfo(link).isSymLink());
    QTRY_VERIFY(port.error() == QSerialPort::ResourceError || port.error() == QSerialPort::ReadError);
    port.close();
    QVERIFY(!port.open(QIODevice::ReadWrite)); // nothing at the link while it is away

    s.setSilent(false);
    QVERIFY(s.openPty(link));
    port.clearError();
    QVERIFY2(port.open(QIODevice::ReadWrite), qPrintable(port.errorString()));
    port.write("0103V");
    QByteArray in;
    QVERIFY(QTest::qWaitFor([&] { in += port.readAll(); return in.contains("V0103"); }, 3000));
    QCOMPARE(in, QByteArray("V0103"));
}

void TstSimFaults::closedFromItsOwnSignals_data()
{
    QTest::addColumn<QString>("signal");
    QTest::addColumn<bool>("pty");
    QTest::addColumn<int>("served"); // commands that changed the routing

    for (bool pty : {false, true}) {
        const char *line = pty ? "pty" : "tcp";
        QTest::addRow("commandReceived, %s", line) << "commandReceived" << pty << 0;
        QTest::addRow("stateChanged, %s", line) << "stateChanged" << pty << 1;
        QTest::addRow("connectionCut, %s", line) << "connectionCut" << pty << -1;
    }
}

void TstSimFaults::closedFromItsOwnSignals()
{
    QFETCH(QString, signal);
    QFETCH(bool, pty);
    QFETCH(int, served);

    const QString link = tmp.filePath(QStringLiteral("closed/%1/COM1").arg(QTest::currentDataTag()));
    MatrixSimulator s;
    QVERIFY(s.listenTcp());
    QVERIFY(s.openPty(link));
    bool closed = false;
    const auto closeAll = [&] {
        if (closed)
            return;
        s.closeAll();
        closed = true;
    };
    QStringList from; // commandFrom follows commandReceived: not for a client closed meanwhile
    connect(&s, &MatrixSimulator::commandFrom, this,
            [&](const QString &client) { from << QString(client); });
    if (signal == "commandReceived")
        connect(&s, &MatrixSimulator::commandReceived, this, closeAll);
    else if (signal == "stateChanged")
        connect(&s, &MatrixSimulator::stateChanged, this, closeAll);
    else {
        s.setResetMidReply(2);
        connect(&s, &MatrixSimulator::connectionCut, this, closeAll);
    }

    TcpPeer a;
    PtyPeer p;
    Peer *peer = &a;
    if (pty) {
        QVERIFY(p.open(link));
        peer = &p;
    } else {
        QVERIFY(a.connectTo(s.tcpPort()));
    }
    peer->send("0102V0103V00#0104V");
    QTRY_VERIFY(closed);
    QTRY_COMPARE(s.clientCount(), 0);
    QVERIFY(!QFileInfo(link).isSymLink());
    if (served == 0) {
        QCOMPARE(s.route(MatrixSimulator::Video, 1), 0);
        QCOMPARE(from, QStringList());
    } else if (served == 1) {
        QCOMPARE(s.route(MatrixSimulator::Video, 1), 2);
        QCOMPARE(from, QStringList{pty ? "pty" : "tcp#1"});
    }

    // Still a matrix: it serves again.
    QVERIFY(s.listenTcp());
    s.setResetMidReply(0);
    TcpPeer b;
    QVERIFY(b.connectTo(s.tcpPort()));
    QCOMPARE(b.exchange("0201V"), "V0201" + kIdent);
}

void TstSimFaults::pacedLine_data()
{
    QTest::addColumn<bool>("pty");
    QTest::addColumn<int>("jitterMs");
    QTest::newRow("tcp") << false << 0;
    QTest::newRow("pty") << true << 0;
    QTest::newRow("tcp, jitter") << false << 20;
    QTest::newRow("pty, jitter") << true << 20;
}

// At 9600 baud every byte takes ten bit times each way: the matrix hears a command only when
// its last byte is through, and its reply arrives in the pieces the line delivers, the same
// bytes in the same order, jitter or not.
void TstSimFaults::pacedLine()
{
    QFETCH(bool, pty);
    QFETCH(int, jitterMs);
    const QString link = tmp.filePath(QStringLiteral("paced/%1/COM1").arg(QTest::currentDataTag()));
    MatrixSimulator s;
    s.setSize(16, 16);
    QVERIFY(s.listenTcp());
    QVERIFY(s.openPty(link));
    s.setBaud(9600, jitterMs);
    TcpPeer tcp;
    PtyPeer line;
    Peer *peer = &tcp;
    if (pty) {
        QVERIFY(line.open(link));
        peer = &line;
    } else {
        QVERIFY(tcp.connectTo(s.tcpPort()));
    }
    const auto lineMs = [](qsizetype bytes) { return double(bytes) * 10 * 1000 / 9600; };
    QElapsedTimer clock;
    qint64 heardAt = -1;
    connect(&s, &MatrixSimulator::commandReceived, this, [&] { heardAt = clock.elapsed(); });

    clock.start();
    peer->send("0102V");
    QVERIFY(peer->waitFor("V0102"));
    const qint64 echoAt = clock.elapsed();
    QVERIFY2(heardAt >= lineMs(5) - 1, qPrintable(QString::number(heardAt)));
    QVERIFY2(echoAt >= lineMs(10) - 1, qPrintable(QString::number(echoAt)));
    QCOMPARE(peer->take(), QByteArray("V0102"));

    const QByteArray reply = s.statusReply();
    clock.restart();
    peer->send("00#");
    QVERIFY(peer->waitForSize(int(reply.size()), 5000));
    const qint64 replyAt = clock.elapsed();
    QVERIFY2(replyAt >= lineMs(3 + reply.size()) - 1, qPrintable(QString::number(replyAt)));
    QVERIFY2(peer->readSizes.size() >= 3, "the reply came whole");
    QCOMPARE(peer->take(), reply);
}

// Past the bound a new connection is closed at once; the others are served as before, and
// once one goes a new one is taken again.
void TstSimFaults::boundOfConnections()
{
    MatrixSimulator s;
    QVERIFY(s.listenTcp());
    s.setMaxClients(2);
    QSignalSpy dropped(&s, &MatrixSimulator::clientDropped);
    TcpPeer a, b, c;
    QVERIFY(a.connectTo(s.tcpPort()));
    QVERIFY(b.connectTo(s.tcpPort()));
    QTRY_COMPARE(s.clientCount(), 2);
    QVERIFY(c.connectTo(s.tcpPort())); // the system accepts it; the matrix hangs up
    QVERIFY(c.waitForClosed());
    QTRY_COMPARE(dropped.count(), 1);
    QCOMPARE(dropped.at(0).at(0).toString(), QString("tcp#3"));
    QCOMPARE(a.exchange("0102V"), "V0102" + kIdent);
    QCOMPARE(b.exchange(""), "update" + kIdent); // a's change, told to b

    a.socket.disconnectFromHost();
    QTRY_COMPARE(s.clientCount(), 1);
    TcpPeer d;
    QVERIFY(d.connectTo(s.tcpPort()));
    QCOMPARE(d.exchange("0304V"), "V0304" + kIdent);
    QCOMPARE(dropped.count(), 1);
}

// A client that asks and never reads: once its replies pile up past the bound it is dropped,
// what was held for it is freed, and the matrix goes on serving the others.
void TstSimFaults::boundOfWhatAClientDoesNotRead()
{
    MatrixSimulator s;
    s.setSize(72, 72);
    QVERIFY(s.listenTcp());
    s.setOutboxLimit(1 << 20);
    QSignalSpy dropped(&s, &MatrixSimulator::clientDropped);
    TcpPeer reader;
    QVERIFY(reader.connectTo(s.tcpPort()));
    RawTcpPeer deaf; // never reads: the system's buffers fill, then the matrix's own
    QVERIFY(deaf.connectTo(s.tcpPort()));
    QTRY_COMPARE(s.clientCount(), 2);
    // Each status reply of a 72 x 72 matrix is 691 bytes: 20,000 of them far outrun what the
    // system buffers on loopback.
    deaf.send(QByteArray("00#").repeated(20000));
    QTRY_COMPARE(dropped.count(), 1);
    QCOMPARE(dropped.at(0).at(0).toString(), QString("tcp#2"));
    QVERIFY2(s.commands().size() < 20000, "the rest of a dropped client's commands is not served");
    QTRY_COMPARE(s.clientCount(), 1);
    QTRY_COMPARE(s.bytesPending(), 0);
    QCOMPARE(reader.exchange("0102V"), "V0102" + kIdent);
    QVERIFY(deaf.readToEnd(10000)); // what the system held, then the end
}

// The serial line has no connection to close: what waits for a reader who takes nothing is
// thrown away, and a reader who reads again is served at once.
void TstSimFaults::boundOnThePtyLine()
{
    const QString link = tmp.filePath("bound/COM1");
    MatrixSimulator s;
    s.setSize(72, 72);
    QVERIFY(s.openPty(link));
    s.setOutboxLimit(64 << 10);
    QSignalSpy dropped(&s, &MatrixSimulator::clientDropped);
    PtyPeer p;
    QVERIFY(p.open(link));
    p.notifier->setEnabled(false); // reads nothing
    for (int i = 0; i < 40; ++i) // 40 writes of 50 queries: 2,000 replies, 1.4 MB
        p.send(QByteArray("00#").repeated(50));
    QTRY_VERIFY(dropped.count() >= 1);
    QCOMPARE(dropped.at(0).at(0).toString(), QString("pty"));
    QVERIFY(s.bytesPending() < (64 << 10));
    QVERIFY(QFileInfo(link).isSymLink()); // the line stays

    p.notifier->setEnabled(true);
    p.send("0102V");
    QVERIFY(p.waitFor("V0102", 10000));
}

QTEST_GUILESS_MAIN(TstSimFaults)
#include "tst_sim_faults.moc"
