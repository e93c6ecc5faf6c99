// The matrix editor's connection test: on the field texts as they stand, over the editor's own
// serial port and TCP client, borrowing the main window's serial port for a serial test.

#include "catalogue/Marixedit.h"

#include "console/Main.h"
#include "core/Commands.h"
#include "core/PlatformError.h"
#include "link/ClientSocket.h"
#include "link/MSComm.h"
#include "link/SerialOpen.h"
#include "link/Wait.h"
#include "store/GbkText.h"
#include "ui/NumberText.h"
#include "ui/Messages.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextCursor>

void TForm3::MSComm1Comm()
{
    if (MSComm1->CommEvent() != link::MSComm::comEvReceive || MSComm1->InBufferCount() < 1)
        return;
    Memo2->moveCursor(QTextCursor::End);
    Memo2->insertPlainText(store::fromGbk(MSComm1->Input()));
    link::wakeWaits();
}

void TForm3::Button1Click()
{
    Memo2->clear();
    if (selectedRow() < 0)
        return;
    // The trail names the matrix being tested, as the field reads.
    MSComm1->setTrailLabel(Edit1->text());
    ClientSocket1->setTrailLabel(Edit1->text());
    if (RadioButton1->isChecked())
        serialTest();
    else if (RadioButton2->isChecked())
        networkTest();
}

void TForm3::serialTest()
{
    // The main window's port is closed from here on; both may be the same port.
    link::PortLoan mainPort(m_main->Link);
    bool passed = false;
    try {
        link::openSerialSequence(MSComm1, ComboBox3->currentIndex() + 1, QByteArray(core::StatusQuery));
        if (link::waitUntil(m_main->CommTimeout(), [this] { return Memo2->toPlainText().contains(QLatin1Char('I')); })) {
            Messages::info(tr("矩阵连接正常!"), this);
            passed = true;
        } else {
            Messages::plain(tr("矩阵连接失败!"), this);
        }
    } catch (const PlatformError &) {
        Messages::info(tr("矩阵连接失败!"), this);
    }
    if (!passed) {
        // After a failed test neither closing nor giving back may raise anything more.
        try {
            MSComm1->setPortOpen(false);
        } catch (const PlatformError &) {
        }
        return; // the loan gives the main window's port back silently
    }
    MSComm1->setPortOpen(false);
    mainPort.giveBack();
}

void TForm3::networkTest()
{
    const int port = ui::textToInteger(Edit6->text()); // before any connection attempt
    ClientSocket1->setAddress(Edit4->text());
    ClientSocket1->setPort(port);
    ClientSocket1->setActive(true);
    // The whole time is waited, also when the connection comes at once.
    link::pumpEvents(m_main->CommTimeout());
    if (ClientSocket1->Connected()) {
        Messages::info(tr("网口测试连接OK!"), this);
        ClientSocket1->setActive(false);
        return;
    }
    // An attempt still under way would otherwise connect after the test has failed.
    ClientSocket1->setActive(false);
    Messages::info(tr("网口连接失败！"), this);
}
