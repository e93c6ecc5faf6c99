/*
 * Copies the tables from one engine to another and reports each table's rows and the total, or the
 * refusal with exit code 1.
 */
#include "dbtool/Commands.h"

#include "store/TableCopy.h"

#include <QTextStream>

namespace dbtool {

int copyTables(const store::EngineConfig &from, const store::EngineConfig &to, bool replace, QTextStream &out, QTextStream &err)
{
    store::CopyOptions options;
    options.replace = replace;
    QVector<store::CopiedTable> copied;
    try {
        copied = store::copyTables(from, to, options);
    } catch (const store::TableError &e) {
        err << "sarvelon-db copy: " << e.message() << '\n';
        // The hint is chosen by matching the refusal's text, and only when --replace was not
        // given.
        if (!replace && e.message().contains(QLatin1String("holds rows")))
            err << "sarvelon-db copy: give --replace to replace them\n";
        return 1;
    }
    out << "from " << from.description() << "\nto   " << to.description() << '\n';
    int total = 0;
    for (const store::CopiedTable &c : copied) {
        out << qSetFieldWidth(18) << Qt::left << c.table << qSetFieldWidth(0);
        if (c.missing)
            out << "missing in the source, left as it was\n";
        else
            out << c.rows << (c.rows == 1 ? " row\n" : " rows\n");
        // The total adds every entry's rows, missing tables included.
        total += c.rows;
    }
    out << "copied " << total << " rows in one transaction\n";
    return 0;
}

} // namespace dbtool
