/*
 * A network debug window that holds one TCP client socket of its own, separate from the main link.
 * A send, from the button or from Enter in Edit1, copies the address and port fields into the
 * socket, opens it, processes events for the main link's reply time-out and then sends Edit1's
 * text as code page 936 bytes. The socket's signals drive the rest: connect and disconnect write
 * panel 3 of the status bar, and each read becomes its own line in the receive area, in
 * hexadecimal when the box is checked. Showing and closing the window both close the socket.
 */
#include "tools/Nettest.h"

#include "link/ClientSocket.h"
#include "link/DeviceLink.h"
#include "link/Wait.h"
#include "store/GbkText.h"
#include "tools/PanelBar.h"
#include "tools/ReceiveArea.h"
#include "ui/NumberText.h"
#include "ui/FormLook.h"
#include "ui/Handler.h"
#include "ui/Messages.h"
#include "ui/Text.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using ui::uiText;

TForm5::TForm5(link::DeviceLink *mainLink, QWidget *parent)
    : ui::FormDialog(parent), m_mainLink(mainLink)
{
    ui::setDialogFrame(this, 374, 262, 654, 482);

    Label1 = new QLabel(this);
    Label1->setGeometry(16, 11, 41, 13);
    Edit2 = new QLineEdit(QStringLiteral("192.168.1.22"), this);
    Edit2->setGeometry(16, 32, 117, 21);
    Label2 = new QLabel(this);
    Label2->setGeometry(16, 59, 41, 13);
    Edit3 = new QLineEdit(QStringLiteral("1108"), this);
    Edit3->setGeometry(16, 75, 49, 21);
    CheckBox1 = new QCheckBox(this);
    CheckBox1->setGeometry(16, 155, 101, 25);
    Button1 = new QPushButton(this);
    Button1->setGeometry(16, 230, 89, 27);
    Button2 = new QPushButton(this);
    Button2->setGeometry(16, 379, 89, 27);
    // OneLineEach puts every read on a line of its own, so replies stay apart even when none ends
    // with a line break.
    Memo1 = new ReceiveArea(ReceiveArea::Arrivals::OneLineEach, this);
    Memo1->setGeometry(144, 16, 489, 353);
    Edit1 = new QLineEdit(this);
    Edit1->setGeometry(144, 382, 489, 21);
    // Four panels numbered 0 to 3; only panel 3, the widest-reaching last one, is written here,
    // with the connection state.
    StatusBar1 = new PanelBar({50, 50, 250, 50}, this);
    retranslateUi();

    ClientSocket1 = new link::ClientSocket(this);
    // The trail's texts stay as they are, whatever the language shown.
    ClientSocket1->setTrailLabel(uiText("网络调试助手"));

    // Enter belongs to Edit1 alone; it must not press a default button.
    for (QPushButton *button : {Button1, Button2}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    setTabOrder(Button1, Memo1);
    setTabOrder(Memo1, Button2);
    setTabOrder(Button2, Edit1);
    setTabOrder(Edit1, Edit2);
    setTabOrder(Edit2, Edit3);
    setTabOrder(Edit3, CheckBox1);

    connect(Button1, &QPushButton::clicked, this, ui::handler(this, &TForm5::Button1Click));
    connect(Button2, &QPushButton::clicked, this, ui::handler(this, &TForm5::Button2Click));
    connect(ClientSocket1, &link::ClientSocket::OnConnect, this, ui::handler(this, &TForm5::ClientSocket1Connect));
    connect(ClientSocket1, &link::ClientSocket::OnDisconnect, this,
            ui::handler(this, &TForm5::ClientSocket1Disconnect));
    connect(ClientSocket1, &link::ClientSocket::OnRead, this, ui::handler(this, &TForm5::ClientSocket1Read));
    connect(ClientSocket1, &link::ClientSocket::OnError, this, ui::handler(this, &TForm5::ClientSocket1Error));
    // Enter in Edit1 is passed on as key 13, and Edit1KeyPress's true return marks the key as
    // taken.
    runOnEnter(Edit1, [this] { return Edit1KeyPress(QChar(13)); });
}

void TForm5::retranslateUi()
{
    setWindowTitle(tr("网络调试助手"));
    Label1->setText(tr("IP 地址"));
    Label2->setText(tr("端口号"));
    CheckBox1->setText(tr("十六进制显示"));
    Button1->setText(tr("清空接收区"));
    Button2->setText(tr("发送指令"));
    ui::fitCaptions({{Label1}, {Label2}, {CheckBox1}, {Button1}, {Button2}});
}

void TForm5::closeConnection()
{
    // An attempt still under way goes too: nothing of it may arrive after the window closed.
    if (ClientSocket1->Active())
        ClientSocket1->Close(); // a connection that was up shows "Offline" here
}

void TForm5::FormShow()
{
    // The window starts each showing without a connection, so the first send connects with
    // whatever address and port the fields then hold.
    closeConnection();
}

void TForm5::FormClose()
{
    closeConnection();
}

void TForm5::Button2Click()
{
    // Refused while connected when either differs from the connection's.
    ClientSocket1->setAddress(Edit2->text());
    ClientSocket1->setPort(ui::textToPortNumber(Edit3->text()));
    ClientSocket1->Open(); // nothing happens when connected
    // Events are processed here so that a connect begun by Open can finish, and OnConnect run,
    // before the send; the same wait is spent when already connected.
    link::pumpEvents(m_mainLink->CommTimeout());
    ClientSocket1->SendText(store::toGbk(Edit1->text())); // nothing when not connected or empty
}

void TForm5::Button1Click()
{
    Memo1->clearArea();
}

bool TForm5::Edit1KeyPress(QChar key)
{
    // Only Enter is taken; on an empty line it is still taken but sends nothing.
    if (key != QChar(13))
        return false;
    if (!Edit1->text().isEmpty())
        Button2Click();
    return true;
}

void TForm5::ClientSocket1Connect()
{
    // The state texts are literal English, not passed through tr(), unlike the window's captions.
    StatusBar1->setPanelText(3, QStringLiteral("Online"));
}

void TForm5::ClientSocket1Disconnect()
{
    StatusBar1->setPanelText(3, QStringLiteral("Offline"));
}

void TForm5::ClientSocket1Read()
{
    // The hexadecimal box is read at each arrival, so ticking it changes only what arrives
    // afterwards.
    Memo1->putData(ClientSocket1->ReceiveText(), CheckBox1->isChecked());
    link::wakeWaits();
}

// An error shows a message box and "Offline" in panel 3; the code is then set to 0 through the
// reference, for the socket that raised the signal.
void TForm5::ClientSocket1Error(int &errorCode)
{
    Messages::info(tr("网络连接失败！"), this);
    StatusBar1->setPanelText(3, QStringLiteral("Offline"));
    errorCode = 0;
}
