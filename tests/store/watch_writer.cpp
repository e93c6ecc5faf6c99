// store-watch-writer <database folder>: another console's change for tst_store_watch. For
// each line read from stdin it adds a matrix row (one transaction over the catalogue) and
// prints "posted <monotonic clock in µs>" once it is committed.

#include "store/Table.h"
#include "store/Transaction.h"

#include <QCoreApplication>
#include <QString>

#include <cstdio>
#include <ctime>
#include <iostream>
#include <string>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    try {
        store::Table matrices, presets;
        for (store::Table *t : {&matrices, &presets})
            t->setDatabaseName(QString::fromLocal8Bit(argv[1]));
        matrices.setTableName(QStringLiteral("MatrixDB.DB"));
        presets.setTableName(QStringLiteral("ScreenDescDB"));
        matrices.open();
        presets.open();
        std::string line;
        for (int n = 1; std::getline(std::cin, line); ++n) {
            store::Transaction change({&matrices, &presets});
            matrices.append();
            matrices.fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("来自另一台%1").arg(n));
            matrices.post();
            presets.append();
            presets.fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("来自另一台%1").arg(n));
            presets.post();
            change.commit();
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            std::printf("posted %lld\n", static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000);
            std::fflush(stdout);
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "store-watch-writer: %s\n", e.what());
        return 1;
    }
    return 0;
}
