#pragma once

// Shared by the login and user manager tests: a real application object whose event
// dispatch shows the errors handlers let through, and a settings store in a temporary folder.

#include "access/Login.h"
#include "tests/support/TempProgramFolder.h"
#include "ui/Application.h"
#include "ui/Messages.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

namespace accesstest {

// Must run before anything touches QSettings: the user's own settings stay untouched.
inline bool isolateSettings(const QTemporaryDir &dir)
{
    if (!dir.isValid())
        return false;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path()));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    const QString prefix = dir.path() + QLatin1Char('/');
    return QSettings().fileName().startsWith(prefix) && TForm6::settingsFileName().startsWith(prefix);
}

// Forgets every remembered login.
inline void clearSettings()
{
    {
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("sarvelon"));
        settings.clear();
        settings.sync();
    }
    QFile::remove(TForm6::settingsFileName());
}

// USERNAME of every stored user, in key order.
inline QStringList storedNames(const testsupport::TempProgramFolder &dir)
{
    QStringList names;
    for (const QStringList &row : dir.rows(QStringLiteral("RoleDB.db")))
        names << row.value(0);
    return names;
}

// The stored row of a user (USERNAME, PASSWORD, ROLE), empty when there is none.
inline QStringList storedUser(const testsupport::TempProgramFolder &dir, const QString &name)
{
    for (const QStringList &row : dir.rows(QStringLiteral("RoleDB.db")))
        if (row.value(0) == name)
            return row;
    return {};
}

// The role a login with that name and password hands over, or -1 when it is refused; what
// the login showed is left in the message records.
inline int logIn(const testsupport::TempProgramFolder &dir, const QString &name, const QString &password)
{
    TForm6 login(dir.appDirectory());
    int role = -1;
    QObject::connect(&login, &TForm6::loggedIn, [&role](int granted) { role = granted; });
    login.Edit1->setText(name);
    login.Edit2->setText(password);
    QTest::mouseClick(login.Button1, Qt::LeftButton);
    return role;
}

// A stored password as the console now keeps it: a yescrypt hash of crypt(3).
inline bool isHash(const QString &stored)
{
    return stored.startsWith(QLatin1String("$y$")) && stored.size() > 50;
}

} // namespace accesstest

#define ACCESS_TEST_MAIN(TestClass)                                                        \
    int main(int argc, char **argv)                                                        \
    {                                                                                      \
        SarvelonApplication app(argc, argv);                                               \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                           \
        TestClass tc;                                                                      \
        QTEST_SET_MAIN_SOURCE_PATH                                                         \
        return QTest::qExec(&tc, argc, argv);                                              \
    }
