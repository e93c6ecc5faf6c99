// Storing and recalling presets from the main window against the simulator: the store dialog,
// the store and recall commands, their messages, and which presets a recall refuses.

#include "ConsoleFixture.h"

#include "link/MSComm.h"

#include <QLineEdit>
#include <QPushButton>

using namespace consoletest;

class TestPresets : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { Messages::setTestMode(true); }
    void store_data();
    void store();
    void recall_data();
    void recall();
    void storedSinceReply();
    void unreadableDescriptionRowSkipped();
    void noSelection();
    void noTab();
};

namespace {

// How the dialog is closed.
enum class Close { Confirm, Cancel, CloseBox };

QStringList items(const TForm1 &form)
{
    QStringList out;
    for (int i = 0; i < form.ListBox1->count(); ++i)
        out << form.ListBox1->item(i)->text();
    return out;
}

} // namespace

Q_DECLARE_METATYPE(Close)

void TestPresets::store_data()
{
    QTest::addColumn<QString>("comType");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("chosen"); // the number picked in the dialog
    QTest::addColumn<Close>("close");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QStringList>("messages");

    QTest::newRow("tcp: echo") << Tcp << "none" << 7 << 7 << Close::Confirm << QByteArray("07K") << QStringList();
    QTest::newRow("tcp: no echo") << Tcp << "dropEcho" << 7 << 7 << Close::Confirm << QByteArray("07K")
                                  << QStringList{plain("储存失败!")};
    QTest::newRow("tcp: down") << Tcp << "down" << 7 << 7 << Close::Confirm << QByteArray()
                               << QStringList{box("网络连接失败！"), box("矩阵连接失败!")};
    // The scene goes under the number its description was written for.
    QTest::newRow("pty: other number") << Serial << "none" << 5 << 9 << Close::Confirm << QByteArray("09K") << QStringList();
    QTest::newRow("pty: no echo") << Serial << "dropEcho" << 5 << 5 << Close::Confirm << QByteArray("05K")
                                  << QStringList{plain("储存失败!")};
    QTest::newRow("pty: port closed") << Serial << "portClosed" << 5 << 5 << Close::Confirm << QByteArray()
                                      << QStringList{box("矩阵连接失败!")};
    QTest::newRow("tcp: cancel") << Tcp << "none" << 5 << 9 << Close::Cancel << QByteArray() << QStringList();
    QTest::newRow("pty: close box") << Serial << "none" << 5 << 5 << Close::CloseBox << QByteArray() << QStringList();
    QTest::newRow("offline") << Offline << "none" << 5 << 5 << Close::Confirm << QByteArray() << QStringList();
    // A matrix without its description row of that number gets one rather than losing the text.
    QTest::newRow("tcp: no description row") << Tcp << "noRow" << 6 << 6 << Close::Confirm << QByteArray("06K") << QStringList();
}

void TestPresets::store()
{
    QFETCH(QString, comType);
    QFETCH(QString, fault);
    QFETCH(int, selected);
    QFETCH(int, chosen);
    QFETCH(Close, close);
    QFETCH(QByteArray, sent);
    QFETCH(QStringList, messages);

    Console c;
    c.shape(4, 4, true, true);
    QVERIFY(c.openPty());
    c.dir.addMatrix(c.matrix(QStringLiteral("A1"), QStringLiteral("VCA"), 4, 4, true, comType));
    c.dir.addMatrix(c.matrix(QStringLiteral("B2"), QStringLiteral("VCA"), 4, 4, true, comType));
    c.startClean();
    if (fault == QLatin1String("dropEcho"))
        c.sim.setDropEcho({QByteArray::number(chosen).rightJustified(2, '0') + 'K'});
    else if (fault == QLatin1String("down"))
        c.sim.closeAll();
    else if (fault == QLatin1String("noRow"))
        c.removePresetRow(QStringLiteral("A1"), chosen);
    else if (fault == QLatin1String("portClosed"))
        c.form->Link->MSComm1()->setPortOpen(false);
    const QStringList before = items(*c.form);

    // Left over from an earlier showing.
    TForm8 *dialog = c.form->Form8;
    dialog->Edit1->setText(QStringLiteral("stale"));
    dialog->ComboBox1->setCurrentIndex(20);

    c.selectPreset(selected);
    bool shown = false;
    Console::whenShown(dialog, [&] {
        shown = true;
        // Refilled in numeric order, the list's number chosen, the description empty.
        QCOMPARE(dialog->ComboBox1->count(), 32);
        QCOMPARE(dialog->ComboBox1->itemText(8), QStringLiteral("9"));
        QCOMPARE(dialog->ComboBox1->itemText(31), QStringLiteral("32"));
        QCOMPARE(dialog->ComboBox1->currentText(), QString::number(selected));
        QCOMPARE(dialog->Edit1->text(), QString());
        dialog->ComboBox1->setFocus();
        for (int n = selected; n < chosen; ++n)
            QTest::keyClick(dialog->ComboBox1, Qt::Key_Down);
        QTest::keyClicks(dialog->Edit1, QStringLiteral("abc"));
        switch (close) {
        case Close::Confirm:
            QTest::mouseClick(dialog->Button1, Qt::LeftButton);
            break;
        case Close::Cancel:
            QTest::mouseClick(dialog->Button2, Qt::LeftButton);
            break;
        case Close::CloseBox:
            dialog->close();
            break;
        }
    });
    QTest::mouseClick(c.form->Button4, Qt::LeftButton);
    c.settle();

    QVERIFY(shown);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(c.sim.received(), sent);
    QCOMPARE(messageLog(), messages);
    QVERIFY(c.form->TabControl1->isEnabled());

    // The description is written once the matrix has stored the scene (or there is no matrix
    // to ask); a store that failed leaves the list and the table as they were.
    const bool written = close == Close::Confirm && messages.isEmpty();
    QStringList after = before;
    if (written)
        after[chosen - 1] = QString::number(chosen) + QStringLiteral(":abc");
    QCOMPARE(items(*c.form), after);
    for (int n : {selected, chosen}) {
        const QString desc = written && n == chosen ? QStringLiteral("abc") : QStringLiteral("NULL");
        QCOMPARE(c.presetDescs(QStringLiteral("A1"), n), QStringList{desc});
        QCOMPARE(c.presetDescs(QStringLiteral("B2"), n), QStringList{QStringLiteral("NULL")});
    }
    if (!sent.isEmpty())
        QVERIFY(c.sim.presetStored(chosen));

    // The next status reply shows the stored scene with the description just written (the
    // reply tells of presets 1 to 8 only).
    if (!sent.isEmpty() && messages.isEmpty() && chosen <= 8) {
        c.form->Button2Click();
        QCOMPARE(c.form->ListBox1->item(chosen - 1)->text(), QString::number(chosen) + QStringLiteral(":abc"));
    }
}

void TestPresets::recall_data()
{
    QTest::addColumn<QString>("comType");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("preset");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("readBack");

    // Reported empty by the last status reply.
    QTest::newRow("tcp: 3 empty") << Tcp << "none" << 3 << QByteArray() << QStringList{box("此号无预置场景，请重新选择！")} << false;
    QTest::newRow("pty: 8 empty") << Serial << "none" << 8 << QByteArray() << QStringList{box("此号无预置场景，请重新选择！")} << false;
    QTest::newRow("tcp: stored 2") << Tcp << "none" << 2 << QByteArray("02P00#") << QStringList{plain("场景调用成功!")} << true;
    QTest::newRow("pty: stored 2") << Serial << "none" << 2 << QByteArray("02P00#") << QStringList{plain("场景调用成功!")} << true;
    // Never reported: always for the matrix to answer.
    QTest::newRow("tcp: 12") << Tcp << "none" << 12 << QByteArray("12P00#") << QStringList{plain("场景调用成功!")} << true;
    QTest::newRow("pty: 9") << Serial << "none" << 9 << QByteArray("09P00#") << QStringList{plain("场景调用成功!")} << true;
    // No echo: the grid is read back all the same, but no success is claimed.
    QTest::newRow("pty: no echo") << Serial << "dropEcho" << 2 << QByteArray("02P00#") << QStringList{plain("调用失败!")} << true;
    QTest::newRow("tcp: no echo") << Tcp << "dropEcho" << 12 << QByteArray("12P00#") << QStringList{plain("调用失败!")} << true;
    QTest::newRow("pty: no echo, no answer") << Serial << "silent" << 2 << QByteArray("02P00#00#00#")
                                             << QStringList{plain("调用失败!"), plain("矩阵连接失败!")} << false;
    QTest::newRow("tcp: down") << Tcp << "down" << 2 << QByteArray()
                               << QStringList{box("网络连接失败！"), box("矩阵连接失败!")} << false;
    QTest::newRow("offline") << Offline << "none" << 2 << QByteArray() << QStringList() << false;
}

void TestPresets::recall()
{
    QFETCH(QString, comType);
    QFETCH(QString, fault);
    QFETCH(int, preset);
    QFETCH(QByteArray, sent);
    QFETCH(QStringList, messages);
    QFETCH(bool, readBack);

    Console c;
    c.shape(4, 4, true, true);
    QVERIFY(c.openPty());
    // Another matrix's rows come first in the description table; only A1's count.
    testsupport::MatrixSpec other = c.matrix(QStringLiteral("B0"), QStringLiteral("VCA"), 4, 4, true, Offline);
    other.presetDescs[2] = u("别的");
    c.dir.addMatrix(other);
    testsupport::MatrixSpec m = c.matrix(QStringLiteral("A1"), QStringLiteral("VCA"), 4, 4, true, comType);
    m.presetDescs[2] = u("会议");
    c.dir.addMatrix(m);
    // Presets 2, 9 and 12 hold a scene routing input 3 to output 1; the matrix routes nothing now.
    c.sim.setRoute(sim::MatrixSimulator::Video, 1, 3);
    for (int n : {2, 9, 12})
        c.sim.setPresetStored(n, true);
    c.sim.setRoute(sim::MatrixSimulator::Video, 1, 0);
    c.startClean();
    if (comType != Offline)
        QCOMPARE(c.form->ListBox1->item(1)->text(), u("2:会议"));
    QCOMPARE(c.form->ListBox1->item(8)->text(), u("9:NULL"));

    if (fault == QLatin1String("dropEcho"))
        c.sim.setDropEcho({QByteArray::number(preset).rightJustified(2, '0') + 'P'});
    else if (fault == QLatin1String("down"))
        c.sim.closeAll();
    // The answer is lost on the way back: the scene is applied, nothing comes back.
    else if (fault == QLatin1String("silent"))
        c.sim.setSilent(true);

    // The grid stays disabled for the whole exchange.
    QList<bool> gridEnabled;
    QObject::connect(&c.sim, &sim::MatrixSimulator::commandReceived, [&] { gridEnabled << c.grid()->isEnabled(); });

    c.selectPreset(preset);
    QTest::mouseClick(c.form->Button5, Qt::LeftButton);
    c.settle();

    QCOMPARE(c.sim.received(), sent);
    QCOMPARE(messageLog(), messages);
    QCOMPARE(gridEnabled, QList<bool>(c.sim.commands().size(), false));
    QVERIFY(c.grid()->isEnabled());
    QVERIFY(c.form->TabControl1->isEnabled());
    QCOMPARE(c.grid()->Cells(1, 3), readBack ? QStringLiteral(" V") : comType == Offline ? QStringLiteral(" ") : QString());
    // A read-back rebuilds the list: the choice goes with it.
    QCOMPARE(c.form->ListBox1->selectedItems().size(), readBack ? 0 : 1);
}

void TestPresets::storedSinceReply()
{
    // Preset 3 was reported empty; once stored from this console, it may be recalled before
    // the next status reply.
    Console c;
    c.shape(4, 4, true, true);
    c.dir.addMatrix(c.tcpMatrix(QStringLiteral("A1"), QStringLiteral("VCA"), 4, 4, true));
    c.startClean();
    c.selectPreset(3);
    Console::whenShown(c.form->Form8, [&] { QTest::mouseClick(c.form->Form8->Button1, Qt::LeftButton); });
    QTest::mouseClick(c.form->Button4, Qt::LeftButton);
    QCOMPARE(c.form->ListBox1->item(2)->text(), QStringLiteral("3:"));

    QTest::mouseClick(c.form->Button5, Qt::LeftButton);
    c.settle();
    QCOMPARE(c.sim.received(), QByteArray("03K03P00#"));
    QCOMPARE(messageLog(), QStringList{plain("场景调用成功!")});
    QCOMPARE(c.form->ListBox1->item(2)->text(), QStringLiteral("3:")); // its empty description, read back
}

// A description row whose number cannot be read (put there by another program) describes no
// preset; the other presets of the matrix still show theirs, and no error stops the refresh.
void TestPresets::unreadableDescriptionRowSkipped()
{
    Console c;
    c.shape(4, 4, true, true);
    c.sim.setPresetStored(1, true);
    c.sim.setRoute(sim::MatrixSimulator::Video, 2, 3);
    c.dir.addMatrix(c.tcpMatrix(QStringLiteral("A1"), QStringLiteral("VCA"), 4, 4, true));
    c.dir.execSql(QStringLiteral("ScreenDescDB"),
                  QStringLiteral("UPDATE ScreenDescDB SET \"DESC\" = 'one' WHERE Name = 'A1' AND SCREEN_NO = 1;"
                                 "INSERT INTO ScreenDescDB (Name, SCREEN_NO, \"DESC\") VALUES ('A1', 'abc', 'x');"));
    c.startClean();
    QCOMPARE(messageLog(), QStringList());
    QCOMPARE(c.form->ListBox1->item(0)->text(), QStringLiteral("1:one"));
    QCOMPARE(c.grid()->Cells(2, 3), QStringLiteral(" V"));
}

void TestPresets::noSelection()
{
    Console c;
    c.shape(4, 4, true, true);
    c.dir.addMatrix(c.tcpMatrix(QStringLiteral("A1"), QStringLiteral("VCA"), 4, 4, true));
    c.startClean();
    bool shown = false;
    Console::whenShown(c.form->Form8, [&] {
        shown = true;
        c.form->Form8->reject();
    });

    QTest::mouseClick(c.form->Button4, Qt::LeftButton);
    QTest::mouseClick(c.form->Button5, Qt::LeftButton);
    c.settle();

    QVERIFY(!shown);
    QCOMPARE(messageLog(), (QStringList{box("请先选择预置号！"), box("请先选择预置号！")}));
    QCOMPARE(c.sim.received(), QByteArray());
}

void TestPresets::noTab()
{
    Console c;
    c.dir.createEmptyTable(QStringLiteral("MatrixDB.DB"));
    c.startClean();
    QCOMPARE(c.form->TabControl1->count(), 0);
    QCOMPARE(c.form->ListBox1->count(), 32);
    bool shown = false;
    Console::whenShown(c.form->Form8, [&] {
        shown = true;
        c.form->Form8->reject();
    });

    c.selectPreset(5);
    QTest::mouseClick(c.form->Button4, Qt::LeftButton);
    QTest::mouseClick(c.form->Button5, Qt::LeftButton);
    c.settle();

    QVERIFY(!shown);
    QCOMPARE(messageLog(), QStringList()); // not even the selection message
    QCOMPARE(c.sim.received(), QByteArray());
}

QTEST_MAIN(TestPresets)
#include "tst_presets.moc"
