#pragma once

#include <QList>
#include <QString>

namespace portsctl {

// One COMn of the program folder's ports/: the device it links to and whether it is there.
struct PortLink
{
    int number = 0;
    QString target;    // the link's text
    QString canonical; // the device node it reaches; empty when missing
};

// "COM3", "com3" -> 3; 0 for anything else. The catalogue keeps COM1 to COM99.
int parsePortName(const QString &name);
QString portName(int number);

// The COMn links in portsDir, in port order.
QList<PortLink> readPortLinks(const QString &portsDir);

// The outcome of changing a link: ok, or the reason it was refused, in the user's words.
struct Change
{
    bool ok = false;
    QString message;
    QString previous; // the old target of a relinked or unlinked port
};

// Points portsDir/COMn at device (replacing any link in one rename); creates portsDir, or
// the folder its link points to, when missing.
Change writeLink(const QString &portsDir, int number, const QString &device);
Change removeLink(const QString &portsDir, int number);

} // namespace portsctl
