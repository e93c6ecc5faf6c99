#pragma once

#include "ui/FormDialog.h"

#include <QByteArray>

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class PanelBar;
class ReceiveArea;

namespace link {
class DeviceLink;
class MSComm;
class PortLoan;
} // namespace link

// The serial debug assistant: a terminal for one serial port, with a link test, sending typed
// commands and showing the replies as text or hexadecimal. While it is open the main
// window's port is closed; closing it opens that port again when it had been open.
class TForm2 : public ui::FormDialog
{
    Q_OBJECT
public:
    explicit TForm2(link::DeviceLink *mainLink, QWidget *parent = nullptr);
    ~TForm2() override;

    void FormShow() override;
    void FormClose() override;
    void Button4Click(); // "打开串口": open the port and test the link
    void Button5Click(); // "发送指令"
    void Button1Click(); // "清空接收区"
    bool Edit1KeyPress(QChar key); // true: the key is taken
    void MSComm1Comm();
    // Waits, processing events, until the text (in hexadecimal when that is shown) has
    // arrived since the receive area was marked, or the time is up.
    bool WaitForText(const QByteArray &expected, int ms);

    QLabel *Label1;
    QComboBox *ComNum;
    QPushButton *Button4;
    QCheckBox *CheckBox1; // "自动清除"
    QCheckBox *CheckBox2; // "十六进制显示"
    QPushButton *Button1;
    QPushButton *Button5;
    ReceiveArea *Memo1;
    QLineEdit *Edit1;
    PanelBar *StatusBar1;
    link::MSComm *MSComm1;
    bool MainPortWasOpen = false;

    // The fixed wait after a send, whatever the reply time-out.
    static constexpr int SendWaitMs = 1000;

protected:
    void retranslateUi() override;

private:
    int selectedPortNumber() const;

    link::DeviceLink *m_mainLink;
    std::unique_ptr<link::PortLoan> m_mainPort; // while the window is open
};
