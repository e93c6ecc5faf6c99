#include "catalogue/Channeldesc.h"

#include "console/Main.h"
#include "ui/FormLook.h"

TForm7::TForm7(TForm1 *main)
    : QDialog(main, ui::dialogFlags())
    , m_main(main)
{
    setWindowTitle(QString::fromUtf8("通道描述"));
    resize(486, 383);
}
