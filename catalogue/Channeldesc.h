#pragma once

#include <QDialog>

class TForm1;

// The channel descriptions of one matrix.
class TForm7 : public QDialog
{
    Q_OBJECT
public:
    explicit TForm7(TForm1 *main);

private:
    TForm1 *m_main;
};
