// sarvelon-shots <program folder> <picture folder>: creates the console's windows over the
// program folder as the program does, logs in as the delivered administrator and grabs the
// login, a routed 16 x 16 matrix, the 72 x 72 matrix, the matrix editor and the serial debug
// assistant as PNG files small enough for the README.
#include "access/Login.h"
#include "app/Startup.h"
#include "console/Main.h"
#include "tools/Comtest.h"
#include "ui/Application.h"
#include "ui/Messages.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QFont>
#include <QIcon>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>

#include <cstdio>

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
    QFont font = app.font();
    font.setFamilies({QStringLiteral("Noto Sans CJK SC"), font.family()});
    app.setFont(font);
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
    showMatrix(main, QStringLiteral("网口演示矩阵"), 2500);
    shoot(main, QStringLiteral("matrix-16x16.png"));
    showMatrix(main, QStringLiteral("离线演示矩阵"), 1500);
    shoot(main, QStringLiteral("matrix-72x72.png"));

    whileOpen(main->N4, [&] {
        shoot(main->Form3, QStringLiteral("matrix-editor.png"));
        main->Form3->close();
    });
    pump(500);

    // The serial assistant borrows the serial demo matrix's port: open it, send the status
    // query and show the reply.
    showMatrix(main, QStringLiteral("串口演示矩阵"), 2000);
    whileOpen(main->S1, [&] {
        auto *assistant = static_cast<TForm2 *>(main->Form2);
        assistant->Button4->click();
        pump(1500);
        assistant->Edit1->setText(QStringLiteral("00#"));
        assistant->Button5->click();
        pump(300);
        shoot(assistant, QStringLiteral("serial-assistant.png"));
        assistant->close();
    });
    pump(500);

    for (const QString &text : Messages::texts())
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
    return failures == 0 ? 0 : 1;
}
