#pragma once

// The reliability writer as a child process of a test: started with its arguments, its lines
// read as they come, ended by the test by its own process id (SIGKILL) or left to end itself.

#include <QProcess>
#include <QStringList>

namespace reliability {

// One run of reliability-writer, owned by the test that started it.
class WriterProcess
{
public:
    explicit WriterProcess(const QStringList &arguments);
    ~WriterProcess();
    WriterProcess(const WriterProcess &) = delete;
    WriterProcess &operator=(const WriterProcess &) = delete;

    bool started() const { return m_started; }
    // Waits up to ms for a line equal to `line`; false when it did not come (the process ended
    // or the time ran out).
    bool waitForLine(const QByteArray &line, int ms);
    // Every complete line read so far.
    QList<QByteArray> lines();
    // kill -9, then every line it had written before.
    void kill();
    // Lets it end: its standard input closed, then waits up to ms.
    bool finish(int ms);
    // Ended by a signal other than the test's own kill (a crash, a sanitizer's abort).
    bool crashed() const;
    // It killed itself (-9), as the change writer does at its chosen moment.
    bool killedItself() const;
    // The test's kill ended it (it had not ended before).
    bool killedByTest() const { return m_killed; }
    int exitCode() const { return m_process.exitCode(); }
    QByteArray standardError() { return m_process.readAllStandardError(); }

private:
    void readLines();

    QProcess m_process;
    bool m_started = false;
    bool m_killed = false;
    QByteArray m_partial;
    QList<QByteArray> m_lines;
};

// The program's path, built beside the tests.
QString writerPath();

} // namespace reliability
