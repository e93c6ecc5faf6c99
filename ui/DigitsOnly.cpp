/*
 * Keeps number fields to typed ASCII digits. install creates one filter object owned by the field
 * and attaches it to the field, and also to the line edit of an editable combo box. The filter
 * swallows every event that isDiscardedInput rejects and passes on all the others.
 */
#include "ui/DigitsOnly.h"

#include <QComboBox>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace ui {

namespace {

bool allDigits(const QString &text)
{
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

} // namespace

bool isDiscardedInput(QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
            return false;
        // A key with empty text, such as a bare modifier or an arrow key, counts as all digits and
        // passes. A key whose text holds any character outside '0' to '9' is dropped.
        return !allDigits(key->text());
    }
    if (event->type() == QEvent::InputMethod) {
        const auto *im = static_cast<QInputMethodEvent *>(event);
        // An input-method event is dropped while it carries preedit text, even when its commit
        // string is all digits, so composition never shows in the field.
        return !allDigits(im->commitString()) || !im->preeditString().isEmpty();
    }
    return false;
}

void DigitsOnly::install(QWidget *field)
{
    auto *filter = new DigitsOnly(field);
    field->installEventFilter(filter);
    if (auto *box = qobject_cast<QComboBox *>(field); box && box->lineEdit())
        box->lineEdit()->installEventFilter(filter);
}

bool DigitsOnly::eventFilter(QObject *watched, QEvent *event)
{
    if (isDiscardedInput(event))
        return true;
    return QObject::eventFilter(watched, event);
}

} // namespace ui
