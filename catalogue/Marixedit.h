#pragma once

#include "store/MatrixRecord.h"
#include "store/Table.h"
#include "ui/FormDialog.h"

class QCheckBox;
class QCloseEvent;
class QComboBox;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QShowEvent;
class TForm1;
class TForm7;

namespace link {
class ClientSocket;
class MSComm;
}

// The matrix editor: keeps the catalogue of matrices with their channel and preset rows, tests
// a matrix's connection, rebuilds the main window's tabs on its exit and opens the channel
// descriptions. One class over three files: the window (Marixedit.cpp), the catalogue
// operations (MarixeditRows.cpp) and the connection test (MarixeditTest.cpp).
class TForm3 : public ui::FormDialog
{
    Q_OBJECT
public:
    explicit TForm3(TForm1 *main);
    ~TForm3() override;

    // The channel description window it opens; the program entry hands it over.
    TForm7 *Form7 = nullptr;

    // ---- Marixedit.cpp: the window, the list, the modes, leaving.
    void FormCreate();
    void FormShow() override;
    void FormClose() override;
    void ListBox1Click();
    void RadioButton1Click();
    void RadioButton2Click();
    void RadioButton3Click();
    void Button5Click(); // channel descriptions
    void Button4Click(); // exit

    // ---- MarixeditRows.cpp: add, modify, delete.
    void BitBtn1Click(); // add
    void Button2Click(); // modify
    void BitBtn2Click(); // delete

    // ---- MarixeditTest.cpp: the connection test.
    void Button1Click();
    void MSComm1Comm();

    QLabel *Label1;
    QListWidget *ListBox1;
    QLabel *Label2;
    QComboBox *ComboBox1; // series
    QLabel *Label3;
    QLineEdit *Edit1;     // identifier
    QLabel *Label5;
    QLineEdit *Edit2;     // inputs
    QLabel *Label6;
    QLineEdit *Edit3;     // outputs
    QCheckBox *CheckBox1; // audio
    QGroupBox *GroupBox1;
    QRadioButton *RadioButton1, *RadioButton2, *RadioButton3;
    QGroupBox *GroupBox2, *GroupBox3;
    QLabel *Label10;
    QComboBox *ComboBox3; // serial port
    QLabel *Label11;
    QLineEdit *Edit4;     // IP
    QLabel *Label12;
    QLineEdit *Edit6;     // port
    QLabel *Label13;
    QLineEdit *Edit5;     // mask
    QPushButton *Button1, *Button2, *BitBtn1, *BitBtn2, *Button5, *Button4;

    // The connection test's own port, client and receive buffer.
    link::MSComm *MSComm1;
    link::ClientSocket *ClientSocket1;
    QPlainTextEdit *Memo2;

    store::Table Table1; // MatrixDB.DB, open while the window is shown
    store::Table Table2; // ChannelDescDB.DB
    store::Table Table3; // ScreenDescDB

protected:
    void retranslateUi() override;

private:
    // Marixedit.cpp
    void buildControls();
    void showPortFields(bool serial, bool network);
    int selectedRow() const;

    // MarixeditRows.cpp
    bool validate();
    store::MatrixRecord settingsFromFields() const;

    // MarixeditTest.cpp
    void serialTest();
    void networkTest();

    TForm1 *m_main;
};
