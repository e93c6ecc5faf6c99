#pragma once

// Store-internal: what every engine's SQL and errors share.

#include "store/TableError.h"

#include <QString>

namespace store::detail {

// An identifier as SQL text, in double quotes.
QString quoted(const QString &identifier);

// How long an operation waits for another program's write to end before it is refused. It
// runs on the window's thread: the window is frozen while it waits.
constexpr int LockWaitMilliseconds = 1000;

// The reasons every engine gives in the same words.
QString lockedReason();   // "the table is locked by another program"
QString readOnlyReason(); // "the table is read-only"

// Throws the TableError naming the table, the field (when given) and the reason.
[[noreturn]] void raise(const QString &table, const QString &field, const QString &reason);

} // namespace store::detail
