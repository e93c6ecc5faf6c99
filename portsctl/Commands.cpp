/*
 * Implements the list, link and unlink commands over a folder of COMn links. list pairs the serial
 * devices found under devRoot with the links in portsDir, shows which ports reach each device, and
 * marks missing links and access problems. link resolves the given device, requires a serial node,
 * and stores the device's stable name as the port's link. unlink removes a link and reports what
 * it held. Each path or link text is printed through shown(). link and unlink return 2 for a bad
 * port name and 1 for other failures, and list always returns 0.
 */
#include "portsctl/Commands.h"

#include "portsctl/Access.h"
#include "portsctl/PortLinks.h"
#include "portsctl/SerialDevices.h"

#include <QDir>
#include <QRegularExpression>
#include <QStringList>
#include <QTextStream>

namespace portsctl {

namespace {

// A port without a link opens /dev/ttyS<n-1>.
QString defaultDevice(int number)
{
    // COM1 maps to /dev/ttyS0, and COM10 to /dev/ttyS9.
    return QStringLiteral("/dev/ttyS%1").arg(number - 1);
}

bool hasLink(const QList<PortLink> &links, int number)
{
    for (const PortLink &l : links)
        if (l.number == number)
            return true;
    return false;
}

// The ports that reach a device: its links, or the unlinked COMn whose default it is.
QString portsOf(const SerialDevice &device, const QList<PortLink> &links)
{
    QStringList names;
    for (const PortLink &l : links)
        if (!l.canonical.isEmpty() && l.canonical == device.canonical)
            names << portName(l.number);
    static const QRegularExpression builtIn(QStringLiteral("^/dev/ttyS([0-9]+)$"));
    const QRegularExpressionMatch m = builtIn.match(device.canonical);
    if (m.hasMatch()) {
        // ttyS4 is COM5; a port past 99 has no name, and a linked port opens its link instead, so
        // neither is listed.
        const int number = m.captured(1).toInt() + 1;
        if (number <= 99 && !hasLink(links, number))
            names << portName(number) + QStringLiteral(" (no link)");
    }
    // A dash marks a device that no port reaches.
    return names.isEmpty() ? QStringLiteral("-") : names.join(QStringLiteral(", "));
}

// A path or link text as printed: a link's text is anybody's who may write the ports folder,
// so a control character (an escape sequence, a line feed) shows as \xHH, never acts on the
// terminal; a backslash shows doubled, so that the two never read the same.
QString shown(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const QChar::Category category = c.category();
        // Backslashes are doubled first, so the literal text \x1b prints as \\x1b and never looks
        // like the escape a real ESC prints as.
        if (c == QLatin1Char('\\'))
            out += QStringLiteral("\\\\");
        else if (category == QChar::Other_Control || category == QChar::Other_Format)
            out += c.unicode() < 0x100 ? QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'))
                                       : QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

void printAdvice(QTextStream &out, const QStringList &refusedGroups)
{
    for (const QString &line : groupAdvice(refusedGroups))
        out << "\n" << line << "\n";
}

} // namespace

int listPorts(const Places &places, QTextStream &out)
{
    const QList<SerialDevice> devices = findSerialDevices(places.devRoot);
    const QList<PortLink> links = readPortLinks(places.portsDir);

    out << "Serial devices (name to link, kernel device, ports):\n";
    if (devices.isEmpty())
        out << "  none found under " << shown(places.devRoot) << "\n";
    // The width is measured on the shown form, because escapes lengthen a path and the columns
    // must still line up.
    int width = 0;
    for (const SerialDevice &d : devices)
        width = qMax(width, int(shown(d.path).size()));
    QStringList refused;
    for (const SerialDevice &d : devices) {
        out << "  " << shown(d.path).leftJustified(width) << "  " << shown(d.kernelName).leftJustified(8) << "  "
            << portsOf(d, links);
        // Built-in ttyS devices keep their names, so only other devices without a stable name are
        // flagged.
        if (!d.stable && !d.kernelName.startsWith(QLatin1String("ttyS")))
            out << "   (no stable name: may change after a replug)";
        // Only groups whose members could open the device are gathered for advice; a root-only
        // device has no group to join.
        if (!d.accessible && d.groupMayOpen) {
            out << "   (no access: group " << d.group << ")";
            refused << d.group;
        } else if (!d.accessible) {
            out << "   (no access: root only)";
        }
        out << "\n";
    }

    out << "\nLinks in " << shown(places.portsDir) << ":\n";
    if (links.isEmpty())
        out << "  none\n";
    for (const PortLink &l : links) {
        out << "  " << portName(l.number).leftJustified(5) << " -> " << shown(l.target);
        // An empty canonical path means the link's target did not resolve to any device.
        if (l.canonical.isEmpty())
            out << "   MISSING: no such device (unplugged, or another machine's name?)";
        else if (!isSerialNode(l.canonical))
            out << "   NOT A SERIAL DEVICE: " << shown(l.canonical);
        else
            out << "   (" << shown(shortDeviceName(l.canonical)) << ")";
        out << "\n";
    }
    out << "A port without a link opens /dev/ttyS<n-1> (COM1: /dev/ttyS0).\n";
    printAdvice(out, refused);
    return 0;
}

int linkPort(const Places &places, const QString &port, const QString &device, QTextStream &out, QTextStream &err)
{
    const int number = parsePortName(port);
    // 0 marks a name outside COM1 to COM99, as the message states.
    if (number == 0) {
        err << "sarvelon-ports: \"" << shown(port) << "\" is not a port name (COM1 to COM99)\n";
        return 2;
    }
    // A bare name ("ttyUSB0") is a device's name under /dev, whatever the current folder holds.
    const QString given = device.contains(QLatin1Char('/')) ? QDir::cleanPath(QDir::current().absoluteFilePath(device))
                                                            : QDir(places.devRoot).filePath(device);
    // Empty when nothing exists at the given path.
    const QString canonical = resolveDevice(given);
    if (canonical.isEmpty()) {
        err << "sarvelon-ports: " << shown(given) << ": no such device (is it plugged in?). "
            << "`sarvelon-ports list` shows the devices there are.\n";
        return 1;
    }
    if (!isSerialNode(canonical)) {
        err << "sarvelon-ports: " << shown(given) << " is not a serial device\n";
        return 1;
    }
    // The link stores the stable name when one exists, so a replug keeps COMn pointing at the same
    // device.
    const QString target = stableNameFor(given, places.devRoot);
    const Change change = writeLink(places.portsDir, number, target);
    if (!change.ok) {
        err << "sarvelon-ports: " << shown(change.message) << "\n";
        return 1;
    }
    out << portName(number) << " -> " << shown(target) << " (" << shown(shortDeviceName(canonical)) << ")\n";
    // Relinking a port to the target it already had prints no "was" line.
    if (!change.previous.isEmpty() && change.previous != target)
        out << "  was " << shown(change.previous) << "\n";
    // A target that differs from the given path means a stable name was found; otherwise a path
    // outside /serial/ that is not a built-in ttyS may be renumbered.
    if (target != given)
        out << "  the stable name of " << shown(given) << ", kept after a replug or a restart\n";
    else if (!target.contains(QLatin1String("/serial/")) && !shortDeviceName(canonical).startsWith(QLatin1String("ttyS")))
        out << "  note: " << shown(target) << " has no stable name; it may get another number after a replug\n";
    out << "A running console takes the new link at its next connection.\n";
    // Advice is given only when group members could open the device; a root-only device gets none.
    if (!canOpen(canonical) && groupMayOpen(canonical))
        printAdvice(out, {groupOf(canonical)});
    return 0;
}

int unlinkPort(const Places &places, const QString &port, QTextStream &out, QTextStream &err)
{
    const int number = parsePortName(port);
    if (number == 0) {
        err << "sarvelon-ports: \"" << shown(port) << "\" is not a port name (COM1 to COM99)\n";
        return 2;
    }
    // change.previous holds the removed target, which is printed so the old link can be recreated.
    const Change change = removeLink(places.portsDir, number);
    if (!change.ok) {
        err << "sarvelon-ports: " << shown(change.message) << "\n";
        return 1;
    }
    out << portName(number) << " unlinked (was " << shown(change.previous) << "); it now opens "
        << defaultDevice(number) << "\n";
    return 0;
}

} // namespace portsctl
