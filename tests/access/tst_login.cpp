/*
 * Tests the login window TForm6 against a temporary program folder. Before each test, remembered
 * logins and message records are cleared and a fresh folder is written with the delivered tables.
 * Each test drives the boxes and buttons with simulated input, then checks the role sent by
 * loggedIn, the messages recorded, the settings file and the stored user rows. Some tests open the
 * user table directly through SQLite to hold its write lock or store odd ROLE values, and two also
 * run against a PostgreSQL server.
 */
#include "AccessTest.h"

#include "access/Login.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QTimer>

#include <optional>

#include <sqlite3.h>
#include <sys/stat.h>

using testsupport::Engine;
using testsupport::TempProgramFolder;

// Lets Engine be a QFETCH column in usersOfAnotherPosition_data.
Q_DECLARE_METATYPE(testsupport::Engine)

class TestLogin : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void firstStart();
    void layout_data();
    void layout();
    void rememberedAcrossStarts_data();
    void rememberedAcrossStarts();
    void failedAttempt_data();
    void failedAttempt();
    void plainPasswordReplacedByHash();
    void hashNotStoredLoginGoesOn();
    void roleGranted_data();
    void roleGranted();
    void enterOnlyInPasswordBox();
    void endsProgram_data();
    void endsProgram();
    void missingUserTable();
    void usersOfAnotherPosition_data();
    void usersOfAnotherPosition();
    void tablesUnreachable();

private:
    // Holds the settings for the whole run; isolateSettings points QSettings here, so the folder
    // must outlive every test.
    QTemporaryDir m_settingsDir;
    // Replaced in each init, so no test sees users or files another test left.
    std::unique_ptr<TempProgramFolder> m_dir;
};

void TestLogin::initTestCase()
{
    // Runs first, before any window reads QSettings.
    QVERIFY(accesstest::isolateSettings(m_settingsDir));
    // The tests read what the window showed back from Messages::records().
    Messages::setTestMode(true);
    // Only the window's own request may end the event loop.
    QGuiApplication::setQuitOnLastWindowClosed(false);
}

void TestLogin::init()
{
    // Without this, a login remembered by an earlier test would fill the boxes of the next window.
    accesstest::clearSettings();
    Messages::clearRecords();
    m_dir = std::make_unique<TempProgramFolder>();
    QVERIFY(m_dir->isValid());
    // The delivered users include admin/admin with role 0 and oper/1234 with role 1, which the
    // tests log in with.
    m_dir->writeDelivered();
}

void TestLogin::firstStart()
{
    TForm6 form(m_dir->appDirectory());
    QVERIFY(form.isVisible());
    QCOMPARE(form.windowTitle(), QStringLiteral("登录"));
    QVERIFY(form.Edit1->text().isEmpty());
    QVERIFY(form.Edit2->text().isEmpty());
    QVERIFY(!form.CheckBox1->isChecked());
    QCOMPARE(form.UserRole(), 1); // an operator's rights until a login grants more
    // Looking for a remembered login writes nothing.
    QVERIFY(!QFileInfo::exists(TForm6::settingsFileName()));
    QVERIFY(Messages::records().isEmpty());
}

void TestLogin::layout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("place");
    QTest::addColumn<QString>("text");
    QTest::newRow("Label1") << "Label1" << QRect(32, 30, 49, 13) << "用户名";
    QTest::newRow("Edit1") << "Edit1" << QRect(32, 51, 145, 21) << "";
    QTest::newRow("Label2") << "Label2" << QRect(32, 79, 33, 13) << "密码";
    QTest::newRow("Edit2") << "Edit2" << QRect(32, 100, 145, 21) << "";
    QTest::newRow("CheckBox1") << "CheckBox1" << QRect(32, 136, 145, 25) << "记住用户名和密码";
    QTest::newRow("Button1") << "Button1" << QRect(31, 171, 65, 25) << "登录";
    QTest::newRow("Button2") << "Button2" << QRect(113, 171, 65, 25) << "取消";
}

void TestLogin::layout()
{
    QFETCH(QString, name);
    QFETCH(QRect, place);
    QFETCH(QString, text);
    TForm6 form(m_dir->appDirectory());
    auto *widget = form.findChild<QWidget *>(name);
    QVERIFY(widget);
    QCOMPARE(widget->geometry(), place);
    // The edit boxes have no fixed text, so their rows check only the geometry.
    if (!text.isEmpty())
        QCOMPARE(widget->property("text").toString(), text);

    // Shared checks, once: window frame, masked password, tab order.
    if (name != QLatin1String("Edit2"))
        return;
    // Only a close box: neither minimize nor maximize.
    const Qt::WindowFlags flags = form.windowFlags();
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QCOMPARE(form.Edit2->echoMode(), QLineEdit::Password);
    QCOMPARE(form.Edit2->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, form.Edit2),
             int('*'));
    // 32767 is QLineEdit's default limit, so no shorter limit has been set on either box.
    QVERIFY(form.Edit1->maxLength() >= 32767);
    QVERIFY(form.Edit2->maxLength() >= 32767);
    // The chain is followed from Edit1, skipping widgets outside the list; after the fifth it must
    // come back to Edit1, so Tab cycles in exactly this order.
    const QList<QWidget *> order{form.Edit1, form.Edit2, form.Button1, form.Button2, form.CheckBox1};
    QWidget *w = form.Edit1;
    for (QWidget *expected : order) {
        QCOMPARE(w, expected);
        do
            w = w->nextInFocusChain();
        while (!order.contains(w));
    }
    QCOMPARE(w, form.Edit1);
}

void TestLogin::rememberedAcrossStarts_data()
{
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("role");
    // Role 0 is the administrator's and 1 the operator's; the unticked row still checks that the
    // name is saved.
    QTest::newRow("unticked, administrator") << false << "admin" << "admin" << 0;
    QTest::newRow("ticked, administrator") << true << "admin" << "admin" << 0;
    QTest::newRow("ticked, operator") << true << "oper" << "1234" << 1;
}

void TestLogin::rememberedAcrossStarts()
{
    QFETCH(bool, ticked);
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(int, role);

    {
        TForm6 first(m_dir->appDirectory());
        QSignalSpy loggedIn(&first, &TForm6::loggedIn);
        QSignalSpy terminate(&first, &TForm6::terminateRequested);
        // Typed key by key, as a user would, rather than set as text.
        QTest::keyClicks(first.Edit1, name);
        QTest::keyClicks(first.Edit2, password);
        if (ticked)
            QTest::mouseClick(first.CheckBox1, Qt::LeftButton);
        QCOMPARE(first.CheckBox1->isChecked(), ticked);
        QTest::mouseClick(first.Button1, Qt::LeftButton);

        QCOMPARE(Messages::records().size(), 0);
        QCOMPARE(loggedIn.size(), 1);
        QCOMPARE(loggedIn.at(0).at(0).toInt(), role);
        QCOMPARE(first.UserRole(), role);
        // A successful login hides the window and does not end the program.
        QVERIFY(first.isHidden());
        QCOMPARE(terminate.size(), 0);
    }

    // The password is kept only when the box was ticked.
    const QString file = TForm6::settingsFileName();
    QCOMPARE(file, m_settingsDir.path() + QStringLiteral("/sarvelon.conf")); // ~/.config/sarvelon.conf
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(file).constData(), &st), 0);
    // Only the owner may read or write the file, since it can hold a password as typed.
    QCOMPARE(st.st_mode & 07777, mode_t(0600));
    const auto rawSettings = [&] {
        QSettings raw(file, QSettings::IniFormat);
        raw.beginGroup(QStringLiteral("user"));
        QStringList values;
        for (const char *key : {"USER_NAME", "PWD", "SAVE_FLAG"})
            values << (raw.contains(QLatin1String(key)) ? raw.value(QLatin1String(key)).toString() : QStringLiteral("<none>"));
        return values;
    };
    QCOMPARE(rawSettings(), (QStringList{name, ticked ? password : QStringLiteral("<none>"), ticked ? QStringLiteral("1") : QStringLiteral("0")}));

    TForm6 second(m_dir->appDirectory());
    QCOMPARE(second.CheckBox1->isChecked(), ticked);
    QCOMPARE(second.Edit1->text(), ticked ? name : QString());
    QCOMPARE(second.Edit2->text(), ticked ? password : QString());
    if (!ticked)
        return;
    QSignalSpy loggedIn(&second, &TForm6::loggedIn);
    // Return in the password box logs in with the remembered name and password.
    QTest::keyClick(second.Edit2, Qt::Key_Return);
    QCOMPARE(loggedIn.size(), 1);
    QCOMPARE(loggedIn.at(0).at(0).toInt(), role);

    // Unticked at a later login, the remembered password goes.
    TForm6 third(m_dir->appDirectory());
    // The second login saved the box as ticked.
    QVERIFY(third.CheckBox1->isChecked());
    QTest::mouseClick(third.CheckBox1, Qt::LeftButton);
    QTest::keyClick(third.Edit2, Qt::Key_Return);
    QCOMPARE(rawSettings(), (QStringList{name, QStringLiteral("<none>"), QStringLiteral("0")}));
}

void TestLogin::failedAttempt_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::newRow("unknown name") << "nobody" << "admin" << "用户名错误！" << "Edit1";
    QTest::newRow("empty name") << "" << "admin" << "用户名错误！" << "Edit1";
    // The table holds a row without name or password: an empty name still never logs in.
    QTest::newRow("empty name and password") << "" << "" << "用户名错误！" << "Edit1";
    // The table holds "abcdefghij"; an eleven-character name must not be cut down to match it.
    QTest::newRow("name past the key width") << "abcdefghijk" << "pw" << "用户名错误！" << "Edit1";
    QTest::newRow("wrong password") << "admin" << "nimda" << "密码错误！" << "Edit2";
    QTest::newRow("empty password") << "oper" << "" << "密码错误！" << "Edit2";
    QTest::newRow("password in other case") << "admin" << "ADMIN" << "密码错误！" << "Edit2";
    // A password longer than an operator can set never matches, even when it is stored.
    QTest::newRow("password past 8") << "long8" << "12345678x" << "密码错误！" << "Edit2";
    QTest::newRow("password cut to 8") << "long8" << "12345678" << "密码错误！" << "Edit2";
    // A user without a password never logs in, with an empty password or any other.
    QTest::newRow("no password stored, none typed") << "nopw" << "" << "密码错误！" << "Edit2";
    QTest::newRow("no password stored, one typed") << "nopw" << "x" << "密码错误！" << "Edit2";
    QTest::newRow("empty password stored, none typed") << "emptypw" << "" << "密码错误！" << "Edit2";
}

void TestLogin::failedAttempt()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    m_dir->addUser(QStringLiteral("abcdefghij"), QStringLiteral("pw"), 0);
    m_dir->addUser(QStringLiteral("long8"), QStringLiteral("12345678x"), 0);
    m_dir->addUser(QString(), QString(), 0);
    m_dir->addUser(QStringLiteral("nopw"), QString(), 0);
    // Inserted by SQL, so the stored password is exactly the empty text.
    m_dir->execSql(QStringLiteral("RoleDB.db"), QStringLiteral("INSERT INTO RoleDB VALUES ('emptypw', '', 0)"));
    // Taken before the attempt, so that a failed attempt is shown to change no row.
    const QVector<QStringList> users = m_dir->rows(QStringLiteral("RoleDB.db"));

    TForm6 form(m_dir->appDirectory());
    QSignalSpy loggedIn(&form, &TForm6::loggedIn);
    form.Edit1->setText(name);
    form.Edit2->setText(password);
    // Ticked, so that the absent settings file shows a failed attempt saves nothing even when
    // asked to.
    form.CheckBox1->setChecked(true);
    QTest::mouseClick(form.Button1, Qt::LeftButton);

    const QList<Messages::Record> records = Messages::records();
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.at(0).kind, Messages::Kind::Box);
    QCOMPARE(records.at(0).text, message);
    QCOMPARE(records.at(0).caption, QStringLiteral("错误提示"));
    // Focus goes to the box that was wrong: the name box for an unknown name, the password box for
    // a wrong password.
    QCOMPARE(form.focusWidget()->objectName(), focus);
    QCOMPARE(loggedIn.size(), 0);
    QVERIFY(form.isVisible());
    QCOMPARE(form.Edit1->text(), name);
    QCOMPARE(form.Edit2->text(), password);
    QVERIFY(!QFileInfo::exists(TForm6::settingsFileName()));
    QCOMPARE(m_dir->rows(QStringLiteral("RoleDB.db")), users);

    // The attempt closed its table: another attempt can follow.
    form.Edit1->setText(QStringLiteral("oper"));
    form.Edit2->setText(QStringLiteral("1234"));
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    QCOMPARE(loggedIn.size(), 1);
    QCOMPARE(form.UserRole(), 1);
}

// A password stored as typed (by an older console) logs in once more, and that login replaces
// it by its hash; from then on the hash logs in, and nothing is stored as typed.
void TestLogin::plainPasswordReplacedByHash()
{
    // A password with non-ASCII characters, stored as typed.
    m_dir->addUser(QStringLiteral("old"), QStringLiteral("密码ab"), 1);
    QCOMPARE(accesstest::storedUser(*m_dir, QStringLiteral("old")).value(1), QStringLiteral("密码ab"));
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(accesstest::logIn(*m_dir, QStringLiteral("old"), QStringLiteral("密码ab")), 1);
    // Printed only; no duration is checked.
    qInfo("a login that stores the hash took %lld ms (window included)", clock.elapsed());
    const QString hash = accesstest::storedUser(*m_dir, QStringLiteral("old")).value(1);
    QVERIFY2(accesstest::isHash(hash), qPrintable(hash));

    clock.restart();
    QCOMPARE(accesstest::logIn(*m_dir, QStringLiteral("old"), QStringLiteral("密码ab")), 1);
    qInfo("a login against a stored hash took %lld ms (window included)", clock.elapsed());
    // The second login does not hash again: the stored value is the one the first login wrote.
    QCOMPARE(accesstest::storedUser(*m_dir, QStringLiteral("old")).value(1), hash); // stored once
    QVERIFY(Messages::records().isEmpty());
    QCOMPARE(accesstest::logIn(*m_dir, QStringLiteral("old"), QStringLiteral("密码a")), -1);
    QCOMPARE(accesstest::logIn(*m_dir, QStringLiteral("old"), hash), -1); // the hash is no password
    QCOMPARE(Messages::texts(), (QStringList{QStringLiteral("密码错误！"), QStringLiteral("密码错误！")}));

    // The delivered users are stored hashed.
    for (const QString &user : {QStringLiteral("admin"), QStringLiteral("oper")})
        QVERIFY(accesstest::isHash(accesstest::storedUser(*m_dir, user).value(1)));
}

// A user table that cannot take the hash (another program is writing it) keeps the password
// as typed; the login goes on without a message.
void TestLogin::hashNotStoredLoginGoesOn()
{
    m_dir->addUser(QStringLiteral("old"), QStringLiteral("pw"), 0);
    // A connection of the test's own, outside the store, to hold the file's write lock.
    sqlite3 *db = nullptr;
    QCOMPARE(sqlite3_open_v2(QFile::encodeName(m_dir->databaseFolder() + QStringLiteral("/RoleDB.db")).constData(), &db,
                             SQLITE_OPEN_READWRITE, nullptr),
             SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once; readers still get in, so the login can check
    // the password but cannot write the hash. The DELETE is never committed.
    QCOMPARE(sqlite3_exec(db, "BEGIN IMMEDIATE; DELETE FROM RoleDB WHERE USERNAME = 'admin'", nullptr, nullptr, nullptr), SQLITE_OK);
    const int role = accesstest::logIn(*m_dir, QStringLiteral("old"), QStringLiteral("pw"));
    // Rolled back after the login, so admin stays and the lock is given up before the next login.
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    // Role 0, as addUser stored it.
    QCOMPARE(role, 0);
    QVERIFY(Messages::records().isEmpty());
    QCOMPARE(accesstest::storedUser(*m_dir, QStringLiteral("old")).value(1), QStringLiteral("pw"));
    // The next login stores it.
    QCOMPARE(accesstest::logIn(*m_dir, QStringLiteral("old"), QStringLiteral("pw")), 0);
    QVERIFY(accesstest::isHash(accesstest::storedUser(*m_dir, QStringLiteral("old")).value(1)));
}

// Only a stored ROLE of 0 grants the administrator's rights; any other content, an empty
// field or one the field cannot hold included, logs in as an operator.
void TestLogin::roleGranted_data()
{
    QTest::addColumn<QString>("stored"); // as SQL
    QTest::addColumn<int>("role");
    QTest::newRow("0") << "0" << 0;
    QTest::newRow("1") << "1" << 1;
    QTest::newRow("empty") << "NULL" << 1;
    QTest::newRow("2") << "2" << 1;
    QTest::newRow("-1") << "-1" << 1;
    QTest::newRow("int16 max") << "32767" << 1;
    QTest::newRow("65536, 0 in 16 bits") << "65536" << 1;
    QTest::newRow("2^32, 0 in 32 bits") << "4294967296" << 1;
    QTest::newRow("text") << "'abc'" << 1;
    QTest::newRow("empty text") << "''" << 1;
}

void TestLogin::roleGranted()
{
    QFETCH(QString, stored);
    QFETCH(int, role);
    m_dir->addUser(QStringLiteral("someone"), QStringLiteral("pw"), 0);
    sqlite3 *db = nullptr;
    QCOMPARE(sqlite3_open_v2(QFile::encodeName(m_dir->databaseFolder() + QStringLiteral("/RoleDB.db")).constData(), &db,
                             SQLITE_OPEN_READWRITE, nullptr),
             SQLITE_OK);
    // stored is spliced in as SQL, so NULL is a null, 'abc' a text and 4294967296 an integer wider
    // than 32 bits.
    const QByteArray sql = "UPDATE RoleDB SET ROLE = " + stored.toUtf8() + " WHERE USERNAME = 'someone'";
    const int rc = sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
    // Checked after the close, so the connection is closed even when the update failed.
    QCOMPARE(rc, SQLITE_OK);

    TForm6 form(m_dir->appDirectory());
    QSignalSpy loggedIn(&form, &TForm6::loggedIn);
    form.Edit1->setText(QStringLiteral("someone"));
    form.Edit2->setText(QStringLiteral("pw"));
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    QVERIFY(Messages::records().isEmpty());
    QCOMPARE(loggedIn.size(), 1);
    QCOMPARE(loggedIn.at(0).at(0).toInt(), role);
    QCOMPARE(form.UserRole(), role);
}

void TestLogin::enterOnlyInPasswordBox()
{
    TForm6 form(m_dir->appDirectory());
    QSignalSpy loggedIn(&form, &TForm6::loggedIn);
    form.Edit1->setText(QStringLiteral("admin"));
    form.Edit2->setText(QStringLiteral("admin"));
    // Return and keypad Enter in the name box must not log in.
    QTest::keyClick(form.Edit1, Qt::Key_Return);
    QTest::keyClick(form.Edit1, Qt::Key_Enter);
    // The password box still takes typing, so "admin" becomes "admina" before the Backspace.
    QTest::keyClick(form.Edit2, Qt::Key_A);
    QCOMPARE(loggedIn.size(), 0);
    QCOMPARE(form.Edit2->text(), QStringLiteral("admina"));
    QTest::keyClick(form.Edit2, Qt::Key_Backspace);
    // Keypad Enter in the password box logs in as well as Return.
    QTest::keyClick(form.Edit2, Qt::Key_Enter);
    QCOMPARE(loggedIn.size(), 1);
    QCOMPARE(loggedIn.at(0).at(0).toInt(), 0);
    QVERIFY(Messages::records().isEmpty());
}

void TestLogin::endsProgram_data()
{
    QTest::addColumn<int>("how");
    // 0 clicks the cancel button, 1 closes the window as its close box would.
    QTest::newRow("取消") << 0;
    QTest::newRow("close box") << 1;
}

void TestLogin::endsProgram()
{
    QFETCH(int, how);
    TForm6 form(m_dir->appDirectory());
    form.Edit1->setText(QStringLiteral("admin"));
    form.Edit2->setText(QStringLiteral("admin"));
    QSignalSpy loggedIn(&form, &TForm6::loggedIn);
    QSignalSpy terminate(&form, &TForm6::terminateRequested);

    // The event loop really ends; the guard would end it with 2.
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(2); });
    guard.start(10000);
    // Queued, so the click or close runs inside the event loop that exec starts below.
    QTimer::singleShot(0, &form, [&] {
        if (how == 0)
            QTest::mouseClick(form.Button2, Qt::LeftButton);
        else
            form.close();
    });
    // 0 only when the window's request ended the loop; the guard would end it with 2 after ten
    // seconds.
    QCOMPARE(QCoreApplication::exec(), 0);

    QCOMPARE(terminate.size(), 1);
    QCOMPARE(loggedIn.size(), 0);
    // Still the operator's rights: no login took place.
    QCOMPARE(form.UserRole(), 1);
    QVERIFY(!QFileInfo::exists(TForm6::settingsFileName()));
}

void TestLogin::missingUserTable()
{
    // The user table's file is gone, so the attempt fails on the table itself rather than on a
    // name.
    m_dir->removeTable(QStringLiteral("RoleDB.db"));
    TForm6 form(m_dir->appDirectory());
    QSignalSpy loggedIn(&form, &TForm6::loggedIn);
    form.Edit1->setText(QStringLiteral("admin"));
    form.Edit2->setText(QStringLiteral("admin"));
    QTest::mouseClick(form.Button1, Qt::LeftButton);

    // The table's own error, shown once by the default error display.
    const QList<Messages::Record> records = Messages::records();
    QCOMPARE(records.size(), 1);
    // The table's own error, which names RoleDB.
    QVERIFY2(records.at(0).text.contains(QStringLiteral("RoleDB")), qPrintable(records.at(0).text));
    QCOMPARE(loggedIn.size(), 0);
    QVERIFY(form.isVisible());
    QVERIFY(!QFileInfo::exists(TForm6::settingsFileName()));
}

void TestLogin::usersOfAnotherPosition_data()
{
    QTest::addColumn<Engine>("engine");
    QTest::newRow("sqlite") << Engine::SQLite;
    QTest::newRow("postgresql") << Engine::PostgreSQL;
}

// A user added or removed at another position (on SQLite the same folder, on a server a
// program folder of its own on the same schema) can log in, or no longer can, at the next
// attempt of a login window already open.
void TestLogin::usersOfAnotherPosition()
{
    QFETCH(Engine, engine);
    TempProgramFolder dir(engine);
    QVERIFY2(dir.isValid(), qPrintable(dir.error()));
    dir.writeDelivered();
    std::optional<TempProgramFolder> own;
    // On PostgreSQL a second program folder on the same schema stands for the other position; on
    // SQLite the same folder serves.
    if (engine == Engine::PostgreSQL)
        own.emplace(dir, QStringLiteral("postgres"));
    TempProgramFolder &other = own ? *own : dir;
    const QString name = QStringLiteral("desk2");
    // Deletes the user through a table of the other position, not through the open window.
    const auto removeAtOther = [&] {
        store::Table users;
        users.setDatabaseName(other.databaseFolder());
        users.setTableName(QStringLiteral("RoleDB.db"));
        users.open();
        QVERIFY(users.findKey(name));
        users.deleteRow();
        users.close();
    };

    TForm6 form(dir.appDirectory());
    QSignalSpy loggedIn(&form, &TForm6::loggedIn);
    // Clears the records first, so each attempt returns only its own messages.
    const auto attempt = [&](const QString &password) {
        Messages::clearRecords();
        form.Edit1->setText(name);
        form.Edit2->setText(password);
        QTest::mouseClick(form.Button1, Qt::LeftButton);
        return Messages::texts();
    };
    // The sequence is: unknown, added (a wrong password now shows the password error, so the name
    // is found), removed (unknown again), added again (logs in without a message).
    QCOMPARE(attempt(QStringLiteral("pw")), QStringList{QStringLiteral("用户名错误！")});
    other.addUser(name, QStringLiteral("pw"), 0);
    QCOMPARE(attempt(QStringLiteral("wrong")), QStringList{QStringLiteral("密码错误！")});
    removeAtOther();
    QCOMPARE(attempt(QStringLiteral("pw")), QStringList{QStringLiteral("用户名错误！")});
    other.addUser(name, QStringLiteral("pw"), 0);
    QCOMPARE(attempt(QStringLiteral("pw")), QStringList());
    QCOMPARE(loggedIn.size(), 1);
    QCOMPARE(form.UserRole(), 0);
}

// A server that is not there: the attempt shows the table's error naming the server, and the
// window says it cannot reach the tables.
void TestLogin::tablesUnreachable()
{
    TempProgramFolder dir(Engine::PostgreSQL);
    QVERIFY2(dir.isValid(), qPrintable(dir.error()));
    dir.writeDelivered();
    // engine.conf points the server host at a folder with no server in it, so connecting must
    // fail.
    QFile file(dir.appDirectory() + QStringLiteral("engine.conf"));
    const QString away = dir.appDirectory() + QStringLiteral("no-server");
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QStringLiteral("engine = postgresql\nconnection = host=%1 dbname=postgres user=postgres\nschema = %2\n")
                   .arg(away, dir.schema())
                   .toUtf8());
    file.close();

    TForm6 form(dir.appDirectory());
    // The unreachable-tables label stays hidden until an attempt fails to reach them.
    QVERIFY(!form.Label3->isVisible());
    form.Edit1->setText(QStringLiteral("admin"));
    form.Edit2->setText(QStringLiteral("admin"));
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    QCOMPARE(Messages::records().size(), 1);
    // The message names the host that could not be reached.
    QVERIFY2(Messages::records().at(0).text.contains(away), qPrintable(Messages::records().at(0).text));
    QVERIFY(form.Label3->isVisible());
    QCOMPARE(form.Label3->text(), QStringLiteral("无法连接数据库!"));
    QVERIFY(form.isVisible());
}

// Runs the tests under the program's own application object, whose event dispatch shows the errors
// handlers let through.
ACCESS_TEST_MAIN(TestLogin)
#include "tst_login.moc"
