#pragma once

#include "ui/FormDialog.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TForm1;

// The preset store dialog: a preset number and its description for the main window's list.
// Confirmed, it holds both; the main window stores the scene under that number and writes
// the description once the matrix has stored it.
class TForm8 : public ui::FormDialog
{
    Q_OBJECT
public:
    explicit TForm8(TForm1 *main);

    void FormShow() override;
    void Button1Click(); // "确定"
    void Button2Click(); // "取消"

    // The preset number confirmed with "确定" at the last showing; 0 when none was.
    int chosenPreset() const { return m_chosen; }
    // The description confirmed with it.
    QString chosenDescription() const { return m_description; }

    QLabel *Label1;
    QComboBox *ComboBox1;
    QLabel *Label2;
    QLineEdit *Edit1;
    QPushButton *Button1;
    QPushButton *Button2;

protected:
    void retranslateUi() override;

private:
    TForm1 *m_main;
    int m_chosen = 0;
    QString m_description;
};
