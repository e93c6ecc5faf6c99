#pragma once

#include <QString>

// Numbers typed into fields, read as the platform's conversion reads them.
namespace ui {

// Decimal digits with an optional sign, blanks around them allowed. Any other text, or a
// number past the 32-bit range, raises the platform's conversion error
// ("'abc' is not a valid integer value").
int textToInteger(const QString &text);

// A TCP port: a whole number from 1 to 65535, or a conversion error that says so.
int textToPortNumber(const QString &text);

} // namespace ui
