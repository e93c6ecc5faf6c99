#pragma once

// The simulator's insides, shared by its three files: the public calls (MatrixSimulator.cpp),
// what the matrix does with a command and says back (SimulatorProtocol.cpp), and the wire that
// carries bytes to each client, with its faults (SimulatorDelivery.cpp).

#include "core/Traffic.h"
#include "simulator/CommandTokenizer.h"
#include "simulator/LinePace.h"
#include "simulator/MatrixSimulator.h"
#include "simulator/MatrixState.h"
#include "simulator/PtyLine.h"

#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <deque>
#include <memory>
#include <vector>

namespace sim {

namespace wire {

// A stretch of bytes for one client, due at a time: ready data, then line noise made on the way.
struct Segment
{
    QByteArray data;      // ready to go
    qint64 noiseLeft = 0; // line noise still to be made after data
    QByteArray pattern;   // noise: repeated; empty: pseudo-random bytes
    qint64 patternAt = 0;
    quint32 noiseState = 0x9e3779b9u;
    qint64 due = 0;        // earliest time to send, ns on the simulator's clock
    bool piece = false;    // part of a chunked reply: the next segment waits a gap
    bool cutAfter = false; // the connection is dropped once this has gone out
    bool counted = false;  // ready data held in memory, counted against the outbox bound

    bool finished() const { return data.isEmpty() && noiseLeft == 0; }
    qint64 left() const { return data.size() + noiseLeft; }

    void makeNoise(); // the next piece of line noise into data
};

// One connection or the pty line: what it has said so far and what waits to go to it.
struct Client
{
    int id = 0;
    QString label;
    bool pty = false;
    QPointer<QTcpSocket> socket;
    CommandTokenizer tokenizer;
    int commands = 0;
    bool closing = false; // close-after reached: close once the outbox is empty
    bool cut = false;     // a fault drops it: nothing more is served or sent
    bool cutPosted = false;
    qint64 cutStarted = 0;
    bool pumping = false;
    std::deque<Segment> outbox;
    qint64 queued = 0; // ready bytes in the outbox (line noise is made as it goes, not held)
    QTimer *timer = nullptr;

    // A paced line: what the client wrote, each stretch with the time it was written, until
    // the line has carried it to the matrix; and both directions' clocks.
    struct Written
    {
        QByteArray bytes;
        qint64 at = 0;
    };
    std::deque<Written> inbound;
    QTimer *inTimer = nullptr;
    LineDirection toMatrix;
    LineDirection toConsole;

    bool served() const { return !closing && !cut; }
};

// A part of a reply and how much later than the reply it goes.
struct ReplyPart
{
    QByteArray data;
    int laterMs = 0; // after the reply's own delay
};

} // namespace wire

// One per simulator; the state of the matrix, its clients and the faults asked for.
struct MatrixSimulator::Private
{
    using Segment = wire::Segment;
    using Client = wire::Client;
    using ReplyPart = wire::ReplyPart;

    MatrixSimulator *q;

    // No I, P, V, A or C in either case: a late answer must satisfy no wait of the console.
    QByteArray ident = "SRLN-MX R2.0";
    MatrixState state;

    QTcpServer *server = nullptr;
    int accepted = 0;
    int nextClientId = 1;
    std::vector<std::unique_ptr<Client>> clients;

    PtyLine *pty = nullptr;
    Client *ptyClient = nullptr;
    QString ptyPath; // where a line taken away by a fault comes back
    QTimer *ptyBackTimer = nullptr;

    bool silent = false;
    QSet<QByteArray> dropEcho;
    int replyDelay = 0;
    QHash<QByteArray, int> delayFor;
    int chunkSize = 0;
    QByteArray junkLine;
    int identFirst = 0;
    int closeAfter = 0;
    QTimer *updateTimer = nullptr;
    bool updateInReplies = false;
    int resetMidReply = 0;
    int ptyGoneAfter = 0;
    int ptyBackAfter = 0;
    qint64 floodOnConnect = 0;
    int maxClients = DefaultMaxClients;
    qint64 outboxLimit = DefaultOutboxLimit;

    LineSpeed line;
    std::shared_ptr<Replay> replay;

    QByteArray received;
    QList<QByteArray> commands;
    QElapsedTimer clock;

    explicit Private(MatrixSimulator *owner) : q(owner) { clock.start(); }
    qint64 now() const { return clock.nsecsElapsed(); }

    // --- the matrix: commands, replies, state changes (SimulatorProtocol.cpp) -------------

    // Runs a change made outside any client and tells every client when it changed something.
    template <typename F>
    void changeFromApi(F &&change)
    {
        const MatrixState before = state;
        change();
        if (state != before)
            changed(nullptr);
    }

    void changed(Client *origin);
    void reply(Client *c, const QByteArray &command, QList<ReplyPart> parts);
    void replyEcho(Client *c, const QByteArray &command, const QByteArray &text);
    void replyStatus(Client *c, const QByteArray &command);

    // What a command does and says; c is null for commands applied from the API.
    void respond(Client *c, const Token &t);
    // In a replay: what the recording says the matrix answered.
    void replayAnswer(Client *c, const QByteArray &command);

    void logReceived(const QByteArray &data);
    // Bytes a client wrote: served at once, or as a paced line brings them.
    void heard(Client *c, const QByteArray &data);
    void deliverInbound(Client *c);
    void handleBytes(Client *c, const QByteArray &data);
    void handleCommand(Client *c, const Token &t);

    // --- the wire: sending, cutting, clients (SimulatorDelivery.cpp) ----------------------

    void enqueue(Client *c, const QByteArray &data, int delayMs, bool cutAfter = false);
    void enqueueAt(Client *c, const QByteArray &data, qint64 dueNs, bool cutAfter = false);
    void enqueueNoise(Client *c, qint64 bytes, const QByteArray &pattern);

    // Hands bytes of the segment to the client's transport; false when it must wait for the
    // transport to drain. Bytes for a connection that is gone, or for a line nobody has
    // open, are lost as on a wire.
    bool transmit(Client *c, Segment &s, qint64 &budget);

    // Sends what is due, in order; a segment never overtakes the one before it.
    void pump(Client *c);
    void pumpOnce(Client *c);

    void startCut(Client *c);

    // Drops the connection once what was written has left: the socket's buffer is empty, or
    // the reader took the bytes from the line (a line that goes away loses what it holds).
    void finishCut(Client *c);

    void cut(int id);

    // A client past a bound: a connection is closed at once; on the pty line, what waited
    // for a reader who takes nothing is thrown away and the line goes on.
    void drop(Client *c);
    // Bytes leave a segment (sent or lost): the outbox bound no longer counts them.
    void spent(Client *c, const Segment &s, qint64 bytes);
    int tcpClients() const;

    // The simulator takes the line away itself; it comes back after ptyBackAfter.
    void takeLineAway();

    Client *find(int id) const;
    Client *addClient(const QString &label, bool isPty, QTcpSocket *socket);
    void removeClient(int id);
    void acceptConnections();
    void closeLine();
    bool alive(int id) const { return find(id) != nullptr; }
};

} // namespace sim
