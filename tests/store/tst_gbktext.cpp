/*
 * Data-driven QtTest cases for the store's code page 936 text helpers. toGbk and gbkLength must
 * agree byte for byte on the same text. cutToBytes must drop whole characters until the encoded
 * text fits a byte budget. fromGbk must turn a broken byte sequence into a visible replacement
 * character. Where Qt supplies the codec, the iconv converter must give the same bytes as Qt.
 */
#include "store/GbkText.h"

#include <QTest>

using store::cutToBytes;
using store::gbkLength;
using store::toGbk;

class TestGbkText : public QObject
{
    Q_OBJECT

private slots:
    void encodes_data();
    void encodes();
    void cuts_data();
    void cuts();
    void iconvAgreesWithQt();
    void decodes_data();
    void decodes();
};

static QString u(const char *utf8) { return QString::fromUtf8(utf8); }
static QString repeated(const char *utf8, int n) { return u(utf8).repeated(n); }

void TestGbkText::encodes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("gbk");
    QTest::newRow("ascii") << u("COM1") << QByteArray("COM1");
    QTest::newRow("chinese") << u("网口") << QByteArray::fromHex("cdf8bfda");
    QTest::newRow("mixed") << u("A矩阵b") << QByteArray::fromHex("41bed8d5f362");
    QTest::newRow("empty") << QString() << QByteArray();
    // Outside code page 936: its one-byte replacement, and a surrogate pair is one character.
    QTest::newRow("emoji") << u("a\xF0\x9F\x98\x80" "b") << QByteArray("a?b");
}

void TestGbkText::encodes()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, gbk);
    QCOMPARE(toGbk(text), gbk);
    // One expected array checks both helpers, which ties gbkLength to toGbk. For the emoji row the
    // length is 3 bytes, not the 4 UTF-16 units of the input.
    QCOMPARE(gbkLength(text), int(gbk.size()));
}

void TestGbkText::cuts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("maxBytes");
    QTest::addColumn<QString>("kept");
    QTest::newRow("ascii 45 into 40") << QString(45, QLatin1Char('x')) << 40 << QString(40, QLatin1Char('x'));
    QTest::newRow("21 chinese into 40") << repeated("矩", 21) << 40 << repeated("矩", 20);
    QTest::newRow("20 chinese fit 40") << repeated("矩", 20) << 40 << repeated("矩", 20);
    // One ASCII byte first: the 20th Chinese character would take bytes 40 and 41, so it goes.
    QTest::newRow("odd boundary") << u("a") + repeated("矩", 20) << 40 << u("a") + repeated("矩", 19);
    // With a budget of 5, "ab" takes bytes 1-2 and 网 bytes 3-4. 口 would need bytes 5-6, so it
    // goes, and the c after it goes as well even though one byte is left: cutting stops at the
    // first character that does not fit.
    QTest::newRow("odd boundary then ascii") << u("ab网口c") << 5 << u("ab网");
    // 网 fills bytes 1-2 and a fills byte 3, which spends the budget, so 口 is dropped.
    QTest::newRow("room for ascii after chinese") << u("网a口") << 3 << u("网a");
    QTest::newRow("short text kept") << u("COM1") << 5 << u("COM1");
    QTest::newRow("nothing fits") << u("网") << 1 << QString();
    QTest::newRow("zero bytes") << u("abc") << 0 << QString();
    // An emoji encodes to one replacement byte, so a budget of 1 keeps the first surrogate pair
    // whole and drops the second. A lone high surrogate is never left at the end.
    QTest::newRow("surrogate pair whole") << u("\xF0\x9F\x98\x80\xF0\x9F\x98\x80") << 1 << u("\xF0\x9F\x98\x80");
}

void TestGbkText::cuts()
{
    QFETCH(QString, text);
    QFETCH(int, maxBytes);
    QFETCH(QString, kept);
    const QString cut = cutToBytes(text, maxBytes);
    QCOMPARE(cut, kept);
    // Besides matching the expected text exactly, the cut result must encode within the budget.
    QVERIFY(gbkLength(cut) <= maxBytes);
}

void TestGbkText::iconvAgreesWithQt()
{
    // Without Qt's codec, toGbk itself goes through iconv, so comparing it with toGbkIconv would
    // compare the converter with itself.
    if (!store::detail::gbkUsesQt())
        QSKIP("Qt has no GBK codec here; iconv is the converter in use");
    // ASCII, Chinese and full-width punctuation, alone and mixed, must encode identically through
    // both converters.
    const QStringList samples = {u("网口演示矩阵"), u("摄像机1 投影机"), u("COM1"), u("一般操作员/系统管理员"),
                                 u("预置场景：会议"), u("啊齄丂")};
    for (const QString &s : samples)
        QCOMPARE(store::detail::toGbkIconv(s), toGbk(s));
}

void TestGbkText::decodes_data()
{
    QTest::addColumn<QByteArray>("gbk");
    QTest::addColumn<QString>("text");
    QTest::newRow("chinese") << QByteArray::fromHex("cdf8bfda") << u("网口");
    QTest::newRow("ascii") << QByteArray("VCA-16") << u("VCA-16");
    // A byte that begins a double-byte character but has nothing after it cannot be
    // decoded: it shows, rather than vanishing.
    QTest::newRow("lead byte at the end") << QByteArray("ab\xcd") << u("ab\xEF\xBF\xBD");
    // The lead byte in front of a newline must not swallow it: each lead byte becomes one
    // replacement character and the newline survives between them.
    QTest::newRow("lead byte before a line end") << QByteArray("\x88\n\x88") << u("\xEF\xBF\xBD\n\xEF\xBF\xBD");
}

void TestGbkText::decodes()
{
    QFETCH(QByteArray, gbk);
    QFETCH(QString, text);
    QCOMPARE(store::fromGbk(gbk), text);
}

// No application object is created; the conversions need no event loop.
QTEST_APPLESS_MAIN(TestGbkText)
#include "tst_gbktext.moc"
