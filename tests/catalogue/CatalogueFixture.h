#pragma once

// The matrix editor and the channel description window over a temporary program folder, with
// a real main window (the console fixture's, against the in-process simulator) as the window
// whose tabs the editor rebuilds and whose serial port the connection test borrows.
//
//   cataloguetest::Editor e;                       // empty catalogue tables, main window shown
//   e.open();                                      // the editor shown (not modal) as from its menu item
//   e.enter({"HDMI", "M1", "8", "4", true, e.form3->RadioButton2});
//   e.form3->BitBtn1->click();                     // add
//   QCOMPARE(e.channelRows("M1").size(), 12);

#include "catalogue/Channeldesc.h"
#include "catalogue/Marixedit.h"
#include "tests/console/ConsoleFixture.h"
#include "ui/Application.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

#include <memory>

namespace cataloguetest {

using consoletest::u;

// What the editor's fields hold for one matrix.
struct Fields
{
    QString series;
    QString name;
    QString inputs;
    QString outputs;
    bool audio = false;
    int mode = 0; // 0 "串口", 1 "网口", 2 "离线模式"
};

// The editor and the channel description window over a real main window and simulator.
class Editor
{
public:
    consoletest::Console c;
    std::unique_ptr<TForm7> form7;
    std::unique_ptr<TForm3> form3;

    // The three catalogue tables exist and are empty; a test adds its matrices before open().
    explicit Editor(int timeoutMs = 200)
        : c(timeoutMs)
    {
        for (const char *table : {"MatrixDB.DB", "ChannelDescDB.DB", "ScreenDescDB"})
            c.dir.createEmptyTable(QLatin1String(table));
    }

    ~Editor()
    {
        form3.reset();
        form7.reset();
    }

    // Shows the main window (its first tab loads) and then the editor, as its menu item does
    // but without a modal loop, so that the test goes on while it is shown.
    void open()
    {
        if (!c.form)
            c.startClean();
        if (!form3) {
            form7 = std::make_unique<TForm7>(c.form.get());
            form3 = std::make_unique<TForm3>(c.form.get());
            form3->Form7 = form7.get();
        }
        form3->show();
    }

    // Fills the fields as the operator would: numbers typed key by key, the mode clicked.
    void enter(const Fields &f) const
    {
        form3->ComboBox1->setCurrentIndex(form3->ComboBox1->findText(f.series));
        form3->Edit1->setText(f.name);
        type(form3->Edit2, f.inputs);
        type(form3->Edit3, f.outputs);
        form3->CheckBox1->setChecked(f.audio);
        QRadioButton *modes[] = {form3->RadioButton1, form3->RadioButton2, form3->RadioButton3};
        click(modes[f.mode]);
    }

    // A real click on a radio button's indicator.
    static void click(QRadioButton *button)
    {
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
    }

    // Types the text key by key, Chinese characters included (as an input method delivers them
    // as key text).
    static void type(QLineEdit *field, const QString &text)
    {
        field->clear();
        for (const QChar ch : text)
            QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }

    void add(const Fields &f) const
    {
        enter(f);
        form3->BitBtn1->click();
    }

    // Selects a list entry with a real click.
    void select(const QString &name) const
    {
        const QList<QListWidgetItem *> found = form3->ListBox1->findItems(name, Qt::MatchExactly);
        QVERIFY2(!found.isEmpty(), qPrintable(name));
        QListWidget *list = form3->ListBox1;
        list->scrollToItem(found.first());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found.first()).center());
    }

    QStringList listed() const
    {
        QStringList names;
        for (int i = 0; i < form3->ListBox1->count(); ++i)
            names << form3->ListBox1->item(i)->text();
        return names;
    }

    // Stored rows, each as its fields' texts in declared order.
    QVector<QStringList> catalogueRows() const { return c.dir.rows(QStringLiteral("MatrixDB.DB")); }
    QVector<QStringList> allChannelRows() const { return c.dir.rows(QStringLiteral("ChannelDescDB.DB")); }
    QVector<QStringList> allPresetRows() const { return c.dir.rows(QStringLiteral("ScreenDescDB")); }
    QVector<QStringList> channelRows(const QString &matrix) const
    {
        return c.dir.rows(QStringLiteral("ChannelDescDB.DB"), QStringLiteral("MatrixName = '") + matrix + QLatin1Char('\''));
    }
    QVector<QStringList> presetRows(const QString &matrix) const
    {
        return c.dir.rows(QStringLiteral("ScreenDescDB"), QStringLiteral("NAME = '") + matrix + QLatin1Char('\''));
    }

    // "In 1 desc" ... per channel row of a matrix, in table order.
    QStringList channels(const QString &matrix) const
    {
        QStringList out;
        for (const QStringList &row : channelRows(matrix))
            out << row.value(1) + QLatin1Char(' ') + row.value(3) + QLatin1Char(' ') + row.value(2);
        return out;
    }

    // The grid of the channel description window, one "type no desc" per row.
    QStringList gridRows() const
    {
        QStringList out;
        for (int r = 0; r < form7->DBGrid1->rowCount(); ++r)
            out << form7->DBGrid1->item(r, 0)->text() + QLatin1Char(' ') + form7->DBGrid1->item(r, 1)->text()
                       + QLatin1Char(' ') + form7->DBGrid1->item(r, 2)->text();
        return out;
    }

    // A real click on a row of the channel description grid.
    void clickGridRow(int row) const
    {
        QTableWidget *grid = form7->DBGrid1;
        const QRect rect = grid->visualItemRect(grid->item(row, 0));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, rect.center());
    }
};

// "box|错误提示|text": an input error as the editor shows it.
inline QString errorBox(const char *text)
{
    return QStringLiteral("box|") + u("错误提示") + QLatin1Char('|') + u(text);
}

// "box|<application title>|text": an error shown by the default error display.
inline QString errorDisplay(const QString &text)
{
    return QStringLiteral("box|") + u(Messages::AppTitle) + QLatin1Char('|') + text;
}

} // namespace cataloguetest

// The application object whose dispatch shows errors, and the message module in test mode.
#define CATALOGUE_TEST_MAIN(TestClass)                                                     \
    int main(int argc, char **argv)                                                        \
    {                                                                                      \
        SarvelonApplication app(argc, argv);                                               \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                           \
        Messages::setTestMode(true);                                                       \
        TestClass tc;                                                                      \
        QTEST_SET_MAIN_SOURCE_PATH                                                         \
        return QTest::qExec(&tc, argc, argv);                                              \
    }
