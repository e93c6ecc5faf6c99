#include "console/Preset.h"

#include "console/Main.h"
#include "ui/FormLook.h"

TForm8::TForm8(TForm1 *main)
    : QDialog(main, ui::dialogFlags())
    , m_main(main)
{
    setWindowTitle(QString::fromUtf8("预置存储"));
    resize(300, 150);
}
