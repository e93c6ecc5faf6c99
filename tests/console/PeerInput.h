#pragma once

#include <QByteArray>

// The standard input of console-lock-peer, read past Qt (the unistd names meet the console's
// own "link" namespace, so they stay in a file of their own).
namespace peerinput {

constexpr int Descriptor = 0;
// What is there to read now; empty at the end of the input.
QByteArray readAvailable();

} // namespace peerinput
