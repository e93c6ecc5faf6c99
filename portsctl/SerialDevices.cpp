#include "portsctl/SerialDevices.h"

#include "portsctl/Access.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace portsctl {

namespace {

// ttyS0..ttyS31 exist whether or not a UART sits behind them; sysfs says type 0 for none.
bool isEmptyUartSlot(const QString &devRoot, const QString &name)
{
    if (devRoot != QLatin1String("/dev") || !name.startsWith(QLatin1String("ttyS")))
        return false;
    QFile type(QStringLiteral("/sys/class/tty/%1/type").arg(name));
    if (!type.open(QIODevice::ReadOnly))
        return false;
    return type.readAll().trimmed() == "0";
}

SerialDevice describe(const QString &path, const QString &canonical, bool stable)
{
    SerialDevice d;
    d.path = path;
    d.canonical = canonical;
    d.stable = stable;
    d.kernelName = shortDeviceName(canonical);
    d.accessible = canOpen(canonical);
    d.group = groupOf(canonical);
    d.groupMayOpen = groupMayOpen(canonical);
    return d;
}

struct TtyDriver
{
    unsigned major;
    unsigned firstMinor;
    unsigned lastMinor;
};

// The device numbers of serial lines: the kernel's tty drivers of type "serial" (ttyS,
// ttyUSB, ttyACM, ...) and "pty:slave" (a pseudo-terminal's far end, which a simulator gives
// in place of a line), from /proc/tty/drivers. Its lines read "name node major minors type",
// minors being "n" or "first-last". Without that list: the usual numbers of those drivers.
QList<TtyDriver> readSerialTtyDrivers()
{
    QList<TtyDriver> drivers;
    QFile list(QStringLiteral("/proc/tty/drivers"));
    if (!list.open(QIODevice::ReadOnly | QIODevice::Text))
        return {{4, 64, 1048575}, {136, 0, 1048575}, {137, 0, 1048575}, {138, 0, 1048575}, {139, 0, 1048575},
                {140, 0, 1048575}, {141, 0, 1048575}, {142, 0, 1048575}, {143, 0, 1048575}, {166, 0, 1048575},
                {188, 0, 1048575}};
    for (const QByteArray &line : list.readAll().split('\n')) {
        const QList<QByteArray> words = line.simplified().split(' ');
        if (words.size() < 5)
            continue;
        const QByteArray type = words.at(words.size() - 1);
        if (type != "serial" && type != "pty:slave")
            continue;
        const QList<QByteArray> minors = words.at(words.size() - 2).split('-');
        bool ok[3] = {};
        TtyDriver d{words.at(words.size() - 3).toUInt(&ok[0]), minors.first().toUInt(&ok[1]),
                    minors.last().toUInt(&ok[2])};
        if (ok[0] && ok[1] && ok[2])
            drivers << d;
    }
    return drivers;
}

const QList<TtyDriver> &serialTtyDrivers()
{
    static const QList<TtyDriver> drivers = readSerialTtyDrivers();
    return drivers;
}

} // namespace

bool isSerialNode(const QString &path)
{
    struct stat st{};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISCHR(st.st_mode))
        return false;
    const unsigned major = ::major(st.st_rdev), minor = ::minor(st.st_rdev);
    for (const TtyDriver &d : serialTtyDrivers())
        if (d.major == major && minor >= d.firstMinor && minor <= d.lastMinor)
            return true;
    return false;
}

QString resolveDevice(const QString &path)
{
    return QFileInfo(path).canonicalFilePath();
}

QString shortDeviceName(const QString &canonical)
{
    return canonical.startsWith(QLatin1String("/dev/")) ? canonical.mid(5) : canonical;
}

QList<SerialDevice> findSerialDevices(const QString &devRoot)
{
    QList<SerialDevice> devices;

    // Kernel names first, so a stable name can show the kernel name it stands for.
    struct Kernel { QString name; QString canonical; };
    QList<Kernel> kernel;
    const QDir dev(devRoot);
    const QStringList patterns{QStringLiteral("ttyS*"), QStringLiteral("ttyUSB*"), QStringLiteral("ttyACM*")};
    for (const QString &name : dev.entryList(patterns, QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString path = dev.filePath(name);
        if (!isSerialNode(path) || isEmptyUartSlot(devRoot, name))
            continue;
        kernel.append({name, resolveDevice(path)});
    }

    QStringList covered; // canonical paths that have a stable name
    const QDir byId(dev.filePath(QStringLiteral("serial/by-id")));
    for (const QString &name : byId.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString path = byId.filePath(name);
        const QString canonical = resolveDevice(path);
        if (canonical.isEmpty() || !isSerialNode(canonical) || covered.contains(canonical))
            continue;
        SerialDevice d = describe(path, canonical, true);
        for (const Kernel &k : kernel)
            if (k.canonical == canonical)
                d.kernelName = k.name;
        covered << canonical;
        devices << d;
    }
    for (const Kernel &k : kernel) {
        if (covered.contains(k.canonical))
            continue;
        SerialDevice d = describe(dev.filePath(k.name), k.canonical, false);
        d.kernelName = k.name;
        devices << d;
    }
    return devices;
}

QString stableNameFor(const QString &path, const QString &devRoot)
{
    // A name udev keeps (by-id, by-path) is the user's choice already.
    if (QDir::cleanPath(path).startsWith(QDir(devRoot).filePath(QStringLiteral("serial/"))))
        return path;
    const QString canonical = resolveDevice(path);
    if (canonical.isEmpty())
        return path;
    for (const SerialDevice &d : findSerialDevices(devRoot))
        if (d.stable && d.canonical == canonical)
            return d.path;
    return path;
}

} // namespace portsctl
