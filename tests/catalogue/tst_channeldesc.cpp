// The channel description window: the rows of one matrix in table order, writing one row's
// description, and the main window reading it at its next load.

#include "CatalogueFixture.h"

#include "store/GbkText.h"

#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QTimer>

using namespace cataloguetest;
using consoletest::messageLog;

namespace {

const QString Offline = u("离线模式");

} // namespace

class TestChanneldesc : public QObject
{
    Q_OBJECT

private slots:
    void init() { Messages::clearRecords(); }
    void openedFromTheEditor();
    void nothingToDescribe_data();
    void nothingToDescribe();
    void clickCopiesTheRowsDescription();
    void uncataloguedIdentifierGivesAnEmptyGrid();
    void descriptionIsCutTo40Bytes_data();
    void descriptionIsCutTo40Bytes();
    void closeBoxKeepsTheHandleNextShowingFiltersAnew();
};

// From "通道信息描述" for a matrix of 2 inputs and 1 output: the grid, writing Out 1, and the
// main window showing it once the editor's exit has loaded the matrix again.
void TestChanneldesc::openedFromTheEditor()
{
    Editor e;
    e.c.dir.addMatrix(QStringLiteral("M1"), QStringLiteral("VCA"), 2, 1, true, Offline);
    e.open();
    QCOMPARE(e.c.form->ListBox3->item(0)->text(), QStringLiteral("NULL"));

    bool ran = false;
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
        QCOMPARE(e.gridRows(), QStringList({"In 1 ", "In 2 ", "Out 1 "}));

        e.clickGridRow(2);
        QCOMPARE(f->Edit1->text(), QString());
        Editor::type(f->Edit1, u("投影仪"));
        f->Button1->click();
        QCOMPARE(e.gridRows(), QStringList({"In 1 ", "In 2 ", "Out 1 " + u("投影仪")}));
        f->Button2->click();
    });
    e.form3->Button5->click();

    QVERIFY(ran);
    QVERIFY(!e.form7->isVisible());
    QVERIFY(!e.form7->Table1.active());
    QCOMPARE(e.channels(QStringLiteral("M1")), QStringList({"In 1 ", "In 2 ", "Out 1 " + u("投影仪")}));
    // Nothing in the main window changes until it loads the matrix again.
    QCOMPARE(e.c.form->ListBox3->item(0)->text(), QStringLiteral("NULL"));
    e.form3->Button4->click();
    QCOMPARE(e.c.form->ListBox3->item(0)->text(), u("投影仪"));
    QCOMPARE(e.c.form->ListBox2->item(0)->text(), QStringLiteral("NULL"));
    QCOMPARE(messageLog(), QStringList());
}

void TestChanneldesc::nothingToDescribe_data()
{
    QTest::addColumn<bool>("catalogued");
    QTest::addColumn<QString>("identifier");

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
    QTest::qWait(10);
    QVERIFY(!shown);
    QCOMPARE(e.form7->Label2->text(), u("矩阵名称："));
}

void TestChanneldesc::clickCopiesTheRowsDescription()
{
    Editor e;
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
    const QVector<QStringList> before = e.allChannelRows();
    e.form7->Label2->setText(QStringLiteral("NEW"));
    e.form7->show();
    QCOMPARE(e.form7->DBGrid1->rowCount(), 0);

    e.form7->Edit1->setText(QStringLiteral("x"));
    e.form7->Button1->click();
    const QList<Messages::Record> shown = Messages::records();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.at(0).caption, u(Messages::AppTitle));
    QVERIFY2(shown.at(0).text.contains(QLatin1String("MatrixName")), qPrintable(shown.at(0).text));
    QCOMPARE(e.allChannelRows(), before);

    // The refused row is gone: the next showing works as ever.
    e.form7->Button2->click();
    e.form7->Label2->setText(QStringLiteral("M1"));
    e.form7->show();
    QCOMPARE(e.gridRows(), QStringList({"In 1 ", "In 2 ", "Out 1 "}));
    e.form7->Button1->click();
    QCOMPARE(e.channels(QStringLiteral("M1")).at(0), QStringLiteral("In 1 x"));
}

void TestChanneldesc::descriptionIsCutTo40Bytes_data()
{
    QTest::addColumn<bool>("typed");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stored");

    const QString twenty = u("一二三四五六七八九十一二三四五六七八九十");
    QTest::newRow("typed: 25 characters") << true << twenty + u("甲乙丙丁戊") << twenty;
    QTest::newRow("typed: odd byte left") << true << QStringLiteral("a") + twenty << QStringLiteral("a") + twenty.left(19);
    QTest::newRow("set: 30 characters") << false << twenty + u("甲乙丙丁戊己庚辛壬癸") << twenty;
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
    e.form7->close(); // the close box
    QVERIFY(e.form7->Table1.active());

    e.form7->Label2->setText(QStringLiteral("M2"));
    e.form7->show();
    QCOMPARE(e.gridRows(), QStringList({"In 1 ", "In 2 ", "In 3 ", "Out 1 ", "Out 2 "}));
    e.form7->Button2->click();
    QVERIFY(!e.form7->Table1.active());
    QVERIFY(!e.form7->isVisible());
}

CATALOGUE_TEST_MAIN(TestChanneldesc)
#include "tst_channeldesc.moc"
