// The main window and changes made at another position on the same tables (on SQLite the same
// folder, on PostgreSQL another program folder on the same schema): the tabs follow the
// catalogue, the loaded matrix stays loaded and untouched unless its own row changed, the
// descriptions show without a word to the matrix, nothing is acted on inside an exchange, and
// a server away leaves the routing going with its errors told once.
#include "ConsoleFixture.h"
#include "EditorDesk.h"
#include "Positions.h"

#include "tests/support/PgCluster.h"

#include <QAction>
#include <QPushButton>

using namespace consoletest;
using testsupport::Engine;
using testsupport::TempProgramFolder;

namespace {

// How long a change may take to show here: generous; the delays are measured in
// tst_console_positions and printed there.
constexpr int ShowsWithinMs = 5000;

} // namespace

class TestWatch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { Messages::setTestMode(true); }
    void init() { Messages::clearRecords(); }

    void catalogueAtAnotherPosition_data() { engineRows(); }
    void catalogueAtAnotherPosition();
    void loadedMatrixAtAnotherPosition_data();
    void loadedMatrixAtAnotherPosition();
    void descriptionsAtAnotherPosition_data() { engineRows(); }
    void descriptionsAtAnotherPosition();
    void changesWaitForTheExchange();
    void serverAwayWhileWorking();
};

// An add, a rename and a delete of other matrices: the tabs follow at both windows on the
// tables, the loaded matrix is never read again nor its grid written, its link stays, and
// the marks of a pending take stay.
void TestWatch::catalogueAtAnotherPosition()
{
    QFETCH(Engine, engine);
    Console c(200, engine);
    QVERIFY2(c.dir.isValid(), qPrintable(c.dir.error()));
    c.shape(16, 8, true, true);
    c.dir.addMatrix(c.tcpMatrix(u("A1"), u("VCA"), 16, 8, true));
    c.startClean();
    c.form->TakeAction->trigger();
    c.clickCell(3, 5); // marked, not sent
    QCOMPARE(c.form->pendingTake().marks().size(), 1);

    OtherPosition other(c.dir);
    QVERIFY(other.isValid());
    EditorDesk desk(other.appDirectory(), true); // a second window on the tables, with its editor
    QTRY_COMPARE(tabsOf(desk.main), QStringList{u("A1")});
    c.settle(300); // the other window's own load is over
    c.sim.clearLog();
    Messages::clearRecords();
    const int connections = c.sim.connectionCount();
    const quint64 writes = c.grid()->bodyWrites();

    const struct
    {
        std::function<QString()> change;
        QStringList tabs;
    } steps[] = {
        {[&] { return desk.add(u("B2"), 4, 4); }, {u("A1"), u("B2")}},
        {[&] { return desk.rename(u("B2"), u("C3")); }, {u("A1"), u("C3")}},
        {[&] { return desk.remove(u("C3")); }, {u("A1")}},
    };
    for (const auto &step : steps) {
        QCOMPARE(step.change(), QString());
        QTRY_COMPARE_WITH_TIMEOUT(tabsOf(*c.form), step.tabs, ShowsWithinMs);
        QTRY_COMPARE_WITH_TIMEOUT(tabsOf(desk.main), step.tabs, ShowsWithinMs);
        QCOMPARE(currentTab(*c.form), u("A1"));
        QCOMPARE(c.form->CurrentMatrixName, u("A1"));
    }
    c.settle(300);
    QCOMPARE(c.sim.received(), QByteArray()); // neither window asked the matrix again
    QCOMPARE(c.sim.connectionCount(), connections);
    QCOMPARE(c.grid()->bodyWrites(), writes);
    QCOMPARE(c.form->pendingTake().marks().size(), 1);
    QCOMPARE(messageLog(), QStringList());

    // The take goes out as marked (the other window, told of it by the matrix, reads it back).
    c.form->TakeButtonClick();
    QList<QByteArray> routed = c.sim.commands();
    routed.removeAll("00#");
    QCOMPARE(routed, (QList<QByteArray>{"0305V", "0305A"}));
}

void TestWatch::loadedMatrixAtAnotherPosition_data()
{
    QTest::addColumn<Engine>("engine");
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("marks");
    QTest::addColumn<QString>("loaded"); // the matrix loaded afterwards
    QTest::addColumn<int>("rows");       // its grid's rows
    for (const Engine engine : {Engine::SQLite, Engine::PostgreSQL}) {
        const QByteArray e = testsupport::engineName(engine).toLatin1();
        QTest::newRow(e + " resized") << engine << "resize" << false << "B1" << 13;
        QTest::newRow(e + " resized, marks pending") << engine << "resize" << true << "B1" << 13;
        QTest::newRow(e + " renamed") << engine << "rename" << false << "A1" << 5;
        QTest::newRow(e + " deleted, marks pending") << engine << "delete" << true << "A1" << 5;
    }
}

// The loaded matrix's own row changed elsewhere: loaded again as a tab change would when it
// was resized; gone (renamed, deleted): the first tab, as after the editor's exit. Marks not
// yet taken go with the old matrix, with a word, never a question.
void TestWatch::loadedMatrixAtAnotherPosition()
{
    QFETCH(Engine, engine);
    QFETCH(QString, change);
    QFETCH(bool, marks);
    QFETCH(QString, loaded);
    QFETCH(int, rows);
    Console c(200, engine);
    QVERIFY2(c.dir.isValid(), qPrintable(c.dir.error()));
    c.shape(16, 8, true, true);
    testsupport::MatrixSpec first = c.matrix(u("A1"), u("VCA"), 4, 4, true, Offline);
    c.dir.addMatrix(first);
    c.dir.addMatrix(c.tcpMatrix(u("B1"), u("VCA"), 16, 8, true));
    c.startClean();
    c.form->TabControl1->setCurrentIndex(1); // the operator picks B1
    QCOMPARE(c.form->CurrentMatrixName, u("B1"));
    if (marks) {
        c.form->TakeAction->trigger();
        c.clickCell(3, 5);
        QCOMPARE(c.form->pendingTake().marks().size(), 1);
    }
    c.sim.clearLog();
    Messages::clearRecords();

    OtherPosition other(c.dir);
    EditorDesk desk(other.appDirectory());
    const QString outcome = change == u("resize") ? desk.resize(u("B1"), 12, 8)
                          : change == u("rename") ? desk.rename(u("B1"), u("B9"))
                                                   : desk.remove(u("B1"));
    QCOMPARE(outcome, QString());
    QTRY_COMPARE_WITH_TIMEOUT(c.form->CurrentMatrixName, loaded, ShowsWithinMs);
    // Resized keeps the name: the new size is what shows the change was heard.
    QTRY_COMPARE_WITH_TIMEOUT(c.grid()->RowCount(), rows, ShowsWithinMs);
    c.settle(300);
    QCOMPARE(currentTab(*c.form), loaded);
    // Resized: read from the matrix anew, as a load does.
    QCOMPARE(c.sim.received(), loaded == u("B1") ? QByteArray("00#") : QByteArray());
    QCOMPARE(c.form->pendingTake().marks().size(), 0);
    QCOMPARE(messageLog(), marks ? QStringList{box("矩阵已在其他位置修改，预选已放弃!")} : QStringList());
}

// Channel and preset descriptions changed elsewhere show in the lists; the matrix is not asked,
// the grid not written, the operator's chosen preset stays chosen, an empty preset stays empty.
void TestWatch::descriptionsAtAnotherPosition()
{
    QFETCH(Engine, engine);
    Console c(200, engine);
    QVERIFY2(c.dir.isValid(), qPrintable(c.dir.error()));
    c.shape(16, 8, true, true);
    c.sim.setPresetStored(1, true);
    c.sim.setPresetStored(2, true);
    testsupport::MatrixSpec m = c.tcpMatrix(u("A1"), u("VCA"), 16, 8, true);
    m.inDescs = QStringList{u("摄像机1"), u("摄像机2")};
    m.presetDescs = {{1, u("场景一")}};
    c.dir.addMatrix(m);
    c.startClean();
    QCOMPARE(c.form->ListBox1->item(0)->text(), u("1:场景一"));
    QCOMPARE(c.form->ListBox1->item(1)->text(), u("2:预置场景"));
    c.selectPreset(2);
    const quint64 writes = c.grid()->bodyWrites();

    OtherPosition other(c.dir);
    const QString matrix = u("A1");
    other.setField(u("ChannelDescDB.DB"), u("MatrixName = 'A1'"),
                   [](store::Table &t) {
                       return t.fieldByName(u("ChannelType")).asString() == u("In") && t.fieldByName(u("ChannelNo")).asInteger() == 2;
                   },
                   u("Desc"), u("新摄像机"));
    QTRY_COMPARE_WITH_TIMEOUT(c.form->ListBox2->item(1)->text(), u("新摄像机"), ShowsWithinMs);
    QCOMPARE(c.form->ListBox2->item(0)->text(), u("摄像机1"));
    for (int preset : {2, 3})
        other.setField(u("ScreenDescDB"), u("NAME = 'A1'"),
                       [preset](store::Table &t) { return t.fieldByName(u("SCREEN_NO")).asInteger() == preset; }, u("DESC"),
                       u("新场景%1").arg(preset));
    QTRY_COMPARE_WITH_TIMEOUT(c.form->ListBox1->item(1)->text(), u("2:新场景2"), ShowsWithinMs);
    c.settle(300);
    QCOMPARE(c.form->ListBox1->item(0)->text(), u("1:场景一"));
    QCOMPARE(c.form->ListBox1->item(2)->text(), u("3:NULL")); // not stored in the matrix
    QCOMPARE(c.form->selectedPreset(), 2);
    QCOMPARE(c.sim.received(), QByteArray());
    QCOMPARE(c.grid()->bodyWrites(), writes);
    QCOMPARE(c.form->CurrentMatrixName, matrix);
    QCOMPARE(messageLog(), QStringList());
}

// A change that arrives while a click waits for its echo is acted on once the click is done.
void TestWatch::changesWaitForTheExchange()
{
    Console c(3000);
    c.shape(16, 8, true, true);
    c.dir.addMatrix(c.tcpMatrix(u("A1"), u("VCA"), 16, 8, true));
    c.startClean();
    c.sim.setReplyDelay(1500);
    EditorDesk desk(c.dir.appDirectory());
    QString added = u("not yet");
    QStringList tabsInTheWait;
    QTimer::singleShot(50, [&] { added = desk.add(u("B2"), 4, 4); });
    QTimer::singleShot(1200, [&] { tabsInTheWait = tabsOf(*c.form); });
    c.clickCell(2, 7);
    QCOMPARE(added, QString());
    QCOMPARE(tabsInTheWait, QStringList{u("A1")}); // the watch had told of it by then
    QCOMPARE(c.form->CrosspointTable.get(2, 7), core::LayerMask(core::LayerVideo | core::LayerAudio));
    QTRY_COMPARE_WITH_TIMEOUT(tabsOf(*c.form), (QStringList{u("A1"), u("B2")}), ShowsWithinMs);
    QCOMPARE(c.form->CurrentMatrixName, u("A1"));
}

// The server stopped while the console works: routing and refreshes go on, the stored presets
// read "预置场景", the refreshes' table error is told once and a table operation's once (the
// tabs stay as they are); back,
// the descriptions show again and the next write is stored.
void TestWatch::serverAwayWhileWorking()
{
    testsupport::PgCluster &pg = testsupport::PgCluster::instance();
    Console c(300, Engine::PostgreSQL);
    QVERIFY2(c.dir.isValid(), qPrintable(c.dir.error()));
    c.shape(16, 8, true, true);
    c.sim.setPresetStored(1, true);
    testsupport::MatrixSpec m = c.tcpMatrix(u("A1"), u("VCA"), 16, 8, true);
    m.presetDescs = {{1, u("场景一")}};
    c.dir.addMatrix(m);
    c.startClean();
    QCOMPARE(c.form->ListBox1->item(0)->text(), u("1:场景一"));

    QVERIFY(pg.stop());
    const auto serverErrors = [] {
        QStringList errors;
        for (const Messages::Record &r : Messages::records())
            if (r.text.contains(u("cannot be reached")))
                errors << r.text;
        return errors;
    };
    for (int round = 0; round < 3; ++round) {
        c.clickCell(round + 1, round + 2);
        QCOMPARE(c.sim.route(sim::MatrixSimulator::Video, round + 1), round + 2);
        QTest::mouseClick(c.form->Button2, Qt::LeftButton); // "更新状态"
        QCOMPARE(c.form->ListBox1->item(0)->text(), u("1:预置场景"));
        QCOMPARE(c.form->CrosspointTable.get(round + 1, round + 2), core::LayerMask(core::LayerVideo | core::LayerAudio));
        c.settle(150);
    }
    QCOMPARE(serverErrors().size(), 1);
    QVERIFY2(serverErrors().first().contains(pg.socketFolder()), qPrintable(serverErrors().first()));
    QCOMPARE(Messages::texts().count(u("更新状态成功!")), 3);

    // A table operation meanwhile: its own error, once.
    Messages::queueInputAnswer(true, u("700"));
    c.form->N8->trigger();
    QCOMPARE(serverErrors().size(), 2);
    // A change the watch heard just before the server went, acted on now: its own error, once,
    // and the tabs stay as they were.
    c.form->TablesChanged({u("MatrixDB.DB")});
    QCOMPARE(serverErrors().size(), 3);
    QCOMPARE(tabsOf(*c.form), QStringList{u("A1")});
    QCOMPARE(c.form->CurrentMatrixName, u("A1"));

    QVERIFY(pg.start());
    QTRY_COMPARE_WITH_TIMEOUT(c.form->ListBox1->item(0)->text(), u("1:场景一"), ShowsWithinMs);
    Messages::queueInputAnswer(true, u("800"));
    c.form->N8->trigger();
    QCOMPARE(serverErrors().size(), 3);
    bool stored = false;
    for (const QStringList &row : c.dir.rows(u("Config.DB")))
        stored = stored || (row.value(0) == u("timeout") && row.value(1) == u("800"));
    QVERIFY(stored);
    QCOMPARE(c.form->CurrentMatrixName, u("A1"));
}

QTEST_MAIN(TestWatch)
#include "tst_watch.moc"
