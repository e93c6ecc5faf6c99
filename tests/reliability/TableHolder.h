#pragma once

#include <QString>

namespace reliability {

// Another program holding a table: opens the SQLite file past the table layer and keeps a
// write transaction open (exclusive: no reading either) until its standard input ends. Says
// "held" once it holds it.
int runTableHolder(const QString &file, bool exclusive);

} // namespace reliability
