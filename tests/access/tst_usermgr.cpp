/*
 * Drives the user management form TForm4 with simulated clicks, key presses and input method
 * commits, and checks the results against the RoleDB.db rows of a temporary program folder and
 * against accesstest::logIn. init builds a fresh TempProgramFolder with its delivered files before
 * each test. openForm then builds and shows a form on that folder. cleanup destroys the form
 * before the folder. With Messages in test mode, each test reads Messages::records() to check
 * which messages a step produced. The anonymous-namespace helpers read the list, select an entry
 * by mouse and type text the way an operator would.
 */
#include "AccessTest.h"

#include "access/Login.h"
#include "access/Usermgr.h"

#include <QGroupBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStyle>

using testsupport::TempProgramFolder;

namespace {

// Returns the item texts in display order, so comparisons check both the content and the order of
// the list.
QStringList listed(const TForm4 &form)
{
    QStringList names;
    for (int i = 0; i < form.ListBox1->count(); ++i)
        names << form.ListBox1->item(i)->text();
    return names;
}

// Takes the list by value and sorts the copy. This lets a list with rows appended at the end be
// compared with accesstest::storedNames.
QStringList sorted(QStringList names)
{
    names.sort();
    return names;
}

// Clicks the centre of the entry's rectangle in the viewport, so the form reacts as it would to a
// real selection. The entry must match exactly once, and its name is printed if it does not.
void select(TForm4 &form, const QString &name)
{
    const QList<QListWidgetItem *> items = form.ListBox1->findItems(name, Qt::MatchExactly);
    QVERIFY2(items.size() == 1, qPrintable(name));
    const QRect rect = form.ListBox1->visualItemRect(items.first());
    QTest::mouseClick(form.ListBox1->viewport(), Qt::LeftButton, {}, rect.center());
    QCOMPARE(form.ListBox1->selectedItems(), items);
}

// Types text as an operator does: ASCII by key, Chinese through the input method.
void type(QWidget *widget, const QString &text)
{
    // Characters below 0x80 go through QTest::keyClick, which takes a char. Any other character is
    // committed alone through a QInputMethodEvent, so the boxes' length limit is applied one
    // character at a time.
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClick(widget, char(c.unicode()));
            continue;
        }
        QInputMethodEvent commit;
        commit.setCommitString(QString(c));
        QCoreApplication::sendEvent(widget, &commit);
    }
}

// With no position given, QTest clicks the widget's centre.
void click(QWidget *widget)
{
    QTest::mouseClick(widget, Qt::LeftButton);
}

} // namespace

// QtTest runs the private slots in declaration order, and each *_data slot supplies the rows for
// the slot of the same name.
class TestUsermgr : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void layout_data();
    void layout();
    void opensSortedNothingSelected();
    void selectShowsUser_data();
    void selectShowsUser();
    void addWithRole_data();
    void addWithRole();
    void typedAsStored_data();
    void typedAsStored();
    void emptyNameOrPassword_data();
    void emptyNameOrPassword();
    void modifyKeepsOrReplacesPassword();
    void modifyRoleOnly();
    void modifyActsOnSelectedEntry();
    void deleteSelected();
    void lastAdministratorKept_data();
    void lastAdministratorKept();
    void duplicateRefused_data();
    void duplicateRefused();
    void closeEndsTableUse_data();
    void closeEndsTableUse();
    void missingTable();

private:
    // Handed to accesstest::isolateSettings once, in initTestCase, so it lives as long as the test
    // object.
    QTemporaryDir m_settingsDir;
    std::unique_ptr<TempProgramFolder> m_dir;
    std::unique_ptr<TForm4> m_form;

    // Builds a new form on the current folder, replacing any earlier one, and shows it. Tests read
    // ListBox1 right after this call.
    TForm4 &openForm();
};

void TestUsermgr::initTestCase()
{
    QVERIFY(accesstest::isolateSettings(m_settingsDir));
    Messages::setTestMode(true);
    // Closing the form through the close box or 退出 must not end the application while later tests
    // still need it.
    QGuiApplication::setQuitOnLastWindowClosed(false);
}

void TestUsermgr::init()
{
    // Each test starts with cleared settings, no recorded messages and a new folder. After
    // writeDelivered the table holds admin and oper, and oper logs in with 1234 at role 1.
    accesstest::clearSettings();
    Messages::clearRecords();
    m_dir = std::make_unique<TempProgramFolder>();
    QVERIFY(m_dir->isValid());
    m_dir->writeDelivered();
}

void TestUsermgr::cleanup()
{
    // The form goes before the folder it was opened on.
    m_form.reset();
    m_dir.reset();
}

TForm4 &TestUsermgr::openForm()
{
    m_form = std::make_unique<TForm4>(m_dir->appDirectory());
    m_form->show();
    return *m_form;
}

void TestUsermgr::layout_data()
{
    // Rectangles are the widgets' geometry relative to their parent, so the radio button rows are
    // in GroupBox1's coordinates. An empty text column means the text is not checked.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("place");
    QTest::addColumn<QString>("text");
    QTest::newRow("Label1") << "Label1" << QRect(24, 16, 57, 13) << "用户列表";
    QTest::newRow("ListBox1") << "ListBox1" << QRect(24, 32, 145, 233) << "";
    QTest::newRow("Label2") << "Label2" << QRect(200, 35, 41, 13) << "用户名";
    QTest::newRow("Edit1") << "Edit1" << QRect(255, 29, 89, 21) << "";
    QTest::newRow("Label3") << "Label3" << QRect(202, 63, 39, 13) << "密    码";
    QTest::newRow("Edit2") << "Edit2" << QRect(256, 58, 89, 21) << "";
    QTest::newRow("GroupBox1") << "GroupBox1" << QRect(200, 88, 146, 177) << "";
    QTest::newRow("RadioButton1") << "RadioButton1" << QRect(24, 41, 89, 25) << "一般操作员";
    QTest::newRow("RadioButton2") << "RadioButton2" << QRect(24, 97, 89, 25) << "系统管理员";
    QTest::newRow("BitBtn1") << "BitBtn1" << QRect(21, 288, 65, 25) << "添加";
    QTest::newRow("BitBtn2") << "BitBtn2" << QRect(100, 288, 65, 25) << "删除";
    QTest::newRow("BitBtn4") << "BitBtn4" << QRect(180, 287, 65, 25) << "修改";
    QTest::newRow("BitBtn3") << "BitBtn3" << QRect(282, 287, 65, 25) << "退出";
}

void TestUsermgr::layout()
{
    QFETCH(QString, name);
    QFETCH(QRect, place);
    QFETCH(QString, text);
    TForm4 &form = openForm();
    auto *widget = form.findChild<QWidget *>(name);
    QVERIFY(widget);
    QCOMPARE(widget->geometry(), place);
    if (!text.isEmpty())
        QCOMPARE(widget->property("text").toString(), text);

    // The form-wide checks run in the Edit2 row only, so they are not repeated for every widget
    // row.
    if (name != QLatin1String("Edit2"))
        return;
    QCOMPARE(form.windowTitle(), QStringLiteral("用户权限管理"));
    QCOMPARE(form.GroupBox1->title(), QStringLiteral("权限设置"));
    const Qt::WindowFlags flags = form.windowFlags();
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QCOMPARE(form.Edit2->echoMode(), QLineEdit::Password);
    QCOMPARE(form.Edit2->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, form.Edit2),
             int('*'));
    // A new form starts with 一般操作员 chosen.
    QVERIFY(form.RadioButton1->isChecked());
    // Longer names and passwords cannot be typed.
    QTest::keyClicks(form.Edit1, QStringLiteral("abcdefghijkl"));
    // Edit1 takes at most 10 characters of ASCII and Edit2 at most 8.
    QCOMPARE(form.Edit1->text(), QStringLiteral("abcdefghij"));
    QTest::keyClicks(form.Edit2, QStringLiteral("123456789"));
    QCOMPARE(form.Edit2->text(), QStringLiteral("12345678"));

    const QList<QWidget *> order{form.ListBox1, form.Edit1, form.Edit2, form.RadioButton1,
                                 form.RadioButton2, form.BitBtn1, form.BitBtn2, form.BitBtn3,
                                 form.BitBtn4};
    // Walks the focus chain and skips widgets not in the list, such as labels and the group box.
    // The tab order is therefore exactly as listed, with BitBtn3 before BitBtn4, and wraps from
    // BitBtn4 back to ListBox1.
    QWidget *w = form.ListBox1;
    for (QWidget *expected : order) {
        QCOMPARE(w, expected);
        do
            w = w->nextInFocusChain();
        while (!order.contains(w));
    }
    QCOMPARE(w, form.ListBox1);
}

void TestUsermgr::opensSortedNothingSelected()
{
    // The arguments are name, password and role. Both users are added out of alphabetical order so
    // the sorting shows.
    m_dir->addUser(QStringLiteral("zeta"), QStringLiteral("z"), 1);
    m_dir->addUser(QStringLiteral("beta"), QStringLiteral("b"), 0);
    TForm4 &form = openForm();
    const QStringList users{QStringLiteral("admin"), QStringLiteral("beta"), QStringLiteral("oper"),
                            QStringLiteral("zeta")};
    QCOMPARE(listed(form), users);
    QVERIFY(form.ListBox1->selectedItems().isEmpty());

    // Without a selection, delete and modify do nothing, whatever the boxes hold.
    form.Edit1->setText(QStringLiteral("admin"));
    form.Edit2->setText(QStringLiteral("x"));
    // Snapshot of every row, compared after the clicks to prove nothing was written.
    const QVector<QStringList> before = m_dir->rows(QStringLiteral("RoleDB.db"));
    click(form.BitBtn2);
    click(form.BitBtn4);
    QCOMPARE(m_dir->rows(QStringLiteral("RoleDB.db")), before);
    QCOMPARE(listed(form), users);
    QVERIFY(Messages::records().isEmpty());

    // Each opening reads the table afresh.
    form.close();
    m_dir->addUser(QStringLiteral("alpha"), QStringLiteral("a"), 1);
    form.show();
    // Expected order is admin, alpha, beta, oper, zeta: the new row is sorted in on reopening.
    QCOMPARE(listed(form), QStringList{QStringLiteral("admin")} << QStringLiteral("alpha") << users.mid(1));
    QVERIFY(form.ListBox1->selectedItems().isEmpty());
}

void TestUsermgr::selectShowsUser_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("role"); // as SQL
    QTest::addColumn<bool>("operatorRole");
    // As the login grants it: only a ROLE of 0 is an administrator.
    QTest::newRow("ROLE 0") << "admin" << "0" << false;
    QTest::newRow("ROLE 1") << "oper" << "1" << true;
    QTest::newRow("ROLE 7") << "odd" << "7" << true;
    QTest::newRow("ROLE empty") << "odd" << "NULL" << true;
    QTest::newRow("ROLE unreadable") << "odd" << "'abc'" << true;
    QTest::newRow("ROLE past 16 bits") << "odd" << "65536" << true;
}

void TestUsermgr::selectShowsUser()
{
    QFETCH(QString, name);
    QFETCH(QString, role);
    QFETCH(bool, operatorRole);
    m_dir->addUser(QStringLiteral("odd"), QStringLiteral("7"), 7);
    // For the "ROLE empty" row, this runs UPDATE RoleDB SET ROLE = NULL WHERE USERNAME = 'odd'.
    m_dir->execSql(QStringLiteral("RoleDB.db"), QStringLiteral("UPDATE RoleDB SET ROLE = %1 WHERE USERNAME = 'odd'").arg(name == QLatin1String("odd") ? role : QStringLiteral("7")));
    TForm4 &form = openForm();
    // Start from the opposite radio button, so that the click must set it: the previous
    // user's role never stays selected.
    (operatorRole ? form.RadioButton2 : form.RadioButton1)->setChecked(true);
    select(form, name);
    QVERIFY(Messages::records().isEmpty());
    QCOMPARE(form.Edit1->text(), name);
    // The stored password is never shown: the box starts empty.
    QCOMPARE(form.Edit2->text(), QString());
    QCOMPARE(form.RadioButton1->isChecked(), operatorRole);
    QCOMPARE(form.RadioButton2->isChecked(), !operatorRole);

    // Saving a new password keeps the rights the user has: an odd row is never promoted.
    form.Edit2->setText(QStringLiteral("neu"));
    click(form.BitBtn4);
    QVERIFY(Messages::records().isEmpty());
    // Value 2 is the ROLE column. After a modify, any non-zero role such as 7, NULL or 65536 is
    // stored as "1". logIn returns the granted role.
    QCOMPARE(accesstest::storedUser(*m_dir, name).value(2), operatorRole ? QStringLiteral("1") : QStringLiteral("0"));
    QCOMPARE(accesstest::logIn(*m_dir, name, QStringLiteral("neu")), operatorRole ? 1 : 0);

    // A click on the selected entry refills what was typed over.
    form.Edit1->setText(QStringLiteral("typed"));
    select(form, name);
    QCOMPARE(form.Edit1->text(), name);
}

void TestUsermgr::addWithRole_data()
{
    QTest::addColumn<bool>("operatorRole");
    QTest::addColumn<QString>("role");
    QTest::newRow("一般操作员") << true << "1";
    QTest::newRow("系统管理员") << false << "0";
}

void TestUsermgr::addWithRole()
{
    QFETCH(bool, operatorRole);
    QFETCH(QString, role);
    TForm4 &form = openForm();
    // keyClicks types the ASCII text key by key, so the length limits apply as they would to an
    // operator.
    QTest::keyClicks(form.Edit1, QStringLiteral("bob"));
    QTest::keyClicks(form.Edit2, QStringLiteral("pw"));
    // The radio button is clicked even when it is already checked, so the test does not rely on
    // the default.
    click(operatorRole ? form.RadioButton1 : form.RadioButton2);
    click(form.BitBtn1);

    QVERIFY(Messages::records().isEmpty());
    const QStringList stored = accesstest::storedUser(*m_dir, QStringLiteral("bob"));
    QCOMPARE(stored.value(0), QStringLiteral("bob"));
    QVERIFY2(accesstest::isHash(stored.value(1)), qPrintable(stored.value(1))); // never the password itself
    QCOMPARE(stored.value(2), role);
    // Appended at the end, not sorted in; nothing becomes selected.
    QCOMPARE(listed(form), (QStringList{QStringLiteral("admin"), QStringLiteral("oper"), QStringLiteral("bob")}));
    QVERIFY(form.ListBox1->selectedItems().isEmpty());

    // The login reads what was written.
    QCOMPARE(accesstest::logIn(*m_dir, QStringLiteral("bob"), QStringLiteral("pw")), role.toInt());
    QCOMPARE(accesstest::logIn(*m_dir, QStringLiteral("bob"), QStringLiteral("pW")), -1);
}

// Worked example: "a张三李四王五" is 1 + 4×2 = 9 bytes, and 王 would make 11, over the name's 10. So
// "a张三李四" stays and one byte is left unused. "1密码口令" stops at 1 + 3×2 = 7 bytes of the password's
// 8.
void TestUsermgr::typedAsStored_data()
{
    // The boxes hold as many bytes of code page 936 text as the fields store (a Chinese
    // character takes two), so a typed name and password are stored uncut and log in.
    QTest::addColumn<QString>("typedName");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("typedPassword");
    QTest::addColumn<QString>("password");
    QTest::newRow("ascii") << "abcdefghijkl" << "abcdefghij" << "123456789" << "12345678";
    QTest::newRow("chinese") << "张三李四王五赵" << "张三李四王" << "密码口令暗号" << "密码口令";
    QTest::newRow("odd byte left") << "a张三李四王五" << "a张三李四" << "1密码口令" << "1密码口";
    // "张三李四ab" is 4×2 + 2 = 10 bytes and fits exactly. "密码口令x" stops at 密码口令, because x would be
    // the ninth byte.
    QTest::newRow("ascii after chinese") << "张三李四ab" << "张三李四ab" << "密码口令x" << "密码口令";
}

void TestUsermgr::typedAsStored()
{
    QFETCH(QString, typedName);
    QFETCH(QString, name);
    QFETCH(QString, typedPassword);
    QFETCH(QString, password);
    TForm4 &form = openForm();
    type(form.Edit1, typedName);
    type(form.Edit2, typedPassword);
    QCOMPARE(form.Edit1->text(), name);
    QCOMPARE(form.Edit2->text(), password);
    click(form.BitBtn1);
    QVERIFY(Messages::records().isEmpty());
    QCOMPARE(accesstest::storedUser(*m_dir, name).value(0), name);
    QCOMPARE(listed(form).last(), name);

    // The new user has role 1, since 一般操作员 is checked when the form opens.
    QCOMPARE(accesstest::logIn(*m_dir, name, password), 1);
    QVERIFY(Messages::records().isEmpty());
}

void TestUsermgr::emptyNameOrPassword_data()
{
    // An empty password on modify is not an error, since it keeps the stored one. So only an empty
    // name is tested for modify.
    QTest::addColumn<bool>("modify");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::newRow("add, empty name") << false << "" << "pw";
    QTest::newRow("add, empty password") << false << "bob" << "";
    QTest::newRow("modify, empty name") << true << "" << "pw";
}

void TestUsermgr::emptyNameOrPassword()
{
    QFETCH(bool, modify);
    QFETCH(QString, name);
    QFETCH(QString, password);
    TForm4 &form = openForm();
    if (modify)
        select(form, QStringLiteral("oper"));
    form.Edit1->setText(name);
    form.Edit2->setText(password);
    // A role change is made that must not be saved along with the refused change.
    click(form.RadioButton2);
    const QVector<QStringList> before = m_dir->rows(QStringLiteral("RoleDB.db"));
    const QStringList list = listed(form);
    click(modify ? form.BitBtn4 : form.BitBtn1);

    const QList<Messages::Record> records = Messages::records();
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.at(0).kind, Messages::Kind::Box);
    QCOMPARE(records.at(0).text, QStringLiteral("用户名或密码不能为空!"));
    QCOMPARE(records.at(0).caption, QStringLiteral("错误提示"));
    QCOMPARE(m_dir->rows(QStringLiteral("RoleDB.db")), before);
    QCOMPARE(listed(form), list);

    // Nothing is left half-written: the next change of the row goes through alone.
    select(form, QStringLiteral("oper"));
    click(form.RadioButton2);
    click(form.BitBtn4);
    QStringList changed = before.value(1);
    changed[2] = QStringLiteral("0");
    QCOMPARE(accesstest::storedUser(*m_dir, QStringLiteral("oper")), changed);
}

// The box starts empty: left empty, "修改" keeps the stored password; typed, it replaces it
// by the new password's hash.
void TestUsermgr::modifyKeepsOrReplacesPassword()
{
    TForm4 &form = openForm();
    select(form, QStringLiteral("oper"));
    QVERIFY(form.Edit2->text().isEmpty());
    // The password box is left empty, so the renamed user still logs in with the delivered
    // password 1234.
    form.Edit1->setText(QStringLiteral("oper2"));
    click(form.BitBtn4);
    QVERIFY(Messages::records().isEmpty());
    QCOMPARE(accesstest::logIn(*m_dir, QStringLiteral("oper2"), QStringLiteral("1234")), 1);

    select(form, QStringLiteral("oper2"));
    form.Edit2->setText(QStringLiteral("neu"));
    click(form.BitBtn4);
    QVERIFY(accesstest::isHash(accesstest::storedUser(*m_dir, QStringLiteral("oper2")).value(1)));
    // The failed login records 密码错误！, which is the only message checked here.
    QCOMPARE(accesstest::logIn(*m_dir, QStringLiteral("oper2"), QStringLiteral("1234")), -1);
    QCOMPARE(Messages::texts(), QStringList{QStringLiteral("密码错误！")});
    QCOMPARE(accesstest::logIn(*m_dir, QStringLiteral("oper2"), QStringLiteral("neu")), 1);
}

void TestUsermgr::modifyRoleOnly()
{
    TForm4 &form = openForm();
    select(form, QStringLiteral("oper"));
    QVERIFY(form.RadioButton1->isChecked());
    click(form.RadioButton2);
    // The expected rows equal the current ones except ROLE of row 1, oper's.
    QVector<QStringList> expected = m_dir->rows(QStringLiteral("RoleDB.db"));
    expected[1][2] = QStringLiteral("0");
    click(form.BitBtn4);
    QVERIFY(Messages::records().isEmpty());
    QCOMPARE(m_dir->rows(QStringLiteral("RoleDB.db")), expected);
    QCOMPARE(listed(form), (QStringList{QStringLiteral("admin"), QStringLiteral("oper")}));

    // The next login of that user carries the new role.
    QCOMPARE(accesstest::logIn(*m_dir, QStringLiteral("oper"), QStringLiteral("1234")), 0);
}

void TestUsermgr::modifyActsOnSelectedEntry()
{
    TForm4 &form = openForm();
    // oper stays selected through the add below. The add leaves the selection as it is.
    select(form, QStringLiteral("oper"));
    form.Edit1->setText(QStringLiteral("bob"));
    form.Edit2->setText(QStringLiteral("pw"));
    click(form.BitBtn1);
    QCOMPARE(accesstest::storedNames(*m_dir),
             (QStringList{QStringLiteral("admin"), QStringLiteral("bob"), QStringLiteral("oper")}));

    // The new row is the table's current row, but "修改" changes the selected entry's row.
    form.Edit1->setText(QStringLiteral("carol"));
    form.Edit2->setText(QStringLiteral("c"));
    click(form.RadioButton2);
    // Changes oper's row to carol with role 0, while bob, the row just added, keeps role 1.
    click(form.BitBtn4);
    QVERIFY(Messages::records().isEmpty());
    QCOMPARE(accesstest::storedNames(*m_dir),
             (QStringList{QStringLiteral("admin"), QStringLiteral("bob"), QStringLiteral("carol")}));
    QCOMPARE(accesstest::logIn(*m_dir, QStringLiteral("bob"), QStringLiteral("pw")), 1);
    QCOMPARE(accesstest::logIn(*m_dir, QStringLiteral("carol"), QStringLiteral("c")), 0);
    // carol takes oper's place in the list and stays selected. bob stays last, where the add put
    // it.
    QCOMPARE(listed(form), (QStringList{QStringLiteral("admin"), QStringLiteral("carol"), QStringLiteral("bob")}));
    QCOMPARE(form.ListBox1->selectedItems().value(0)->text(), QStringLiteral("carol"));
}

void TestUsermgr::deleteSelected()
{
    // zeta is added so that deleting oper leaves a user after it in the list.
    m_dir->addUser(QStringLiteral("zeta"), QStringLiteral("z"), 1);
    TForm4 &form = openForm();
    select(form, QStringLiteral("oper"));
    click(form.BitBtn2);
    QVERIFY(Messages::records().isEmpty());
    QCOMPARE(accesstest::storedNames(*m_dir), (QStringList{QStringLiteral("admin"), QStringLiteral("zeta")}));
    QCOMPARE(listed(form), (QStringList{QStringLiteral("admin"), QStringLiteral("zeta")}));
    QVERIFY(form.ListBox1->selectedItems().isEmpty());

    // Nothing is selected now, so a second press removes nobody.
    click(form.BitBtn2);
    QCOMPARE(accesstest::storedNames(*m_dir), (QStringList{QStringLiteral("admin"), QStringLiteral("zeta")}));

}

// Nobody could manage users again: the last administrator is neither deleted nor made an
// operator. With another administrator left, both go through.
void TestUsermgr::lastAdministratorKept_data()
{
    QTest::addColumn<bool>("demote");
    QTest::newRow("delete") << false;
    QTest::newRow("demote") << true;
}

void TestUsermgr::lastAdministratorKept()
{
    QFETCH(bool, demote);
    // ROLE 7 does not count as an administrator, so admin is the only one.
    m_dir->addUser(QStringLiteral("odd"), QStringLiteral("7"), 7); // not an administrator
    TForm4 &form = openForm();
    // Either demotes the named user to 一般操作员 and saves, or deletes it, depending on the data row.
    const auto change = [&](const QString &name) {
        select(form, name);
        if (demote) {
            click(form.RadioButton1);
            click(form.BitBtn4);
        } else {
            click(form.BitBtn2);
        }
    };
    const QVector<QStringList> before = m_dir->rows(QStringLiteral("RoleDB.db"));
    change(QStringLiteral("admin"));
    // The refusal is one message box, and both the table and the list stay unchanged.
    QCOMPARE(Messages::records().size(), 1);
    QCOMPARE(Messages::records().at(0).text, QStringLiteral("至少保留一个系统管理员!"));
    QCOMPARE(Messages::records().at(0).caption, QStringLiteral("信息提示"));
    QCOMPARE(m_dir->rows(QStringLiteral("RoleDB.db")), before);
    QCOMPARE(listed(form), (QStringList{QStringLiteral("admin"), QStringLiteral("odd"), QStringLiteral("oper")}));

    // A second administrator: now the first may go.
    Messages::clearRecords();
    form.Edit1->setText(QStringLiteral("boss"));
    form.Edit2->setText(QStringLiteral("b"));
    click(form.RadioButton2);
    // Edit1 and Edit2 were set directly, and 系统管理员 is chosen, so boss is added as a second
    // administrator.
    click(form.BitBtn1);
    change(QStringLiteral("admin"));
    QVERIFY(Messages::records().isEmpty());
    // A deleted user has no stored row, so value(2) gives an empty string. A demoted one has "1".
    QCOMPARE(accesstest::storedUser(*m_dir, QStringLiteral("admin")).value(2), demote ? QStringLiteral("1") : QString());
    // And the second is now the last.
    change(QStringLiteral("boss"));
    QCOMPARE(Messages::texts(), QStringList{QStringLiteral("至少保留一个系统管理员!")});
    QCOMPARE(accesstest::storedUser(*m_dir, QStringLiteral("boss")).value(2), QStringLiteral("0"));
}

void TestUsermgr::duplicateRefused_data()
{
    QTest::addColumn<bool>("modify");
    QTest::newRow("add an existing name") << false;
    QTest::newRow("rename to another user's name") << true;
}

void TestUsermgr::duplicateRefused()
{
    QFETCH(bool, modify);
    TForm4 &form = openForm();
    if (modify)
        select(form, QStringLiteral("oper"));
    // For the add case, the name is an existing user's. For the modify case, oper is renamed to
    // admin's name.
    form.Edit1->setText(modify ? QStringLiteral("admin") : QStringLiteral("oper"));
    form.Edit2->setText(QStringLiteral("new"));
    const QVector<QStringList> before = m_dir->rows(QStringLiteral("RoleDB.db"));
    click(modify ? form.BitBtn4 : form.BitBtn1);

    // The table's refusal is shown once; the list shows the stored users only.
    const QList<Messages::Record> records = Messages::records();
    QCOMPARE(records.size(), 1);
    // The message text comes from the table's refusal and names the USERNAME column.
    QVERIFY2(records.at(0).text.contains(QStringLiteral("USERNAME")), qPrintable(records.at(0).text));
    QCOMPARE(m_dir->rows(QStringLiteral("RoleDB.db")), before);
    QCOMPARE(listed(form), accesstest::storedNames(*m_dir));

    // The refused row is gone from the handle: the next add stores just its own row.
    Messages::clearRecords();
    // Edit2 still holds "new" from before, so only the name needs changing.
    form.Edit1->setText(QStringLiteral("fresh"));
    click(form.BitBtn1);
    QVERIFY(Messages::records().isEmpty());
    QCOMPARE(accesstest::storedNames(*m_dir),
             (QStringList{QStringLiteral("admin"), QStringLiteral("fresh"), QStringLiteral("oper")}));
    // fresh is appended at the end of the list, so the list is sorted before comparing it with the
    // stored names.
    QCOMPARE(sorted(listed(form)), accesstest::storedNames(*m_dir));
}

void TestUsermgr::closeEndsTableUse_data()
{
    QTest::addColumn<bool>("closeBox");
    QTest::newRow("退出") << false;
    QTest::newRow("close box") << true;
}

void TestUsermgr::closeEndsTableUse()
{
    QFETCH(bool, closeBox);
    TForm4 &form = openForm();
    // The form keeps Table1 open while it is shown.
    QVERIFY(form.Table1.active());
    if (closeBox)
        form.close();
    else
        click(form.BitBtn3);
    // Either way of closing hides the form, closes the table and shows no message.
    QVERIFY(form.isHidden());
    QVERIFY(!form.Table1.active());
    QVERIFY(Messages::records().isEmpty());
}

void TestUsermgr::missingTable()
{
    m_dir->removeTable(QStringLiteral("RoleDB.db"));
    // Built directly rather than through openForm, so it is not shown and FormShow is called by
    // the test.
    TForm4 form(m_dir->appDirectory());
    QVERIFY_THROWS_EXCEPTION(store::TableError, form.FormShow());
    // The list stays empty after the throw.
    QCOMPARE(form.ListBox1->count(), 0);
}

// The moc include after this line is needed because TestUsermgr, a Q_OBJECT class, is declared in
// this .cpp file.
ACCESS_TEST_MAIN(TestUsermgr)
#include "tst_usermgr.moc"
