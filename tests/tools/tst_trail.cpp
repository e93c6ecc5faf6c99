// The traffic trail on the log: one line per text sent or received, with its time stamp, the
// matrix or tool, the port, the direction and the exact bytes; read here from the real main
// window's routed click and status refresh, and from the debug assistants.
#include "tests/console/ConsoleFixture.h"

#include "link/Trail.h"
#include "tools/Comtest.h"
#include "tools/Nettest.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

using namespace consoletest;

namespace {

// The lines of the trail's categories, formatted as the program writes them.
struct Captured
{
    static QStringList &lines()
    {
        // A function-local static, so one list lives across all tests; init() empties it before
        // each one.
        static QStringList all;
        return all;
    }
    // The handler that was installed before this one, kept so that other messages still reach the
    // test's output.
    static inline QtMessageHandler others = nullptr;
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        // A null category counts as empty, so such messages are passed on rather than captured.
        const QByteArray category(context.category ? context.category : "");
        // Only the program's own categories are captured, each formatted with the pattern set in
        // initTestCase.
        if (category.startsWith("sarvelon."))
            lines() << qFormatLogMessage(type, context, message);
        else if (others)
            others(type, context, message);
    }
};

// One traffic line taken apart.
struct Traffic
{
    // The text in square brackets: a matrix name or an assistant's title.
    QString label;
    QString transport;
    bool sent = false;
    QByteArray bytes;
};

// Reverses the quoting of the trail's readable form: "\x0DI" gives byte 13 from the two hex
// digits, and the index skips three more characters so the loop lands on I; any other backslash
// keeps the next character literally, so \" gives ".
QByteArray unquote(const QString &quoted)
{
    QByteArray out;
    const QByteArray text = quoted.toUtf8();
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
        } else if (text[i + 1] == 'x') {
            out += char(text.mid(i + 2, 2).toInt(nullptr, 16));
            i += 3;
        } else {
            out += text[++i];
        }
    }
    return out;
}

// A time stamp, the category, the label in brackets, the transport, the arrow and the quoted
// bytes, which must end the line.
const QRegularExpression TrafficLine(QStringLiteral(
    R"re(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} sarvelon\.link: \[(.*)\] (.*) (->|<-) "(.*)"$)re"));

QList<Traffic> traffic()
{
    QList<Traffic> out;
    for (const QString &line : Captured::lines()) {
        // Only lines in the link category count as traffic; route lines and other categories are
        // skipped.
        if (!line.contains(QLatin1String(" sarvelon.link: ")))
            continue;
        const QRegularExpressionMatch m = TrafficLine.match(line);
        if (!m.hasMatch()) {
            qWarning() << "not a traffic line:" << line;
            // A link line that does not parse still adds an empty entry and a warning, so label
            // and transport checks fail on it instead of passing over it.
            out << Traffic{};
            continue;
        }
        out << Traffic{m.captured(1), m.captured(2), m.captured(3) == QLatin1String("->"), unquote(m.captured(4))};
    }
    return out;
}

// Every text sent, one per line; every byte received, run together.
QList<QByteArray> sentTexts(const QList<Traffic> &lines)
{
    // Each send is one line, so sent texts are kept apart; replies may arrive split at any point,
    // so receivedBytes joins them before comparing.
    QList<QByteArray> out;
    for (const Traffic &t : lines)
        if (t.sent)
            out << t.bytes;
    return out;
}
QByteArray receivedBytes(const QList<Traffic> &lines)
{
    QByteArray out;
    for (const Traffic &t : lines)
        if (!t.sent)
            out += t.bytes;
    return out;
}

} // namespace

class TestTrail : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        Messages::setTestMode(true);
        // The pattern gives captured lines the program's own format, which is what TrafficLine
        // expects.
        qSetMessagePattern(QString::fromLatin1(link::trail::MessagePattern));
        // Installed once for the whole run; the previous handler is kept in Captured::others.
        Captured::others = qInstallMessageHandler(Captured::handler);
    }
    void init() { Captured::lines().clear(); }
    void readable_data();
    void readable();
    void clickAndRefresh_data();
    void clickAndRefresh();
    void assistantsNameThemselves();
};

void TestTrail::readable_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::newRow("command") << QByteArray("0203V") << R"("0203V")";
    // The CR byte appears as \x0D while printable bytes stay as they are.
    QTest::newRow("CR and I") << QByteArray("+0%0&0\rI") << R"("+0%0&0\x0DI")";
    QTest::newRow("quote and backslash") << QByteArray("a\"b\\c") << R"("a\"b\\c")";
    QTest::newRow("NUL, 0x7F, 0x80, 0xFF") << QByteArray("\x00\x7F\x80\xFF", 4) << R"("\x00\x7F\x80\xFF")";
    // Bytes past ShownBytes are left out of the quotes and only counted after them.
    QTest::newRow("past the shown part")
        << QByteArray(link::trail::ShownBytes + 5, 'x')
        << QLatin1Char('"') + QString(link::trail::ShownBytes, QLatin1Char('x')) + QStringLiteral("\" and 5 more bytes");
}

void TestTrail::readable()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    QCOMPARE(link::trail::readable(bytes), shown);
}

void TestTrail::clickAndRefresh_data()
{
    QTest::addColumn<QString>("comType");
    QTest::newRow("serial") << Serial;
    QTest::newRow("network") << Tcp;
}

void TestTrail::clickAndRefresh()
{
    QFETCH(QString, comType);
    Console c;
    // Only the serial case needs a pseudo-terminal; the network case uses the simulator's TCP
    // port.
    if (comType == Serial)
        QVERIFY(c.openPty());
    c.shape(4, 4, true, true);
    c.dir.addMatrix(c.matrix(QStringLiteral("M1"), QStringLiteral("VCA"), 4, 4, true, comType));
    c.startClean();
    c.tick(core::LayerVideo);
    const QString transport = comType == Serial ? QStringLiteral("COM1 ") + c.sim.ptySlaveName()
                                                : QStringLiteral("127.0.0.1:%1").arg(c.sim.tcpPort());
    // Drops the startup traffic, so only the click and the status refresh are checked.
    Captured::lines().clear();

    c.clickCell(2, 3); // output 2, input 3, video
    QTest::mouseClick(c.form->Button2, Qt::LeftButton); // "更新状态"
    Console::settle();
    QCOMPARE(c.sim.received(), QByteArray("0203V00#"));

    const QList<Traffic> lines = traffic();
    QVERIFY(!lines.isEmpty());
    for (const Traffic &t : lines) {
        QCOMPARE(t.label, QStringLiteral("M1"));
        QCOMPARE(t.transport, transport);
    }
    QCOMPARE(sentTexts(lines), QList<QByteArray>({"0203V", "00#"}));
    // However the replies were split into lines, together they must be exactly these bytes, in
    // this order.
    QCOMPARE(receivedBytes(lines), QByteArray("V0203") + c.sim.statusReply());
    // The routed click must be logged exactly once in the route category.
    QVERIFY(Captured::lines().filter(QStringLiteral(" sarvelon.route: [M1] output 2 input 3 layers 1")).size() == 1);
}

void TestTrail::assistantsNameThemselves()
{
    Console c;
    QVERIFY(c.openPty());
    c.dir.addMatrix(c.matrix(QStringLiteral("S1"), QStringLiteral("VCA"), 4, 4, true, Serial));
    c.startClean();
    Captured::lines().clear();

    // Both assistants use the main window's link, so their traffic goes to the same trail.
    TForm2 serial(c.form->Link);
    serial.show();
    QTest::mouseClick(serial.Button4, Qt::LeftButton); // the link test: "00#", the status reply
    serial.close();
    TForm5 network(c.form->Link);
    network.show();
    network.Edit2->setText(QStringLiteral("127.0.0.1"));
    network.Edit3->setText(QString::number(c.sim.tcpPort()));
    QTest::keyClicks(network.Edit1, QStringLiteral("00#"));
    QTest::mouseClick(network.Button2, Qt::LeftButton);
    Console::settle();
    network.close();

    QList<Traffic> serialLines, networkLines;
    for (const Traffic &t : traffic()) {
        // Assistant lines are labelled with the assistant's window title instead of a matrix name.
        if (t.label == u("串口调试助手"))
            serialLines << t;
        else if (t.label == u("网络调试助手"))
            networkLines << t;
    }
    QCOMPARE(sentTexts(serialLines), QList<QByteArray>{"00#"});
    QCOMPARE(receivedBytes(serialLines), c.sim.statusReply());
    // Checks the transport of the first line only, which names the port and its pseudo-terminal.
    QCOMPARE(serialLines.first().transport, QStringLiteral("COM1 ") + c.sim.ptySlaveName());
    QCOMPARE(sentTexts(networkLines), QList<QByteArray>{"00#"});
    QCOMPARE(receivedBytes(networkLines), c.sim.statusReply());
    QCOMPARE(networkLines.first().transport, QStringLiteral("127.0.0.1:%1").arg(c.sim.tcpPort()));
}

QTEST_MAIN(TestTrail)
#include "tst_trail.moc"
