/*
 * Implements the simulator's public face by handing almost every call to the Private object d,
 * which holds the matrix state, the clients, the transports and the fault settings. The
 * constructor wires a repeating timer and the pty line's signals to d; each pty handler acts only
 * while d->ptyClient is set. Transports (a loopback TCP server and a pty line) add clients to d.
 * State setters run through d->changeFromApi, and fault setters only store clamped values for d to
 * read later. The destructor runs closeAll before deleting d, because closing works on d's server,
 * line and clients.
 */
#include "simulator/MatrixSimulator.h"

#include "simulator/SimulatorPrivate.h"

#include "simulator/Recording.h"

#include "simulator/Loopback.h"

namespace sim {

using wire::Client;
using wire::Segment;

MatrixSimulator::MatrixSimulator(QObject *parent) : QObject(parent), d(new Private(this))
{
    // Each tick queues the text "update" to every client whose served() holds. Nothing starts the
    // timer here, so it stays idle until setUpdateInterval is given a positive interval.
    d->updateTimer = new QTimer(this);
    connect(d->updateTimer, &QTimer::timeout, this, [this] {
        for (auto &c : d->clients) {
            if (c->served())
                d->enqueue(c.get(), "update", 0);
        }
    });
    d->pty = new PtyLine(this);
    // Bytes read from the pty master go to the line's client; with no pty client set they are
    // dropped.
    connect(d->pty, &PtyLine::received, this, [this](const QByteArray &data) {
        if (d->ptyClient)
            d->heard(d->ptyClient, data);
    });
    // The master drained after a write came up short, so the pty client's queue is pumped again.
    connect(d->pty, &PtyLine::writable, this, [this] {
        if (d->ptyClient)
            d->pump(d->ptyClient);
    });
    // Someone opened the slave while nobody else had it open, so the line gets floodOnConnect
    // bytes of noise with an empty pattern.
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
    // The line returns at the last path openPty succeeded with, unless it is open already. The
    // timer is single-shot, and both openPty and closePty stop it, so a manual reopen or close
    // cancels a pending return.
    connect(d->ptyBackTimer, &QTimer::timeout, this, [this] {
        if (!d->pty->isOpen() && !openPty(d->ptyPath))
            qWarning("matrix-sim: cannot put the line back at %s", qPrintable(d->ptyPath));
    });
}

MatrixSimulator::~MatrixSimulator()
{
    // This must come before deleting d: it closes the server and the line and removes the clients
    // through d.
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
    // A second call replaces the old server. If the new port cannot be had, d->server stays null
    // and tcpPort() reports 0.
    if (d->server) {
        d->server->close();
        delete d->server;
    }
    d->server = listenLoopback(this, port);
    if (!d->server)
        return false;
    connect(d->server, &QTcpServer::newConnection, this, [this] { d->acceptConnections(); });
    return true;
}

quint16 MatrixSimulator::tcpPort() const
{
    return d->server ? d->server->serverPort() : 0;
}

bool MatrixSimulator::openPty(const QString &linkPath)
{
    // A pending return is cancelled and the old line is closed before a new one opens. On failure
    // ptyPath keeps its previous value and no client is added.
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
    // Clients are removed from the back. Each socket is first disconnected from this object's
    // slots and aborted, so none of its signals reaches the simulator while its client goes away.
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
    // Counts only sockets connected right now: the pty client and sockets that are closing are
    // left out.
    for (const auto &c : d->clients) {
        if (!c->pty && c->socket && c->socket->state() == QAbstractSocket::ConnectedState)
            ++n;
    }
    return n;
}

int MatrixSimulator::connectionCount() const { return d->accepted; }

void MatrixSimulator::setReplay(std::shared_ptr<Replay> replay) { d->replay = std::move(replay); }

void MatrixSimulator::setBaud(int baud, int jitterMs) { d->line.set(baud, jitterMs); }
// Clamped to at least 1, so neither bound can be set to zero or below.
void MatrixSimulator::setMaxClients(int clients) { d->maxClients = qMax(1, clients); }
void MatrixSimulator::setOutboxLimit(qint64 bytes) { d->outboxLimit = qMax<qint64>(1, bytes); }

qint64 MatrixSimulator::bytesPending() const
{
    // Sums the unsent bytes: the data and the noise still to be made in each queued segment, plus
    // what each socket holds unwritten. For example, a 10-byte reply, a flood with 500 bytes left
    // and 30 bytes in a socket's buffer give 540.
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
    // The index matches LayerIndex: Video 0 gives 'V', Audio 1 gives 'A', Composite 2 gives 'C'. A
    // layer outside 0..2 returns before the array is read. On a matrix without series VCA, 'C'
    // routes Video and, with audio, Audio as well.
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
    // Mute only turns on when the matrix has audio, because setFunction requires it.
    d->changeFromApi([&] {
        d->state.setFunction('W', powerSaving);
        d->state.setFunction('O', mute);
        d->state.setFunction('Q', freeze);
    });
}

QByteArray MatrixSimulator::statusReply() const
{
    // statusBody leaves out the closing "I", so it is added here.
    return d->state.statusBody() + 'I';
}

void MatrixSimulator::factoryReset()
{
    d->changeFromApi([&] { d->state.reset(); });
}

void MatrixSimulator::applyCommands(const QByteArray &text)
{
    // The tokenizer is local, so a partial command at the end of text is dropped rather than
    // carried into a later call. Every token is answered with a null client inside a single
    // changeFromApi.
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
    // A delay of 0 or less removes the entry, and the command falls back to the common delay.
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

// Negative counts clamp to 0, as the neighbouring setters do.
void MatrixSimulator::setCloseAfter(int commands) { d->closeAfter = qMax(0, commands); }
void MatrixSimulator::setUpdateInReplies(bool on) { d->updateInReplies = on; }
void MatrixSimulator::setResetMidReply(int afterBytes) { d->resetMidReply = qMax(0, afterBytes); }
void MatrixSimulator::setPtyGoneAfter(int commands) { d->ptyGoneAfter = qMax(0, commands); }
void MatrixSimulator::setPtyBackAfter(int ms) { d->ptyBackAfter = qMax(0, ms); }

void MatrixSimulator::sendToAll(const QByteArray &bytes)
{
    // Only clients whose served() holds get these bytes, while sendJunk below queues its noise to
    // every client.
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
