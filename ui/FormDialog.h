#pragma once

#include <QDialog>

#include <functional>

class QLineEdit;

namespace ui {

// A dialog window of the console. Showing it (by the program, not a window manager's restore)
// runs its FormShow and closing it runs its FormClose, each as a guarded handler. Escape is no
// way out past FormClose: it does nothing, or closes as the close box does when the window asks
// for that. Enter in a given edit runs the window's handler for it instead of the default button.
// Its shown texts are set in retranslateUi, which the window's constructor runs and the change
// of the language runs again.
class FormDialog : public QDialog
{
    Q_OBJECT
public:
    explicit FormDialog(QWidget *parent = nullptr);

    virtual void FormShow() {}
    virtual void FormClose() {}

protected:
    virtual void retranslateUi() {}
    void changeEvent(QEvent *event) override;
    void setEscapeCloses(bool closes) { m_escapeCloses = closes; }
    // handler answers whether it took the key.
    void runOnEnter(QLineEdit *edit, std::function<bool()> handler);

    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_escapeCloses = false;
    QLineEdit *m_enterEdit = nullptr;
    std::function<bool()> m_enterHandler;
};

} // namespace ui
