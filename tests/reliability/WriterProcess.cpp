/*
 * Runs the writer as a child process on the offscreen platform, gathers its standard output into
 * complete lines, and lets the test wait for a line, kill it, or close its input and wait.
 * m_killed separates the test's own kill from other ends, so crashed() and killedItself() report
 * only ends the test did not cause.
 */
#include "tests/reliability/WriterProcess.h"

#include <QDeadlineTimer>

#include <csignal>

namespace reliability {

QString writerPath() { return QStringLiteral(RELIABILITY_WRITER_PATH); }

WriterProcess::WriterProcess(const QStringList &arguments)
{
    // What it says on its error stream (a sanitizer's report among it) goes to the test's log.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    m_process.setProcessEnvironment(env);
    m_process.start(writerPath(), arguments);
    // started() reflects only this wait of up to 10 s; a failed start leaves the process
    // NotRunning, so later waits return at once.
    m_started = m_process.waitForStarted(10000);
}

WriterProcess::~WriterProcess()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(10000);
    }
}

void WriterProcess::readLines()
{
    m_partial += m_process.readAllStandardOutput();
    qsizetype end;
    // Text after the last newline stays in m_partial until its end arrives, so a line cut between
    // reads is never split.
    while ((end = m_partial.indexOf('\n')) >= 0) {
        m_lines << m_partial.left(end);
        m_partial.remove(0, end + 1);
    }
}

bool WriterProcess::waitForLine(const QByteArray &line, int ms)
{
    QDeadlineTimer deadline(ms);
    for (;;) {
        readLines();
        if (m_lines.contains(line))
            return true;
        if (m_process.state() == QProcess::NotRunning || deadline.hasExpired())
            return false;
        // At most 100 ms per wait, so the deadline and the process's end are checked often.
        m_process.waitForReadyRead(int(qMin<qint64>(deadline.remainingTime(), 100)));
    }
}

QList<QByteArray> WriterProcess::lines()
{
    readLines();
    return m_lines;
}

void WriterProcess::kill()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_killed = true;
        m_process.kill(); // SIGKILL to this child, by its id
    }
    m_process.waitForFinished(10000);
    readLines();
}

bool WriterProcess::finish(int ms)
{
    m_process.closeWriteChannel();
    const bool ended = m_process.state() == QProcess::NotRunning || m_process.waitForFinished(ms);
    readLines();
    return ended;
}

bool WriterProcess::crashed() const
{
    return m_process.state() == QProcess::NotRunning && m_process.exitStatus() == QProcess::CrashExit && !m_killed;
}

bool WriterProcess::killedItself() const
{
    // A process ended by a signal reports the signal's number as its exit code.
    return m_process.state() == QProcess::NotRunning && m_process.exitStatus() == QProcess::CrashExit && !m_killed
        && m_process.exitCode() == SIGKILL;
}

} // namespace reliability
