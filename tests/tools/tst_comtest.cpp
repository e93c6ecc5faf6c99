// The serial debug assistant against the real main window on a serial matrix (the simulator
// on a pseudo-terminal at COM1): the link test, sending, the receive area over the line, and
// the main window's port lent while the assistant is open.
#include "tests/console/ConsoleFixture.h"

#include "link/MSComm.h"
#include "tools/Comtest.h"
#include "tools/PanelBar.h"
#include "tools/ReceiveArea.h"

#include "TabOrder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

using namespace consoletest;

namespace {

// The main window with its serial matrix loaded (its port open on COM1) and the assistant
// over its link, not yet shown.
struct Bench
{
    Console c;
    std::unique_ptr<TForm2> tool;

    bool start()
    {
        if (!c.openPty())
            return false;
        c.shape(4, 4, true, true);
        c.dir.addMatrix(c.matrix(QStringLiteral("S1"), QStringLiteral("VCA"), 4, 4, true, Serial));
        c.startClean();
        tool = std::make_unique<TForm2>(c.form->Link);
        return c.form->Link->MSComm1()->PortOpen();
    }
    ~Bench()
    {
        if (tool && tool->isVisible())
            tool->close();
        tool.reset();
    }

    link::MSComm *mainPort() const { return c.form->Link->MSComm1(); }
    QString panel(int n) const { return tool->StatusBar1->panelText(n); }

    void typePort(const QString &text) const
    {
        tool->ComNum->lineEdit()->selectAll();
        tool->ComNum->lineEdit()->insert(text); // as typed (keyClicks takes Latin-1 only)
    }
    void openPort() const { QTest::mouseClick(tool->Button4, Qt::LeftButton); }
    void type(const QString &text) const
    {
        tool->Edit1->clear();
        QTest::keyClicks(tool->Edit1, text);
    }
};

int openDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size());
}

} // namespace

class TestComtest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { Messages::setTestMode(true); }
    void init() { Messages::clearRecords(); }
    void layout();
    void linkTest_data();
    void linkTest();
    void openAgainKeepsOnePort();
    void earlierTextDoesNotCount_data();
    void earlierTextDoesNotCount();
    void sendOnClosedPort();
    void sendAndWait();
    void arrivalsOverTheLine_data();
    void arrivalsOverTheLine();
    void mainPortLent();
};

void TestComtest::layout()
{
    Bench b;
    QVERIFY(b.start());
    QCOMPARE(b.tool->windowTitle(), u("串口调试助手"));
    QStringList entries;
    for (int i = 0; i < b.tool->ComNum->count(); ++i)
        entries << b.tool->ComNum->itemText(i);
    QCOMPARE(entries, QStringList({"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8"}));
    QCOMPARE(b.tool->ComNum->currentText(), QStringLiteral("COM1"));
    QVERIFY(b.tool->ComNum->isEditable());
    QCOMPARE(b.tool->Memo1->geometry(), QRect(152, 16, 417, 313));
    QCOMPARE(b.tool->Edit1->geometry(), QRect(152, 342, 417, 21));

    b.tool->show();
    QCOMPARE(b.panel(3), QStringLiteral(" "));
    QCOMPARE(b.tool->Button4->text(), u("打开串口"));
    // Tab order: ComNum, Button1, Memo1, Edit1, CheckBox1, CheckBox2, Button4, Button5.
    const QList<QWidget *> order{b.tool->ComNum, b.tool->Button1, b.tool->Memo1, b.tool->Edit1,
                                 b.tool->CheckBox1, b.tool->CheckBox2, b.tool->Button4, b.tool->Button5};
    QVERIFY(followsTabOrder(b.tool.get(), order));
    // Only the close box closes it (and so gives the main window's port back).
    QTest::keyClick(b.tool.get(), Qt::Key_Escape);
    QVERIFY(b.tool->isVisible());
}

void TestComtest::linkTest_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<bool>("hex");
    QTest::addColumn<bool>("silent");
    QTest::addColumn<bool>("linked");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<bool>("portOpen");

    QTest::newRow("COM1") << "COM1" << false << false << true << QByteArray("00#") << true;
    QTest::newRow("COM1, hexadecimal display") << "COM1" << true << false << true << QByteArray("00#") << true;
    QTest::newRow("no reply") << "COM1" << false << true << false << QByteArray("00#") << true;
    QTest::newRow("typed COM9: port 0") << "COM9" << false << false << false << QByteArray() << false;
    QTest::newRow("typed other text: port 0") << u("串口一") << false << false << false << QByteArray() << false;
}

void TestComtest::linkTest()
{
    QFETCH(QString, port);
    QFETCH(bool, hex);
    QFETCH(bool, silent);
    QFETCH(bool, linked);
    QFETCH(QByteArray, sent);
    QFETCH(bool, portOpen);

    Bench b;
    QVERIFY(b.start());
    b.tool->show();
    b.c.sim.setSilent(silent);
    b.typePort(port);
    b.tool->CheckBox2->setChecked(hex);
    b.openPort();
    Console::settle();

    QCOMPARE(b.c.sim.received(), sent);
    QCOMPARE(b.tool->MSComm1->PortOpen(), portOpen);
    if (linked) {
        QCOMPARE(b.panel(3), u("矩阵连接正常!"));
        QCOMPARE(messageLog(), QStringList());
        const QByteArray reply = b.c.sim.statusReply();
        if (hex)
            QCOMPARE(b.tool->Memo1->text(), TextToHex(reply));
        else
            QCOMPARE(b.tool->Memo1->text(), QString::fromLatin1(reply).replace(QLatin1Char('\r'), QLatin1Char('\n')));
    } else {
        QCOMPARE(b.panel(3), u("矩阵连接失败!"));
        QCOMPARE(messageLog(), QStringList{plain("矩阵连接失败!")});
    }
}

void TestComtest::openAgainKeepsOnePort()
{
    Bench b;
    QVERIFY(b.start());
    b.tool->show();
    b.openPort();
    QCOMPARE(b.panel(3), u("矩阵连接正常!"));
    const int descriptors = openDescriptors();

    // The whole sequence again on the open port: the query goes out again and is answered.
    b.openPort();
    Console::settle();
    QVERIFY(b.tool->MSComm1->PortOpen());
    QCOMPARE(openDescriptors(), descriptors);
    QCOMPARE(b.c.sim.received(), QByteArray("00#00#"));
    QCOMPARE(b.panel(3), u("矩阵连接正常!"));
    QCOMPARE(messageLog(), QStringList());
}

void TestComtest::earlierTextDoesNotCount_data()
{
    QTest::addColumn<QString>("earlier");
    QTest::addColumn<bool>("hex");
    QTest::newRow("reply to an earlier test") << "reply" << false;
    QTest::newRow("reply to an earlier test, hexadecimal") << "reply" << true;
    QTest::newRow("I typed into the area") << "typed" << false;
}

// The link test looks only at what arrives after its own "00#": an "I" already in the
// receive area is no answer of a device that has gone silent since.
void TestComtest::earlierTextDoesNotCount()
{
    QFETCH(QString, earlier);
    QFETCH(bool, hex);

    Bench b;
    QVERIFY(b.start());
    b.tool->show();
    b.tool->CheckBox2->setChecked(hex);
    if (earlier == QLatin1String("reply")) {
        b.openPort();
        QCOMPARE(b.panel(3), u("矩阵连接正常!"));
    } else {
        QTest::keyClicks(b.tool->Memo1, QStringLiteral("I"));
    }
    QVERIFY(b.tool->Memo1->contains(hex ? QStringLiteral("49 ") : QStringLiteral("I")));
    const QString before = b.tool->Memo1->text();
    b.c.sim.setSilent(true);
    b.c.sim.clearLog();
    Messages::clearRecords();

    b.openPort();

    QCOMPARE(b.c.sim.received(), QByteArray("00#"));
    QCOMPARE(b.panel(3), u("矩阵连接失败!"));
    QCOMPARE(messageLog(), QStringList{plain("矩阵连接失败!")});
    QCOMPARE(b.tool->Memo1->text(), before); // the area is not emptied for the test

    // An answer that does come after the query still counts.
    b.c.sim.setSilent(false);
    b.openPort();
    QCOMPARE(b.panel(3), u("矩阵连接正常!"));
}

void TestComtest::sendOnClosedPort()
{
    Bench b;
    QVERIFY(b.start());
    b.tool->show();
    b.type(QStringLiteral("0102V"));
    QTest::mouseClick(b.tool->Button5, Qt::LeftButton);
    QTest::keyClick(b.tool->Edit1, Qt::Key_Return);
    Console::settle();
    const QString refused = QStringLiteral("box|") + u("错误提示") + QStringLiteral("|") + u("矩阵连接失败!");
    QCOMPARE(messageLog(), QStringList({refused, refused}));
    QCOMPARE(b.c.sim.received(), QByteArray());
}

void TestComtest::sendAndWait()
{
    Bench b;
    QVERIFY(b.start());
    b.tool->show();
    b.openPort();
    QTest::mouseClick(b.tool->Button1, Qt::LeftButton); // "清空接收区"
    QVERIFY(b.tool->Memo1->isEmpty());
    b.c.sim.clearLog();

    // Enter in an empty edit sends nothing, and no Enter presses a button.
    QTest::keyClick(b.tool->Edit1, Qt::Key_Return);
    QTest::mouseClick(b.tool->Button5, Qt::LeftButton);
    Console::settle();
    QCOMPARE(b.c.sim.received(), QByteArray());

    // Enter sends the text as typed and waits the fixed second; the echo came.
    b.type(QStringLiteral("0102V"));
    QTest::keyClick(b.tool->Edit1, Qt::Key_Return);
    QCOMPARE(b.c.sim.received(), QByteArray("0102V"));
    QCOMPARE(b.tool->Memo1->text(), QStringLiteral("V0102"));
    QCOMPARE(b.panel(2), QString());

    // Cleared before the send, and nothing comes back within the second.
    b.c.sim.setSilent(true);
    b.c.sim.clearLog();
    b.tool->CheckBox1->setChecked(true);
    b.type(QStringLiteral("0203V"));
    QTest::mouseClick(b.tool->Button5, Qt::LeftButton);
    QCOMPARE(b.c.sim.received(), QByteArray("0203V"));
    QVERIFY(b.tool->Memo1->isEmpty());
    QCOMPARE(b.panel(2), u("通信超时"));
    QCOMPARE(messageLog(), QStringList());
}

void TestComtest::arrivalsOverTheLine_data()
{
    QTest::addColumn<QList<QByteArray>>("arrivals");
    QTest::addColumn<QString>("shown");
    QTest::newRow("AB then CD") << QList<QByteArray>{"AB", "CD"} << QStringLiteral("ABCD");
    QTest::newRow("a character in two") << QList<QByteArray>{QByteArray("A\xCD"), QByteArray("\xF8" "B")}
                                        << u("A网B");
}

void TestComtest::arrivalsOverTheLine()
{
    QFETCH(QList<QByteArray>, arrivals);
    QFETCH(QString, shown);
    Bench b;
    QVERIFY(b.start());
    b.tool->show();
    b.openPort();
    b.tool->Memo1->clearArea();
    QSignalSpy receiveEvents(b.tool->MSComm1, &link::MSComm::OnComm);
    for (const QByteArray &bytes : arrivals) {
        // Each piece has arrived before the next is sent.
        const int before = int(receiveEvents.count());
        b.c.sim.sendToAll(bytes);
        QTRY_VERIFY(receiveEvents.count() > before);
    }
    QCOMPARE(b.tool->Memo1->text(), shown);
}

void TestComtest::mainPortLent()
{
    Bench b;
    QVERIFY(b.start());
    const QString mainDevice = b.mainPort()->devicePath();

    b.tool->show();
    QVERIFY(b.tool->MainPortWasOpen);
    QVERIFY(!b.mainPort()->PortOpen());
    b.openPort();
    QCOMPARE(b.panel(3), u("矩阵连接正常!"));
    b.tool->close();
    QVERIFY(!b.tool->MSComm1->PortOpen());
    QVERIFY(b.mainPort()->PortOpen());
    QCOMPARE(b.mainPort()->devicePath(), mainDevice);

    // Opened again while the main window's port is closed: it stays closed afterwards.
    b.mainPort()->setPortOpen(false);
    b.tool->show();
    QVERIFY(!b.tool->MainPortWasOpen);
    b.tool->close();
    QVERIFY(!b.mainPort()->PortOpen());
    QCOMPARE(messageLog(), QStringList());
}

QTEST_MAIN(TestComtest)
#include "tst_comtest.moc"
