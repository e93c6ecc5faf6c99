// TForm1: changes to the tables made by this console or by another on the same tables.
#include "console/Main.h"

#include "store/TableError.h"
#include "store/TableScope.h"
#include "store/TableWatch.h"
#include "ui/Handler.h"
#include "ui/Messages.h"

#include <QApplication>
#include <QEvent>
#include <QTabBar>
#include <QTimer>

#include <functional>
#include <utility>

namespace {
// How soon a change put off by a running exchange or an open window is looked at again.
constexpr int RetryMs = 100;
const QString MatrixTable = QStringLiteral("MatrixDB.DB");
const QString ChannelTable = QStringLiteral("ChannelDescDB.DB");
const QString PresetTable = QStringLiteral("ScreenDescDB");
const QStringList CatalogueTables{MatrixTable, ChannelTable, PresetTable};

// Calls back when the tabs are enabled again: the end of every exchange with the matrix,
// since each holds them while it waits.
class ExchangeEnd : public QObject
{
public:
    ExchangeEnd(QWidget *tabs, std::function<void()> ended) : QObject(tabs), m_ended(std::move(ended))
    {
        tabs->installEventFilter(this);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::EnabledChange && static_cast<QWidget *>(watched)->isEnabled())
            m_ended();
        return false;
    }

private:
    std::function<void()> m_ended;
};

// The fields a load takes from a catalogue row: a row that still reads so needs no new load.
bool sameLoad(const MatrixRecord &a, const MatrixRecord &b)
{
    return a.Name == b.Name && a.Type == b.Type && a.InNum == b.InNum && a.OutNum == b.OutNum && a.Audio == b.Audio
        && a.ComType == b.ComType && a.ComNum == b.ComNum && a.IP == b.IP && a.Port == b.Port;
}
} // namespace

void TForm1::watchTables()
{
    if (Watch)
        return;
    Watch = new store::TableWatch(DatabaseFolder, this);
    connect(Watch, &store::TableWatch::tablesChanged, this, &TForm1::TablesChanged);
    // What waited for an exchange is acted on right after it, at the event loop's next turn,
    // before the operator's next click: routing without a pause never keeps it out.
    new ExchangeEnd(TabControl1, [this] {
        if (!m_changedTables.isEmpty() || !m_awayError.isEmpty())
            QTimer::singleShot(0, this, [this] { applyTableChanges(); });
    });
}

void TForm1::TablesChanged(const QStringList &tables)
{
    for (const QString &table : tables)
        if (!m_changedTables.contains(table))
            m_changedTables << table;
    // The watch hears the tables: the preset descriptions that could not be read are asked again.
    if (std::exchange(m_presetRowsAway, false) && !m_changedTables.contains(PresetTable))
        m_changedTables << PresetTable;
    applyTableChanges();
}

void TForm1::reportTablesAway(const QString &error)
{
    m_awayError = error;
    // Never from inside the refresh that met it.
    QTimer::singleShot(0, this, [this] { applyTableChanges(); });
}

void TForm1::applyTableChanges()
{
    if ((m_changedTables.isEmpty() && m_awayError.isEmpty()) || !m_shown)
        return;
    // Inside a wait, or under a modal window (the editor, a question), the change waits: acting
    // now would rebuild what the running operation holds.
    if (exchangeRunning() || QApplication::activeModalWidget()) {
        if (!std::exchange(m_applyPending, true)) {
            QTimer::singleShot(RetryMs, this, [this] {
                m_applyPending = false;
                applyTableChanges();
            });
        }
        return;
    }
    if (!m_awayError.isEmpty())
        ui::showHandlerError(store::TablesUnreachable(std::exchange(m_awayError, {})));
    const QStringList tables = std::exchange(m_changedTables, {});
    bool catalogue = false;
    for (const QString &table : tables)
        catalogue = catalogue || CatalogueTables.contains(table);
    if (catalogue)
        ui::runHandler([&] { CatalogueChanged(tables); });
    if (tables.contains(QStringLiteral("LockDB")))
        ui::runHandler([&] { LocksChanged(); });
}

void TForm1::CatalogueChanged(const QStringList &tables)
{
    if (tables.contains(MatrixTable) && !followCatalogue())
        return; // loaded anew, or another matrix: its lists are fresh
    if (!matrixLoaded())
        return;
    // Read again into the lists alone: the matrix is neither loaded again nor asked.
    if (tables.contains(ChannelTable)) {
        bool found = false;
        loadChannelDescriptions(found);
    }
    if (tables.contains(PresetTable))
        showPresetDescriptions();
}

bool TForm1::followCatalogue()
{
    const bool loaded = matrixLoaded();
    const int current = TabControl1->currentIndex();
    const QString wanted = loaded ? CurrentMatrixName : current >= 0 ? TabControl1->tabText(current) : QString();
    RebuildTabs();
    int index = -1;
    for (int i = 0; i < TabControl1->count() && index < 0; ++i)
        if (TabControl1->tabText(i) == wanted)
            index = i;
    if (index >= 0) {
        const QSignalBlocker blocker(TabControl1);
        TabControl1->setCurrentIndex(index);
    }
    if (loaded && index >= 0) {
        store::TableScope scope(Table1);
        if (Table1.findKey(wanted) && sameLoad(loadableRecord(), CurrentMatrix))
            return true; // the grid, the link, the take and the undo steps stay as they are
    }
    // Changed: loaded again as a tab change would. Gone (deleted, renamed): the first tab, as
    // after the matrix editor's exit. Either way marks not yet taken were the old matrix's;
    // the operator did not ask to leave, so there is no question, only a word that they went.
    const bool marksDropped = !m_take.isEmpty();
    TabControl1Change();
    if (marksDropped)
        Messages::info(tr("矩阵已在其他位置修改，预选已放弃!"), this);
    return false;
}

