#pragma once

#include <QDialog>

namespace link { class DeviceLink; }

// The serial debug assistant: a terminal for one serial port. It borrows the main window's
// port while it is open.
class TForm2 : public QDialog
{
    Q_OBJECT
public:
    TForm2(link::DeviceLink *mainLink, QWidget *parent = nullptr);

private:
    link::DeviceLink *m_mainLink;
};
