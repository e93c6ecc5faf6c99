// sarvelon-mkdb [--offline-only] <folder>: writes the delivered tables into folder (the build
// runs it for build/bin/KorvathDB, with the three demo matrices; the postinst with
// --offline-only, for the offline demo matrix alone). An existing Config.DB is left alone.
#include "store/Table.h"

#include <QString>

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    const bool offlineOnly = argc == 3 && std::strcmp(argv[1], "--offline-only") == 0;
    if (argc != 2 + (offlineOnly ? 1 : 0) || argv[argc - 1][0] == '-') {
        std::fprintf(stderr, "usage: sarvelon-mkdb [--offline-only] <database folder>\n");
        return 2;
    }
    try {
        store::writeDeliveredTables(QString::fromLocal8Bit(argv[argc - 1]),
                                    offlineOnly ? store::DemoMatrices::OfflineOnly : store::DemoMatrices::All);
    } catch (const store::TableError &e) {
        std::fprintf(stderr, "sarvelon-mkdb: %s\n", e.what());
        return 1;
    }
    return 0;
}
