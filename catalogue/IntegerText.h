#pragma once

#include <QString>

namespace catalogue {

// A field's text read as an integer number, as the platform's conversion does: decimal digits
// with an optional sign, blanks around them allowed. Any other text, or a number past the
// 32-bit range, raises the platform's conversion error ("'abc' is not a valid integer value").
int textToInteger(const QString &text);

} // namespace catalogue
