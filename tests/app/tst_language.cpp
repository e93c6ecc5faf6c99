// The language menu: every window switches at once, open ones included, and back; English
// captions fit their controls; what the windows write to the tables does not depend on the
// language; each user's choice is kept across a restart, and a user who never chose sees
// Chinese whatever the system's locale.
#include "access/Login.h"
#include "access/Usermgr.h"
#include "app/Startup.h"
#include "catalogue/Channeldesc.h"
#include "catalogue/Marixedit.h"
#include "console/Main.h"
#include "console/Preset.h"
#include "console/RouteBox.h"
#include "guide/Guide.h"
#include "simulator/MatrixSimulator.h"
#include "store/GbkText.h"
#include "tests/guide/GuideFolder.h"
#include "tests/support/TempProgramFolder.h"
#include "tools/Cmdlog.h"
#include "tools/Comtest.h"
#include "tools/Nettest.h"
#include "tools/PanelBar.h"
#include "tools/ReceiveArea.h"
#include "ui/Application.h"
#include "ui/FormLook.h"
#include "ui/Language.h"
#include "ui/Messages.h"
#include "ui/StringGrid.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTableWidget>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <functional>

using testsupport::MatrixSpec;
using testsupport::TempProgramFolder;

namespace {

QString u(const char *s) { return QString::fromUtf8(s); }

bool hasChinese(const QString &text)
{
    static const QRegularExpression chinese(QStringLiteral("[\\x{3000}-\\x{303F}\\x{4E00}-\\x{9FFF}\\x{FF00}-\\x{FFEF}]"));
    return chinese.match(text).hasMatch();
}

// Every caption a window shows, by where it stands: its title, the texts of its labels,
// buttons and panels, the titles of its group boxes and the headings of its lists. Data the
// window shows (names, descriptions, device text) is in no caption, except the controls named.
QMap<QString, QString> captions(QWidget *window, const QList<QWidget *> &data = {})
{
    QMap<QString, QString> shown;
    shown.insert(QStringLiteral("title"), window->windowTitle());
    int n = 0;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        const QString where = QStringLiteral("%1 %2 %3").arg(++n).arg(QLatin1String(w->metaObject()->className()), w->objectName());
        if (data.contains(w))
            continue;
        if (auto *l = qobject_cast<QLabel *>(w))
            shown.insert(where, l->text());
        else if (auto *b = qobject_cast<QAbstractButton *>(w))
            shown.insert(where, b->text());
        else if (auto *g = qobject_cast<QGroupBox *>(w))
            shown.insert(where, g->title());
        else if (auto *tree = qobject_cast<QTreeWidget *>(w))
            for (int c = 0; c < tree->columnCount(); ++c)
                shown.insert(where + QString::number(c), tree->headerItem()->text(c));
        else if (auto *table = qobject_cast<QTableWidget *>(w))
            for (int c = 0; c < table->columnCount(); ++c)
                shown.insert(where + QString::number(c), table->horizontalHeaderItem(c)->text());
    }
    return shown;
}

QMap<QString, QRect> places(QWidget *window)
{
    QMap<QString, QRect> at;
    int n = 0;
    for (QWidget *w : window->findChildren<QWidget *>())
        at.insert(QString::number(++n), w->geometry());
    return at;
}

// One control of a window and its English caption; a control without a caption (an edit, a
// list) has none, and takes part only in the overlap check.
struct Control
{
    QWidget *widget;
    const char *english = nullptr;
};

QString captionOf(QWidget *w)
{
    if (auto *l = qobject_cast<QLabel *>(w))
        return l->text();
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        return b->text();
    if (auto *g = qobject_cast<QGroupBox *>(w))
        return g->title();
    return QString();
}

// In the language shown: each caption as the table has it, whole within its control, each
// control within its parent, and no two controls of a parent on top of each other (only those
// shown count: the matrix editor's serial and network fields share one place).
void checkControls(QWidget *window, const QList<Control> &controls, bool english)
{
    for (const Control &c : controls) {
        const QString name = window->objectName() + QLatin1Char('.') + c.widget->objectName();
        if (c.english && english)
            QVERIFY2(captionOf(c.widget) == QLatin1String(c.english), qPrintable(name + QStringLiteral(": ") + captionOf(c.widget)));
        if (!c.widget->isVisibleTo(window))
            continue;
        QVERIFY2(ui::captionWidth(c.widget) <= c.widget->width(),
                 qPrintable(QStringLiteral("%1 \"%2\" needs %3, has %4").arg(name, captionOf(c.widget)).arg(ui::captionWidth(c.widget)).arg(c.widget->width())));
        QVERIFY2(c.widget->parentWidget()->rect().contains(c.widget->geometry()), qPrintable(name + QStringLiteral(" leaves its parent")));
        for (const Control &other : controls) {
            if (other.widget == c.widget || other.widget->parentWidget() != c.widget->parentWidget()
                || !other.widget->isVisibleTo(window))
                continue;
            QVERIFY2(!c.widget->geometry().intersects(other.widget->geometry()),
                     qPrintable(name + QStringLiteral(" overlaps ") + other.widget->objectName() + QLatin1Char(' ')
                                + captionOf(c.widget) + QLatin1Char('/') + captionOf(other.widget)));
        }
    }
}

MatrixSpec offlineMatrix(const QString &name)
{
    MatrixSpec m;
    m.name = name;
    m.type = QStringLiteral("VCA"); // every layer's box shown
    m.comType = u("离线模式");
    m.inDescs = QStringList{u("摄像机1")};
    return m;
}

// The main window's texts besides its captions: menus, the preset list, the channel
// information, the take's preview, the route box, and the bar's "All".
QMap<QString, QString> mainTexts(TForm1 *main, QList<QWidget *> data = {})
{
    data << main->StatusPanels[6]; // what the matrix says it is
    QMap<QString, QString> shown = captions(main, data);
    const QList<QAction *> menus = main->menuBar()->actions();
    for (int m = 0; m < menus.size(); ++m) {
        shown.insert(QStringLiteral("menu %1").arg(m), menus[m]->text());
        const QList<QAction *> items = menus[m]->menu()->actions();
        for (int i = 0; i < items.size(); ++i)
            shown.insert(QStringLiteral("menu %1 %2").arg(m).arg(i), items[i]->text());
    }
    for (const QListWidget *list : {main->ListBox1, main->TakeListBox, main->RouteBox1->ListBox1})
        for (int i = 0; i < list->count(); ++i)
            shown.insert(QStringLiteral("%1 %2 %3").arg(list->objectName()).arg(quintptr(list)).arg(i), list->item(i)->text());
    shown.insert(QStringLiteral("Memo1"), main->Memo1->toPlainText());
    shown.insert(QStringLiteral("ComboBox2 0"), main->ComboBox2->itemText(0));
    shown.insert(QStringLiteral("route box hint"), main->RouteBox1->Edit1->placeholderText());
    shown.insert(QStringLiteral("ToolButton5 tip"), main->ToolButton5->toolTip());
    shown.insert(QStringLiteral("take list name"), main->TakeListBox->accessibleName());
    return shown;
}

// The catalogue keeps the port as a signed 16-bit number: listen below 32768.
void listenLowPort(sim::MatrixSimulator &sim)
{
    for (int tries = 0; tries < 200; ++tries)
        if (sim.listenTcp(quint16(20000 + QRandomGenerator::global()->bounded(12000))))
            return;
    QFAIL("no free loopback port below 32768");
}

// Acts on a modal dialog once it is up: the click that opens it returns when it is closed.
void whenShown(QDialog *dialog, std::function<void()> act)
{
    auto *poll = new QTimer(dialog);
    QObject::connect(poll, &QTimer::timeout, dialog, [dialog, poll, act] {
        if (!dialog->isVisible())
            return;
        poll->deleteLater();
        poll->stop();
        act();
        if (dialog->isVisible())
            dialog->reject(); // a failed step must not leave the test waiting
    });
    poll->start(5);
}

void login(TForm6 *form, const QString &name, const QString &password)
{
    form->Edit1->setText(name);
    form->Edit2->setText(password);
    QTest::mouseClick(form->Button1, Qt::LeftButton);
}

// A program folder with an offline matrix and two users, and the windows of the program over it.
struct Program
{
    TempProgramFolder dir;
    Windows w;

    Program()
    {
        dir.addMatrix(offlineMatrix(QStringLiteral("Demo")));
        dir.addUser(QStringLiteral("admin"), QStringLiteral("admin"), 0);
        dir.addUser(QStringLiteral("oper"), QStringLiteral("1234"), 1);
        dir.setTimeout(100);
        QVERIFY(guidetest::copyGuide(dir.appDirectory()));
    }
    void start() { createWindows(w, dir.appDirectory()); }
};

} // namespace

class LanguageTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void loginWindowSwitches();
    void everyOpenWindowSwitchesAndBack();
    void mainWindowSwitchesAndBack();
    void englishCaptionsFit_data();
    void englishCaptionsFit();
    void messagesInTheLanguageShown();
    void sameRowsInEitherLanguage();
    void choiceKeptPerUserAcrossRestart();
    void neverChosenIsChineseUnderEnglishLocale();

private:
    QTemporaryDir m_settings;
};

void LanguageTest::initTestCase()
{
    Messages::setTestMode(true);
    SarvelonApplication::setProgramFont();
    // The user's own settings stay untouched.
    QVERIFY(m_settings.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_settings.path()));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
    QVERIFY(TForm6::settingsFileName().startsWith(m_settings.path()));
}

void LanguageTest::init()
{
    Messages::clearRecords();
    {
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("sarvelon"));
        settings.clear();
    }
    QFile::remove(TForm6::settingsFileName());
    ui::setLanguage(ui::Language::Chinese);
}

void LanguageTest::cleanup()
{
    ui::setLanguage(ui::Language::Chinese);
}

void LanguageTest::loginWindowSwitches()
{
    Program p;
    p.start();
    const auto chinese = captions(p.w.Form6);
    QCOMPARE(chinese.value(QStringLiteral("title")), u("登录"));
    ui::setLanguage(ui::Language::English);
    const auto english = captions(p.w.Form6);
    QCOMPARE(english.value(QStringLiteral("title")), QStringLiteral("Log in"));
    for (const QString &text : english)
        QVERIFY2(!hasChinese(text), qPrintable(text));
    ui::setLanguage(ui::Language::Chinese);
    QCOMPARE(captions(p.w.Form6), chinese);
}

// Every window of the user manager, the debug assistants, the history, the matrix editor, the
// channel descriptions and the guide open together; the language menu switches them all, the
// texts they wrote while running included, and switches them back to exactly what they were.
void LanguageTest::everyOpenWindowSwitchesAndBack()
{
    Program p;
    p.start();
    login(p.w.Form6, QStringLiteral("admin"), QStringLiteral("admin"));
    TForm1 *main = p.w.Form1;
    QVERIFY(main->isVisible());

    // Opened side by side, as no operator can, to see them switch while open.
    p.w.Form2->show();
    p.w.Form2->ComNum->setEditText(QStringLiteral("COM8")); // no such port: a result in a panel
    p.w.Form2->Button4Click();
    QCOMPARE(p.w.Form2->StatusBar1->panelText(3), u("矩阵连接失败!"));
    p.w.Form2->Memo1->putData(store::toGbk(u("设备回复")), false); // as a device sends it
    p.w.Form3->show();
    p.w.Form4->show();
    p.w.Form5->show();
    p.w.Form7->Label2->setText(QStringLiteral("Demo"));
    p.w.Form7->show();
    p.w.Form9->show();
    main->U2->trigger();
    QVERIFY(p.w.Guide->isVisible());

    const QList<QWidget *> windows{p.w.Form2, p.w.Form3, p.w.Form4, p.w.Form5, p.w.Form7, p.w.Form9, p.w.Guide};
    const QList<QWidget *> data{p.w.Form7->Label2}; // the matrix's name
    QList<QMap<QString, QString>> chinese;
    QList<QMap<QString, QRect>> chinesePlaces;
    for (QWidget *window : windows) {
        chinese << captions(window, data);
        chinesePlaces << places(window);
    }
    QCOMPARE(chinese.at(5).value(QStringLiteral("title")), u("历史操作指令"));
    const QString chineseGuide = p.w.Guide->shownFile();
    QVERIFY(chineseGuide.endsWith(QLatin1String("guide.zh.md")));

    main->N15->trigger();
    QCOMPARE(ui::language(), ui::Language::English);
    for (int i = 0; i < windows.size(); ++i) {
        const auto english = captions(windows.at(i), data);
        QCOMPARE(english.keys(), chinese.at(i).keys());
        for (auto it = english.cbegin(); it != english.cend(); ++it)
            QVERIFY2(!hasChinese(it.value()),
                     qPrintable(windows.at(i)->windowTitle() + QStringLiteral(": ") + it.key() + QStringLiteral(" ") + it.value()));
    }
    QCOMPARE(p.w.Form2->windowTitle(), QStringLiteral("Serial Debug Assistant"));
    QCOMPARE(p.w.Form2->StatusBar1->panelText(3), QStringLiteral("Matrix connection failed!"));
    // The last panel reaches to the bar's end: the result shows whole.
    for (const QLabel *panel : p.w.Form2->StatusBar1->findChildren<QLabel *>())
        if (panel->text() == QLatin1String("Matrix connection failed!"))
            QVERIFY(panel->sizeHint().width() <= panel->width());
    QCOMPARE(p.w.Form3->windowTitle(), QStringLiteral("Matrix Editor"));
    QCOMPARE(p.w.Form9->ListView1->headerItem()->text(1), QStringLiteral("Command"));
    QVERIFY(p.w.Guide->shownFile().endsWith(QLatin1String("guide.en.md")));
    QCOMPARE(p.w.Form7->Label2->text(), QStringLiteral("Demo"));
    QVERIFY(p.w.Form2->Memo1->contains(u("设备回复"))); // received text is never translated
    QCOMPARE(p.w.Guide->Contents->item(0)->text(), QStringLiteral("First steps"));

    main->N12->trigger();
    QCOMPARE(ui::language(), ui::Language::Chinese);
    for (int i = 0; i < windows.size(); ++i) {
        QCOMPARE(captions(windows.at(i), data), chinese.at(i));
        QCOMPARE(places(windows.at(i)), chinesePlaces.at(i)); // the Chinese layout as it was
    }
    QCOMPARE(p.w.Guide->shownFile(), chineseGuide);
    QVERIFY(Messages::records().size() == 1); // the failed port of the serial assistant
    for (QWidget *window : windows)
        window->close();
}

// The main window with a matrix loaded and at work (a status refresh that timed out, a preset
// stored without a description, the channel information, a pending take, the route box with
// its candidates) and every other window open: every text switches, none stays Chinese, and
// switching back shows exactly what was there, laid out as it was. Descriptions and names are
// data, here in ASCII so that they cannot hide a caption left in Chinese.
void LanguageTest::mainWindowSwitchesAndBack()
{
    sim::MatrixSimulator device;
    listenLowPort(device);
    device.setSize(4, 4);
    device.setAudio(true);
    device.setVca(true);
    device.setPresetStored(1, true);
    Program p;
    MatrixSpec net;
    net.name = QStringLiteral("Net");
    net.comType = u("网口");
    net.ip = QStringLiteral("127.0.0.1");
    net.port = QString::number(device.tcpPort());
    net.inDescs = QStringList{QStringLiteral("Camera 1")};
    net.outDescs = QStringList{QStringLiteral("Screen 1")};
    p.dir.addMatrix(net);
    p.start();
    login(p.w.Form6, QStringLiteral("admin"), QStringLiteral("admin"));
    TForm1 *main = p.w.Form1;
    main->TabControl1->setCurrentIndex(1); // "Net"
    QTRY_COMPARE(main->ListBox1->item(0)->text(), u("1:预置场景"));
    QCOMPARE(main->StatusPanels[3]->text(), u("联机状态:Online"));
    device.setSilent(true);
    main->Button2->click();
    QCOMPARE(main->StatusPanels[5]->text(), u("通信超时"));
    device.setSilent(false);

    for (QWidget *window : {static_cast<QWidget *>(p.w.Form2), static_cast<QWidget *>(p.w.Form3),
                            static_cast<QWidget *>(p.w.Form4), static_cast<QWidget *>(p.w.Form5),
                            static_cast<QWidget *>(p.w.Form7), static_cast<QWidget *>(p.w.Form8),
                            static_cast<QWidget *>(p.w.Form9), static_cast<QWidget *>(p.w.Guide)})
        window->show();
    const QRect cell = main->StringGrid1->cellRect(2, 1);
    QTest::mouseMove(main->StringGrid1->viewport(), cell.center());
    QTRY_VERIFY(main->Memo1->toPlainText().contains(QLatin1String("<Camera 1>")));
    main->TakeAction->trigger();
    bool allow = false;
    main->StringGrid1SelectCell(2, 3, allow);
    QCOMPARE(main->TakeListBox->count(), 1);
    main->openRouteBox();
    main->RouteBox1->Edit1->setText(QStringLiteral("1 1"));
    main->RouteBoxEdited(main->RouteBox1->Edit1->text());
    QVERIFY(main->RouteBox1->ListBox1->count() > 0);

    // The windows it opens are its children: theirs are among its texts.
    const auto texts = [&] { return mainTexts(main, {p.w.Form7->Label2}); }; // a matrix's name
    // The layouts settle in the event loop.
    const auto laidOut = [&] {
        QTest::qWait(50);
        return places(main);
    };
    const QMap<QString, QString> chinese = texts();
    const QMap<QString, QRect> chinesePlaces = laidOut();
    QCOMPARE(main->Panel1->width(), 132);

    main->N15->trigger();
    const QMap<QString, QString> english = texts();
    QCOMPARE(english.keys(), chinese.keys());
    for (auto it = english.cbegin(); it != english.cend(); ++it)
        QVERIFY2(!hasChinese(it.value()), qPrintable(it.key() + QStringLiteral(": ") + it.value()));
    QCOMPARE(main->windowTitle(), QStringLiteral("Sarvelon Matrix Manager"));
    QCOMPARE(main->StatusPanels[0]->text(), QStringLiteral("Name: Net"));
    QCOMPARE(main->StatusPanels[3]->text(), QStringLiteral("Link:Online"));
    QCOMPARE(main->StatusPanels[4]->text(), QStringLiteral("Connection:Network"));
    QCOMPARE(main->StatusPanels[5]->text(), QStringLiteral("Timeout"));
    QCOMPARE(main->ListBox1->item(0)->text(), QStringLiteral("1:Preset scene"));
    QCOMPARE(main->ListBox1->item(1)->text(), QStringLiteral("2:NULL")); // as the list marks it empty
    QCOMPARE(main->TakeListBox->item(0)->text(), QStringLiteral("Output 2: none \u2192 3 (VA)"));
    QCOMPARE(main->Memo1->toPlainText().split(QLatin1Char('\n')).first(), QStringLiteral("Input:1"));
    QCOMPARE(p.w.Form8->windowTitle(), QStringLiteral("Store Preset"));

    main->N12->trigger();
    QCOMPARE(texts(), chinese);
    const QMap<QString, QRect> back = laidOut();
    for (auto it = back.cbegin(); it != back.cend(); ++it)
        if (it.value() != chinesePlaces.value(it.key()))
            qWarning() << it.key() << it.value() << chinesePlaces.value(it.key());
    QCOMPARE(back, chinesePlaces);

    // "All" is entry 0 of the outputs, whatever it reads: in English it still routes to all.
    main->N15->trigger();
    main->ComboBox1->setCurrentIndex(2);
    main->ComboBox2->setCurrentIndex(0);
    main->Button1Click();
    QCOMPARE(main->TakeListBox->item(1)->text(), QStringLiteral("All outputs \u2192 2 (VAC)"));
    main->TakeCancelButtonClick();
    main->RouteBox1->closeBox();
}

void LanguageTest::englishCaptionsFit_data()
{
    QTest::addColumn<int>("window");
    QTest::addColumn<bool>("english");
    const char *const names[] = {"login", "user manager", "serial assistant", "network assistant",
                                 "matrix editor, serial", "matrix editor, network", "channel descriptions",
                                 "history", "main window", "preset store"};
    for (int i = 0; i < 10; ++i) {
        QTest::newRow(qPrintable(QStringLiteral("%1, English").arg(QLatin1String(names[i])))) << i << true;
        QTest::newRow(qPrintable(QStringLiteral("%1, Chinese").arg(QLatin1String(names[i])))) << i << false;
    }
}

// The windows' own sizes, the program's font: every English caption whole, nothing on top
// of anything; the Chinese layout as it was.
void LanguageTest::englishCaptionsFit()
{
    QFETCH(int, window);
    QFETCH(bool, english);
    Program p;
    p.start();
    login(p.w.Form6, QStringLiteral("admin"), QStringLiteral("admin"));
    ui::setLanguage(english ? ui::Language::English : ui::Language::Chinese);
    const auto &w = p.w;
    switch (window) {
    case 0: {
        TForm6 *f = w.Form6;
        f->show();
        checkControls(f, {{f->Label1, "User name"}, {f->Edit1}, {f->Label2, "Password"}, {f->Edit2},
                          {f->CheckBox1, "Save name and password"}, {f->Button1, "Log in"}, {f->Button2, "Cancel"}},
                      english);
        f->hide();
        break;
    }
    case 1: {
        TForm4 *f = w.Form4;
        f->show();
        checkControls(f, {{f->Label1, "Users"}, {f->ListBox1}, {f->Label2, "Name"}, {f->Edit1}, {f->Label3, "Password"},
                          {f->Edit2}, {f->GroupBox1, "Rights"}, {f->RadioButton1, "Operator"},
                          {f->RadioButton2, "Administrator"}, {f->BitBtn1, "Add"}, {f->BitBtn2, "Delete"},
                          {f->BitBtn4, "Modify"}, {f->BitBtn3, "Exit"}},
                      english);
        f->close();
        break;
    }
    case 2: {
        TForm2 *f = w.Form2;
        f->show();
        checkControls(f, {{f->Label1, "Serial port"}, {f->ComNum}, {f->Button4, "Open port"}, {f->CheckBox1, "Clear on send"},
                          {f->CheckBox2, "Show as hex"}, {f->Button1, "Clear received"}, {f->Button5, "Send"},
                          {f->Memo1}, {f->Edit1}, {f->StatusBar1}},
                      english);
        f->close();
        break;
    }
    case 3: {
        TForm5 *f = w.Form5;
        f->show();
        checkControls(f, {{f->Label1, "IP address"}, {f->Edit2}, {f->Label2, "Port"}, {f->Edit3},
                          {f->CheckBox1, "Show as hex"}, {f->Button1, "Clear received"}, {f->Button2, "Send"},
                          {f->Memo1}, {f->Edit1}, {f->StatusBar1}},
                      english);
        f->close();
        break;
    }
    case 4:
    case 5: {
        TForm3 *f = w.Form3;
        f->show();
        f->ListBox1->clearSelection();
        (window == 4 ? f->RadioButton1 : f->RadioButton2)->click();
        checkControls(f, {{f->Label1, "Matrices"}, {f->ListBox1}, {f->BitBtn1, "Add"}, {f->BitBtn2, "Delete"},
                          {f->Label2, "Series"}, {f->ComboBox1}, {f->Label3, "Name"}, {f->Edit1}, {f->Label5, "Inputs"},
                          {f->Edit2}, {f->Label6, "Outputs"}, {f->Edit3}, {f->CheckBox1, "Audio"},
                          {f->GroupBox1, "Connection"}, {f->GroupBox2, "Port settings"}, {f->Button1, "Test link"},
                          {f->Button2, "Modify"}, {f->Button5, "Descriptions"}, {f->Button4, "Exit"}},
                      english);
        checkControls(f, {{f->RadioButton1, "Serial"}, {f->RadioButton2, "Network"}, {f->RadioButton3, "Offline"}}, english);
        checkControls(f, {{f->GroupBox3, "Port settings"}}, english);
        checkControls(f, {{f->Label10, "Serial port"}, {f->ComboBox3}, {f->Label11, "IP address"}, {f->Edit4},
                          {f->Label12, "Port"}, {f->Edit6}, {f->Label13, "Mask"}, {f->Edit5}},
                      english);
        f->close();
        break;
    }
    case 6: {
        TForm7 *f = w.Form7;
        f->Label2->setText(QStringLiteral("Demo"));
        f->show();
        checkControls(f, {{f->Label1, "Matrix:"}, {f->Label2}, {f->DBGrid1}, {f->Label3, "Description"}, {f->Edit1},
                          {f->Button1, "Save"}, {f->Button2, "Exit"}, {f->Button3, "Import"}, {f->Button4, "Export"}},
                      english);
        f->close();
        break;
    }
    case 7: {
        TForm9 *f = w.Form9;
        f->show();
        checkControls(f, {{f->ListView1}, {f->Button1, "Clear"}, {f->Button2, "Back"}}, english);
        f->close();
        break;
    }
    case 8: {
        // Maximised on a small screen (the status bar's panels alone are 1120 pixels wide), the
        // take's panel shown, a refresh's outcome in panel 5.
        TForm1 *f = w.Form1;
        f->setWindowState(Qt::WindowNoState);
        f->resize(1280, 720);
        f->TakeAction->trigger();
        f->setPanelText(5, QCoreApplication::translate("link::DeviceLink", "网络连接失败"));
        QTest::qWait(50); // the layouts settle
        checkControls(f->ToolBar2, {{f->ComboBox1}, {f->ComboBox2}, {f->Button1, "Route"}}, english);
        checkControls(f->Panel1, {{f->CheckBox3}, {f->CheckBox4}, {f->CheckBox1}, {f->Label2, "Comp"},
                                  {f->CheckBox5, "Power saving"}, {f->CheckBox6, "Mute"}, {f->CheckBox7, "Freeze"},
                                  {f->ListBox1}, {f->Button4, "Store"}, {f->Button5, "Recall"}, {f->Memo1},
                                  {f->Button2, "Update status"}, {f->Button3, "Reset matrix"}},
                      english);
        checkControls(f->TakePanel1, {{f->TakeListBox}, {f->TakeButton, "Take"}, {f->TakeCancelButton, "Cancel"}}, english);
        checkControls(f->statusBar(), {{f->StatusPanels[0], "Name: Demo"}, {f->StatusPanels[1], "Size: 4 X 4"},
                                       {f->StatusPanels[2], "Series: VCA"}, {f->StatusPanels[3], "Link:Offline"},
                                       {f->StatusPanels[4], "Connection:Offline"},
                                       {f->StatusPanels[5], "Network connection failed"}, {f->StatusPanels[6]}},
                      english);
        QCOMPARE(f->Label8->text(), english ? QStringLiteral("I\nN\nP\nU\nT\nS") : u("输\n入\n通\n道"));
        // Every other caption of the window (the headings, the bar's labels) whole too, and every
        // control of the bar and every menu on screen rather than behind the bar's ends.
        for (QWidget *c : f->findChildren<QWidget *>()) {
            if (c->window() != f || !c->isVisibleTo(f) || captionOf(c).isEmpty())
                continue;
            QVERIFY2(ui::captionWidth(c) <= c->width(),
                     qPrintable(QStringLiteral("\"%1\" needs %2, has %3").arg(captionOf(c)).arg(ui::captionWidth(c)).arg(c->width())));
        }
        for (QAction *item : f->ToolBar2->actions())
            if (QWidget *c = f->ToolBar2->widgetForAction(item))
                QVERIFY2(c->isVisibleTo(f), qPrintable(captionOf(c)));
        for (QAction *menu : f->menuBar()->actions())
            QVERIFY2(f->menuBar()->rect().contains(f->menuBar()->actionGeometry(menu)), qPrintable(menu->text()));
        if (!english)
            QCOMPARE(f->Panel1->width(), 132);
        f->TakeAction->trigger();
        break;
    }
    case 9: {
        TForm8 *f = w.Form8;
        f->show();
        QTest::qWait(20);
        checkControls(f, {{f->Label1, "Preset"}, {f->ComboBox1}, {f->Label2, "Description"}, {f->Edit1},
                          {f->Button1, "OK"}, {f->Button2, "Cancel"}},
                      english);
        f->close();
        break;
    }
    }
}

// Boxes and plain messages carry their captions and texts in the language shown; the default
// error display keeps the platform's own text.
void LanguageTest::messagesInTheLanguageShown()
{
    Program p;
    p.start();
    login(p.w.Form6, QStringLiteral("admin"), QStringLiteral("admin"));
    p.w.Form1->N15->trigger();
    p.w.Form4->show();
    p.w.Form4->BitBtn1Click(); // nothing typed
    p.w.Form3->show();
    p.w.Form3->Edit1->clear();
    p.w.Form3->BitBtn1Click();
    p.w.Form5->Edit3->setText(QStringLiteral("x"));
    p.w.Form5->Button2->click(); // not a port number: the default error display
    const QList<Messages::Record> shown = Messages::records();
    QCOMPARE(shown.size(), 3);
    QCOMPARE(shown.at(0).caption, QStringLiteral("Error"));
    QCOMPARE(shown.at(0).text, QStringLiteral("Name and password must not be empty!"));
    QCOMPARE(shown.at(1).text, QStringLiteral("The matrix settings are incomplete!"));
    QCOMPARE(shown.at(2).caption, QStringLiteral("Sarvelon Matrix Manager"));
    QVERIFY(shown.at(2).text.contains(QLatin1String("not a valid port number")));
    p.w.Form3->close();
    p.w.Form4->close();
    p.w.Form5->close();
}

// The same operator's work in either language leaves the same rows and the same spreadsheet
// file: stored values come from what was chosen, never from a caption.
void LanguageTest::sameRowsInEitherLanguage()
{
    const auto work = [](ui::Language language, QByteArray &exported) {
        Program p;
        p.start();
        login(p.w.Form6, QStringLiteral("admin"), QStringLiteral("admin"));
        (language == ui::Language::English ? p.w.Form1->N15 : p.w.Form1->N12)->trigger();
        // The main window's own rows: a preset's description (offline, so stored at once) and
        // the reply time-out.
        TForm1 *main = p.w.Form1;
        main->ListBox1->item(2)->setSelected(true);
        main->ListBox1->setCurrentRow(2);
        whenShown(p.w.Form8, [&] {
            p.w.Form8->Edit1->setText(u("舞台 left"));
            p.w.Form8->Button1->click();
        });
        main->Button4->click();
        Messages::queueInputAnswer(true, QStringLiteral("2500"));
        main->N8->trigger();
        TForm3 *editor = p.w.Form3;
        editor->show();
        const struct { const char *name; QRadioButton *mode; } matrices[] = {
            {"S1", editor->RadioButton1}, {"N1", editor->RadioButton2}, {"O1", editor->RadioButton3}};
        for (const auto &m : matrices) {
            editor->ComboBox1->setCurrentIndex(editor->ComboBox1->findText(QStringLiteral("VCA")));
            editor->Edit1->setText(QLatin1String(m.name));
            editor->Edit2->setText(QStringLiteral("2"));
            editor->Edit3->setText(QStringLiteral("3"));
            editor->CheckBox1->setChecked(true);
            m.mode->click();
            editor->ComboBox3->setCurrentIndex(2);
            editor->Edit4->setText(QStringLiteral("127.0.0.1"));
            editor->Edit6->setText(QStringLiteral("5600"));
            editor->BitBtn1->click();
        }
        editor->close();

        TForm4 *users = p.w.Form4;
        users->show();
        users->Edit1->setText(QStringLiteral("bob"));
        users->Edit2->setText(QStringLiteral("pw"));
        users->RadioButton1->click();
        users->BitBtn1->click();
        users->Edit1->setText(QStringLiteral("ann"));
        users->RadioButton2->click();
        users->BitBtn1->click();
        users->close();

        TForm7 *descs = p.w.Form7;
        descs->Label2->setText(QStringLiteral("S1"));
        descs->show();
        descs->DBGrid1CellClick(1, 0);
        descs->Edit1->setText(u("投影机"));
        descs->Button1->click();
        QTemporaryDir files;
        const QString csv = files.filePath(QStringLiteral("in.csv"));
        QFile in(csv);
        in.open(QIODevice::WriteOnly);
        in.write(u("通道类型,通道号,通道信息描述\r\nOut,2,\"大屏, 左\"\r\n").toUtf8());
        in.close();
        Messages::queueFileAnswer(true, csv);
        Messages::queueQuestionAnswer(true);
        descs->Button3->click();
        const QString out = files.filePath(QStringLiteral("out.csv"));
        Messages::queueFileAnswer(true, out);
        descs->Button4->click();
        QFile written(out);
        written.open(QIODevice::ReadOnly);
        exported = written.readAll();
        descs->Button2->click();

        QStringList all;
        for (const char *table : {"MatrixDB.DB", "ChannelDescDB.DB", "ScreenDescDB", "RoleDB.db", "Config.DB"})
            for (QStringList row : p.dir.rows(QLatin1String(table))) {
                if (QLatin1String(table) == QLatin1String("RoleDB.db") && row.value(1).startsWith(QLatin1String("$y$")))
                    row[1] = QStringLiteral("hash"); // salted: differs each time
                all << QLatin1String(table) + QLatin1Char('|') + row.join(QLatin1Char('|'));
            }
        return all;
    };
    QByteArray chineseFile, englishFile;
    const QStringList chinese = work(ui::Language::Chinese, chineseFile);
    const QStringList chineseMessages = Messages::texts();
    QVERIFY(chinese.join(QLatin1Char('\n')).contains(u("|串口|")));
    QVERIFY(chinese.join(QLatin1Char('\n')).contains(u("|网口|")));
    QVERIFY(chinese.join(QLatin1Char('\n')).contains(u("|离线模式|")));
    QVERIFY(chinese.join(QLatin1Char('\n')).contains(u("大屏, 左")));
    QVERIFY(chineseFile.contains(u("通道类型,通道号,通道信息描述").toUtf8()));
    QVERIFY(chinese.contains(u("ScreenDescDB|Demo|3|舞台 left")));
    QVERIFY(chinese.contains(QStringLiteral("Config.DB|timeout|2500")));
    Messages::clearRecords();
    const QStringList english = work(ui::Language::English, englishFile);
    QCOMPARE(english, chinese);
    QCOMPARE(englishFile, chineseFile);
    QCOMPARE(Messages::texts().size(), chineseMessages.size());
}

// The choice is the user's: kept across a restart, shown from the login window on for the user
// who logged in last, and not handed to another user.
void LanguageTest::choiceKeptPerUserAcrossRestart()
{
    {
        Program p;
        p.start();
        QCOMPARE(p.w.Form6->windowTitle(), u("登录"));
        login(p.w.Form6, QStringLiteral("admin"), QStringLiteral("admin"));
        p.w.Form1->N15->trigger();
        QCOMPARE(p.w.Form4->windowTitle(), QStringLiteral("User Manager"));
    }
    ui::setLanguage(ui::Language::Chinese); // as a new start of the program finds it

    {
        Program p;
        p.start();
        // The last user chose English: the login window speaks it already.
        QCOMPARE(p.w.Form6->windowTitle(), QStringLiteral("Log in"));
        login(p.w.Form6, QStringLiteral("oper"), QStringLiteral("1234"));
        // This user never chose: Chinese.
        QCOMPARE(ui::language(), ui::Language::Chinese);
        QCOMPARE(p.w.Form9->windowTitle(), u("历史操作指令"));
    }
    ui::setLanguage(ui::Language::Chinese);
    {
        Program p;
        p.start();
        QCOMPARE(p.w.Form6->windowTitle(), u("登录")); // oper logged in last
        login(p.w.Form6, QStringLiteral("admin"), QStringLiteral("admin"));
        QCOMPARE(ui::language(), ui::Language::English);
        p.w.Form1->N12->trigger();
    }
    ui::setLanguage(ui::Language::English);
    {
        Program p;
        p.start();
        QCOMPARE(p.w.Form6->windowTitle(), u("登录"));
        login(p.w.Form6, QStringLiteral("admin"), QStringLiteral("admin"));
        QCOMPARE(ui::language(), ui::Language::Chinese);
    }
    // The settings file stays its owner's alone.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                          | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    QVERIFY(QFile::exists(TForm6::settingsFileName()));
    QCOMPARE(QFile::permissions(TForm6::settingsFileName()) & others, QFileDevice::Permissions());
}

// The test runs under LANG and LC_ALL en_US.UTF-8 (tests/app/CMakeLists.txt): no settings, no
// choice, Chinese all the same.
void LanguageTest::neverChosenIsChineseUnderEnglishLocale()
{
    QCOMPARE(QLocale::system().language(), QLocale::English);
    QVERIFY(!QFile::exists(TForm6::settingsFileName()));
    Program p;
    p.start();
    QCOMPARE(p.w.Form6->windowTitle(), u("登录"));
    QCOMPARE(p.w.Form6->Button2->text(), u("取消"));
    login(p.w.Form6, QStringLiteral("oper"), QStringLiteral("1234"));
    QCOMPARE(ui::language(), ui::Language::Chinese);
    QCOMPARE(p.w.Form4->windowTitle(), u("用户权限管理"));
}

QTEST_MAIN(LanguageTest)
#include "tst_language.moc"
