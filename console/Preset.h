#pragma once

#include <QDialog>

class TForm1;

// The preset store dialog: a preset number and its description for the main window's list.
class TForm8 : public QDialog
{
    Q_OBJECT
public:
    explicit TForm8(TForm1 *main);

private:
    TForm1 *m_main;
};
