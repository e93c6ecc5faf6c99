// The field tools against the real console: the tap between the console and a matrix (over two
// ptys and over TCP) changes nothing the console does and writes every byte both ways in
// order; an exchange recorded with the simulator's faults and replayed to a fresh console gives
// the same messages and grid.

#include "simulator/Recording.h"
#include "simulator/Tap.h"

#include "tests/console/Seen.h"

#include <QLoggingCategory>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace consoletest;
using core::traffic::Direction;
using Sim = sim::MatrixSimulator;

namespace {

// A tap listening for the console below 32768, which the catalogue's port field holds.
bool listenLowPort(sim::Tap &tap)
{
    for (int tries = 0; tries < 200; ++tries) {
        if (tap.listenTcp(quint16(20000 + QRandomGenerator::global()->bounded(12000))))
            return true;
    }
    return false;
}

// The bytes of the tap's lines, both ways: each line read back from its quoted form.
struct ReadBack
{
    QByteArray sent, received;
    bool ok = true;
};

ReadBack readLines(const QStringList &lines, const QString &matrix)
{
    ReadBack r;
    static const QRegularExpression form(QStringLiteral("^sarvelon\\.tap: \\[(pty|tcp#\\d+)\\] (.+) (->|<-) (\".*)$"));
    for (const QString &line : lines) {
        const QRegularExpressionMatch m = form.match(line);
        std::string bytes;
        std::size_t used = 0;
        const std::string quoted = m.captured(4).toStdString();
        if (!m.hasMatch() || m.captured(2) != matrix || !core::traffic::unquote(quoted, bytes, used) || used != quoted.size()) {
            r.ok = false;
            continue;
        }
        (m.captured(3) == QLatin1String("->") ? r.sent : r.received) += QByteArray::fromStdString(bytes);
    }
    return r;
}

// 8 x 8, VCA with audio, input n on output n on every layer, preset 2 stored.
void shapeMatrix(Console &c)
{
    c.shape(8, 8, true, true);
    c.sim.applyCommands("0101V0101A0101C0202V0202A0202C0303V0303A0303C02K");
}

const QList<NamedStep> &operatorSteps()
{
    static const QList<NamedStep> steps = {
        {"click an empty cell", [](Console &c) { c.clickCell(3, 5); }},
        {"更新状态", [](Console &c) { QTest::mouseClick(c.form->Button2, Qt::LeftButton); }},
        {"preset recall", [](Console &c) {
             c.selectPreset(2);
             QTest::mouseClick(c.form->Button5, Qt::LeftButton);
         }},
    };
    return steps;
}

} // namespace

class TstSimFieldTools : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        Messages::setTestMode(true);
        QLoggingCategory::setFilterRules(QStringLiteral("sarvelon.link=false"));
    }
    void tapChangesNothing_data();
    void tapChangesNothing();
    void recordedFaultsReplayed_data();
    void recordedFaultsReplayed();
};

void TstSimFieldTools::tapChangesNothing_data()
{
    QTest::addColumn<QString>("comType");
    QTest::newRow("two ptys") << Serial;
    QTest::newRow("tcp") << Tcp;
}

void TstSimFieldTools::tapChangesNothing()
{
    QFETCH(QString, comType);
    const bool serial = comType == Serial;
    QList<Seen> direct, tapped;
    QVERIFY(runSteps(
        300,
        [&](Console &c, testsupport::MatrixSpec &m) {
            shapeMatrix(c);
            m = c.matrix(m.name, QStringLiteral("VCA"), 8, 8, true, comType);
            return !serial || c.openPty();
        },
        operatorSteps(), direct));

    std::unique_ptr<sim::Tap> tap;
    QByteArray heard, said; // by the matrix
    QStringList lines;
    QVERIFY(runSteps(
        300,
        [&](Console &c, testsupport::MatrixSpec &m) {
            shapeMatrix(c);
            m = c.matrix(m.name, QStringLiteral("VCA"), 8, 8, true, comType);
            QObject::connect(&c.sim, &Sim::traffic, [&](const QString &, Direction d, const QByteArray &bytes) {
                (d == Direction::Sent ? heard : said) += bytes;
            });
            tap = std::make_unique<sim::Tap>();
            QObject::connect(tap.get(), &sim::Tap::traffic, [&](const QString &client, Direction d, const QByteArray &bytes) {
                lines << tap->trailLine(client, d, bytes);
            });
            if (serial) {
                // The matrix on a pty of its own; the tap on the one the console opens.
                const QString matrixLine = c.dir.appDirectory() + QStringLiteral("matrix/COM9");
                if (!c.sim.openPty(matrixLine))
                    return false;
                tap->setMatrixDevice(matrixLine);
                return tap->matrixUp() && tap->openPty(c.dir.appDirectory() + QStringLiteral("ports/COM1"));
            }
            tap->setMatrixAddress(QStringLiteral("127.0.0.1"), c.sim.tcpPort());
            if (!listenLowPort(*tap))
                return false;
            m.port = QString::number(tap->tcpPort());
            return true;
        },
        operatorSteps(), tapped));
    compareRuns(direct, tapped, operatorSteps());
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(direct[1].commands, (QList<QByteArray>{"0305V", "0305A"}));

    const ReadBack r = readLines(lines, tap->matrixName());
    QVERIFY(r.ok);
    QVERIFY(!heard.isEmpty());
    QCOMPARE(r.sent, heard);
    QCOMPARE(r.received, said);
}

void TstSimFieldTools::recordedFaultsReplayed_data()
{
    QTest::addColumn<QString>("comType");
    QTest::newRow("pty") << Serial;
    QTest::newRow("tcp") << Tcp;
}

// Recorded with an echo dropped, replies in pieces of 8 bytes and junk before every status
// reply; replayed to a fresh console, which shows the same.
void TstSimFieldTools::recordedFaultsReplayed()
{
    QFETCH(QString, comType);
    const bool serial = comType == Serial;
    QTemporaryDir tmp;
    const QString file = tmp.filePath(QStringLiteral("site.rec"));
    sim::RecordWriter writer;
    QList<Seen> recorded, replayed;
    QVERIFY(runSteps(
        400,
        [&](Console &c, testsupport::MatrixSpec &m) {
            shapeMatrix(c);
            c.sim.setDropEcho({"0305A"});
            c.sim.setChunkSize(8);
            c.sim.setJunkLine("JUNK");
            m = c.matrix(m.name, QStringLiteral("VCA"), 8, 8, true, comType);
            QString error;
            if (!writer.open(file, error) || (serial && !c.openPty()))
                return false;
            QObject::connect(&c.sim, &Sim::traffic, [&writer](const QString &client, Direction d, const QByteArray &bytes) {
                writer.piece(client, d, bytes);
            });
            return true;
        },
        operatorSteps(), recorded));
    QCOMPARE(recorded[1].messages, (QStringList{plain("通讯超时，将更新状态!"), plain("更新状态成功!")}));

    QList<sim::RecordedPiece> pieces;
    QString error;
    QVERIFY2(sim::readRecording(file, pieces, error), qPrintable(error));
    QList<QByteArray> missing;
    QVERIFY(runSteps(
        400,
        [&](Console &c, testsupport::MatrixSpec &m) {
            c.shape(8, 8, true, true); // a matrix of nothing: every answer comes from the file
            c.sim.setReplay(std::make_shared<sim::Replay>(pieces));
            QObject::connect(&c.sim, &Sim::notInRecording,
                             [&](const QString &, const QByteArray &command) { missing << command; });
            m = c.matrix(m.name, QStringLiteral("VCA"), 8, 8, true, comType);
            return !serial || c.openPty();
        },
        operatorSteps(), replayed));
    compareRuns(recorded, replayed, operatorSteps());
    QCOMPARE(missing, QList<QByteArray>());
}

QTEST_MAIN(TstSimFieldTools)
#include "tst_sim_fieldtools.moc"
