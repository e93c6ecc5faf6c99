#pragma once

// How the reliability writer tells the test what it has done: one line per finished step on
// standard output, written at once (never held in a buffer a kill would lose), so that a line
// the test read is a step that returned.

#include <QByteArray>
#include <QString>

namespace reliability {

void say(const QByteArray &line);
inline void say(const QString &line) { say(line.toUtf8()); }

// A root process becomes nobody (uid and gid 65534), so that file permissions bind it.
// Returns false when it cannot.
bool dropRoot();

} // namespace reliability
