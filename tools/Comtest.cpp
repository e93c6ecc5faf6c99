#include "tools/Comtest.h"

#include "core/Commands.h"
#include "core/PlatformError.h"
#include "link/DeviceLink.h"
#include "link/MSComm.h"
#include "link/SerialOpen.h"
#include "link/Wait.h"
#include "store/GbkText.h"
#include "tools/PanelBar.h"
#include "tools/ReceiveArea.h"
#include "ui/FormLook.h"
#include "ui/Handler.h"
#include "ui/Messages.h"
#include "ui/Text.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using ui::uiText;

namespace {
QString linkFailedText() { return TForm2::tr("矩阵连接失败!"); }
} // namespace

TForm2::TForm2(link::DeviceLink *mainLink, QWidget *parent)
    : ui::FormDialog(parent), m_mainLink(mainLink)
{
    ui::setDialogFrame(this, 534, 20, 584, 429);

    Label1 = new QLabel(this);
    Label1->setGeometry(16, 11, 49, 13);
    ComNum = new QComboBox(this);
    ComNum->setEditable(true);
    ComNum->setInsertPolicy(QComboBox::NoInsert);
    for (int n = 1; n <= 8; ++n)
        ComNum->addItem(QStringLiteral("COM%1").arg(n));
    ComNum->setCurrentIndex(0);
    ComNum->setGeometry(16, 32, 121, 21);
    Button4 = new QPushButton(this);
    Button4->setGeometry(16, 64, 121, 25);
    CheckBox1 = new QCheckBox(this);
    CheckBox1->setGeometry(26, 112, 89, 25);
    CheckBox2 = new QCheckBox(this);
    CheckBox2->setGeometry(25, 139, 106, 25);
    Button1 = new QPushButton(this);
    Button1->setGeometry(16, 293, 81, 28);
    Button5 = new QPushButton(this);
    Button5->setGeometry(16, 336, 81, 25);
    Memo1 = new ReceiveArea(ReceiveArea::Arrivals::Joined, this);
    Memo1->setGeometry(152, 16, 417, 313);
    Edit1 = new QLineEdit(this);
    Edit1->setGeometry(152, 342, 417, 21);
    StatusBar1 = new PanelBar({50, 50, 300, 50}, this);
    retranslateUi();

    MSComm1 = new link::MSComm(this);
    // The trail's texts stay as they are, whatever the language shown.
    MSComm1->setTrailLabel(uiText("串口调试助手"));

    // Enter belongs to Edit1 alone; it must not press a default button.
    for (QPushButton *button : {Button4, Button1, Button5}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    setTabOrder(ComNum, Button1);
    setTabOrder(Button1, Memo1);
    setTabOrder(Memo1, Edit1);
    setTabOrder(Edit1, CheckBox1);
    setTabOrder(CheckBox1, CheckBox2);
    setTabOrder(CheckBox2, Button4);
    setTabOrder(Button4, Button5);

    connect(Button4, &QPushButton::clicked, this, ui::handler(this, &TForm2::Button4Click));
    connect(Button5, &QPushButton::clicked, this, ui::handler(this, &TForm2::Button5Click));
    connect(Button1, &QPushButton::clicked, this, ui::handler(this, &TForm2::Button1Click));
    connect(MSComm1, &link::MSComm::OnComm, this, ui::handler(this, &TForm2::MSComm1Comm));
    runOnEnter(Edit1, [this] { return Edit1KeyPress(QChar(13)); });
}

TForm2::~TForm2() = default;

void TForm2::retranslateUi()
{
    setWindowTitle(tr("串口调试助手"));
    Label1->setText(tr("串口号"));
    Button4->setText(tr("打开串口"));
    CheckBox1->setText(tr("自动清除"));
    CheckBox2->setText(tr("十六进制显示"));
    Button1->setText(tr("清空接收区"));
    Button5->setText(tr("发送指令"));
    ui::fitCaptions({{Label1}, {Button4}, {CheckBox1}, {CheckBox2}, {Button1}, {Button5}});
}

void TForm2::FormShow()
{
    Memo1->clearArea();
    Edit1->clear();
    StatusBar1->setPanelText(3, QStringLiteral(" "));
    Button4->setText(tr("打开串口"));

    m_mainPort.reset(); // a loan not given back (a hide without close) ends here
    m_mainPort = std::make_unique<link::PortLoan>(m_mainLink);
    MainPortWasOpen = m_mainPort->wasOpen();
}

void TForm2::FormClose()
{
    if (MSComm1->PortOpen())
        MSComm1->setPortOpen(false);
    // Given back once: a failure to reopen is shown and not tried again.
    if (const std::unique_ptr<link::PortLoan> loan = std::move(m_mainPort))
        loan->giveBack();
}

int TForm2::selectedPortNumber() const
{
    // The entry the text names, COM1 first; a text that names none gives 0.
    return ComNum->findText(ComNum->currentText(), Qt::MatchFixedString) + 1;
}

void TForm2::Button4Click()
{
    bool linked = false;
    try {
        // The port is found where the main window finds its own.
        MSComm1->setAppDirectory(m_mainLink->MSComm1()->appDirectory());
        // Only what arrives after this test's own query answers it: an "I" left in the area
        // by earlier traffic is no sign of the device now. The area is not emptied.
        Memo1->markArrivals();
        // Over an open port the whole sequence runs again on the same component.
        link::openSerialSequence(MSComm1, selectedPortNumber(), QByteArray(core::StatusQuery));
        linked = WaitForText(QByteArray(core::IdentifyQuery), m_mainLink->CommTimeout());
    } catch (const PlatformError &) {
        linked = false;
    }
    Memo1->endMark();
    if (linked) {
        StatusBar1->setPanelText(3, tr("矩阵连接正常!"));
        return;
    }
    Messages::plain(linkFailedText(), this);
    StatusBar1->setPanelText(3, linkFailedText());
}

bool TForm2::WaitForText(const QByteArray &expected, int ms)
{
    const QString wanted = CheckBox2->isChecked() ? TextToHex(expected) : store::fromGbk(expected);
    return link::waitUntil(ms, [&] { return Memo1->arrivedSinceMark(wanted); });
}

void TForm2::Button5Click()
{
    if (!MSComm1->PortOpen()) {
        Messages::error(linkFailedText(), this);
        return;
    }
    if (Edit1->text().isEmpty())
        return;
    if (CheckBox1->isChecked())
        Memo1->clearArea();
    MSComm1->setOutput(store::toGbk(Edit1->text()));
    link::pumpEvents(SendWaitMs);
    StatusBar1->setPanelText(2, Memo1->isEmpty() ? tr("通信超时") : QString());
}

void TForm2::Button1Click()
{
    Memo1->clearArea();
}

bool TForm2::Edit1KeyPress(QChar key)
{
    if (key != QChar(13))
        return false;
    if (!Edit1->text().isEmpty())
        Button5Click();
    return true;
}

void TForm2::MSComm1Comm()
{
    if (MSComm1->CommEvent() != link::MSComm::comEvReceive || MSComm1->InBufferCount() == 0)
        return;
    Memo1->putData(MSComm1->Input(), CheckBox2->isChecked());
    link::wakeWaits();
}
