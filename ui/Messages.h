#pragma once

#include <QList>
#include <QString>

class QMessageBox;
class QWidget;

// Every message box, plain message, Yes/No question and text input goes through here, so
// that tests can record each call and answer it without a modal box.
namespace Messages {

// The captions in their source form; caption() gives them in the language shown.
extern const char *const AppTitle;       // "Sarvelon矩阵管理系统"
extern const char *const InfoCaption;    // "信息提示"
extern const char *const ErrorCaption;   // "错误提示"
extern const char *const WarningCaption; // "警告"
QString caption(const char *source);
inline QString appTitle() { return caption(AppTitle); }

enum class Kind { Box, Plain, Question, Input, File };

struct Record
{
    Kind kind;
    QString text;
    QString caption;
    QString value = {}; // an input's edit text as offered
};

// Box with an OK button, no icon.
void box(const QString &text, const QString &caption, QWidget *parent = nullptr);
inline void info(const QString &text, QWidget *parent = nullptr) { box(text, caption(InfoCaption), parent); }
inline void error(const QString &text, QWidget *parent = nullptr) { box(text, caption(ErrorCaption), parent); }
// Plain message dialog, captioned with the application's title.
void plain(const QString &text, QWidget *parent = nullptr);
// Yes/No question without an icon; true for Yes.
bool question(const QString &text, const QString &caption, QWidget *parent = nullptr);
// Text input with OK and Cancel; true and value changed on OK.
bool input(const QString &caption, const QString &prompt, QString &value, QWidget *parent = nullptr);
// The file dialog: a file to read (save false) or to write (save true), path offered and, on
// OK, replaced by the one chosen; false when cancelled. filter: "CSV (*.csv)".
bool fileName(bool save, const QString &caption, const QString &filter, QString &path, QWidget *parent = nullptr);

// The box the production mode runs for a box, a plain message (caption: the application's
// title) or a question (yesNo): no icon, and at least as wide as its whole caption, which the
// window frame would otherwise cut. The caller owns and runs it.
QMessageBox *createBox(const QString &text, const QString &caption, bool yesNo, QWidget *parent = nullptr);

// Test mode: nothing is shown; calls are recorded; questions and inputs take queued answers
// (a question with none queued answers No, an input with none queued is cancelled).
void setTestMode(bool on);
bool testMode();
QList<Record> records();
QStringList texts(); // the texts of the recorded calls, in order
void clearRecords();
void queueQuestionAnswer(bool yes);
void queueInputAnswer(bool ok, const QString &value = QString());
void queueFileAnswer(bool ok, const QString &path = QString()); // none queued: cancelled

} // namespace Messages
