/*
 * Reads the bench credentials once, then, at the login window's first paint, types them into its
 * boxes, runs the login as the button would, and marks the main grid's next paint.
 */
#include "app/BenchHook.h"

#include "access/Login.h"
#include "app/Startup.h"
#include "console/Main.h"
#include "ui/BenchMark.h"
#include "ui/Handler.h"
#include "ui/StringGrid.h"

#include <QLineEdit>

void installBenchHook(Windows &windows)
{
    if (!ui::benchmark::enabled())
        return;
    const QString user = qEnvironmentVariable("SARVELON_BENCH_USER");
    const QString password = qEnvironmentVariable("SARVELON_BENCH_PASSWORD");
    TForm6 *login = windows.Form6;
    TForm1 *main = windows.Form1;
    ui::benchmark::markNextPaint(login, "login", [login, main, user, password] {
        if (user.isEmpty())
            return;
        login->Edit1->setText(user);
        login->Edit2->setText(password);
        // The hand-over shows the main window, which loads its first matrix before this returns.
        ui::runHandler([login] { login->Button1Click(); });
        // A failed login leaves the main window hidden, so no main mark is set.
        if (main->isVisible()) {
            ui::benchmark::markNextPaint(main->StringGrid1->viewport(), "main");
            main->StringGrid1->viewport()->update();
        }
    });
}
