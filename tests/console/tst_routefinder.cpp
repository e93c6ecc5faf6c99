// Finding a crosspoint by typing: numbers and descriptions (Chinese and Latin, any letter
// case, words in any order), the separators, the best-first order, and saying why nothing
// matched.

#include "console/RouteFinder.h"

#include <QTest>

using routefind::Miss;

// Registering Miss as a metatype lets it serve as a QTest data column and be read back with QFETCH
// in find().
Q_DECLARE_METATYPE(routefind::Miss)

namespace {

// The source literals are UTF-8, so fromUtf8 turns the Chinese descriptions into the same
// characters the finder compares against.
QString u(const char *text) { return QString::fromUtf8(text); }

// Entry k-1 describes channel k; "NULL" is a channel without description.
QStringList inputs()
{
    // Index k-1 is channel k: "Camera Stage" is input 1, "DVD" input 5, the empty QString() input
    // 6, "Laptop 2" input 7, "话筒3" input 9 and "Stage Left Cam" input 12.
    return {u("Camera Stage"), u("摄像机1"), u("摄像机2"), QStringLiteral("NULL"), u("DVD"), QString(),
            u("Laptop 2"), u("NULL"), u("话筒3"), u("NULL"), u("NULL"), u("Stage Left Cam")};
}

QStringList outputs()
{
    // Outputs by the same rule: "投影1" and "投影2" are outputs 1 and 2, "Stage Proj" output 3, "LCD
    // 12" output 5 and "录像机" output 12.
    return {u("投影1"), u("投影2"), u("Stage Proj"), u("NULL"), u("LCD 12"), u("NULL"), u("NULL"), u("NULL"),
            u("NULL"), u("NULL"), u("NULL"), u("录像机")};
}

// "input>output" of each candidate, in order.
QStringList pairs(const routefind::Result &r)
{
    // Formatting each candidate as "input>output" lets one QCOMPARE check both the count and the
    // order, and a failure prints the whole list.
    QStringList out;
    for (const routefind::Candidate &c : r.candidates)
        out << QStringLiteral("%1>%2").arg(c.input).arg(c.output);
    return out;
}

} // namespace

class TestRouteFinder : public QObject
{
    Q_OBJECT

private slots:
    void find_data();
    void find();
    void bestFirst();
    void limit();
};

void TestRouteFinder::find_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("found");
    QTest::addColumn<Miss>("miss");

    // By number: the channel itself first, then descriptions holding the digits.
    QTest::newRow("numbers") << "3 12" << QStringList{"3>12", "3>5", "9>12", "9>5"} << Miss::None;
    // Leading zeros still pick channels 3 and 12 by number, but no description holds "03" or
    // "012", so the description pairs from the row above drop out.
    QTest::newRow("leading zero") << "03 012" << QStringList{"3>12"} << Miss::None;
    QTest::newRow("chinese") << u("摄像 投影2") << QStringList{"2>2", "3>2"} << Miss::None;
    QTest::newRow("latin, letter case") << "STAGE proj" << QStringList{"1>3", "12>3"} << Miss::None;
    QTest::newRow("words in any order") << "cam stage > proj" << QStringList{"1>3", "12>3"} << Miss::None;
    QTest::newRow("one side parted by words") << "left stage cam stage proj" << QStringList{"12>3"} << Miss::None;
    QTest::newRow("arrow") << u("dvd→lcd") << QStringList{"5>5"} << Miss::None;
    QTest::newRow("ascii arrow") << "dvd -> 12" << QStringList{"5>12", "5>5"} << Miss::None;
    QTest::newRow("greater than") << u("5>录像") << QStringList{"5>12"} << Miss::None;
    QTest::newRow("full-width") << u("5＞录像") << QStringList{"5>12"} << Miss::None;
    QTest::newRow("whole description first") << u("laptop 2 > 投影") << QStringList{"7>1", "7>2"} << Miss::None;
    // A channel the matrix does not have is no number match.
    QTest::newRow("no such number") << "13 1" << QStringList() << Miss::NoInput;
    QTest::newRow("no description") << u("钢琴 投影1") << QStringList() << Miss::NoInput;
    QTest::newRow("no output") << u("dvd 钢琴") << QStringList() << Miss::NoOutput;
    // "dvd" and "录像" each match a side, but the stray "x" leaves no parting of the words that
    // gives both sides a match, so the miss is NoPair rather than NoInput or NoOutput.
    QTest::newRow("never in the same parting") << u("dvd x 录像") << QStringList() << Miss::NoPair;
    QTest::newRow("sides swapped") << u("dvd stage stage") << QStringList{"5>3"} << Miss::None;
    // A single term, a separator with nothing after it, and blank text all leave one side empty,
    // and that counts as Incomplete rather than as a failed match.
    QTest::newRow("only one side") << "3" << QStringList() << Miss::Incomplete;
    QTest::newRow("separator, no output") << "3 >" << QStringList() << Miss::Incomplete;
    QTest::newRow("nothing typed") << "  " << QStringList() << Miss::Incomplete;
    // "NULL" entries are not descriptions, so typing "null" matches no input and the miss is
    // NoInput.
    QTest::newRow("NULL is no description") << "null 1" << QStringList() << Miss::NoInput;
}

void TestRouteFinder::find()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, found);
    QFETCH(Miss, miss);
    // No limit argument is passed here, so the finder's default limit applies; none of the rows
    // above comes close to it.
    const routefind::Result r = routefind::findRoutes(typed, inputs(), outputs());
    QCOMPARE(pairs(r), found);
    QCOMPARE(r.miss, miss);
}

// Number matches before whole descriptions before words of descriptions.
void TestRouteFinder::bestFirst()
{
    // Input 1's whole description is "2" and input 2 is "Cam 2"; both outputs are "NULL", so
    // output 2 can only be found by its number.
    const QStringList ins{u("2"), u("Cam 2"), QStringLiteral("NULL")};
    const QStringList outs{u("NULL"), u("NULL")};
    const routefind::Result r = routefind::findRoutes(QStringLiteral("2 2"), ins, outs);
    QCOMPARE(pairs(r), QStringList({"2>2", "1>2"}));
    // The ranks are compared with the enum values themselves, so this check still holds if the
    // numbers behind ByNumber and WholeDescription change.
    QCOMPARE(r.candidates.at(0).rank, int(routefind::ByNumber) * 2);
    QCOMPARE(r.candidates.at(1).rank, int(routefind::WholeDescription));
}

void TestRouteFinder::limit()
{
    QStringList many;
    for (int k = 1; k <= 72; ++k)
        many << QStringLiteral("cam %1").arg(k);
    // Every one of the 72 descriptions holds "cam", so 72 x 72 pairs match equally; the limit of
    // 60 truncates them, and the first two show that equal ranks come in input-then-output order.
    const routefind::Result r = routefind::findRoutes(QStringLiteral("cam cam"), many, many, 60);
    QCOMPARE(r.candidates.size(), 60);
    QCOMPARE(pairs(r).first(), QStringLiteral("1>1"));
    QCOMPARE(pairs(r).at(1), QStringLiteral("1>2"));
}

QTEST_APPLESS_MAIN(TestRouteFinder)
#include "tst_routefinder.moc"
