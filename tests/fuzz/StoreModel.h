#pragma once

// The store's rules for numbers written as text, stated plainly for the fuzz targets to
// check the store against.

#include "store/TableSchema.h"

#include <QString>

#include <algorithm>
#include <climits>
#include <optional>

namespace fuzz {

// The integers a field holds: -32768..32767 for the int16 fields, int32 for the others (and
// for a number read from a text field).
inline std::pair<qlonglong, qlonglong> integerRange(store::FieldType type)
{
    if (type == store::FieldType::Int16)
        return {-32768, 32767};
    return {INT_MIN, INT_MAX};
}

// Blanks around, an optional sign, then ASCII decimal digits only, and a value in
// low..high; nothing else is a number.
inline std::optional<qlonglong> decimalNumber(const QString &text, qlonglong low, qlonglong high)
{
    const QString t = text.trimmed();
    int at = 0;
    bool negative = false;
    if (at < t.size() && (t[at] == QLatin1Char('+') || t[at] == QLatin1Char('-'))) {
        negative = t[at] == QLatin1Char('-');
        ++at;
    }
    if (at == t.size())
        return std::nullopt;
    const qlonglong cap = qlonglong(1) << 40; // past any range, without overflow
    qlonglong value = 0;
    for (; at < t.size(); ++at) {
        const char16_t c = t[at].unicode();
        if (c < '0' || c > '9')
            return std::nullopt;
        value = std::min(value * 10 + (c - '0'), cap);
    }
    if (negative)
        value = -value;
    if (value < low || value > high)
        return std::nullopt;
    return value;
}

} // namespace fuzz
