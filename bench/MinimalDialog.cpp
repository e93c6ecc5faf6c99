// sarvelon-bench-minimal: the yardstick of the start-up and memory figures, a Qt Widgets
// program as small as a login can be: one dialog with a Chinese label and two line edits.
// It marks its first paint as "login" for sarvelon-bench (ui/BenchMark.h).

#include "ui/BenchMark.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("登录"));
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("用户名"), &dialog));
    layout->addWidget(new QLineEdit(&dialog));
    auto *password = new QLineEdit(&dialog);
    password->setEchoMode(QLineEdit::Password);
    layout->addWidget(password);
    ui::benchmark::markNextPaint(&dialog, "login");
    dialog.show();
    return app.exec();
}
