#pragma once

#include <QDialog>

class TForm1;

// The matrix editor: keeps the catalogue of matrices. It rebuilds the main window's tabs on
// its exit and opens the channel descriptions.
class TForm3 : public QDialog
{
    Q_OBJECT
public:
    explicit TForm3(TForm1 *main);

    // The channel description window it opens; the program entry hands it over.
    QDialog *Form7 = nullptr;

private:
    TForm1 *m_main;
};
