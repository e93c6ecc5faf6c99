#pragma once

#include <QList>
#include <QString>

namespace portsctl {

// One serial device of the machine as the user should name it: its stable name when udev
// gives it one (serial/by-id), else its kernel name.
struct SerialDevice
{
    QString path;       // the name to link: <dev>/serial/by-id/... or <dev>/ttyUSB0
    QString kernelName; // ttyUSB0, ttyS0, ... (the entry under <dev> it resolves to)
    QString canonical;  // the device node, all links resolved
    bool stable = false;
    bool accessible = false; // this user may open it for reading and writing
    QString group;           // the group owning the device node
    bool groupMayOpen = false; // members of that group may read and write it
};

// The serial devices under devRoot ("/dev" on a real machine): serial/by-id/*, ttyS*,
// ttyUSB*, ttyACM*; one entry per device node, by its stable name when it has one.
// Built-in UART slots without a UART (sysfs type 0) are left out.
QList<SerialDevice> findSerialDevices(const QString &devRoot);

// The stable name of the device that path reaches, or path itself when it has none.
QString stableNameFor(const QString &path, const QString &devRoot);

// Whether path reaches a serial line (a device of a serial tty driver, or a pty standing in
// for one); not any other character device (/dev/null, a console, a pty's master side).
bool isSerialNode(const QString &path);

// The device node a path reaches with every link resolved; empty when it is missing.
QString resolveDevice(const QString &path);

// Path shown short: "/dev/ttyUSB0" -> "ttyUSB0", "/dev/pts/3" -> "pts/3".
QString shortDeviceName(const QString &canonical);

} // namespace portsctl
