#pragma once

// The processes a demo script started (run-demo.sh, run-shared.sh): the children of its
// shell, what they run, and a guard that ends them by their id however a test ends.

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QProcess>
#include <QStringList>

#include <cerrno>
#include <csignal>
#include <sys/types.h>

namespace scripttest {

// The processes the script started: the children of its shell.
inline QList<qint64> childrenOf(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
    QList<qint64> pids;
    if (!file.open(QIODevice::ReadOnly))
        return pids;
    for (const QByteArray &word : file.readAll().split(' '))
        if (!word.trimmed().isEmpty())
            pids << word.trimmed().toLongLong();
    return pids;
}

inline QString commandOf(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll().split('\0').value(0)) : QString();
}

// Ended: no such process, or one that has exited and waits for a parent to reap it.
inline bool gone(qint64 pid)
{
    if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
        return true;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    const int close = line.lastIndexOf(')');
    return close >= 0 && line.mid(close + 2, 1) == "Z";
}

inline QStringList commandsOf(const QList<qint64> &pids)
{
    QStringList commands;
    for (qint64 pid : pids)
        commands << QFileInfo(commandOf(pid)).fileName();
    commands.sort();
    return commands;
}

// Whatever the script started is ended, by its id, however the test ends: the script is
// asked first (SIGTERM; it stops what it started), then what is left is killed.
struct ScriptGuard
{
    QProcess &script;
    QList<qint64> pids;
    ~ScriptGuard()
    {
        if (script.state() == QProcess::NotRunning)
            return;
        pids += childrenOf(script.processId());
        ::kill(pid_t(script.processId()), SIGTERM);
        if (script.waitForFinished(20000))
            return;
        for (qint64 pid : pids)
            ::kill(pid_t(pid), SIGKILL);
        script.kill();
        script.waitForFinished(5000);
    }
};

} // namespace scripttest
