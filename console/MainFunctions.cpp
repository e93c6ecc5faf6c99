#include "console/Main.h"

#include "console/Guards.h"
#include "core/Commands.h"
#include "ui/Messages.h"
#include "ui/Text.h"

#include <QCheckBox>
#include <QTabBar>

using Outcome = link::DeviceLink::Outcome;
using ui::uiText;

void TForm1::CheckBox5MouseUp(Qt::MouseButton, Qt::KeyboardModifiers, int, int)
{
    sendFunction(core::powerSavingCommand(CheckBox5->isChecked()), link::DeviceLink::Clear::BeforeWrite);
}

void TForm1::CheckBox6MouseUp(Qt::MouseButton, Qt::KeyboardModifiers, int, int)
{
    sendFunction(core::muteCommand(CheckBox6->isChecked()), link::DeviceLink::Clear::BeforeWrite);
}

void TForm1::CheckBox7MouseUp(Qt::MouseButton, Qt::KeyboardModifiers, int, int)
{
    sendFunction(core::freezeCommand(CheckBox7->isChecked()), link::DeviceLink::Clear::BeforeWrite);
}

void TForm1::Button3Click()
{
    if (TabControl1->count() == 0)
        return;
    if (!Messages::question(uiText("你是否要将机器复位到出厂缺省设置？"), uiText("警告"), this))
        return;
    sendFunction(core::FactoryReset, link::DeviceLink::Clear::First);
}

void TForm1::sendFunction(const std::string &text, link::DeviceLink::Clear clear)
{
    if (TabControl1->count() == 0)
        return;
    // A TCP send waits for its connection: no other matrix may be loaded meanwhile.
    const guards::TabsHeld tabs(TabControl1);
    // No reply is awaited; a box that could not send keeps its new state all the same.
    if (Link->send(QByteArray::fromStdString(text), QByteArray(), clear) == Outcome::LinkDown)
        Messages::info(uiText("矩阵连接失败!"), this);
}
