// The channel description window: the rows of one matrix in table order, writing one row's
// description, and the main window reading it at its next load.

#include "CatalogueFixture.h"

#include "catalogue/ChannelCsv.h"
#include "store/GbkText.h"

#include <QFile>
#include <QTemporaryDir>

#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QTimer>

using namespace cataloguetest;
using consoletest::messageLog;

namespace {

const QString Offline = u("离线模式");

// Encodes text in code page 936, to build files that the reader must take as GBK rather than
// UTF-8.
QByteArray gbk(const QString &text) { return store::toGbk(text); }
QByteArray utf8(const char *text) { return QByteArray(text); }
// The UTF-8 byte order mark, which export writes first and import accepts.
QByteArray bom() { return QByteArray("\xEF\xBB\xBF"); }

// "line:type number desc" per row read, then "bad:line" per line refused.
QStringList readBack(const catalogue::csv::Read &r)
{
    QStringList out;
    for (const auto &row : r.rows)
        out << QStringLiteral("%1:%2 %3 %4").arg(row.line).arg(row.channel.type).arg(row.channel.number).arg(row.channel.desc);
    for (int line : r.badLines)
        out << QStringLiteral("bad:%1").arg(line);
    return out;
}

// A file of the test's own, and the answer to the file dialog naming it.
struct CsvFile
{
    // The directory and its file are removed along with the CsvFile, so the file exists only while
    // the object lives.
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("desc.csv")); }
    void write(const QByteArray &bytes) const
    {
        QFile f(path());
        // QVERIFY returns only from write, but a failure still marks the running test as failed.
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray bytes() const
    {
        QFile f(path());
        // A missing file gives empty bytes, so the comparison fails instead of the test stopping
        // here.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

// The window shown for a matrix, as the editor's "通道信息描述" shows it.
void showFor(Editor &e, const QString &name)
{
    // Label2 holds the matrix name that the window filters its rows by, so it is set before show.
    e.open();
    e.form7->Label2->setText(name);
    e.form7->show();
}

// "导入" of a file holding the bytes, the file dialog answered with it and the question as given.
void importBytes(Editor &e, const QByteArray &bytes, bool yes)
{
    const CsvFile csv;
    csv.write(bytes);
    // Both answers are queued before the click, because the file dialog and then the question are
    // both asked within the click.
    Messages::queueFileAnswer(true, csv.path());
    Messages::queueQuestionAnswer(yes);
    e.form7->Button3->click();
}

} // namespace

class TestChanneldesc : public QObject
{
    Q_OBJECT

private slots:
    // Each test starts with no records, so messageLog holds only what that test showed.
    void init() { Messages::clearRecords(); }
    void openedFromTheEditor();
    void nothingToDescribe_data();
    void nothingToDescribe();
    void clickCopiesTheRowsDescription();
    void uncataloguedIdentifierGivesAnEmptyGrid();
    void descriptionIsCutTo40Bytes_data();
    void descriptionIsCutTo40Bytes();
    void closeBoxKeepsTheHandleNextShowingFiltersAnew();
    void spreadsheetTextIsRead_data();
    void spreadsheetTextIsRead();
    void exportThenImportChangesNothing();
    void importShowsWhatChangesAndAsks_data();
    void importShowsWhatChangesAndAsks();
    void importRefusesChannelsTheMatrixLacks_data();
    void importRefusesChannelsTheMatrixLacks();
};

// From "通道信息描述" for a matrix of 2 inputs and 1 output: the grid, writing Out 1, and the
// main window showing it once the editor's exit has loaded the matrix again.
void TestChanneldesc::openedFromTheEditor()
{
    Editor e;
    e.c.dir.addMatrix(QStringLiteral("M1"), QStringLiteral("VCA"), 2, 1, true, Offline);
    e.open();
    // NULL is what the main window lists for a channel that has no description.
    QCOMPARE(e.c.form->ListBox3->item(0)->text(), QStringLiteral("NULL"));

    bool ran = false;
    // The window is modal and Button5's click does not return while it is shown, so the checks run
    // from a zero timer inside its event loop. The guard closes the window if a check returns
    // early, so that the click can return.
    QTimer::singleShot(0, e.form7.get(), [&] {
        TForm7 *f = e.form7.get();
        const auto closeAnyway = qScopeGuard([f] {
            if (f->isVisible())
                f->close();
        });
        ran = true;
        QVERIFY(f->isVisible() && f->isModal());
        QCOMPARE(f->windowTitle(), u("通道描述"));
        QCOMPARE(f->Label1->text(), u("矩阵名称："));
        QCOMPARE(f->Label2->text(), QStringLiteral("M1"));
        QCOMPARE(f->Label3->text(), u("通道信息描述"));
        QCOMPARE(f->Button1->text(), u("添   加"));
        QCOMPARE(f->Button2->text(), u("退   出"));
        QStringList headers;
        for (int c = 0; c < f->DBGrid1->columnCount(); ++c)
            headers << f->DBGrid1->horizontalHeaderItem(c)->text();
        QCOMPARE(headers, QStringList({u("通道类型"), u("通道号"), u("通道信息描述")}));
        // Each row reads as type, number and description, with a trailing space when the
        // description is empty. Inputs come before outputs.
        QCOMPARE(e.gridRows(), QStringList({"In 1 ", "In 2 ", "Out 1 "}));

        // Row 2 is Out 1: the two inputs fill rows 0 and 1.
        e.clickGridRow(2);
        QCOMPARE(f->Edit1->text(), QString());
        Editor::type(f->Edit1, u("投影仪"));
        f->Button1->click();
        QCOMPARE(e.gridRows(), QStringList({"In 1 ", "In 2 ", "Out 1 " + u("投影仪")}));
        f->Button2->click();
    });
    e.form3->Button5->click();

    // ran shows that the timer fired, which means the window was really opened.
    QVERIFY(ran);
    QVERIFY(!e.form7->isVisible());
    // Leaving by Button2 deactivates Table1; the close box does not (see
    // closeBoxKeepsTheHandleNextShowingFiltersAnew).
    QVERIFY(!e.form7->Table1.active());
    QCOMPARE(e.channels(QStringLiteral("M1")), QStringList({"In 1 ", "In 2 ", "Out 1 " + u("投影仪")}));
    // Nothing in the main window changes until it loads the matrix again.
    QCOMPARE(e.c.form->ListBox3->item(0)->text(), QStringLiteral("NULL"));
    // The editor's exit makes the main window load the matrix again, which brings in the new
    // description.
    e.form3->Button4->click();
    QCOMPARE(e.c.form->ListBox3->item(0)->text(), u("投影仪"));
    QCOMPARE(e.c.form->ListBox2->item(0)->text(), QStringLiteral("NULL"));
    QCOMPARE(messageLog(), QStringList());
}

void TestChanneldesc::nothingToDescribe_data()
{
    QTest::addColumn<bool>("catalogued");
    QTest::addColumn<QString>("identifier");

    // Two ways to have nothing to describe: an empty identifier while M1 is catalogued, or the
    // identifier M1 with nothing catalogued.
    QTest::newRow("identifier empty") << true << "";
    QTest::newRow("list empty") << false << "M1";
}

// With an empty list or identifier the button opens nothing.
void TestChanneldesc::nothingToDescribe()
{
    QFETCH(bool, catalogued);
    QFETCH(QString, identifier);

    Editor e;
    if (catalogued)
        e.c.dir.addMatrix(QStringLiteral("M1"), QStringLiteral("VCA"), 2, 1, true, Offline);
    e.open();
    e.form3->Edit1->setText(identifier);
    bool shown = false;
    QTimer::singleShot(0, e.form7.get(), [&] {
        shown = e.form7->isVisible();
        e.form7->close();
    });
    e.form3->Button5->click();
    // The wait lets the zero timer run even though no window opened, so shown is read only after
    // it had its chance.
    QTest::qWait(10);
    QVERIFY(!shown);
    // Label2 was never given a name.
    QCOMPARE(e.form7->Label2->text(), u("矩阵名称："));
}

void TestChanneldesc::clickCopiesTheRowsDescription()
{
    Editor e;
    // Descriptions follow table order (In 1, In 2, In 3, Out 1). Only In 2 is given one; the
    // entries left out stay empty.
    e.c.dir.addMatrix(QStringLiteral("M1"), QStringLiteral("VCA"), 3, 1, true, Offline, {}, {}, {},
                      {QString(), u("摄像机2")});
    e.open();
    e.form7->Label2->setText(QStringLiteral("M1"));
    e.form7->show();

    e.clickGridRow(1);
    QCOMPARE(e.form7->Edit1->text(), u("摄像机2"));
    e.clickGridRow(0);
    QCOMPARE(e.form7->Edit1->text(), QString());

    // The description goes to the row last clicked, and to that row only.
    e.clickGridRow(3);
    Editor::type(e.form7->Edit1, QStringLiteral("LCD"));
    e.form7->Button1->click();
    QCOMPARE(e.channels(QStringLiteral("M1")),
             QStringList({"In 1 ", "In 2 " + u("摄像机2"), "In 3 ", "Out 1 LCD"}));
    // The grid stays on the row that was written.
    QCOMPARE(e.form7->DBGrid1->currentRow(), 3);
    QCOMPARE(messageLog(), QStringList());
}

// An identifier typed into the editor but not yet added has no rows: the grid is empty and a
// description has no row to go to, which the table refuses.
void TestChanneldesc::uncataloguedIdentifierGivesAnEmptyGrid()
{
    Editor e;
    e.c.dir.addMatrix(QStringLiteral("M1"), QStringLiteral("VCA"), 2, 1, true, Offline);
    e.open();
    // A snapshot of every matrix's rows, to show that the refused write changed none of them.
    const QVector<QStringList> before = e.allChannelRows();
    e.form7->Label2->setText(QStringLiteral("NEW"));
    e.form7->show();
    QCOMPARE(e.form7->DBGrid1->rowCount(), 0);

    e.form7->Edit1->setText(QStringLiteral("x"));
    e.form7->Button1->click();
    const QList<Messages::Record> shown = Messages::records();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.at(0).caption, u(Messages::AppTitle));
    // The refusal comes from the table and names its MatrixName field, shown under the application
    // title.
    QVERIFY2(shown.at(0).text.contains(QLatin1String("MatrixName")), qPrintable(shown.at(0).text));
    QCOMPARE(e.allChannelRows(), before);

    // The refused row is gone: the next showing works as ever.
    e.form7->Button2->click();
    e.form7->Label2->setText(QStringLiteral("M1"));
    e.form7->show();
    QCOMPARE(e.gridRows(), QStringList({"In 1 ", "In 2 ", "Out 1 "}));
    // With no row clicked, the write goes to the first row, and Edit1 still holds the x typed
    // before the exit.
    e.form7->Button1->click();
    QCOMPARE(e.channels(QStringLiteral("M1")).at(0), QStringLiteral("In 1 x"));
}

void TestChanneldesc::descriptionIsCutTo40Bytes_data()
{
    QTest::addColumn<bool>("typed");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stored");

    // Twenty characters of two bytes each in code page 936: exactly 40 bytes.
    const QString twenty = u("一二三四五六七八九十一二三四五六七八九十");
    // 25 characters would be 50 bytes, so typing stops after the twentieth.
    QTest::newRow("typed: 25 characters") << true << twenty + u("甲乙丙丁戊") << twenty;
    // a takes 1 byte, so 19 characters make 39 bytes; a 20th would make 41, so one byte stays
    // unused.
    QTest::newRow("typed: odd byte left") << true << QStringLiteral("a") + twenty << QStringLiteral("a") + twenty.left(19);
    // setText does not go through the typing limit, so the write itself must cut 60 bytes to 40.
    QTest::newRow("set: 30 characters") << false << twenty + u("甲乙丙丁戊己庚辛壬癸") << twenty;
    // Exactly 40 single-byte characters fit whole.
    QTest::newRow("set: 40 ASCII") << false << QString(40, QLatin1Char('d')) << QString(40, QLatin1Char('d'));
}

// What is typed stops at 40 bytes of code page 936; a longer text put in the field is stored
// cut there, never splitting a character.
void TestChanneldesc::descriptionIsCutTo40Bytes()
{
    QFETCH(bool, typed);
    QFETCH(QString, text);
    QFETCH(QString, stored);

    Editor e;
    e.c.dir.addMatrix(QStringLiteral("M1"), QStringLiteral("VCA"), 1, 1, true, Offline);
    e.open();
    e.form7->Label2->setText(QStringLiteral("M1"));
    e.form7->show();
    if (typed) {
        Editor::type(e.form7->Edit1, text);
        QCOMPARE(e.form7->Edit1->text(), stored);
    } else {
        e.form7->Edit1->setText(text);
    }
    e.form7->Button1->click();
    // Column 2 of a channel row is its description.
    QCOMPARE(e.channelRows(QStringLiteral("M1")).at(0).value(2), stored);
    QVERIFY(store::gbkLength(stored) <= 40);
    QCOMPARE(messageLog(), QStringList());
}

void TestChanneldesc::closeBoxKeepsTheHandleNextShowingFiltersAnew()
{
    Editor e;
    e.c.dir.addMatrix(QStringLiteral("M1"), QStringLiteral("VCA"), 1, 1, true, Offline);
    e.c.dir.addMatrix(QStringLiteral("M2"), QStringLiteral("VCA"), 3, 2, true, Offline);
    e.open();
    e.form7->Label2->setText(QStringLiteral("M1"));
    e.form7->show();
    QCOMPARE(e.gridRows(), QStringList({"In 1 ", "Out 1 "}));
    // The close box hides the window but leaves Table1 open, unlike Button2.
    e.form7->close(); // the close box
    QVERIFY(e.form7->Table1.active());

    e.form7->Label2->setText(QStringLiteral("M2"));
    // Showing again with a new name filters anew, to M2's three inputs and two outputs.
    e.form7->show();
    QCOMPARE(e.gridRows(), QStringList({"In 1 ", "In 2 ", "In 3 ", "Out 1 ", "Out 2 "}));
    e.form7->Button2->click();
    QVERIFY(!e.form7->Table1.active());
    QVERIFY(!e.form7->isVisible());
}

void TestChanneldesc::spreadsheetTextIsRead_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("read");

    const QString header = u("通道类型,通道号,通道信息描述\r\n");
    QTest::newRow("UTF-8 with BOM") << bom() + (header + u("In,1,摄像机1\r\nOut,2,投影2\r\n")).toUtf8()
                                    << QStringList{u("2:In 1 摄像机1"), u("3:Out 2 投影2")};
    QTest::newRow("UTF-8 without BOM, LF") << (header + u("In,1,摄像机1\nOut,2,投影2")).toUtf8()
                                           << QStringList{u("2:In 1 摄像机1"), u("3:Out 2 投影2")};
    // The lower-case out is read as Out.
    QTest::newRow("GBK") << gbk(header + u("In,1,摄像机1\r\nout,2,投影2\r\n"))
                         << QStringList{u("2:In 1 摄像机1"), u("3:Out 2 投影2")};
    // A doubled quote inside quotes reads as one quote, and commas and spaces inside quotes are
    // kept.
    QTest::newRow("quotes and commas") << utf8("In,1,\"Cam \"\"A\"\", left, top\"\r\nIn,2,\" padded \"\r\n")
                                       << QStringList{u("1:In 1 Cam \"A\", left, top"), u("2:In 2  padded ")};
    QTest::newRow("line break inside quotes") << utf8("In,1,\"two\nlines\"\nIn,2,x\n")
                                              << QStringList{u("1:In 1 two\nlines"), u("3:In 2 x")};
    // Blanks around fields are trimmed, 03 reads as 3, and trailing empty columns are allowed. The
    // empty line and the line of empty columns are skipped rather than bad, and a missing
    // description reads as empty.
    QTest::newRow("blanks, empty columns, no description") << utf8(" In , 03 ,,,\r\n\r\n,,\r\nOut,4\r\n")
                                                            << QStringList{u("1:In 3 "), u("4:Out 4 ")};
    // An unknown type, a number that is not a number, a negative number, an extra non-empty column
    // and an unclosed quote each make their line bad.
    QTest::newRow("bad lines") << utf8("Inn,1,a\nIn,x,b\nIn,-2,c\nIn,2,d,extra\nIn,3,\"open")
                               << QStringList{"bad:1", "bad:2", "bad:3", "bad:4", "bad:5"};
}

void TestChanneldesc::spreadsheetTextIsRead()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, read);
    QCOMPARE(readBack(catalogue::csv::read(file)), read);
}

// Written as a spreadsheet program opens it (the mark, the heading, CRLF), quoted where a
// description needs it, and read back to the same descriptions: nothing to change.
void TestChanneldesc::exportThenImportChangesNothing()
{
    Editor e;
    e.c.dir.addMatrix(QStringLiteral("M1"), QStringLiteral("VCA"), 3, 1, true, Offline, {}, {}, {},
                      {u("摄像机1"), QStringLiteral("Cam \"A\", left"), QString(), u("投影,2")});
    showFor(e, QStringLiteral("M1"));
    const QStringList before = e.channels(QStringLiteral("M1"));
    // The file does not exist until export writes it.
    const CsvFile csv;
    Messages::queueFileAnswer(true, csv.path());
    e.form7->Button4->click();
    // The heading comes after the mark and every line ends in CRLF. Only descriptions holding a
    // comma or quote are quoted, with inner quotes doubled, and an empty description leaves the
    // line ending in a comma.
    QCOMPARE(csv.bytes(), bom() + (u("通道类型,通道号,通道信息描述\r\nIn,1,摄像机1\r\nIn,2,\"Cam \"\"A\"\", left\"\r\n"
                                      "In,3,\r\nOut,1,\"投影,2\"\r\n")).toUtf8());
    QCOMPARE(messageLog(), (QStringList{QStringLiteral("file|") + u("导出|CSV (*.csv);;所有文件 (*)"),
                                         consoletest::plain("导出成功!")}));

    Messages::clearRecords();
    Messages::queueFileAnswer(true, csv.path());
    e.form7->Button3->click();
    // mid(1) skips the file dialog's record. Every description read matches, so there is nothing
    // to ask.
    QCOMPARE(messageLog().mid(1), QStringList{consoletest::box("没有需要修改的通道描述!")});
    QCOMPARE(e.channels(QStringLiteral("M1")), before);

    // A dialog cancelled reads and writes nothing.
    Messages::clearRecords();
    // No file answer is queued, so both dialogs are cancelled, and each click records only its
    // dialog: two records in all.
    e.form7->Button3->click();
    e.form7->Button4->click();
    QCOMPARE(messageLog().size(), 2);
}

void TestChanneldesc::importShowsWhatChangesAndAsks_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QStringList>("stored");

    // Twenty characters, 40 bytes in code page 936.
    const QString forty = u("一二三四五六七八九十一二三四五六七八九十");
    const QStringList old{"In 1 " + u("旧"), "In 2 ", "Out 1 ", "Out 2 " + u("投影")};
    // In 2 gets 22 characters (44 bytes), which are cut to 40. The rows are out of table order,
    // and Out 1's description holds a comma, so it is quoted.
    const QByteArray rows = (u("In,1,摄像机1\r\nIn,2,") + forty + u("甲乙\r\nOut,2,投影\r\nOut,1,\"LCD, 左\"\r\n")).toUtf8();
    // Three changes: In 1, In 2 and Out 1. Out 2's description already matches, so it is not
    // counted.
    const QString asked = u("将修改3条通道描述。\n以下描述超过40字节，将被截断:\n第2行 In 2\n是否导入？");
    const QStringList imported{"In 1 " + u("摄像机1"), "In 2 " + forty, "Out 1 " + u("LCD, 左"), "Out 2 " + u("投影")};
    QTest::newRow("UTF-8 with BOM, yes") << bom() + rows << true << asked << imported;
    QTest::newRow("GBK, yes") << gbk(QString::fromUtf8(rows)) << true << asked << imported;
    // The same rows without a mark are still read as UTF-8. Answering no leaves the old
    // descriptions.
    QTest::newRow("no: nothing written") << rows << false << asked << old;
}

void TestChanneldesc::importShowsWhatChangesAndAsks()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, yes);
    QFETCH(QString, question);
    QFETCH(QStringList, stored);

    Editor e;
    e.c.dir.addMatrix(QStringLiteral("M1"), QStringLiteral("VCA"), 2, 2, true, Offline, {}, {}, {},
                      {u("旧"), QString(), QString(), u("投影")});
    // M2 has the same shape, to show that only M1's rows are written.
    e.c.dir.addMatrix(QStringLiteral("M2"), QStringLiteral("VCA"), 2, 2, true, Offline);
    showFor(e, QStringLiteral("M1"));
    const QStringList other = e.channels(QStringLiteral("M2"));
    importBytes(e, file, yes);

    QStringList expected{QStringLiteral("file|") + u("导入|CSV (*.csv);;所有文件 (*)"),
                         QStringLiteral("question|") + u("信息提示|") + question};
    if (yes)
        expected << consoletest::plain("导入成功!");
    QCOMPARE(messageLog(), expected);
    QCOMPARE(e.channels(QStringLiteral("M1")), stored);
    // The grid shows the imported descriptions too.
    QCOMPARE(e.gridRows(), stored);
    QCOMPARE(e.channels(QStringLiteral("M2")), other); // nothing else is touched
}

void TestChanneldesc::importRefusesChannelsTheMatrixLacks_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("refusal");

    // The matrix has 16 of each, so Out 16 fits but In 99 and Out 17 do not. The refusal lists
    // every such line, not just the first.
    QTest::newRow("input 99 of 16") << utf8("In,1,a\nIn,99,b\nOut,16,c\nOut,17,d\n")
                                    << u("导入失败，没有写入任何描述!\n矩阵没有这些通道: 第2行 In 99, 第4行 Out 17");
    QTest::newRow("a channel twice") << utf8("In,1,a\nIn,1,b\n")
                                     << u("导入失败，没有写入任何描述!\n通道重复: 第2行 In 1");
    // channel 2 is no known type, so the line is reported as not understood.
    QTest::newRow("a line not understood") << utf8("In,1,a\nchannel 2,b\n")
                                           << u("导入失败，没有写入任何描述!\n无法识别的行: 第2行");
}

// One line the matrix cannot take refuses the whole file: nothing is written, and the
// operator learns which lines.
void TestChanneldesc::importRefusesChannelsTheMatrixLacks()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, refusal);

    Editor e;
    e.c.dir.addMatrix(QStringLiteral("M1"), QStringLiteral("VCA"), 16, 16, true, Offline);
    showFor(e, QStringLiteral("M1"));
    const QVector<QStringList> before = e.allChannelRows();
    importBytes(e, file, true);
    // After the file dialog comes only the refusal: the question queued as yes is never asked.
    QCOMPARE(messageLog().mid(1), QStringList{QStringLiteral("box|") + u("错误提示|") + refusal});
    QCOMPARE(e.allChannelRows(), before);
}

CATALOGUE_TEST_MAIN(TestChanneldesc)
#include "tst_channeldesc.moc"
