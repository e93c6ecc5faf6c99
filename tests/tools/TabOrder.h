#pragma once

// Tab presses move the keyboard focus through the widgets in the given order.

#include <QApplication>
#include <QTest>
#include <QWidget>

inline bool followsTabOrder(QWidget *window, const QList<QWidget *> &order)
{
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window))
        return false;
    order.first()->setFocus(Qt::TabFocusReason);
    for (int i = 1; i < order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        if (QApplication::focusWidget() != order[i]) {
            qWarning() << "after" << order[i - 1] << "comes" << QApplication::focusWidget() << "not" << order[i];
            return false;
        }
    }
    return true;
}
