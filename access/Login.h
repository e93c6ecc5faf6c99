#pragma once

#include "access/Roles.h"
#include "store/Table.h"
#include "ui/FormDialog.h"

#include <QString>

class QCheckBox;
class QCloseEvent;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;

// The login window: checks a name and password against RoleDB.db, remembers the last
// successful login in the per-user settings and hands the user's role to the main window.
class TForm6 : public ui::FormDialog
{
    Q_OBJECT

public:
    // appDirectory: the program's folder with its trailing "/"; the tables are in
    // appDirectory + "KorvathDB". The window is shown at once.
    explicit TForm6(const QString &appDirectory, QWidget *parent = nullptr);
    ~TForm6() override;

    // Role granted by the last successful login: 0 (administrator) for a stored ROLE of 0,
    // 1 (operator) for any other, and until a login succeeds.
    int UserRole() const { return m_userRole; }
    // Who logged in last; "" until somebody has.
    QString userName() const { return m_userName; }

    // The settings store of the remembered login: organisation "sarvelon", group "user".
    static QString settingsFileName();

    QLabel *Label1;
    QLineEdit *Edit1;
    QLabel *Label2;
    QLineEdit *Edit2;
    QCheckBox *CheckBox1;
    QPushButton *Button1;
    QPushButton *Button2;
    QLabel *Label3; // "无法连接数据库!" while the tables cannot be reached; hidden otherwise
    store::Table Table1;

    // Says (or stops saying) that the tables cannot be reached: from the start, when the
    // engine configuration or its server failed, and after each attempt.
    void setTablesUnreachable(bool unreachable);

    void FormCreate();
    void Button1Click();
    // A character typed in Edit2; returns true when it was taken (Enter runs the login).
    bool Edit2KeyPress(QChar key);
    void Button2Click();
    void FormClose() override;

protected:
    void retranslateUi() override;

signals:
    void loggedIn(int role);
    void terminateRequested();

private:
    void replaceByHash(const QString &name);
    void rememberLogin();
    void endProgram();

    QString m_appDirectory;
    QString m_userName; // who logged in, "" until somebody has
    int m_userRole = access::OperatorRole;
    bool m_ending = false;
};
