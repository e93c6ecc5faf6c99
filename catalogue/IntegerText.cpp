/*
 * Reads a field's text as a trimmed base-10 int, throwing PlatformError that quotes the text when
 * conversion fails.
 */
#include "catalogue/IntegerText.h"

#include "core/PlatformError.h"

namespace catalogue {

int textToInteger(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    if (!ok)
        throw PlatformError(QStringLiteral("'%1' is not a valid integer value").arg(text).toStdString());
    return value;
}

} // namespace catalogue
