// The receive area of the debug assistants and TextToHex: how arrivals read, as text in code
// page 936 or as hexadecimal, joined or one line each; long text laid out in pieces that
// still read as one line; the newest text kept.
#include "tools/ReceiveArea.h"

#include <QTest>
#include <QTextBlock>
#include <QTextCursor>

class TestReceiveArea : public QObject
{
    Q_OBJECT

private slots:
    void textToHex_data();
    void textToHex();
    void textToHexEveryByte();
    void arrivals_data();
    void arrivals();
    void clearingForgetsHalfACharacter();
    void longTextReadsAsOneLine();
    void operatorsLineBreakStays();
    void keepsTheNewest();
};

Q_DECLARE_METATYPE(ReceiveArea::Arrivals)

void TestReceiveArea::textToHex_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("hex");
    QTest::newRow("A CR B0") << QByteArray("\x41\x0D\xB0", 3) << "41 0D B0 ";
    QTest::newRow("NUL FF") << QByteArray("\x00\xFF", 2) << "00 FF ";
    QTest::newRow("AB") << QByteArray("AB") << "41 42 ";
    QTest::newRow("nothing") << QByteArray() << "";
}

void TestReceiveArea::textToHex()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, hex);
    QCOMPARE(TextToHex(bytes), hex);
}

void TestReceiveArea::textToHexEveryByte()
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString expected = QString::fromLatin1(all.toHex(' ').toUpper()) + QLatin1Char(' ');
    QCOMPARE(TextToHex(all), expected);
}

void TestReceiveArea::arrivals_data()
{
    QTest::addColumn<ReceiveArea::Arrivals>("mode");
    QTest::addColumn<bool>("hex");
    QTest::addColumn<QList<QByteArray>>("received");
    QTest::addColumn<QString>("shown");

    const auto joined = ReceiveArea::Arrivals::Joined;
    const auto lines = ReceiveArea::Arrivals::OneLineEach;
    const QList<QByteArray> abcd{"AB", "CD"};
    const QList<QByteArray> split{QByteArray("A\xCD"), QByteArray("\xF8" "B")}; // 网 = CD F8

    QTest::newRow("joined: nothing between") << joined << false << abcd << "ABCD";
    QTest::newRow("lines: one each") << lines << false << abcd << "AB\nCD";
    QTest::newRow("joined hex") << joined << true << abcd << "41 42 43 44 ";
    QTest::newRow("lines hex: 49 0A one line") << lines << true << QList<QByteArray>{"\x49\x0A"} << "49 0A ";
    QTest::newRow("joined: split character whole") << joined << false << split << QString::fromUtf8("A网B");
    QTest::newRow("lines: split character whole") << lines << false << split << QString::fromUtf8("A\n网B");
    QTest::newRow("joined: line ends") << joined << false << QList<QByteArray>{"P\r\nV\r", "A\nI"} << "P\nV\nA\nI";
    QTest::newRow("lines: line end in an arrival") << lines << false << QList<QByteArray>{"AB\r\n", "CD"} << "AB\n\nCD";
}

void TestReceiveArea::arrivals()
{
    QFETCH(ReceiveArea::Arrivals, mode);
    QFETCH(bool, hex);
    QFETCH(QList<QByteArray>, received);
    QFETCH(QString, shown);
    ReceiveArea area(mode);
    for (const QByteArray &bytes : received)
        area.putData(bytes, hex);
    QCOMPARE(area.text(), shown);
    QCOMPARE(area.toPlainText(), shown); // a short text is as the widget shows it
}

void TestReceiveArea::clearingForgetsHalfACharacter()
{
    ReceiveArea area(ReceiveArea::Arrivals::Joined);
    area.putData(QByteArray("A\xCD"), false);
    area.clearArea();
    QVERIFY(area.isEmpty());
    area.putData("Z", false); // CD 5A would be one character
    QCOMPARE(area.text(), QStringLiteral("Z"));
}

void TestReceiveArea::longTextReadsAsOneLine()
{
    ReceiveArea area(ReceiveArea::Arrivals::Joined);
    const QByteArray plain(3 * ReceiveArea::PieceChars + 17, 'q');
    area.putData(plain, false);
    area.putData("END", false);
    QCOMPARE(area.text(), QString::fromLatin1(plain + "END"));
    QVERIFY(area.document()->blockCount() > 3); // laid out in pieces

    // Hexadecimal of many bytes: one line of "41 " groups.
    area.clearArea();
    area.putData(QByteArray(5000, 'A'), true);
    QCOMPARE(area.text(), QStringLiteral("41 ").repeated(5000));
}

void TestReceiveArea::operatorsLineBreakStays()
{
    // The area stays editable: a line break typed into a long line is the operator's text,
    // the pieces around it still read joined.
    ReceiveArea area(ReceiveArea::Arrivals::Joined);
    const QByteArray plain(3 * ReceiveArea::PieceChars, 'q');
    area.putData(plain, false);
    QTextCursor cursor(area.document());
    cursor.setPosition(area.document()->findBlockByNumber(1).position() + 10); // inside the second piece
    area.setTextCursor(cursor);
    QTest::keyClick(&area, Qt::Key_Return);
    QString expected = QString::fromLatin1(plain);
    expected.insert(ReceiveArea::PieceChars + 10, QLatin1Char('\n'));
    QCOMPARE(area.text(), expected);
    area.putData("END", false);
    QCOMPARE(area.text(), expected + QStringLiteral("END"));
}

void TestReceiveArea::keepsTheNewest()
{
    ReceiveArea area(ReceiveArea::Arrivals::Joined);
    const QByteArray chunk(64 * 1024, 'x');
    qsizetype total = 0;
    int n = 0;
    while (total <= ReceiveArea::MaxChars + chunk.size()) {
        area.putData(chunk + QByteArray::number(n++), false);
        total += chunk.size();
    }
    area.putData("END", false);
    const QString text = area.text();
    QVERIFY2(text.size() <= ReceiveArea::MaxChars, qPrintable(QString::number(text.size())));
    QVERIFY(text.size() >= ReceiveArea::KeptChars - ReceiveArea::PieceChars);
    QVERIFY(text.endsWith(QString::number(n - 1) + QStringLiteral("END")));
}

QTEST_MAIN(TestReceiveArea)
#include "tst_receivearea.moc"
