// Damaged or unreachable tables: a read-only table, a read-only folder, a missing table, a
// truncated file, a file of random bytes, and a table another process is writing or holds
// exclusively. The operator's first steps (the main window shown, the matrix editor opened, a
// matrix added) run in a process of their own, as a plain user, so that file permissions bind
// even when the tests run as root. Each step that needs the table gives one clear error (the
// table and the reason), a step that only reads gives none where reading still works, no
// process crashes, and nothing is half-written.

#include "tests/reliability/Figures.h"
#include "tests/reliability/RawSql.h"
#include "tests/reliability/WriterProcess.h"
#include "tests/support/TempProgramFolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>

#include <memory>

#include <unistd.h>

using namespace reliability;

namespace {

QString u(const char *text) { return QString::fromUtf8(text); }

enum class Damage { ReadOnlyTable, ReadOnlyFolder, Missing, Truncated, RandomBytes, LockedWriting, LockedExclusive };

// The words of the error for each damage (besides the table's name).
QString reasonOf(Damage damage)
{
    switch (damage) {
    case Damage::ReadOnlyTable:
    case Damage::ReadOnlyFolder:
        return u("read-only");
    case Damage::Missing:
        return u("does not exist");
    case Damage::Truncated:
        return u("malformed");
    case Damage::RandomBytes:
        return u("not a database");
    case Damage::LockedWriting:
    case Damage::LockedExclusive:
        return u("locked by another program");
    }
    return QString();
}

// Reading goes on from a table the user may not write, or one another program is writing.
bool stillReadable(Damage damage)
{
    return damage == Damage::ReadOnlyTable || damage == Damage::ReadOnlyFolder || damage == Damage::LockedWriting;
}

// Hands the folder to nobody when the test runs as root: the steps run as nobody.
void giveToNobody(const QString &path)
{
    if (::geteuid() != 0)
        return;
    QDirIterator it(path, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    (void)::chown(QFile::encodeName(path).constData(), 65534, 65534);
    while (it.hasNext())
        (void)::chown(QFile::encodeName(it.next()).constData(), 65534, 65534);
}

using Perm = QFileDevice;
const Perm::Permissions ReadOnly = Perm::ReadOwner | Perm::ReadGroup | Perm::ReadOther;
const Perm::Permissions Enterable = Perm::ExeOwner | Perm::ExeGroup | Perm::ExeOther;

} // namespace

Q_DECLARE_METATYPE(Damage)

class TestDiskFaults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void damagedTables_data();
    void damagedTables();
    void cleanupTestCase();

private:
    std::unique_ptr<testsupport::TempProgramFolder> m_sound;
    int m_crashes = 0;
};

void TestDiskFaults::initTestCase()
{
    // Enough matrices with their channel and preset rows that each table spans several
    // pages; all offline, so that loading one opens no device.
    m_sound = std::make_unique<testsupport::TempProgramFolder>();
    QVERIFY(m_sound->isValid());
    for (const char *name : {"MatrixDB.DB", "ChannelDescDB.DB", "ScreenDescDB", "RoleDB.db"})
        m_sound->createEmptyTable(QLatin1String(name));
    for (int k = 1; k <= 40; ++k) {
        testsupport::MatrixSpec m;
        m.name = QStringLiteral("%1").arg(k, 2, 10, QLatin1Char('0')) + u("号矩阵");
        m.comType = u("离线模式");
        m.inNum = m.outNum = 8;
        m_sound->addMatrix(m);
    }
    m_sound->addUser(u("admin"), u("admin"), 0);
    m_sound->setTimeout(200);
}

void TestDiskFaults::damagedTables_data()
{
    QTest::addColumn<Damage>("damage");
    QTest::addColumn<QString>("table");
    const std::pair<const char *, Damage> damages[] = {
        {"read-only table", Damage::ReadOnlyTable}, {"read-only folder", Damage::ReadOnlyFolder},
        {"missing table", Damage::Missing}, {"truncated file", Damage::Truncated},
        {"random bytes", Damage::RandomBytes}, {"written by another process", Damage::LockedWriting},
        {"held by another process", Damage::LockedExclusive}};
    QStringList tables{u("MatrixDB.DB")};
    if (fullRun())
        tables << u("ChannelDescDB.DB");
    for (const QString &table : tables) {
        for (const auto &[name, damage] : damages) {
            if (damage == Damage::ReadOnlyFolder && table != tables.first())
                continue; // the folder holds every table
            QTest::addRow("%s, %s", name, qPrintable(table)) << damage << table;
        }
    }
}

void TestDiskFaults::damagedTables()
{
    QFETCH(Damage, damage);
    QFETCH(QString, table);
    report("bad_inputs", 1);

    // A copy of the sound tables. A root test's steps run as nobody, who must reach it.
    testsupport::TempProgramFolder dir;
    QVERIFY(dir.isValid());
    const QString appDir = dir.appDirectory();
    const QString folder = dir.databaseFolder();
    QVERIFY(QFile::setPermissions(appDir, ReadOnly | Enterable | Perm::WriteOwner));
    for (const QString &name : QDir(m_sound->databaseFolder()).entryList(QDir::Files))
        QVERIFY(QFile::copy(m_sound->databaseFolder() + u("/") + name, folder + u("/") + name));
    const QString file = folder + u("/") + table;
    const QString catalogue = folder + u("/MatrixDB.DB");
    const QVector<QStringList> catalogueBefore = dump(catalogue);
    giveToNobody(appDir);

    std::unique_ptr<WriterProcess> holder;
    switch (damage) {
    case Damage::ReadOnlyTable:
        QVERIFY(QFile::setPermissions(file, ReadOnly));
        break;
    case Damage::ReadOnlyFolder:
        QVERIFY(QFile::setPermissions(folder, ReadOnly | Enterable));
        break;
    case Damage::Missing:
        QVERIFY(QFile::remove(file));
        break;
    case Damage::Truncated: {
        QFile f(file);
        QVERIFY(f.resize(f.size() / 2));
        break;
    }
    case Damage::RandomBytes: {
        QFile f(file);
        const qint64 size = f.size();
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QByteArray noise(size, '\0');
        QRandomGenerator random(7);
        for (char &byte : noise)
            byte = char(random.bounded(256));
        f.write(noise);
        break;
    }
    case Damage::LockedWriting:
    case Damage::LockedExclusive:
        holder = std::make_unique<WriterProcess>(QStringList{u("hold"), file,
                                                             damage == Damage::LockedExclusive ? u("exclusive") : u("write"),
                                                             u("unprivileged")});
        QVERIFY2(holder->waitForLine("held", 20000), holder->standardError().constData());
        break;
    }

    WriterProcess steps({u("window"), appDir, u("unprivileged")});
    QVERIFY(steps.started());
    const bool ended = steps.finish(60000);
    if (holder)
        QVERIFY(holder->finish(20000));
    QVERIFY(QFile::setPermissions(folder, ReadOnly | Enterable | Perm::WriteOwner));
    if (steps.crashed())
        ++m_crashes;
    QVERIFY2(ended && !steps.crashed() && steps.exitCode() == 0, qPrintable(QStringLiteral("steps ended with %1").arg(steps.exitCode())));

    // The messages of each step.
    QMap<QString, QStringList> shown;
    QString step;
    bool alive = false;
    for (const QByteArray &line : steps.lines()) {
        const QString text = QString::fromUtf8(line);
        if (text.startsWith(u("step ")))
            step = text.mid(5);
        else if (text.startsWith(u("message ")))
            shown[step] << text.mid(8);
        else if (text == u("alive"))
            alive = true;
    }
    QVERIFY2(alive, "the window no longer served events");
    qInfo() << shown;

    // Which steps need the damaged table, and whether they only read it.
    const bool catalogueDamaged = table == u("MatrixDB.DB");
    const struct { const char *step; bool needs; bool reads; } expectations[] = {
        {"start", true, true},              // tabs and the first matrix with its channels
        {"editor", catalogueDamaged, true}, // the catalogue list
        {"add", true, false},               // a catalogue row, its channel and preset rows
    };
    for (const auto &e : expectations) {
        const QStringList messages = shown.value(QLatin1String(e.step));
        if (!e.needs || (e.reads && stillReadable(damage))) {
            QVERIFY2(messages.isEmpty(), qPrintable(QLatin1String(e.step) + u(": ") + messages.join(u(" / "))));
            continue;
        }
        QVERIFY2(messages.size() == 1, qPrintable(QLatin1String(e.step) + u(": ") + messages.join(u(" / "))));
        const QString &m = messages.first();
        QVERIFY2(m.contains(table) && m.contains(reasonOf(damage)), qPrintable(QLatin1String(e.step) + u(": ") + m));
    }

    // Nothing was half-written: the catalogue, where it is still there, is as it was.
    if (damage != Damage::Missing && !(catalogueDamaged && (damage == Damage::Truncated || damage == Damage::RandomBytes))) {
        QCOMPARE(integrityCheck(catalogue), u("ok"));
        QCOMPARE(dump(catalogue), catalogueBefore);
    }
}

void TestDiskFaults::cleanupTestCase()
{
    report("crashes", m_crashes);
}

QTEST_GUILESS_MAIN(TestDiskFaults)
#include "tst_diskfaults.moc"
