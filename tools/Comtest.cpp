#include "tools/Comtest.h"

#include "ui/FormLook.h"

TForm2::TForm2(link::DeviceLink *mainLink, QWidget *parent)
    : QDialog(parent, ui::dialogFlags())
    , m_mainLink(mainLink)
{
    setWindowTitle(QString::fromUtf8("串口调试助手"));
    resize(500, 400);
}
