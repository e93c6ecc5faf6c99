// Changes seen at another position: a second process commits a change, and this one's
// store::TableWatch names the changed tables within a second, on both engines; this
// process's own change is named too, queued to the event loop, never inside the post.

#include "store/Table.h"
#include "store/TableWatch.h"
#include "tests/support/TempProgramFolder.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <ctime>

using testsupport::Engine;
using testsupport::TempProgramFolder;

Q_DECLARE_METATYPE(testsupport::Engine)

namespace {

QString u(const char *utf8) { return QString::fromUtf8(utf8); }

qint64 nowMicroseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

} // namespace

class TestWatch : public QObject
{
    Q_OBJECT

private slots:
    void otherProcessesChanges_data()
    {
        QTest::addColumn<Engine>("engine");
        QTest::newRow("sqlite") << Engine::SQLite;
        QTest::newRow("postgresql") << Engine::PostgreSQL;
    }

    void otherProcessesChanges()
    {
        QFETCH(Engine, engine);
        TempProgramFolder dir(engine);
        QVERIFY2(dir.isValid(), qPrintable(dir.error()));
        dir.writeDelivered();
        dir.ensureConfig();
        store::TableWatch watch(dir.databaseFolder());
        QVERIFY(watch.watching());
        QSignalSpy seen(&watch, &store::TableWatch::tablesChanged);
        qint64 arrived = 0;
        connect(&watch, &store::TableWatch::tablesChanged, this, [&arrived] {
            if (!arrived)
                arrived = nowMicroseconds();
        });
        QTest::qWait(600); // whatever the set-up left to tell is told

        QProcess writer;
        writer.start(QStringLiteral(WATCH_WRITER), {dir.databaseFolder()});
        QVERIFY(writer.waitForStarted());
        QVector<qint64> delays;
        for (int i = 0; i < 5; ++i) {
            seen.clear();
            arrived = 0;
            writer.write("go\n");
            QVERIFY(writer.waitForReadyRead(5000) || writer.canReadLine());
            QTRY_VERIFY_WITH_TIMEOUT(writer.canReadLine(), 5000);
            const QByteArray line = writer.readLine().trimmed();
            QVERIFY2(line.startsWith("posted "), line.constData());
            const qint64 posted = line.mid(7).toLongLong();
            QTRY_VERIFY_WITH_TIMEOUT(!seen.isEmpty(), 2000);
            const qint64 delay = (arrived - posted) / 1000; // may come before the writer's line
            delays << delay;
            QVERIFY2(delay < 1000, qPrintable(QString::number(delay)));
            QStringList tables;
            for (const QList<QVariant> &signal : seen)
                tables << signal.at(0).toStringList();
            tables.removeDuplicates();
            std::sort(tables.begin(), tables.end());
            QCOMPARE(tables, QStringList({u("MatrixDB.DB"), u("ScreenDescDB")}));
        }
        writer.closeWriteChannel();
        QVERIFY(writer.waitForFinished(5000));
        QCOMPARE(writer.exitCode(), 0);
        std::sort(delays.begin(), delays.end());
        qInfo("FIGURE %s notification delay, median of %d: %lld ms", qPrintable(testsupport::engineName(engine)), int(delays.size()),
              delays.at(delays.size() / 2));

        // This console's own change: told as well, but only once the event loop runs.
        seen.clear();
        store::Table config;
        config.setDatabaseName(dir.databaseFolder());
        config.setTableName(u("Config.DB"));
        config.open();
        config.append();
        config.fieldByName(u("Key")).setAsString(u("own"));
        config.post();
        QCOMPARE(seen.size(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!seen.isEmpty(), 1000);
        QCOMPARE(seen.takeFirst().at(0).toStringList(), QStringList({u("Config.DB")}));
        // Nothing more while the tables rest.
        QTest::qWait(600);
        QCOMPARE(seen.size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestWatch)
#include "tst_watch.moc"
