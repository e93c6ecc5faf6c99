/*
 * Drives a matrix editor window through its own widgets and reads back what happened. Each change
 * clears the recorded messages and, except add, first selects the matrix by its exact list text.
 * It then fills the edit fields and clicks the editor's button. outcome (or remove's own check)
 * turns the first recorded message, or the list's state afterwards, into the string returned.
 */
#include "tests/console/EditorDesk.h"

#include "ui/Messages.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

namespace consoletest {

// main is declared before editor, so it is built first and already exists when editor takes its
// address as the parent.
EditorDesk::EditorDesk(const QString &appDirectory, bool showMain) : main(appDirectory), editor(&main)
{
    if (showMain)
        main.show();
    editor.show(); // lists the catalogue as it stands
}

bool EditorDesk::select(const QString &name)
{
    // Exact match on the whole item text, so a name that is only a prefix of a listed one is not
    // found.
    const QList<QListWidgetItem *> found = editor.ListBox1->findItems(name, Qt::MatchExactly);
    if (found.isEmpty())
        return false;
    editor.ListBox1->setCurrentItem(found.first()); // its row fills the fields
    return true;
}

// An empty result needs both no message and the name listed; with no message and no such item it
// is "not listed". Clearing here leaves the next call starting from no messages.
QString EditorDesk::outcome(const QString &name)
{
    const QStringList shown = Messages::texts();
    Messages::clearRecords();
    if (!shown.isEmpty())
        return shown.first();
    return editor.ListBox1->findItems(name, Qt::MatchExactly).isEmpty() ? QStringLiteral("not listed") : QString();
}

QString EditorDesk::add(const QString &name, int in, int out)
{
    Messages::clearRecords();
    // findText gives -1 when no item reads "VCA", and setCurrentIndex(-1) leaves the combo with no
    // selection.
    editor.ComboBox1->setCurrentIndex(editor.ComboBox1->findText(QStringLiteral("VCA")));
    editor.Edit1->setText(name);
    editor.Edit2->setText(QString::number(in));
    editor.Edit3->setText(QString::number(out));
    editor.RadioButton3->setChecked(true);
    editor.BitBtn1->click();
    return outcome(name);
}

QString EditorDesk::resize(const QString &name, int in, int out)
{
    Messages::clearRecords();
    if (!select(name))
        return QStringLiteral("no such matrix");
    editor.Edit2->setText(QString::number(in));
    editor.Edit3->setText(QString::number(out));
    editor.Button2->click();
    return outcome(name);
}

QString EditorDesk::rename(const QString &name, const QString &newName)
{
    Messages::clearRecords();
    if (!select(name))
        return QStringLiteral("no such matrix");
    editor.Edit1->setText(newName);
    editor.Button2->click();
    // Checked under the new name, so a rename that leaves only the old name listed comes back as
    // "not listed".
    return outcome(newName);
}

QString EditorDesk::remove(const QString &name)
{
    Messages::clearRecords();
    if (!select(name))
        return QStringLiteral("no such matrix");
    editor.BitBtn2->click();
    const QStringList shown = Messages::texts();
    Messages::clearRecords();
    if (!shown.isEmpty())
        return shown.first();
    // Reversed from outcome: success means the name is gone, so an empty string is returned only
    // when findItems finds nothing.
    return editor.ListBox1->findItems(name, Qt::MatchExactly).isEmpty() ? QString() : QStringLiteral("still listed");
}

} // namespace consoletest
