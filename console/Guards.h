#pragma once

#include <QPointer>
#include <QWidget>

// Scope guards of the main window's operations: whatever way an operation ends, a raised
// table error included, the busy flag, the grid and the tabs are released, so the console
// never stays frozen.
namespace guards {

// Disables a control for one operation and enables it again on every way out.
class DisabledUntilExit
{
public:
    explicit DisabledUntilExit(QWidget *widget) : m_widget(widget) { m_widget->setEnabled(false); }
    ~DisabledUntilExit() { m_widget->setEnabled(true); }
    DisabledUntilExit(const DisabledUntilExit &) = delete;
    DisabledUntilExit &operator=(const DisabledUntilExit &) = delete;

private:
    QWidget *m_widget;
};

// Holds the tabs while an exchange waits: a tab change inside the wait would load another
// matrix under it, and the exchange would finish on the new matrix's table and grid.
class TabsHeld
{
public:
    explicit TabsHeld(QWidget *tabs) : m_tabs(tabs), m_wereEnabled(tabs->isEnabled()) { m_tabs->setEnabled(false); }
    ~TabsHeld()
    {
        if (m_wereEnabled)
            m_tabs->setEnabled(true);
    }
    TabsHeld(const TabsHeld &) = delete;
    TabsHeld &operator=(const TabsHeld &) = delete;

private:
    QWidget *m_tabs;
    bool m_wereEnabled;
};

// The busy flag of a grid click, channel selection or status update, with the tabs held;
// the grid, disabled by the operation, is enabled again at the end.
class BusyScope
{
public:
    BusyScope(bool &flag, QWidget *grid, QWidget *tabs) : m_flag(flag), m_grid(grid), m_tabs(tabs) { m_flag = true; }
    ~BusyScope()
    {
        m_flag = false;
        m_grid->setEnabled(true);
    }
    BusyScope(const BusyScope &) = delete;
    BusyScope &operator=(const BusyScope &) = delete;

private:
    bool &m_flag;
    QWidget *m_grid;
    TabsHeld m_tabs;
};

// A grid disabled for its operation gives the keyboard focus away, to the next widget in
// the chain: the tabs, where the operator's next arrow key would load another matrix. The
// grid takes the focus back when it is enabled again, unless the operator has put the focus
// somewhere else meanwhile.
class GridFocus
{
public:
    explicit GridFocus(QWidget *grid) : m_grid(grid), m_had(grid->window()->focusWidget() == grid) {}
    // Notes where the focus went when the grid was disabled.
    void disabled()
    {
        if (m_had)
            m_tookOver = m_grid->window()->focusWidget();
    }
    ~GridFocus()
    {
        if (!m_had || !m_grid->isEnabled())
            return;
        QWidget *now = m_grid->window()->focusWidget();
        if (now == nullptr || now == m_tookOver)
            m_grid->setFocus();
    }
    GridFocus(const GridFocus &) = delete;
    GridFocus &operator=(const GridFocus &) = delete;

private:
    QWidget *m_grid;
    bool m_had;
    QPointer<QWidget> m_tookOver;
};

} // namespace guards
