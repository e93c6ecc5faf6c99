#pragma once

#include <QObject>

class QEvent;
class QWidget;

namespace ui {

// Number fields take only the typed digits 0 to 9: every other typed character, Backspace
// included, is dropped, and so is text composed by an input method. Tab and Shift+Tab still
// move the focus on, as from any field.
bool isDiscardedInput(QEvent *event);

// Installs that rule on a line edit, or on an editable combo box and its line edit (the
// focused combo box hands its keys straight to its line edit, past any filter of its own).
class DigitsOnly : public QObject
{
    Q_OBJECT
public:
    static void install(QWidget *field);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
};

} // namespace ui
