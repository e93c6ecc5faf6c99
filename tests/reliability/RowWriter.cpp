/*
 * Writes through store::Table in a fixed cycle of five steps chosen by n mod 5. Each step waits
 * until its post or commit returns before it is said. A checker can therefore work out from the
 * last line which rows must exist. Any exception ends the loop with a message on standard error
 * and code 2; otherwise the function does not return.
 */
#include "tests/reliability/RowWriter.h"

#include "store/Table.h"
#include "store/Transaction.h"
#include "tests/reliability/WriterOutput.h"

#include <cstdio>
#include <stdexcept>

namespace reliability {

namespace {

void openTable(store::Table &table, const QString &folder, const char *name)
{
    table.setDatabaseName(folder);
    table.setTableName(QLatin1String(name));
    table.open();
}

// Run 3 and n 6 give "r3u6"; the run number keeps names from separate runs apart.
QString userName(int run, int n) { return QStringLiteral("r%1u%2").arg(run).arg(n); }

void addChannel(store::Table &channels, int run, const char *kind, int number, const QString &desc = QString())
{
    channels.append();
    channels.fieldByName(QStringLiteral("MatrixName")).setAsString(QStringLiteral("run%1").arg(run));
    channels.fieldByName(QStringLiteral("ChannelType")).setAsString(QLatin1String(kind));
    channels.fieldByName(QStringLiteral("ChannelNo")).setAsInteger(number);
    if (!desc.isEmpty())
        channels.fieldByName(QStringLiteral("Desc")).setAsString(desc);
    channels.post();
}

} // namespace

int runRowWriter(const QString &folder, int run)
{
    try {
        store::Table channels, users, config;
        openTable(channels, folder, "ChannelDescDB.DB");
        openTable(users, folder, "RoleDB.db");
        openTable(config, folder, "Config.DB");
        say(QByteArray("ready"));
        for (int n = 1;; ++n) {
            // For n = 1 to 5 the steps go user, batch, config, unuser, channel, and then repeat.
            switch (n % 5) {
            case 0:
                addChannel(channels, run, "In", n);
                say(QStringLiteral("channel %1").arg(n));
                break;
            case 1:
                users.append();
                users.fieldByName(QStringLiteral("USERNAME")).setAsString(userName(run, n));
                users.fieldByName(QStringLiteral("PASSWORD")).setAsString(QStringLiteral("pw"));
                users.fieldByName(QStringLiteral("ROLE")).setAsInteger(1);
                users.post();
                say(QStringLiteral("user %1").arg(n));
                break;
            case 2: {
                // The batch covers the channels table alone; its four rows share ChannelNo n and
                // differ by Desc 1 to 4.
                store::Transaction batch({&channels});
                for (int k = 1; k <= 4; ++k)
                    addChannel(channels, run, "Out", n, QString::number(k));
                batch.commit();
                say(QStringLiteral("batch %1").arg(n));
                break;
            }
            case 3:
                // The timeout row must already exist; run 3 at n 3 stores "3:3".
                if (!config.findKey(QStringLiteral("timeout")))
                    throw std::runtime_error("the timeout row is missing");
                config.edit();
                config.fieldByName(QStringLiteral("Value")).setAsString(QStringLiteral("%1:%2").arg(run).arg(n));
                config.post();
                say(QStringLiteral("config %1").arg(n));
                break;
            case 4: // the user posted three steps before
                // n - 3 is the user added by the last step with n mod 5 equal to 1: n 4 deletes
                // user 1, and n 9 deletes user 6.
                if (!users.findKey(userName(run, n - 3)))
                    throw std::runtime_error("a posted user is missing");
                users.deleteRow();
                say(QStringLiteral("unuser %1").arg(n - 3));
                break;
            }
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "reliability-writer rows: %s\n", e.what());
        return 2;
    }
}

} // namespace reliability
