// TForm1: changes to the tables made by this console or by another on the same tables.
#include "console/Main.h"

#include "store/TableWatch.h"
#include "ui/Handler.h"

#include <QApplication>
#include <QTimer>

#include <utility>

namespace {
// How soon a change put off by a running exchange or an open window is looked at again.
constexpr int RetryMs = 100;
const QStringList CatalogueTables{QStringLiteral("MatrixDB.DB"), QStringLiteral("ChannelDescDB.DB"),
                                  QStringLiteral("ScreenDescDB")};
} // namespace

void TForm1::watchTables()
{
    if (Watch)
        return;
    Watch = new store::TableWatch(DatabaseFolder, this);
    connect(Watch, &store::TableWatch::tablesChanged, this, &TForm1::TablesChanged);
}

void TForm1::TablesChanged(const QStringList &tables)
{
    for (const QString &table : tables)
        if (!m_changedTables.contains(table))
            m_changedTables << table;
    applyTableChanges();
}

void TForm1::applyTableChanges()
{
    if (m_changedTables.isEmpty() || !m_shown)
        return;
    // Inside a wait, or under a modal window (the editor, a question), the change waits: acting
    // now would rebuild what the running operation holds.
    if (exchangeRunning() || QApplication::activeModalWidget()) {
        QTimer::singleShot(RetryMs, this, [this] { applyTableChanges(); });
        return;
    }
    const QStringList tables = std::exchange(m_changedTables, {});
    bool catalogue = false;
    for (const QString &table : tables)
        catalogue = catalogue || CatalogueTables.contains(table);
    ui::runHandler([&] {
        if (catalogue)
            CatalogueChanged(tables);
        if (tables.contains(QStringLiteral("LockDB")))
            LocksChanged();
    });
}

void TForm1::CatalogueChanged(const QStringList &)
{
}

