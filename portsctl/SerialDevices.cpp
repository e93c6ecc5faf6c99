#include "portsctl/SerialDevices.h"

#include "portsctl/Access.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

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

} // namespace

bool isSerialNode(const QString &path)
{
    struct stat st{};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISCHR(st.st_mode);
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
