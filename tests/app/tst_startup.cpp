// Start-up of the whole program: the windows in their order, the login hand-over, the main
// window's layout, its tables and the default error display.
#include "access/Login.h"
#include "access/Usermgr.h"
#include "catalogue/Channeldesc.h"
#include "catalogue/Marixedit.h"
#include "console/Preset.h"
#include "tools/Comtest.h"
#include "tools/Nettest.h"
#include "app/Startup.h"
#include "console/Main.h"
#include "link/DeviceLink.h"
#include "link/MSComm.h"
#include "simulator/MatrixSimulator.h"
#include "tests/support/TempProgramFolder.h"
#include "tools/Cmdlog.h"
#include "ui/Application.h"
#include "ui/Language.h"
#include "ui/Messages.h"
#include "ui/StringGrid.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QToolBar>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <QTimer>
#include <QTreeWidget>

using testsupport::MatrixSpec;
using testsupport::TempProgramFolder;

namespace {
QString u(const char *s) { return QString::fromUtf8(s); }

// Builds a catalogue entry with the offline-mode communication type, so no port or server is
// named. Callers vary only the name and channel counts: offlineMatrix("A'B", 2, 1) gives 2 inputs
// and 1 output, and the defaults give 4 by 4.
MatrixSpec offlineMatrix(const QString &name, int in = 4, int out = 4)
{
    MatrixSpec m;
    m.name = name;
    m.type = QStringLiteral("DVI");
    m.inNum = in;
    m.outNum = out;
    m.audio = false;
    m.comType = u("离线模式");
    return m;
}

// Fills the login window's two fields and presses its first button with a real mouse click, so the
// same path as a user's login runs. Callers then judge success by whether Form6 or Form1 is
// visible.
void login(TForm6 *form, const QString &name, const QString &password)
{
    form->Edit1->setText(name);
    form->Edit2->setText(password);
    QTest::mouseClick(form->Button1, Qt::LeftButton);
}
} // namespace

class StartupTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before every test function. Messages goes into test mode, and the tests read what
    // was reported through Messages::records().
    void initTestCase()
    {
        Messages::setTestMode(true);
        // Logins remember the user and the user's language: in a folder of the test's own.
        QVERIFY(m_settings.isValid());
        // XDG_CONFIG_HOME is set again here, over the value main gave it, so this object's own
        // directory takes over. QSettings::setPath covers the native user-scope format where the
        // environment variable is not read.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_settings.path()));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
    }
    // Each test function starts with no records, so the counts compared at its end see only its
    // own messages.
    void init() { Messages::clearRecords(); }

    void windowsAndHandOver_data();
    void windowsAndHandOver();
    void laterWindowsFollowTheLoginPaint_data();
    void laterWindowsFollowTheLoginPaint();
    void cancelEndsWithoutMainWindow();
    void layoutAndStartTexts();
    void configTableAndTimeout_data();
    void configTableAndTimeout();
    void emptyCatalogueHidesGrid();
    void missingTableIsShownAndProgramGoesOn_data();
    void missingTableIsShownAndProgramGoesOn();
    void closingClosesSerialPort();
    void serverAwayAtStart();
    void nameWithAQuoteLoadsLikeAnyOther();
    void historyWindow_data();
    void historyWindow();

private:
    // Owned by the test object, so the remembered login and language outlive every test function
    // and are removed only when the run ends.
    QTemporaryDir m_settings;
};

// Each row pairs a user name with the stored role. Role 1 is the one whose rights are cut, as the
// check enabled = role != 1 below shows.
void StartupTest::windowsAndHandOver_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<int>("role");
    QTest::newRow("operator") << "oper" << 1;
    QTest::newRow("administrator") << "admin" << 0;
}

void StartupTest::windowsAndHandOver()
{
    QFETCH(QString, user);
    QFETCH(int, role);
    TempProgramFolder dir;
    // B is added before A so that the tab order checked later shows sorting by key rather than by
    // insertion.
    dir.addMatrix(offlineMatrix(QStringLiteral("B")));
    dir.addMatrix(offlineMatrix(QStringLiteral("A")));
    dir.addUser(user, QStringLiteral("pw"), role);

    Windows w;
    // Without a third argument every window exists as soon as the call returns, which the loop
    // over Form2 to Form9 below relies on.
    createWindows(w, dir.appDirectory());
    // Only the login window is on screen; until a login the main window grants an operator's rights.
    QVERIFY(w.Form6->isVisible());
    QVERIFY(!w.Form1->isVisible());
    QCOMPARE(w.Form1->UserRole, 1);
    // The cast on the first element fixes the list's element type, so the other form pointers
    // convert to QWidget*.
    const QList<QWidget *> others{(QWidget *)w.Form2, w.Form3, w.Form4, w.Form5, w.Form7, w.Form8, w.Form9};
    for (QWidget *other : others)
        QVERIFY(!other->isVisible());
    QCOMPARE(w.Form1->windowTitle(), u("Sarvelon矩阵管理系统"));
    QCOMPARE(w.Form6->windowTitle(), u("登录"));
    QCOMPARE(w.Form2->windowTitle(), u("串口调试助手"));
    QCOMPARE(w.Form3->windowTitle(), u("矩阵编辑"));
    QCOMPARE(w.Form4->windowTitle(), u("用户权限管理"));
    QCOMPARE(w.Form5->windowTitle(), u("网络调试助手"));
    QCOMPARE(w.Form7->windowTitle(), u("通道描述"));
    QCOMPARE(w.Form8->windowTitle(), u("预置存储"));
    QCOMPARE(w.Form9->windowTitle(), u("历史操作指令"));

    // A login with the right password hides the login window, shows the main window and hands over
    // the stored role.
    login(w.Form6, user, QStringLiteral("pw"));
    QVERIFY(!w.Form6->isVisible());
    QVERIFY(w.Form1->isVisible());
    QCOMPARE(w.Form1->UserRole, role);
    // Only role 1 loses U1, N4 and their tool buttons. For "administrator" the role is 0, so
    // enabled is true and all four must be on.
    const bool enabled = role != 1;
    QCOMPARE(w.Form1->U1->isEnabled(), enabled);
    QCOMPARE(w.Form1->N4->isEnabled(), enabled);
    QCOMPARE(w.Form1->ToolButton1->isEnabled(), enabled);
    QCOMPARE(w.Form1->ToolButton2->isEnabled(), enabled);
    // These four actions stay enabled whatever the role.
    for (QAction *always : {w.Form1->N6, w.Form1->S1, w.Form1->N9, w.Form1->E2})
        QVERIFY(always->isEnabled());
    // The tabs in key order, the first one loaded.
    QCOMPARE(w.Form1->TabControl1->count(), 2);
    QCOMPARE(w.Form1->TabControl1->tabText(0), QStringLiteral("A"));
    QCOMPARE(w.Form1->TabControl1->tabText(1), QStringLiteral("B"));
    // The loaded matrix is the first tab, A, although B was added first.
    QCOMPARE(w.Form1->CurrentMatrixName, QStringLiteral("A"));
    QVERIFY(w.Form1->TabControl1->isEnabled());
    QVERIFY(Messages::records().isEmpty());
}

void StartupTest::laterWindowsFollowTheLoginPaint_data()
{
    // false waits for the login window's paint; true logs in before the event loop has run that
    // paint.
    QTest::addColumn<bool>("loginAtOnce");
    QTest::newRow("after the paint") << false;
    QTest::newRow("login before the paint") << true;
}

// The program's own start: the main window's controls and the seven later windows come
// after the login window's first paint, or with a login that comes sooner; the main window
// opens each of them.
void StartupTest::laterWindowsFollowTheLoginPaint()
{
    QFETCH(bool, loginAtOnce);
    TempProgramFolder dir;
    dir.addMatrix(offlineMatrix(QStringLiteral("A")));
    dir.addUser(QStringLiteral("admin"), QStringLiteral("pw"), 0);

    Windows w;
    // RemainingWindows::AfterLoginPainted defers the seven later windows and the main window's
    // controls. Right after the call Form2, Form9 and StringGrid1 are still null.
    createWindows(w, dir.appDirectory(), RemainingWindows::AfterLoginPainted);
    QVERIFY(w.Form6->isVisible());
    QVERIFY(!w.Form2 && !w.Form9);
    QVERIFY(!w.Form1->StringGrid1); // the main window's controls come with them
    // Before the controls exist, panel 0 reads empty. Once built, it starts as "名称：" (see
    // layoutAndStartTexts).
    QCOMPARE(w.Form1->panelText(0), QString());
    if (loginAtOnce) {
        // No event has been processed yet, so the login itself must bring about the deferred
        // creation checked below.
        login(w.Form6, QStringLiteral("admin"), QStringLiteral("pw"));
        QVERIFY(w.Form1->isVisible());
    } else {
        // QTRY_VERIFY spins the event loop until its timeout, letting the first paint happen; a
        // non-null Form9 serves as the sign that the deferred windows were made.
        QTRY_VERIFY(w.Form9 != nullptr);
        QVERIFY(!w.Form1->isVisible());
    }
    // In both rows all seven later windows exist and none is shown.
    const QList<QWidget *> later{(QWidget *)w.Form2, w.Form3, w.Form4, w.Form5, w.Form8, w.Form7, w.Form9};
    for (QWidget *window : later)
        QVERIFY(window && !window->isVisible());
    // Form1 holds these four as QDialog pointers, hence the casts. Form8 and Form9 compare
    // directly, and Form7 is reached through the editor Form3, not through Form1.
    QCOMPARE(w.Form1->Form2, static_cast<QDialog *>(w.Form2));
    QCOMPARE(w.Form1->Form3, static_cast<QDialog *>(w.Form3));
    QCOMPARE(w.Form1->Form4, static_cast<QDialog *>(w.Form4));
    QCOMPARE(w.Form1->Form5, static_cast<QDialog *>(w.Form5));
    QCOMPARE(w.Form1->Form8, w.Form8);
    QCOMPARE(w.Form1->Form9, w.Form9);
    QCOMPARE(w.Form3->Form7, w.Form7);
    QVERIFY(w.Form1->StringGrid1 && w.Form1->TabControl1 && w.Form1->StatusPanels[6]);
    // Tabs load only on login: one tab after an early login, none when only the paint has
    // happened.
    QCOMPARE(w.Form1->TabControl1->count(), loginAtOnce ? 1 : 0);
    // Created once: a later paint or login changes nothing.
    TForm2 *const serial = w.Form2;
    w.Form6->repaint();
    // Gives the event loop 20 ms to process the repaint before comparing.
    QTest::qWait(20);
    QCOMPARE(w.Form2, serial);
    QVERIFY(Messages::records().isEmpty());
}

void StartupTest::cancelEndsWithoutMainWindow()
{
    TempProgramFolder dir;
    dir.addMatrix(offlineMatrix(QStringLiteral("A")));
    dir.addUser(QStringLiteral("admin"), QStringLiteral("admin"), 0);
    // Way 0 presses the second button and way 1 closes the window; each round gets fresh windows
    // from the same folder.
    for (int way = 0; way < 2; ++way) {
        Windows w;
        createWindows(w, dir.appDirectory());
        // The spy is attached before cancelling. Exactly one terminateRequested emission is
        // expected, and the test process goes on afterwards.
        QSignalSpy terminate(w.Form6, &TForm6::terminateRequested);
        if (way == 0)
            QTest::mouseClick(w.Form6->Button2, Qt::LeftButton);
        else
            w.Form6->close();
        QCOMPARE(terminate.count(), 1);
        QVERIFY(!w.Form1->isVisible());
        // TabControl1 already exists because all windows are created at once, but no matrix was
        // loaded into it.
        QCOMPARE(w.Form1->TabControl1->count(), 0); // never shown, nothing loaded
    }
}

void StartupTest::layoutAndStartTexts()
{
    TempProgramFolder dir;
    dir.addMatrix(offlineMatrix(QStringLiteral("A")));
    TForm1 form(dir.appDirectory());
    // The seven status panels start with fixed texts; the fourth starts OffLine and the last holds
    // the version text.
    const char *const startTexts[7] = {"名称：", "规格：", "类型：", "联机状态：OffLine", "通信方式：",
                                       "通信状态：", "Ver: 2.00"};
    for (int i = 0; i < 7; ++i)
        QCOMPARE(form.panelText(i), u(startTexts[i]));

    QStringList menus;
    for (QAction *a : form.menuBar()->actions())
        menus << a->text();
    // The top-level menus in their exact order, mnemonics included.
    QCOMPARE(menus, QStringList({u("系统(&S)"), u("调试工具(&T)"), u("矩阵管理(&M)"), u("路由(&R)"), u("语言(&L)"),
                                 u("帮助(&H)")}));
    QCOMPARE(form.U1->text(), u("用户管理(&U)..."));
    QCOMPARE(form.N6->text(), u("历史操作指令(&H)"));
    QCOMPARE(form.E2->text(), u("退出(E)..."));
    QCOMPARE(form.S1->text(), u("串口调试助手(&S)..."));
    QCOMPARE(form.N9->text(), u("网络调试助手(&N)..."));
    QCOMPARE(form.N8->text(), u("设置通讯超时时间..."));
    QCOMPARE(form.N4->text(), u("矩阵编辑(&V)"));
    QCOMPARE(form.N12->text(), u("中文(&C)"));
    QCOMPARE(form.N15->text(), u("英文(&E)"));
    QCOMPARE(form.U2->text(), u("用户指南(&U)..."));
    QCOMPARE(form.N10->text(), u("关于(&A)..."));
    // The take and undo: the take off at start, nothing to undo yet.
    QCOMPARE(form.TakeAction->text(), u("预选(&P)"));
    QVERIFY(!form.TakeAction->isChecked());
    QCOMPARE(form.UndoAction->text(), u("撤销(&Z)"));
    QCOMPARE(form.RedoAction->text(), u("重做(&Y)"));
    QVERIFY(!form.UndoAction->isEnabled());
    QVERIFY(!form.RedoAction->isEnabled());
    // Tool buttons mirror their menu items.
    QCOMPARE(form.ToolButton1->defaultAction(), form.U1);
    QCOMPARE(form.ToolButton2->defaultAction(), form.N4);
    QCOMPARE(form.ToolButton3->defaultAction(), form.S1);
    QCOMPARE(form.ToolButton7->defaultAction(), form.N9);
    QCOMPARE(form.ToolButton11->defaultAction(), form.N6);
    QCOMPARE(form.ToolButtonTake->defaultAction(), form.TakeAction);
    QCOMPARE(form.ToolButtonUndo->defaultAction(), form.UndoAction);
    QCOMPARE(form.ToolButtonRedo->defaultAction(), form.RedoAction);
    QCOMPARE(form.Button1->text(), u("通道选择"));
    QStringList labels;
    for (QLabel *l : form.ToolBar2->findChildren<QLabel *>())
        labels << l->text();
    // The texts are matched exactly, leading and trailing spaces included.
    QVERIFY(labels.contains(u("      输入通道")));
    QVERIFY(labels.contains(u("        输出通道     ")));
    QCOMPARE(form.CheckBox5->text(), u("节电模式"));
    QCOMPARE(form.CheckBox6->text(), u("静音状态"));
    QCOMPARE(form.CheckBox7->text(), u("止像状态"));
    QCOMPARE(form.Button2->text(), u("更新状态"));
    QCOMPARE(form.Button3->text(), u("机器复位"));
    QCOMPARE(form.Button4->text(), u("存储"));
    QCOMPARE(form.Button5->text(), u("调用"));
    QCOMPARE(form.TabControl1->shape(), QTabBar::RoundedSouth);
    // isVisibleTo(&form) judges visibility relative to the form, so it works before the form is
    // shown.
    QVERIFY(!form.ListBox2->isVisibleTo(&form));
    QVERIFY(!form.Memo2->isVisibleTo(&form));
    // With no Config.DB row the time-out is 1000.
    QCOMPARE(form.CommTimeout(), 1000);

    form.show();
    QCOMPARE(form.Label8->text(), u("输\n入\n通\n道"));
    // The grid is built on show. For the 4 by 4 matrix it has 5 rows and 5 columns, one more than
    // the channel count each way.
    QCOMPARE(form.StringGrid1->Selection(), QRect(150, 150, 1, 1));
    QCOMPARE(form.StringGrid1->RowCount(), 5);
    QCOMPARE(form.StringGrid1->ColCount(), 5);
    // The language items switch the interface (tst_app_language); a main window that was
    // handed no guide window opens none.
    form.U2->trigger();
    QTest::mouseClick(form.ToolButton5, Qt::LeftButton);
    form.N15->trigger();
    QCOMPARE(ui::language(), ui::Language::English);
    // Switching back to Chinese leaves the process-wide ui::language as later tests expect it.
    form.N12->trigger();
    QCOMPARE(ui::language(), ui::Language::Chinese);
    QVERIFY(Messages::records().isEmpty());
}

void StartupTest::configTableAndTimeout_data()
{
    QTest::addColumn<QString>("stored"); // empty: no Config.DB at start
    QTest::addColumn<int>("timeout");
    QTest::addColumn<bool>("error");
    QTest::newRow("first start") << QString() << 1000 << false;
    QTest::newRow("stored 3000") << "3000" << 3000 << false;
    QTest::newRow("not a number") << "abc" << 1000 << true;
}

void StartupTest::configTableAndTimeout()
{
    QFETCH(QString, stored);
    QFETCH(int, timeout);
    QFETCH(bool, error);
    TempProgramFolder dir;
    dir.addMatrix(offlineMatrix(QStringLiteral("A")));
    // An empty value means Config.DB is not created at all before start.
    if (!stored.isEmpty())
        dir.setTimeout(stored);
    {
        TForm1 form(dir.appDirectory());
        form.show();
        QCOMPARE(form.CommTimeout(), timeout);
        // "abc" produces exactly one reported error and falls back to 1000; the other rows report
        // nothing.
        QCOMPARE(Messages::records().size(), error ? 1 : 0);
    }
    // A second start adds no second row.
    { TForm1 again(dir.appDirectory()); }
    const auto rows = dir.rows(QStringLiteral("Config.DB"));
    QCOMPARE(rows.size(), 1);
    // The stored text is kept as it was, even "abc", and a first start writes "1000".
    QCOMPARE(rows.at(0), QStringList({QStringLiteral("timeout"), stored.isEmpty() ? QStringLiteral("1000") : stored}));
}

void StartupTest::emptyCatalogueHidesGrid()
{
    TempProgramFolder dir;
    dir.createEmptyTable(QStringLiteral("MatrixDB.DB"));
    dir.createEmptyTable(QStringLiteral("ChannelDescDB.DB"));
    // The preset table is named without the .DB suffix, as everywhere else.
    dir.createEmptyTable(QStringLiteral("ScreenDescDB"));
    TForm1 form(dir.appDirectory());
    form.show();
    QCOMPARE(form.TabControl1->count(), 0);
    // With no tab the grid is hidden.
    QVERIFY(!form.StringGrid1->isVisible());
    // With no tab the refresh does nothing.
    form.Button2Click();
    QVERIFY(Messages::records().isEmpty());
    QVERIFY(form.StringGrid1->isEnabled());
}

void StartupTest::missingTableIsShownAndProgramGoesOn_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("role");
    QTest::addColumn<int>("tabs");
    // The catalogue itself, or the channel rows the first load reads.
    QTest::newRow("MatrixDB, administrator") << "MatrixDB.DB" << 0 << 0;
    QTest::newRow("MatrixDB, operator") << "MatrixDB.DB" << 1 << 0;
    QTest::newRow("ChannelDescDB, operator") << "ChannelDescDB.DB" << 1 << 1;
}

void StartupTest::missingTableIsShownAndProgramGoesOn()
{
    QFETCH(QString, table);
    QFETCH(int, role);
    QFETCH(int, tabs);
    TempProgramFolder dir;
    dir.addMatrix(offlineMatrix(QStringLiteral("A")));
    dir.removeTable(table);
    TForm1 form(dir.appDirectory());
    // Set before show, because the loading that show triggers is what the role checks follow.
    form.UserRole = role;
    form.show(); // the show event runs through the application's dispatch
    QCOMPARE(Messages::records().size(), 1);
    // The message names the table without its suffix: section 0 of "MatrixDB.DB" is "MatrixDB".
    QVERIFY(Messages::records().at(0).text.contains(table.section(QLatin1Char('.'), 0, 0)));
    QCOMPARE(form.TabControl1->count(), tabs);
    QVERIFY(form.isVisible());
    QVERIFY(form.TabControl1->isEnabled());
    // An operator keeps out of user management and matrix editing all the same.
    const bool enabled = role != 1;
    QCOMPARE(form.U1->isEnabled(), enabled);
    QCOMPARE(form.N4->isEnabled(), enabled);
    QCOMPARE(form.ToolButton1->isEnabled(), enabled);
    QCOMPARE(form.ToolButton2->isEnabled(), enabled);
}

// engine.conf names a server that takes the connection but never answers: one error, naming
// the server and the reason, once the connection time-out (3 s) has passed; the login window
// comes and says it cannot reach the tables; the main window stays hidden.
void StartupTest::serverAwayAtStart()
{
    QTcpServer silent; // listens, never accepts: the connection is made, nothing is answered
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    TempProgramFolder dir;
    QFile conf(dir.appDirectory() + QStringLiteral("engine.conf"));
    QVERIFY(conf.open(QIODevice::WriteOnly));
    // The port is the one the silent server got, so the connection reaches it and then waits.
    conf.write(QStringLiteral("engine = postgresql\nconnection = host=127.0.0.1 port=%1 dbname=sarvelon user=desk1\n")
                   .arg(silent.serverPort())
                   .toUtf8());
    conf.close();

    QElapsedTimer started;
    started.start();
    Windows w;
    createWindows(w, dir.appDirectory());
    // Timed around createWindows, since the connection attempt happens inside it. The test needs
    // 2500 ms or more against the 3 s time-out and allows up to 10000 ms.
    const qint64 ms = started.elapsed();
    QVERIFY2(ms >= 2500 && ms < 10000, qPrintable(QString::number(ms)));
    QCOMPARE(Messages::records().size(), 1);
    const QString error = Messages::records().at(0).text;
    // The one error must name the host, the port and the reason.
    QVERIFY2(error.contains(QStringLiteral("127.0.0.1")) && error.contains(QString::number(silent.serverPort()))
                 && error.contains(QStringLiteral("cannot be reached")),
             qPrintable(error));
    QVERIFY(w.Form6->isVisible());
    QVERIFY(w.Form6->Label3->isVisible());
    // The login window shows the database error in Label3 while the main window stays hidden.
    QCOMPARE(w.Form6->Label3->text(), u("无法连接数据库!"));
    QVERIFY(!w.Form1->isVisible());
}

void StartupTest::closingClosesSerialPort()
{
    TempProgramFolder dir;
    sim::MatrixSimulator device;
    device.setSize(4, 4);
    // The simulator opens a pseudo-terminal under ports/COM1 in the program folder, the port this
    // matrix names.
    QVERIFY(device.openPty(dir.appDirectory() + QStringLiteral("ports/COM1")));
    MatrixSpec m = offlineMatrix(QStringLiteral("S"));
    m.comType = u("串口");
    m.comNum = QStringLiteral("COM1");
    dir.addMatrix(m);
    // A short 200 ms time-out keeps the serial exchange quick.
    dir.setTimeout(200);
    TForm1 form(dir.appDirectory());
    form.show();
    QVERIFY(form.Link->MSComm1()->PortOpen());
    // Showing the window opens the port, and the device's received bytes start with "test".
    QVERIFY(device.received().startsWith("test"));
    form.close();
    // Closing the window closes the port.
    QVERIFY(!form.Link->MSComm1()->PortOpen());
}

void StartupTest::nameWithAQuoteLoadsLikeAnyOther()
{
    TempProgramFolder dir;
    // A name with an apostrophe and 2 inputs and 1 output, next to an ordinary A of 3 by 3.
    MatrixSpec quoted = offlineMatrix(QStringLiteral("A'B"), 2, 1);
    quoted.inDescs = QStringList{u("摄像机1"), u("摄像机2")};
    quoted.outDescs = QStringList{u("投影机")};
    dir.addMatrix(quoted);
    MatrixSpec other = offlineMatrix(QStringLiteral("A"), 3, 3);
    other.inDescs = QStringList{QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")};
    dir.addMatrix(other);
    TForm1 form(dir.appDirectory());
    form.show();
    // Sorting by key puts "A" before "A'B", so the quoted matrix is tab 1.
    QCOMPARE(form.TabControl1->tabText(1), QStringLiteral("A'B"));
    // Changing tab loads that matrix: ListBox2 gets its two input descriptions and ListBox3 its
    // one output description.
    form.TabControl1->setCurrentIndex(1);
    QCOMPARE(form.CurrentMatrixName, QStringLiteral("A'B"));
    QCOMPARE(form.ListBox2->count(), 2);
    QCOMPARE(form.ListBox2->item(1)->text(), u("摄像机2"));
    QCOMPARE(form.ListBox3->count(), 1);
    QCOMPARE(form.ListBox3->item(0)->text(), u("投影机"));
    QVERIFY(Messages::records().isEmpty());
}

void StartupTest::historyWindow_data()
{
    QTest::addColumn<bool>("fromToolBar");
    QTest::newRow("menu item") << false;
    QTest::newRow("tool button") << true;
}

// The command history opens modally from the system menu or its tool button, lists what the
// routing entered, empties on "清   空" and goes on "返   回"; the list outlives the window.
void StartupTest::historyWindow()
{
    QFETCH(bool, fromToolBar);
    TempProgramFolder dir;
    dir.addMatrix(offlineMatrix(QStringLiteral("A")));
    dir.addUser(QStringLiteral("oper"), QStringLiteral("pw"), 1); // operators may read it too
    Windows w;
    createWindows(w, dir.appDirectory());
    login(w.Form6, QStringLiteral("oper"), QStringLiteral("pw"));
    QVERIFY(w.Form1->isVisible());
    // Two entries are added before the window first opens.
    w.Form1->AddHistoryEntry(u("网口矩阵"), QStringLiteral("0312C"));
    w.Form1->AddHistoryEntry(u("网口矩阵"), QStringLiteral("0305v"));

    // What the open window shows, then a press of each of its buttons.
    auto inspect = [&](QStringList &rows, bool clear) {
        // The check is queued before the window opens because the window opens modally. The
        // zero-delay timer fires inside its loop. If the window is not visible or not modal, it is
        // closed and the rows stay empty, so the comparison fails.
        QTimer::singleShot(0, [&rows, &w, clear] {
            TForm9 *h = w.Form9;
            if (!h->isVisible() || !h->isModal()) {
                h->close();
                return;
            }
            // The first row is the two header texts joined by '|'.
            rows << h->ListView1->headerItem()->text(0) + QLatin1Char('|') + h->ListView1->headerItem()->text(1);
            for (int i = 0; i < h->count(); ++i)
                rows << h->matrixAt(i) + QLatin1Char('|') + h->commandAt(i);
            if (clear) {
                QTest::mouseClick(h->Button1, Qt::LeftButton);
                // The count after pressing clear is recorded as text, so the expected list ends
                // with "0".
                rows << QString::number(h->count());
            }
            QTest::mouseClick(h->Button2, Qt::LeftButton);
        });
        if (fromToolBar)
            QTest::mouseClick(w.Form1->ToolButton11, Qt::LeftButton);
        else
            w.Form1->N6->trigger();
    };
    const QString head = u("矩阵标识|通信代码");
    QStringList first;
    inspect(first, false);
    QCOMPARE(first, (QStringList{head, u("网口矩阵|0312C"), u("网口矩阵|0305v")}));
    QVERIFY(!w.Form9->isVisible());
    // The second opening lists the same two entries again.
    QCOMPARE(w.Form9->count(), 2); // closing keeps the entries

    QStringList second;
    inspect(second, true);
    QCOMPARE(second, (QStringList{head, u("网口矩阵|0312C"), u("网口矩阵|0305v"), QStringLiteral("0")}));
    QVERIFY(!w.Form9->isVisible());
    QCOMPARE(w.Form9->count(), 0);
    // Column 0 keeps its width of 240.
    QCOMPARE(w.Form9->ListView1->columnWidth(0), 240);
    QVERIFY(Messages::records().isEmpty());
}

int main(int argc, char **argv)
{
    // The remembered login goes to a folder of this run, never to the user's settings.
    QTemporaryDir settings;
    // Set before the application object exists, so nothing it reads at construction points at the
    // user's real settings.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(settings.path()));
    // The application object is built before the test object, and QTest::qExec runs the private
    // slots in declared order.
    SarvelonApplication app(argc, argv);
    StartupTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_startup.moc"
