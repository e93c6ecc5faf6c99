#pragma once

#include "store/Table.h"
#include "ui/FormDialog.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QShowEvent;
class QTableWidget;
class TForm1;

// The channel descriptions of one matrix: its channel rows in table order, the writing of one
// row's description at a time, and all of them to and from a spreadsheet file. The matrix
// editor names the matrix in Label2.
class TForm7 : public ui::FormDialog
{
    Q_OBJECT
public:
    explicit TForm7(TForm1 *main);
    ~TForm7() override;

    void FormCreate();
    void FormShow() override;
    void DBGrid1CellClick(int row, int column);
    void Button1Click(); // write the description
    void Button2Click(); // leave
    void Button3Click(); // "导入": descriptions from a spreadsheet file
    void Button4Click(); // "导出": descriptions to a spreadsheet file

    QLabel *Label1;
    QLabel *Label2; // the matrix's Name
    QTableWidget *DBGrid1;
    QLabel *Label3;
    QLineEdit *Edit1;
    QPushButton *Button1, *Button2;
    QPushButton *Button3, *Button4; // "导入", "导出"

    store::Table Table1; // ChannelDescDB.DB, filtered to the matrix, open from a showing to "退   出"

protected:
    void retranslateUi() override;

private:
    // Shows the rows of the handle, the current row selected.
    void fillGrid();
    void DBGrid1RowChanged(int row);

    TForm1 *m_main;
    QString m_folder; // where the last file was read or written
};
