// sarvelon-shots <program folder> <picture folder>: creates the console's windows over the
// program folder as the program does, logs in as the delivered administrator and grabs the
// login, a routed 16 x 16 matrix, the 72 x 72 matrix, the matrix editor and the serial debug
// assistant as PNG files small enough for the README; then gives the 72 x 72 matrix channel
// descriptions from a spreadsheet file (the channel description window's 导入) and grabs that
// window, the route box with its candidates, the crosshair, a pending take with its preview,
// an output lock with its heading mark and its lines in the channel information box, and the
// user guide. Then, in en/, the same in English, and a message box.
#include "access/Login.h"
#include "app/Startup.h"
#include "catalogue/Channeldesc.h"
#include "console/Main.h"
#include "console/RouteBox.h"
#include "guide/Guide.h"
#include "tools/Comtest.h"
#include "ui/Application.h"
#include "ui/Messages.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QFont>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>

#include "ui/StringGrid.h"

#include <cstdio>
#include <memory>
#include <utility>

namespace {

QString pictureFolder;
int failures = 0;

// Lets the windows work (loads, replies, redraws) for a while.
void pump(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// A README picture: under 150 KB, scaled down as far as needed.
void shoot(QWidget *window, const QString &name)
{
    const QImage full = window->grab().toImage();
    const QString path = QDir(pictureFolder).filePath(name);
    QImage image = full;
    for (int step = 0; step < 12; ++step) {
        if (!image.save(path, "PNG", 9)) {
            std::fprintf(stderr, "sarvelon-shots: cannot write %s\n", qPrintable(path));
            ++failures;
            return;
        }
        if (QFileInfo(path).size() < 150 * 1024)
            break;
        image = full.scaledToWidth(int(image.width() * 0.85), Qt::SmoothTransformation);
    }
    std::printf("%s: %dx%d, %lld bytes\n", qPrintable(name), image.width(), image.height(),
                static_cast<long long>(QFileInfo(path).size()));
}

void showMatrix(TForm1 *main, const QString &name, int settleMs)
{
    for (int i = 0; i < main->TabControl1->count(); ++i)
        if (main->TabControl1->tabText(i) == name)
            main->TabControl1->setCurrentIndex(i);
    pump(settleMs);
}

// Opens a modal window from the main window's menu and runs `whileOpen` once it is up.
template <typename Work>
void whileOpen(QAction *item, Work work)
{
    QTimer::singleShot(800, work);
    item->trigger();
}

// A spreadsheet of descriptions for the 72 x 72 demo matrix, as a site would keep it.
QString writeDescriptionFile(const QString &folder)
{
    QString text = QString::fromUtf8("\xEF\xBB\xBF通道类型,通道号,通道信息描述\r\n");
    const auto row = [&](const char *kind, int n, const QString &desc) {
        text += QString::fromLatin1(kind) + QLatin1Char(',') + QString::number(n) + QLatin1Char(',') + desc
              + QStringLiteral("\r\n");
    };
    for (int n = 1; n <= 8; ++n)
        row("In", n, QString::fromUtf8("摄像机%1").arg(n));
    for (int n = 1; n <= 4; ++n)
        row("In", 8 + n, QString::fromUtf8("电脑%1").arg(n));
    row("In", 13, QString::fromUtf8("蓝光播放机"));
    row("In", 14, QStringLiteral("Stage Camera"));
    for (int n = 1; n <= 6; ++n)
        row("Out", n, QString::fromUtf8("投影%1").arg(n));
    for (int n = 1; n <= 16; ++n)
        row("Out", 6 + n, QString::fromUtf8("监视器%1").arg(n));
    row("Out", 23, QString::fromUtf8("录像机"));
    const QString path = QDir(folder).filePath(QStringLiteral("descriptions.csv"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(text.toUtf8());
    return path;
}

// The pointer moved over a body cell of the grid, as the window system reports it.
void pointAt(StringGrid *grid, int col, int row)
{
    grid->scrollTo(grid->model()->index(row - 1, col - 1));
    const QPoint at = grid->cellRect(col, row).center();
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(grid->viewport()->mapToGlobal(at)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(grid->viewport(), &move);
}

// The pointer moved over an output's heading.
void pointAtHeading(StringGrid *grid, int col)
{
    QHeaderView *headings = grid->horizontalHeader();
    const QPoint at(headings->sectionViewportPosition(col - 1) + headings->sectionSize(col - 1) / 2, headings->height() / 2);
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(headings->viewport()->mapToGlobal(at)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(headings->viewport(), &move);
}

} // namespace

int main(int argc, char **argv)
{
    SarvelonApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: sarvelon-shots <program folder> <picture folder>\n");
        return 2;
    }
    pictureFolder = QString::fromLocal8Bit(argv[2]);
    app.setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/sarvelon.svg")));
    SarvelonApplication::setProgramFont();
    // Messages are answered, not shown: a picture is never hidden behind a box.
    Messages::setTestMode(true);

    Windows w;
    createWindows(w, QString::fromLocal8Bit(argv[1]));
    pump(500);
    w.Form6->Edit1->setText(QStringLiteral("admin"));
    w.Form6->Edit2->setText(QStringLiteral("admin"));
    shoot(w.Form6, QStringLiteral("login.png"));
    w.Form6->Button1->click();
    pump(1500);

    TForm1 *main = w.Form1;
    main->setWindowState(Qt::WindowNoState);
    main->resize(1180, 760);
    // The routed 16 x 16 network demo matrix, and the 72 x 72 offline one as it loads.
    const auto shootGrids = [&](const QString &prefix) {
        showMatrix(main, QStringLiteral("网口演示矩阵"), 2500);
        shoot(main, prefix + QStringLiteral("matrix-16x16.png"));
        showMatrix(main, QStringLiteral("离线演示矩阵"), 1500);
        shoot(main, prefix + QStringLiteral("matrix-72x72.png"));
    };
    shootGrids(QString());

    whileOpen(main->N4, [&] {
        shoot(main->Form3, QStringLiteral("matrix-editor.png"));
        main->Form3->close();
    });
    pump(500);

    // The serial assistant borrows the serial demo matrix's port: open it, send the status
    // query and show the reply.
    const auto shootSerialAssistant = [&](const QString &name) {
        showMatrix(main, QStringLiteral("串口演示矩阵"), 2000);
        whileOpen(main->S1, [&] {
            auto *assistant = static_cast<TForm2 *>(main->Form2);
            assistant->Button4->click();
            pump(1500);
            assistant->Edit1->setText(QStringLiteral("00#"));
            assistant->Button5->click();
            pump(300);
            shoot(assistant, name);
            assistant->close();
        });
        pump(500);
    };
    shootSerialAssistant(QStringLiteral("serial-assistant.png"));

    // The 72 x 72 demo matrix described from a spreadsheet file, through the channel
    // description window's 导入 (the file dialog and the question answered).
    TForm7 *descriptions = w.Form7;
    descriptions->Label2->setText(QStringLiteral("离线演示矩阵"));
    descriptions->show();
    pump(300);
    Messages::queueFileAnswer(true, writeDescriptionFile(QString::fromLocal8Bit(argv[1])));
    Messages::queueQuestionAnswer(true);
    descriptions->Button3->click();
    pump(300);
    shoot(descriptions, QStringLiteral("channel-descriptions.png"));
    descriptions->Button2->click();

    // A few routes on the 72 x 72 matrix as it loads (no routes yet), then the route box with
    // its candidates for "摄像 投影2", the crosshair, and a pending take (预选) on the 16 x 16
    // network demo matrix: three marks and their preview.
    const auto shootRouting = [&](const QString &prefix) {
        showMatrix(main, QStringLiteral("离线演示矩阵"), 1500);
        const int routes[][2] = {{2, 5}, {1, 1}, {3, 14}, {7, 2}, {8, 9}, {9, 3}, {10, 13}};
        for (const auto &r : routes) {
            bool allow = false;
            main->StringGrid1SelectCell(r[0], r[1], allow);
        }
        main->StringGrid1->scrollToTop();
        pump(200);
        main->openRouteBox();
        main->RouteBox1->Edit1->setText(QString::fromUtf8("摄像 投影2"));
        main->RouteBoxEdited(main->RouteBox1->Edit1->text());
        pump(300);
        shoot(main, prefix + QStringLiteral("route-box.png"));
        main->RouteBox1->closeBox();

        // The pointer over output 9, input 3.
        pointAt(main->StringGrid1, 9, 3);
        pump(300);
        shoot(main, prefix + QStringLiteral("crosshair.png"));

        showMatrix(main, QStringLiteral("网口演示矩阵"), 2500);
        main->TakeAction->trigger();
        for (const auto &cell : {std::pair{3, 7}, std::pair{5, 5}}) {
            bool allow = false;
            main->StringGrid1SelectCell(cell.first, cell.second, allow);
        }
        main->ComboBox1->setCurrentIndex(12);
        main->ComboBox2->setCurrentIndex(9);
        main->Button1Click();
        main->StringGrid1->scrollToTop();
        pump(300);
        shoot(main, prefix + QStringLiteral("take.png"));
        main->TakeCancelButtonClick();
        main->TakeAction->trigger();
    };
    shootRouting(QString());

    // An output lock (输出锁定) on the same matrix: output 4 held for the programme, its heading
    // marked, and the pointer over it showing the lock in the channel information box.
    const auto shootLock = [&](const QString &prefix) {
        main->lockOutput(4, QString::fromUtf8("节目播出"), QDateTime::currentDateTimeUtc().addSecs(8 * 3600));
        main->ComboBox2->setCurrentIndex(4);
        pump(300);
        pointAtHeading(main->StringGrid1, 4);
        pump(300);
        shoot(main, prefix + QStringLiteral("lock.png"));
        main->ReleaseOutputClick(4); // the pictures after it show no lock
    };
    shootLock(QString());

    // The user guide beside the main window, at its presets.
    const auto showPresets = [&] {
        if (w.Guide->headings().size() > 3)
            w.Guide->showAnchor(w.Guide->headings().at(3).anchor);
        pump(300);
    };
    w.Guide->resize(860, 560);
    main->U2->trigger();
    pump(500);
    showPresets();
    shoot(w.Guide, QStringLiteral("guide.png"));

    // The same in English, in en/, and a message box.
    QDir(pictureFolder).mkpath(QStringLiteral("en"));
    main->N15->trigger();
    pump(500);
    showPresets();
    shoot(w.Guide, QStringLiteral("en/guide.png"));
    w.Guide->close();
    shoot(w.Form6, QStringLiteral("en/login.png"));
    whileOpen(main->N4, [&] {
        shoot(main->Form3, QStringLiteral("en/matrix-editor.png"));
        std::unique_ptr<QMessageBox> box(Messages::createBox(QCoreApplication::translate("TForm3", "矩阵信息输入不完整!"),
                                                             Messages::caption(Messages::ErrorCaption), false,
                                                             main->Form3));
        box->show();
        pump(300);
        shoot(box.get(), QStringLiteral("en/message-box.png"));
        box.reset();
        main->Form3->close();
    });
    pump(500);
    shootSerialAssistant(QStringLiteral("en/serial-assistant.png"));
    descriptions->show();
    pump(300);
    shoot(descriptions, QStringLiteral("en/channel-descriptions.png"));
    descriptions->Button2->click();
    shootGrids(QStringLiteral("en/"));
    shootRouting(QStringLiteral("en/"));
    shootLock(QStringLiteral("en/"));

    for (const QString &text : Messages::texts())
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
    return failures == 0 ? 0 : 1;
}
