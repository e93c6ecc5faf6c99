/*
 * Shows message boxes, yes/no questions, text input and file dialogs. In test mode it instead
 * records each call in one shared state and answers from queues the test filled beforehand. Boxes
 * are widened by a spacer to fit their caption. A test sets test mode, queues answers, runs code,
 * then reads records or texts and empties everything with clearRecords.
 */
#include "ui/Messages.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QInputDialog>
#include <QMessageBox>
#include <QQueue>
#include <QSpacerItem>

#include <memory>

namespace Messages {

// Only marked for translation here; caption() translates them in the "Messages" context when
// shown, so they follow the current language.
const char *const AppTitle = QT_TRANSLATE_NOOP("Messages", "Sarvelon矩阵管理系统");
const char *const InfoCaption = QT_TRANSLATE_NOOP("Messages", "信息提示");
const char *const ErrorCaption = QT_TRANSLATE_NOOP("Messages", "错误提示");
const char *const WarningCaption = QT_TRANSLATE_NOOP("Messages", "警告");

QString caption(const char *source)
{
    return QCoreApplication::translate("Messages", source);
}

namespace {
// Created on first use by state(); every function below reads and writes this single instance.
struct State
{
    bool testMode = false;
    QList<Record> records;
    QQueue<bool> questionAnswers;
    QQueue<QPair<bool, QString>> inputAnswers;
    QQueue<QPair<bool, QString>> fileAnswers;
};

State &state()
{
    static State s;
    return s;
}

void record(Kind kind, const QString &text, const QString &caption)
{
    state().records.append({kind, text, caption});
}

// The next queued answer of a dialog that gives a text: on OK the value is replaced; with
// none queued the dialog counts as cancelled.
bool takeAnswer(QQueue<QPair<bool, QString>> &answers, QString &value)
{
    if (answers.isEmpty())
        return false;
    const auto answer = answers.dequeue();
    // A queued cancel uses up its entry and leaves value untouched.
    if (answer.first)
        value = answer.second;
    return answer.first;
}
} // namespace

QMessageBox *createBox(const QString &text, const QString &caption, bool yesNo, QWidget *parent)
{
    auto *mb = new QMessageBox(QMessageBox::NoIcon, caption, text,
                               yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, parent);
    // The frame's caption is about as wide as this text in the title font, and shares the
    // bar with the close box; a box as narrow as a short message would cut it.
    const QFontMetrics title(QApplication::font("QMdiSubWindowTitleBar"));
    // For example, a caption 200 pixels wide asks for 200 * 5 / 4 + 120 = 370 pixels. The spacer
    // spans every column in a new last row, widening the box without adding height. A layout that
    // is not a grid gets no spacer.
    const int wanted = title.horizontalAdvance(caption) * 5 / 4 + 120;
    if (auto *grid = qobject_cast<QGridLayout *>(mb->layout()))
        grid->addItem(new QSpacerItem(wanted, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), grid->rowCount(), 0,
                      1, grid->columnCount());
    return mb;
}

void box(const QString &text, const QString &caption, QWidget *parent)
{
    if (state().testMode) {
        record(Kind::Box, text, caption);
        return;
    }
    // The box has a parent but is not deleted on close, so the unique_ptr deletes it once exec
    // returns instead of leaving it as a child of the parent.
    std::unique_ptr<QMessageBox> mb(createBox(text, caption, false, parent));
    mb->exec();
}

void plain(const QString &text, QWidget *parent)
{
    if (state().testMode) {
        record(Kind::Plain, text, appTitle());
        return;
    }
    std::unique_ptr<QMessageBox> mb(createBox(text, appTitle(), false, parent));
    mb->exec();
}

bool question(const QString &text, const QString &caption, QWidget *parent)
{
    if (state().testMode) {
        record(Kind::Question, text, caption);
        // With no answer queued, a question counts as No.
        return state().questionAnswers.isEmpty() ? false : state().questionAnswers.dequeue();
    }
    std::unique_ptr<QMessageBox> mb(createBox(text, caption, true, parent));
    return mb->exec() == QMessageBox::Yes;
}

bool input(const QString &caption, const QString &prompt, QString &value, QWidget *parent)
{
    if (state().testMode) {
        // The prompt becomes the record's text, and the starting value is recorded as well, before
        // takeAnswer may overwrite it.
        state().records.append({Kind::Input, prompt, caption, value});
        return takeAnswer(state().inputAnswers, value);
    }
    bool ok = false;
    const QString result = QInputDialog::getText(parent, caption, prompt, QLineEdit::Normal, value, &ok);
    if (ok)
        value = result;
    return ok;
}

bool fileName(bool save, const QString &caption, const QString &filter, QString &path, QWidget *parent)
{
    if (state().testMode) {
        // The filter is recorded as the text, and the starting path as the fourth field.
        state().records.append({Kind::File, filter, caption, path});
        return takeAnswer(state().fileAnswers, path);
    }
    const QString chosen = save ? QFileDialog::getSaveFileName(parent, caption, path, filter)
                                : QFileDialog::getOpenFileName(parent, caption, path, filter);
    // An empty name means the dialog was cancelled, and path keeps its value.
    if (chosen.isEmpty())
        return false;
    path = chosen;
    return true;
}

void setTestMode(bool on)
{
    state().testMode = on;
}

bool testMode()
{
    return state().testMode;
}

QList<Record> records()
{
    return state().records;
}

QStringList texts()
{
    QStringList result;
    for (const Record &r : state().records)
        result << r.text;
    return result;
}

void clearRecords()
{
    // Unused queued answers are dropped too, so one test's leftovers cannot answer the next; test
    // mode itself stays as it is.
    state().records.clear();
    state().questionAnswers.clear();
    state().inputAnswers.clear();
    state().fileAnswers.clear();
}

void queueQuestionAnswer(bool yes)
{
    state().questionAnswers.enqueue(yes);
}

void queueInputAnswer(bool ok, const QString &value)
{
    state().inputAnswers.enqueue({ok, value});
}

void queueFileAnswer(bool ok, const QString &path)
{
    state().fileAnswers.enqueue({ok, path});
}

} // namespace Messages
