// The pictures of the main window's menu items and tool bar buttons: each is our own SVG for
// what the item does, drawn sharp at any size (Qt's SVG plugins must be there), and the
// application's icon the window takes.
#include "console/Main.h"
#include "tests/support/TempProgramFolder.h"
#include "ui/Messages.h"

#include <QAction>
#include <QIcon>
#include <QImage>
#include <QTest>
#include <QToolButton>

namespace {

QImage draw(const QIcon &icon, int size)
{
    return icon.pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Pixels with some colour in them: an empty or failed drawing has none.
int inked(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                ++count;
    return count;
}

} // namespace

class IconsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { Messages::setTestMode(true); }
    void menuItemsShowTheirOwnPictures_data();
    void menuItemsShowTheirOwnPictures();
    void picturesAreDistinct();
    void applicationIconIsSharpAtAnySize();
};

void IconsTest::menuItemsShowTheirOwnPictures_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("picture");
    QTest::newRow("user manager") << "U1" << "users";
    QTest::newRow("command history") << "N6" << "history";
    QTest::newRow("exit") << "E2" << "exit";
    QTest::newRow("serial debug assistant") << "S1" << "serial";
    QTest::newRow("network debug assistant") << "N9" << "network";
    QTest::newRow("matrix editor") << "N4" << "matrix";
    QTest::newRow("user guide") << "U2" << "guide";
}

void IconsTest::menuItemsShowTheirOwnPictures()
{
    QFETCH(QString, item);
    QFETCH(QString, picture);
    testsupport::TempProgramFolder dir;
    dir.writeDelivered();
    TForm1 main(dir.appDirectory());
    const QMap<QString, QAction *> items{{"U1", main.U1}, {"N6", main.N6}, {"E2", main.E2}, {"S1", main.S1},
                                         {"N9", main.N9}, {"N4", main.N4}, {"U2", main.U2}};
    const QIcon expected(QStringLiteral(":/icons/%1.svg").arg(picture));
    for (int size : {16, 24, 48}) {
        const QImage wanted = draw(expected, size);
        QVERIFY2(inked(wanted) > size, qPrintable(picture + QStringLiteral(" did not draw")));
        QCOMPARE(draw(items[item]->icon(), size), wanted);
    }
    // The tool bar's buttons show their menu item's picture.
    const QMap<QString, QToolButton *> buttons{{"U1", main.ToolButton1}, {"N4", main.ToolButton2},
                                               {"S1", main.ToolButton3}, {"N9", main.ToolButton7},
                                               {"N6", main.ToolButton11}, {"U2", main.ToolButton5}};
    if (buttons.contains(item))
        QCOMPARE(draw(buttons[item]->icon(), 24), draw(expected, 24));
}

void IconsTest::picturesAreDistinct()
{
    QList<QImage> seen;
    for (const char *picture : {"users", "history", "exit", "serial", "network", "matrix", "guide", "sarvelon"}) {
        const QImage image = draw(QIcon(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(picture))), 32);
        QVERIFY2(!seen.contains(image), picture);
        seen << image;
    }
}

void IconsTest::applicationIconIsSharpAtAnySize()
{
    const QIcon icon(QStringLiteral(":/icons/sarvelon.svg"));
    // Drawn for each size: a picture that is not scalable comes back no larger than itself.
    for (int size : {16, 64, 512}) {
        const QImage image = draw(icon, size);
        QCOMPARE(image.size(), QSize(size, size));
        QVERIFY(inked(image) > size * size / 2);
    }
}

QTEST_MAIN(IconsTest)
#include "tst_icons.moc"
