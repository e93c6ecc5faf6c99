/*
 * Tests the serial component against a pseudo-terminal, with the test acting as the device: it
 * writes to the pty and reads back what the component sends. Each test builds its own MSComm,
 * points its application directory at the temporary folder and picks a COM number, which the
 * component resolves through a link under "ports". The temporary folder is shared by every test of
 * the object, so links made by one test are still there for the next. The settings rows need no
 * port, since parsing is checked without opening anything.
 */
#include "Pty.h"
#include "link/MSComm.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using link::MSComm;

// The serial component against a real pseudo-terminal linked at <appDir>ports/COM1.
class TestMSComm : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Ends in a slash, as setAppDirectory receives it in most tests; devicePath passes the bare
    // path to show both forms resolve.
    QString appDir() const { return m_dir.path() + QLatin1Char('/'); }
    void linkPort(int n, const QString &target)
    {
        QDir().mkpath(appDir() + QStringLiteral("ports"));
        const QString link = appDir() + QStringLiteral("ports/COM%1").arg(n);
        // The folder outlives each test, and QFile::link does not replace an existing link, so an
        // earlier test's COM1, pointing at a pty that is now gone, is removed first.
        QFile::remove(link);
        QVERIFY(QFile::link(target, link));
    }

private slots:
    void settings_data();
    void settings();
    void devicePath();
    void openFailures_data();
    void openFailures();
    void receiveAndSend();
    void thresholdZeroRaisesNoEvent();
    void reopenKeepsSettings();
    void clearingInputDiscardsIt();
    void vanishedDeviceClosesPort();
};

void TestMSComm::settings_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("baud");
    QTest::addColumn<char>("parity");
    QTest::addColumn<int>("data");
    QTest::addColumn<int>("stop");

    QTest::newRow("console form") << "9600,N,8,1  " << true << 9600 << 'N' << 8 << 1;
    // Blanks around each field are trimmed and the parity letter is taken in either case, then
    // reported in upper case.
    QTest::newRow("blanks in fields") << " 19200 , e , 7 , 2 " << true << 19200 << 'E' << 7 << 2;
    // Stop bits of 1.5 are reported as 3, while 1 and 2 are reported as they are.
    QTest::newRow("odd 1.5") << "4800,O,8,1.5" << true << 4800 << 'O' << 8 << 3;
    QTest::newRow("mark") << "115200,M,5,1" << true << 115200 << 'M' << 5 << 1;
    QTest::newRow("space") << "1200,S,6,2" << true << 1200 << 'S' << 6 << 2;
    // Invalid rows carry placeholder values only; settings() returns before fetching them.
    QTest::newRow("empty") << "" << false << 0 << 'N' << 0 << 0;
    QTest::newRow("baud only") << "9600" << false << 0 << 'N' << 0 << 0;
    QTest::newRow("three fields") << "9600,N,8" << false << 0 << 'N' << 0 << 0;
    QTest::newRow("five fields") << "9600,N,8,1,1" << false << 0 << 'N' << 0 << 0;
    QTest::newRow("baud not a number") << "fast,N,8,1" << false << 0 << 'N' << 0 << 0;
    QTest::newRow("baud zero") << "0,N,8,1" << false << 0 << 'N' << 0 << 0;
    QTest::newRow("baud negative") << "-9600,N,8,1" << false << 0 << 'N' << 0 << 0;
    QTest::newRow("parity unknown") << "9600,X,8,1" << false << 0 << 'N' << 0 << 0;
    QTest::newRow("parity word") << "9600,NO,8,1" << false << 0 << 'N' << 0 << 0;
    QTest::newRow("data bits 9") << "9600,N,9,1" << false << 0 << 'N' << 0 << 0;
    QTest::newRow("data bits 4") << "9600,N,4,1" << false << 0 << 'N' << 0 << 0;
    QTest::newRow("stop bits 3") << "9600,N,8,3" << false << 0 << 'N' << 0 << 0;
    QTest::newRow("stop bits empty") << "9600,N,8," << false << 0 << 'N' << 0 << 0;
    // Text past a NUL is part of the field, not its end.
    QTest::newRow("baud then NUL") << QString::fromUtf8("1\0\0,M,7,2", 9) << false << 0 << 'N' << 0 << 0;
}

void TestMSComm::settings()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    MSComm comm;
    // Known non-default settings first, so a rejected string can be told apart from a reset to
    // defaults.
    comm.setSettings(QStringLiteral("2400,E,7,2")); // a pty takes 8 bits, no parity only
    if (!valid) {
        QVERIFY_THROWS_EXCEPTION(link::SerialError, comm.setSettings(text));
        // The previous settings stand.
        QCOMPARE(comm.Settings(), QStringLiteral("2400,E,7,2"));
        QCOMPARE(comm.baudRate(), 2400);
        QCOMPARE(comm.parity(), 'E');
        return;
    }
    comm.setSettings(text);
    // The text is returned exactly as given, trailing blanks included, not rebuilt from the parsed
    // fields.
    QCOMPARE(comm.Settings(), text); // kept as written
    QFETCH(int, baud);
    QFETCH(char, parity);
    QFETCH(int, data);
    QFETCH(int, stop);
    QCOMPARE(comm.baudRate(), baud);
    QCOMPARE(comm.parity(), parity);
    QCOMPARE(comm.dataBits(), data);
    QCOMPARE(comm.stopBits(), stop);
}

void TestMSComm::devicePath()
{
    Pty pty;
    QVERIFY(pty.isOpen());
    linkPort(1, pty.slaveName());
    MSComm comm;
    comm.setAppDirectory(m_dir.path()); // the trailing "/" is added
    comm.setCommPort(1);
    // Port 1 resolves to the link's target, the pty's slave name, not to the link's own path.
    QCOMPARE(comm.devicePath(), pty.slaveName());
    comm.setCommPort(4);
    // With no link the fallback is /dev/ttyS with the COM number less one: COM4 gives ttyS3,
    // COM300 gives ttyS299.
    QCOMPARE(comm.devicePath(), QStringLiteral("/dev/ttyS3"));
    comm.setCommPort(0);
    QCOMPARE(comm.devicePath(), QString());
}

void TestMSComm::openFailures_data()
{
    QTest::addColumn<int>("port");
    // An empty target makes no link, so the /dev/ttyS fallback is the path that fails.
    QTest::addColumn<QString>("linkTarget"); // empty: no link
    QTest::addColumn<QString>("warning");

    QTest::newRow("port 0") << 0 << QString() << "COM0: no such port";
    QTest::newRow("negative port") << -1 << QString() << "COM-1: no such port";
    // The warning column is a regular expression, hence the escaped parentheses.
    QTest::newRow("dangling link") << 7 << "/nonexistent/ttyX"
                                   << "COM7 \\(/nonexistent/ttyX\\): cannot open: no such device";
    QTest::newRow("no ttyS") << 300 << QString()
                             << "COM300 \\(/dev/ttyS299\\): cannot open: no such device";
}

void TestMSComm::openFailures()
{
    QFETCH(int, port);
    QFETCH(QString, linkTarget);
    QFETCH(QString, warning);
    if (!linkTarget.isEmpty())
        linkPort(port, linkTarget);
    MSComm comm;
    comm.setAppDirectory(appDir());
    comm.setCommPort(port);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));
    // A failed open throws and leaves the port reported as closed.
    QVERIFY_THROWS_EXCEPTION(link::SerialError, comm.setPortOpen(true));
    QVERIFY(!comm.PortOpen());
}

void TestMSComm::receiveAndSend()
{
    Pty pty;
    QVERIFY(pty.isOpen());
    linkPort(1, pty.slaveName());
    MSComm comm;
    comm.setAppDirectory(appDir());
    comm.setCommPort(1);
    comm.setSettings(QStringLiteral("9600,N,8,1  "));
    // With a threshold of 1, OnComm is raised once bytes arrive, and the slot below drains them
    // with Input.
    comm.setRThreshold(1);
    comm.setPortOpen(true);
    QVERIFY(comm.PortOpen());

    QByteArray received;
    QSignalSpy events(&comm, &MSComm::OnComm);
    connect(&comm, &MSComm::OnComm, this, [&] {
        // A failing check inside the slot returns from the lambda only, though the test is still
        // marked failed.
        QCOMPARE(comm.CommEvent(), int(MSComm::comEvReceive));
        QVERIFY(comm.InBufferCount() > 0);
        received += comm.Input();
        QCOMPARE(comm.InBufferCount(), 0);
    });
    pty.write("V03");
    // The QTRY macros keep processing events, which is how the component gets to read the pty at
    // all.
    QTRY_COMPARE_WITH_TIMEOUT(received, QByteArray("V03"), 5000);
    pty.write("12\r\xb8\xfc"); // bytes pass unchanged, CR and non-ASCII included
    QTRY_COMPARE_WITH_TIMEOUT(received, QByteArray("V0312\r\xb8\xfc"), 5000);
    // At least two events: the second write is made only after the first has been read and
    // drained.
    QVERIFY(events.count() >= 2);

    comm.setOutput("0312V");
    QCOMPARE(pty.read(5, 5000), QByteArray("0312V"));
    comm.setPortOpen(false);
    QVERIFY(!comm.PortOpen());
    comm.setOutput("lost"); // closed: nothing is written
    // A short wait is enough here, since the check is that nothing arrives.
    QCOMPARE(pty.read(1, 50), QByteArray());
}

void TestMSComm::thresholdZeroRaisesNoEvent()
{
    Pty pty;
    linkPort(1, pty.slaveName());
    MSComm comm;
    comm.setAppDirectory(appDir());
    comm.setCommPort(1);
    // Not set by this test, so the zero comes from the component.
    QCOMPARE(comm.RThreshold(), 0); // the component's own default
    comm.setPortOpen(true);
    QSignalSpy events(&comm, &MSComm::OnComm);
    pty.write("I");
    QTRY_VERIFY_WITH_TIMEOUT(comm.InBufferCount() > 0, 5000);
    // Delivers any queued OnComm to the spy before counting, so a late event would still be
    // caught.
    QCoreApplication::processEvents();
    QCOMPARE(events.count(), 0);
    // Data still reaches the buffer and Input without events, so a caller can poll.
    QCOMPARE(comm.Input(), QByteArray("I"));
}

void TestMSComm::reopenKeepsSettings()
{
    Pty pty;
    linkPort(2, pty.slaveName());
    MSComm comm;
    comm.setAppDirectory(appDir());
    comm.setCommPort(2);
    comm.setSettings(QStringLiteral("19200,N,8,2"));
    comm.setRThreshold(1);
    comm.setSThreshold(0);
    comm.setPortOpen(true);
    comm.setPortOpen(false);
    // Only PortOpen is set again; the checks below show the port, settings and threshold survive
    // the close.
    comm.setPortOpen(true); // PortOpen alone, as the tools do
    QVERIFY(comm.PortOpen());
    QCOMPARE(comm.CommPort(), 2);
    QCOMPARE(comm.Settings(), QStringLiteral("19200,N,8,2"));
    QCOMPARE(comm.baudRate(), 19200);
    QCOMPARE(comm.RThreshold(), 1);
    QSignalSpy events(&comm, &MSComm::OnComm);
    pty.write("K07");
    // An event here shows RThreshold 1 still works after reopening, not just that its value was
    // kept.
    QTRY_VERIFY_WITH_TIMEOUT(events.count() > 0, 5000);
    QCOMPARE(comm.Input(), QByteArray("K07"));
}

void TestMSComm::clearingInputDiscardsIt()
{
    Pty pty;
    linkPort(1, pty.slaveName());
    MSComm comm;
    comm.setAppDirectory(appDir());
    comm.setCommPort(1);
    comm.setPortOpen(true);
    pty.write("stale");
    QTRY_VERIFY_WITH_TIMEOUT(comm.InBufferCount() == 5, 5000);
    // Setting the count to zero discards the buffered bytes rather than only hiding them.
    comm.setInBufferCount(0);
    QCOMPARE(comm.InBufferCount(), 0);
    QCOMPARE(comm.Input(), QByteArray());
    pty.write("new");
    // Three, not eight: the discarded bytes do not come back with the new ones.
    QTRY_COMPARE_WITH_TIMEOUT(comm.InBufferCount(), 3, 5000);
    QCOMPARE(comm.Input(), QByteArray("new"));
}

void TestMSComm::vanishedDeviceClosesPort()
{
    Pty pty;
    linkPort(1, pty.slaveName());
    MSComm comm;
    comm.setAppDirectory(appDir());
    comm.setCommPort(1);
    comm.setRThreshold(1);
    comm.setPortOpen(true);
    QByteArray received;
    connect(&comm, &MSComm::OnComm, this, [&] { received += comm.Input(); });
    // Closing the pty's other side is expected to produce this warning, and the component then
    // closes itself.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("COM1 .*closing it"));
    pty.write("last");
    // Waiting for the data first ensures it is read before the hangup, so the close is tested on
    // its own.
    QTRY_COMPARE_WITH_TIMEOUT(received, QByteArray("last"), 5000);
    pty.closeMaster();
    QTRY_VERIFY_WITH_TIMEOUT(!comm.PortOpen(), 5000);
}

QTEST_GUILESS_MAIN(TestMSComm)
#include "tst_mscomm.moc"
