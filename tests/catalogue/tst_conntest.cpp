// The matrix editor's connection test: serial against the simulator over a pty, borrowing the
// main window's port; network against loopback listeners, always the whole time-out.

#include "CatalogueFixture.h"

#include "StalledListener.h"
#include "link/ClientSocket.h"
#include "link/MSComm.h"

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTcpServer>
#include <QTimer>

using namespace cataloguetest;
using consoletest::box;
using consoletest::messageLog;
using consoletest::plain;

namespace {

const QString Serial = u("串口");
const QString Offline = u("离线模式");

// ports/COM<n> of the program folder pointing at a device that does not exist.
bool linkMissingDevice(const testsupport::TempProgramFolder &dir, int n)
{
    QDir().mkpath(dir.appDirectory() + QStringLiteral("ports"));
    return QFile::link(dir.appDirectory() + QStringLiteral("no-such-device"),
                       dir.appDirectory() + QStringLiteral("ports/COM%1").arg(n));
}

// A loopback port nothing listens on.
quint16 refusedPort()
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost))
        return 0;
    return server.serverPort();
}

} // namespace

class TestConntest : public QObject
{
    Q_OBJECT

private slots:
    void init() { Messages::clearRecords(); }
    void serial_data();
    void serial();
    void mainPortStaysClosedAfterAnEarlierTestFoundItOpen();
    void network_data();
    void network();
    void failedNetworkTestEndsTheAttempt();
    void nothingWithoutSelection_data();
    void nothingWithoutSelection();

private:
    // A serial matrix S1 on COM1 (the simulator's pty), loaded by the main window, and the
    // editor showing it.
    static void openOnSerialMatrix(Editor &e)
    {
        QVERIFY(e.c.openPty());
        e.c.shape(4, 4, true, true);
        e.c.dir.addMatrix(e.c.matrix(QStringLiteral("S1"), QStringLiteral("VCA"), 4, 4, true, Serial));
        e.open();
        QVERIFY(e.c.form->Link->MSComm1()->PortOpen());
        QCOMPARE(e.form3->Edit1->text(), QStringLiteral("S1"));
        QVERIFY(e.form3->RadioButton1->isChecked());
        e.c.sim.clearLog();
        Messages::clearRecords();
    }
};

void TestConntest::serial_data()
{
    QTest::addColumn<bool>("mainOpen");
    QTest::addColumn<bool>("silent");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("message");

    QTest::newRow("answers, main port open") << true << false << "COM1" << box("矩阵连接正常!");
    QTest::newRow("answers, main port closed") << false << false << "COM1" << box("矩阵连接正常!");
    QTest::newRow("silent, main port open") << true << true << "COM1" << plain("矩阵连接失败!");
    QTest::newRow("silent, main port closed") << false << true << "COM1" << plain("矩阵连接失败!");
    QTest::newRow("no such port, main port open") << true << false << "COM3" << box("矩阵连接失败!");
    QTest::newRow("no such port, main port closed") << false << false << "COM3" << box("矩阵连接失败!");
}

// The status query goes out on the editor's own port; the main window's port is closed for
// the test and open again afterwards exactly when it was open before, whatever the result.
void TestConntest::serial()
{
    QFETCH(bool, mainOpen);
    QFETCH(bool, silent);
    QFETCH(QString, port);
    QFETCH(QString, message);

    Editor e;
    openOnSerialMatrix(e);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(linkMissingDevice(e.c.dir, 3));
    link::MSComm *mainPort = e.c.form->Link->MSComm1();
    if (!mainOpen)
        mainPort->setPortOpen(false);
    e.c.sim.setSilent(silent);
    QList<bool> mainOpenWhileTesting;
    QObject::connect(&e.c.sim, &sim::MatrixSimulator::commandReceived,
                     [&] { mainOpenWhileTesting << mainPort->PortOpen(); });
    e.form3->ComboBox3->setCurrentIndex(e.form3->ComboBox3->findText(port));

    e.form3->Button1->click();
    consoletest::Console::settle();

    QCOMPARE(messageLog(), QStringList{message});
    QCOMPARE(mainPort->PortOpen(), mainOpen);
    QVERIFY(!e.form3->MSComm1->PortOpen());
    // Only the test's query reached the device: reopening the main port sends no link test.
    const bool reached = port == QLatin1String("COM1");
    QCOMPARE(e.c.sim.received(), reached ? QByteArray("00#") : QByteArray());
    QCOMPARE(mainOpenWhileTesting, reached ? QList<bool>{false} : QList<bool>());
    if (reached && !silent)
        QVERIFY(e.form3->Memo2->toPlainText().contains(QLatin1String("PST:")));
}

void TestConntest::mainPortStaysClosedAfterAnEarlierTestFoundItOpen()
{
    Editor e;
    openOnSerialMatrix(e);
    if (QTest::currentTestFailed())
        return;
    link::MSComm *mainPort = e.c.form->Link->MSComm1();
    e.form3->Button1->click();
    QVERIFY(mainPort->PortOpen());
    mainPort->setPortOpen(false);
    e.form3->Button1->click();
    QVERIFY(!mainPort->PortOpen());
    QCOMPARE(messageLog(), QStringList({box("矩阵连接正常!"), box("矩阵连接正常!")}));

    // The main window's link works on as before once it opens its port again.
    e.c.sim.clearLog();
    mainPort->setPortOpen(true);
    e.c.form->Button2->click();
    consoletest::Console::settle();
    QVERIFY(e.c.sim.received().contains("00#"));
}

void TestConntest::network_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("port"); // "sim": the simulator's, "refused": one nothing listens on
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("waits");   // the whole time-out is waited

    const QString failed = box("网口连接失败！");
    QTest::newRow("connects") << "127.0.0.1" << "sim" << QStringList{box("网口测试连接OK!")} << true;
    QTest::newRow("refused") << "127.0.0.1" << "refused" << QStringList{"error:10061", failed} << true;
    // A name is never looked up: only numeric addresses are connected to.
    QTest::newRow("name, not an address") << "localhost" << "sim" << QStringList{"error:10049", failed} << true;
    QTest::newRow("port not a number")
        << "127.0.0.1" << "12x" << QStringList{"error:'12x' is not a valid integer value"} << false;
    QTest::newRow("port empty") << "127.0.0.1" << "" << QStringList{"error:'' is not a valid integer value"} << false;
}

// The network test opens a connection and waits its whole time-out, sends nothing, and leaves
// no connection behind; errors of the platform are shown by the default error display.
void TestConntest::network()
{
    QFETCH(QString, address);
    QFETCH(QString, port);
    QFETCH(QStringList, messages);
    QFETCH(bool, waits);

    Editor e;
    testsupport::MatrixSpec m = e.c.tcpMatrix(QStringLiteral("N1"), QStringLiteral("VCA"), 4, 4, true);
    m.ip = QStringLiteral("127.0.0.2"); // the fields, not the stored row, are tested
    e.c.dir.addMatrix(m);
    e.open();
    QVERIFY(e.form3->RadioButton2->isChecked());
    e.c.sim.clearLog();
    const int connectionsBefore = e.c.sim.connectionCount();
    Messages::clearRecords();

    e.form3->Edit4->setText(address);
    e.form3->Edit6->setText(port == QLatin1String("sim")       ? QString::number(e.c.sim.tcpPort())
                            : port == QLatin1String("refused") ? QString::number(refusedPort())
                                                               : port);
    // Half-way through the wait a connection that came at once is up, and nothing is told yet.
    int clientsHalfWay = -1;
    qsizetype messagesHalfWay = -1;
    QTimer halfWay; // ends with this test, whether or not it fired
    halfWay.setSingleShot(true);
    QObject::connect(&halfWay, &QTimer::timeout, [&] {
        clientsHalfWay = e.c.sim.clientCount();
        messagesHalfWay = Messages::records().size();
    });
    halfWay.start(e.c.timeout / 2);
    QElapsedTimer clock;
    clock.start();
    e.form3->Button1->click();
    const qint64 elapsed = clock.elapsed();
    consoletest::Console::settle();

    // An error of the default display matches "error:" and a part of its text; any other
    // message matches exactly.
    const QStringList shown = messageLog();
    QCOMPARE(shown.size(), messages.size());
    for (int i = 0; i < messages.size(); ++i) {
        const QString &expected = messages.at(i);
        const bool matches = expected.startsWith(QLatin1String("error:"))
            ? shown.at(i).startsWith(errorDisplay(QString())) && shown.at(i).contains(expected.mid(6))
            : shown.at(i) == expected;
        QVERIFY2(matches, qPrintable(shown.at(i)));
    }

    QCOMPARE(e.c.sim.received(), QByteArray());
    QVERIFY(!e.form3->ClientSocket1->Active());
    if (waits)
        QVERIFY2(elapsed >= e.c.timeout, qPrintable(QString::number(elapsed)));
    const bool connects = messages.first() == box("网口测试连接OK!");
    QCOMPARE(e.c.sim.connectionCount() - connectionsBefore, connects ? 1 : 0);
    if (connects) {
        QCOMPARE(clientsHalfWay, 1);
        QCOMPARE(messagesHalfWay, 0);
        QTRY_COMPARE(e.c.sim.clientCount(), 0);
    }
}

// A connection still pending when the time is up is dropped, so it can never come up after the
// operator was told that the test failed.
void TestConntest::failedNetworkTestEndsTheAttempt()
{
    StalledListener listener;
    QVERIFY(listener.isValid());
    Editor e;
    e.c.dir.addMatrix(e.c.tcpMatrix(QStringLiteral("N1"), QStringLiteral("VCA"), 4, 4, true));
    e.open();
    Messages::clearRecords();
    e.form3->Edit4->setText(QStringLiteral("127.0.0.1"));
    e.form3->Edit6->setText(QString::number(listener.port()));

    e.form3->Button1->click();
    QCOMPARE(messageLog(), QStringList{box("网口连接失败！")});
    QVERIFY(!e.form3->ClientSocket1->Active());

    // Room in the queue again: the dropped attempt does not come back with its next try.
    QCOMPARE(listener.acceptWaiting(), 1);
    QTest::qWait(1500);
    QCOMPARE(listener.acceptWaiting(), 0);
    QVERIFY(!e.form3->ClientSocket1->Connected());
    QCOMPARE(messageLog(), QStringList{box("网口连接失败！")});
}

void TestConntest::nothingWithoutSelection_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("serial") << 0;
    QTest::newRow("network") << 1;
    QTest::newRow("offline") << 2;
}

// Without a list selection the test empties its buffer and does nothing else, in every mode;
// offline it does nothing even with one.
void TestConntest::nothingWithoutSelection()
{
    QFETCH(int, mode);

    Editor e;
    QVERIFY(e.c.openPty());
    e.open();
    QRadioButton *modes[] = {e.form3->RadioButton1, e.form3->RadioButton2, e.form3->RadioButton3};
    Editor::click(modes[mode]);
    e.form3->Edit4->setText(QStringLiteral("127.0.0.1"));
    e.form3->Edit6->setText(QString::number(e.c.sim.tcpPort()));
    e.form3->Memo2->setPlainText(QStringLiteral("old"));
    const int connectionsBefore = e.c.sim.connectionCount();

    e.form3->Button1->click();
    consoletest::Console::settle();
    QCOMPARE(messageLog(), QStringList());
    QCOMPARE(e.form3->Memo2->toPlainText(), QString());
    QCOMPARE(e.c.sim.received(), QByteArray());
    QCOMPARE(e.c.sim.connectionCount(), connectionsBefore);

    if (mode == 2) {
        e.add({QStringLiteral("VCA"), QStringLiteral("O1"), QStringLiteral("1"), QStringLiteral("1"), false, 2});
        e.select(QStringLiteral("O1"));
        Messages::clearRecords();
        e.form3->Button1->click();
        consoletest::Console::settle();
        QCOMPARE(messageLog(), QStringList());
        QCOMPARE(e.c.sim.received(), QByteArray());
    }
}

CATALOGUE_TEST_MAIN(TestConntest)
#include "tst_conntest.moc"
