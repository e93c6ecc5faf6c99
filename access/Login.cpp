#include "access/Login.h"

#include "access/Password.h"
#include "access/Roles.h"
#include "access/UserSettings.h"

#include "ui/Handler.h"
#include "ui/FormLook.h"
#include "store/TableScope.h"
#include "ui/Language.h"
#include "ui/Messages.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>

#include <optional>
#include <utility>

namespace {

Q_LOGGING_CATEGORY(lcUser, "sarvelon.user", QtInfoMsg) // logins on the program's log, never a password

const QString UserNameValue = QStringLiteral("USER_NAME");
const QString PasswordValue = QStringLiteral("PWD");
const QString SaveFlagValue = QStringLiteral("SAVE_FLAG");

} // namespace

TForm6::TForm6(const QString &appDirectory, QWidget *parent)
    : ui::FormDialog(parent), m_appDirectory(appDirectory)
{
    ui::setDialogFrame(this, 565, 227, 211, 249);

    Label1 = new QLabel(this);
    Label1->setGeometry(32, 30, 49, 13);
    Edit1 = new QLineEdit(this);
    Edit1->setGeometry(32, 51, 145, 21);
    Label2 = new QLabel(this);
    Label2->setGeometry(32, 79, 33, 13);
    Edit2 = new QLineEdit(this);
    Edit2->setGeometry(32, 100, 145, 21);
    ui::setPasswordEcho(Edit2);
    runOnEnter(Edit2, [this] { return Edit2KeyPress(QChar(13)); });
    CheckBox1 = new QCheckBox(this);
    CheckBox1->setGeometry(32, 136, 145, 25);
    Button1 = new QPushButton(this);
    Button1->setGeometry(31, 171, 65, 25);
    Button2 = new QPushButton(this);
    Button2->setGeometry(113, 171, 65, 25);
    Label3 = new QLabel(this);
    Label3->setGeometry(8, 198, 195, 16);
    Label3->setAlignment(Qt::AlignCenter);
    Label3->hide();
    retranslateUi();

    // Enter belongs to the password box alone; it must not press a default button.
    for (QPushButton *button : {Button1, Button2}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }

    const std::pair<QWidget *, const char *> names[] = {
        {Label1, "Label1"}, {Edit1, "Edit1"}, {Label2, "Label2"}, {Edit2, "Edit2"},
        {CheckBox1, "CheckBox1"}, {Button1, "Button1"}, {Button2, "Button2"}, {Label3, "Label3"}};
    for (const auto &[widget, name] : names)
        widget->setObjectName(QLatin1String(name));

    setTabOrder(Edit1, Edit2);
    setTabOrder(Edit2, Button1);
    setTabOrder(Button1, Button2);
    setTabOrder(Button2, CheckBox1);
    Edit1->setFocus();

    connect(Button1, &QPushButton::clicked, this, ui::handler(this, &TForm6::Button1Click));
    connect(Button2, &QPushButton::clicked, this, ui::handler(this, &TForm6::Button2Click));
    // The language the user who logged in chooses in the main window is kept for that user.
    connect(ui::LanguageChoice::instance(), &ui::LanguageChoice::chosen, this,
            [this](ui::Language language) { access::rememberLanguage(m_userName, language); });

    FormCreate();
    show();
}

TForm6::~TForm6() = default;

void TForm6::retranslateUi()
{
    setWindowTitle(tr("登录"));
    Label1->setText(tr("用户名"));
    Label2->setText(tr("密码"));
    CheckBox1->setText(tr("记住用户名和密码"));
    Button1->setText(tr("登录"));
    Button2->setText(tr("取消"));
    Label3->setText(tr("无法连接数据库!"));
    ui::fitCaptions({{Label1}, {Label2}, {CheckBox1}});
}

QString TForm6::settingsFileName()
{
    return access::UserSettings().fileName();
}

void TForm6::FormCreate()
{
    {
        access::UserSettings settings;
        // Only look: a first start leaves no trace in the settings store.
        if (settings.childGroups().contains(access::UserSettings::group())) {
            settings.beginGroup(access::UserSettings::group());
            bool ok = false;
            const bool saved = settings.value(SaveFlagValue).toInt(&ok) != 0 && ok;
            if (saved) {
                CheckBox1->setChecked(true);
                Edit1->setText(settings.value(UserNameValue).toString());
                Edit2->setText(settings.value(PasswordValue).toString());
            }
            settings.endGroup();
        }
    }
    // The window speaks the language of the user who logged in last.
    ui::setLanguage(access::rememberedLanguage(access::lastUserName()));
    Table1.setDatabaseName(m_appDirectory + QStringLiteral("KorvathDB"));
    Table1.setTableName(QStringLiteral("RoleDB.db"));
}

void TForm6::setTablesUnreachable(bool unreachable)
{
    Label3->setVisible(unreachable);
}

void TForm6::Button1Click()
{
    int role = 0;
    {
        // Read anew at each attempt: a user added or removed at another console counts at once.
        std::optional<store::TableScope> scope;
        try {
            scope.emplace(Table1);
            Table1.first();
        } catch (const store::TablesUnreachable &) {
            setTablesUnreachable(true);
            throw;
        }
        setTablesUnreachable(false);

        const QString name = Edit1->text();
        // The lookup compares the stored (width-cut) form of the text: the row's name must
        // also be the typed one exactly. An empty name is nobody's, even when a row without
        // a name is stored.
        if (name.isEmpty() || !Table1.findKey(name) || Table1.fieldByName(QStringLiteral("USERNAME")).asString() != name) {
            Messages::error(tr("用户名错误！"), this);
            Edit1->setFocus();
            return;
        }
        const access::PasswordMatch match =
            access::matchPassword(Edit2->text(), Table1.fieldByName(QStringLiteral("PASSWORD")).asString());
        if (match == access::PasswordMatch::No) {
            Messages::error(tr("密码错误！"), this);
            Edit2->setFocus();
            return;
        }
        role = access::grantedRole(Table1.fieldByName(QStringLiteral("ROLE")));
        if (match == access::PasswordMatch::PlainText)
            replaceByHash(name);
        qCInfo(lcUser).noquote() << QStringLiteral("user %1 logged in with role %2").arg(name).arg(role);
    }
    m_userRole = role;
    m_userName = Edit1->text();
    rememberLogin();
    // The main window opens in the language this user chose last.
    ui::setLanguage(access::rememberedLanguage(m_userName));
    hide();
    emit loggedIn(role);
}

// A password an older console stored as typed is kept as its hash from its first login on.
// A table that cannot be written keeps it as it is; the login goes on all the same.
void TForm6::replaceByHash(const QString &name)
{
    try {
        const QString hash = access::hashPassword(Edit2->text());
        Table1.edit();
        Table1.fieldByName(QStringLiteral("PASSWORD")).setAsString(hash);
        Table1.post();
    } catch (const PlatformError &e) {
        Table1.cancel();
        qCWarning(lcUser).noquote() << QStringLiteral("the password of user %1 stays as typed: %2").arg(name, QString::fromUtf8(e.what()));
    }
}

void TForm6::rememberLogin()
{
    const QString fileName = settingsFileName();
    access::prepareOwnerOnly(fileName);
    {
        access::UserSettings settings;
        settings.beginGroup(access::UserSettings::group());
        settings.setValue(UserNameValue, Edit1->text());
        // The password is kept only when the operator asked for it.
        if (CheckBox1->isChecked())
            settings.setValue(PasswordValue, Edit2->text());
        else
            settings.remove(PasswordValue);
        settings.setValue(SaveFlagValue, CheckBox1->isChecked() ? 1 : 0);
        settings.endGroup();
        settings.sync();
    }
    // A store that cannot be written remembers nothing; the login still succeeds.
    access::keepOwnerOnly(fileName);
}

bool TForm6::Edit2KeyPress(QChar key)
{
    if (key != QChar(13))
        return false;
    Button1Click();
    return true;
}

void TForm6::Button2Click()
{
    endProgram();
}

void TForm6::FormClose()
{
    endProgram();
}

void TForm6::endProgram()
{
    // Ending the event loop closes the windows still shown, this one included: ask once.
    if (m_ending)
        return;
    m_ending = true;
    emit terminateRequested();
    QCoreApplication::quit();
}
