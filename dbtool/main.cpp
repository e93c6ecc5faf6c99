// sarvelon-db: the administrator's tool for the tables on a PostgreSQL server, shared by
// several operator positions.

#include "dbtool/Commands.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    // The application object comes first, since the parser processes its arguments.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("sarvelon-db"));

    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "Prepares a PostgreSQL server for the consoles, copies the tables between an SQLite folder\n"
        "and a server, and says what the program folder's engine.conf names.\n\n"
        "  sarvelon-db init [SERVER]           the schema with every table, and the group role\n"
        "                                      every console's database user joins\n"
        "  sarvelon-db copy FROM TO            every table, rows counted, in one transaction on\n"
        "                                      the target; a target holding rows is refused\n"
        "                                      unless --replace\n"
        "  sarvelon-db check                   the engine engine.conf names, whether it answers,\n"
        "                                      and the rows of each table\n\n"
        "FROM, TO and SERVER: a tables folder (/var/opt/sarvelon/KorvathDB), \"server\" (the one\n"
        "engine.conf names; the default of init), or a libpq connection string without password\n"
        "(\"host=db1 dbname=sarvelon\", \"service=sarvelon\", postgresql://...)."));
    p.addHelpOption();
    p.addOption({QStringLiteral("folder"), QStringLiteral("The program folder (engine.conf) instead of this program's own."),
                 QStringLiteral("DIR")});
    p.addOption({QStringLiteral("schema"), QStringLiteral("The tables' schema on the server (default: engine.conf's, else sarvelon)."),
                 QStringLiteral("NAME")});
    // Unlike the other options, --group has a default, so value() gives that default when the
    // option is absent.
    p.addOption({QStringLiteral("group"), QStringLiteral("init: the group role of the consoles' users (default sarvelon)."),
                 QStringLiteral("ROLE"), QStringLiteral("sarvelon")});
    p.addOption({QStringLiteral("replace"), QStringLiteral("copy: replace the rows of a target that holds some.")});
    p.addPositionalArgument(QStringLiteral("command"), QStringLiteral("init, copy or check"));
    // Handles --help and rejects an unknown option, ending the program in both cases.
    p.process(app);

    // Without --folder, engine.conf is looked for beside the executable.
    const QString folder = p.isSet(QStringLiteral("folder")) ? p.value(QStringLiteral("folder")) : QCoreApplication::applicationDirPath();
    // Empty when not given, which tablesNamed takes as keeping the configured schema.
    const QString schema = p.value(QStringLiteral("schema"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = p.positionalArguments();
    // value(0) gives an empty string when there are no arguments, which matches no command and
    // leads to the usage line.
    const QString command = args.value(0);
    try {
        // init takes at most one argument; "init" alone resolves "server", the server engine.conf
        // names.
        if (command == QLatin1String("init") && args.size() <= 2)
            return dbtool::initTables(dbtool::tablesNamed(args.value(1, QStringLiteral("server")), folder, schema),
                                      p.value(QStringLiteral("group")), out, err);
        // copy needs exactly two arguments; both are resolved before copyTables runs, so a
        // malformed one on either side stops the command before anything is copied.
        if (command == QLatin1String("copy") && args.size() == 3)
            return dbtool::copyTables(dbtool::tablesNamed(args[1], folder, schema), dbtool::tablesNamed(args[2], folder, schema),
                                      p.isSet(QStringLiteral("replace")), out, err);
        if (command == QLatin1String("check") && args.size() == 1)
            return dbtool::checkTables(folder, out, err);
    } catch (const store::TableError &e) {
        err << "sarvelon-db " << command << ": " << e.message() << '\n';
        return 1;
    }
    // An unknown command or a wrong count of arguments gives exit code 2.
    err << "usage: sarvelon-db init [SERVER] | copy FROM TO [--replace] | check (see --help)\n";
    return 2;
}
