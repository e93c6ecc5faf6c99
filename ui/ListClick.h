#pragma once

#include <QObject>

#include <functional>

class QListWidget;

namespace ui {

// A list's click event as the operator knows it: once for each mouse click on an entry (also
// on the entry already selected) and once for each selection the keyboard moves. Qt reports a
// click on a new entry twice (the selection changed, then the click); a handler that reads a
// table would then read it, and report a bad row, twice.
class ListClick : public QObject
{
    Q_OBJECT
public:
    // The handler runs as a guarded handler (ui/Handler.h).
    static void connect(QListWidget *list, std::function<void()> handler);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ListClick(QListWidget *list, std::function<void()> handler);
    void selectionChanged();
    void clicked();

    std::function<void()> m_handler;
    bool m_ranForThisPress = false;
};

} // namespace ui
