// Rows the program would never store, written past the table layer as another program might:
// NULL in every field, negative and huge numbers, text in number fields, names with quotes and
// SQL metacharacters, Chinese text of 40 bytes and longer, unknown connection modes and series,
// a matrix with 20,000 channel rows, odd preset, user and time-out rows. Every window that
// reads them (the main window's tabs, the matrix editor, the channel descriptions, the user
// manager, the login) loads each one or refuses it with one message; loading changes nothing
// in the tables, and no channel number the console uses leaves 1..72.

#include "access/Usermgr.h"
#include "tests/access/AccessTest.h"
#include "tests/catalogue/CatalogueFixture.h"
#include "tests/reliability/Figures.h"
#include "tests/reliability/RawSql.h"

#include <QElapsedTimer>

#include <functional>

using namespace consoletest;
using cataloguetest::Editor;

namespace {

const char *const TableFiles[] = {"MatrixDB.DB", "ChannelDescDB.DB", "ScreenDescDB.DB", "Config.DB", "RoleDB.db"};

// "<table>|<sql>" statements, written with the SQL names of the tables.
QString matrixRow(const QString &values)
{
    return QStringLiteral("MatrixDB.DB|INSERT INTO MatrixDB (Name, Type, InNum, OutNum, Audio, ComType, ComNum, IP, Port, Mask) VALUES (")
        + values + QLatin1Char(')');
}
QString channelRow(const QString &values)
{
    return QStringLiteral("ChannelDescDB.DB|INSERT INTO ChannelDescDB (MatrixName, ChannelType, \"Desc\", ChannelNo) VALUES (")
        + values + QLatin1Char(')');
}
QString presetRow(const QString &values)
{
    return QStringLiteral("ScreenDescDB|INSERT INTO ScreenDescDB (Name, SCREEN_NO, \"DESC\") VALUES (") + values + QLatin1Char(')');
}
QString userRow(const QString &values)
{
    return QStringLiteral("RoleDB.db|INSERT INTO RoleDB (USERNAME, PASSWORD, ROLE) VALUES (") + values + QLatin1Char(')');
}
QString timeoutValue(const QString &value)
{
    return QStringLiteral("Config.DB|UPDATE Config SET Value = ") + value + QStringLiteral(" WHERE Key = 'timeout'");
}
// A matrix's In and Out rows 1..count, as the editor would make them.
QStringList channelRows(const QString &quotedName, int count, const QString &desc = QStringLiteral("NULL"))
{
    QStringList out;
    for (const char *kind : {"In", "Out"})
        for (int k = 1; k <= count; ++k)
            out << channelRow(QStringLiteral("%1, '%2', %3, %4").arg(quotedName, QLatin1String(kind), desc).arg(k));
    return out;
}

QString sqlText(const QString &text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// Every row of every table. A password the login replaced by its hash (a row stored as typed
// by an older console logs in once more as typed, then by its hash) reads as "hash".
QVector<QVector<QStringList>> dumpTables(const QString &folder)
{
    QVector<QVector<QStringList>> all;
    for (const char *table : TableFiles) {
        QVector<QStringList> rows = reliability::dump(folder + QLatin1Char('/') + QLatin1String(table));
        if (QLatin1String(table) == QLatin1String("RoleDB.db"))
            for (QStringList &row : rows)
                if (row.value(1).startsWith(u("text:$y$")))
                    row[1] = u("hash");
        all << rows;
    }
    return all;
}

// Chooses a list entry as the arrow keys do: one change of the selected entry. (A mouse click
// also reports a click after the change; in production the modal error box of the first
// report swallows the button's release, while the recording test mode would count both.)
void chooseItem(QListWidget *list, int row)
{
    list->setFocus();
    list->setCurrentRow(row);
}

const QString Twenty = u("一二三四五六七八九十甲乙丙丁戊己庚辛壬癸"); // 40 bytes in code page 936
const QString Thirty = Twenty + u("子丑寅卯辰巳午未申酉");                // 60 bytes

} // namespace

class TestBadRows : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void loadOrRefuse_data();
    void loadOrRefuse();

private:
    QTemporaryDir m_settings;
};

void TestBadRows::initTestCase()
{
    QVERIFY(accesstest::isolateSettings(m_settings));
    Messages::setTestMode(true);
}

void TestBadRows::loadOrRefuse_data()
{
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<bool>("device"); // the matrix "设备" on the simulator, presets 1..8 stored

    const QString quoteName = u("O'Brien\"; DROP TABLE MatrixDB; --");
    const QString metaName = u("%_*?[]\\\\ LIKE '%'");

    QTest::newRow("null in every field")
        << (QStringList{matrixRow(u("'全空', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL")),
                        channelRow(u("'全空', NULL, NULL, NULL")), channelRow(u("'全空', NULL, NULL, NULL")),
                        presetRow(u("'全空', NULL, NULL")), userRow(u("NULL, NULL, NULL"))})
        << false;
    QTest::newRow("empty texts")
        << (QStringList{matrixRow(u("'', '', 0, 0, 0, '', '', '', NULL, ''")), channelRow(u("'', '', '', 0")),
                        userRow(u("'', '', 0"))})
        << false;
    QTest::newRow("negative numbers")
        << (QStringList{matrixRow(u("'负数', 'VCA', -5, -1, 1, '离线模式', NULL, NULL, -1, NULL")),
                        channelRow(u("'负数', 'In', NULL, -3")), presetRow(u("'负数', -1, 'x'")),
                        userRow(u("'负角色', 'pw', -1"))})
        << false;
    QTest::newRow("numbers past the matrix")
        << (QStringList{matrixRow(u("'过大', 'VCA', 100000, 2147483647, 1, '离线模式', NULL, NULL, NULL, NULL")),
                        channelRow(u("'过大', 'In', NULL, 2147483647")), userRow(u("'大角色', 'pw', 99999"))}
            + channelRows(u("'过大'"), 3))
        << false;
    QTest::newRow("numbers past 32 bits")
        << (QStringList{matrixRow(u("'超界', 'VCA', 9999999999, 4, 1, '离线模式', NULL, NULL, NULL, NULL")),
                        channelRow(u("'超界', 'In', NULL, 9999999999")), userRow(u("'超角色', 'pw', 9999999999"))}
            + channelRows(u("'超界'"), 4))
        << false;
    QTest::newRow("port past 16 bits")
        << (QStringList{matrixRow(u("'端口超界', 'VCA', 4, 4, 1, '网口', NULL, '127.0.0.1', 99999, NULL")),
                        matrixRow(u("'负端口', 'VCA', 4, 4, 1, '网口', NULL, '127.0.0.1', -1, NULL"))}
            + channelRows(u("'端口超界'"), 4) + channelRows(u("'负端口'"), 4))
        << false;
    QTest::newRow("text in number fields")
        << (QStringList{matrixRow(u("'文字数', 'VCA', 'abc', '4', 'maybe', '离线模式', NULL, NULL, 'port', NULL")),
                        channelRow(u("'文字数', 'In', NULL, 'abc'")), userRow(u("'文字角色', 'pw', 'abc'")),
                        timeoutValue(u("'abc'"))}
            + channelRows(u("'文字数'"), 4))
        << false;
    QTest::newRow("quotes and SQL metacharacters")
        << (QStringList{matrixRow(sqlText(quoteName) + u(", 'VCA', 2, 2, 1, '离线模式', NULL, NULL, NULL, NULL")),
                        matrixRow(sqlText(metaName) + u(", 'VCA', 2, 2, 1, '离线模式', NULL, NULL, NULL, NULL")),
                        userRow(u("'a''b\"c;--', 'p''w', 1"))}
            + channelRows(sqlText(quoteName), 2, sqlText(u("x' OR '1'='1"))) + channelRows(sqlText(metaName), 2))
        << false;
    QTest::newRow("Chinese of 40 bytes and longer")
        << (QStringList{matrixRow(sqlText(Twenty) + u(", 'VCA', 2, 2, 1, '离线模式', NULL, NULL, NULL, NULL")),
                        matrixRow(sqlText(Thirty) + u(", 'VCA', 2, 2, 1, '离线模式', NULL, NULL, NULL, NULL")),
                        userRow(u("'用户名五个', '密码', 1")), userRow(sqlText(Thirty) + u(", ") + sqlText(Thirty) + u(", 0"))}
            + channelRows(sqlText(Twenty), 2, sqlText(Thirty)) + channelRows(sqlText(Thirty), 2, sqlText(Twenty)))
        << false;
    QTest::newRow("unknown connection mode and series")
        << (QStringList{matrixRow(u("'未知', 'XYZ', 4, 4, 1, '卫星', 'COM1', '127.0.0.1', 5555, NULL")),
                        matrixRow(u("'坏串口', 'VCA', 4, 4, 1, '串口', 'COMX', NULL, NULL, NULL")),
                        matrixRow(u("'大串口', 'VCA', 4, 4, 1, '串口', 'COM99999999999', NULL, NULL, NULL"))}
            + channelRows(u("'未知'"), 4) + channelRows(u("'坏串口'"), 4) + channelRows(u("'大串口'"), 4))
        << false;
    QTest::newRow("20,000 channel rows")
        << QStringList{matrixRow(u("'两万', 'VCA', 72, 72, 1, '离线模式', NULL, NULL, NULL, NULL")),
                       u("ChannelDescDB.DB|WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < 20000) "
                         "INSERT INTO ChannelDescDB (MatrixName, ChannelType, \"Desc\", ChannelNo) "
                         "SELECT '两万', CASE WHEN k <= 10000 THEN 'In' ELSE 'Out' END, 'd' || k, k FROM n")}
        << false;
    QTest::newRow("odd preset rows")
        << QStringList{u("ScreenDescDB|DELETE FROM ScreenDescDB WHERE Name = '设备'"), presetRow(u("'设备', NULL, NULL")), presetRow(u("'设备', 0, 'zero'")), presetRow(u("'设备', -1, NULL")),
                       presetRow(u("'设备', 33, 'beyond'")), presetRow(u("'设备', 2, ") + sqlText(Thirty))}
        << true;
    QTest::newRow("unreadable preset rows")
        << QStringList{u("ScreenDescDB|DELETE FROM ScreenDescDB WHERE Name = '设备'"), presetRow(u("'设备', 'abc', 'x'")), presetRow(u("'设备', 9999999999, 'x'"))} << true;
    QTest::newRow("odd time-outs") << QStringList{timeoutValue(u("'-5'"))} << false;
    QTest::newRow("time-out past 32 bits") << QStringList{timeoutValue(u("'99999999999'"))} << false;
    QTest::newRow("empty time-out") << QStringList{timeoutValue(u("NULL"))} << false;
}

void TestBadRows::loadOrRefuse()
{
    QFETCH(QStringList, statements);
    QFETCH(bool, device);

    Editor e;
    Console &c = e.c;
    c.dir.createEmptyTable(u("RoleDB.db"));
    c.dir.addUser(u("admin"), u("admin"), 0);
    testsupport::MatrixSpec good;
    good.name = u("好矩阵");
    good.comType = Offline;
    good.inDescs = QStringList{u("好")};
    c.dir.addMatrix(good);
    if (device) {
        c.shape(4, 4, true, true);
        for (int p = 1; p <= 8; ++p)
            c.sim.setPresetStored(p, true);
        c.dir.addMatrix(c.tcpMatrix(u("设备"), u("VCA"), 4, 4, true));
    }
    for (const QString &statement : statements)
        c.dir.execSql(statement.section(QLatin1Char('|'), 0, 0), statement.section(QLatin1Char('|'), 1));
    reliability::report("bad_inputs", statements.size());
    const QString folder = c.dir.databaseFolder();
    const auto before = dumpTables(folder);

    // Each step that reads the rows shows at most one message: it loads, or it refuses.
    QStringList log;
    QString refusedTwice;
    qsizetype lastShown = 0;
    const auto step = [&](const QString &what, const std::function<void()> &act) {
        Messages::clearRecords();
        QElapsedTimer clock;
        clock.start();
        act();
        const QStringList shown = messageLog();
        log << QStringLiteral("%1 (%2 ms): %3").arg(what).arg(clock.elapsed()).arg(shown.join(u(" / ")));
        refusedTwice = what + u(": ") + shown.join(u(" / "));
        lastShown = shown.size();
        return shown.size() <= 1;
    };
    const auto channelsInRange = [&](const QString &tab) {
        TForm1 &f = *c.form;
        const QString where = u("tab ") + tab;
        QVERIFY2(f.CurrentMatrix.InNum >= 0 && f.CurrentMatrix.InNum <= core::MaxChannels, qPrintable(where));
        QVERIFY2(f.CurrentMatrix.OutNum >= 0 && f.CurrentMatrix.OutNum <= core::MaxChannels, qPrintable(where));
        QVERIFY2(c.grid()->RowCount() <= core::MaxChannels + 1 && c.grid()->ColCount() <= core::MaxChannels + 1, qPrintable(where));
        QVERIFY2(f.ComboBox1->count() <= core::MaxChannels + 1 && f.ComboBox2->count() <= core::MaxChannels + 1, qPrintable(where));
        QCOMPARE(f.ListBox1->count(), 32);
    };

    // The main window: the first tab loads as it shows, then every other tab.
    QVERIFY2(step(u("start"), [&] { c.start(); }), qPrintable(refusedTwice));
    QVERIFY(c.form->isVisible());
    const QTabBar *tabs = c.form->TabControl1;
    for (int t = 0; t < tabs->count(); ++t) {
        const QString tab = tabs->tabText(t);
        if (t > 0)
            QVERIFY2(step(u("load ") + tab, [&] { c.form->TabControl1->setCurrentIndex(t); }), qPrintable(refusedTwice));
        channelsInRange(tab);
        // A matrix that loaded found its channel rows under its exact name, quotes and all.
        if (lastShown == 0 && c.form->CurrentMatrixName == tab) {
            const int stored = reliability::query(folder + u("/ChannelDescDB.DB"),
                                                  u("SELECT count(*) FROM ChannelDescDB WHERE MatrixName = ?1"), {tab})
                                   .value(0)
                                   .value(0)
                                   .toInt();
            QCOMPARE(c.form->ListBox2->count() + c.form->ListBox3->count(), stored);
        }
        // The channel information reads the descriptions by channel number.
        QVERIFY2(step(u("point at ") + tab, [&] {
            const int inputs = c.grid()->RowCount() - 1, outputs = c.grid()->ColCount() - 1;
            if (inputs > 0)
                c.moveOver(0, inputs);
            if (outputs > 0)
                c.moveOver(outputs, 0);
            if (inputs > 0 && outputs > 0)
                c.moveOver(outputs, inputs);
        }), qPrintable(refusedTwice));
    }

    // The matrix editor lists every row and reads each one chosen; the channel descriptions
    // of each matrix are listed.
    QVERIFY2(step(u("editor"), [&] { e.open(); }), qPrintable(refusedTwice));
    for (int row = 0; row < e.form3->ListBox1->count(); ++row) {
        const QString name = e.form3->ListBox1->item(row)->text();
        QVERIFY2(step(u("editor choose ") + name, [&] { chooseItem(e.form3->ListBox1, row); }), qPrintable(refusedTwice));
        QVERIFY2(step(u("channels of ") + name, [&] {
            e.form7->Label2->setText(name);
            e.form7->show();
            e.form7->hide();
        }), qPrintable(refusedTwice));
    }
    e.form3->close();

    // The user manager lists the users and reads each one chosen; each logs in.
    {
        TForm4 users(c.dir.appDirectory());
        QVERIFY2(step(u("user manager"), [&] { users.show(); }), qPrintable(refusedTwice));
        for (int row = 0; row < users.ListBox1->count(); ++row)
            QVERIFY2(step(u("user choose ") + users.ListBox1->item(row)->text(), [&] { chooseItem(users.ListBox1, row); }),
                     qPrintable(refusedTwice));
        users.close();
    }
    for (const QStringList &user : reliability::query(folder + u("/RoleDB.db"), u("SELECT USERNAME, PASSWORD FROM RoleDB"))) {
        TForm6 login(c.dir.appDirectory());
        QVERIFY2(step(u("log in as ") + user.value(0), [&] {
            login.Edit1->setText(user.value(0));
            login.Edit2->setText(user.value(1));
            login.Button1->click();
        }), qPrintable(refusedTwice));
    }

    // A sound matrix still loads as ever after all of it.
    const int goodTab = [&] {
        for (int t = 0; t < tabs->count(); ++t)
            if (tabs->tabText(t) == good.name)
                return t;
        return -1;
    }();
    QVERIFY(goodTab >= 0);
    Messages::clearRecords();
    if (tabs->currentIndex() == goodTab)
        c.form->TabControl1Change();
    else
        c.form->TabControl1->setCurrentIndex(goodTab);
    QCOMPARE(messageLog(), QStringList());
    QCOMPARE(c.form->CurrentMatrixName, good.name);
    QCOMPARE(c.grid()->RowCount(), 5);
    QCOMPARE(c.form->ListBox2->item(0)->text(), u("好"));

    qInfo().noquote() << log.join(u("\n"));
    // Loading changed nothing; only a login may have replaced a password stored as typed by
    // its hash (a row the table cannot store again as it is keeps it as typed).
    const auto after = dumpTables(folder);
    for (int t = 0; t < after.size() - 1; ++t)
        QVERIFY2(after.at(t) == before.at(t), TableFiles[t]);
    QCOMPARE(after.at(4).size(), before.at(4).size());
    for (int r = 0; r < before.at(4).size(); ++r) {
        QStringList hashed = before.at(4).at(r);
        hashed[1] = u("hash");
        QVERIFY2(after.at(4).at(r) == before.at(4).at(r) || after.at(4).at(r) == hashed, qPrintable(before.at(4).at(r).join(u(","))));
    }
}

CATALOGUE_TEST_MAIN(TestBadRows)
#include "tst_badrows.moc"
