/*
 * Keeps the matrix editor's window: on showing it opens MatrixDB.DB, lists every matrix name and
 * loads the first into the fields. A list click looks the name up with findKey, which leaves
 * Table1 on that row for readMatrixRecord to read. The connection mode read from the row picks a
 * radio button, whose handler shows the serial or the network port fields in their shared place,
 * or neither. FormCreate only names the three tables; Table1 is opened on showing and closed by
 * FormClose or the exit button. The exit button rebuilds the main window's tabs before leaving,
 * and Button5 hands the identifier to the channel description window.
 */
#include "catalogue/Marixedit.h"

#include "catalogue/Channeldesc.h"
#include "console/Main.h"
#include "link/ClientSocket.h"
#include "link/DeviceLink.h"
#include "link/MSComm.h"
#include "ui/DigitsOnly.h"
#include "ui/FormLook.h"
#include "ui/Handler.h"
#include "ui/ListClick.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSignalBlocker>

namespace {

// The series choices for ComboBox1; a stored Type is matched against these texts exactly.
const char *const Series[] = {"RGBA", "RGB", "VGA", "VGAS", "AV", "V", "A", "DVIA", "DVI",
                              "SDIA", "SDI", "HDMIA", "HDMI", "YPbPrA", "YPbPr", "MHD", "VCA"};

// Only positions the label; retranslateUi sizes it to its caption with adjustSize.
QLabel *label(QWidget *parent, int left, int top)
{
    auto *l = new QLabel(parent);
    l->move(left, top);
    return l;
}

// Every line edit here is 21 pixels high; only its width varies.
QLineEdit *edit(const QString &text, QWidget *parent, int left, int top, int width)
{
    auto *e = new QLineEdit(text, parent);
    e->setGeometry(left, top, width, 21);
    return e;
}

QPushButton *button(QWidget *parent, int left, int top, int width)
{
    auto *b = new QPushButton(parent);
    b->setGeometry(left, top, width, 28);
    // Enter in a field must not press a button.
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

} // namespace

TForm3::TForm3(TForm1 *main)
    : ui::FormDialog(main)
    , m_main(main)
{
    setEscapeCloses(true); // leaves as the close box does
    ui::setDialogFrame(this, 192, 114, 630, 397);
    buildControls();
    retranslateUi();

    // The port, client and hidden text buffer used by the connection test; Memo2 is never shown.
    MSComm1 = new link::MSComm(this);
    ClientSocket1 = new link::ClientSocket(this);
    Memo2 = new QPlainTextEdit(QStringLiteral("Memo2"), this);
    Memo2->hide();

    // List clicks go through ui::ListClick instead of a plain signal connection.
    ui::ListClick::connect(ListBox1, [this] { ListBox1Click(); });
    connect(RadioButton1, &QRadioButton::clicked, this, ui::handler(this, &TForm3::RadioButton1Click));
    connect(RadioButton2, &QRadioButton::clicked, this, ui::handler(this, &TForm3::RadioButton2Click));
    connect(RadioButton3, &QRadioButton::clicked, this, ui::handler(this, &TForm3::RadioButton3Click));
    connect(Button1, &QPushButton::clicked, this, ui::handler(this, &TForm3::Button1Click));
    connect(Button2, &QPushButton::clicked, this, ui::handler(this, &TForm3::Button2Click));
    connect(BitBtn1, &QPushButton::clicked, this, ui::handler(this, &TForm3::BitBtn1Click));
    connect(BitBtn2, &QPushButton::clicked, this, ui::handler(this, &TForm3::BitBtn2Click));
    connect(Button5, &QPushButton::clicked, this, ui::handler(this, &TForm3::Button5Click));
    connect(Button4, &QPushButton::clicked, this, ui::handler(this, &TForm3::Button4Click));
    connect(MSComm1, &link::MSComm::OnComm, this, ui::handler(this, &TForm3::MSComm1Comm));

    ui::runHandler([this] { FormCreate(); });
}

TForm3::~TForm3() = default;

void TForm3::buildControls()
{
    // The list down the left with add and delete under it.
    Label1 = label(this, 16, 12);
    ui::setHighlightText(Label1);
    ListBox1 = new QListWidget(this);
    ListBox1->setGeometry(16, 30, 137, 272);
    ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    BitBtn1 = button(this, 16, 316, 65);
    BitBtn2 = button(this, 88, 316, 65);

    // The settings in the middle.
    Label2 = label(this, 176, 20);
    ComboBox1 = new QComboBox(this);
    ComboBox1->setGeometry(236, 16, 113, 21);
    for (const char *series : Series)
        ComboBox1->addItem(QString::fromLatin1(series));
    // No series is shown until a matrix is loaded.
    ComboBox1->setCurrentIndex(-1);
    Label3 = label(this, 176, 52);
    Edit1 = edit(QString(), this, 236, 48, 113);
    Label5 = label(this, 176, 84);
    Edit2 = edit(QString(), this, 236, 80, 113);
    // Channel counts accept digits only.
    ui::DigitsOnly::install(Edit2);
    Label6 = label(this, 176, 116);
    Edit3 = edit(QString(), this, 236, 112, 113);
    ui::DigitsOnly::install(Edit3);
    CheckBox1 = new QCheckBox(this);
    CheckBox1->setLayoutDirection(Qt::RightToLeft); // caption on the left
    CheckBox1->setGeometry(176, 144, 73, 21);

    GroupBox1 = new QGroupBox(this);
    GroupBox1->setGeometry(376, 12, 113, 153);
    RadioButton1 = new QRadioButton(GroupBox1);
    RadioButton1->setGeometry(16, 28, 89, 21);
    // Serial starts checked; FormCreate shows the serial fields to match it.
    RadioButton1->setChecked(true);
    RadioButton2 = new QRadioButton(GroupBox1);
    RadioButton2->setGeometry(16, 68, 89, 21);
    RadioButton3 = new QRadioButton(GroupBox1);
    RadioButton3->setGeometry(16, 108, 89, 21);

    // The port settings: the serial list and the network fields share one place.
    GroupBox2 = new QGroupBox(this);
    GroupBox2->setGeometry(176, 180, 313, 122);
    GroupBox3 = new QGroupBox(GroupBox2);
    GroupBox3->setGeometry(0, 0, 313, 122);
    Label10 = label(GroupBox3, 20, 28);
    ComboBox3 = new QComboBox(GroupBox3);
    ComboBox3->setGeometry(84, 24, 113, 21);
    // Offers COM1 to COM9; a stored port outside these makes findText give -1 and leaves no port
    // selected.
    for (int n = 1; n <= 9; ++n)
        ComboBox3->addItem(QStringLiteral("COM%1").arg(n));
    ComboBox3->setCurrentIndex(0);
    // The network labels and fields sit on the same spots as the serial ones; showPortFields makes
    // only one set visible.
    Label11 = label(GroupBox3, 20, 28);
    Edit4 = edit(QStringLiteral("192.168.1.22"), GroupBox3, 84, 24, 145);
    Label12 = label(GroupBox3, 20, 58);
    Edit6 = edit(QStringLiteral("1108"), GroupBox3, 84, 54, 145);
    Label13 = label(GroupBox3, 20, 88);
    Edit5 = edit(QStringLiteral("255.255.255.0"), GroupBox3, 84, 84, 145);

    // The buttons on the right.
    Button1 = button(this, 512, 24, 89);
    Button2 = button(this, 512, 72, 89);
    Button5 = button(this, 512, 120, 89);
    Button4 = button(this, 512, 316, 89);

    const std::pair<QWidget *, const char *> names[] = {
        {Label1, "Label1"}, {ListBox1, "ListBox1"}, {Label2, "Label2"}, {ComboBox1, "ComboBox1"},
        {Label3, "Label3"}, {Edit1, "Edit1"}, {Label5, "Label5"}, {Edit2, "Edit2"}, {Label6, "Label6"},
        {Edit3, "Edit3"}, {CheckBox1, "CheckBox1"}, {GroupBox1, "GroupBox1"},
        {RadioButton1, "RadioButton1"}, {RadioButton2, "RadioButton2"}, {RadioButton3, "RadioButton3"},
        {GroupBox2, "GroupBox2"}, {GroupBox3, "GroupBox3"}, {Label10, "Label10"}, {ComboBox3, "ComboBox3"},
        {Label11, "Label11"}, {Edit4, "Edit4"}, {Label12, "Label12"}, {Edit6, "Edit6"}, {Label13, "Label13"},
        {Edit5, "Edit5"}, {Button1, "Button1"}, {Button2, "Button2"}, {BitBtn1, "BitBtn1"},
        {BitBtn2, "BitBtn2"}, {Button5, "Button5"}, {Button4, "Button4"}};
    for (const auto &[widget, name] : names)
        widget->setObjectName(QLatin1String(name));
}

// The connection mode's buttons only show the mode: what is stored comes from which one is
// checked (settingsFromFields), never from its caption.
void TForm3::retranslateUi()
{
    setWindowTitle(tr("矩阵编辑"));
    // QT_TR_NOOP only marks the texts for translation; tr translates them in the loop, where
    // adjustSize refits each label.
    const std::pair<QLabel *, const char *> labels[] = {
        {Label1, QT_TR_NOOP("矩阵列表")}, {Label2, QT_TR_NOOP("矩阵系列")}, {Label3, QT_TR_NOOP("矩阵标识")},
        {Label5, QT_TR_NOOP("输入通道")}, {Label6, QT_TR_NOOP("输出通道")}, {Label10, QT_TR_NOOP("串口号")},
        {Label11, QT_TR_NOOP("IP 地址")}, {Label12, QT_TR_NOOP("端口号")}, {Label13, QT_TR_NOOP("子网掩码")}};
    for (const auto &[label, text] : labels) {
        label->setText(tr(text));
        label->adjustSize();
    }
    BitBtn1->setText(tr("添  加"));
    BitBtn2->setText(tr("删  除"));
    CheckBox1->setText(tr("音频"));
    GroupBox1->setTitle(tr("连接方式"));
    RadioButton1->setText(tr("串口"));
    RadioButton2->setText(tr("网口"));
    RadioButton3->setText(tr("离线模式"));
    GroupBox2->setTitle(tr("端口设置"));
    GroupBox3->setTitle(tr("端口设置"));
    Button1->setText(tr("测试连接"));
    Button2->setText(tr("矩阵修改"));
    Button5->setText(tr("通道信息描述"));
    Button4->setText(tr("退      出"));
    ui::fitCaptions({{CheckBox1}, {Button1}, {Button2}, {Button5}, {Button4}});
}

void TForm3::FormCreate()
{
    // Matches the port fields to RadioButton1, which starts checked.
    showPortFields(true, false);
    MSComm1->setAppDirectory(m_main->AppDirectory);
    // All three tables use the main window's database folder; only Table1 is opened in this file.
    Table1.setDatabaseName(m_main->DatabaseFolder);
    Table1.setTableName(QStringLiteral("MatrixDB.DB"));
    Table2.setDatabaseName(m_main->DatabaseFolder);
    Table2.setTableName(QStringLiteral("ChannelDescDB.DB"));
    Table3.setDatabaseName(m_main->DatabaseFolder);
    Table3.setTableName(QStringLiteral("ScreenDescDB"));
}

void TForm3::FormShow()
{
    {
        // Clearing with signals blocked keeps the click handler from running on an emptying list.
        const QSignalBlocker blocker(ListBox1);
        ListBox1->clear();
    }
    Table1.open();
    QStringList names;
    // Reads every name, then returns to the first row.
    for (Table1.first(); !Table1.eof(); Table1.next())
        names << Table1.fieldByName(QStringLiteral("NAME")).asString();
    Table1.first();
    // With no matrices the fields keep whatever they showed before.
    if (names.isEmpty())
        return;
    {
        // Fills and selects the first name without signals, then loads it once through
        // ListBox1Click below.
        const QSignalBlocker blocker(ListBox1);
        ListBox1->addItems(names);
        ListBox1->setCurrentRow(0);
    }
    ListBox1Click();
}

void TForm3::FormClose()
{
    Table1.close();
}

int TForm3::selectedRow() const
{
    const QList<QListWidgetItem *> selected = ListBox1->selectedItems();
    // Gives -1 when nothing is selected, which ListBox1Click ignores.
    return selected.isEmpty() ? -1 : ListBox1->row(selected.first());
}

void TForm3::ListBox1Click()
{
    const int row = selectedRow();
    // A name not found by findKey leaves every field unchanged.
    if (row < 0 || !Table1.findKey(ListBox1->item(row)->text()))
        return;
    const store::MatrixRecord m = store::readMatrixRecord(Table1);
    Edit1->setText(m.Name);
    Edit2->setText(QString::number(m.InNum));
    Edit3->setText(QString::number(m.OutNum));
    CheckBox1->setChecked(m.Audio);
    ComboBox1->setCurrentIndex(ComboBox1->findText(m.Type)); // none when not a known series
    // ComType is compared with the link's serial and network names; any other value, empty
    // included, is shown as offline.
    if (m.ComType == QString::fromUtf8(link::DeviceLink::Serial)) {
        RadioButton1->setChecked(true);
        // setChecked does not emit clicked, so the handler is called directly to swap the port
        // fields.
        RadioButton1Click();
        ComboBox3->setCurrentIndex(ComboBox3->findText(m.ComNum));
    } else if (m.ComType == QString::fromUtf8(link::DeviceLink::Network)) {
        RadioButton2->setChecked(true);
        RadioButton2Click();
        Edit4->setText(m.IP);
        // A stored empty port shows as an empty field, not as 0.
        Edit6->setText(m.PortEmpty ? QString() : QString::number(m.Port));
        Edit5->setText(m.Mask);
    } else {
        RadioButton3->setChecked(true);
        RadioButton3Click();
    }
}

void TForm3::showPortFields(bool serial, bool network)
{
    Label10->setVisible(serial);
    ComboBox3->setVisible(serial);
    // With both flags false (offline) every port field is hidden.
    for (QWidget *field : {static_cast<QWidget *>(Label11), static_cast<QWidget *>(Edit4), static_cast<QWidget *>(Label12),
                           static_cast<QWidget *>(Edit6), static_cast<QWidget *>(Label13), static_cast<QWidget *>(Edit5)})
        field->setVisible(network);
}

void TForm3::RadioButton1Click() { showPortFields(true, false); }
void TForm3::RadioButton2Click() { showPortFields(false, true); }
void TForm3::RadioButton3Click() { showPortFields(false, false); }

void TForm3::Button5Click()
{
    // Needs at least one matrix, a non-empty identifier and the description window handed over;
    // otherwise nothing opens.
    if (ListBox1->count() == 0 || Edit1->text().isEmpty() || !Form7)
        return;
    // TForm7 filters its rows by this label's text, so it must be set before the window is shown.
    Form7->Label2->setText(Edit1->text());
    Form7->exec();
}

void TForm3::Button4Click()
{
    // The tabs are rebuilt while the editor's changes are fresh, before Table1 is closed and the
    // window hidden.
    m_main->RebuildTabs();
    Table1.close();
    hide();
    m_main->repaint();
    // The rebuild made the first tab current: the load that follows reads it.
    m_main->TabControl1Change();
    close();
}



