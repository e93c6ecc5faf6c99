// The field tools without a console: recordings written and read back, refused when damaged,
// played back in order with their delays; and the tap's matrix link dropping and coming back.

#include "simulator/MatrixSimulator.h"
#include "simulator/Recording.h"
#include "simulator/Tap.h"

#include "Peers.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using core::traffic::Direction;
using Sim = sim::MatrixSimulator;

class TstSimRecording : public QObject
{
    Q_OBJECT
private slots:
    void recordingReadBack();
    void damagedRecording_data();
    void damagedRecording();
    void replayInOrderWithItsDelays();
    void tapKeepsTheConsoleSideWhenTheMatrixDrops();
};

// Every byte value, and pieces of every kind, come back from the file as they went in.
void TstSimRecording::recordingReadBack()
{
    QTemporaryDir tmp;
    const QString file = tmp.filePath(QStringLiteral("all.rec"));
    QByteArray every;
    for (int b = 0; b < 256; ++b)
        every += char(b);
    sim::RecordWriter writer;
    QString error;
    QVERIFY(writer.open(file, error));
    writer.piece(QStringLiteral("pty"), Direction::Sent, "00#");
    writer.note(QStringLiteral("a note\x01 is skipped"));
    writer.piece(QStringLiteral("tcp#12"), Direction::Received, every);
    writer.piece(QStringLiteral("pty"), Direction::Received, "\"\\x41\r");
    QList<sim::RecordedPiece> pieces;
    QVERIFY2(sim::readRecording(file, pieces, error), qPrintable(error));
    QCOMPARE(pieces.size(), 3);
    QCOMPARE(pieces[0].client, QString("pty"));
    QCOMPARE(pieces[0].direction, Direction::Sent);
    QCOMPARE(pieces[0].bytes, QByteArray("00#"));
    QCOMPARE(pieces[0].line, 2);
    QCOMPARE(pieces[1].client, QString("tcp#12"));
    QCOMPARE(pieces[1].direction, Direction::Received);
    QCOMPARE(pieces[1].bytes, every);
    QCOMPARE(pieces[2].bytes, QByteArray("\"\\x41\r"));
    QVERIFY(pieces[0].ms <= pieces[1].ms && pieces[1].ms <= pieces[2].ms);
}

void TstSimRecording::damagedRecording_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("why");
    QTest::newRow("no time") << QByteArray("pty -> \"00#\"\n") << "line 1: wants a time";
    QTest::newRow("time not a number") << QByteArray("# x\nsoon pty -> \"00#\"\n") << "line 2: the time is not";
    QTest::newRow("time goes back") << QByteArray("5.0 pty -> \"I\"\n4.0 pty <- \"x\"\n") << "line 2: the time goes back";
    QTest::newRow("no direction") << QByteArray("1.0 pty => \"I\"\n") << "line 1: the direction";
    QTest::newRow("bytes not quoted") << QByteArray("1.0 pty -> 00#\n") << "line 1: the bytes";
    QTest::newRow("quote not closed") << QByteArray("1.0 pty -> \"00#\n") << "line 1: the bytes";
    QTest::newRow("bad escape") << QByteArray("1.0 pty -> \"\\x4\"\n") << "line 1: the bytes";
    QTest::newRow("more after the bytes") << QByteArray("1.0 pty -> \"I\" \"I\"\n") << "line 1: the bytes";
}

void TstSimRecording::damagedRecording()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, why);
    QList<sim::RecordedPiece> pieces;
    QString error;
    QVERIFY(!sim::parseRecording(text, pieces, error));
    QVERIFY2(error.startsWith(why), qPrintable(error));
}

// Each command gets what the matrix answered it then, in the order the recording holds them and
// with its delays; a command the recording does not hold gets silence and is reported with the
// recorded command nearest to it.
void TstSimRecording::replayInOrderWithItsDelays()
{
    QList<sim::RecordedPiece> pieces;
    QString error;
    QVERIFY2(sim::parseRecording("# matrix-sim recording 1\n"
                                "0.000 tcp#1 <- \"before any command\"\n"
                                "10.000 tcp#1 -> \"0102V\"\n"
                                "12.000 tcp#1 <- \"V01\"\n"
                                "250.000 tcp#1 <- \"02\"\n"
                                "300.000 tcp#2 -> \"00#\"\n"
                                "301.000 tcp#2 <- \"first\"\n"
                                "400.000 tcp#2 -> \"00#\"\n"
                                "401.000 tcp#2 <- \"second\"\n",
                                pieces, error),
            qPrintable(error));
    auto replay = std::make_shared<sim::Replay>(pieces);
    QCOMPARE(replay->unplayedBytes(), qint64(18)); // "before any command"
    Sim s;
    QVERIFY(s.listenTcp());
    s.setReplay(replay);
    QSignalSpy missing(&s, &Sim::notInRecording);
    TcpPeer a;
    QVERIFY(a.connectTo(s.tcpPort()));

    QElapsedTimer clock;
    clock.start();
    a.send("0102V");
    QVERIFY(a.waitFor("V0102"));
    QVERIFY2(clock.elapsed() >= 235, qPrintable(QString::number(clock.elapsed()))); // 238 ms after the command
    QCOMPARE(a.take(), QByteArray("V0102"));
    a.send("00#");
    QVERIFY(a.waitFor("first"));
    a.send("00#");
    QVERIFY(a.waitFor("second"));
    a.send("00#"); // past the recording: its last "00#" again
    QVERIFY(a.waitFor("secondsecond"));
    QCOMPARE(a.take(), QByteArray("firstsecondsecond"));

    a.send("0103V");
    QTRY_COMPARE(missing.count(), 1);
    QCOMPARE(missing.at(0).at(1).toByteArray(), QByteArray("0103V"));
    QCOMPARE(missing.at(0).at(2).toByteArray(), QByteArray("0102V"));
    QCOMPARE(missing.at(0).at(3).toInt(), 3);
    QTest::qWait(100);
    QCOMPARE(a.in, QByteArray()); // silence
    QCOMPARE(s.commands(), (QList<QByteArray>{"0102V", "00#", "00#", "00#", "0103V"}));
}

// The matrix goes away and comes back: the tap says so and tries again, the console's pty
// stays where it is and works again once the matrix is back.
void TstSimRecording::tapKeepsTheConsoleSideWhenTheMatrixDrops()
{
    QTemporaryDir tmp;
    const QString link = tmp.filePath(QStringLiteral("ports/COM1"));
    auto matrix = std::make_unique<Sim>();
    QVERIFY(matrix->listenTcp());
    const quint16 port = matrix->tcpPort();
    sim::Tap tap;
    QStringList reports;
    connect(&tap, &sim::Tap::report, this, [&](const QString &text) { reports << text; });
    tap.setMatrixAddress(QStringLiteral("127.0.0.1"), port);
    QVERIFY(tap.openPty(link));
    PtyPeer console;
    QVERIFY(console.open(link));
    QCOMPARE(console.exchange("0102V"), "V0102" + kIdent);

    matrix.reset();
    QTRY_VERIFY(reports.join('\n').contains(QStringLiteral("matrix 127.0.0.1:%1 dropped for pty").arg(port)));
    console.send("0103V"); // nobody to pass it to: reported, not kept
    QTRY_VERIFY(reports.join('\n').contains(QStringLiteral("5 bytes from pty not passed")));
    QVERIFY(QFileInfo(link).isSymLink());

    matrix = std::make_unique<Sim>();
    QVERIFY(matrix->listenTcp(port));
    QTRY_VERIFY_WITH_TIMEOUT(tap.matrixUp(), 5000);
    QVERIFY(reports.last().contains(QStringLiteral("connected for pty")));
    QCOMPARE(console.exchange("0104V"), "V0104" + kIdent);
    QVERIFY(!console.hungUp);
    QCOMPARE(matrix->commands(), (QList<QByteArray>{"0104V", "I"}));
}

QTEST_GUILESS_MAIN(TstSimRecording)
#include "tst_sim_recording.moc"
