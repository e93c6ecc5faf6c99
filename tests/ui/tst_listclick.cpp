// A list's click event: once per mouse click on an entry, once per selection the keyboard
// moves; never twice for one click.
#include "ui/ListClick.h"

#include <QListWidget>
#include <QTest>

class ListClickTest : public QObject
{
    Q_OBJECT

private slots:
    void oncePerClickAndPerKeyboardMove()
    {
        QListWidget list;
        list.addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        list.resize(200, 200);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        int clicks = 0;
        ui::ListClick::connect(&list, [&] { ++clicks; });
        auto click = [&](int row) {
            QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(list.item(row)).center());
        };
        click(1); // a new entry: selection changed and clicked, one event
        QCOMPARE(clicks, 1);
        click(1); // the entry already selected: still a click
        QCOMPARE(clicks, 2);
        list.setFocus();
        QTest::keyClick(&list, Qt::Key_Down); // the keyboard moves the selection
        QCOMPARE(clicks, 3);
        click(2); // already selected by the keyboard: one click
        QCOMPARE(clicks, 4);
        click(0);
        QCOMPARE(clicks, 5);
    }
};

QTEST_MAIN(ListClickTest)
#include "tst_listclick.moc"
