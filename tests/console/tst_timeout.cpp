// The reply time-out setting and About of the main window: the value entered, how it is
// read, where it is stored, and that the next start and every later wait use it.

#include "ConsoleFixture.h"

#include <QAction>
#include <QElapsedTimer>

using namespace consoletest;

class TestTimeout : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { Messages::setTestMode(true); }
    void setTimeout_data();
    void setTimeout();
    void appliesToWaits();
    void missingRow();
    void about();
};

namespace {

QString inputLog(const QString &value)
{
    return QStringLiteral("input|") + u("设置通讯超时") + QLatin1Char('|') + u("通讯超时(毫秒)") + QLatin1Char('|') + value;
}

QStringList inputs()
{
    QStringList out;
    for (const Messages::Record &r : Messages::records()) {
        if (r.kind == Messages::Kind::Input)
            out << inputLog(r.value);
    }
    return out;
}

} // namespace

void TestTimeout::setTimeout_data()
{
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("timeout");
    QTest::addColumn<QString>("stored");

    QTest::newRow("2500") << true << "2500" << 2500 << "2500";
    QTest::newRow("no digits") << true << "abc" << 0 << "0";
    QTest::newRow("trailing letters") << true << " 750ms" << 750 << "750";
    QTest::newRow("signed") << true << "-5" << -5 << "-5";
    QTest::newRow("too large") << true << "99999999999" << 999999999 << "999999999";
    QTest::newRow("cancel") << false << "2500" << 300 << "300";
}

void TestTimeout::setTimeout()
{
    QFETCH(bool, ok);
    QFETCH(QString, typed);
    QFETCH(int, timeout);
    QFETCH(QString, stored);

    Console c(300);
    c.dir.addMatrix(c.matrix(QStringLiteral("A1"), QStringLiteral("VCA"), 4, 4, true, Offline));
    c.startClean();
    QCOMPARE(c.form->CommTimeout(), 300);

    Messages::queueInputAnswer(ok, typed);
    c.form->N8->trigger();

    QCOMPARE(inputs(), QStringList{inputLog(QStringLiteral("300"))}); // the running value offered
    QCOMPARE(messageLog().size(), 1);
    QCOMPARE(c.form->CommTimeout(), timeout);
    QCOMPARE(c.dir.rows(QStringLiteral("Config.DB")), (QVector<QStringList>{{QStringLiteral("timeout"), stored}}));

    // The next start reads it.
    c.form.reset();
    c.start();
    QCOMPARE(c.form->CommTimeout(), timeout);
}

void TestTimeout::appliesToWaits()
{
    // A device that never answers: the wait of the next command takes the new time.
    Console c(200);
    c.shape(4, 4, true, true);
    c.dir.addMatrix(c.tcpMatrix(QStringLiteral("A1"), QStringLiteral("VCA"), 4, 4, true));
    c.startClean();
    c.sim.setSilent(true);

    Messages::queueInputAnswer(true, QStringLiteral("600"));
    c.form->N8->trigger();
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!c.form->Link->SendCommand("0101V", "V0101"));
    QVERIFY(clock.elapsed() >= 590);

    // 0: every wait ends at once and the command fails without looking at the answer.
    c.sim.setSilent(false);
    Messages::queueInputAnswer(true, QStringLiteral("abc"));
    c.form->N8->trigger();
    QCOMPARE(c.form->CommTimeout(), 0);
    QVERIFY(!c.form->Link->SendCommand("0101V", "V0101"));
}

void TestTimeout::missingRow()
{
    // A Config.DB with other rows but none for the time-out: the start keeps 1000 and reads
    // no other row; setting the time-out adds its row and leaves the others alone.
    Console c;
    c.dir.addMatrix(c.matrix(QStringLiteral("A1"), QStringLiteral("VCA"), 4, 4, true, Offline));
    {
        store::Table t;
        t.setDatabaseName(c.dir.databaseFolder());
        t.setTableName(QStringLiteral("Config.DB"));
        t.open();
        t.first();
        t.deleteRow();
        for (const char *key : {"language", "zoom"}) {
            t.append();
            t.fieldByName(QStringLiteral("Key")).setAsString(QString::fromLatin1(key));
            t.fieldByName(QStringLiteral("Value")).setAsString(QStringLiteral("7"));
            t.post();
        }
        t.close();
    }
    c.form = std::make_unique<ObservedForm>(c.dir.appDirectory());
    c.form->show();
    QCOMPARE(c.form->CommTimeout(), 1000);
    QCOMPARE(messageLog(), QStringList());

    Messages::queueInputAnswer(true, QStringLiteral("2500"));
    c.form->N8->trigger();
    QCOMPARE(c.form->CommTimeout(), 2500);
    QCOMPARE(c.dir.rows(QStringLiteral("Config.DB")),
             (QVector<QStringList>{{QStringLiteral("language"), QStringLiteral("7")},
                                   {QStringLiteral("timeout"), QStringLiteral("2500")},
                                   {QStringLiteral("zoom"), QStringLiteral("7")}}));
}

void TestTimeout::about()
{
    Console c;
    c.dir.addMatrix(c.matrix(QStringLiteral("A1"), QStringLiteral("VCA"), 4, 4, true, Offline));
    c.startClean();
    QCOMPARE(c.form->panelText(6), QStringLiteral("Ver: 2.00"));
    c.form->N10->trigger();
    QCOMPARE(messageLog(), QStringList{plain("软件版本V2.00")});
}

QTEST_MAIN(TestTimeout)
#include "tst_timeout.moc"
