#pragma once

#include <QString>

class QTextStream;

namespace portsctl {

// Where the commands look: the program folder's ports/ and the machine's device folder.
struct Places
{
    QString portsDir;
    QString devRoot = QStringLiteral("/dev");
};

// The three commands of sarvelon-ports; each returns the program's exit code and writes
// its report to out, its refusals to err.
int listPorts(const Places &places, QTextStream &out);
int linkPort(const Places &places, const QString &port, const QString &device, QTextStream &out, QTextStream &err);
int unlinkPort(const Places &places, const QString &port, QTextStream &out, QTextStream &err);

} // namespace portsctl
