/*
 * Lists the users of the user table and adds, deletes and changes them, keeping at least one
 * administrator. FormCreate only names the table; FormShow opens it and refills the list, and
 * FormClose or the exit button closes it. A click on a listed name finds its row by key and fills
 * the boxes; the add, delete and modify buttons work on that row and then update the list with its
 * signals blocked. Passwords are stored as hashes, and the last-administrator check walks the
 * rows, so the modify path looks its row up again afterwards.
 */
#include "access/Usermgr.h"

#include "access/Password.h"
#include "access/Roles.h"

#include "ui/Handler.h"
#include "ui/ListClick.h"
#include "ui/FormLook.h"
#include "ui/Messages.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSignalBlocker>

#include <utility>

namespace {

const QString UserNameField = QStringLiteral("USERNAME");
const QString PasswordField = QStringLiteral("PASSWORD");
const QString RoleField = QStringLiteral("ROLE");

} // namespace

// Unlike the login window, nothing is shown or opened here: the table waits for FormShow.
TForm4::TForm4(const QString &appDirectory, QWidget *parent)
    : ui::FormDialog(parent), m_appDirectory(appDirectory)
{
    ui::setDialogFrame(this, 214, 125, 374, 370);

    Label1 = new QLabel(this);
    Label1->setGeometry(24, 16, 57, 13);
    ui::setHighlightText(Label1);
    ListBox1 = new QListWidget(this);
    ListBox1->setGeometry(24, 32, 145, 233);
    ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    Label2 = new QLabel(this);
    Label2->setGeometry(200, 35, 41, 13);
    Edit1 = new QLineEdit(this);
    Edit1->setGeometry(255, 29, 89, 21);
    ui::setByteLimit(Edit1, 10);
    Label3 = new QLabel(this);
    Label3->setGeometry(202, 63, 39, 13);
    Edit2 = new QLineEdit(this);
    Edit2->setGeometry(256, 58, 89, 21);
    ui::setByteLimit(Edit2, access::PasswordBytes);
    ui::setPasswordEcho(Edit2);
    GroupBox1 = new QGroupBox(this);
    GroupBox1->setGeometry(200, 88, 146, 177);
    ui::setHighlightText(GroupBox1);
    RadioButton1 = new QRadioButton(GroupBox1);
    RadioButton1->setGeometry(24, 41, 89, 25);
    // Operator is the choice a new user starts with.
    RadioButton1->setChecked(true);
    RadioButton2 = new QRadioButton(GroupBox1);
    RadioButton2->setGeometry(24, 97, 89, 25);
    BitBtn1 = new QPushButton(this);
    BitBtn1->setGeometry(21, 288, 65, 25);
    BitBtn2 = new QPushButton(this);
    BitBtn2->setGeometry(100, 288, 65, 25);
    BitBtn4 = new QPushButton(this);
    BitBtn4->setGeometry(180, 287, 65, 25);
    BitBtn3 = new QPushButton(this);
    BitBtn3->setGeometry(282, 287, 65, 25);
    retranslateUi();

    // No button is default, so Enter in a box never adds, deletes or changes a user.
    for (QPushButton *button : {BitBtn1, BitBtn2, BitBtn3, BitBtn4}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }

    const std::pair<QWidget *, const char *> names[] = {
        {Label1, "Label1"}, {ListBox1, "ListBox1"}, {Label2, "Label2"}, {Edit1, "Edit1"},
        {Label3, "Label3"}, {Edit2, "Edit2"}, {GroupBox1, "GroupBox1"},
        {RadioButton1, "RadioButton1"}, {RadioButton2, "RadioButton2"}, {BitBtn1, "BitBtn1"},
        {BitBtn2, "BitBtn2"}, {BitBtn4, "BitBtn4"}, {BitBtn3, "BitBtn3"}};
    // Each control's object name matches its member name, so findChild with that string reaches
    // it.
    for (const auto &[widget, name] : names)
        widget->setObjectName(QLatin1String(name));

    setTabOrder(ListBox1, Edit1);
    setTabOrder(Edit1, Edit2);
    setTabOrder(Edit2, RadioButton1);
    setTabOrder(RadioButton1, RadioButton2);
    setTabOrder(RadioButton2, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);
    setTabOrder(BitBtn2, BitBtn3);
    setTabOrder(BitBtn3, BitBtn4);

    // A click on the selected entry refills the boxes too, as does a keyboard move.
    ui::ListClick::connect(ListBox1, [this] { ListBox1Click(); });
    connect(BitBtn1, &QPushButton::clicked, this, ui::handler(this, &TForm4::BitBtn1Click));
    connect(BitBtn2, &QPushButton::clicked, this, ui::handler(this, &TForm4::BitBtn2Click));
    connect(BitBtn4, &QPushButton::clicked, this, ui::handler(this, &TForm4::BitBtn4Click));
    connect(BitBtn3, &QPushButton::clicked, this, ui::handler(this, &TForm4::BitBtn3Click));

    FormCreate();
}

TForm4::~TForm4() = default;

void TForm4::retranslateUi()
{
    setWindowTitle(tr("用户权限管理"));
    Label1->setText(tr("用户列表"));
    Label2->setText(tr("用户名"));
    Label3->setText(tr("密    码"));
    GroupBox1->setTitle(tr("权限设置"));
    RadioButton1->setText(tr("一般操作员"));
    RadioButton2->setText(tr("系统管理员"));
    BitBtn1->setText(tr("添加"));
    BitBtn2->setText(tr("删除"));
    BitBtn4->setText(tr("修改"));
    BitBtn3->setText(tr("退出"));
    ui::fitCaptions({{Label1}, {Label2, ui::Caption::KeepRight}, {Label3, ui::Caption::KeepRight}, {RadioButton1}, {RadioButton2}});
}

void TForm4::FormCreate()
{
    // Only the location is set; the table opens in FormShow.
    Table1.setDatabaseName(m_appDirectory + QStringLiteral("KorvathDB"));
    Table1.setTableName(QStringLiteral("RoleDB.db"));
}

void TForm4::FormShow()
{
    {
        // Blocked so that clearing the list reaches no handler connected to its signals.
        const QSignalBlocker blocker(ListBox1);
        ListBox1->clear();
    }
    Table1.open();
    Table1.first();
    QStringList names;
    // Rows are read into names first and then added in one call under a blocker.
    while (!Table1.eof()) {
        names << Table1.fieldByName(UserNameField).asString();
        Table1.next();
    }
    {
        const QSignalBlocker blocker(ListBox1);
        ListBox1->addItems(names);
        ListBox1->clearSelection();
        // No entry is selected after a refill, so delete and modify do nothing until a user is
        // picked.
        ListBox1->setCurrentRow(-1);
    }
    Table1.first();
}

void TForm4::FormClose()
{
    Table1.close();
}

int TForm4::selectedRow() const
{
    const QList<QListWidgetItem *> selected = ListBox1->selectedItems();
    // Single selection leaves at most one item; -1 stands for none.
    return selected.isEmpty() ? -1 : ListBox1->row(selected.first());
}

int TForm4::roleFromRadioButtons() const
{
    // The two buttons share a group box and so exclude each other: the first checked means
    // operator, otherwise administrator.
    return RadioButton1->isChecked() ? access::OperatorRole : access::AdministratorRole;
}

void TForm4::ListBox1Click()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    // A name no longer found leaves the boxes as they were.
    if (!Table1.findKey(ListBox1->item(row)->text()))
        return;
    Edit1->setText(Table1.fieldByName(UserNameField).asString());
    // The stored password is never shown: a password typed here replaces it, an empty box
    // keeps it.
    Edit2->clear();
    // The rights the login grants this row, whatever the row holds.
    if (access::grantedRole(Table1.fieldByName(RoleField)) == access::OperatorRole)
        RadioButton1->setChecked(true);
    else
        RadioButton2->setChecked(true);
}

// Whether the change would leave no administrator: name is the user changed, an
// administrator now, who is to be deleted or made an operator.
bool TForm4::lastAdministrator(const QString &name)
{
    // True only when the table's administrators are exactly this one name: with administrators a
    // and b, deleting a is allowed; with a alone it is refused. The walk leaves the handle on the
    // first row.
    if (access::administrators(Table1) != QStringList{name})
        return false;
    Messages::info(tr("至少保留一个系统管理员!"), this);
    return true;
}

// Fills the started row from the boxes and stores it; passwordHash empty keeps the stored
// password. A refused row is dropped again, so that the handle is left on the stored rows;
// the refusal goes on to the error display.
void TForm4::writeRow(const QString &passwordHash)
{
    try {
        Table1.fieldByName(UserNameField).setAsString(Edit1->text());
        if (!passwordHash.isEmpty())
            Table1.fieldByName(PasswordField).setAsString(passwordHash);
        // The role comes from the radio buttons: 1 for operator, 0 for administrator.
        Table1.fieldByName(RoleField).setAsInteger(roleFromRadioButtons());
        Table1.post();
    } catch (...) {
        Table1.cancel();
        throw;
    }
}

void TForm4::BitBtn1Click()
{
    if (Edit1->text().isEmpty() || Edit2->text().isEmpty()) {
        Messages::error(tr("用户名或密码不能为空!"), this);
        return;
    }
    // Hashed before append, so a hashing failure throws with no row started.
    const QString hash = access::hashPassword(Edit2->text());
    Table1.append();
    writeRow(hash);
    // The list shows the name as stored, which is also the key later lookups use.
    const QSignalBlocker blocker(ListBox1);
    ListBox1->addItem(Table1.fieldByName(UserNameField).asString());
}

void TForm4::BitBtn2Click()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    const QString name = ListBox1->item(row)->text();
    // Refused before the table or the list is touched.
    if (lastAdministrator(name))
        return;
    // A row already gone still has its list entry taken away.
    if (Table1.findKey(name))
        Table1.deleteRow();
    const QSignalBlocker blocker(ListBox1);
    // takeItem hands the item over, so it is deleted here.
    delete ListBox1->takeItem(row);
    ListBox1->clearSelection();
    ListBox1->setCurrentRow(-1);
}

void TForm4::BitBtn4Click()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    const QString name = ListBox1->item(row)->text();
    if (!Table1.findKey(name))
        return;
    // Only the name is required; an empty password box keeps the stored password.
    if (Edit1->text().isEmpty()) {
        Messages::error(tr("用户名或密码不能为空!"), this);
        return;
    }
    // Only a change to operator can remove an administrator; a row that stays or becomes
    // administrator skips the check.
    if (roleFromRadioButtons() == access::OperatorRole && lastAdministrator(name))
        return;
    // Hashed before edit, so a failure leaves the row untouched.
    const QString hash = Edit2->text().isEmpty() ? QString() : access::hashPassword(Edit2->text());
    if (!Table1.findKey(name)) // the count walked the rows
        return;
    Table1.edit();
    writeRow(hash);
    // Only a stored change reaches the list; a renamed user keeps its entry.
    const QSignalBlocker blocker(ListBox1);
    ListBox1->item(row)->setText(Table1.fieldByName(UserNameField).asString());
}

void TForm4::BitBtn3Click()
{
    // Closed here so that the next FormShow opens the table afresh and rereads every row.
    Table1.close();
    close();
}



