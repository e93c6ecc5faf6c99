#pragma once

#include <QCheckBox>
#include <QMouseEvent>

// A check box that reports every mouse button released on it, after the box has taken the
// click: the switches send the state they show then, and a state set by the program or the
// keyboard sends nothing. It remembers what it showed when the button went down, so that a
// click that reached nothing can be taken back.
class MouseUpCheckBox : public QCheckBox
{
    Q_OBJECT
public:
    using QCheckBox::QCheckBox;

    // The state before the click now being released (the state now when no click came).
    bool checkedBeforeClick() const { return m_pressed ? m_before : isChecked(); }

signals:
    void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        m_pressed = true;
        m_before = isChecked();
        QCheckBox::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        QCheckBox::mouseReleaseEvent(event);
        const QPoint at = event->position().toPoint();
        emit MouseUp(event->button(), event->modifiers(), at.x(), at.y());
        m_pressed = false;
    }

private:
    bool m_pressed = false;
    bool m_before = false;
};
