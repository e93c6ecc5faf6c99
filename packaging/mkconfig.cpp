// sarvelon-mkconfig <folder>: the configuration table Config.DB, as the console makes it at
// its first start ("timeout" = "1000"), and the empty lock table LockDB.DB, when the folder
// has none. The package's postinst makes them so that they belong to the tables' group like
// the others: made by the first console to start, they would be writable by that user alone.
#include "store/Table.h"

#include <QString>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: sarvelon-mkconfig <database folder>\n");
        return 2;
    }
    try {
        store::ensureConfigTable(QString::fromLocal8Bit(argv[1]));
    } catch (const store::TableError &e) {
        std::fprintf(stderr, "sarvelon-mkconfig: %s\n", e.what());
        return 1;
    }
    return 0;
}
