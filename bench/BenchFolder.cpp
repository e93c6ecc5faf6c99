/*
 * Builds program folders for the bench: a simulator setup that routes every output on three layers
 * and stores presets, SQL that fills the matrix, channel and screen tables, and a stale grid drawn
 * from a shifted routing so that a timed refresh has the most cells to change back.
 */
#include "bench/BenchFolder.h"

#include "bench/Bench.h"
#include "console/Main.h"
#include "core/CrosspointTable.h"
#include "store/TableError.h"

#include <QCoreApplication>

namespace bench {

const char *const BenchUser = "bench";
const char *const BenchPassword = "bench-pw";

SimulatorThread::Setup routedMatrix(int size, const QString &ptyLink, int storedPresets)
{
    // Captures by value, so the setup can run later, after the arguments are gone. With size 72
    // and o = 1, video comes from 1, audio from 72 and composite from 6.
    return [=](sim::MatrixSimulator &sim) {
        sim.setSize(size, size);
        sim.setAudio(true);
        sim.setVca(true);
        for (int o = 1; o <= size; ++o) {
            sim.setRoute(sim::MatrixSimulator::Video, o, o);
            sim.setRoute(sim::MatrixSimulator::Audio, o, size + 1 - o);
            sim.setRoute(sim::MatrixSimulator::Composite, o, (o * 5) % size + 1);
        }
        for (int p = 1; p <= storedPresets; ++p)
            sim.setPresetStored(p, true);
        return sim.openPty(ptyLink); // after the routing, so no "update" is pending
    };
}

bool writeCatalogue(testsupport::TempProgramFolder &dir, const Catalogue &c, const std::string &figure)
{
    try {
        // Tables are created empty before the time-out, the bench user and the rows are written
        // into them.
        for (const char *table : {"MatrixDB.DB", "ChannelDescDB.DB", "ScreenDescDB", "RoleDB.db"})
            dir.createEmptyTable(QLatin1String(table));
        dir.setTimeout(1000);
        dir.addUser(QLatin1String(BenchUser), QLatin1String(BenchPassword), 0);
        // The counter runs to the largest of the matrix count, the size and 32 (the screen rows of
        // each matrix); the default catalogue counts 1 to 72.
        const QString numbers = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ")
                                    .arg(qMax(qMax(c.matrices, c.size), 32));
        // M001 is the loaded matrix; the others are small offline ones. The SQL reads the same
        // on SQLite and on PostgreSQL.
        const QString names = QStringLiteral(", m(seq, name, ins, outs) AS (SELECT i, CASE WHEN i < 10 THEN 'M00' || i "
                                             "WHEN i < 100 THEN 'M0' || i ELSE 'M' || i END, "
                                             "CASE WHEN i = 1 THEN %1 ELSE 16 END, CASE WHEN i = 1 THEN %1 ELSE 16 END "
                                             "FROM n WHERE i <= %2) ")
                                  .arg(c.size)
                                  .arg(c.matrices);
        // Names are zero-padded to three digits (7 gives M007, 42 gives M042). Only seq 1 gets
        // size inputs and outputs and port COM1; the others get 16 each and no port.
        dir.execSql(QStringLiteral("MatrixDB.DB"),
                    numbers + names
                        + QStringLiteral("INSERT INTO \"MatrixDB\" (\"Name\", \"Type\", \"InNum\", \"OutNum\", \"Audio\", "
                                         "\"ComType\", \"ComNum\") SELECT name, 'VCA', ins, outs, TRUE, "
                                         "CASE WHEN seq = 1 THEN '串口' ELSE '离线模式' END, "
                                         "CASE WHEN seq = 1 THEN 'COM1' ELSE NULL END FROM m ORDER BY seq"));
        // One row per input and then per output of each matrix. Only seq 1's rows carry
        // descriptions, and only when described is set, e.g. 144 rows for the default size of 72.
        dir.execSql(QStringLiteral("ChannelDescDB.DB"),
                    numbers + names
                        + QStringLiteral(", ch(seq, name, kind, ord, no) AS (SELECT seq, name, 'In', 0, i FROM m JOIN n ON i <= ins "
                                         "UNION ALL SELECT seq, name, 'Out', 1, i FROM m JOIN n ON i <= outs) "
                                         "INSERT INTO \"ChannelDescDB\" (\"MatrixName\", \"ChannelType\", \"Desc\", \"ChannelNo\") "
                                         "SELECT name, kind, CASE WHEN seq = 1 AND %1 THEN "
                                         "(CASE kind WHEN 'In' THEN '摄像机' ELSE '监视器' END) || no ELSE NULL END, no "
                                         "FROM ch ORDER BY seq, ord, no")
                              .arg(c.described ? QStringLiteral("TRUE") : QStringLiteral("FALSE")));
        // Each matrix gets 32 screen rows; only the first describedPresets rows of seq 1 get a
        // numbered description.
        dir.execSql(QStringLiteral("ScreenDescDB"),
                    numbers + names
                        + QStringLiteral("INSERT INTO \"ScreenDescDB\" (\"Name\", \"SCREEN_NO\", \"DESC\") "
                                         "SELECT name, i, CASE WHEN seq = 1 AND i <= %1 THEN '场景' || i ELSE 'NULL' END "
                                         "FROM m JOIN n ON i <= 32 ORDER BY seq, i")
                              .arg(c.describedPresets));
    } catch (const std::exception &e) {
        // Any std::exception from a table write becomes a note under the figure's name.
        note(figure, std::string("tables: ") + e.what());
        return false;
    }
    return true;
}

void paintPending()
{
    // Delivers every queued update request at once, so widgets repaint before this returns.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
}

core::CrosspointTable movedRoutes(int size)
{
    core::CrosspointTable moved;
    for (int o = 1; o <= size; ++o) {
        // Each layer moves one input further, wrapping past size. For size 72, o = 1 gives video
        // 2, audio 1 and composite 7, and o = 72 gives video 1.
        const int v = o % size + 1, a = (size + 1 - o) % size + 1, c = ((o * 5) % size + 1) % size + 1;
        // The OR keeps a layer already set in the cell when two layers land on the same input.
        moved.set(o, v, moved.get(o, v) | core::LayerVideo);
        moved.set(o, a, moved.get(o, a) | core::LayerAudio);
        moved.set(o, c, moved.get(o, c) | core::LayerComposite);
    }
    return moved;
}

void staleGrid(TForm1 &form, int size)
{
    // Setting the table and redrawing, then painting here, keeps this paint out of the caller's
    // timing.
    form.CrosspointTable = movedRoutes(size);
    form.RedrawGrid();
    paintPending();
}

} // namespace bench
