#include "tools/Nettest.h"

#include "ui/FormLook.h"

TForm5::TForm5(link::DeviceLink *mainLink, QWidget *parent)
    : QDialog(parent, ui::dialogFlags())
    , m_mainLink(mainLink)
{
    setWindowTitle(QString::fromUtf8("网络调试助手"));
    resize(500, 400);
}
