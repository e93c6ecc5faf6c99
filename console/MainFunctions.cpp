#include "console/Main.h"

#include "console/Guards.h"
#include "core/Commands.h"
#include "ui/Messages.h"

#include <QCheckBox>
#include <QTabBar>

using Outcome = link::DeviceLink::Outcome;

void TForm1::CheckBox5MouseUp(Qt::MouseButton, Qt::KeyboardModifiers, int, int)
{
    sendSwitch(CheckBox5, core::powerSavingCommand);
}

void TForm1::CheckBox6MouseUp(Qt::MouseButton, Qt::KeyboardModifiers, int, int)
{
    sendSwitch(CheckBox6, core::muteCommand);
}

void TForm1::CheckBox7MouseUp(Qt::MouseButton, Qt::KeyboardModifiers, int, int)
{
    sendSwitch(CheckBox7, core::freezeCommand);
}

void TForm1::Button3Click()
{
    if (TabControl1->count() == 0 || exchangeRunning())
        return;
    if (!Messages::question(tr("你是否要将机器复位到出厂缺省设置？"), Messages::caption(Messages::WarningCaption), this))
        return;
    if (!confirmLockedMatrix(tr("%1 已锁定，复位会改变全部输出，是否继续？"), QStringLiteral("reset")))
        return;
    // The reset changes every output at once: no step before it can be undone.
    if (sendFunction(core::FactoryReset, link::DeviceLink::Clear::First) && !isOffline())
        endHistory();
}

bool TForm1::exchangeRunning() const
{
    return CommandBusy || !TabControl1->isEnabled();
}

void TForm1::sendSwitch(MouseUpCheckBox *box, std::string (*command)(bool on))
{
    if (TabControl1->count() == 0)
        return;
    // Sending now would empty the receive buffer under a command awaiting its reply.
    if (exchangeRunning()) {
        box->setChecked(box->checkedBeforeClick());
        return;
    }
    if (!sendFunction(command(box->isChecked()), link::DeviceLink::Clear::BeforeWrite))
        box->setChecked(box->checkedBeforeClick()); // the matrix was not told: it is as it was
}

bool TForm1::sendFunction(const std::string &text, link::DeviceLink::Clear clear)
{
    if (TabControl1->count() == 0)
        return false;
    // A TCP send waits for its connection: no other matrix may be loaded meanwhile.
    const guards::TabsHeld tabs(TabControl1);
    switch (Link->send(QByteArray::fromStdString(text), QByteArray(), clear)) {
    case Outcome::Sent:
        return true;
    case Outcome::NotSent:
        if (isOffline())
            return true; // no device: what the console shows is all there is
        break;
    default:
        break;
    }
    Messages::info(tr("矩阵连接失败!"), this);
    return false;
}
