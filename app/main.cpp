/*
 * Sets up the application, its icon and font, then creates the windows with the rest deferred
 * until the login window paints, and runs the event loop. Any std::exception is shown as an error
 * and the program returns 1.
 */
#include "app/BenchHook.h"
#include "app/Startup.h"
#include "ui/Application.h"
#include "ui/LazyIcon.h"

int main(int argc, char **argv)
{
    SarvelonApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    // The desktop matches the windows to their entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("com.sarvelon.Console"));
    QApplication::setWindowIcon(ui::lazyIcon(QStringLiteral(":/icons/sarvelon.svg")));
    SarvelonApplication::setProgramFont();
    try {
        // Declared inside the try, so the windows outlive the event loop as createWindows
        // requires.
        Windows windows;
        createWindows(windows, QString(), RemainingWindows::AfterLoginPainted);
        installBenchHook(windows);
        return app.exec();
    } catch (const std::exception &e) {
        SarvelonApplication::showError(QString::fromUtf8(e.what()));
        return 1;
    }
}
