// A process writing the tables is killed (-9) at random moments, again and again: while it
// posts rows through the table layer, and while the matrix editor adds, changes and deletes
// matrices (on SQLite files and on a PostgreSQL server). After each kill every table file is
// sound and every row the process reported stored is there; a change of the editor that was
// under way is either whole or absent over its three tables together. The moments come from a seed (SARVELON_RELIABILITY_SEED, else
// fixed), so a run repeats. Each kind of editor change is also killed at every step of its
// file work in turn (before each write, sync, truncation and deletion of a file).

#include "tests/reliability/Figures.h"
#include "tests/reliability/RawSql.h"
#include "tests/reliability/WriterProcess.h"
#include "tests/support/PgCluster.h"
#include "tests/support/TempProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QRandomGenerator>
#include <QSet>
#include <QTest>

using namespace reliability;
using testsupport::Engine;

Q_DECLARE_METATYPE(testsupport::Engine)

namespace {

QString u(const char *text) { return QString::fromUtf8(text); }

int killCount() { return fullRun() ? 30 : 4; }

quint32 seed()
{
    const QByteArray given = qgetenv("SARVELON_RELIABILITY_SEED");
    return given.isEmpty() ? 20240611u : given.toUInt();
}

const char *const TableFiles[] = {"MatrixDB.DB", "ChannelDescDB.DB", "ScreenDescDB.DB", "Config.DB", "RoleDB.db"};

// The catalogue as the checker sees it, per table: each matrix's stored form.
struct Catalogue
{
    QMap<QString, QString> matrices; // name -> "Type,InNum,OutNum,ComType"
    QMap<QString, QString> channels; // name -> its channel rows in order, "In1,...,Out1,..."
    QMap<QString, QString> presets;  // name -> its preset numbers in order

    static QString matrixForm(int in, int out) { return QStringLiteral("VCA,%1,%2,").arg(in).arg(out) + u("离线模式"); }
    static QString channelForm(int in, int out)
    {
        QStringList parts;
        for (int k = 1; k <= in; ++k)
            parts << QStringLiteral("In%1").arg(k);
        for (int k = 1; k <= out; ++k)
            parts << QStringLiteral("Out%1").arg(k);
        return parts.join(QLatin1Char(','));
    }
    static QString presetForm()
    {
        QStringList parts;
        for (int k = 1; k <= 32; ++k)
            parts << QString::number(k);
        return parts.join(QLatin1Char(','));
    }

    void set(const QString &name, int in, int out)
    {
        matrices[name] = matrixForm(in, out);
        channels.remove(name);
        if (in + out > 0)
            channels[name] = channelForm(in, out);
    }

    // One reported operation: "add <name> <in> <out>", "modify <old> <new> <in> <out>",
    // "delete <name>".
    void apply(const QStringList &op)
    {
        if (op.value(0) == QLatin1String("add")) {
            set(op.value(1), op.value(2).toInt(), op.value(3).toInt());
            presets[op.value(1)] = presetForm();
        } else if (op.value(0) == QLatin1String("modify")) {
            const QString old = op.value(1), name = op.value(2);
            matrices.remove(old);
            channels.remove(old);
            set(name, op.value(3).toInt(), op.value(4).toInt());
            if (name != old && presets.contains(old))
                presets[name] = presets.take(old);
        } else if (op.value(0) == QLatin1String("delete")) {
            matrices.remove(op.value(1));
            channels.remove(op.value(1));
            presets.remove(op.value(1));
        }
    }

    bool operator==(const Catalogue &o) const { return matrices == o.matrices && channels == o.channels && presets == o.presets; }
    bool operator!=(const Catalogue &o) const { return !(*this == o); }

    QString describe() const
    {
        return QStringLiteral("MatrixDB %1\nChannelDescDB %2\nScreenDescDB %3")
            .arg(describeTable(matrices), describeTable(channels), describeTable(presets));
    }

    static QString describeTable(const QMap<QString, QString> &table)
    {
        QStringList out;
        for (auto it = table.cbegin(); it != table.cend(); ++it)
            out << it.key() + QLatin1Char('=') + it.value().left(40);
        return out.join(QStringLiteral("; "));
    }

    static Catalogue read(const QString &folder) { return read(folder, QString()); }

    // From the files of a folder, or from a schema on the test's server (past the table layer
    // either way).
    static Catalogue read(const QString &folder, const QString &schema)
    {
        const auto rows = [&](const char *file, const QString &sql) {
            if (schema.isEmpty())
                return query(folder + u("/") + QLatin1String(file), QString(sql).replace(u("row_id"), u("rowid")));
            return testsupport::PgCluster::instance().query(u("SET search_path TO %1; ").arg(schema) + sql);
        };
        Catalogue c;
        for (const QStringList &r : rows("MatrixDB.DB", u("SELECT \"Name\", \"Type\", \"InNum\", \"OutNum\", \"ComType\" FROM \"MatrixDB\"")))
            c.matrices[r.value(0)] = QStringList(r.mid(1)).join(QLatin1Char(','));
        QMap<QString, QStringList> channels, presets;
        for (const QStringList &r : rows("ChannelDescDB.DB",
                                         u("SELECT \"MatrixName\", \"ChannelType\", \"ChannelNo\" FROM \"ChannelDescDB\" ORDER BY row_id")))
            channels[r.value(0)] << r.value(1) + r.value(2);
        for (const QStringList &r : rows("ScreenDescDB.DB", u("SELECT \"Name\", \"SCREEN_NO\" FROM \"ScreenDescDB\" ORDER BY row_id")))
            presets[r.value(0)] << r.value(1);
        for (auto it = channels.cbegin(); it != channels.cend(); ++it)
            c.channels[it.key()] = it.value().join(QLatin1Char(','));
        for (auto it = presets.cbegin(); it != presets.cend(); ++it)
            c.presets[it.key()] = it.value().join(QLatin1Char(','));
        return c;
    }
};

// Entries both states agree on (what was reported stored and is not being changed) that the
// table lacks or holds otherwise.
int lostEntries(const QMap<QString, QString> &actual, const QMap<QString, QString> &before, const QMap<QString, QString> &after)
{
    int lost = 0;
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (after.value(it.key()) == it.value() && actual.value(it.key()) != it.value())
            ++lost;
    }
    return lost;
}

// The tables folder made again from a copy: every file of it, journals included, replaced.
bool restoreFolder(const QString &from, const QString &to)
{
    QDir target(to);
    for (const QString &name : target.entryList(QDir::Files | QDir::Hidden))
        if (!target.remove(name))
            return false;
    for (const QString &name : QDir(from).entryList(QDir::Files | QDir::Hidden))
        if (!QFile::copy(from + QLatin1Char('/') + name, to + QLatin1Char('/') + name))
            return false;
    return true;
}

} // namespace

class TestKills : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void rowsSurviveKills();
    void editorSurvivesKills_data();
    void editorSurvivesKills();
    void editorChangeKilledAtEveryStep_data();
    void editorChangeKilledAtEveryStep();
    void cleanupTestCase();

private:
    int m_kills = 0;
    int m_lost = 0;
    int m_crashes = 0;
};

void TestKills::initTestCase()
{
    qInfo("seed %u, %d kills per writer", seed(), killCount());
}

void TestKills::rowsSurviveKills()
{
    testsupport::TempProgramFolder dir;
    QVERIFY(dir.isValid());
    dir.writeDelivered();
    dir.ensureConfig();
    const QString folder = dir.databaseFolder();
    QRandomGenerator random(seed());

    QString configValue = u("1000");
    for (int run = 1; run <= killCount(); ++run) {
        WriterProcess writer({u("rows"), folder, QString::number(run)});
        QVERIFY(writer.started());
        QVERIFY2(writer.waitForLine("ready", 30000), writer.standardError().constData());
        QTest::qSleep(int(random.bounded(5, 150)));
        writer.kill();
        if (writer.crashed())
            ++m_crashes;
        QVERIFY2(writer.killedByTest(), qPrintable(QStringLiteral("the writer ended by itself: %1 %2")
                                                        .arg(writer.exitCode()).arg(QString::fromLocal8Bit(writer.standardError()))));
        ++m_kills;

        // What it reported stored, step by step; the step after the last one reported was
        // under way when the kill came, and may or may not have been stored.
        QSet<int> channels, users, deletedUsers, batches;
        int lastConfig = 0;
        int lastStep = 0;
        for (const QByteArray &line : writer.lines()) {
            const QList<QByteArray> parts = line.split(' ');
            const int n = parts.value(1).toInt();
            if (parts.first() == "channel") {
                channels << n;
            } else if (parts.first() == "user") {
                users << n;
            } else if (parts.first() == "unuser") {
                users.remove(n);
                deletedUsers << n;
            } else if (parts.first() == "batch") {
                batches << n;
            } else if (parts.first() == "config") {
                lastConfig = n;
            } else {
                continue;
            }
            lastStep = parts.first() == "unuser" ? n + 3 : n;
        }
        const int underWayStep = lastStep + 1;
        if (underWayStep % 5 == 4)
            users.remove(underWayStep - 3); // its deletion was under way

        for (const char *table : TableFiles)
            QCOMPARE(integrityCheck(folder + QLatin1Char('/') + QLatin1String(table)), u("ok"));

        const QString runName = QStringLiteral("run%1").arg(run);
        QMap<int, int> storedOut; // batch number -> rows stored
        QSet<int> storedIn;
        for (const QStringList &r : query(folder + u("/ChannelDescDB.DB"),
                                          u("SELECT ChannelType, ChannelNo FROM ChannelDescDB WHERE MatrixName = ?1"), {runName})) {
            if (r.value(0) == QLatin1String("In"))
                storedIn << r.value(1).toInt();
            else
                ++storedOut[r.value(1).toInt()];
        }
        QSet<int> storedUsers;
        const QString userPrefix = QStringLiteral("r%1u").arg(run);
        for (const QStringList &r : query(folder + u("/RoleDB.db"), u("SELECT USERNAME FROM RoleDB")))
            if (r.value(0).startsWith(userPrefix))
                storedUsers << r.value(0).mid(userPrefix.size()).toInt();
        const QString config = query(folder + u("/Config.DB"), u("SELECT Value FROM Config WHERE Key = 'timeout'")).value(0).value(0);

        int lost = 0;
        for (int n : channels)
            lost += storedIn.contains(n) ? 0 : 1;
        for (int n : users)
            lost += storedUsers.contains(n) ? 0 : 1;
        for (int n : batches)
            lost += 4 - storedOut.value(n);
        // The last change reported stored, or the one under way when the kill came.
        const QString reported = lastConfig ? QStringLiteral("%1:%2").arg(run).arg(lastConfig) : configValue;
        const QString underWay = QStringLiteral("%1:%2").arg(run).arg(underWayStep);
        if (config != reported && !(underWayStep % 5 == 3 && config == underWay))
            ++lost;
        m_lost += lost;
        QVERIFY2(lost == 0, qPrintable(QStringLiteral("run %1: %2 reported rows missing (last step %3, config %4)")
                                           .arg(run)
                                           .arg(lost)
                                           .arg(lastStep)
                                           .arg(config)));
        // A batch is stored whole or not at all.
        for (auto it = storedOut.cbegin(); it != storedOut.cend(); ++it)
            QVERIFY2(it.value() == 4, qPrintable(QStringLiteral("batch %1 stored %2 of 4 rows").arg(it.key()).arg(it.value())));
        // A deletion reported stored stays done.
        for (int n : deletedUsers)
            QVERIFY2(!storedUsers.contains(n), qPrintable(QStringLiteral("user %1 is back").arg(n)));
        configValue = config;
    }
}

void TestKills::editorSurvivesKills_data()
{
    QTest::addColumn<Engine>("engine");
    QTest::newRow("sqlite") << Engine::SQLite;
    QTest::newRow("postgresql") << Engine::PostgreSQL;
}

// On a server, a killed editor's connection ends with it, and the server drops its
// transaction: every change there too is whole or absent.
void TestKills::editorSurvivesKills()
{
    QFETCH(Engine, engine);
    testsupport::TempProgramFolder dir(engine);
    QVERIFY2(dir.isValid(), qPrintable(dir.error()));
    for (const char *table : {"MatrixDB.DB", "ChannelDescDB.DB", "ScreenDescDB", "RoleDB.db"})
        dir.createEmptyTable(QLatin1String(table));
    dir.setTimeout(200);
    const QString folder = dir.databaseFolder();
    QRandomGenerator random(seed() + 1);

    for (int run = 1; run <= killCount(); ++run) {
        const Catalogue start = Catalogue::read(folder, dir.schema());
        WriterProcess writer({u("editor"), dir.appDirectory(), QString::number(random.generate()), QString::number(run * 1000)});
        QVERIFY(writer.started());
        QVERIFY2(writer.waitForLine("ready", 60000), writer.standardError().constData());
        QTest::qSleep(int(random.bounded(20, 400)));
        writer.kill();
        if (writer.crashed())
            ++m_crashes;
        QVERIFY2(writer.killedByTest(), qPrintable(QStringLiteral("the editor ended by itself: %1").arg(writer.exitCode())));
        ++m_kills;

        // The reported operations lead from the start to `before`; the one under way, if any,
        // leads on to `after`.
        Catalogue before = start;
        QStringList underWay;
        int done = 0;
        for (const QByteArray &line : writer.lines()) {
            const QString text = QString::fromUtf8(line);
            if (text.startsWith(u("begin "))) {
                underWay = text.mid(6).split(QLatin1Char(' '));
            } else if (text == u("done")) {
                before.apply(underWay);
                underWay.clear();
                ++done;
            } else if (text.startsWith(u("refused"))) {
                QFAIL(qPrintable(u("the editor refused an operation: ") + text));
            }
        }
        Catalogue after = before;
        after.apply(underWay);

        if (engine == Engine::SQLite)
            for (const char *table : TableFiles)
                QCOMPARE(integrityCheck(folder + QLatin1Char('/') + QLatin1String(table)), u("ok"));
        const Catalogue stored = Catalogue::read(folder, dir.schema());
        const int lost = lostEntries(stored.matrices, before.matrices, after.matrices)
            + lostEntries(stored.channels, before.channels, after.channels)
            + lostEntries(stored.presets, before.presets, after.presets);
        m_lost += lost;
        QVERIFY2(lost == 0, qPrintable(QStringLiteral("run %1: %2 reported matrices lost rows").arg(run).arg(lost)));
        // The three tables together hold the state before the operation under way or after
        // it, never a part of it.
        QVERIFY2(stored == before || stored == after,
                 qPrintable(QStringLiteral("run %1, under way \"%2\":\nstored:\n%3\nbefore:\n%4\nafter:\n%5")
                                .arg(run)
                                .arg(underWay.join(QLatin1Char(' ')), stored.describe(), before.describe(), after.describe())));
        qInfo("run %d: %d operations reported, %s under way", run, done,
              underWay.isEmpty() ? "none" : qPrintable(underWay.join(QLatin1Char(' '))));
    }
}

void TestKills::editorChangeKilledAtEveryStep_data()
{
    QTest::addColumn<QString>("kind");
    for (const char *kind : {"add", "modify", "rename", "delete"})
        QTest::newRow(kind) << QString::fromLatin1(kind);
}

// One change of the editor, killed before each file event of its own in turn: afterwards its
// three tables together are as before the change or as after it.
void TestKills::editorChangeKilledAtEveryStep()
{
    QFETCH(QString, kind);
    testsupport::TempProgramFolder start;
    QVERIFY(start.isValid());
    for (const char *table : {"MatrixDB.DB", "ChannelDescDB.DB", "ScreenDescDB", "RoleDB.db"})
        start.createEmptyTable(QLatin1String(table));
    start.addMatrix(u("矩阵A"), u("VCA"), 4, 3, true, u("离线模式"));
    start.addMatrix(u("矩阵B"), u("VCA"), 2, 2, true, u("离线模式"));
    start.setTimeout(200);
    const Catalogue before = Catalogue::read(start.databaseFolder());

    // Unkilled, it says how many events the change takes and where it leads.
    testsupport::TempProgramFolder dir;
    QVERIFY(restoreFolder(start.databaseFolder(), dir.databaseFolder()));
    int events = 0;
    {
        WriterProcess writer({u("change"), dir.appDirectory(), kind, u("0")});
        QVERIFY(writer.started());
        QVERIFY(writer.finish(60000));
        const QByteArray last = writer.lines().value(writer.lines().size() - 1);
        QVERIFY2(last.startsWith("done "), last.constData());
        events = last.mid(5).toInt();
    }
    const Catalogue after = Catalogue::read(dir.databaseFolder());
    QVERIFY(after != before);
    QVERIFY(events > 0);

    // In the short run every third step, and the last ones where a commit ends.
    int kills = 0;
    for (int killAt = 1; killAt <= events; ++killAt) {
        if (!fullRun() && killAt % 3 != 1 && killAt < events - 3)
            continue;
        QVERIFY(restoreFolder(start.databaseFolder(), dir.databaseFolder()));
        WriterProcess writer({u("change"), dir.appDirectory(), kind, QString::number(killAt)});
        QVERIFY(writer.started());
        QVERIFY(writer.finish(60000));
        if (writer.crashed() && !writer.killedItself())
            ++m_crashes;
        QVERIFY2(writer.killedItself() && writer.lines().contains("ready"),
                 qPrintable(QStringLiteral("step %1 of %2: the writer was not killed there").arg(killAt).arg(events)));
        ++kills;
        for (const char *table : TableFiles)
            QCOMPARE(integrityCheck(dir.databaseFolder() + QLatin1Char('/') + QLatin1String(table)), u("ok"));
        const Catalogue stored = Catalogue::read(dir.databaseFolder());
        QVERIFY2(stored == before || stored == after,
                 qPrintable(QStringLiteral("%1 killed at step %2 of %3:\nstored:\n%4\nbefore:\n%5\nafter:\n%6")
                                .arg(kind)
                                .arg(killAt)
                                .arg(events)
                                .arg(stored.describe(), before.describe(), after.describe())));
    }
    m_kills += kills;
    qInfo("%s: %d file events, killed at %d of them", qPrintable(kind), events, kills);
}

void TestKills::cleanupTestCase()
{
    report("kills", m_kills);
    report("rows_lost", m_lost);
    report("crashes", m_crashes);
}

QTEST_GUILESS_MAIN(TestKills)
#include "tst_kills.moc"
