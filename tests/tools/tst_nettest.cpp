// The network debug assistant against a loopback peer of the test's own: connect on send, the
// full reply time-out before every send, one line per arrival, the online state, refusals.
#include "link/ClientSocket.h"
#include "link/DeviceLink.h"
#include "tools/Nettest.h"
#include "tools/PanelBar.h"
#include "tools/ReceiveArea.h"
#include "ui/Messages.h"
#include "TabOrder.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

namespace {

// Turns UTF-8 literals into QString, so the Chinese captions and messages in this file can be
// compared with what the widgets and message records hold.
QString u(const char *text) { return QString::fromUtf8(text); }

// What the main window is to the assistant: the holder of the reply time-out.
class QuietHost : public link::LinkHost
{
public:
    // Every override does nothing or returns an empty string, so the link's panel texts, info
    // boxes and device updates leave no trace; the assistant's own status bar and the message
    // records are what the tests read.
    void setPanelText(int, const QString &) override {}
    QString panelText(int) const override { return QString(); }
    void showInfoBox(const QString &) override {}
    void deviceUpdate() override {}
};

// A loopback peer: accepts every connection and keeps what arrives.
class Peer : public QObject
{
public:
    // The server is listened on in the constructor and reports the port the assistant is aimed at.
    QTcpServer server;
    // Grows by one per accepted connection and is never pruned, so its size counts every
    // connection the assistant has made, closed or not.
    QList<QTcpSocket *> connections;
    // Bytes from all connections, appended in arrival order; tests compare it whole, for example
    // "00#0102V0102V" after three sends.
    QByteArray received;

    Peer()
    {
        // With no port given the system picks a free loopback port, which port() then reports.
        server.listen(QHostAddress::LocalHost);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            // The loop takes every pending connection, because one newConnection signal can stand
            // for more than one.
            while (QTcpSocket *s = server.nextPendingConnection()) {
                connections << s;
                // Capturing s lets each socket append its own reads to the shared buffer.
                connect(s, &QTcpSocket::readyRead, this, [this, s] { received += s->readAll(); });
            }
        });
    }
    // Returned as text because aim() writes it into the port field as an operator would.
    QString port() const { return QString::number(server.serverPort()); }
    void send(const QByteArray &bytes)
    {
        // Writes to the newest connection, so callers must have made the assistant connect first.
        connections.last()->write(bytes);
        // flush pushes the bytes out at once, so the test can then wait for the assistant's read
        // signal.
        connections.last()->flush();
    }
};

// A loopback port nobody listens on.
QString refusedPort()
{
    // The probe is destroyed on return, which closes it, so the port it was given has no listener
    // afterwards.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return QString::number(probe.serverPort());
}

// The reply time-out in milliseconds; send() must take at least this long, even on an open
// connection.
constexpr int Timeout = 300;

struct Bench
{
    // Members are built in declaration order: host must exist before mainLink takes its address,
    // and mainLink before the tool that uses it.
    QuietHost host;
    link::DeviceLink mainLink{&host};
    TForm5 tool{&mainLink};
    Peer peer;

    Bench()
    {
        // Set before the window is shown, so every send in the test waits this long.
        mainLink.setCommTimeout(Timeout);
        tool.show();
    }
    ~Bench()
    {
        // Closes only if the window is still shown, since a test may already have closed it.
        if (tool.isVisible())
            tool.close();
    }
    void aim(const QString &address, const QString &port)
    {
        tool.Edit2->setText(address);
        tool.Edit3->setText(port);
    }
    void aimAtPeer() { aim(QStringLiteral("127.0.0.1"), peer.port()); }
    void type(const QString &text)
    {
        // Clearing first keeps earlier text from being sent again along with the new text.
        tool.Edit1->clear();
        QTest::keyClicks(tool.Edit1, text);
    }
    // Clicks "发送指令"; the time it took.
    qint64 send()
    {
        QElapsedTimer clock;
        clock.start();
        // The click's handling runs before mouseClick returns, so the elapsed time includes the
        // connect and the time-out wait.
        QTest::mouseClick(tool.Button2, Qt::LeftButton);
        return clock.elapsed();
    }
    // Panel 3 holds the connection state: empty before any connection attempt, then "Online" or
    // "Offline".
    QString state() const { return tool.StatusBar1->panelText(3); }
};

QStringList messageLog()
{
    QStringList out;
    for (const Messages::Record &r : Messages::records())
        out << r.caption + QLatin1Char('|') + r.text;
    return out;
}
QString info(const char *text) { return u("信息提示|") + u(text); }
QString defaultDisplay(const QString &text) { return u(Messages::AppTitle) + QLatin1Char('|') + text; }

// Lets queued socket events run for 50 ms where there is no condition for QTRY to poll.
void settle() { QTest::qWait(50); }

} // namespace

class TestNettest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { Messages::setTestMode(true); }
    // Each test starts with no records, so messageLog() shows only what that test caused.
    void init() { Messages::clearRecords(); }
    void defaults();
    void sendConnectsWaitsThenSends();
    void emptyText();
    void arrivals_data();
    void arrivals();
    void connectionFails_data();
    void connectionFails();
    void badPort_data();
    void badPort();
    void changeWhileConnected_data();
    void changeWhileConnected();
    void closedWithTheWindow();
    void peerCloses();
};

void TestNettest::defaults()
{
    Bench b; // shown, never sent: the default address is only displayed
    QCOMPARE(b.tool.windowTitle(), u("网络调试助手"));
    QCOMPARE(b.tool.Edit2->text(), QStringLiteral("192.168.1.22"));
    QCOMPARE(b.tool.Edit3->text(), QStringLiteral("1108"));
    QCOMPARE(b.tool.CheckBox1->text(), u("十六进制显示"));
    QVERIFY(!b.tool.CheckBox1->isChecked());
    QCOMPARE(b.tool.Memo1->geometry(), QRect(144, 16, 489, 353));
    QCOMPARE(b.state(), QString());
    QVERIFY(!b.tool.ClientSocket1->Active());
    // Tab order: Button1, Memo1, Button2, Edit1, Edit2, Edit3, CheckBox1.
    const QList<QWidget *> order{b.tool.Button1, b.tool.Memo1, b.tool.Button2, b.tool.Edit1,
                                 b.tool.Edit2, b.tool.Edit3, b.tool.CheckBox1};
    QVERIFY(followsTabOrder(&b.tool, order));
}

void TestNettest::sendConnectsWaitsThenSends()
{
    Bench b;
    b.aimAtPeer();
    b.type(QStringLiteral("00#"));
    // The first send connects and still waits the whole time-out before the text goes.
    QVERIFY(b.send() >= Timeout);
    QCOMPARE(b.state(), QStringLiteral("Online"));
    // Bytes reach the peer through the event loop, so the comparison is retried.
    QTRY_COMPARE(b.peer.received, QByteArray("00#"));

    // On the open connection the whole time-out still passes before the text goes.
    b.type(QStringLiteral("0102V"));
    // Return in the command field also sends, adding "0102V" to what the peer holds.
    QTest::keyClick(b.tool.Edit1, Qt::Key_Return);
    QTRY_COMPARE(b.peer.received, QByteArray("00#0102V"));
    // The field keeps its text after a send, so the button sends "0102V" a second time.
    QVERIFY(b.send() >= Timeout);
    QTRY_COMPARE(b.peer.received, QByteArray("00#0102V0102V"));
    // All three sends share the connection made by the first one.
    QCOMPARE(b.peer.connections.size(), 1);
    QCOMPARE(messageLog(), QStringList());
}

void TestNettest::emptyText()
{
    Bench b;
    b.aimAtPeer();
    // Return with an empty field neither connects nor sends.
    QTest::keyClick(b.tool.Edit1, Qt::Key_Return); // nothing at all
    settle();
    QVERIFY(b.peer.connections.isEmpty());
    QVERIFY(!b.tool.ClientSocket1->Active());

    // The button, unlike Return, connects even when there is no text.
    b.send(); // connects, sends nothing
    settle();
    QCOMPARE(b.peer.connections.size(), 1);
    QCOMPARE(b.state(), QStringLiteral("Online"));
    QCOMPARE(b.peer.received, QByteArray());
}

void TestNettest::arrivals_data()
{
    QTest::addColumn<bool>("hex");
    QTest::addColumn<QList<QByteArray>>("replies");
    QTest::addColumn<QString>("shown");
    QTest::newRow("AB then CD") << false << QList<QByteArray>{"AB", "CD"} << QStringLiteral("AB\nCD");
    // In hexadecimal display the 0A byte stays inside the one line instead of breaking it.
    QTest::newRow("49 0A in hexadecimal") << true << QList<QByteArray>{"\x49\x0A"} << QStringLiteral("49 0A ");
    QTest::newRow("a character in two") << false << QList<QByteArray>{QByteArray("A\xCD"), QByteArray("\xF8" "B")}
                                        << u("A\n网B");
}

void TestNettest::arrivals()
{
    QFETCH(bool, hex);
    QFETCH(QList<QByteArray>, replies);
    QFETCH(QString, shown);
    Bench b;
    b.aimAtPeer();
    b.send();
    QCOMPARE(b.peer.connections.size(), 1);
    // The display mode is chosen after connecting and before any reply arrives.
    b.tool.CheckBox1->setChecked(hex);
    // Waiting for each OnRead keeps replies from merging into one read, which would change where
    // the lines break.
    QSignalSpy reads(b.tool.ClientSocket1, &link::ClientSocket::OnRead);
    for (const QByteArray &reply : replies) {
        // Each reply has arrived before the next is sent.
        const int before = int(reads.count());
        b.peer.send(reply);
        QTRY_VERIFY(reads.count() > before);
    }
    QCOMPARE(b.tool.Memo1->text(), shown);

    QTest::mouseClick(b.tool.Button1, Qt::LeftButton); // "清空接收区"
    QVERIFY(b.tool.Memo1->isEmpty());
}

void TestNettest::connectionFails_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("refused");
    QTest::newRow("refused port") << "127.0.0.1" << true;
    // The peer is listening on this port, so only the use of a name instead of a numeric address
    // makes this attempt fail.
    QTest::newRow("a name: never looked up") << "localhost" << false;
}

void TestNettest::connectionFails()
{
    QFETCH(QString, address);
    QFETCH(bool, refused);
    Bench b;
    b.aim(address, refused ? refusedPort() : b.peer.port());
    b.type(QStringLiteral("00#"));
    b.send();
    settle();
    QCOMPARE(messageLog(), QStringList{info("网络连接失败！")});
    QCOMPARE(b.state(), QStringLiteral("Offline"));
    // The peer must not have seen any connection attempt.
    QVERIFY(b.peer.connections.isEmpty());
    QVERIFY(!b.tool.ClientSocket1->Active());
}

void TestNettest::badPort_data()
{
    QTest::addColumn<QString>("port");
    QTest::newRow("letters") << "abc";
    QTest::newRow("empty") << "";
    QTest::newRow("fraction") << "80.5";
    QTest::newRow("zero") << "0";
    QTest::newRow("past 65535") << "65536";
    // None of these ports is a whole number from 1 to 65535.
    QTest::newRow("negative") << "-1";
}

void TestNettest::badPort()
{
    QFETCH(QString, port);
    Bench b;
    b.aim(QStringLiteral("127.0.0.1"), port);
    b.type(QStringLiteral("00#"));
    QElapsedTimer clock;
    clock.start();
    b.send();
    settle();
    const QList<Messages::Record> shown = Messages::records();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].caption, u(Messages::AppTitle)); // the default error display
    QVERIFY2(shown[0].text.contains(QLatin1String("1 to 65535")), qPrintable(shown[0].text));
    QVERIFY(!b.tool.ClientSocket1->Active());
    // Nothing was attempted, so the state panel stays empty rather than showing "Offline".
    QCOMPARE(b.state(), QString());
}

void TestNettest::changeWhileConnected_data()
{
    QTest::addColumn<bool>("changeAddress");
    QTest::newRow("address") << true;
    QTest::newRow("port") << false;
}

void TestNettest::changeWhileConnected()
{
    QFETCH(bool, changeAddress);
    Bench b;
    b.aimAtPeer();
    b.send();
    QCOMPARE(b.state(), QStringLiteral("Online"));

    if (changeAddress)
        b.tool.Edit2->setText(QStringLiteral("127.0.0.2"));
    else
        b.tool.Edit3->setText(refusedPort());
    b.type(QStringLiteral("00#"));
    b.send();
    settle();
    // Only the default error display appears, and it names the refused change.
    QCOMPARE(messageLog(), QStringList{defaultDisplay(QStringLiteral("Can't change value while socket is active"))});
    QCOMPARE(b.peer.received, QByteArray());
    // The refusal leaves the first connection up and unused.
    QVERIFY(b.tool.ClientSocket1->Connected());
    QCOMPARE(b.state(), QStringLiteral("Online"));
}

void TestNettest::closedWithTheWindow()
{
    Bench b;
    b.aimAtPeer();
    b.send();
    QCOMPARE(b.peer.connections.size(), 1);
    // Text put straight into the area, to check that closing the window keeps it.
    b.tool.Memo1->putData("kept", false);

    b.tool.close();
    // Closing the window marks the state "Offline" at once, while the peer only notices the close
    // later.
    QCOMPARE(b.state(), QStringLiteral("Offline"));
    QTRY_COMPARE(b.peer.connections[0]->state(), QAbstractSocket::UnconnectedState);

    // Showing the window again keeps the field texts and the area's text but not the connection.
    b.tool.show(); // the fields and the area as they were
    QCOMPARE(b.tool.Edit2->text(), QStringLiteral("127.0.0.1"));
    QCOMPARE(b.tool.Memo1->text(), QStringLiteral("kept"));
    QCOMPARE(b.state(), QStringLiteral("Offline"));
    // The second send opens a second connection to the same peer.
    b.send(); // the same peer again: a new connection
    QCOMPARE(b.peer.connections.size(), 2);
    QCOMPARE(b.state(), QStringLiteral("Online"));
    QCOMPARE(messageLog(), QStringList());
}

void TestNettest::peerCloses()
{
    Bench b;
    b.aimAtPeer();
    b.send();
    QCOMPARE(b.state(), QStringLiteral("Online"));
    b.peer.connections[0]->disconnectFromHost();
    // The assistant learns of the close through the event loop, so the state is polled until it
    // turns "Offline".
    QTRY_COMPARE(b.state(), QStringLiteral("Offline"));
    QCOMPARE(messageLog(), QStringList());
}

QTEST_MAIN(TestNettest)
#include "tst_nettest.moc"
