/*
 * Drives the main window and the matrix editor offscreen in named steps, each announced on
 * standard output with the messages it recorded, then checks that the event loop still serves a
 * queued call.
 */
#include "tests/reliability/WindowProbe.h"

#include "catalogue/Marixedit.h"
#include "console/Main.h"
#include "tests/reliability/WriterOutput.h"
#include "ui/Messages.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <functional>

namespace reliability {

namespace {

void step(const char *name, const std::function<void()> &act)
{
    say(QByteArray("step ") + name);
    // Records are cleared first, so the messages printed after a step belong to that step alone.
    Messages::clearRecords();
    act();
    for (const Messages::Record &r : Messages::records())
        say(QStringLiteral("message ") + r.caption + QLatin1Char('|') + r.text.simplified());
}

} // namespace

int runWindowProbe(const QString &appDirectory)
{
    Messages::setTestMode(true);
    TForm1 *main = nullptr;
    TForm3 *editor = nullptr;
    step("start", [&] {
        main = new TForm1(appDirectory);
        main->show();
    });
    step("editor", [&] {
        editor = new TForm3(main);
        editor->show();
    });
    step("add", [&] {
        // Fills the editor as an operator would: the VCA entry, a name, 4 and 4, the third radio
        // button, then a click on BitBtn1.
        editor->ComboBox1->setCurrentIndex(editor->ComboBox1->findText(QStringLiteral("VCA")));
        editor->Edit1->setText(QStringLiteral("新矩阵"));
        editor->Edit2->setText(QStringLiteral("4"));
        editor->Edit3->setText(QStringLiteral("4"));
        editor->RadioButton3->setChecked(true);
        editor->BitBtn1->click();
    });
    // Still serving: a queued call comes back.
    bool served = false;
    // Queued, so the lambda runs only if events are served during the 20 ms wait; served lives
    // until return.
    QMetaObject::invokeMethod(main, [&] { served = true; }, Qt::QueuedConnection);
    QTest::qWait(20);
    if (served)
        say(QByteArray("alive"));
    delete editor;
    delete main;
    return 0;
}

} // namespace reliability
