// The wire: each client's outbox sent in order and on time, in pieces or as noise when asked,
// connections cut as a fault wants, and the clients themselves.
#include "simulator/SimulatorPrivate.h"

#include <algorithm>
#include <sys/socket.h>

namespace sim {

namespace {

constexpr qint64 kPieceGapNs = 8000000; // between pieces of a chunked reply
constexpr qint64 kMs = 1000000;         // ns
constexpr qint64 kHighWater = 64 * 1024;  // a socket holding more waits until it drains
constexpr qint64 kNoisePiece = 16 * 1024; // line noise is made in pieces of this size
constexpr qint64 kPumpBudget = 256 * 1024; // bytes per client before the event loop runs again
constexpr int kCutPollMs = 5;           // a line being cut: how often to see if it was read
constexpr int kCutMinMs = 50;           // ... at the soonest (the line hands bytes on a little later)
constexpr int kCutMaxMs = 1000;         // ... and at the latest, should nobody read

// Starts a single-shot timer for a time on the simulator's clock (never early: rounded up).
void startAt(QTimer *timer, qint64 atNs, qint64 nowNs)
{
    timer->start(int(qMax<qint64>(0, (atNs - nowNs + kMs - 1) / kMs)));
}

} // namespace

using wire::Client;
using wire::Segment;

void wire::Segment::makeNoise()
{
    const qint64 n = std::min(noiseLeft, kNoisePiece);
    data.resize(n);
    for (qint64 i = 0; i < n; ++i) {
        if (!pattern.isEmpty()) {
            data[i] = pattern[patternAt++ % pattern.size()];
            continue;
        }
        noiseState ^= noiseState << 13; // xorshift32
        noiseState ^= noiseState >> 17;
        noiseState ^= noiseState << 5;
        data[i] = char(noiseState & 0xff);
    }
    noiseLeft -= n;
}

void MatrixSimulator::Private::enqueue(Client *c, const QByteArray &data, int delayMs, bool cutAfter)
{
    enqueueAt(c, data, now() + qMax(0, delayMs) * kMs, cutAfter);
}

void MatrixSimulator::Private::enqueueAt(Client *c, const QByteArray &data, qint64 due, bool cutAfter)
{
    if (data.isEmpty() || c->cut)
        return;
    if (chunkSize > 0) {
        for (qsizetype at = 0; at < data.size(); at += chunkSize)
            c->outbox.push_back({data.mid(at, chunkSize), 0, {}, 0, 0, due, true, false, true});
    } else {
        c->outbox.push_back({data, 0, {}, 0, 0, due, false, false, true});
    }
    c->outbox.back().cutAfter = cutAfter;
    c->queued += data.size();
    pump(c);
    if (c->queued > outboxLimit)
        drop(c);
}

void MatrixSimulator::Private::enqueueNoise(Client *c, qint64 bytes, const QByteArray &pattern)
{
    if (bytes <= 0 || !c->served())
        return;
    Segment s;
    s.noiseLeft = bytes;
    s.pattern = pattern;
    s.due = now();
    c->outbox.push_back(std::move(s));
    pump(c);
}

// Hands bytes of the segment to the client's transport; false when it must wait for the
// transport to drain. Bytes for a connection that is gone, or for a line nobody has
// open, are lost as on a wire.
bool MatrixSimulator::Private::transmit(Client *c, Segment &s, qint64 &budget)
{
    while (budget > 0) {
        if (s.data.isEmpty()) {
            if (s.noiseLeft == 0)
                return true;
            s.makeNoise();
        }
        // At most the budget: a paced line carries only so many bytes by now.
        const QByteArray part = budget < s.data.size() ? s.data.left(budget) : s.data;
        qint64 n = 0;
        bool lost = false;
        if (c->pty) {
            n = pty->write(part);
            lost = n < 0 || (n < part.size() && !pty->hasReader());
        } else if (c->socket && c->socket->state() == QAbstractSocket::ConnectedState) {
            if (c->socket->bytesToWrite() >= kHighWater)
                return false; // bytesWritten pumps again
            n = c->socket->write(part);
            c->socket->flush();
            lost = n < 0;
        } else {
            lost = true;
        }
        if (lost) {
            spent(c, s, s.data.size());
            s.data.clear();
            s.noiseLeft = 0;
            return true;
        }
        budget -= n;
        spent(c, s, n);
        if (n > 0)
            emit q->traffic(c->label, core::traffic::Direction::Received, part.left(n));
        s.data.remove(0, n);
        if (n < part.size())
            return false; // the pty is full: writable() pumps again
    }
    return s.finished();
}

// Sends what is due, in order; a segment never overtakes the one before it.
void MatrixSimulator::Private::pump(Client *c)
{
    if (c->pumping)
        return; // a flush inside reports bytes written: the outer pass goes on
    c->pumping = true;
    pumpOnce(c);
    c->pumping = false;
}

void MatrixSimulator::Private::pumpOnce(Client *c)
{
    if (c->cut) {
        finishCut(c);
        return;
    }
    qint64 budget = kPumpBudget;
    while (!c->outbox.empty()) {
        const qint64 at = now();
        Segment &s = c->outbox.front();
        if (s.due > at)
            break;
        if (line.paced()) {
            // Only what the line has carried to the console by now.
            const qint64 n = c->toConsole.arrived(line, s.due, at, s.left());
            if (n == 0) {
                startAt(c->timer, c->toConsole.nextArrival(line, s.due), at);
                return;
            }
            qint64 allowed = n;
            const bool done = transmit(c, s, allowed);
            c->toConsole.carried(line, s.due, n - allowed);
            if (!done) {
                if (allowed == 0) // the rest is still on the line
                    startAt(c->timer, c->toConsole.nextArrival(line, s.due), at);
                return; // otherwise the transport is full: it pumps again when it drains
            }
        } else if (!transmit(c, s, budget)) {
            if (budget <= 0)
                c->timer->start(0); // more when the event loop has run
            return;
        }
        const bool piece = s.piece;
        const bool cutAfter = s.cutAfter;
        c->outbox.pop_front();
        if (cutAfter) {
            startCut(c);
            return;
        }
        if (piece && !c->outbox.empty())
            c->outbox.front().due = qMax(c->outbox.front().due, at + kPieceGapNs);
        if (budget <= 0 && !c->outbox.empty()) {
            c->timer->start(0);
            return;
        }
    }
    if (!c->outbox.empty())
        startAt(c->timer, c->outbox.front().due, now());
    else if (c->closing && c->socket)
        c->socket->disconnectFromHost(); // writes what is buffered, then closes
}

void MatrixSimulator::Private::heard(Client *c, const QByteArray &data)
{
    if (!line.paced()) {
        handleBytes(c, data);
        return;
    }
    if (!data.isEmpty())
        c->inbound.push_back({data, now()});
    deliverInbound(c);
}

void MatrixSimulator::Private::deliverInbound(Client *c)
{
    const int id = c->id;
    while (!c->inbound.empty()) {
        const qint64 at = now();
        Client::Written &w = c->inbound.front();
        const qint64 n = c->toMatrix.arrived(line, w.at, at, w.bytes.size());
        if (n == 0) {
            startAt(c->inTimer, c->toMatrix.nextArrival(line, w.at), at);
            return;
        }
        c->toMatrix.carried(line, w.at, n);
        const QByteArray piece = w.bytes.left(n);
        w.bytes.remove(0, n);
        if (w.bytes.isEmpty())
            c->inbound.pop_front();
        handleBytes(c, piece);
        if (!alive(id))
            return;
    }
}

void MatrixSimulator::Private::spent(Client *c, const Segment &s, qint64 bytes)
{
    if (s.counted)
        c->queued -= bytes;
}

void MatrixSimulator::Private::drop(Client *c)
{
    c->outbox.clear();
    c->queued = 0;
    const QString label = c->label;
    const int id = c->id;
    const bool close = !c->pty && !c->cut;
    if (close) {
        c->cut = true;
        c->cutPosted = true;
    }
    // Posted: the client may be in the middle of being served, or the clients being walked.
    // A connection goes without a goodbye and is sent nothing more.
    QMetaObject::invokeMethod(
        q,
        [this, id, label, close] {
            Client *gone = close ? find(id) : nullptr;
            if (gone) {
                if (gone->socket) {
                    gone->socket->disconnect(q);
                    gone->socket->abort();
                }
                removeClient(id);
            }
            emit q->clientDropped(label);
        },
        Qt::QueuedConnection);
}

int MatrixSimulator::Private::tcpClients() const
{
    int n = 0;
    for (const auto &c : clients) {
        if (!c->pty && !c->cut && c->socket && c->socket->state() != QAbstractSocket::UnconnectedState)
            ++n;
    }
    return n;
}

void MatrixSimulator::Private::startCut(Client *c)
{
    c->cut = true;
    c->outbox.clear();
    c->queued = 0;
    c->cutStarted = clock.elapsed();
    if (c->socket && c->socket->state() == QAbstractSocket::ConnectedState) {
        // Closed with a reset rather than a goodbye.
        const linger hard{1, 0};
        ::setsockopt(int(c->socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard,
                     sizeof hard);
    }
    finishCut(c);
}

// Drops the connection once what was written has left: the socket's buffer is empty, or
// the reader took the bytes from the line (a line that goes away loses what it holds).
void MatrixSimulator::Private::finishCut(Client *c)
{
    if (c->cutPosted)
        return;
    if (c->socket && c->socket->state() == QAbstractSocket::ConnectedState
        && c->socket->bytesToWrite() > 0)
        return; // bytesWritten pumps again
    if (c->pty) {
        const qint64 waited = clock.elapsed() - c->cutStarted;
        if (waited < kCutMaxMs && pty->hasReader() && (waited < kCutMinMs || pty->unread() > 0)) {
            c->timer->start(kCutPollMs);
            return;
        }
    }
    c->cutPosted = true;
    const int id = c->id;
    // Posted: the client may be in the middle of being served.
    QMetaObject::invokeMethod(q, [this, id] { cut(id); }, Qt::QueuedConnection);
}

void MatrixSimulator::Private::cut(int id)
{
    Client *c = find(id);
    if (!c)
        return;
    const QString label = c->label;
    if (c->pty) {
        takeLineAway();
    } else {
        if (c->socket) {
            c->socket->disconnect(q);
            c->socket->abort();
        }
        removeClient(id);
    }
    emit q->connectionCut(label);
}

// The simulator takes the line away itself; it comes back after ptyBackAfter.
void MatrixSimulator::Private::takeLineAway()
{
    closeLine();
    if (ptyBackAfter > 0 && !ptyPath.isEmpty())
        ptyBackTimer->start(ptyBackAfter);
}

Client *MatrixSimulator::Private::find(int id) const
{
    for (const auto &c : clients) {
        if (c->id == id)
            return c.get();
    }
    return nullptr;
}

Client *MatrixSimulator::Private::addClient(const QString &label, bool isPty, QTcpSocket *socket)
{
    auto c = std::make_unique<Client>();
    c->id = nextClientId++;
    c->label = label;
    c->pty = isPty;
    c->socket = socket;
    c->timer = new QTimer(q);
    c->timer->setSingleShot(true);
    c->timer->setTimerType(Qt::PreciseTimer); // a delayed reply never leaves early
    c->inTimer = new QTimer(q);
    c->inTimer->setSingleShot(true);
    c->inTimer->setTimerType(Qt::PreciseTimer);
    Client *raw = c.get();
    QObject::connect(c->timer, &QTimer::timeout, q, [this, raw] { pump(raw); });
    QObject::connect(c->inTimer, &QTimer::timeout, q, [this, raw] { deliverInbound(raw); });
    clients.push_back(std::move(c));
    return raw;
}

void MatrixSimulator::Private::removeClient(int id)
{
    for (auto it = clients.begin(); it != clients.end(); ++it) {
        if ((*it)->id != id)
            continue;
        Client *c = it->get();
        delete c->timer;
        delete c->inTimer;
        if (c->socket) {
            c->socket->disconnect(q);
            c->socket->deleteLater();
        }
        if (c == ptyClient)
            ptyClient = nullptr;
        clients.erase(it);
        return;
    }
}

void MatrixSimulator::Private::acceptConnections()
{
    while (server && server->hasPendingConnections()) {
        QTcpSocket *s = server->nextPendingConnection();
        s->setParent(q); // outlives a server replaced by listenTcp()
        s->setSocketOption(QAbstractSocket::LowDelayOption, 1); // pieces stay pieces
        ++accepted;
        if (tcpClients() >= maxClients) {
            s->abort();
            s->deleteLater();
            const QString label = QStringLiteral("tcp#%1").arg(accepted);
            QMetaObject::invokeMethod(q, [this, label] { emit q->clientDropped(label); }, Qt::QueuedConnection);
            continue;
        }
        Client *c = addClient(QStringLiteral("tcp#%1").arg(accepted), false, s);
        const int id = c->id;
        QObject::connect(s, &QTcpSocket::readyRead, q, [this, s, c] { heard(c, s->readAll()); });
        QObject::connect(s, &QTcpSocket::bytesWritten, q, [this, c] { pump(c); });
        // Queued: the socket may report it is gone from inside our own processing.
        QObject::connect(s, &QTcpSocket::disconnected, q, [this, id] { removeClient(id); },
                         Qt::QueuedConnection);
        enqueueNoise(c, floodOnConnect, {});
        if (s->bytesAvailable() > 0)
            heard(c, s->readAll());
    }
}

void MatrixSimulator::Private::closeLine()
{
    if (ptyClient)
        removeClient(ptyClient->id);
    pty->close();
}

} // namespace sim
