/*
 * Reports which engine the program folder's engine.conf selects, whether it answers, and each
 * table's row count. Returns 1 when the configuration cannot be read or the tables cannot be
 * counted, 0 otherwise.
 */
#include "dbtool/Commands.h"

#include "store/TableCopy.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>

namespace dbtool {

int checkTables(const QString &programFolder, QTextStream &out, QTextStream &err)
{
    const QString file = QDir(programFolder).filePath(QStringLiteral("engine.conf"));
    store::EngineConfig config;
    try {
        config = store::readEngineConfig(programFolder);
    } catch (const store::TableError &e) {
        err << "sarvelon-db check: " << e.message() << '\n';
        return 1;
    }
    // Without an engine.conf, the path where it was looked for is printed with the note that the
    // SQLite files are used.
    out << "configuration " << (config.file.isEmpty() ? file + QStringLiteral(" (none: the SQLite files)") : config.file) << '\n';
    out << "engine        " << config.description() << '\n';
    QVector<QPair<QString, int>> counts;
    try {
        counts = store::countRows(config);
    } catch (const store::TablesUnreachable &e) {
        out << "answers       no\n";
        err << "sarvelon-db check: " << e.message() << '\n';
        return 1;
    } catch (const store::TableError &e) {
        out << "answers       yes\n";
        err << "sarvelon-db check: " << e.message() << '\n';
        return 1;
    }
    out << "answers       yes\n";
    for (const auto &[table, rows] : counts) {
        out << qSetFieldWidth(18) << Qt::left << table << qSetFieldWidth(0);
        // A negative count marks a table that is absent on that engine.
        if (rows < 0)
            out << "missing\n";
        else
            out << rows << (rows == 1 ? " row\n" : " rows\n");
    }
    return 0;
}

} // namespace dbtool
