// sarvelon-ports: the serial devices of this machine and the COMn links of the program
// folder's ports/, which the console opens for the catalogue's "COM1" to "COM99".

#include "portsctl/Commands.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

// Parses the command line and runs one command, returning its exit code, or 2 for a usage error.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("sarvelon-ports"));

    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "Lists the serial devices of this machine and links the console's ports to them.\n\n"
        "  sarvelon-ports [list]              devices, their stable names and the ports linked to them\n"
        "  sarvelon-ports link COMn DEVICE    COMn opens DEVICE (/dev/ttyUSB0, ttyUSB0, a by-id name),\n"
        "                                     stored by its stable name\n"
        "  sarvelon-ports unlink COMn         COMn opens /dev/ttyS<n-1> again\n\n"
        "The links live in the ports/ folder beside the program. A device given by its kernel\n"
        "name (/dev/ttyUSB0) is linked by its /dev/serial/by-id/ name when it has one, so the\n"
        "port keeps reaching the same adapter after a replug or a restart."));
    p.addHelpOption();
    // --dev points device lookup at another folder, such as a test tree; the ports folder stays
    // where it is.
    p.addOption({QStringLiteral("dev"), QStringLiteral("Look for devices under DIR instead of /dev."), QStringLiteral("DIR")});
    p.addPositionalArgument(QStringLiteral("command"), QStringLiteral("list, link or unlink"));
    // process() handles --help and unknown options itself, printing and exiting before any command
    // runs.
    p.process(app);

    portsctl::Places places;
    // The ports folder sits beside the executable, wherever it is installed.
    places.portsDir = QCoreApplication::applicationDirPath() + QStringLiteral("/ports");
    if (p.isSet(QStringLiteral("dev")))
        places.devRoot = p.value(QStringLiteral("dev"));

    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = p.positionalArguments();
    // No command means list, so a bare sarvelon-ports lists.
    const QString command = args.value(0, QStringLiteral("list"));
    // Each command needs its exact argument count: "link COM3 ttyUSB0" is three arguments, so
    // "list extra" or a bare "unlink" falls through to the usage line.
    if (command == QLatin1String("list") && args.size() <= 1)
        return portsctl::listPorts(places, out);
    if (command == QLatin1String("link") && args.size() == 3)
        return portsctl::linkPort(places, args[1], args[2], out, err);
    if (command == QLatin1String("unlink") && args.size() == 2)
        return portsctl::unlinkPort(places, args[1], out, err);
    err << "usage: sarvelon-ports [list] | link COMn DEVICE | unlink COMn (see --help)\n";
    return 2;
}
