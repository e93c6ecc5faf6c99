/*
 * Drives the matrix editor through an endless random sequence of adds, modifies and deletes, each
 * made by clicking the editor's own buttons. Every choice comes from one generator seeded once, so
 * the same seed replays the same draws. Messages are read and cleared after each click, so each
 * outcome line reflects that operation alone.
 */
#include "tests/reliability/EditorWriter.h"

#include "catalogue/Marixedit.h"
#include "console/Main.h"
#include "tests/reliability/WriterOutput.h"
#include "ui/Messages.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>

namespace reliability {

namespace {

// A channel count: mostly small, now and then the largest matrix.
int channelCount(QRandomGenerator &random)
{
    // One draw in ten gives 72; otherwise the count is from 0 to 16, so zero channels are tried
    // too.
    return random.bounded(10) == 0 ? 72 : int(random.bounded(17));
}

// "done", or the first message the click showed.
void sayOutcome()
{
    const QStringList shown = Messages::texts();
    say(shown.isEmpty() ? QStringLiteral("done") : QStringLiteral("refused ") + shown.first().simplified());
    // Cleared so the next operation reports only its own messages.
    Messages::clearRecords();
}

} // namespace

void fillEditor(TForm3 &editor, const QString &name, int in, int out)
{
    editor.ComboBox1->setCurrentIndex(editor.ComboBox1->findText(QStringLiteral("VCA")));
    editor.Edit1->setText(name);
    editor.Edit2->setText(QString::number(in));
    editor.Edit3->setText(QString::number(out));
    editor.RadioButton3->setChecked(true);
}

int runEditorWriter(const QString &appDirectory, quint32 seed, int firstId)
{
    Messages::setTestMode(true);
    TForm1 main(appDirectory);
    TForm3 editor(&main);
    editor.show();
    if (!Messages::texts().isEmpty()) {
        say(QStringLiteral("refused ") + Messages::texts().first().simplified());
        return 2;
    }
    say(QByteArray("ready"));

    QRandomGenerator random(seed);
    // The loop has no exit; id grows by one each operation, whether or not a new name used it.
    for (int id = firstId;; ++id) {
        QListWidget *list = editor.ListBox1;
        const int listed = list->count();
        const quint32 pick = random.bounded(10);
        // pick is drawn even when fewer than two matrices are listed, which forces an add;
        // otherwise 0–3 add, 4–7 modify and 8–9 delete.
        if (listed < 2 || pick < 4) {
            const QString name = QStringLiteral("矩阵%1").arg(id);
            const int in = channelCount(random), out = channelCount(random);
            say(QStringLiteral("begin add %1 %2 %3").arg(name).arg(in).arg(out));
            fillEditor(editor, name, in, out);
            editor.BitBtn1->click();
        } else {
            const int row = int(random.bounded(listed));
            const QString old = list->item(row)->text();
            list->setCurrentRow(row); // selects it: the fields are filled from its row
            if (pick < 8) {
                // One modify in three takes a fresh name from id, which makes it a rename.
                const QString name = random.bounded(3) == 0 ? QStringLiteral("矩阵%1").arg(id) : old;
                const int in = channelCount(random), out = channelCount(random);
                say(QStringLiteral("begin modify %1 %2 %3 %4").arg(old, name).arg(in).arg(out));
                fillEditor(editor, name, in, out);
                editor.Button2->click();
            } else {
                say(QStringLiteral("begin delete %1").arg(old));
                editor.BitBtn2->click();
            }
        }
        sayOutcome();
    }
}

} // namespace reliability
