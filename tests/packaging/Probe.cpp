// A probe preloaded into the installed console (LD_PRELOAD) by the package test: once the
// windows exist it reports the program folder, the desktop file name, the window icon and
// the windows on screen, logs in as the delivered administrator, reports again (the windows,
// the tabs and the grid) and ends the program. The report goes to the file named by
// SARVELON_PROBE_REPORT.
#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QIcon>
#include <QLineEdit>
#include <QTabBar>
#include <QTableView>
#include <QTextStream>
#include <QTimer>
#include <QWidget>

namespace {

QWidget *topLevel(const char *className)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qstrcmp(w->metaObject()->className(), className) == 0)
            return w;
    return nullptr;
}

void report(const QString &line)
{
    QFile file(qEnvironmentVariable("SARVELON_PROBE_REPORT"));
    if (file.open(QIODevice::Append | QIODevice::Text))
        QTextStream(&file) << line << "\n";
}

void reportWindows(const QString &when)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible())
            report(QStringLiteral("%1 visible %2 %3").arg(when, QLatin1String(w->metaObject()->className()), w->windowTitle()));
}

void afterLogin()
{
    reportWindows(QStringLiteral("after"));
    if (QWidget *main = topLevel("TForm1")) {
        if (auto *tabs = main->findChild<QTabBar *>())
            for (int i = 0; i < tabs->count(); ++i)
                report(QStringLiteral("tab %1").arg(tabs->tabText(i)));
        // The routing grid: shown or not, its body rows and columns, its first body cell.
        if (auto *grid = main->findChild<QTableView *>()) {
            const QAbstractItemModel *m = grid->model();
            report(QStringLiteral("grid %1 %2x%3 '%4'")
                       .arg(grid->isVisible() ? QStringLiteral("shown") : QStringLiteral("hidden"))
                       .arg(m->rowCount())
                       .arg(m->columnCount())
                       .arg(m->index(0, 0).data().toString()));
        }
    }
    QCoreApplication::quit();
}

void onWindowsCreated()
{
    report(QStringLiteral("folder %1").arg(QCoreApplication::applicationDirPath()));
    report(QStringLiteral("desktop %1").arg(QGuiApplication::desktopFileName()));
    const QPixmap icon = QApplication::windowIcon().pixmap(QSize(64, 64));
    report(QStringLiteral("icon %1x%2").arg(icon.width()).arg(icon.height()));
    reportWindows(QStringLiteral("before"));

    QWidget *login = topLevel("TForm6");
    auto *name = login ? login->findChild<QLineEdit *>(QStringLiteral("Edit1")) : nullptr;
    auto *password = login ? login->findChild<QLineEdit *>(QStringLiteral("Edit2")) : nullptr;
    auto *ok = login ? login->findChild<QAbstractButton *>(QStringLiteral("Button1")) : nullptr;
    if (!name || !password || !ok) {
        report(QStringLiteral("no login window"));
        QCoreApplication::quit();
        return;
    }
    name->setText(QStringLiteral("admin"));
    password->setText(QStringLiteral("admin"));
    ok->click();
    QTimer::singleShot(500, qApp, afterLogin);
}

void installProbe()
{
    // Runs when the application object is made; the windows follow before the event loop.
    QTimer::singleShot(0, qApp, onWindowsCreated);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installProbe)
