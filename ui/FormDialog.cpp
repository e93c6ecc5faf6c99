/*
 * Ties the dialog's life to guarded handlers. A show started by the program runs FormShow, and a
 * close runs FormClose. A language change runs retranslateUi again. Escape is taken over so it
 * either does nothing or goes through close(). Return or Enter in one chosen edit is caught by
 * this dialog's event filter and handed to that edit's handler, whose answer decides whether the
 * key reaches the default button.
 */
#include "ui/FormDialog.h"

#include "ui/FormLook.h"
#include "ui/Handler.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QShowEvent>

namespace ui {

FormDialog::FormDialog(QWidget *parent) : QDialog(parent, dialogFlags()) {}

void FormDialog::runOnEnter(QLineEdit *edit, std::function<bool()> handler)
{
    // Only one edit is watched at a time. A later call replaces both the edit and the handler, and
    // the earlier edit keeps this filter but no longer matches.
    m_enterEdit = edit;
    m_enterHandler = std::move(handler);
    edit->installEventFilter(this);
}

void FormDialog::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
}

void FormDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        runHandler([this] { FormShow(); });
}

void FormDialog::closeEvent(QCloseEvent *event)
{
    QDialog::closeEvent(event);
    runHandler([this] { FormClose(); });
}

void FormDialog::keyPressEvent(QKeyEvent *event)
{
    // QDialog would hide the window on Escape without a close event, so FormClose would not run.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        if (m_escapeCloses)
            close();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool FormDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_enterEdit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Starts true so that if the handler throws, runHandler shows the error and the key is
            // still consumed instead of reaching the default button.
            bool taken = true;
            runHandler([&] { taken = m_enterHandler(); });
            return taken;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace ui
