#include "console/Main.h"

#include "core/StatusReply.h"
#include "store/TableScope.h"
#include "ui/Messages.h"


bool TForm1::findTimeoutRow()
{
    Table4.setKey();
    Table4.setKeyValue(QStringLiteral("Key"), QStringLiteral("timeout"));
    return Table4.gotoKey();
}

void TForm1::readStoredTimeout()
{
    store::TableScope scope(Table4);
    // Without its row the time-out stays as it is; no other row is read in its place.
    if (findTimeoutRow())
        Link->setCommTimeout(Table4.fieldByName(QStringLiteral("Value")).asInteger());
}

void TForm1::N8Click()
{
    QString text = QString::number(CommTimeout());
    if (!Messages::input(tr("设置通讯超时"), tr("通讯超时(毫秒)"), text, this))
        return;
    // Leading blanks, a sign, the digits up to the first other character; none give 0. A
    // time-out of 0 or less ends every wait at once.
    const std::string typed = text.toStdString();
    const int ms = core::readField(typed, 0, typed.size());
    Link->setCommTimeout(ms);

    store::TableScope scope(Table4);
    if (findTimeoutRow()) {
        Table4.edit();
    } else {
        // A table without the row gets it; no other row is written in its place.
        Table4.append();
        Table4.fieldByName(QStringLiteral("Key")).setAsString(QStringLiteral("timeout"));
    }
    Table4.fieldByName(QStringLiteral("Value")).setAsString(QString::number(ms));
    Table4.post();
}

void TForm1::N10Click()
{
    Messages::plain(tr("软件版本V2.00"), this);
}
