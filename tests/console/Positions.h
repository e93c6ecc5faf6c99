#pragma once

// Several positions on one set of tables, for the tests of the main window: another
// position's program folder (on SQLite the same folder, on PostgreSQL a folder of its own
// naming the same schema), and what a window's tabs show.

#include "console/Main.h"
#include "store/Table.h"
#include "tests/support/TempProgramFolder.h"

#include <QStringList>
#include <QTabBar>
#include <QTest>

#include <functional>
#include <optional>

Q_DECLARE_METATYPE(testsupport::Engine)

namespace consoletest {

inline QStringList tabsOf(const TForm1 &form)
{
    QStringList tabs;
    for (int i = 0; i < form.TabControl1->count(); ++i)
        tabs << form.TabControl1->tabText(i);
    return tabs;
}

inline QString currentTab(const TForm1 &form)
{
    return form.TabControl1->tabText(form.TabControl1->currentIndex());
}

// The rows of a test that runs on both engines alike.
inline void engineRows()
{
    QTest::addColumn<testsupport::Engine>("engine");
    QTest::newRow("sqlite") << testsupport::Engine::SQLite;
    QTest::newRow("postgresql") << testsupport::Engine::PostgreSQL;
}

class OtherPosition
{
public:
    explicit OtherPosition(const testsupport::TempProgramFolder &dir)
    {
        if (dir.engine() == testsupport::Engine::PostgreSQL)
            m_own.emplace(dir, QStringLiteral("postgres"));
        m_appDirectory = m_own ? m_own->appDirectory() : dir.appDirectory();
    }
    bool isValid() const { return !m_own || m_own->isValid(); }
    QString appDirectory() const { return m_appDirectory; }
    QString databaseFolder() const { return m_appDirectory + QStringLiteral("KorvathDB"); }

    // Sets one field of the first row the filter shows that also matches `where`, as the
    // channel description window or the preset store dialog does at that position.
    void setField(const QString &table, const QString &filter, const std::function<bool(store::Table &)> &where,
                  const QString &field, const QString &value) const
    {
        store::Table t;
        t.setDatabaseName(databaseFolder());
        t.setTableName(table);
        t.setFilter(filter);
        t.setFiltered(true);
        t.open();
        for (t.first(); !t.eof(); t.next()) {
            if (where(t)) {
                t.edit();
                t.fieldByName(field).setAsString(value);
                t.post();
                break;
            }
        }
        t.close();
    }

private:
    std::optional<testsupport::TempProgramFolder> m_own;
    QString m_appDirectory;
};

} // namespace consoletest
