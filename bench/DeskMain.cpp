// sarvelon-bench-desk: one of the other positions of positions_20_ratio, a process of its own,
// told what to be by its environment:
//   SARVELON_DESK_FOLDER       its program folder (engine.conf naming the bench's server)
//   SARVELON_DESK_MODE         "refresh": the main window on the 16 x 16 matrix of a simulator
//                              of its own (ports/COM1), refreshing every interval as the
//                              matrix's "update" makes it;
//                              "editor": the matrix editor, adding a matrix and deleting it
//                              again, one change every interval
//   SARVELON_DESK_INTERVAL_MS  the interval
// It writes "mark ready <ns>" (ui/BenchMark.h) once it works, and runs until it is ended.

#include "bench/BenchFolder.h"
#include "console/Main.h"
#include "tests/console/EditorDesk.h"
#include "ui/Application.h"
#include "ui/BenchMark.h"
#include "ui/Handler.h"
#include "ui/Messages.h"
#include "ui/StringGrid.h"

#include <QDir>
#include <QListWidget>
#include <QRandomGenerator>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <string>

namespace bench {
// What the folders' helpers have to say goes to stderr, as in sarvelon-bench.
void note(const std::string &name, const std::string &text)
{
    std::fprintf(stderr, "# %s: %s\n", name.c_str(), text.c_str());
}
} // namespace bench

namespace {

constexpr int Size = 16;

int runRefresher(const QString &folder, int intervalMs)
{
    QDir().mkpath(folder + QStringLiteral("ports"));
    bench::SimulatorThread sim(bench::routedMatrix(Size, folder + QStringLiteral("ports/COM1"), 8));
    if (!sim.begin())
        return 2;
    TForm1 form(folder);
    form.Link->setCommTimeout(1000);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form) || form.StringGrid1->RowCount() != Size + 1)
        return 3;
    ui::benchmark::mark("ready");
    QTimer pace;
    QObject::connect(&pace, &QTimer::timeout, &form, ui::guarded([&form] {
        Messages::clearRecords();
        form.deviceUpdate();
    }));
    // The desks do not keep step with each other.
    QTimer::singleShot(int(QRandomGenerator::global()->bounded(intervalMs)), &pace, [&pace, intervalMs] { pace.start(intervalMs); });
    return QCoreApplication::exec();
}

int runEditor(const QString &folder, int intervalMs)
{
    consoletest::EditorDesk desk(folder);
    ui::benchmark::mark("ready");
    const QString name = QStringLiteral("Z%1").arg(QCoreApplication::applicationPid());
    bool added = false;
    QTimer pace;
    QObject::connect(&pace, &QTimer::timeout, &desk.main, ui::guarded([&] {
        Messages::clearRecords();
        if (added)
            desk.remove(name);
        else
            desk.add(name, 4, 4);
        added = !added;
    }));
    pace.start(intervalMs);
    return QCoreApplication::exec();
}

} // namespace

int main(int argc, char **argv)
{
    SarvelonApplication app(argc, argv);
    Messages::setTestMode(true);
    QString folder = qEnvironmentVariable("SARVELON_DESK_FOLDER");
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    const QString mode = qEnvironmentVariable("SARVELON_DESK_MODE");
    const int intervalMs = qMax(1, qEnvironmentVariableIntValue("SARVELON_DESK_INTERVAL_MS"));
    if (mode == QLatin1String("refresh"))
        return runRefresher(folder, intervalMs);
    if (mode == QLatin1String("editor"))
        return runEditor(folder, intervalMs);
    return 64;
}
