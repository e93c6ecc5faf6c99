// The matrix editor: its list and fields, add, modify and delete with the channel and preset
// rows they write, and leaving it by its exit button or its close box.

#include "CatalogueFixture.h"

#include "store/Transaction.h"

#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QTabBar>

using namespace cataloguetest;
using consoletest::messageLog;

namespace {

// The stored connection-mode strings. selectingFillsTheFields maps Serial to RadioButton1, Tcp to
// RadioButton2 and Offline to RadioButton3, and the last number passed to enter() and add() picks
// the mode in that same order: 0, 1 or 2.
const QString Tcp = u("网口");
const QString Serial = u("串口");
const QString Offline = u("离线模式");

// Every stored row of the three tables a matrix lives in.
QList<QVector<QStringList>> snapshot(const Editor &e)
{
    // Compared whole with QCOMPARE, so a refused operation must leave the catalogue, channel and
    // preset rows alike. An empty catalogue gives {{}, {}, {}}.
    return {e.catalogueRows(), e.allChannelRows(), e.allPresetRows()};
}

// The channel texts a newly stored matrix shows: the channel name, a space, then an empty
// description. For example, (2, 1) gives "In 1 ", "In 2 ", "Out 1 ". A described channel appends
// its text after that space.
QStringList freshChannels(int in, int out)
{
    QStringList rows;
    for (int k = 1; k <= in; ++k)
        rows << QStringLiteral("In %1 ").arg(k);
    for (int k = 1; k <= out; ++k)
        rows << QStringLiteral("Out %1 ").arg(k);
    return rows;
}

} // namespace

// Each test slot below drives one Editor against its own catalogue folder. init runs before every
// slot and empties the message records, so messageLog() and Messages::records() hold only the
// boxes shown by the current test.
class TestMarixedit : public QObject
{
    Q_OBJECT

private slots:
    void init() { Messages::clearRecords(); }
    void firstOpeningOnEmptyCatalogue();
    void addStoresTheRows();
    void validation_data();
    void validation();
    void numberFieldsTakeDigitsOnly();
    void portRange_data();
    void portRange();
    void selectingFillsTheFields_data();
    void selectingFillsTheFields();
    void unknownSeriesFailsValidation();
    void deleteRemovesEveryRow();
    void closeBoxKeepsTabsExitRebuilds();
    void exitAfterDeletingTheLastHidesTheGrid();

    // Rows are never lost, orphaned or half-written.
    void modifyKeepsTheDescriptions();
    void renameCarriesTheRows();
    void renameToAnotherMatrixChangesNothing();
    void refusedAddLeavesNothing_data();
    void refusedAddLeavesNothing();
    void refusedModifyLeavesNothing();
    void anyIdentifierWorks_data();
    void anyIdentifierWorks();
};

// On an empty catalogue, the editor opens with no entries, no series chosen, COM1 as the port, and
// serial mode checked. The network fields already hold their defaults while they are hidden.
// Switching modes swaps which fields are visible, and no message box is shown.
void TestMarixedit::firstOpeningOnEmptyCatalogue()
{
    Editor e;
    e.open();
    TForm3 *f = e.form3.get();

    QCOMPARE(f->windowTitle(), u("矩阵编辑"));
    QCOMPARE(f->ListBox1->count(), 0);
    QVERIFY(f->Table1.active()); // kept open while shown
    QStringList series;
    for (int i = 0; i < f->ComboBox1->count(); ++i)
        series << f->ComboBox1->itemText(i);
    QCOMPARE(series, QStringList({"RGBA", "RGB", "VGA", "VGAS", "AV", "V", "A", "DVIA", "DVI", "SDIA", "SDI", "HDMIA",
                                  "HDMI", "YPbPrA", "YPbPr", "MHD", "VCA"}));
    // With no series chosen, an add without picking one is refused as incomplete (see the "no
    // series" validation row).
    QCOMPARE(f->ComboBox1->currentIndex(), -1);
    QVERIFY(!f->ComboBox1->isEditable());
    QStringList ports;
    for (int i = 0; i < f->ComboBox3->count(); ++i)
        ports << f->ComboBox3->itemText(i);
    QCOMPARE(ports, QStringList({"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "COM9"}));
    QCOMPARE(f->ComboBox3->currentText(), QStringLiteral("COM1"));

    // Serial mode: the port list shows, the network fields keep their defaults hidden.
    QVERIFY(f->RadioButton1->isChecked());
    QVERIFY(f->ComboBox3->isVisible());
    QVERIFY(f->Label10->isVisible());
    for (QWidget *w : {(QWidget *)f->Edit4, (QWidget *)f->Edit5, (QWidget *)f->Edit6, (QWidget *)f->Label11,
                       (QWidget *)f->Label12, (QWidget *)f->Label13})
        QVERIFY(!w->isVisible());
    // These defaults are what a network-mode add stores when the fields are left alone.
    // addStoresTheRows expects exactly these three values in its catalogue row.
    QCOMPARE(f->Edit4->text(), QStringLiteral("192.168.1.22"));
    QCOMPARE(f->Edit6->text(), QStringLiteral("1108"));
    QCOMPARE(f->Edit5->text(), QStringLiteral("255.255.255.0"));

    const QStringList captions{f->Label1->text(), f->Label2->text(), f->Label3->text(), f->Label5->text(),
                               f->Label6->text(), f->CheckBox1->text(), f->GroupBox1->title(), f->RadioButton1->text(),
                               f->RadioButton2->text(), f->RadioButton3->text(), f->GroupBox2->title(),
                               f->GroupBox3->title(), f->Label10->text(), f->Label11->text(), f->Label12->text(),
                               f->Label13->text(), f->Button1->text(), f->Button2->text(), f->BitBtn1->text(),
                               f->BitBtn2->text(), f->Button5->text(), f->Button4->text()};
    QCOMPARE(captions, QStringList({u("矩阵列表"), u("矩阵系列"), u("矩阵标识"), u("输入通道"), u("输出通道"), u("音频"),
                                    u("连接方式"), u("串口"), u("网口"), u("离线模式"), u("端口设置"), u("端口设置"),
                                    u("串口号"), u("IP 地址"), u("端口号"), u("子网掩码"), u("测试连接"), u("矩阵修改"),
                                    u("添  加"), u("删  除"), u("通道信息描述"), u("退      出")}));

    // The network mode shows its fields in place of the port list; offline shows none.
    Editor::click(f->RadioButton2);
    QVERIFY(!f->ComboBox3->isVisible());
    QVERIFY(f->Edit4->isVisible() && f->Edit5->isVisible() && f->Edit6->isVisible());
    Editor::click(f->RadioButton3);
    QVERIFY(!f->ComboBox3->isVisible() && !f->Edit4->isVisible() && !f->Edit6->isVisible());
    QCOMPARE(messageLog(), QStringList());
}

// An 8 x 4 add in network mode gives one catalogue row, 8 + 4 = 12 channel rows with empty
// descriptions, and 32 preset rows numbered 1 to 32, each holding "NULL".
void TestMarixedit::addStoresTheRows()
{
    Editor e;
    e.open();
    e.add({QStringLiteral("HDMI"), QStringLiteral("M1"), QStringLiteral("8"), QStringLiteral("4"), true, 1});

    QCOMPARE(messageLog(), QStringList());
    // Column order: name, series, inputs, outputs, audio, mode, serial port (empty outside serial
    // mode), IP, port, mask. portRange reads the port back from column 8.
    QCOMPARE(e.catalogueRows(),
             QVector<QStringList>({{"M1", "HDMI", "8", "4", "True", Tcp, "", "192.168.1.22", "1108", "255.255.255.0"}}));
    QCOMPARE(e.channels(QStringLiteral("M1")), freshChannels(8, 4));
    for (const QStringList &row : e.channelRows(QStringLiteral("M1")))
        QCOMPARE(row.value(2), QString()); // Desc empty
    const QVector<QStringList> presets = e.presetRows(QStringLiteral("M1"));
    // The preset count does not depend on the matrix size: validation expects 32 for 0 x 0 and 72
    // x 72 as well.
    QCOMPARE(presets.size(), 32);
    for (int k = 1; k <= 32; ++k)
        QCOMPARE(presets.at(k - 1), QStringList({"M1", QString::number(k), "NULL"}));
    QCOMPARE(e.listed(), QStringList{"M1"});
    // The main window learns of it only when the editor is left by its exit button.
    QCOMPARE(e.c.form->TabControl1->count(), 0);
}

// Each row is one add attempt. An empty message means the add must be stored; otherwise it names
// the one error box expected.
void TestMarixedit::validation_data()
{
    QTest::addColumn<QString>("series");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("inputs");
    QTest::addColumn<QString>("outputs");
    QTest::addColumn<QString>("message"); // empty: stored

    const QString tooBig = u("矩阵最大支持72×72");
    const QString incomplete = u("矩阵信息输入不完整!");
    // 72 is allowed on both sides, and so is 0 x 0, so the bound checked is "more than 72".
    QTest::newRow("72 x 72") << "VCA" << "M1" << "72" << "72" << QString();
    QTest::newRow("0 x 0") << "VCA" << "M1" << "0" << "0" << QString();
    // A single side over 72 is enough to refuse the matrix, whichever side it is.
    QTest::newRow("73 outputs") << "VCA" << "M1" << "8" << "73" << tooBig;
    QTest::newRow("73 inputs") << "VCA" << "M1" << "73" << "8" << tooBig;
    QTest::newRow("no series") << "" << "M1" << "8" << "4" << incomplete;
    QTest::newRow("no identifier") << "VCA" << "" << "8" << "4" << incomplete;
    QTest::newRow("no inputs") << "VCA" << "M1" << "" << "4" << incomplete;
    QTest::newRow("no outputs") << "VCA" << "M1" << "8" << "" << incomplete;
    // Incomplete is told before too big.
    QTest::newRow("no series, 73") << "" << "M1" << "73" << "4" << incomplete;
}

// The fields are filled in offline mode (2), and the add button is clicked directly so its
// duration alone is timed. A stored add must give the exact row counts. A refused one must show
// exactly one error box and write nothing to any of the three tables.
void TestMarixedit::validation()
{
    QFETCH(QString, series);
    QFETCH(QString, name);
    QFETCH(QString, inputs);
    QFETCH(QString, outputs);
    QFETCH(QString, message);

    Editor e;
    e.open();
    e.enter({series, name, inputs, outputs, true, 2});
    QElapsedTimer clock;
    clock.start();
    e.form3->BitBtn1->click();
    const qint64 ms = clock.elapsed();

    if (message.isEmpty()) {
        QCOMPARE(messageLog(), QStringList());
        QCOMPARE(e.catalogueRows().size(), 1);
        // Inputs plus outputs, so 72 x 72 gives 144 channel rows. Adding the 32 presets and the
        // one catalogue row gives the 177 rows named in the timing log.
        QCOMPARE(e.channelRows(name).size(), inputs.toInt() + outputs.toInt());
        QCOMPARE(e.presetRows(name).size(), 32);
        QCOMPARE(e.listed(), QStringList{name});
        if (inputs == QLatin1String("72"))
            qInfo("adding a 72 x 72 matrix (177 rows) took %lld ms", ms);
    } else {
        // messageLog() records a box as "box|caption|text".
        QCOMPARE(messageLog(), QStringList{QStringLiteral("box|") + u("错误提示") + QLatin1Char('|') + message});
        QCOMPARE(snapshot(e), (QList<QVector<QStringList>>{{}, {}, {}}));
        QCOMPARE(e.listed(), QStringList());
    }
}

// Edit2 and Edit3, the input and output counts, keep only digits: typing "1a-2 x" leaves "12", and
// a later "7" is appended to give "127".
void TestMarixedit::numberFieldsTakeDigitsOnly()
{
    Editor e;
    e.open();
    for (QLineEdit *field : {e.form3->Edit2, e.form3->Edit3}) {
        field->clear();
        QTest::keyClicks(field, QStringLiteral("1a-2 x"));
        QCOMPARE(field->text(), QStringLiteral("12"));
        QTest::keyClick(field, Qt::Key_Backspace);
        QCOMPARE(field->text(), QStringLiteral("12"));
        QTest::keyClicks(field, QStringLiteral("7"));
        QCOMPARE(field->text(), QStringLiteral("127"));
    }
}

// 44599 is past the 16-bit signed range (32767) and must still be stored. 4294967297 is 2^32 + 1,
// past the 32-bit range as well, and must be refused like 0, -1 and 65536.
void TestMarixedit::portRange_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("stored");

    QTest::newRow("1") << "1" << true;
    QTest::newRow("above int16") << "44599" << true;
    QTest::newRow("65535") << "65535" << true;
    QTest::newRow("0") << "0" << false;
    QTest::newRow("negative") << "-1" << false;
    QTest::newRow("65536") << "65536" << false;
    QTest::newRow("far beyond") << "4294967297" << false;
}

// A TCP port is 1 to 65535, stored and read back whole; anything else is refused by the
// editor's own message, for add and modify alike, and nothing is stored.
void TestMarixedit::portRange()
{
    QFETCH(QString, typed);
    QFETCH(bool, stored);

    Editor e;
    e.c.dir.addMatrix(QStringLiteral("M1"), QStringLiteral("VCA"), 1, 1, true, Tcp, {}, QStringLiteral("127.0.0.1"), QStringLiteral("5000"));
    e.open();
    const auto before = snapshot(e);

    // The first pass adds a new M2; the second modifies the stored M1. When refused, both passes
    // compare against the snapshot taken before either, so a refused add may not leave M2 behind,
    // and a refused modify may not alter M1.
    for (const bool modify : {false, true}) {
        Messages::clearRecords();
        if (modify)
            e.select(QStringLiteral("M1"));
        e.enter({QStringLiteral("VCA"), modify ? QStringLiteral("M1") : QStringLiteral("M2"), QStringLiteral("1"), QStringLiteral("1"), true, 1});
        // Set after enter() so the typed text replaces whatever enter() put in the port field.
        // Mode 1 is network, where Edit6 is the port that gets read.
        e.form3->Edit6->setText(typed);
        (modify ? e.form3->Button2 : e.form3->BitBtn1)->click();
        const QString name = modify ? QStringLiteral("M1") : QStringLiteral("M2");
        if (!stored) {
            QCOMPARE(messageLog(), QStringList{errorBox("端口号范围为1-65535!")});
            QCOMPARE(snapshot(e), before);
            continue;
        }
        QCOMPARE(messageLog(), QStringList());
        // Read back as the main window reads a catalogue row.
        e.select(name);
        QCOMPARE(e.form3->Edit6->text(), typed);
        // Checks the stored text itself, not just the field: column 8 of the MatrixDB row must
        // hold the port exactly as typed.
        QCOMPARE(e.c.dir.rows(QStringLiteral("MatrixDB.DB"), QStringLiteral("Name = '") + name + QLatin1Char('\'')).value(0).value(8), typed);
    }
}

// checked indexes the serial, network and offline buttons. The last row stores a mode string that
// is none of the three, and the offline button must end up checked.
void TestMarixedit::selectingFillsTheFields_data()
{
    QTest::addColumn<QString>("comType");
    QTest::addColumn<QString>("comNum");
    QTest::addColumn<QString>("port");
    QTest::addColumn<int>("checked");        // 0 serial, 1 network, 2 offline
    QTest::addColumn<QString>("portShown");  // the port list's text, or the port field's

    QTest::newRow("serial") << Serial << "COM3" << "" << 0 << "COM3";
    QTest::newRow("network") << Tcp << "" << "4001" << 1 << "4001";
    QTest::newRow("network without port") << Tcp << "" << "" << 1 << "";
    QTest::newRow("offline") << Offline << "" << "" << 2 << "";
    QTest::newRow("unknown mode") << u("红外") << "" << "" << 2 << "";
}

void TestMarixedit::selectingFillsTheFields()
{
    QFETCH(QString, comType);
    QFETCH(QString, comNum);
    QFETCH(QString, port);
    QFETCH(int, checked);
    QFETCH(QString, portShown);

    Editor e;
    testsupport::MatrixSpec first;
    first.name = QStringLiteral("A0");
    // A0 is stored first so it is the entry selected on opening. Selecting B1 afterwards must
    // replace every field, not merely fill an empty form.
    e.c.dir.addMatrix(first);
    testsupport::MatrixSpec m;
    m.name = QStringLiteral("B1");
    m.type = QStringLiteral("DVI");
    m.inNum = 6;
    m.outNum = 3;
    m.audio = false;
    m.comType = comType;
    m.comNum = comNum;
    // An IP and mask are stored only for network rows; other modes leave them empty.
    m.ip = comType == Tcp ? QStringLiteral("127.0.0.1") : QString();
    m.port = port;
    m.mask = comType == Tcp ? QStringLiteral("255.0.0.0") : QString();
    e.c.dir.addMatrix(m);
    e.open();

    // The first entry is selected and shown on opening.
    QCOMPARE(e.form3->ListBox1->currentRow(), 0);
    QCOMPARE(e.form3->Edit1->text(), QStringLiteral("A0"));

    e.select(QStringLiteral("B1"));
    TForm3 *f = e.form3.get();
    QCOMPARE(f->Edit1->text(), QStringLiteral("B1"));
    QCOMPARE(f->ComboBox1->currentText(), QStringLiteral("DVI"));
    QCOMPARE(f->Edit2->text(), QStringLiteral("6"));
    QCOMPARE(f->Edit3->text(), QStringLiteral("3"));
    QVERIFY(!f->CheckBox1->isChecked());
    QRadioButton *modes[] = {f->RadioButton1, f->RadioButton2, f->RadioButton3};
    QVERIFY(modes[checked]->isChecked());
    // Only the selected row's mode decides which of the port list and the network fields show.
    QCOMPARE(f->ComboBox3->isVisible(), checked == 0);
    for (QWidget *w : {(QWidget *)f->Edit4, (QWidget *)f->Edit5, (QWidget *)f->Edit6})
        QCOMPARE(w->isVisible(), checked == 1);
    if (checked == 0)
        QCOMPARE(f->ComboBox3->currentText(), portShown);
    if (checked == 1) {
        QCOMPARE(f->Edit4->text(), QStringLiteral("127.0.0.1"));
        QCOMPARE(f->Edit6->text(), portShown);
        QCOMPARE(f->Edit5->text(), QStringLiteral("255.0.0.0"));
    }
    QCOMPARE(messageLog(), QStringList());
}

// A stored series missing from the list leaves ComboBox1 at -1. A modify of that entry is then
// refused as incomplete, exactly like an add with no series, and writes nothing.
void TestMarixedit::unknownSeriesFailsValidation()
{
    Editor e;
    e.c.dir.addMatrix(QStringLiteral("X1"), QStringLiteral("XYZ"), 2, 2, true, Offline);
    e.open();
    QCOMPARE(e.form3->Edit1->text(), QStringLiteral("X1"));
    QCOMPARE(e.form3->ComboBox1->currentIndex(), -1);
    const auto before = snapshot(e);
    e.form3->Button2->click();
    QCOMPARE(messageLog(), QStringList{errorBox("矩阵信息输入不完整!")});
    QCOMPARE(snapshot(e), before);
}

// Deleting M1 (3 x 2) leaves only M2's 2 + 2 = 4 channel rows and its 32 presets, so every row
// under M1 is gone and none of M2's.
void TestMarixedit::deleteRemovesEveryRow()
{
    Editor e;
    e.c.dir.addMatrix(QStringLiteral("M1"), QStringLiteral("VCA"), 3, 2, true, Offline);
    e.c.dir.addMatrix(QStringLiteral("M2"), QStringLiteral("VCA"), 2, 2, true, Offline);
    e.open();
    e.select(QStringLiteral("M1"));
    e.form3->BitBtn2->click();

    QCOMPARE(e.listed(), QStringList{"M2"});
    // The deletion leaves no entry selected. That is why the second delete below finds nothing to
    // remove.
    QCOMPARE(e.form3->ListBox1->selectedItems().size(), 0);
    QCOMPARE(e.catalogueRows().size(), 1);
    QCOMPARE(e.catalogueRows().at(0).value(0), QStringLiteral("M2"));
    QCOMPARE(e.channelRows(QStringLiteral("M1")).size(), 0);
    QCOMPARE(e.presetRows(QStringLiteral("M1")).size(), 0);
    QCOMPARE(e.allChannelRows().size(), 4);
    QCOMPARE(e.allPresetRows().size(), 32);
    // The fields keep the removed matrix's values.
    QCOMPARE(e.form3->Edit1->text(), QStringLiteral("M1"));

    // Nothing is selected now: a second delete does nothing.
    const auto before = snapshot(e);
    e.form3->BitBtn2->click();
    QCOMPARE(snapshot(e), before);
    QCOMPARE(e.listed(), QStringList{"M2"});
    QCOMPARE(messageLog(), QStringList());
}

// The close box only releases Table1 and leaves the main window as it was: no tab, no loaded
// matrix. The exit button also rebuilds the tabs from the catalogue, selects the first one, loads
// it and shows the grid.
void TestMarixedit::closeBoxKeepsTabsExitRebuilds()
{
    Editor e;
    e.open();
    // Checked before any add so the later visibility check shows that exit is what turns the grid
    // on.
    QVERIFY(!e.c.grid()->isVisible()); // an empty catalogue shows no grid
    e.add({QStringLiteral("VCA"), QStringLiteral("M1"), QStringLiteral("3"), QStringLiteral("2"), true, 2});
    e.form3->close(); // the close box
    QVERIFY(!e.form3->Table1.active());
    QCOMPARE(e.c.form->TabControl1->count(), 0);
    QCOMPARE(e.c.form->CurrentMatrixName, QString());

    e.open();
    QCOMPARE(e.listed(), QStringList{"M1"});
    e.form3->Button4->click(); // "退      出"
    QVERIFY(!e.form3->isVisible());
    QVERIFY(!e.form3->Table1.active());
    QCOMPARE(e.c.form->TabControl1->count(), 1);
    QCOMPARE(e.c.form->TabControl1->tabText(0), QStringLiteral("M1"));
    QCOMPARE(e.c.form->TabControl1->currentIndex(), 0);
    QCOMPARE(e.c.form->CurrentMatrixName, QStringLiteral("M1")); // loaded
    QCOMPARE(e.c.grid()->RowCount(), 4);
    QVERIFY(e.c.grid()->isVisible());
    QCOMPARE(messageLog(), QStringList());
}

// Deleting the only matrix and leaving by exit must remove its tab and hide the grid again.
void TestMarixedit::exitAfterDeletingTheLastHidesTheGrid()
{
    Editor e;
    e.c.dir.addMatrix(QStringLiteral("M1"), QStringLiteral("VCA"), 2, 2, true, Offline);
    e.open();
    QVERIFY(e.c.grid()->isVisible());
    QCOMPARE(e.c.form->TabControl1->count(), 1);
    // No select() is needed: opening selects the first entry, so the delete acts on M1.
    e.form3->BitBtn2->click(); // the first entry is selected on opening
    e.form3->Button4->click();
    QCOMPARE(e.c.form->TabControl1->count(), 0);
    QVERIFY(!e.c.grid()->isVisible());
    QCOMPARE(messageLog(), QStringList());
}

// A modify rebuilds the channel rows for the new counts in table order; a channel that is still
// there keeps its description, a new one starts empty, and the presets are not touched.
void TestMarixedit::modifyKeepsTheDescriptions()
{
    // M1 starts at 3 inputs and 2 outputs, with In 2 and Out 1 undescribed. After the modify to 2
    // x 3, In 3 and its description are dropped, and Out 3 is new and empty.
    Editor e;
    testsupport::MatrixSpec m;
    m.name = QStringLiteral("M1");
    m.inNum = 3;
    m.outNum = 2;
    m.inDescs = QStringList{u("摄像机1"), QString(), u("摄像机3")};
    m.outDescs = QStringList{QString(), u("投影")};
    // Only preset 5 gets a text; the others keep "NULL". The later comparison shows the modify
    // leaves even that text in place.
    m.presetDescs = {{5, u("会议")}};
    e.c.dir.addMatrix(m);
    e.open();
    const QVector<QStringList> presets = e.presetRows(QStringLiteral("M1"));

    Editor::type(e.form3->Edit2, QStringLiteral("2"));
    Editor::type(e.form3->Edit3, QStringLiteral("3"));
    e.form3->Button2->click();

    QCOMPARE(messageLog(), QStringList());
    QCOMPARE(e.channels(QStringLiteral("M1")),
             QStringList({"In 1 " + u("摄像机1"), "In 2 ", "Out 1 ", "Out 2 " + u("投影"), "Out 3 "}));
    // Only the first four columns are checked: name, series and the new counts. The series stays
    // as stored because the modify did not change it.
    QCOMPARE(e.catalogueRows().at(0).mid(0, 4), QStringList({"M1", "VCA", "2", "3"}));
    QCOMPARE(e.presetRows(QStringLiteral("M1")), presets);
}

// A renamed matrix takes its channel rows (descriptions kept) and its presets along.
void TestMarixedit::renameCarriesTheRows()
{
    // Z9 is the bystander. Its 1 + 1 channel rows and 32 presets must come through the rename
    // untouched.
    Editor e;
    testsupport::MatrixSpec m;
    m.name = QStringLiteral("M1");
    m.inNum = 2;
    m.outNum = 1;
    m.inDescs = QStringList{u("摄像机1")};
    m.presetDescs = {{5, u("会议")}};
    e.c.dir.addMatrix(m);
    e.c.dir.addMatrix(QStringLiteral("Z9"), QStringLiteral("VCA"), 1, 1, true, Offline);
    e.open();
    e.select(QStringLiteral("M1"));
    e.form3->Edit1->setText(QStringLiteral("M7"));
    e.form3->Button2->click();

    QCOMPARE(messageLog(), QStringList());
    // The list shows the new identifier and drops the old one.
    QCOMPARE(e.listed(), QStringList({"M7", "Z9"}));
    QCOMPARE(e.catalogueRows().at(0).value(0), QStringLiteral("M7"));
    QCOMPARE(e.channelRows(QStringLiteral("M1")).size(), 0);
    QCOMPARE(e.presetRows(QStringLiteral("M1")).size(), 0);
    QCOMPARE(e.channels(QStringLiteral("M7")), QStringList({"In 1 " + u("摄像机1"), "In 2 ", "Out 1 "}));
    const QVector<QStringList> presets = e.presetRows(QStringLiteral("M7"));
    QCOMPARE(presets.size(), 32);
    // Preset rows come back in number order, so index 4 is preset 5, carrying its text under the
    // new name.
    QCOMPARE(presets.at(4), QStringList({"M7", "5", u("会议")}));
    QCOMPARE(presets.at(0), QStringList({"M7", "1", "NULL"}));
    QCOMPARE(e.channelRows(QStringLiteral("Z9")).size(), 2);
    QCOMPARE(e.presetRows(QStringLiteral("Z9")).size(), 32);

    // The main window finds them under the new identifier.
    e.form3->Button4->click();
    // Leaving by exit reloads from the tables. Finding M7 with In 1's description shows the rows
    // were moved under the new identifier, not recreated.
    QCOMPARE(e.c.form->CurrentMatrixName, QStringLiteral("M7"));
    QCOMPARE(e.c.form->ListBox2->item(0)->text(), u("摄像机1"));
    QCOMPARE(e.c.form->ListBox3->count(), 1);
}

// Renaming M1 to the taken M2 while also changing its inputs to 5 must fail on the key. That shows
// exactly one box with the application caption and leaves all three tables and the list unchanged.
void TestMarixedit::renameToAnotherMatrixChangesNothing()
{
    Editor e;
    e.c.dir.addMatrix(QStringLiteral("M1"), QStringLiteral("VCA"), 2, 1, true, Offline, {}, {}, {}, {u("甲")});
    e.c.dir.addMatrix(QStringLiteral("M2"), QStringLiteral("VCA"), 1, 1, true, Offline);
    e.open();
    const auto before = snapshot(e);
    e.select(QStringLiteral("M1"));
    e.form3->Edit1->setText(QStringLiteral("M2"));
    Editor::type(e.form3->Edit2, QStringLiteral("5"));
    e.form3->Button2->click();

    const QList<Messages::Record> shown = Messages::records();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.at(0).caption, u(Messages::AppTitle));
    QVERIFY2(shown.at(0).text.contains(QLatin1String("key violation")), qPrintable(shown.at(0).text));
    QCOMPARE(snapshot(e), before);
    QCOMPARE(e.listed(), QStringList({"M1", "M2"}));

    // The handle is left on the stored rows: the next operation works.
    e.form3->Edit1->setText(QStringLiteral("M1"));
    e.form3->Button2->click();
    QCOMPARE(e.channels(QStringLiteral("M1")).size(), 6);
    QCOMPARE(e.channels(QStringLiteral("M1")).at(0), QStringLiteral("In 1 ") + u("甲"));
}

// Three ways an add fails after validation has passed. The port row uses network mode, so the
// non-numeric Edit6 is read; the lock row holds a transaction on another table while the add runs.
void TestMarixedit::refusedAddLeavesNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("port"); // network mode when not empty
    QTest::addColumn<bool>("lockPresets");
    QTest::addColumn<QString>("error"); // part of the error shown

    QTest::newRow("identifier taken") << "M1" << "" << false << "key violation";
    QTest::newRow("port not a number") << "M2" << "12a" << false << "'12a' is not a valid integer value";
    QTest::newRow("preset table locked") << "M2" << "" << true << "locked";
}

// A refused add writes nothing to any table and lists nothing.
void TestMarixedit::refusedAddLeavesNothing()
{
    QFETCH(QString, name);
    QFETCH(QString, port);
    QFETCH(bool, lockPresets);
    QFETCH(QString, error);

    Editor e;
    e.c.dir.addMatrix(QStringLiteral("M1"), QStringLiteral("VCA"), 2, 1, true, Offline);
    e.open();
    const auto before = snapshot(e);

    store::Table other;
    other.setDatabaseName(e.c.dir.databaseFolder());
    other.setTableName(QStringLiteral("ScreenDescDB"));
    other.open();
    // Kept in an optional so only the lock row opens a transaction. It is reset right after the
    // click and before the second Table is closed.
    std::optional<store::Transaction> lock;
    if (lockPresets)
        lock.emplace(std::initializer_list<store::Table *>{&other});

    // Mode 1 (network) only when a port is given, so the port field is read just in the "port not
    // a number" row; the other rows add in offline mode.
    e.enter({QStringLiteral("HDMI"), name, QStringLiteral("8"), QStringLiteral("4"), true, port.isEmpty() ? 2 : 1});
    e.form3->Edit6->setText(port);
    e.form3->BitBtn1->click();
    lock.reset();
    other.close();

    const QList<Messages::Record> shown = Messages::records();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.at(0).caption, u(Messages::AppTitle));
    QVERIFY2(shown.at(0).text.contains(error), qPrintable(shown.at(0).text));
    QCOMPARE(snapshot(e), before);
    QCOMPARE(e.listed(), QStringList{"M1"});

    // Nothing half-written is stored by the next operation either.
    Messages::clearRecords();
    // The follow-up 1 x 1 add must land on clean tables. That gives 2 catalogue rows, 2 + 1 + 1 +
    // 1 = 5 channel rows, and 32 + 32 = 64 presets.
    e.add({QStringLiteral("HDMI"), QStringLiteral("M3"), QStringLiteral("1"), QStringLiteral("1"), false, 2});
    QCOMPARE(messageLog(), QStringList());
    QCOMPARE(e.catalogueRows().size(), 2);
    QCOMPARE(e.allChannelRows().size(), 5);
    QCOMPARE(e.allPresetRows().size(), 64);
}

// The first entry, M1, is selected on opening. Here one modify renames it, changes its inputs,
// switches to network mode and gives a non-numeric port. Only the port fails, and nothing of the
// rename or count change may be stored.
void TestMarixedit::refusedModifyLeavesNothing()
{
    Editor e;
    e.c.dir.addMatrix(QStringLiteral("M1"), QStringLiteral("VCA"), 2, 1, true, Offline, {}, {}, {}, {u("甲")});
    e.open();
    const auto before = snapshot(e);
    e.form3->Edit1->setText(QStringLiteral("M5"));
    Editor::type(e.form3->Edit2, QStringLiteral("4"));
    Editor::click(e.form3->RadioButton2);
    e.form3->Edit6->setText(QStringLiteral("port"));
    e.form3->Button2->click();

    // Checks only the message text: exactly one box, naming the bad port value.
    QCOMPARE(Messages::texts(), QStringList{QStringLiteral("'port' is not a valid integer value")});
    QCOMPARE(snapshot(e), before);
    QCOMPARE(e.listed(), QStringList{"M1"});
}

// stored is the identifier as it must appear in the list afterwards. chinese40 is 20 characters,
// which the test names 40 bytes. A 21st character is cut, so the stored name equals chinese40.
void TestMarixedit::anyIdentifierWorks_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("stored");

    QTest::newRow("quote") << "O'Brien" << "O'Brien";
    QTest::newRow("quote at the end") << "M1'" << "M1'";
    QTest::newRow("SQL") << "x' OR '1'='1" << "x' OR '1'='1";
    QTest::newRow("metacharacters") << "%_*?;--\"\\" << "%_*?;--\"\\";
    const QString chinese40 = u("矩阵一二三四五六七八九十一二三四五六七八");
    QTest::newRow("40 bytes of Chinese") << chinese40 << chinese40;
    QTest::newRow("longer: cut to 40 bytes") << chinese40 + u("九") << chinese40;
}

// Add, describe, modify and delete under identifiers that hold quotes, SQL text or 40 bytes
// of Chinese, beside a matrix whose identifier a careless filter would also match.
void TestMarixedit::anyIdentifierWorks()
{
    QFETCH(QString, name);
    QFETCH(QString, stored);

    Editor e;
    e.c.dir.addMatrix(QStringLiteral("B"), QStringLiteral("VCA"), 1, 1, true, Offline);
    e.open();
    // Taken before anything is added, so the final comparison proves the delete removed every row
    // of the new matrix and none of B's.
    const QVector<QStringList> bystander = e.channelRows(QStringLiteral("B"));

    e.add({QStringLiteral("AV"), name, QStringLiteral("2"), QStringLiteral("1"), true, 2});
    QCOMPARE(messageLog(), QStringList());
    QVERIFY(e.listed().contains(stored));
    QCOMPARE(e.channels(stored), freshChannels(2, 1));
    QCOMPARE(e.presetRows(stored).size(), 32);

    // Describe Out 1 through the channel description window.
    e.select(stored);
    QCOMPARE(e.form3->Edit1->text(), stored);
    // Label2 carries the identifier into form7 before it is shown; gridRows then lists this
    // matrix's three channels.
    e.form7->Label2->setText(e.form3->Edit1->text());
    e.form7->show();
    QCOMPARE(e.gridRows(), QStringList({"In 1 ", "In 2 ", "Out 1 "}));
    // Grid row 2 is Out 1, after In 1 and In 2.
    e.clickGridRow(2);
    e.form7->Edit1->setText(u("投影"));
    e.form7->Button1->click();
    e.form7->Button2->click();
    QCOMPARE(e.channels(stored).last(), QStringLiteral("Out 1 ") + u("投影"));

    // Modify keeps it; delete removes every row of it and nothing of the other matrix.
    Editor::type(e.form3->Edit2, QStringLiteral("1"));
    e.form3->Button2->click();
    QCOMPARE(e.channels(stored), QStringList({"In 1 ", "Out 1 " + u("投影")}));
    e.form3->BitBtn2->click();
    QCOMPARE(messageLog(), QStringList());
    QCOMPARE(e.listed(), QStringList{"B"});
    QCOMPARE(e.catalogueRows().size(), 1);
    // Only B's rows remain, so the delete matched the identifier exactly even when it holds
    // quotes, wildcards or SQL text.
    QCOMPARE(e.allChannelRows(), bystander);
    // The 32 presets left are B's.
    QCOMPARE(e.allPresetRows().size(), 32);
}

CATALOGUE_TEST_MAIN(TestMarixedit)
#include "tst_marixedit.moc"
