/*
 * Parses typed decimal integers and port numbers, trimming blanks first, and throws PlatformError
 * with a message quoting the text or the value when either fails.
 */
#include "ui/NumberText.h"

#include "core/PlatformError.h"

namespace ui {

int textToInteger(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    if (!ok)
        throw PlatformError(QStringLiteral("'%1' is not a valid integer value").arg(text).toStdString());
    return value;
}

int textToPortNumber(const QString &text)
{
    bool ok = false;
    const int port = text.trimmed().toInt(&ok, 10);
    if (!ok)
        throw PlatformError(QStringLiteral("'%1' is not a valid port number: a port is a whole number from 1 to 65535")
                                .arg(text)
                                .toStdString());
    // Text such as "70000" or "0" parses fine, so the range is checked on its own and its message
    // names the parsed value.
    if (port < 1 || port > 65535)
        throw PlatformError(QStringLiteral("Port %1 is out of range: a port is a whole number from 1 to 65535")
                                .arg(port)
                                .toStdString());
    return port;
}

} // namespace ui
