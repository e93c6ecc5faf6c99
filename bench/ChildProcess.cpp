/*
 * Spawns a program under a merged environment, with its stdout on a pipe and its stderr on
 * /dev/null. It then scans that pipe line by line for timing marks, pauses and resumes the program
 * by signal, and reads its peak memory from /proc. On destruction it ends and reaps it.
 */
#include "bench/ChildProcess.h"

#include "bench/Bench.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace bench {

ChildProcess::ChildProcess(const std::string &program, const std::vector<std::string> &env)
{
    std::vector<std::string> entries;
    // An inherited variable is kept only if no entry of env has the same name; env {"LANG=C"}
    // drops the inherited LANG and appends LANG=C.
    for (char **e = environ; *e; ++e) {
        const std::string entry(*e);
        const std::string name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const std::string &given : env)
            replaced = replaced || given.substr(0, given.find('=')) == name;
        if (!replaced)
            entries.push_back(entry);
    }
    entries.insert(entries.end(), env.begin(), env.end());
    // envp points into the strings of entries, which stay alive until the spawn returns.
    std::vector<char *> envp;
    for (std::string &e : entries)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    int pipeFds[2];
    // On failure nothing is started, and m_pid and m_out stay -1.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Both pipe ends carry O_CLOEXEC but the dup2 copy on stdout does not, so the child keeps only
    // that end.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::string path = program;
    char *argv[] = {path.data(), nullptr};
    m_start = wallSeconds();
    pid_t pid = -1;
    if (::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, envp.data()) == 0)
        m_pid = pid;
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    m_out = pipeFds[0];
}

ChildProcess::~ChildProcess()
{
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        int status = 0;
        const double until = wallSeconds() + 3;
        // After SIGTERM, checks every 2 ms for up to 3 s whether the child has exited, then kills
        // it and reaps it with a blocking wait.
        while (::waitpid(m_pid, &status, WNOHANG) == 0) {
            if (wallSeconds() > until) {
                ::kill(m_pid, SIGKILL);
                ::waitpid(m_pid, &status, 0);
                break;
            }
            ::usleep(2000);
        }
    }
    if (m_out >= 0)
        ::close(m_out);
}

void ChildProcess::stop() const
{
    if (m_pid > 0)
        ::kill(m_pid, SIGSTOP);
}

void ChildProcess::resume() const
{
    if (m_pid > 0)
        ::kill(m_pid, SIGCONT);
}

double ChildProcess::waitMark(const std::string &name, int timeoutMs)
{
    const std::string prefix = "mark " + name + " ";
    const double deadline = wallSeconds() + timeoutMs / 1000.0;
    while (m_out >= 0) {
        size_t end;
        // Buffered lines are checked first, and lines without the prefix are dropped; for name
        // "ready", "mark ready 1500000000" gives 1.5.
        while ((end = m_pending.find('\n')) != std::string::npos) {
            const std::string line = m_pending.substr(0, end);
            m_pending.erase(0, end + 1);
            if (line.rfind(prefix, 0) == 0)
                return std::stod(line.substr(prefix.size())) / 1e9;
        }
        const int left = int((deadline - wallSeconds()) * 1000);
        if (left <= 0)
            return -1;
        pollfd p{m_out, POLLIN, 0};
        const int r = ::poll(&p, 1, left);
        if (r < 0 && errno == EINTR)
            continue;
        // A poll that times out or fails ends the wait with -1.
        if (r <= 0)
            return -1;
        char buf[512];
        const ssize_t n = ::read(m_out, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        // End of file (the child has exited) or a read error gives -1.
        if (n <= 0)
            return -1;
        m_pending.append(buf, size_t(n));
    }
    return -1;
}

long ChildProcess::peakResidentKib() const
{
    std::ifstream status("/proc/" + std::to_string(m_pid) + "/status");
    std::string line;
    // The line reads like "VmHWM:   1234 kB"; stol skips the spaces and stops at the unit. An
    // unreadable file or a missing line gives -1.
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

} // namespace bench
