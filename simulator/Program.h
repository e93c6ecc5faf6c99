#pragma once

// What the two faces of matrix-sim share: the simulator (main.cpp) and the tap (TapProgram.cpp).

#include "core/Traffic.h"

#include <QString>

class QCommandLineParser;
class QCoreApplication;

namespace sim {

class RecordWriter;

// A number option within min..max; false (with a message) when it is not one. Unset: out kept.
bool readNumber(const QCommandLineParser &p, const QString &name, int min, int max, int &out);

// A line on stderr after a time stamp, as every line of the program is written.
void logLine(const QString &text);

// SIGTERM and SIGINT end the event loop (so that a pty link is removed on the way out);
// SIGPIPE is ignored. False when that could not be set up.
bool quitOnSignals();

// --record FILE, when given: opened, or false with a message.
bool openRecording(const QCommandLineParser &p, RecordWriter &writer);

// The ready lines on stdout: where the console is to look.
void printReady(quint16 tcpPort, bool tcp, const QString &ptySlave, const QString &ptyLink);

// matrix-sim --tap MATRIX: in front of a real matrix. tcpPort < 0: no TCP side.
int runTap(QCoreApplication &app, const QCommandLineParser &p, int tcpPort, const QString &ptyLink);

} // namespace sim
