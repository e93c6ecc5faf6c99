#pragma once

#include "core/Traffic.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <memory>

namespace sim {

class Replay;

// A matrix that speaks the command protocol over TCP (127.0.0.1 only) and over a
// pseudo-terminal whose slave end is linked at a given path. Used in-process by tests and
// wrapped by the matrix-sim program.
class MatrixSimulator : public QObject
{
    Q_OBJECT
public:
    enum LayerIndex { Video = 0, Audio = 1, Composite = 2 };

    explicit MatrixSimulator(QObject *parent = nullptr);
    ~MatrixSimulator() override;

    // Shape.
    void setSize(int inputs, int outputs);
    int inputs() const;
    int outputs() const;
    void setAudio(bool audio);
    void setVca(bool vca); // series "VCA": V, A, C independent; otherwise C carries V and A
    void setIdentification(const QByteArray &text); // answer to "I"
    bool audio() const;
    bool vca() const;
    QByteArray identification() const;

    // Transports.
    bool listenTcp(quint16 port = 0); // 0 picks a free port
    quint16 tcpPort() const;
    // Serves a pseudo-terminal whose slave end is linked at the path (an old link is
    // replaced, never a file). Calling it again with the same path after closePty() is the
    // port device put back: a new line at the same link.
    bool openPty(const QString &linkPath);
    // The port device goes away: the master closes, so whoever holds the slave sees a
    // hang-up, and the link is removed.
    void closePty();
    QString ptySlaveName() const;
    QString ptyLinkPath() const;
    void closeAll();
    int clientCount() const;     // TCP clients connected now
    int connectionCount() const; // TCP connections accepted so far
    // Bytes queued for clients and not yet handed to the system (delayed replies, a flood).
    qint64 bytesPending() const;

    // Bounds, as a device has them. A connection past maxClients is closed as soon as it is
    // accepted. A client whose replies wait unsent past outboxLimit bytes (it reads nothing)
    // is dropped: a TCP connection is closed, and on the pty line what waited is thrown away.
    // The line's pace: every byte in either direction takes ten bit times of an N-baud 8N1
    // line (0: at once, the default), each connection and the pty a line of its own. With
    // jitter, each piece arrives up to ms later than the line carried it, in order.
    void setBaud(int baud, int jitterMs = 0);

    static constexpr int DefaultMaxClients = 16;
    static constexpr qint64 DefaultOutboxLimit = 4 << 20;
    void setMaxClients(int clients);
    void setOutboxLimit(qint64 bytes);

    // What it has received: every byte, and every command token in order.
    QByteArray received() const;
    QList<QByteArray> commands() const;
    void clearLog();

    // State (1-based channels; input 0 means none).
    int route(LayerIndex layer, int output) const;
    void setRoute(LayerIndex layer, int output, int input); // from the API: "update" to all
    bool presetStored(int preset) const;
    void setPresetStored(int preset, bool stored); // stored: the routing now is the scene
    bool powerSaving() const;
    bool mute() const;
    bool freeze() const;
    void setFlags(bool powerSaving, bool mute, bool freeze);
    QByteArray statusReply() const; // the reply to "00#"
    void factoryReset();            // as "R" from the API: "update" to all when it changes
    // Applies a command text as if a client had sent it, answering nobody; the clients hear
    // "update" once when it changed something. E.g. "0101V0202V01K" stores a scene.
    void applyCommands(const QByteArray &text);

    // Plays a recording back instead of being a matrix: each command is answered with what the
    // matrix answered it then, with the recorded delays, and changes nothing; a command the
    // recording does not hold is answered with silence (notInRecording). Null: a matrix again.
    void setReplay(std::shared_ptr<Replay> replay);

    // Faults. Replies are the echoes, the answer to "I" and the status reply.
    void setSilent(bool silent);
    void setDropEcho(const QSet<QByteArray> &commands); // exact command texts, e.g. "0312V"
    void setReplyDelay(int ms);
    // The reply to this exact command text waits ms (0: back to the common delay). Replies
    // still leave in the order of their commands: a later reply waits behind a delayed one.
    void setReplyDelayFor(const QByteArray &command, int ms);
    void setChunkSize(int bytes);                       // 0: whole replies
    void setJunkLine(const QByteArray &line);           // sent before the status reply, with CR
    void setIdentFirst(int laterMs);                    // "I" of the status reply first, rest later
    void setUpdateInterval(int ms);                     // 0: off
    void setCloseAfter(int commands);                   // TCP; 0: never
    // Every reply carries "update": after an echo or the answer to "I", and just before the
    // closing "I" of the status reply.
    void setUpdateInReplies(bool on);
    // A reply longer than this many bytes is cut after them and the connection dropped: TCP
    // by a reset (RST), the pty by taking the line away (see setPtyBackAfter). 0: off.
    void setResetMidReply(int afterBytes);
    // The pty line goes away when it brings its Nth command since the simulator opened it,
    // before that command is served (the port device removed while the console waits).
    // 0: never.
    void setPtyGoneAfter(int commands);
    // A line the simulator took away itself comes back at the same link after ms (0: never).
    void setPtyBackAfter(int ms);
    // Line noise: these bytes go out to every client as they are, through the same
    // delivery as replies (in pieces when chunking is on).
    void sendToAll(const QByteArray &bytes);
    // A flood of line noise to every client: bytes in all, pseudo-random (the same each time)
    // or the pattern repeated. Written as each connection drains, so the event loop goes on;
    // replies to later commands follow it.
    void sendJunk(qint64 bytes, const QByteArray &pattern = QByteArray());
    // The same flood to each TCP client as it connects, and down the pty whenever someone
    // opens the line while nobody else has it open.
    void setFloodOnConnect(qint64 bytes); // 0: off

signals:
    void commandReceived(const QByteArray &command);
    // The same, with the client it came from ("tcp#<n>" in order of connection, or "pty").
    void commandFrom(const QString &client, const QByteArray &command);
    void stateChanged(); // routing, presets or flags changed, from anywhere
    // A fault dropped this client's connection ("tcp#<n>") or took the line away ("pty").
    void connectionCut(const QString &client);
    // A bound dropped this client: too many connections, or too much it did not read.
    void clientDropped(const QString &client);
    // Bytes on the line: Sent by a client, as the matrix hears them, or Received by it, as
    // they leave the matrix.
    void traffic(const QString &client, core::traffic::Direction direction, const QByteArray &bytes);
    // In a replay: a command the recording does not hold, and the recorded one nearest to it
    // with its line in the file (empty and 0 when the recording holds no command at all).
    void notInRecording(const QString &client, const QByteArray &command, const QByteArray &nearest, int line);

private:
    struct Private;
    Private *d;
};

} // namespace sim
