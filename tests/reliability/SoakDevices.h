#pragma once

// The devices of the soak: matrix-sim started as a program of its own (so that the console's
// process holds nothing of it), and another controller of the same matrix, which moves its
// routes over TCP as a second console or a control panel would, each move announced to the
// console with "update".

#include "core/CrosspointTable.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

class QTcpSocket;

namespace reliability {

// One matrix-sim, ended by its id when the soak is done with it.
class SimProcess
{
public:
    SimProcess() = default;
    ~SimProcess();
    SimProcess(const SimProcess &) = delete;
    SimProcess &operator=(const SimProcess &) = delete;

    // Starts matrix-sim with these options, listening on a free TCP port, and waits until it
    // is ready; false, with the reason in error(), when it is not. lowPort: below 32768, as a
    // catalogue row keeps its port in a signed 16-bit field.
    bool start(const QStringList &options, bool lowPort = false);
    quint16 tcpPort() const { return m_port; }
    QString error() const { return m_error; }

private:
    bool startOn(const QStringList &options, quint16 port);

    QProcess m_process;
    quint16 m_port = 0;
    QString m_error;
};

// The other controller: a blocking TCP client of the simulator, connected for each use only
// (the simulator would announce the console's changes to it while it is connected).
class Controller
{
public:
    Controller(quint16 port, int inputs, int outputs, bool vca, bool audio);

    // Moves routes, one layer of one output at a time, each to the next input; every move is
    // one change of the matrix's state, so one "update" to the console. moves: how many;
    // 0 moves every route once. False when the matrix did not answer each move.
    bool moveRoutes(int moves = 0);
    // The matrix's routing as its status reply says; false when it did not answer.
    bool read(core::CrosspointTable &routes);
    // Whether the console's table shows what the matrix holds.
    bool matches(const core::CrosspointTable &console);
    int inputs() const { return m_inputs; }
    int outputs() const { return m_outputs; }

private:
    bool exchange(QTcpSocket &socket, const QByteArray &command, const QByteArray &expect, QByteArray *reply);
    QList<int> layers() const; // status reply sections moved: V and A, and C on a VCA matrix

    quint16 m_port;
    int m_inputs, m_outputs;
    bool m_vca, m_audio;
    int m_next = 0; // where the next move starts (output and layer)
};

} // namespace reliability
