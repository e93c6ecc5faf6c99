// Figures of the tables on a PostgreSQL server (the bench's own throwaway cluster, over its
// Unix socket), each refresh reading the 8 stored presets' descriptions:
//   shared_preset_refresh_ratio: a 16 x 16 refresh with its descriptions on the server,
//     against the same on SQLite files, the two consoles in turn;
//   positions_20_ratio: the same refresh (as the matrix's "update" starts it) at one console
//     while 19 other consoles (processes of their own, each with its own simulated matrix)
//     refresh five times a second and an editor adds and deletes a matrix twice a second on the
//     same server, against the same console alone.

#include "Bench.h"
#include "ChildProcess.h"
#include "RefreshConsole.h"

#include "console/Main.h"
#include "tests/support/PgCluster.h"
#include "ui/Messages.h"

#include <QCoreApplication>
#include <QTest>

#include <cstdio>
#include <fstream>
#include <memory>

namespace bench {

namespace {

constexpr int OtherConsoles = 19;
constexpr int RefreshIntervalMs = 200;
constexpr int EditorIntervalMs = 500;

// Busy and total jiffies of the whole machine (/proc/stat).
std::pair<double, double> machineJiffies()
{
    std::ifstream stat("/proc/stat");
    std::string cpu;
    double user = 0, nice = 0, system = 0, idle = 0, iowait = 0, irq = 0, softirq = 0, steal = 0;
    stat >> cpu >> user >> nice >> system >> idle >> iowait >> irq >> softirq >> steal;
    const double busy = user + nice + system + irq + softirq + steal;
    return {busy, busy + idle + iowait};
}

// Transactions the server has finished so far.
double serverTransactions()
{
    const QVector<QStringList> rows = testsupport::PgCluster::instance().query(
        QStringLiteral("SELECT sum(xact_commit + xact_rollback) FROM pg_stat_database"));
    return rows.isEmpty() ? 0 : rows.first().value(0).toDouble();
}

// The bench's PostgreSQL server is there; otherwise a note says why not.
bool serverReady(const std::string &figure)
{
    const testsupport::PgCluster &pg = testsupport::PgCluster::instance();
    if (!pg.ok())
        note(figure, "the bench's PostgreSQL server: " + pg.error().toStdString());
    return pg.ok();
}

// Matrices added and deleted so far in a schema's catalogue.
double catalogueChanges(const QString &schema)
{
    const QVector<QStringList> rows = testsupport::PgCluster::instance().query(
        QStringLiteral("SELECT n_tup_ins + n_tup_del FROM pg_stat_user_tables WHERE schemaname = '%1' AND relname = 'MatrixDB'")
            .arg(schema));
    return rows.isEmpty() ? 0 : rows.first().value(0).toDouble();
}

// Refreshes back to back for at least `seconds` and `runs`, the event loop's turn between two
// (as between two presses), only the refresh timed. Returns false on a failed refresh.
bool timedRefreshes(RefreshConsole &c, double seconds, int runs, std::vector<double> &times)
{
    const double until = wallSeconds() + seconds;
    for (int i = 0; i < runs || wallSeconds() < until; ++i) {
        QCoreApplication::processEvents();
        const double t0 = wallSeconds();
        if (!c.updateFromMatrix())
            return false;
        times.push_back(wallSeconds() - t0);
    }
    return true;
}

} // namespace

double sharedPresetRefreshRatio()
{
    const std::string figure = "shared_preset_refresh_ratio";
    Messages::setTestMode(true);
    if (!serverReady(figure))
        return -1;
    RefreshConsole server(testsupport::Engine::PostgreSQL), files;
    if (!server.start(1, figure) || !files.start(1, figure)) {
        note(figure, "the consoles did not load their matrix with its 8 described presets");
        return -1;
    }
    const int runs = 300;
    std::vector<double> onServer, onFiles;
    const int failures = alternateRefreshes(server, files, runs, onServer, onFiles);
    if (failures) {
        note(figure, std::to_string(failures) + " refreshes failed");
        return -1;
    }
    const double s = median(onServer), f = median(onFiles);
    note(figure, std::to_string(runs) + " refreshes each of a 16 x 16 matrix with 8 stored presets, alternating; "
                     "descriptions on the PostgreSQL server (Unix socket) " + micros(s) + ", on SQLite files " + micros(f)
                     + " (medians)");
    return s / f;
}

double positions20Ratio()
{
    const std::string figure = "positions_20_ratio";
    Messages::setTestMode(true);
    if (!serverReady(figure))
        return -1;
    RefreshConsole measured(testsupport::Engine::PostgreSQL);
    if (!measured.start(1, figure)) {
        note(figure, "the console did not load its matrix with its 8 described presets");
        return -1;
    }
    // The other positions: program folders of their own on the same tables.
    std::vector<std::unique_ptr<testsupport::TempProgramFolder>> folders;
    for (int i = 0; i <= OtherConsoles; ++i)
        folders.push_back(std::make_unique<testsupport::TempProgramFolder>(measured.dir, QStringLiteral("postgres")));
    const std::string desk = (QCoreApplication::applicationDirPath() + QStringLiteral("/sarvelon-bench-desk")).toStdString();

    std::vector<double> alone, loaded;
    double transactions = 0, busy = 0, changes = 0, loadedSeconds = 0;
    {
        std::vector<std::unique_ptr<ChildProcess>> others;
        for (int i = 0; i <= OtherConsoles; ++i) {
            const bool editor = i == OtherConsoles;
            others.push_back(std::make_unique<ChildProcess>(
                desk, std::vector<std::string>{"SARVELON_DESK_FOLDER=" + folders[size_t(i)]->appDirectory().toStdString(),
                                               std::string("SARVELON_DESK_MODE=") + (editor ? "editor" : "refresh"),
                                               "SARVELON_DESK_INTERVAL_MS="
                                                   + std::to_string(editor ? EditorIntervalMs : RefreshIntervalMs)}));
        }
        for (auto &other : others) {
            if (!other->started() || other->waitMark("ready", 120000) < 0) {
                note(figure, "another console did not start");
                return -1;
            }
        }
        // Alone and among the others in turns of a second each, so that whatever else the
        // machine does weighs on both alike: the others stopped (they do nothing, their
        // connections idle) or going.
        const auto pauseOthers = [&others](bool paused) {
            for (auto &other : others)
                paused ? other->stop() : other->resume();
        };
        for (int turn = 0; turn < 16; ++turn) {
            const bool among = turn % 2 == 1;
            pauseOthers(!among);
            QTest::qWait(among ? 300 : 100); // the others back at their pace, or at rest
            const double before = serverTransactions();
            const double changed = catalogueChanges(measured.dir.schema());
            const auto [busy0, total0] = machineJiffies();
            const double t0 = wallSeconds();
            if (!timedRefreshes(measured, 1.0, 1, among ? loaded : alone)) {
                pauseOthers(false);
                note(figure, "a refresh failed");
                return -1;
            }
            if (among) {
                const double elapsed = wallSeconds() - t0;
                const auto [busy1, total1] = machineJiffies();
                loadedSeconds += elapsed;
                transactions += serverTransactions() - before;
                busy += (busy1 - busy0) / (total1 - total0) * elapsed;
                changes += catalogueChanges(measured.dir.schema()) - changed;
            }
        }
        pauseOthers(false); // to be ended
    }
    transactions /= loadedSeconds;
    busy /= loadedSeconds;
    measured.form->Link->closeLinks();
    const double l = median(loaded), a = median(alone);
    char load[200];
    std::snprintf(load, sizeof load, "%.0f matrices added or deleted, %.0f server transactions/s, the machine's CPUs %.0f%% busy",
                  changes, transactions, busy * 100);
    note(figure, std::to_string(loaded.size()) + " refreshes (16 x 16, 8 stored presets, as an \"update\" starts them) among " + std::to_string(OtherConsoles)
                     + " other consoles refreshing every " + std::to_string(RefreshIntervalMs) + " ms and an editor changing the catalogue every "
                     + std::to_string(EditorIntervalMs) + " ms (" + load + "): " + micros(l) + "; " + std::to_string(alone.size())
                     + " of the console alone, the others stopped: " + micros(a) + " (medians; a second alone and a second among "
                     "them in turns, 8 of each)");
    return l / a;
}

} // namespace bench
