/*
 * Startup helpers for the matrix-sim program: option checks, time-stamped logging to stderr,
 * signal handling and the ready lines on stdout. Signals reach the event loop through a socket
 * pair, so a handler does nothing but write one byte. quitOnSignals needs the QCoreApplication to
 * exist already, since its notifier and slot are parented to that instance.
 */
#include "simulator/Program.h"

#include "simulator/Recording.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace sim {

namespace {

// The handler writes to [0] and the notifier reads [1].
int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char b = 1;
    // Only write is called here, which may be used inside a signal handler; its result is ignored,
    // since a handler can do nothing more.
    [[maybe_unused]] ssize_t n = ::write(signalPipe[0], &b, 1);
}

} // namespace

// For example, min 1 and max 99 with "120" or "abc" prints the range and returns false.
bool readNumber(const QCommandLineParser &p, const QString &name, int min, int max, int &out)
{
    if (!p.isSet(name))
        return true;
    bool ok = false;
    const int v = p.value(name).toInt(&ok);
    if (!ok || v < min || v > max) {
        std::fprintf(stderr, "matrix-sim: --%s wants a number from %d to %d, not \"%s\"\n",
                     qPrintable(name), min, max, qPrintable(p.value(name)));
        return false;
    }
    out = v;
    return true;
}

void logLine(const QString &text)
{
    std::fprintf(stderr, "%s %s\n",
                 qPrintable(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"))),
                 qPrintable(text));
    std::fflush(stderr);
}

bool quitOnSignals()
{
    // Through a socket pair: the handler only writes a byte, the event loop quits.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) {
        std::perror("matrix-sim: socketpair");
        return false;
    }
    auto *quitNotifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(quitNotifier, &QSocketNotifier::activated, QCoreApplication::instance(), [] {
        char b;
        [[maybe_unused]] ssize_t n = ::read(signalPipe[1], &b, 1);
        QCoreApplication::quit();
    });
    struct sigaction sa{};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    // SA_RESTART resumes system calls these signals interrupt, instead of failing them with EINTR.
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    // A write to a closed peer then fails with an error instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);
    return true;
}

bool openRecording(const QCommandLineParser &p, RecordWriter &writer)
{
    if (!p.isSet(QStringLiteral("record")))
        return true;
    QString error;
    if (!writer.open(p.value(QStringLiteral("record")), error)) {
        std::fprintf(stderr, "matrix-sim: --record %s: %s\n", qPrintable(p.value(QStringLiteral("record"))),
                     qPrintable(error));
        return false;
    }
    return true;
}

void printReady(quint16 tcpPort, bool tcp, const QString &ptySlave, const QString &ptyLink)
{
    if (tcp)
        std::printf("listening tcp 127.0.0.1:%u\n", unsigned(tcpPort));
    if (!ptyLink.isEmpty())
        std::printf("pty %s linked at %s\n", qPrintable(ptySlave), qPrintable(ptyLink));
    // Flushed so that a reader on a pipe sees the lines at once.
    std::fflush(stdout);
}

} // namespace sim
