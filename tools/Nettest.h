#pragma once

#include "ui/FormDialog.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class PanelBar;
class ReceiveArea;

namespace link {
class ClientSocket;
class DeviceLink;
} // namespace link

// The network debug assistant: a terminal for one TCP connection of its own, which a send
// opens; replies show one line per arrival, as text or hexadecimal. It waits with the main
// window's reply time-out.
class TForm5 : public ui::FormDialog
{
    Q_OBJECT
public:
    explicit TForm5(link::DeviceLink *mainLink, QWidget *parent = nullptr);

    void FormShow() override;
    void FormClose() override;
    void Button2Click(); // "发送指令": connect when not connected, wait, send
    void Button1Click(); // "清空接收区"
    bool Edit1KeyPress(QChar key); // true: the key is taken
    void ClientSocket1Connect();
    void ClientSocket1Disconnect();
    void ClientSocket1Read();
    void ClientSocket1Error(int &errorCode);

    QLabel *Label1;
    QLineEdit *Edit2; // address
    QLabel *Label2;
    QLineEdit *Edit3; // port
    QCheckBox *CheckBox1; // "十六进制显示"
    QPushButton *Button1;
    QPushButton *Button2;
    ReceiveArea *Memo1;
    QLineEdit *Edit1;
    PanelBar *StatusBar1;
    link::ClientSocket *ClientSocket1;

protected:
    void retranslateUi() override;

private:
    void closeConnection();

    link::DeviceLink *m_mainLink;
};
