// A spreadsheet import killed at any moment: channeldesc-importer imports two files in turn
// into a 72 x 72 matrix's 144 channel rows and is killed with -9 at seeded random moments.
// Each time the rows hold one file's descriptions whole, or the ones before: never a part.

#include "catalogue/ChannelCsv.h"
#include "store/Table.h"
#include "tests/support/TempProgramFolder.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

namespace {

constexpr int Size = 72;

// The 144 descriptions, In 1..72 then Out 1..72, each marked with the set it belongs to.
QStringList descriptions(const QString &set)
{
    QStringList out;
    for (const char *kind : {"In", "Out"})
        for (int n = 1; n <= Size; ++n)
            out << QStringLiteral("%1 %2 %3").arg(set, QLatin1String(kind)).arg(n);
    return out;
}

QByteArray csvOf(const QStringList &descs)
{
    QList<catalogue::csv::Channel> channels;
    for (int i = 0; i < descs.size(); ++i)
        channels << catalogue::csv::Channel{i < Size ? QStringLiteral("In") : QStringLiteral("Out"), i % Size + 1, descs.at(i)};
    return catalogue::csv::write(channels);
}

} // namespace

class TestImportKill : public QObject
{
    Q_OBJECT

private slots:
    void killedImportLeavesOneWholeSet();
};

void TestImportKill::killedImportLeavesOneWholeSet()
{
    testsupport::TempProgramFolder dir;
    const QStringList old = descriptions(QStringLiteral("old"));
    dir.addMatrix(QStringLiteral("M72"), QStringLiteral("DVI"), Size, Size, false, QString::fromUtf8("离线模式"), {}, {}, {}, old);
    dir.addMatrix(QStringLiteral("Other"), QStringLiteral("DVI"), 2, 2, false, QString::fromUtf8("离线模式"));
    const QVector<QStringList> other = dir.rows(QStringLiteral("ChannelDescDB.DB"), QStringLiteral("MatrixName = 'Other'"));
    const QStringList a = descriptions(QStringLiteral("A")), b = descriptions(QStringLiteral("B"));
    const QString fileA = dir.appDirectory() + QStringLiteral("a.csv"), fileB = dir.appDirectory() + QStringLiteral("b.csv");
    for (const auto &[path, descs] : {std::pair{fileA, a}, std::pair{fileB, b}}) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(csvOf(descs));
    }

    const quint32 seed = qEnvironmentVariableIsSet("SARVELON_RELIABILITY_SEED")
                           ? quint32(qEnvironmentVariableIntValue("SARVELON_RELIABILITY_SEED"))
                           : QRandomGenerator::global()->generate();
    QRandomGenerator random(seed);
    const int kills = qEnvironmentVariableIsSet("SARVELON_RELIABILITY_FULL") ? 40 : 12;
    int seenOld = 0, seenA = 0, seenB = 0, imports = 0;
    for (int k = 0; k < kills; ++k) {
        QProcess importer;
        importer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        importer.start(QStringLiteral(IMPORTER_PATH), {dir.databaseFolder(), QStringLiteral("M72"), fileA, fileB});
        QVERIFY2(importer.waitForStarted(5000), qPrintable(importer.errorString()));
        // Most of its time goes to importing: a random moment mostly falls inside one.
        QTest::qWait(int(random.bounded(20, 400)));
        QVERIFY2(importer.state() == QProcess::Running, "the importer ended by itself");
        importer.kill(); // SIGKILL, by its own process id
        QVERIFY(importer.waitForFinished(5000));
        imports += int(importer.readAllStandardOutput().count('\n'));

        QStringList now;
        for (const QStringList &row : dir.rows(QStringLiteral("ChannelDescDB.DB"), QStringLiteral("MatrixName = 'M72'")))
            now << row.value(2);
        const bool whole = now == old || now == a || now == b;
        QVERIFY2(whole, qPrintable(QStringLiteral("kill %1 (seed %2) left a mixture: %3 ... %4")
                                       .arg(k).arg(seed).arg(now.value(0), now.value(143))));
        seenOld += now == old;
        seenA += now == a;
        seenB += now == b;
        QCOMPARE(dir.rows(QStringLiteral("ChannelDescDB.DB"), QStringLiteral("MatrixName = 'Other'")), other);
    }
    qInfo("%d kills, %d imports stored between them (seed %u); found the old descriptions %d times, A %d, B %d", kills, imports, seed,
          seenOld, seenA, seenB);
    QVERIFY(imports > 0); // it did get through imports between the kills
}

QTEST_GUILESS_MAIN(TestImportKill)
#include "tst_importkill.moc"
