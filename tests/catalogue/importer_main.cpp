// channeldesc-importer <database folder> <matrix> <file A> <file B>: imports the two
// spreadsheet files into the matrix's channel descriptions, A, B, A, ... through the same
// plan and transaction as the channel description window, until it is killed. After each
// import it prints "stored A" or "stored B". tst_catalogue_importkill kills it with -9.
#include "catalogue/ChannelCsv.h"
#include "catalogue/MatrixRows.h"
#include "store/Table.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 5) {
        std::fprintf(stderr, "usage: channeldesc-importer <database folder> <matrix> <file A> <file B>\n");
        return 2;
    }
    const QString files[2] = {QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4])};
    QByteArray texts[2];
    for (int i = 0; i < 2; ++i) {
        QFile f(files[i]);
        if (!f.open(QIODevice::ReadOnly))
            return 2;
        texts[i] = f.readAll();
    }
    try {
        store::Table channels;
        channels.setDatabaseName(QString::fromLocal8Bit(argv[1]));
        channels.setTableName(QStringLiteral("ChannelDescDB.DB"));
        channels.setFilter(catalogue::nameFilter(catalogue::ChannelNameField, QString::fromLocal8Bit(argv[2])));
        channels.setFiltered(true);
        channels.open();
        for (int turn = 0;; turn = 1 - turn) {
            const catalogue::csv::Plan plan
                = catalogue::csv::plan(catalogue::csv::read(texts[turn]), catalogue::csv::channelsOf(channels));
            if (plan.refused())
                return 3;
            catalogue::csv::apply(channels, plan);
            std::printf("stored %c\n", turn == 0 ? 'A' : 'B');
            std::fflush(stdout);
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "channeldesc-importer: %s\n", e.what());
        return 1;
    }
}
