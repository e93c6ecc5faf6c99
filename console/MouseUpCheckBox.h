#pragma once

#include <QCheckBox>
#include <QMouseEvent>

// A check box that reports every mouse button released on it, after the box has taken the
// click: the switches send the state they show then, and a state set by the program or the
// keyboard sends nothing.
class MouseUpCheckBox : public QCheckBox
{
    Q_OBJECT
public:
    using QCheckBox::QCheckBox;

signals:
    void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        QCheckBox::mouseReleaseEvent(event);
        const QPoint at = event->position().toPoint();
        emit MouseUp(event->button(), event->modifiers(), at.x(), at.y());
    }
};
