// Figures of whole programs timed from outside: how soon the console shows its login window,
// and how much memory it holds once a large matrix is on screen, each next to the minimal Qt
// program of the same kind (sarvelon-bench-minimal), the two started in turn.

#include "Bench.h"
#include "BenchFolder.h"
#include "ChildProcess.h"
#include "ResidentParts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace bench {

namespace {

std::string mebibytes(double kib)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f MiB", kib / 1024);
    return buf;
}

// A program folder holding a copy of the console (it finds its tables beside its own
// executable, symbolic links resolved) and the tables of a 72 x 72 serial matrix.
struct ConsoleFolder
{
    testsupport::TempProgramFolder dir;
    std::string console, minimal;
    std::vector<std::string> env;
    bool ready = false;

    explicit ConsoleFolder(const std::string &figure)
    {
        const QString bin = QCoreApplication::applicationDirPath() + QLatin1Char('/');
        const QString copy = dir.appDirectory() + QStringLiteral("sarvelon");
        if (!QFile::copy(bin + QStringLiteral("sarvelon"), copy)) {
            note(figure, "cannot copy the console beside its tables");
            return;
        }
        QFile::setPermissions(copy, QFile::permissions(copy) | QFileDevice::ExeOwner);
        if (!writeCatalogue(dir, Catalogue{}, figure))
            return;
        QDir().mkpath(dir.appDirectory() + QStringLiteral("ports"));
        QDir().mkpath(dir.appDirectory() + QStringLiteral("config"));
        QDir().mkpath(dir.appDirectory() + QStringLiteral("runtime"));
        QFile::setPermissions(dir.appDirectory() + QStringLiteral("runtime"), QFileDevice::ReadOwner
                                  | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        console = copy.toStdString();
        minimal = (bin + QStringLiteral("sarvelon-bench-minimal")).toStdString();
        // The remembered login goes to the folder's own settings, never the user's.
        env = {"SARVELON_BENCH_MARKS=1", "XDG_CONFIG_HOME=" + dir.appDirectory().toStdString() + "config",
               "XDG_RUNTIME_DIR=" + dir.appDirectory().toStdString() + "runtime"};
        ready = true;
    }
    QString ptyLink() const { return dir.appDirectory() + QStringLiteral("ports/COM1"); }
};

// One run: seconds from the spawn to the mark, the peak resident memory then, and where the
// resident memory lies at the mark.
struct Run
{
    double seconds = -1;
    long peakKib = -1;
    ResidentParts parts;
};

Run runOnce(const std::string &program, const std::vector<std::string> &env, const std::string &markName)
{
    Run run;
    ChildProcess child(program, env);
    if (!child.started())
        return run;
    const double marked = child.waitMark(markName, 30000);
    if (marked < 0)
        return run;
    run.seconds = marked - child.startSeconds();
    run.peakKib = child.peakResidentKib();
    char real[PATH_MAX];
    readResidentParts(child.pid(), ::realpath(program.c_str(), real) ? std::string(real) : program, run.parts);
    return run;
}

} // namespace

double startupRatio()
{
    const std::string figure = "startup_ratio";
    ConsoleFolder folder(figure);
    if (!folder.ready)
        return -1;
    const int warmUp = 2, runs = 15;
    std::vector<double> console, minimal;
    for (int i = 0; i < warmUp + runs; ++i) {
        for (int k = 0; k < 2; ++k) {
            const bool consoleTurn = (i + k) % 2 == 0; // the order alternates
            const Run run = consoleTurn ? runOnce(folder.console, folder.env, "login")
                                        : runOnce(folder.minimal, folder.env, "login");
            if (run.seconds < 0) {
                note(figure, std::string(consoleTurn ? "the console" : "the minimal program")
                                 + " showed no painted login window");
                return -1;
            }
            if (i >= warmUp)
                (consoleTurn ? console : minimal).push_back(run.seconds);
        }
    }
    const double c = median(console), m = median(minimal);
    note(figure, std::to_string(runs) + " starts each, alternating, from the spawn to the first paint of the login "
                     "window; sarvelon " + millis(c) + ", minimal Qt dialog " + millis(m) + " (medians)");
    return c / m;
}

double rss72Ratio()
{
    const std::string figure = "rss_72_ratio";
    ConsoleFolder folder(figure);
    if (!folder.ready)
        return -1;
    SimulatorThread sim(routedMatrix(72, folder.ptyLink()));
    if (!sim.begin())
        return -1;
    std::vector<std::string> loginEnv = folder.env;
    loginEnv.push_back(std::string("SARVELON_BENCH_USER=") + BenchUser);
    loginEnv.push_back(std::string("SARVELON_BENCH_PASSWORD=") + BenchPassword);
    const int runs = 5;
    std::vector<double> console, minimal;
    std::vector<Run> consoleRuns;
    for (int i = 0; i < runs; ++i) {
        for (int k = 0; k < 2; ++k) {
            const bool consoleTurn = (i + k) % 2 == 0;
            const Run run = consoleTurn ? runOnce(folder.console, loginEnv, "main")
                                        : runOnce(folder.minimal, folder.env, "login");
            if (run.peakKib < 0) {
                note(figure, consoleTurn ? "the console did not show the loaded matrix"
                                         : "the minimal program showed no painted dialog");
                return -1;
            }
            (consoleTurn ? console : minimal).push_back(double(run.peakKib));
            if (consoleTurn)
                consoleRuns.push_back(run);
        }
    }
    const double c = median(console), m = median(minimal);
    // Where the console's memory lies, in the run of the median peak (runs is odd).
    const auto middle = std::find_if(consoleRuns.begin(), consoleRuns.end(), [c](const Run &r) { return double(r.peakKib) == c; });
    note("rss_72_parts", "sarvelon's resident memory at the mark " + mebibytes(middle->parts.total()) + ": "
                             + describe(middle->parts) + " MiB (/proc/<pid>/smaps, the run of the median peak)");
    note(figure, std::to_string(runs) + " runs each, alternating; peak resident memory (VmHWM): sarvelon logged in "
                     "with the 72 x 72 matrix loaded and painted " + mebibytes(c) + ", minimal Qt dialog painted "
                     + mebibytes(m) + " (medians)");
    return c / m;
}

} // namespace bench
