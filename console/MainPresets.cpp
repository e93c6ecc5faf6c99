#include "console/Main.h"

#include "store/TableScope.h"
#include "ui/Text.h"

#include <QListWidget>

#include <memory>

void TForm1::resetPresetList()
{
    ListBox1->clear();
    for (int n = 1; n <= 32; ++n)
        ListBox1->addItem(QString::number(n) + QStringLiteral(":NULL"));
}

void TForm1::applyStatusToPresets(const std::array<int, 33> &presets)
{
    bool anyStored = false;
    for (int n = 1; n <= 32; ++n)
        anyStored = anyStored || presets[n] != 0;
    std::unique_ptr<store::TableScope> scope;
    if (anyStored)
        scope = std::make_unique<store::TableScope>(Table3);
    QStringList entries;
    for (int n = 1; n <= 32; ++n) {
        const QString number = QString::number(n);
        if (presets[n] == 0) {
            entries << number + QStringLiteral(":NULL");
            continue;
        }
        // A stored preset with no description row of its own still gets its entry, since
        // the entry's position is the preset number.
        QString text = number + ui::uiText(":预置场景");
        Table3.first();
        while (!Table3.eof()) {
            if (Table3.fieldByName(QStringLiteral("NAME")).asString() == CurrentMatrixName
                && Table3.fieldByName(QStringLiteral("SCREEN_NO")).asInteger() == n) {
                const QString desc = Table3.fieldByName(QStringLiteral("DESC")).asString();
                if (desc != QLatin1String("NULL"))
                    text = number + QStringLiteral(":") + desc;
                break;
            }
            Table3.next();
        }
        entries << text;
    }
    // The list comes out as emptied and refilled: the entries above, nothing selected, no
    // current entry, scrolled to the top. Entries that read the same are kept rather than
    // made anew, which a refresh of an unchanged matrix would otherwise pay for every time.
    if (ListBox1->count() != entries.size()) {
        ListBox1->clear();
        ListBox1->addItems(entries);
        return;
    }
    for (int i = 0; i < entries.size(); ++i) {
        QListWidgetItem *item = ListBox1->item(i);
        if (item->text() != entries[i])
            item->setText(entries[i]);
    }
    ListBox1->clearSelection();
    ListBox1->setCurrentItem(nullptr);
    ListBox1->scrollToTop();
}
