#include "catalogue/Marixedit.h"

#include "console/Main.h"
#include "ui/FormLook.h"

TForm3::TForm3(TForm1 *main)
    : QDialog(main, ui::dialogFlags())
    , m_main(main)
{
    setWindowTitle(QString::fromUtf8("矩阵编辑"));
    resize(630, 397);
}
