// Finding a channel on the grid: the route box (快速路由) over the real main window against the
// simulator, and the channel selection bar scrolling the grid to the channel chosen. Enter
// in the box takes exactly the path of a click on that cell.

#include "ConsoleFixture.h"

#include "console/RouteBox.h"

#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

using namespace consoletest;

namespace {

QStringList candidateTexts(const TForm1 &form)
{
    QStringList out;
    for (int i = 0; i < form.RouteBox1->ListBox1->count(); ++i)
        out << form.RouteBox1->ListBox1->item(i)->text();
    return out;
}

// Types into the box key by key, Chinese included (as an input method delivers it).
void typeInBox(TForm1 &form, const QString &text)
{
    QLineEdit *edit = form.RouteBox1->Edit1;
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

void openBox(TForm1 &form)
{
    QTest::keyClick(&form, Qt::Key_K, Qt::ControlModifier);
}

// Whether the cell lies wholly in the grid's visible area.
bool cellShown(StringGrid *grid, int col, int row)
{
    return grid->viewport()->rect().contains(grid->cellRect(col, row));
}

// The 72 x 72 matrix over TCP in a window that shows part of it.
void startBig(Console &c)
{
    c.shape(72, 72, false, false);
    c.dir.addMatrix(c.tcpMatrix(QStringLiteral("Big"), QStringLiteral("DVI"), 72, 72, false));
    c.startClean();
    c.form->resize(900, 600);
}

testsupport::MatrixSpec described(const Console &c, const QString &comType, const QString &type, bool audio)
{
    testsupport::MatrixSpec m = c.matrix(QStringLiteral("A1"), type, 16, 16, audio, comType);
    m.inDescs = QStringList{u("Camera Stage"), u("摄像机1"), u("摄像机2")};
    m.outDescs = QStringList{u("投影1"), u("投影2"), u("Stage Proj")};
    return m;
}

} // namespace

class TestRouteBox : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { Messages::setTestMode(true); }
    void opensAndCloses();
    void candidatesShowDescriptionsAndRoutes();
    void enterSendsWhatAClickSends_data();
    void enterSendsWhatAClickSends();
    void noMatchSendsNothing();
    void heldWhileBusy_data();
    void heldWhileBusy();
    void routedCellIsShown();
    void channelBarShowsTheChannel();
};

void TestRouteBox::opensAndCloses()
{
    Console c;
    c.shape(16, 16, true, true);
    c.dir.addMatrix(described(c, Tcp, QStringLiteral("VCA"), true));
    c.startClean();
    RouteBox *box = c.form->RouteBox1;
    QVERIFY(!box->isVisible());

    openBox(*c.form);
    QVERIFY(box->isVisible());
    QVERIFY(box->Edit1->hasFocus());
    typeInBox(*c.form, QStringLiteral("1 2"));
    QCOMPARE(box->ListBox1->count(), 2); // input 1 by number, then "摄像机1" holding the digit
    QTest::keyClick(box->Edit1, Qt::Key_Escape);
    QVERIFY(!box->isVisible());

    // "/" while the grid has the keyboard; the box opens empty.
    c.grid()->setFocus();
    QTest::keyClick(c.grid(), Qt::Key_Slash);
    QVERIFY(box->isVisible());
    QCOMPARE(box->Edit1->text(), QString());
    QCOMPARE(box->ListBox1->count(), 0);
    // Turning to another control closes it.
    c.form->ComboBox1->setFocus();
    QVERIFY(!box->isVisible());

    c.settle();
    QCOMPARE(c.sim.received(), QByteArray());
    QCOMPARE(c.historyCommands(), QStringList());
    QCOMPARE(messageLog(), QStringList());
}

void TestRouteBox::candidatesShowDescriptionsAndRoutes()
{
    Console c;
    c.shape(16, 16, true, true);
    c.sim.setRoute(sim::MatrixSimulator::Video, 2, 5);
    c.sim.setRoute(sim::MatrixSimulator::Audio, 2, 3);
    c.dir.addMatrix(described(c, Tcp, QStringLiteral("VCA"), true));
    c.startClean();

    openBox(*c.form);
    typeInBox(*c.form, u("摄像 投影2"));
    QCOMPARE(candidateTexts(*c.form),
             QStringList({u("输入2<摄像机1> → 输出2<投影2>   当前:输入3 A、输入5 V"),
                          u("输入3<摄像机2> → 输出2<投影2>   当前:输入3 A、输入5 V  (已连接，回车断开)")}));
    QCOMPARE(c.form->RouteBox1->ListBox1->currentRow(), 0);
    QVERIFY(!c.form->RouteBox1->Label2->isVisible());

    // Numbers first, then descriptions that hold the digits; Down chooses the next.
    c.form->RouteBox1->Edit1->clear();
    typeInBox(*c.form, QStringLiteral("stage 1"));
    QCOMPARE(candidateTexts(*c.form), QStringList({u("输入1<Camera Stage> → 输出1<投影1>   当前:无")}));
    QTest::keyClick(c.form->RouteBox1->Edit1, Qt::Key_Down);
    QCOMPARE(c.form->RouteBox1->ListBox1->currentRow(), 0);

    c.form->RouteBox1->Edit1->clear();
    typeInBox(*c.form, QStringLiteral("3"));
    QCOMPARE(candidateTexts(*c.form), QStringList());
    QCOMPARE(c.form->RouteBox1->Label2->text(), u("请再输入输出通道"));
}

void TestRouteBox::enterSendsWhatAClickSends_data()
{
    QTest::addColumn<QString>("comType");
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("audio");
    QTest::addColumn<int>("layers");
    QTest::addColumn<bool>("routed"); // the cell carries a route already
    QTest::addColumn<QString>("fault");

    QTest::newRow("tcp, VCA, video and audio") << Tcp << "VCA" << true << int(core::LayerVideo | core::LayerAudio) << false << "";
    QTest::newRow("pty, VCA, video") << Serial << "VCA" << true << int(core::LayerVideo) << false << "";
    QTest::newRow("pty, no audio") << Serial << "DVI" << false << int(core::LayerVideo) << false << "";
    QTest::newRow("tcp, routed cell: disconnect") << Tcp << "VCA" << true << int(core::LayerVideo) << true << "";
    QTest::newRow("tcp, no echo: read back") << Tcp << "VCA" << true << int(core::LayerVideo) << false << "dropEcho";
    QTest::newRow("offline") << Offline << "VCA" << true << int(core::LayerVideo) << false << "";
    QTest::newRow("no layer ticked") << Tcp << "VCA" << true << 0 << false << "";
    // A wheel scroll holds a click back until the pointer moves; the box is typed, not scrolled.
    QTest::newRow("after a wheel") << Tcp << "VCA" << true << int(core::LayerVideo) << false << "wheel";
}

void TestRouteBox::enterSendsWhatAClickSends()
{
    QFETCH(QString, comType);
    QFETCH(QString, type);
    QFETCH(bool, audio);
    QFETCH(int, layers);
    QFETCH(bool, routed);
    QFETCH(QString, fault);

    struct Outcome
    {
        QByteArray sent;
        QStringList history, messages;
        QString cell;
        int table;
        bool boxOpen;
    };
    // The same matrix twice: input 3 to output 2 once by the box, once by a click.
    const auto run = [&](bool byBox) {
        Console c;
        c.shape(16, 16, audio, type == QLatin1String("VCA"));
        if (comType == Serial && !c.openPty())
            return Outcome{};
        if (routed)
            c.sim.setRoute(sim::MatrixSimulator::Video, 2, 3);
        c.dir.addMatrix(described(c, comType, type, audio));
        c.startClean();
        c.tick(core::LayerMask(layers));
        if (fault == QLatin1String("dropEcho"))
            c.sim.setDropEcho({"0203V"});
        c.sim.clearLog();
        Messages::clearRecords();
        if (byBox) {
            if (fault == QLatin1String("wheel"))
                c.form->StringGrid1MouseWheelDown();
            openBox(*c.form);
            typeInBox(*c.form, u("摄像机2 投影2"));
            QTest::keyClick(c.form->RouteBox1->Edit1, Qt::Key_Return);
        } else {
            c.clickCell(2, 3);
        }
        c.settle();
        return Outcome{c.sim.received(), c.historyCommands(), messageLog(), c.grid()->Cells(2, 3),
                       int(c.form->CrosspointTable.get(2, 3)), c.form->RouteBox1->isVisible()};
    };
    const Outcome box = run(true);
    const Outcome click = run(false);
    if (comType != Offline && layers != 0)
        QVERIFY(!click.sent.isEmpty());
    QVERIFY(!box.boxOpen); // closed once Enter was taken
    QCOMPARE(box.sent, click.sent);
    QCOMPARE(box.history, click.history);
    QCOMPARE(box.messages, click.messages);
    QCOMPARE(box.cell, click.cell);
    QCOMPARE(box.table, click.table);
}

void TestRouteBox::noMatchSendsNothing()
{
    Console c;
    c.shape(16, 16, true, true);
    c.dir.addMatrix(described(c, Tcp, QStringLiteral("VCA"), true));
    c.startClean();
    openBox(*c.form);
    typeInBox(*c.form, u("钢琴 投影2"));
    QCOMPARE(candidateTexts(*c.form), QStringList());
    QVERIFY(c.form->RouteBox1->Label2->isVisible());
    QCOMPARE(c.form->RouteBox1->Label2->text(), u("没有匹配的输入通道!"));
    QTest::keyClick(c.form->RouteBox1->Edit1, Qt::Key_Return);
    QVERIFY(c.form->RouteBox1->isVisible());

    c.form->RouteBox1->Edit1->clear();
    typeInBox(*c.form, u("摄像 钢琴"));
    QCOMPARE(c.form->RouteBox1->Label2->text(), u("没有匹配的输出通道!"));
    QTest::keyClick(c.form->RouteBox1->Edit1, Qt::Key_Return);
    c.settle();
    QCOMPARE(c.sim.received(), QByteArray());
    QCOMPARE(c.historyCommands(), QStringList());
    QCOMPARE(messageLog(), QStringList());
}

void TestRouteBox::heldWhileBusy_data()
{
    QTest::addColumn<QByteArray>("waiting");
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("status update") << QByteArray("00#") << QStringList{plain("更新状态成功!")};
    QTest::newRow("preset recall") << QByteArray("02P") << QStringList{plain("场景调用成功!")};
}

// Enter while another exchange waits does nothing; the box stays for a later Enter.
void TestRouteBox::heldWhileBusy()
{
    QFETCH(QByteArray, waiting);
    QFETCH(QStringList, messages);
    Console c(1500);
    c.shape(16, 16, true, true);
    c.sim.setPresetStored(2, true);
    c.dir.addMatrix(described(c, Tcp, QStringLiteral("VCA"), true));
    c.startClean();
    c.tick(core::LayerVideo);
    c.sim.setReplyDelayFor(waiting, 300);
    QByteArray duringUpdate;
    bool boxOpen = false;
    QObject::connect(&c.sim, &sim::MatrixSimulator::commandReceived, c.form.get(), [&](const QByteArray &command) {
        if (command != waiting || !duringUpdate.isEmpty())
            return;
        QTimer::singleShot(50, c.form.get(), [&] {
            openBox(*c.form);
            typeInBox(*c.form, QStringLiteral("3 2"));
            QTest::keyClick(c.form->RouteBox1->Edit1, Qt::Key_Return);
            boxOpen = c.form->RouteBox1->isVisible();
            duringUpdate = c.sim.received();
        });
    });
    if (waiting == "00#") {
        QTest::mouseClick(c.form->Button2, Qt::LeftButton);
    } else {
        c.selectPreset(2);
        QTest::mouseClick(c.form->Button5, Qt::LeftButton);
    }
    c.settle();
    QVERIFY(boxOpen);
    QCOMPARE(duringUpdate, waiting);
    QCOMPARE(messageLog(), messages);

    c.sim.clearLog();
    QTest::keyClick(c.form->RouteBox1->Edit1, Qt::Key_Return);
    c.settle();
    QCOMPARE(c.sim.received(), QByteArray("0203V"));
}

// On the 72 x 72 matrix the cell routed comes into view.
void TestRouteBox::routedCellIsShown()
{
    Console c;
    startBig(c);
    QVERIFY(!cellShown(c.grid(), 70, 66));
    openBox(*c.form);
    typeInBox(*c.form, QStringLiteral("66 > 70"));
    QTest::keyClick(c.form->RouteBox1->Edit1, Qt::Key_Return);
    c.settle();
    QCOMPARE(c.sim.received(), QByteArray("7066C"));
    QVERIFY(cellShown(c.grid(), 70, 66));
    QCOMPARE(c.grid()->Cells(70, 66), QStringLiteral(" V"));
    QVERIFY(c.grid()->hasFocus());
}

// Choosing an input shows its row, an output its column; nothing is sent until "通道选择".
void TestRouteBox::channelBarShowsTheChannel()
{
    Console c;
    startBig(c);
    StringGrid *grid = c.grid();
    const int top = grid->verticalScrollBar()->value();
    const int left = grid->horizontalScrollBar()->value();

    c.form->ComboBox1->setCurrentIndex(60);
    QVERIFY(cellShown(grid, grid->columnAt(0) + 1, 60));
    QCOMPARE(grid->horizontalScrollBar()->value(), left);
    QVERIFY(grid->verticalScrollBar()->value() != top);

    // A number typed into the box shows it too; the input's row stays in view.
    c.form->ComboBox2->setFocus();
    c.form->ComboBox2->lineEdit()->selectAll();
    QTest::keyClicks(c.form->ComboBox2, QStringLiteral("55"));
    QVERIFY(cellShown(grid, 55, 60));

    // "0" and "All" show nothing new.
    const int v = grid->verticalScrollBar()->value(), h = grid->horizontalScrollBar()->value();
    c.form->ComboBox1->setCurrentIndex(0);
    c.form->ComboBox2->setCurrentIndex(0);
    QCOMPARE(grid->verticalScrollBar()->value(), v);
    QCOMPARE(grid->horizontalScrollBar()->value(), h);

    c.settle();
    QCOMPARE(c.sim.received(), QByteArray());
    QCOMPARE(messageLog(), QStringList());
}

QTEST_MAIN(TestRouteBox)
#include "tst_routebox.moc"
