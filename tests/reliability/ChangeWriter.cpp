/*
 * Runs one editor change under the killing SQLite layer. It builds the main form and editor, fills
 * the fields for the chosen kind and picks that kind's button, then counts file events around the
 * single click. Any text in Messages, before or after the click, ends the run with code 2.
 */
#include "tests/reliability/ChangeWriter.h"

#include "catalogue/Marixedit.h"
#include "console/Main.h"
#include "tests/reliability/EditorWriter.h"
#include "tests/reliability/KillingVfs.h"
#include "tests/reliability/WriterOutput.h"
#include "ui/Messages.h"

#include <QListWidget>
#include <QPushButton>

namespace reliability {

namespace {

// Makes the row named exactly this current; when no row has the name, the current item stays as it
// was.
void select(TForm3 &editor, const QString &name)
{
    const QList<QListWidgetItem *> found = editor.ListBox1->findItems(name, Qt::MatchExactly);
    if (!found.isEmpty())
        editor.ListBox1->setCurrentItem(found.first());
}

} // namespace

int runChangeWriter(const QString &appDirectory, const QString &kind, int killAt)
{
    // Installed before TForm1 opens its files, because only connections opened after this use the
    // layer.
    installKillingVfs();
    Messages::setTestMode(true);
    TForm1 main(appDirectory);
    TForm3 editor(&main);
    editor.show();

    QPushButton *button = nullptr;
    if (kind == QLatin1String("add")) {
        fillEditor(editor, QStringLiteral("矩阵C"), 3, 2);
        button = editor.BitBtn1;
    } else if (kind == QLatin1String("modify")) {
        select(editor, QStringLiteral("矩阵A"));
        fillEditor(editor, QStringLiteral("矩阵A"), 5, 1);
        button = editor.Button2;
    } else if (kind == QLatin1String("rename")) {
        select(editor, QStringLiteral("矩阵A"));
        fillEditor(editor, QStringLiteral("矩阵D"), 2, 2);
        button = editor.Button2;
    } else if (kind == QLatin1String("delete")) {
        select(editor, QStringLiteral("矩阵A"));
        button = editor.BitBtn2;
    } else {
        // An unknown kind returns 64 before anything is said or counted.
        return 64;
    }
    // Checked before arming, so a refusal while showing or filling the editor is not taken for
    // part of the killed change.
    if (!Messages::texts().isEmpty()) {
        say(QStringLiteral("refused ") + Messages::texts().first().simplified());
        return 2;
    }
    say(QByteArray("ready"));
    armKill(killAt);
    button->click();
    // Reached only when killAt was 0 or beyond the last event, so events is the full count a
    // caller can choose kill points from.
    const int events = disarmKill();
    if (!Messages::texts().isEmpty()) {
        say(QStringLiteral("refused ") + Messages::texts().first().simplified());
        return 2;
    }
    say(QStringLiteral("done %1").arg(events));
    return 0;
}

} // namespace reliability
