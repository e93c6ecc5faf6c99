#include "link/DeviceLink.h"
#include "link/ReceiveAppend.h"

#include <QTest>

using link::appendReceived;

class TestReceiveAppend : public QObject
{
    Q_OBJECT

private slots:
    void notice_data();
    void notice();
    void boundedToTheNewestText();
};

// Reads into a buffer bounded at 32 bytes (16 kept): whether the last read brings a notice.
void TestReceiveAppend::notice_data()
{
    QTest::addColumn<QList<QByteArray>>("reads");
    QTest::addColumn<bool>("update");
    QTest::newRow("in one read") << QList<QByteArray>{"xxUpDaTexx"} << true;
    QTest::newRow("across reads") << QList<QByteArray>{"..upd", "ATE"} << true;
    QTest::newRow("letter by letter") << QList<QByteArray>{"u", "p", "d", "a", "t", "e"} << true;
    QTest::newRow("seen already") << QList<QByteArray>{"update", "PST:"} << false;
    QTest::newRow("none") << QList<QByteArray>{"upda", "xe"} << false;
    // A read longer than the bound: the notice at its start is gone from the buffer, but
    // it came.
    QTest::newRow("early in a long read") << QList<QByteArray>{"update" + QByteArray(40, '.')} << true;
    QTest::newRow("across a read past the bound") << QList<QByteArray>{"up", "date" + QByteArray(40, '.')} << true;
}

void TestReceiveAppend::notice()
{
    QFETCH(QList<QByteArray>, reads);
    QFETCH(bool, update);
    QByteArray buffer;
    bool last = false;
    for (const QByteArray &read : reads)
        last = appendReceived(buffer, read, 32, 16);
    QCOMPARE(last, update);
}

void TestReceiveAppend::boundedToTheNewestText()
{
    QByteArray buffer;
    appendReceived(buffer, QByteArray(30, 'a'), 32, 16);
    QCOMPARE(buffer, QByteArray(30, 'a'));
    appendReceived(buffer, "0123", 32, 16); // 34 bytes: the newest 16 stay
    QCOMPARE(buffer, QByteArray(12, 'a') + "0123");

    // The link's own bound: a megabyte of line noise and more never holds more.
    QByteArray link;
    const QByteArray noise(300 * 1024, 'x');
    for (int i = 0; i < 5; ++i)
        appendReceived(link, noise, link::DeviceLink::MaxReceiveBuffer, link::DeviceLink::KeptReceiveBuffer);
    QVERIFY(link.size() <= link::DeviceLink::MaxReceiveBuffer);
    QVERIFY(link.size() >= link::DeviceLink::KeptReceiveBuffer);
}

QTEST_APPLESS_MAIN(TestReceiveAppend)
#include "tst_receiveappend.moc"
