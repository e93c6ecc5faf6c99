#include "simulator/MatrixSimulator.h"

#include "simulator/CommandTokenizer.h"
#include "simulator/MatrixState.h"
#include "simulator/PtyLine.h"

#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <deque>
#include <memory>
#include <sys/socket.h>
#include <vector>

namespace sim {

namespace {

constexpr int kPieceGapMs = 8;          // between pieces of a chunked reply
constexpr int kReceivedLogLimit = 1 << 20;
constexpr int kCommandLogLimit = 100000;
constexpr qint64 kHighWater = 64 * 1024;  // a socket holding more waits until it drains
constexpr qint64 kNoisePiece = 16 * 1024; // line noise is made in pieces of this size
constexpr qint64 kPumpBudget = 256 * 1024; // bytes per client before the event loop runs again
constexpr int kCutPollMs = 5;           // a line being cut: how often to see if it was read
constexpr int kCutMinMs = 50;           // ... at the soonest (the line hands bytes on a little later)
constexpr int kCutMaxMs = 1000;         // ... and at the latest, should nobody read

struct Segment
{
    QByteArray data;      // ready to go
    qint64 noiseLeft = 0; // line noise still to be made after data
    QByteArray pattern;   // noise: repeated; empty: pseudo-random bytes
    qint64 patternAt = 0;
    quint32 noiseState = 0x9e3779b9u;
    qint64 due = 0;        // earliest time to send, on the simulator's clock
    bool piece = false;    // part of a chunked reply: the next segment waits a gap
    bool cutAfter = false; // the connection is dropped once this has gone out

    bool finished() const { return data.isEmpty() && noiseLeft == 0; }

    void makeNoise()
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
};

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
    QTimer *timer = nullptr;

    bool served() const { return !closing && !cut; }
};

struct ReplyPart
{
    QByteArray data;
    int laterMs = 0; // after the reply's own delay
};

} // namespace

struct MatrixSimulator::Private
{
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

    QByteArray received;
    QList<QByteArray> commands;
    QElapsedTimer clock;

    explicit Private(MatrixSimulator *owner) : q(owner) { clock.start(); }

    // --- state -------------------------------------------------------------------------

    // Runs a change made outside any client and tells every client when it changed something.
    template <typename F>
    void changeFromApi(F &&change)
    {
        const MatrixState before = state;
        change();
        if (state != before)
            changed(nullptr);
    }

    void changed(Client *origin)
    {
        for (auto &c : clients) {
            if (c.get() != origin && c->served())
                enqueue(c.get(), "update", 0);
        }
        emit q->stateChanged();
    }

    // --- sending -----------------------------------------------------------------------

    void enqueue(Client *c, const QByteArray &data, int delayMs, bool cutAfter = false)
    {
        if (data.isEmpty() || c->cut)
            return;
        const qint64 due = clock.elapsed() + qMax(0, delayMs);
        if (chunkSize > 0) {
            for (qsizetype at = 0; at < data.size(); at += chunkSize)
                c->outbox.push_back({data.mid(at, chunkSize), 0, {}, 0, 0, due, true, false});
        } else {
            c->outbox.push_back({data, 0, {}, 0, 0, due, false, false});
        }
        c->outbox.back().cutAfter = cutAfter;
        pump(c);
    }

    void enqueueNoise(Client *c, qint64 bytes, const QByteArray &pattern)
    {
        if (bytes <= 0 || !c->served())
            return;
        Segment s;
        s.noiseLeft = bytes;
        s.pattern = pattern;
        s.due = clock.elapsed();
        c->outbox.push_back(std::move(s));
        pump(c);
    }

    // Hands bytes of the segment to the client's transport; false when it must wait for the
    // transport to drain. Bytes for a connection that is gone, or for a line nobody has
    // open, are lost as on a wire.
    bool transmit(Client *c, Segment &s, qint64 &budget)
    {
        while (budget > 0) {
            if (s.data.isEmpty()) {
                if (s.noiseLeft == 0)
                    return true;
                s.makeNoise();
            }
            qint64 n = 0;
            if (c->pty) {
                n = pty->write(s.data);
                if (n < 0 || (n < s.data.size() && !pty->hasReader())) {
                    s.data.clear();
                    s.noiseLeft = 0;
                    return true;
                }
            } else if (c->socket && c->socket->state() == QAbstractSocket::ConnectedState) {
                if (c->socket->bytesToWrite() >= kHighWater)
                    return false; // bytesWritten pumps again
                n = c->socket->write(s.data);
                c->socket->flush();
                if (n < 0) {
                    s.data.clear();
                    s.noiseLeft = 0;
                    return true;
                }
            } else {
                s.data.clear();
                s.noiseLeft = 0;
                return true;
            }
            budget -= n;
            s.data.remove(0, n);
            if (!s.data.isEmpty())
                return false; // the pty is full: writable() pumps again
        }
        return s.finished();
    }

    // Sends what is due, in order; a segment never overtakes the one before it.
    void pump(Client *c)
    {
        if (c->pumping)
            return; // a flush inside reports bytes written: the outer pass goes on
        c->pumping = true;
        pumpOnce(c);
        c->pumping = false;
    }

    void pumpOnce(Client *c)
    {
        if (c->cut) {
            finishCut(c);
            return;
        }
        qint64 budget = kPumpBudget;
        while (!c->outbox.empty()) {
            const qint64 now = clock.elapsed();
            Segment &s = c->outbox.front();
            if (s.due > now)
                break;
            if (!transmit(c, s, budget)) {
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
                c->outbox.front().due = qMax(c->outbox.front().due, now + kPieceGapMs);
            if (budget <= 0 && !c->outbox.empty()) {
                c->timer->start(0);
                return;
            }
        }
        if (!c->outbox.empty())
            c->timer->start(int(qMax<qint64>(0, c->outbox.front().due - clock.elapsed())));
        else if (c->closing && c->socket)
            c->socket->disconnectFromHost(); // writes what is buffered, then closes
    }

    // --- replies -----------------------------------------------------------------------

    void reply(Client *c, const QByteArray &command, QList<ReplyPart> parts)
    {
        if (!c || silent || dropEcho.contains(command))
            return;
        const int delay = delayFor.value(command, replyDelay);
        if (resetMidReply > 0) {
            qint64 left = resetMidReply;
            qint64 total = 0;
            for (const ReplyPart &p : parts)
                total += p.data.size();
            if (total > left) {
                QList<ReplyPart> kept;
                for (ReplyPart p : parts) {
                    p.data.truncate(left);
                    left -= p.data.size();
                    kept << p;
                    if (left == 0)
                        break;
                }
                for (int i = 0; i < kept.size(); ++i)
                    enqueue(c, kept[i].data, delay + kept[i].laterMs, i == kept.size() - 1);
                return;
            }
        }
        for (const ReplyPart &p : parts)
            enqueue(c, p.data, delay + p.laterMs);
    }

    void replyEcho(Client *c, const QByteArray &command, const QByteArray &text)
    {
        reply(c, command, {{updateInReplies ? text + "update" : text, 0}});
    }

    void replyStatus(Client *c, const QByteArray &command)
    {
        QByteArray rest = junkLine;
        if (!rest.isEmpty() && !rest.endsWith('\r'))
            rest += '\r';
        rest += state.statusBody();
        if (updateInReplies)
            rest += "update";
        if (identFirst > 0)
            reply(c, command, {{"I", 0}, {rest, identFirst}});
        else
            reply(c, command, {{rest + 'I', 0}});
    }

    // What a command does and says; c is null for commands applied from the API.
    void respond(Client *c, const Token &t)
    {
        const QByteArray text = QByteArray::fromStdString(t.text);
        switch (t.kind) {
        case Token::Test:
            break;
        case Token::Identify:
            replyEcho(c, text, ident);
            break;
        case Token::Reset:
            state.reset();
            break;
        case Token::Status:
            replyStatus(c, text);
            break;
        case Token::Route:
            state.applyRoute(t.letter, t.first, t.second);
            replyEcho(c, text, t.letter + text.left(4));
            break;
        case Token::StorePreset:
            state.storePreset(t.first);
            replyEcho(c, text, "K" + text.left(2));
            break;
        case Token::RecallPreset:
            state.recallPreset(t.first);
            replyEcho(c, text, "P" + text.left(2));
            break;
        case Token::Function:
            if (t.first == 0 || t.first == 1)
                state.setFunction(t.letter, t.first == 1);
            break;
        }
    }

    // --- cutting a connection ----------------------------------------------------------

    void startCut(Client *c)
    {
        c->cut = true;
        c->outbox.clear();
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
    void finishCut(Client *c)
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

    void cut(int id)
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
    void takeLineAway()
    {
        closeLine();
        if (ptyBackAfter > 0 && !ptyPath.isEmpty())
            ptyBackTimer->start(ptyBackAfter);
    }

    // --- receiving ---------------------------------------------------------------------

    void logReceived(const QByteArray &data)
    {
        received += data;
        if (received.size() > kReceivedLogLimit)
            received.remove(0, received.size() - kReceivedLogLimit / 2);
    }

    void handleBytes(Client *c, const QByteArray &data)
    {
        logReceived(data);
        const std::vector<Token> tokens = c->tokenizer.feed(data.constData(), size_t(data.size()));
        const int id = c->id;
        for (const Token &t : tokens) {
            if (!c->served())
                break; // the connection is on its way out: the rest is not served
            handleCommand(c, t);
            if (!alive(id))
                return; // a slot of ours closed it (closeAll from a signal)
        }
    }

    Client *find(int id) const
    {
        for (const auto &c : clients) {
            if (c->id == id)
                return c.get();
        }
        return nullptr;
    }

    bool alive(int id) const { return find(id) != nullptr; }

    void handleCommand(Client *c, const Token &t)
    {
        const QByteArray text = QByteArray::fromStdString(t.text);
        ++c->commands;
        commands.append(text);
        if (commands.size() > kCommandLogLimit)
            commands.erase(commands.begin(), commands.begin() + kCommandLogLimit / 2);
        const int id = c->id;
        const QString label = c->label; // a slot may close the client under us
        emit q->commandReceived(text);
        if (!alive(id))
            return;
        emit q->commandFrom(label, text);
        if (!alive(id))
            return;

        if (c->pty && ptyGoneAfter > 0 && c->commands >= ptyGoneAfter) {
            startCut(c); // gone before the command is served
            return;
        }

        const MatrixState before = state;
        respond(c, t);
        if (state != before)
            changed(c);
        if (!alive(id))
            return;

        if (!c->pty && closeAfter > 0 && c->commands >= closeAfter && !c->cut) {
            c->closing = true;
            if (c->outbox.empty())
                pump(c);
        }
    }

    // --- clients -----------------------------------------------------------------------

    Client *addClient(const QString &label, bool isPty, QTcpSocket *socket)
    {
        auto c = std::make_unique<Client>();
        c->id = nextClientId++;
        c->label = label;
        c->pty = isPty;
        c->socket = socket;
        c->timer = new QTimer(q);
        c->timer->setSingleShot(true);
        c->timer->setTimerType(Qt::PreciseTimer); // a delayed reply never leaves early
        Client *raw = c.get();
        QObject::connect(c->timer, &QTimer::timeout, q, [this, raw] { pump(raw); });
        clients.push_back(std::move(c));
        return raw;
    }

    void removeClient(int id)
    {
        for (auto it = clients.begin(); it != clients.end(); ++it) {
            if ((*it)->id != id)
                continue;
            Client *c = it->get();
            delete c->timer;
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

    void acceptConnections()
    {
        while (server && server->hasPendingConnections()) {
            QTcpSocket *s = server->nextPendingConnection();
            s->setParent(q); // outlives a server replaced by listenTcp()
            s->setSocketOption(QAbstractSocket::LowDelayOption, 1); // pieces stay pieces
            ++accepted;
            Client *c = addClient(QStringLiteral("tcp#%1").arg(accepted), false, s);
            const int id = c->id;
            QObject::connect(s, &QTcpSocket::readyRead, q, [this, s, c] {
                handleBytes(c, s->readAll());
            });
            QObject::connect(s, &QTcpSocket::bytesWritten, q, [this, c] { pump(c); });
            // Queued: the socket may report it is gone from inside our own processing.
            QObject::connect(s, &QTcpSocket::disconnected, q, [this, id] { removeClient(id); },
                             Qt::QueuedConnection);
            enqueueNoise(c, floodOnConnect, {});
            if (s->bytesAvailable() > 0)
                handleBytes(c, s->readAll());
        }
    }

    void closeLine()
    {
        if (ptyClient)
            removeClient(ptyClient->id);
        pty->close();
    }
};

MatrixSimulator::MatrixSimulator(QObject *parent) : QObject(parent), d(new Private(this))
{
    d->updateTimer = new QTimer(this);
    connect(d->updateTimer, &QTimer::timeout, this, [this] {
        for (auto &c : d->clients) {
            if (c->served())
                d->enqueue(c.get(), "update", 0);
        }
    });
    d->pty = new PtyLine(this);
    connect(d->pty, &PtyLine::received, this, [this](const QByteArray &data) {
        if (d->ptyClient)
            d->handleBytes(d->ptyClient, data);
    });
    connect(d->pty, &PtyLine::writable, this, [this] {
        if (d->ptyClient)
            d->pump(d->ptyClient);
    });
    connect(d->pty, &PtyLine::readerArrived, this, [this] {
        if (d->ptyClient)
            d->enqueueNoise(d->ptyClient, d->floodOnConnect, {});
    });
    connect(d->pty, &PtyLine::readerLeft, this, [this] {
        if (d->ptyClient)
            d->pump(d->ptyClient); // what waited for a full line is lost now
    });
    d->ptyBackTimer = new QTimer(this);
    d->ptyBackTimer->setSingleShot(true);
    connect(d->ptyBackTimer, &QTimer::timeout, this, [this] {
        if (!d->pty->isOpen() && !openPty(d->ptyPath))
            qWarning("matrix-sim: cannot put the line back at %s", qPrintable(d->ptyPath));
    });
}

MatrixSimulator::~MatrixSimulator()
{
    closeAll();
    delete d;
}

// --- shape ---------------------------------------------------------------------------------

void MatrixSimulator::setSize(int inputs, int outputs) { d->state.setSize(inputs, outputs); }
int MatrixSimulator::inputs() const { return d->state.inputs(); }
int MatrixSimulator::outputs() const { return d->state.outputs(); }
void MatrixSimulator::setAudio(bool audio) { d->state.setAudio(audio); }
void MatrixSimulator::setVca(bool vca) { d->state.setVca(vca); }
bool MatrixSimulator::audio() const { return d->state.audio(); }
bool MatrixSimulator::vca() const { return d->state.vca(); }
void MatrixSimulator::setIdentification(const QByteArray &text) { d->ident = text; }
QByteArray MatrixSimulator::identification() const { return d->ident; }

// --- transports ----------------------------------------------------------------------------

bool MatrixSimulator::listenTcp(quint16 port)
{
    if (d->server) {
        d->server->close();
        delete d->server;
    }
    d->server = new QTcpServer(this);
    connect(d->server, &QTcpServer::newConnection, this, [this] { d->acceptConnections(); });
    if (!d->server->listen(QHostAddress(QHostAddress::LocalHost), port)) {
        delete d->server;
        d->server = nullptr;
        return false;
    }
    return true;
}

quint16 MatrixSimulator::tcpPort() const
{
    return d->server ? d->server->serverPort() : 0;
}

bool MatrixSimulator::openPty(const QString &linkPath)
{
    d->ptyBackTimer->stop();
    d->closeLine();
    if (!d->pty->open(linkPath))
        return false;
    d->ptyPath = linkPath;
    d->ptyClient = d->addClient(QStringLiteral("pty"), true, nullptr);
    return true;
}

void MatrixSimulator::closePty()
{
    d->ptyBackTimer->stop();
    d->closeLine();
}

QString MatrixSimulator::ptySlaveName() const { return d->pty->slaveName(); }
QString MatrixSimulator::ptyLinkPath() const { return d->pty->linkPath(); }

void MatrixSimulator::closeAll()
{
    if (d->server) {
        d->server->close();
        delete d->server;
        d->server = nullptr;
    }
    closePty();
    while (!d->clients.empty()) {
        Client *c = d->clients.back().get();
        if (c->socket) {
            c->socket->disconnect(this);
            c->socket->abort();
        }
        d->removeClient(c->id);
    }
}

int MatrixSimulator::clientCount() const
{
    int n = 0;
    for (const auto &c : d->clients) {
        if (!c->pty && c->socket && c->socket->state() == QAbstractSocket::ConnectedState)
            ++n;
    }
    return n;
}

int MatrixSimulator::connectionCount() const { return d->accepted; }

qint64 MatrixSimulator::bytesPending() const
{
    qint64 n = 0;
    for (const auto &c : d->clients) {
        for (const Segment &s : c->outbox)
            n += s.data.size() + s.noiseLeft;
        if (c->socket)
            n += c->socket->bytesToWrite();
    }
    return n;
}

// --- log -----------------------------------------------------------------------------------

QByteArray MatrixSimulator::received() const { return d->received; }
QList<QByteArray> MatrixSimulator::commands() const { return d->commands; }

void MatrixSimulator::clearLog()
{
    d->received.clear();
    d->commands.clear();
}

// --- state ---------------------------------------------------------------------------------

int MatrixSimulator::route(LayerIndex layer, int output) const
{
    return d->state.route(MatrixState::Layer(layer), output);
}

void MatrixSimulator::setRoute(LayerIndex layer, int output, int input)
{
    const char letters[3] = {'V', 'A', 'C'};
    if (layer < Video || layer > Composite)
        return;
    d->changeFromApi([&] { d->state.applyRoute(letters[layer], output, input); });
}

bool MatrixSimulator::presetStored(int preset) const { return d->state.presetStored(preset); }

void MatrixSimulator::setPresetStored(int preset, bool stored)
{
    d->changeFromApi([&] { d->state.setPresetStored(preset, stored); });
}

bool MatrixSimulator::powerSaving() const { return d->state.powerSaving(); }
bool MatrixSimulator::mute() const { return d->state.mute(); }
bool MatrixSimulator::freeze() const { return d->state.freeze(); }

void MatrixSimulator::setFlags(bool powerSaving, bool mute, bool freeze)
{
    d->changeFromApi([&] {
        d->state.setFunction('W', powerSaving);
        d->state.setFunction('O', mute);
        d->state.setFunction('Q', freeze);
    });
}

QByteArray MatrixSimulator::statusReply() const
{
    return d->state.statusBody() + 'I';
}

void MatrixSimulator::factoryReset()
{
    d->changeFromApi([&] { d->state.reset(); });
}

void MatrixSimulator::applyCommands(const QByteArray &text)
{
    CommandTokenizer tokenizer;
    const std::vector<Token> tokens = tokenizer.feed(text.constData(), size_t(text.size()));
    d->changeFromApi([&] {
        for (const Token &t : tokens)
            d->respond(nullptr, t);
    });
}

// --- faults --------------------------------------------------------------------------------

void MatrixSimulator::setSilent(bool silent) { d->silent = silent; }
void MatrixSimulator::setDropEcho(const QSet<QByteArray> &commands) { d->dropEcho = commands; }
void MatrixSimulator::setReplyDelay(int ms) { d->replyDelay = qMax(0, ms); }

void MatrixSimulator::setReplyDelayFor(const QByteArray &command, int ms)
{
    if (ms > 0)
        d->delayFor.insert(command, ms);
    else
        d->delayFor.remove(command);
}

void MatrixSimulator::setChunkSize(int bytes) { d->chunkSize = qMax(0, bytes); }
void MatrixSimulator::setJunkLine(const QByteArray &line) { d->junkLine = line; }
void MatrixSimulator::setIdentFirst(int laterMs) { d->identFirst = qMax(0, laterMs); }

void MatrixSimulator::setUpdateInterval(int ms)
{
    if (ms > 0)
        d->updateTimer->start(ms);
    else
        d->updateTimer->stop();
}

void MatrixSimulator::setCloseAfter(int commands) { d->closeAfter = qMax(0, commands); }
void MatrixSimulator::setUpdateInReplies(bool on) { d->updateInReplies = on; }
void MatrixSimulator::setResetMidReply(int afterBytes) { d->resetMidReply = qMax(0, afterBytes); }
void MatrixSimulator::setPtyGoneAfter(int commands) { d->ptyGoneAfter = qMax(0, commands); }
void MatrixSimulator::setPtyBackAfter(int ms) { d->ptyBackAfter = qMax(0, ms); }

void MatrixSimulator::sendToAll(const QByteArray &bytes)
{
    for (auto &c : d->clients) {
        if (c->served())
            d->enqueue(c.get(), bytes, 0);
    }
}

void MatrixSimulator::sendJunk(qint64 bytes, const QByteArray &pattern)
{
    for (auto &c : d->clients)
        d->enqueueNoise(c.get(), bytes, pattern);
}

void MatrixSimulator::setFloodOnConnect(qint64 bytes) { d->floodOnConnect = qMax<qint64>(0, bytes); }

} // namespace sim
