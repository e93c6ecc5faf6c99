// The string grid: texts, fixed row and column, cell requests by mouse and keyboard.
#include "ui/StringGrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QMap>
#include <QPaintEvent>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

class StringGridTest : public QObject
{
    Q_OBJECT

private slots:
    void textsSurviveResizeWithinRange();
    void clickAsksAndKeepsCurrentWhenRefused();
    void keyboardRequestsLikeAClick();
    void doubleClickIsTwoPresses();
    void noCellPaintedSelectedAndHeadingsEndWithTheMatrix();
    void mouseToCellCoversHeadingsAndBody();
    void wheelIsReported();
    void mouseMovesMapToTheCellUnderThePointer();
    void largeGridHoldsNoItemObjects();
    void batchRepaintsAsAFreshGridPaints_data();
    void batchRepaintsAsAFreshGridPaints();
    void crosshairTintsRowAndColumn();
    void showCellScrollsOnlyTheAxisAsked();
    void marksPaintedAndSpoken();
    void disabledGridKeepsItsLookAndRepaintsNothing();
};

void StringGridTest::textsSurviveResizeWithinRange()
{
    StringGrid grid;
    grid.setRowCount(3);
    grid.setColCount(3);
    grid.setCells(0, 1, QStringLiteral(" 1"));
    grid.setCells(2, 2, QStringLiteral("VA"));
    QCOMPARE(grid.Cells(2, 2), QStringLiteral("VA"));
    QCOMPARE(grid.model()->headerData(0, Qt::Vertical).toString(), QStringLiteral(" 1"));
    grid.setRowCount(2); // row 2 goes
    grid.setRowCount(3);
    QCOMPARE(grid.Cells(2, 2), QString());
    QCOMPARE(grid.Cells(0, 1), QStringLiteral(" 1"));
    // Outside the grid nothing is stored or read.
    grid.setCells(9, 9, QStringLiteral("x"));
    QCOMPARE(grid.Cells(9, 9), QString());
    QCOMPARE(grid.Cells(-1, 0), QString());
}

void StringGridTest::clickAsksAndKeepsCurrentWhenRefused()
{
    StringGrid grid;
    grid.setRowCount(4);
    grid.setColCount(4);
    grid.resize(400, 400);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QList<QPoint> asked;
    bool allowIt = false;
    grid.onSelectCell = [&](int col, int row, bool &allow) {
        asked << QPoint(col, row);
        allow = allowIt;
    };
    grid.setSelection(QRect(150, 150, 1, 1));
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.cellRect(2, 3).center());
    QCOMPARE(asked, QList<QPoint>({QPoint(2, 3)}));
    QCOMPARE(grid.Selection(), QRect(150, 150, 1, 1));
    allowIt = true;
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.cellRect(1, 1).center());
    QCOMPARE(grid.Selection(), QRect(1, 1, 1, 1));
}

void StringGridTest::keyboardRequestsLikeAClick()
{
    StringGrid grid;
    grid.setRowCount(3);
    grid.setColCount(3);
    grid.resize(300, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QList<QPoint> asked;
    grid.onSelectCell = [&](int col, int row, bool &allow) {
        asked << QPoint(col, row);
        allow = false;
    };
    // Arrow keys move the frame and ask nothing; Space asks for the framed cell.
    QTest::keyClick(&grid, Qt::Key_Space); // no frame yet: nothing
    QTest::keyClick(&grid, Qt::Key_Right);
    QTest::keyClick(&grid, Qt::Key_Down);
    QTest::keyClick(&grid, Qt::Key_Down); // beyond the last row: stays
    QCOMPARE(asked, QList<QPoint>());
    QVERIFY(grid.keyFrameVisible());
    QCOMPARE(grid.keyFrame(), QPoint(2, 2));
    QTest::keyClick(&grid, Qt::Key_Space);
    QCOMPARE(asked, QList<QPoint>({QPoint(2, 2)}));
    // A press moves the frame's starting point to the cell pressed, and hides it.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.cellRect(1, 2).center());
    QVERIFY(!grid.keyFrameVisible());
    QTest::keyClick(&grid, Qt::Key_Up);
    QCOMPARE(grid.keyFrame(), QPoint(1, 1));
    QTest::keyClick(&grid, Qt::Key_Space);
    QCOMPARE(asked, QList<QPoint>({QPoint(2, 2), QPoint(1, 2), QPoint(1, 1)}));
}

// One request per press: a double-click is two presses, never three requests.
void StringGridTest::doubleClickIsTwoPresses()
{
    StringGrid grid;
    grid.setRowCount(3);
    grid.setColCount(3);
    grid.resize(300, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    int asked = 0;
    grid.onSelectCell = [&](int, int, bool &allow) {
        ++asked;
        allow = false;
    };
    const QPoint at = grid.cellRect(2, 2).center();
    // What the window system delivers for a double-click: press, release, press, double-click,
    // release.
    const QPointF global = grid.viewport()->mapToGlobal(QPointF(at));
    auto send = [&](QEvent::Type type, Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(at), global, Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(grid.viewport(), &e);
    };
    send(QEvent::MouseButtonPress, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
    send(QEvent::MouseButtonPress, Qt::LeftButton);
    send(QEvent::MouseButtonDblClick, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
    QCOMPARE(asked, 2);
}

// No cell is painted as selected, however the grid was clicked; the fixed row and column
// end with the matrix instead of running on to the edges of the widget.
void StringGridTest::noCellPaintedSelectedAndHeadingsEndWithTheMatrix()
{
    StringGrid grid;
    grid.setRowCount(3);
    grid.setColCount(3);
    grid.resize(400, 400);
    grid.show();
    grid.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&grid));
    grid.onSelectCell = [](int, int, bool &allow) { allow = false; };
    grid.clearFocus();
    QTest::qWait(20);
    const QImage before = grid.viewport()->grab().toImage();
    // Focus arriving from the keyboard, then a click on another cell.
    grid.setFocus(Qt::TabFocusReason);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.cellRect(2, 2).center());
    QTRY_VERIFY(grid.hasFocus());
    const QImage after = grid.viewport()->grab().toImage();
    for (int c = 1; c <= 2; ++c)
        for (int r = 1; r <= 2; ++r)
            QVERIFY2(after.copy(grid.cellRect(c, r)) == before.copy(grid.cellRect(c, r)),
                     qPrintable(QStringLiteral("cell %1,%2 painted differently").arg(c).arg(r)));

    // Below the last heading the fixed column shows what the body shows below its last row.
    const QColor empty = after.pixelColor(5, after.height() - 5);
    QHeaderView *left = grid.verticalHeader();
    const QImage column = left->grab().toImage();
    QCOMPARE(column.pixelColor(left->width() / 2, left->height() - 5), empty);
    QHeaderView *top = grid.horizontalHeader();
    const QImage row = top->grab().toImage();
    QCOMPARE(row.pixelColor(top->width() - 5, top->height() / 2), empty);
}

void StringGridTest::mouseToCellCoversHeadingsAndBody()
{
    StringGrid grid;
    grid.setRowCount(3);
    grid.setColCount(3);
    grid.resize(300, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    int col = -1, row = -1;
    const QPoint body = grid.viewport()->mapTo(&grid, grid.cellRect(2, 1).center());
    QVERIFY(grid.MouseToCell(body, col, row));
    QCOMPARE(QPoint(col, row), QPoint(2, 1));
    QHeaderView *top = grid.horizontalHeader();
    const QPoint heading = top->mapTo(&grid, QPoint(top->sectionViewportPosition(0) + 5, 5));
    QVERIFY(grid.MouseToCell(heading, col, row));
    QCOMPARE(QPoint(col, row), QPoint(1, 0));
    QHeaderView *left = grid.verticalHeader();
    const QPoint inputHeading = left->mapTo(&grid, QPoint(5, left->sectionViewportPosition(1) + 5));
    QVERIFY(grid.MouseToCell(inputHeading, col, row));
    QCOMPARE(QPoint(col, row), QPoint(0, 2));
    // Past the last column there is no cell.
    QVERIFY(!grid.MouseToCell(QPoint(295, 295), col, row));
}

void StringGridTest::wheelIsReported()
{
    StringGrid grid;
    grid.setRowCount(30);
    grid.setColCount(3);
    grid.resize(200, 200);
    grid.show();
    QSignalSpy down(&grid, &StringGrid::mouseWheelDown);
    QSignalSpy up(&grid, &StringGrid::mouseWheelUp);
    const QPoint p = grid.viewport()->rect().center();
    QWheelEvent wheel(p, grid.viewport()->mapToGlobal(p), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(grid.viewport(), &wheel);
    QCOMPARE(down.count(), 1);
    QCOMPARE(up.count(), 0);
}

void StringGridTest::largeGridHoldsNoItemObjects()
{
    StringGrid grid;
    grid.setRowCount(73);
    grid.setColCount(73);
    for (int c = 1; c < 73; ++c)
        for (int r = 1; r < 73; ++r)
            grid.setCells(c, r, QStringLiteral("VAC"));
    QCOMPARE(grid.Cells(72, 72), QStringLiteral("VAC"));
    QCOMPARE(grid.model()->rowCount(), 72);
    QVERIFY(grid.findChildren<QWidget *>().size() < 40);
}

void StringGridTest::mouseMovesMapToTheCellUnderThePointer()
{
    StringGrid grid;
    grid.setRowCount(3);
    grid.setColCount(3);
    grid.resize(300, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QList<QPoint> cells;
    connect(&grid, &StringGrid::mouseMoved, [&](Qt::KeyboardModifiers, int x, int y) {
        int col = -1, row = -1;
        if (grid.MouseToCell(QPoint(x, y), col, row))
            cells << QPoint(col, row);
    });
    QTest::mouseMove(grid.viewport(), grid.cellRect(2, 2).center());
    QHeaderView *left = grid.verticalHeader();
    QTest::mouseMove(left->viewport(), QPoint(5, left->sectionViewportPosition(0) + 5));
    QTest::mouseMove(&grid, QPoint(1, 1)); // the frame itself
    QCOMPARE(cells.mid(0, 2), QList<QPoint>({QPoint(2, 2), QPoint(0, 1)}));
}

void StringGridTest::batchRepaintsAsAFreshGridPaints_data()
{
    QTest::addColumn<int>("changed"); // cells written with a new text in one batch
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("a few cells") << 5 << false << true;
    QTest::newRow("past the cell-by-cell repaint") << 400 << false << true;
    QTest::newRow("with the selected cell") << 40 << true << true;
    QTest::newRow("disabled grid") << 40 << false << false;
}

// What a batch leaves on screen is exactly what a grid given the same texts from the start
// paints: no cell keeps an old text, none is painted over twice, the grid lines stay.
void StringGridTest::batchRepaintsAsAFreshGridPaints()
{
    QFETCH(int, changed);
    QFETCH(bool, selected);
    QFETCH(bool, enabled);
    const QString labels[] = {QString(), QStringLiteral(" V"), QStringLiteral("AC"), QStringLiteral("VAC"),
                              QString::fromUtf8("摄像机12")};
    const auto text = [&](int c, int r, int turn) { return labels[(c * 7 + r * 3 + turn) % 5]; };
    const auto make = [&](StringGrid &grid) {
        QFont font = grid.font();
        font.setBold(true);
        font.setPointSize(12);
        grid.setFont(font);
        grid.setRowCount(25);
        grid.setColCount(25);
        grid.resize(700, 500); // part of the grid off screen
        if (selected)
            grid.setSelection(QRect(3, 2, 1, 1));
        grid.setEnabled(enabled);
    };
    StringGrid written, fresh;
    make(written);
    make(fresh);
    for (int r = 1; r < 25; ++r)
        for (int c = 1; c < 25; ++c)
            written.setCells(c, r, text(c, r, 0));
    written.show();
    QVERIFY(QTest::qWaitForWindowExposed(&written));
    {
        const StringGrid::Batch batch(&written);
        int left = changed;
        for (int r = 1; r < 25 && left > 0; ++r)
            for (int c = 1; c < 25 && left > 0; ++c, --left)
                written.setCells(c, r, text(c, r, 1));
        QCOMPARE(written.Cells(1, 1), text(1, 1, 1)); // read at once, painted at the end
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    for (int r = 1; r < 25; ++r)
        for (int c = 1; c < 25; ++c)
            fresh.setCells(c, r, written.Cells(c, r));
    fresh.show();
    QVERIFY(QTest::qWaitForWindowExposed(&fresh));
    // What the windows hold on screen, not a fresh rendering of each.
    const auto onScreen = [](StringGrid &grid) {
        const QRect area(grid.viewport()->mapTo(&grid, QPoint(0, 0)), grid.viewport()->size());
        return grid.screen()->grabWindow(grid.winId()).toImage().copy(area);
    };
    const QImage shown = onScreen(written);
    QVERIFY(!shown.isNull());
    QCOMPARE(shown, onScreen(fresh));
}

namespace {

// The region of each paint a widget receives.
class PaintRegions : public QObject
{
public:
    explicit PaintRegions(QWidget *widget) : QObject(widget) { widget->installEventFilter(this); }
    QRegion painted;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent *>(event)->region();
        return false;
    }
};

} // namespace

// The row and the column under the pointer are tinted, headings included, and nothing else;
// a move repaints only the cells whose tint changes, and what is on screen then is what a
// full repaint shows; when the pointer leaves, the grid is as before.
void StringGridTest::crosshairTintsRowAndColumn()
{
    QWidget window;
    auto *grid = new StringGrid(&window);
    auto *beside = new QWidget(&window);
    grid->setGeometry(0, 0, 300, 300);
    beside->setGeometry(310, 0, 90, 300);
    window.resize(400, 300);
    grid->setRowCount(6);
    grid->setColCount(6);
    grid->setCells(3, 5, QStringLiteral("VA"));
    grid->setDefaultColWidth(40);
    grid->setDefaultRowHeight(40);
    grid->setCrosshair(true);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const auto onScreen = [&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        return window.screen()->grabWindow(window.winId()).toImage().copy(QRect(QPoint(0, 0), grid->size()));
    };
    const auto at = [&](QWidget *part, const QPoint &p) { return part->mapTo(grid, p); };
    const auto cellAt = [&](int c, int r) { return at(grid->viewport(), grid->cellRect(c, r).center() + QPoint(0, 12)); };
    QHeaderView *top = grid->horizontalHeader();
    QHeaderView *left = grid->verticalHeader();
    const auto topAt = [&](int c) { return at(top, QPoint(top->sectionViewportPosition(c - 1) + 20, 8)); };
    const auto leftAt = [&](int r) { return at(left, QPoint(8, left->sectionViewportPosition(r - 1) + 20)); };
    const QImage before = onScreen();

    QTest::mouseMove(grid->viewport(), grid->cellRect(3, 2).center());
    QCOMPARE(QPoint(grid->crosshairCol(), grid->crosshairRow()), QPoint(3, 2));
    QImage now = onScreen();
    // Tinted: the row and the column, far from the pointer too, and both headings.
    for (const QPoint &p : {cellAt(5, 2), cellAt(1, 2), cellAt(3, 1), cellAt(3, 5), topAt(3), leftAt(2)}) {
        const QColor was = before.pixelColor(p), is = now.pixelColor(p);
        QVERIFY2(is != was, qPrintable(QStringLiteral("untinted at %1,%2").arg(p.x()).arg(p.y())));
        QVERIFY2(is.blue() > is.red(), qPrintable(QStringLiteral("not blue at %1,%2").arg(p.x()).arg(p.y())));
    }
    // Lightly: the body stays light, the label of a tinted cell stays readable.
    QVERIFY(now.pixelColor(cellAt(5, 2)).lightness() > 200);
    for (const QPoint &p : {cellAt(1, 1), cellAt(5, 5), cellAt(2, 3), topAt(2), leftAt(5)})
        QCOMPARE(now.pixelColor(p), before.pixelColor(p));

    // Along the row: only the two columns change, the row is not painted again.
    auto *regions = new PaintRegions(grid->viewport());
    QTest::mouseMove(grid->viewport(), grid->cellRect(4, 2).center());
    now = onScreen();
    QVERIFY(regions->painted.contains(grid->cellRect(3, 1)));
    QVERIFY(regions->painted.contains(grid->cellRect(4, 5)));
    QVERIFY(!regions->painted.intersects(grid->cellRect(1, 2)));
    QVERIFY(!regions->painted.intersects(grid->cellRect(5, 5)));
    QCOMPARE(now.pixelColor(cellAt(3, 5)), before.pixelColor(cellAt(3, 5)));

    // Over a heading: only its own row.
    QTest::mouseMove(left->viewport(), QPoint(8, left->sectionViewportPosition(4) + 20));
    QCOMPARE(QPoint(grid->crosshairCol(), grid->crosshairRow()), QPoint(0, 5));
    now = onScreen();
    grid->viewport()->repaint();
    top->viewport()->repaint();
    left->viewport()->repaint();
    QCOMPARE(now, onScreen()); // nothing left over from the moves

    QTest::mouseMove(beside, QPoint(40, 40));
    QCOMPARE(QPoint(grid->crosshairCol(), grid->crosshairRow()), QPoint(0, 0));
    QCOMPARE(onScreen(), before);
}

void StringGridTest::showCellScrollsOnlyTheAxisAsked()
{
    StringGrid grid;
    grid.setRowCount(73);
    grid.setColCount(73);
    grid.resize(400, 400);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    const auto shown = [&](int c, int r) { return grid.viewport()->rect().contains(grid.cellRect(c, r)); };
    grid.showCell(0, 60);
    QCOMPARE(grid.columnAt(0), 0);
    QVERIFY(shown(1, 60));
    grid.showCell(50, 0);
    QVERIFY(shown(50, 60));
    grid.showCell(2, 3);
    QVERIFY(shown(2, 3));
    grid.showCell(0, 0); // nothing asked: nothing moves
    grid.showCell(99, 99);
    QVERIFY(shown(2, 3));
}

// Marked cells are painted amber in a dark orange frame over their text, read by a screen
// reader as the text given, repainted alone when marked or unmarked, and gone with a resize.
void StringGridTest::marksPaintedAndSpoken()
{
    StringGrid grid;
    grid.setRowCount(5);
    grid.setColCount(5);
    grid.setCells(2, 3, QStringLiteral(" V"));
    grid.resize(300, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    const auto onScreen = [&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        return grid.viewport()->grab().toImage();
    };
    const QImage before = onScreen();
    const QRect cell = grid.cellRect(2, 3);
    const QPoint inside = cell.center() + QPoint(10, 12); // clear of the label
    const QPoint frame(cell.left() + 2, cell.center().y());

    auto *regions = new PaintRegions(grid.viewport());
    grid.setMarks({{QPoint(2, 3), QStringLiteral("pending 2 3")}, {QPoint(9, 9), QStringLiteral("outside")}});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    QVERIFY(regions->painted.contains(cell.adjusted(0, 0, -1, -1)));
    QVERIFY(!regions->painted.intersects(grid.cellRect(4, 4)));
    const QImage now = onScreen();
    QCOMPARE(now.pixelColor(inside), QColor(0xff, 0xd5, 0x4f));
    QCOMPARE(now.pixelColor(frame), QColor(0xe6, 0x51, 0x00));
    QCOMPARE(now.pixelColor(grid.cellRect(4, 4).center()), before.pixelColor(grid.cellRect(4, 4).center()));
    QVERIFY(grid.isMarked(2, 3));
    QVERIFY(!grid.isMarked(9, 9));
    QCOMPARE(grid.model()->index(2, 1).data(Qt::AccessibleTextRole).toString(), QStringLiteral("pending 2 3"));
    QCOMPARE(grid.model()->index(1, 1).data(Qt::AccessibleTextRole).toString(), QString());

    grid.setMarks({});
    QCOMPARE(onScreen(), before);
    grid.setMarks({{QPoint(2, 3), QStringLiteral("again")}});
    grid.setRowCount(6);
    QVERIFY(!grid.isMarked(2, 3));
}

namespace {

// What each widget of a tree paints.
class TreePaints : public QObject
{
public:
    explicit TreePaints(QWidget *root) : QObject(root)
    {
        root->installEventFilter(this);
        for (QWidget *w : root->findChildren<QWidget *>())
            w->installEventFilter(this);
    }
    QMap<QObject *, QRegion> painted;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted[watched] += static_cast<QPaintEvent *>(event)->region();
        return false;
    }
};

} // namespace

// A disabled grid refuses input and looks exactly as an enabled one (as the grid of the
// original toolkit does): the grid is disabled for the few milliseconds of every command,
// and neither change of its state repaints anything.
void StringGridTest::disabledGridKeepsItsLookAndRepaintsNothing()
{
    QWidget window;
    auto *grid = new StringGrid(&window);
    auto *beside = new QPushButton(QStringLiteral("x"), &window);
    grid->setGeometry(0, 0, 330, 300); // part of the grid off screen: both scroll bars show
    beside->setGeometry(340, 0, 60, 30);
    window.resize(400, 300);
    grid->setRowCount(12);
    grid->setColCount(12);
    for (int k = 1; k < 12; ++k) {
        grid->setCells(k, 0, QString::number(k));
        grid->setCells(0, k, QString::number(k));
        grid->setCells(k, k, k % 2 ? QStringLiteral(" V") : QString::fromUtf8("摄像机"));
    }
    grid->setSelection(QRect(2, 3, 1, 1));
    grid->setCrosshair(true);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Right); // the keyboard's frame shows
    QTest::mouseMove(grid->viewport(), grid->cellRect(4, 4).center()); // and the crosshair
    const auto onScreen = [&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        return window.screen()->grabWindow(window.winId()).toImage().copy(QRect(QPoint(0, 0), grid->size()));
    };
    const auto repaintAll = [&] {
        grid->repaint();
        for (QWidget *w : grid->findChildren<QWidget *>())
            w->repaint();
    };
    repaintAll();
    const QImage enabled = onScreen();

    auto *paints = new TreePaints(grid);
    int asked = 0;
    grid->onSelectCell = [&](int, int, bool &allow) {
        ++asked;
        allow = false;
    };
    grid->setEnabled(false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    QCOMPARE(paints->painted.size(), 0);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->cellRect(2, 2).center());
    QVERIFY(grid->hasFocus()); // it keeps the keyboard; the keys go nowhere
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCOMPARE(asked, 0); // input is refused
    repaintAll();
    QCOMPARE(onScreen(), enabled);

    paints->painted.clear();
    grid->setEnabled(true);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    QCOMPARE(paints->painted.size(), 0);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCOMPARE(asked, 1);
    repaintAll();
    QCOMPARE(onScreen(), enabled);

    // Focus that leaves and comes back repaints the keyboard's frame and the grid's frame
    // (where a style may show the focus), nothing else.
    paints->painted.clear();
    beside->setFocus();
    grid->setFocus();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    const QRegion frame = QRegion(grid->rect()).subtracted(grid->contentsRect());
    for (auto it = paints->painted.cbegin(); it != paints->painted.cend(); ++it) {
        const QRegion allowed = it.key() == grid ? frame
                                : it.key() == grid->viewport() ? QRegion(grid->cellRect(2, 1)) : QRegion();
        QVERIFY2(it.value().subtracted(allowed).isEmpty(), it.key()->metaObject()->className());
    }
    QCOMPARE(onScreen(), enabled);
}

QTEST_MAIN(StringGridTest)
#include "tst_stringgrid.moc"
