// A device that floods the line: ten megabytes without a pause, over a pseudo-terminal into
// the serial assistant and over loopback TCP into the network assistant, written by a thread
// of the test as fast as the line takes them. The window keeps serving its own timers, and
// the area keeps the newest text.
#include "link/DeviceLink.h"
#include "link/MSComm.h"
#include "link/Wait.h"
#include "tests/link/Pty.h"
#include "TcpFlood.h"
#include "tools/Comtest.h"
#include "tools/Nettest.h"
#include "tools/ReceiveArea.h"
#include "ui/Messages.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

#include <thread>

namespace {

class QuietHost : public link::LinkHost
{
public:
    void setPanelText(int, const QString &) override {}
    QString panelText(int) const override { return QString(); }
    void showInfoBox(const QString &) override {}
    void deviceUpdate() override {}
};

constexpr qsizetype FloodBytes = 10 * 1024 * 1024;
const QByteArray EndMark("END");

QByteArray floodPayload()
{
    QByteArray bytes(FloodBytes, 'x');
    for (qsizetype i = 0; i < bytes.size(); i += 61)
        bytes[i] = 'y';
    return bytes + EndMark;
}

// The longest time between two ticks of a 10 ms timer on the window's thread.
class TickWatch : public QObject
{
public:
    TickWatch()
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            worst = qMax(worst, m_clock.restart());
        });
        m_clock.start();
        m_timer.start();
    }
    qint64 worst = 0;

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
};

bool endsWithMark(const ReceiveArea *area)
{
    return area->document()->lastBlock().text().endsWith(QLatin1String(EndMark));
}

} // namespace

class TestFlood : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        Messages::setTestMode(true);
        // Ten megabytes on the trail would only flood the test's output.
        QLoggingCategory::setFilterRules(QStringLiteral("sarvelon.link=false"));
    }
    void serial_data();
    void serial();
    void network();
};

void TestFlood::serial_data()
{
    QTest::addColumn<bool>("hex");
    QTest::newRow("text") << false;
    QTest::newRow("hexadecimal") << true;
}

void TestFlood::serial()
{
    QFETCH(bool, hex);
    QTemporaryDir dir;
    const QString appDir = dir.path() + QLatin1Char('/');
    Pty line;
    QVERIFY(line.isOpen());
    QVERIFY(QDir().mkpath(appDir + QStringLiteral("ports")));
    QVERIFY(QFile::link(line.slaveName(), appDir + QStringLiteral("ports/COM1")));

    QuietHost host;
    link::DeviceLink mainLink(&host);
    mainLink.setAppDirectory(appDir);
    mainLink.setCommTimeout(50);
    TForm2 tool(&mainLink);
    tool.show();
    tool.CheckBox2->setChecked(hex);
    QTest::mouseClick(tool.Button4, Qt::LeftButton); // nobody answers the link test
    QVERIFY(tool.MSComm1->PortOpen());
    tool.Memo1->clearArea();

    const QByteArray payload = floodPayload();
    const QString mark = hex ? TextToHex(EndMark) : QString::fromLatin1(EndMark);
    TickWatch ticks;
    QElapsedTimer clock;
    clock.start();
    std::thread writer([&line, &payload] { line.write(payload); });
    // The console's own wait: it sleeps in an event loop, as the window's idle loop does
    // (QTest's waits would sleep between passes and throttle the line).
    const bool arrived = link::waitUntil(120000, [&] { return tool.Memo1->document()->lastBlock().text().endsWith(mark); });
    writer.join();
    QVERIFY(arrived);
    qInfo("serial flood, %s: %lld ms, longest timer gap %lld ms", hex ? "hexadecimal" : "text",
          clock.elapsed(), ticks.worst);
    QVERIFY2(ticks.worst < 2000, qPrintable(QString::number(ticks.worst)));
    QVERIFY(tool.Memo1->document()->characterCount() <= ReceiveArea::MaxChars);
    tool.close();
}

void TestFlood::network()
{
    TcpFlood flood;
    QVERIFY(flood.port() != 0);
    QuietHost host;
    link::DeviceLink mainLink(&host);
    mainLink.setCommTimeout(50);
    TForm5 tool(&mainLink);
    tool.show();
    tool.Edit2->setText(QStringLiteral("127.0.0.1"));
    tool.Edit3->setText(QString::number(flood.port()));

    TickWatch ticks;
    QElapsedTimer clock;
    clock.start();
    flood.start(floodPayload());
    QTest::mouseClick(tool.Button2, Qt::LeftButton); // connects; the flood starts at once
    QVERIFY(link::waitUntil(120000, [&] { return endsWithMark(tool.Memo1); }));
    qInfo("network flood: %lld ms, longest timer gap %lld ms", clock.elapsed(), ticks.worst);
    QVERIFY2(ticks.worst < 2000, qPrintable(QString::number(ticks.worst)));
    QVERIFY(tool.Memo1->document()->characterCount() <= ReceiveArea::MaxChars);
    tool.close();
}

QTEST_MAIN(TestFlood)
#include "tst_flood.moc"
