/*
 * Merges a list's selection-change and click signals into one handler call per operator action. It
 * uses a flag that the viewport's press events reset.
 */
#include "ui/ListClick.h"

#include "ui/Handler.h"

#include <QEvent>
#include <QListWidget>

namespace ui {

void ListClick::connect(QListWidget *list, std::function<void()> handler)
{
    new ListClick(list, std::move(handler));
}

ListClick::ListClick(QListWidget *list, std::function<void()> handler)
    : QObject(list), m_handler(std::move(handler))
{
    list->viewport()->installEventFilter(this);
    QObject::connect(list, &QListWidget::itemSelectionChanged, this, &ListClick::selectionChanged);
    QObject::connect(list, &QListWidget::itemClicked, this, &ListClick::clicked);
}

bool ListClick::eventFilter(QObject *watched, QEvent *event)
{
    // A new press: its click has not been served yet.
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
        m_ranForThisPress = false;
    return QObject::eventFilter(watched, event);
}

void ListClick::selectionChanged()
{
    // Set before the handler runs, so the click signal from the same press sees it and skips. A
    // keyboard move has no click, and the next press resets the flag.
    m_ranForThisPress = true;
    runHandler(m_handler);
}

void ListClick::clicked()
{
    if (!m_ranForThisPress)
        runHandler(m_handler);
    m_ranForThisPress = false;
}

} // namespace ui
