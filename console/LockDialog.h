#pragma once

#include "ui/FormDialog.h"

#include <QDateTime>

class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPushButton;

// The dialog of an output's lock (输出锁定): the reason, which may stay empty, and the end,
// eight hours ahead unless changed, at most seven days. It writes nothing itself.
class LockDialog : public ui::FormDialog
{
    Q_OBJECT
public:
    explicit LockDialog(QWidget *parent = nullptr);

    // What it shows: the output (its matrix, number and description), the reason and the
    // end offered (a lock renewed offers its own), the bounds counted from now.
    void offer(const QString &output, const QString &reason, const QDateTime &end, const QDateTime &now);
    QString reason() const;
    QDateTime end() const; // in UTC

    QLabel *Label1;          // the output
    QLabel *Label2;          // "原因"
    QLineEdit *Edit1;        // the reason
    QLabel *Label3;          // "截止时间"
    QDateTimeEdit *DateTimeEdit1;
    QLabel *Label4;          // the longest a lock holds
    QPushButton *Button1;    // "确定"
    QPushButton *Button2;    // "取消"

protected:
    void retranslateUi() override;
};
