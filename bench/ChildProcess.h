#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

// A program the bench starts and times from outside (POSIX, kept apart from the link
// headers as RawIo.h is): its stdout read for the marks of ui/BenchMark.h, its stderr
// dropped, ended by its id when the bench is done with it.
namespace bench {

class ChildProcess
{
public:
    // env: "NAME=value" entries added to (or replacing those of) the bench's environment.
    ChildProcess(const std::string &program, const std::vector<std::string> &env);
    ~ChildProcess(); // SIGTERM, then SIGKILL after 3 s; reaped

    bool started() const { return m_pid > 0; }
    // SIGSTOP: it does nothing until resume() (SIGCONT).
    void stop() const;
    void resume() const;
    double startSeconds() const { return m_start; } // CLOCK_MONOTONIC just before the spawn

    // Waits for "mark <name> <ns>"; its time in CLOCK_MONOTONIC seconds, or -1 on time-out
    // or when the program ended first.
    double waitMark(const std::string &name, int timeoutMs);

    // VmHWM of /proc/<pid>/status in KiB: the peak resident memory so far; -1 when unread.
    long peakResidentKib() const;
    pid_t pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    int m_out = -1;
    double m_start = 0;
    std::string m_pending;
};

} // namespace bench
