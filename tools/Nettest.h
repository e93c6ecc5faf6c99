#pragma once

#include <QDialog>

namespace link { class DeviceLink; }

// The network debug assistant: a terminal for one TCP connection. It waits with the main
// window's reply time-out.
class TForm5 : public QDialog
{
    Q_OBJECT
public:
    TForm5(link::DeviceLink *mainLink, QWidget *parent = nullptr);

private:
    link::DeviceLink *m_mainLink;
};
