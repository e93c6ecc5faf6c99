// The matrix-wide switches (power saving, mute, freeze) and the factory reset of the main
// window against the simulator: what each mouse release, key and reply sends, and nothing more.

#include "ConsoleFixture.h"

#include "link/MSComm.h"

#include <QPushButton>

using namespace consoletest;

// Each test builds its own Console, so simulator, program folder and message records start fresh
// for every data row.
class TestFunctions : public QObject
{
    Q_OBJECT

private slots:
    // Set once before any window exists; the tests then read messages through Messages::records
    // and answer questions with queueQuestionAnswer.
    void initTestCase() { Messages::setTestMode(true); }
    void mouseUp_data();
    void mouseUp();
    void silentChanges_data();
    void silentChanges();
    void noLink_data();
    void noLink();
    void heldWhileBusy_data();
    void heldWhileBusy();
    void reset_data();
    void reset();
    void noTab();
};

namespace {

// A question's record carries the caption 警告, unlike box(), so a test tells the two kinds apart in
// messageLog.
QString question(const char *text) { return QStringLiteral("question|") + u("警告") + QLatin1Char('|') + u(text); }

const char *const ResetQuestion = "你是否要将机器复位到出厂缺省设置？";

enum class Box { Power, Mute, Freeze };

// Power saving, mute and freeze are CheckBox5, 6 and 7, the same order Seen keeps its flags in.
QCheckBox *boxOf(TForm1 &form, Box which)
{
    return which == Box::Power ? form.CheckBox5 : which == Box::Mute ? form.CheckBox6 : form.CheckBox7;
}

} // namespace

Q_DECLARE_METATYPE(Box)
Q_DECLARE_METATYPE(Qt::MouseButton)

void TestFunctions::mouseUp_data()
{
    QTest::addColumn<QString>("comType");
    QTest::addColumn<Box>("which");
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<bool>("tickedAfter");

    // Every row runs once over the pseudo-terminal and once over TCP; via only names the row.
    for (const QString &comType : {Serial, Tcp}) {
        const QByteArray via = comType == Serial ? "pty" : "tcp";
        // A left click has toggled the box when the release comes: the new state goes out.
        QTest::addRow("%s: power saving on", via.constData()) << comType << Box::Power << false << Qt::LeftButton << QByteArray("1W") << true;
        QTest::addRow("%s: power saving off", via.constData()) << comType << Box::Power << true << Qt::LeftButton << QByteArray("0W") << false;
        QTest::addRow("%s: mute on", via.constData()) << comType << Box::Mute << false << Qt::LeftButton << QByteArray("1O") << true;
        QTest::addRow("%s: freeze off", via.constData()) << comType << Box::Freeze << true << Qt::LeftButton << QByteArray("0Q") << false;
        // Other buttons leave the box alone and send what it shows again.
        QTest::addRow("%s: right on mute", via.constData()) << comType << Box::Mute << true << Qt::RightButton << QByteArray("1O") << true;
        QTest::addRow("%s: right on freeze", via.constData()) << comType << Box::Freeze << false << Qt::RightButton << QByteArray("0Q") << false;
        QTest::addRow("%s: middle on power", via.constData()) << comType << Box::Power << false << Qt::MiddleButton << QByteArray("0W") << false;
    }
}

void TestFunctions::mouseUp()
{
    QFETCH(QString, comType);
    QFETCH(Box, which);
    QFETCH(bool, ticked);
    QFETCH(Qt::MouseButton, button);
    QFETCH(QByteArray, sent);
    QFETCH(bool, tickedAfter);

    // Default 200 ms time-out; the replies here come at once.
    Console c;
    // Audio and VCA on, so the mute box is enabled and every switch can be clicked.
    c.shape(4, 4, true, true);
    // Opened even on TCP rows; the matrix row's link type decides which line is used.
    QVERIFY(c.openPty());
    c.dir.addMatrix(c.matrix(QStringLiteral("A1"), QStringLiteral("VCA"), 4, 4, true, comType));
    c.startClean();
    QCheckBox *box = boxOf(*c.form, which);
    // A change made by the program itself; the check below proves no command goes out for it.
    box->setChecked(ticked);
    c.settle();
    QCOMPARE(c.sim.received(), QByteArray()); // set by the program: nothing goes out
    // Filled so the serial rows can show the buffer is emptied before the switch writes.
    c.form->ReceiveBuffer() = "left over";

    // The command is state digit then letter: "1W" is power saving turned on. A right or middle
    // click resends the box's current state, so middle on an unticked power box gives "0W".
    c.clickBox(box, button);
    c.settle();

    QCOMPARE(c.sim.received(), sent);
    QCOMPARE(box->isChecked(), tickedAfter);
    QCOMPARE(messageLog(), QStringList());
    QCOMPARE(c.historyCommands(), QStringList()); // no history entry
    if (comType == Serial)
        QCOMPARE(c.form->ReceiveBuffer(), QByteArray()); // emptied before the write
    QVERIFY(c.form->TabControl1->isEnabled());
}

void TestFunctions::silentChanges_data()
{
    QTest::addColumn<QString>("comType");
    QTest::newRow("pty") << Serial;
    QTest::newRow("tcp") << Tcp;
}

void TestFunctions::silentChanges()
{
    QFETCH(QString, comType);

    Console c;
    c.shape(4, 4, true, true);
    QVERIFY(c.openPty());
    c.dir.addMatrix(c.matrix(QStringLiteral("A1"), QStringLiteral("VCA"), 4, 4, true, comType));
    c.startClean();

    // Toggled from the keyboard: shown, not sent.
    for (QCheckBox *box : {c.form->CheckBox5, c.form->CheckBox6, c.form->CheckBox7}) {
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Space);
        QVERIFY(box->isChecked());
    }
    c.settle();
    QCOMPARE(c.sim.received(), QByteArray());

    // The device switches mute on by itself: the refresh ticks the box and sends only its query.
    c.form->CheckBox6->setChecked(false);
    // Arguments are power, mute, freeze: only mute turns on in the device.
    c.sim.setFlags(false, true, false);
    // Polls until the device-started refresh has read mute back and ticked the box.
    QTRY_VERIFY(c.form->CheckBox6->isChecked());
    c.settle();
    // Only the status query was heard; ticking the box during the refresh did not echo "1O" back.
    QCOMPARE(c.sim.received(), QByteArray("00#"));
    QVERIFY(!c.form->CheckBox5->isChecked());
    QVERIFY(!c.form->CheckBox7->isChecked());
    QCOMPARE(messageLog(), QStringList());
}

void TestFunctions::noLink_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("tickedAfter");
    // A matrix without audio: the mute box is disabled, a click on it reaches nothing.
    QTest::newRow("no audio") << "noAudio" << QStringList() << false;
    // No device at all: the box is the whole state, as the offline grid is.
    QTest::newRow("offline") << "offline" << QStringList() << true;
    // Nothing reached the matrix: the box goes back to what it showed, and says why.
    QTest::newRow("port closed") << "portClosed" << QStringList{box("矩阵连接失败!")} << false;
    QTest::newRow("tcp down") << "tcpDown" << QStringList{box("网络连接失败！"), box("矩阵连接失败!")} << false;
}

void TestFunctions::noLink()
{
    QFETCH(QString, situation);
    QFETCH(QStringList, messages);
    QFETCH(bool, tickedAfter);

    Console c;
    // Only the "no audio" row builds the matrix without audio, and that is what disables its mute
    // box.
    const bool audio = situation != QLatin1String("noAudio");
    c.shape(4, 4, audio, true);
    QVERIFY(c.openPty());
    const QString comType = situation == QLatin1String("offline") ? Offline
                          : situation == QLatin1String("tcpDown") ? Tcp
                                                                   : Serial;
    c.dir.addMatrix(c.matrix(QStringLiteral("A1"), QStringLiteral("VCA"), 4, 4, audio, comType));
    c.startClean();
    // Closed after the load, so the load itself still reached the device.
    if (situation == QLatin1String("portClosed"))
        c.form->Link->MSComm1()->setPortOpen(false);
    if (situation == QLatin1String("tcpDown"))
        c.sim.closeAll();
    c.form->ReceiveBuffer() = "left over";

    // The "no audio" row aims at the disabled mute box; every other row clicks power saving.
    QCheckBox *box = situation == QLatin1String("noAudio") ? c.form->CheckBox6 : c.form->CheckBox5;
    QCOMPARE(box->isEnabled(), audio);
    c.clickBox(box);
    c.settle();

    QCOMPARE(c.sim.received(), QByteArray());
    QCOMPARE(messageLog(), messages);
    QCOMPARE(box->isChecked(), tickedAfter);
    // On the "tcp down" row the buffer is not checked.
    if (situation != QLatin1String("tcpDown"))
        QCOMPARE(c.form->ReceiveBuffer(), QByteArray("left over"));

    // A right click sends what the box shows; when that fails too, it stays as it was.
    if (situation == QLatin1String("portClosed")) {
        // Ticked by the program, so the right click tries to send "1W"; the failure leaves it
        // ticked and reports the matrix only, with no network message on the serial line.
        box->setChecked(true);
        Messages::clearRecords();
        c.clickBox(box, Qt::RightButton);
        QVERIFY(box->isChecked());
        QCOMPARE(messageLog(), QStringList{consoletest::box("矩阵连接失败!")});
    }
}

void TestFunctions::heldWhileBusy_data()
{
    QTest::addColumn<QString>("comType");
    QTest::addColumn<QString>("running");
    for (const QString &comType : {Serial, Tcp}) {
        const QByteArray via = comType == Serial ? "pty" : "tcp";
        QTest::addRow("%s: grid click", via.constData()) << comType << "grid";
        QTest::addRow("%s: status update", via.constData()) << comType << "update";
        QTest::addRow("%s: preset recall", via.constData()) << comType << "recall";
    }
}

// A switch clicked while another command waits for its reply is held off: it sends nothing,
// empties no buffer under the waiting command (which would turn its reply into a false
// time-out) and goes back to what it showed.
void TestFunctions::heldWhileBusy()
{
    QFETCH(QString, comType);
    QFETCH(QString, running);

    // The time-out is 1500 ms so the 300 ms reply delay below is not taken for a time-out.
    Console c(1500);
    c.shape(4, 4, true, true);
    QVERIFY(c.openPty());
    // Preset 2 is stored in the simulator, so the recall row ends in success, not a refusal.
    c.sim.setPresetStored(2, true);
    c.dir.addMatrix(c.matrix(QStringLiteral("A1"), QStringLiteral("VCA"), 4, 4, true, comType));
    c.startClean();
    // The command whose reply is held back. clickCell(2, 3) with only video ticked sends "0203V",
    // output 2 to input 3; "00#" is the status query; "02P" recalls preset 2.
    const QByteArray waited = running == QLatin1String("grid") ? QByteArray("0203V")
                            : running == QLatin1String("update") ? QByteArray("00#")
                                                                 : QByteArray("02P");
    c.sim.setReplyDelayFor(waited, 300);

    QStringList boxesDuring;
    QByteArray bufferBefore, bufferAfter;
    QObject::connect(&c.sim, &sim::MatrixSimulator::commandReceived, c.form.get(), [&](const QByteArray &command) {
        if (command != waited)
            return;
        // The action runs 100 ms after the command arrives, well inside its 300 ms wait, so the
        // switch clicks fall while the reply is still due.
        QTimer::singleShot(100, c.form.get(), [&] {
            bufferBefore = c.form->ReceiveBuffer();
            // Bytes already gathered for the waiting reply; the check at the end requires that
            // they survive.
            c.form->ReceiveBuffer() += "partial";
            for (QCheckBox *box : {c.form->CheckBox5, c.form->CheckBox6, c.form->CheckBox7})
                c.clickBox(box);
            for (QCheckBox *box : {c.form->CheckBox5, c.form->CheckBox6, c.form->CheckBox7})
                boxesDuring << (box->isChecked() ? QStringLiteral("on") : QStringLiteral("off"));
            bufferAfter = c.form->ReceiveBuffer();
        });
    });

    if (running == QLatin1String("grid")) {
        // Only video is ticked, so the cell click sends a video-only command that matches waited;
        // clearLog then drops anything the ticking sent.
        c.tick(core::LayerVideo);
        c.sim.clearLog();
        c.clickCell(2, 3);
    } else if (running == QLatin1String("update")) {
        QTest::mouseClick(c.form->Button2, Qt::LeftButton);
    } else {
        c.selectPreset(2);
        QTest::mouseClick(c.form->Button5, Qt::LeftButton);
    }
    c.settle();

    // startClean leaves all three unticked, and a held-off click must put each back.
    QCOMPARE(boxesDuring, QStringList({"off", "off", "off"}));
    QCOMPARE(bufferAfter, bufferBefore + "partial");
    // No power (W), mute (O) or freeze (Q) command reached the simulator at any point.
    QVERIFY(!c.sim.received().contains('W'));
    QVERIFY(!c.sim.received().contains('O'));
    QVERIFY(!c.sim.received().contains('Q'));
    // The command that waited got its reply.
    const QStringList expected = running == QLatin1String("grid") ? QStringList()
                               : running == QLatin1String("update") ? QStringList{plain("更新状态成功!")}
                                                                    : QStringList{plain("场景调用成功!")};
    QCOMPARE(messageLog(), expected);

    // Once it is done the switches send again.
    c.sim.clearLog();
    // With the reply in and settled, the same click goes out again as "1W".
    c.clickBox(c.form->CheckBox5);
    c.settle();
    QCOMPARE(c.sim.received(), QByteArray("1W"));
}

void TestFunctions::reset_data()
{
    QTest::addColumn<QString>("comType");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<bool>("down");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QByteArray>("bufferAfter");

    // An empty buffer after a "yes" means it was emptied before the write, even when the write
    // then fails; after "no" the buffer is untouched.
    QTest::newRow("pty: yes") << Serial << true << false << QByteArray("R") << QStringList{question(ResetQuestion)} << QByteArray();
    QTest::newRow("pty: no") << Serial << false << false << QByteArray() << QStringList{question(ResetQuestion)}
                             << QByteArray("left over");
    QTest::newRow("tcp: yes") << Tcp << true << false << QByteArray("R") << QStringList{question(ResetQuestion)} << QByteArray();
    QTest::newRow("tcp: down") << Tcp << true << true << QByteArray()
                               << QStringList{question(ResetQuestion), box("网络连接失败！"), box("矩阵连接失败!")} << QByteArray();
    // Told yes, yet nothing reaches the matrix: said so rather than nothing at all.
    QTest::newRow("pty: port closed") << Serial << true << true << QByteArray()
                                      << QStringList{question(ResetQuestion), box("矩阵连接失败!")} << QByteArray();
    // Offline, "yes" sends nothing and adds no message beyond the question.
    QTest::newRow("offline: yes") << Offline << true << false << QByteArray() << QStringList{question(ResetQuestion)}
                                  << QByteArray();
}

void TestFunctions::reset()
{
    QFETCH(QString, comType);
    QFETCH(bool, yes);
    QFETCH(bool, down);
    QFETCH(QByteArray, sent);
    QFETCH(QStringList, messages);
    QFETCH(QByteArray, bufferAfter);

    Console c;
    c.shape(4, 4, true, true);
    QVERIFY(c.openPty());
    c.dir.addMatrix(c.matrix(QStringLiteral("A1"), QStringLiteral("VCA"), 4, 4, true, comType));
    c.startClean();
    // Output 1 is routed to input 2 in the device after the load; a live link's refresh shows " V"
    // in cell (1, 2), while the offline grid keeps " ".
    c.sim.setRoute(sim::MatrixSimulator::Video, 1, 2);
    QTRY_COMPARE(c.grid()->Cells(1, 2), comType == Offline ? QStringLiteral(" ") : QStringLiteral(" V"));
    c.settle();
    const QString before = c.grid()->Cells(1, 2);
    c.sim.clearLog();
    Messages::clearRecords();
    // A serial line is "down" when its port is closed; a TCP link is down when the simulator drops
    // its connections.
    if (down && comType == Serial)
        c.form->Link->MSComm1()->setPortOpen(false);
    else if (down)
        c.sim.closeAll();
    c.form->ReceiveBuffer() = "left over";
    // Queued before the click, since the question must already have its answer when it is asked
    // during the click.
    Messages::queueQuestionAnswer(yes);

    QTest::mouseClick(c.form->Button3, Qt::LeftButton);
    c.settle();

    QCOMPARE(c.sim.received(), sent);
    QCOMPARE(messageLog(), messages);
    QCOMPARE(c.form->ReceiveBuffer(), bufferAfter);
    // The simulator clears the route to 0 only when it hears "R"; otherwise output 1 still reads
    // input 2.
    QCOMPARE(c.sim.route(sim::MatrixSimulator::Video, 1), sent.isEmpty() ? 2 : 0);
    // No read-back: the grid still shows the routing from before.
    QCOMPARE(c.grid()->Cells(1, 2), before);
}

void TestFunctions::noTab()
{
    Console c;
    // An empty matrix table gives a window with no tabs and so no current matrix.
    c.dir.createEmptyTable(QStringLiteral("MatrixDB.DB"));
    c.startClean();
    QCOMPARE(c.form->TabControl1->count(), 0);

    // Queued as "yes" so that a question, if one were asked, would go on to the reset; the checks
    // below require that none is asked.
    Messages::queueQuestionAnswer(true);
    QTest::mouseClick(c.form->Button3, Qt::LeftButton);
    for (QCheckBox *box : {c.form->CheckBox5, c.form->CheckBox6, c.form->CheckBox7})
        c.clickBox(box);
    c.settle();

    QCOMPARE(messageLog(), QStringList()); // not even the question
    QCOMPARE(c.sim.received(), QByteArray());
}

QTEST_MAIN(TestFunctions)
#include "tst_functions.moc"
