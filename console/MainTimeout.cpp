#include "console/Main.h"

#include "store/TableScope.h"

void TForm1::readStoredTimeout()
{
    store::TableScope scope(Table4);
    Table4.setKey();
    Table4.setKeyValue(QStringLiteral("Key"), QStringLiteral("timeout"));
    if (!Table4.gotoKey())
        Table4.first();
    Link->setCommTimeout(Table4.fieldByName(QStringLiteral("Value")).asInteger());
}

void TForm1::N8Click() {}

void TForm1::N10Click() {}
