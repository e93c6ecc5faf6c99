/*
 * Passes bytes unchanged between console clients and one matrix, in both directions. The console
 * clients are TCP connections accepted on loopback, plus the pty line; the matrix is a serial
 * device or a TCP address. Private holds each client under an id that is never reused. Every
 * socket and timer callback looks the client up again by that id, so signals from a removed client
 * do nothing. Console bytes go from fromConsole to the serial line or to the client's own matrix
 * socket. Matrix bytes go from fromMatrix through toConsole to the console socket, or into the pty
 * buffer that drainPty empties. Failures are reported through tell and retried by single-shot
 * timers every RetryMs. Because addClient opens the matrix connection only for a TCP matrix, the
 * matrix has to be set before listenTcp or openPty.
 */
#include "simulator/Tap.h"

#include "simulator/Loopback.h"
#include "simulator/MatrixSimulator.h"
#include "simulator/PtyLine.h"

#include <QHostAddress>
#include <QPointer>
#include <QSerialPort>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>
#include <vector>

namespace sim {

using core::traffic::Direction;

namespace {

// What the console has not taken yet, past which it is thrown away (or its connection
// closed), as the simulator bounds what a client leaves unread.
constexpr qint64 kUnreadLimit = MatrixSimulator::DefaultOutboxLimit;

} // namespace

struct Tap::Private
{
    // One console connection, or the pty line; with a TCP matrix, its own matrix connection.
    struct Client
    {
        // Taken from nextId and never reused. Lambdas capture this id instead of the Client
        // pointer.
        int id = 0;
        QString label;
        bool pty = false;
        // A QPointer, so it reads null once the socket object is destroyed. It is null for the pty
        // client.
        QPointer<QTcpSocket> console;
        // Replaced on each connectMatrix call. Handlers compare it with their own socket to ignore
        // signals from an older one.
        QTcpSocket *matrix = nullptr;
        bool matrixUp = false;
        QByteArray waiting; // from the console while its matrix connection comes up
        // Single-shot, one per client, and deleted by removeClient. While it runs, the client has
        // no matrix socket.
        QTimer *retry = nullptr;
        QString told;       // the last report, so that a link that stays down is told once
    };

    Tap *q;
    QString device;
    QString host;
    quint16 port = 0;

    QTcpServer *server = nullptr;
    // Counts every TCP connection ever accepted and is never decremented, so the "tcp#n" labels
    // are never reused.
    int accepted = 0;
    int nextId = 1;
    PtyLine *pty = nullptr;
    // The pty's single outgoing buffer, shared by every pty client.
    QByteArray toPty; // what the pty line did not take yet
    std::vector<std::unique_ptr<Client>> clients;

    QSerialPort *serial = nullptr;
    QTimer *serialRetry = nullptr;
    QString serialTold;
    QString lastSpeaker; // with a serial matrix: the connection whose name its traffic takes

    explicit Private(Tap *owner) : q(owner) {}

    QString matrixName() const { return device.isEmpty() ? QStringLiteral("%1:%2").arg(host).arg(port) : device; }

    // Emits report only when text differs from the last text stored in this slot. A link that
    // fails with the same error at every retry is therefore reported once. Each client has its own
    // slot, and the serial line has serialTold.
    void tell(QString &told, const QString &text)
    {
        if (text == told)
            return;
        told = text;
        emit q->report(text);
    }

    Client *find(int id) const
    {
        for (const auto &c : clients) {
            if (c->id == id)
                return c.get();
        }
        return nullptr;
    }

    // With a TCP matrix, the new client starts its own matrix connection at once. With a serial
    // matrix it has no matrix socket and relies on the shared line.
    Client *addClient(const QString &label, bool isPty, QTcpSocket *console)
    {
        auto c = std::make_unique<Client>();
        c->id = nextId++;
        c->label = label;
        c->pty = isPty;
        c->console = console;
        c->retry = new QTimer(q);
        c->retry->setSingleShot(true);
        const int id = c->id;
        QObject::connect(c->retry, &QTimer::timeout, q, [this, id] {
            if (Client *again = find(id))
                connectMatrix(again);
        });
        clients.push_back(std::move(c));
        Client *raw = clients.back().get();
        if (device.isEmpty())
            connectMatrix(raw);
        return raw;
    }

    // Disconnecting the console from q first means no queued or pending signal of that socket
    // reaches a lambda again. deleteLater is used because this may run inside one of that socket's
    // own signals. An unknown id does nothing.
    void removeClient(int id)
    {
        for (auto it = clients.begin(); it != clients.end(); ++it) {
            if ((*it)->id != id)
                continue;
            Client *c = it->get();
            delete c->retry;
            dropMatrix(c);
            if (c->console) {
                c->console->disconnect(q);
                c->console->deleteLater();
            }
            clients.erase(it);
            return;
        }
    }

    // --- the matrix over TCP: a connection for each console client -------------------------

    void connectMatrix(Client *c)
    {
        // Dropping the old socket first means a client never holds two matrix connections.
        dropMatrix(c);
        auto *s = new QTcpSocket(q);
        c->matrix = s;
        const int id = c->id;
        QObject::connect(s, &QTcpSocket::connected, q, [this, id, s] {
            Client *c = find(id);
            if (!c || c->matrix != s)
                return;
            // Disables Nagle's algorithm, so short commands are sent at once rather than held back
            // to be coalesced.
            s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            c->matrixUp = true;
            tell(c->told, QStringLiteral("matrix %1 connected for %2").arg(matrixName(), c->label));
            // Console bytes that arrived while the connection was coming up go out first, in one
            // write.
            if (!c->waiting.isEmpty()) {
                s->write(c->waiting);
                s->flush();
                c->waiting.clear();
            }
        });
        QObject::connect(s, &QTcpSocket::readyRead, q, [this, id, s] {
            Client *c = find(id);
            if (c && c->matrix == s)
                fromMatrix(c, s->readAll());
        });
        // Queued: the socket may report it is gone from inside our own writes.
        QObject::connect(s, &QTcpSocket::disconnected, q, [this, id, s] { matrixLost(id, s, QStringLiteral("closed by the matrix")); },
                         Qt::QueuedConnection);
        QObject::connect(s, &QTcpSocket::errorOccurred, q, [this, id, s](QAbstractSocket::SocketError error) {
            // A close by the remote host is left to the disconnected handler and its own text. In
            // any case, only the first report to reach matrixLost for a socket acts, since it
            // drops the socket.
            if (error != QAbstractSocket::RemoteHostClosedError)
                matrixLost(id, s, s->errorString());
        }, Qt::QueuedConnection);
        s->connectToHost(host, port);
    }

    void dropMatrix(Client *c)
    {
        if (!c->matrix)
            return;
        c->matrix->disconnect(q);
        c->matrix->abort();
        c->matrix->deleteLater();
        c->matrix = nullptr;
        c->matrixUp = false;
    }

    void matrixLost(int id, QTcpSocket *s, const QString &why)
    {
        Client *c = find(id);
        if (!c || c->matrix != s)
            return; // an old connection, or one closed on purpose
        // What the matrix said last is still passed on.
        if (s->bytesAvailable() > 0)
            fromMatrix(c, s->readAll());
        // Passing on the last bytes can remove the client (a console that reads nothing), so the
        // id is looked up again.
        if (!find(id))
            return;
        const bool wasUp = c->matrixUp;
        dropMatrix(c);
        // Bytes held while the connection came up are thrown away and reported, not kept for the
        // next attempt.
        if (!c->waiting.isEmpty()) {
            tell(c->told, QStringLiteral("%1 bytes from %2 not passed: the matrix %3 is not connected")
                              .arg(c->waiting.size()).arg(c->label, matrixName()));
            c->waiting.clear();
        }
        tell(c->told, QStringLiteral("matrix %1 %2 for %3: %4; trying again every %5 ms")
                          .arg(matrixName(), wasUp ? QStringLiteral("dropped") : QStringLiteral("not reached"), c->label, why)
                          .arg(RetryMs));
        c->retry->start(RetryMs);
    }

    // --- the matrix on a serial device: one line for every console client -----------------

    void openSerial()
    {
        // The port object and its handlers are created once, and each retry reopens the same
        // object.
        if (!serial) {
            serial = new QSerialPort(q);
            QObject::connect(serial, &QSerialPort::readyRead, q, [this] {
                const QByteArray bytes = serial->readAll();
                Client *c = nullptr;
                // Takes the client whose label equals lastSpeaker, or else the first client; c
                // stays null when there are no clients. Labels are unique, so at most one client
                // matches.
                for (const auto &each : clients) {
                    if (each->label == lastSpeaker || !c)
                        c = each.get();
                }
                fromMatrix(c, bytes);
            });
            QObject::connect(serial, &QSerialPort::errorOccurred, q, [this](QSerialPort::SerialPortError error) {
                // No error, a timeout, or an error on a port that is already closed (a failed open
                // is handled below) is ignored. The report is queued so the port is closed outside
                // its own signal.
                if (error == QSerialPort::NoError || error == QSerialPort::TimeoutError || !serial->isOpen())
                    return;
                const QString why = serial->errorString();
                QMetaObject::invokeMethod(q, [this, why] { serialLost(why); }, Qt::QueuedConnection);
            });
        }
        serial->setPortName(device);
        // Any failing step closes the port again and starts the retry timer. A later step is not
        // tried once an earlier one fails.
        if (!serial->open(QIODevice::ReadWrite) || !serial->setBaudRate(9600) || !serial->setDataBits(QSerialPort::Data8)
            || !serial->setParity(QSerialPort::NoParity) || !serial->setStopBits(QSerialPort::OneStop)
            || !serial->setFlowControl(QSerialPort::NoFlowControl)) {
            const QString why = serial->errorString();
            serial->close();
            tell(serialTold, QStringLiteral("matrix %1 not opened: %2; trying again every %3 ms").arg(device, why).arg(RetryMs));
            serialRetry->start(RetryMs);
            return;
        }
        tell(serialTold, QStringLiteral("matrix %1 open at 9600 8N1").arg(device));
    }

    void serialLost(const QString &why)
    {
        // Several errors queued before the close produce one report, because after the first one
        // the port is already closed.
        if (!serial->isOpen())
            return;
        serial->close();
        serial->clearError();
        tell(serialTold, QStringLiteral("matrix %1 dropped: %2; trying again every %3 ms").arg(device, why).arg(RetryMs));
        serialRetry->start(RetryMs);
    }

    // --- passing bytes ------------------------------------------------------------------------

    void fromConsole(Client *c, const QByteArray &bytes)
    {
        if (bytes.isEmpty())
            return;
        const int id = c->id;
        emit q->traffic(c->label, Direction::Sent, bytes);
        // A traffic slot may have removed the client.
        if (!find(id))
            return;
        if (!device.isEmpty()) {
            // lastSpeaker is set even when the line is closed. Each refused piece is reported
            // directly, not through tell, so every one is told.
            lastSpeaker = c->label;
            if (serial && serial->isOpen()) {
                serial->write(bytes);
                serial->flush();
            } else {
                emit q->report(QStringLiteral("%1 bytes from %2 not passed: the matrix %3 is not open")
                                   .arg(bytes.size()).arg(c->label, device));
            }
            return;
        }
        // There are three cases: the link is up and the bytes are written; a socket exists but is
        // still connecting and the bytes wait; or no socket exists between retries and the bytes
        // are reported and dropped.
        if (c->matrixUp) {
            c->matrix->write(bytes);
            c->matrix->flush();
        } else if (c->matrix) {
            c->waiting += bytes; // it is connecting: passed once it is up
        } else {
            emit q->report(QStringLiteral("%1 bytes from %2 not passed: the matrix %3 is not connected")
                               .arg(bytes.size()).arg(c->label, matrixName()));
        }
    }

    void fromMatrix(Client *speaker, const QByteArray &bytes)
    {
        if (bytes.isEmpty())
            return;
        // The speaker is null for serial bytes that arrive with no client, and their traffic is
        // then told under an empty name.
        const int id = speaker ? speaker->id : 0;
        emit q->traffic(speaker ? speaker->label : QString(), Direction::Received, bytes);
        speaker = speaker ? find(id) : nullptr; // a slot may have closed it
        if (!device.isEmpty()) {
            // The ids are copied first because toConsole can remove a client, which would erase
            // from clients during the loop.
            std::vector<int> ids;
            for (const auto &c : clients)
                ids.push_back(c->id);
            for (int id : ids) {
                if (Client *c = find(id))
                    toConsole(c, bytes);
            }
        } else if (speaker) {
            toConsole(speaker, bytes);
        }
    }

    void toConsole(Client *c, const QByteArray &bytes)
    {
        if (c->pty) {
            toPty += bytes;
            drainPty();
            return;
        }
        // A TCP console that is not connected drops the bytes without a report.
        if (!c->console || c->console->state() != QAbstractSocket::ConnectedState)
            return;
        // Past the limit of bytes it has not taken yet, the console is removed, and this piece is
        // not written.
        if (c->console->bytesToWrite() > kUnreadLimit) {
            emit q->report(QStringLiteral("%1 reads nothing: its connection is closed").arg(c->label));
            removeClient(c->id);
            return;
        }
        c->console->write(bytes);
        c->console->flush();
    }

    void drainPty()
    {
        if (toPty.isEmpty() || !pty->isOpen())
            return;
        const qint64 n = pty->write(toPty);
        // A failed write, or a short write with nobody reading the line, discards everything
        // buffered.
        if (n < 0 || (n < toPty.size() && !pty->hasReader())) {
            toPty.clear(); // nobody has the line open: lost, as on a wire
            return;
        }
        toPty.remove(0, n);
        // The limit is checked after the write, so only what the line would not take counts.
        if (toPty.size() > kUnreadLimit) {
            emit q->report(QStringLiteral("the console reads nothing from the pty: %1 bytes thrown away").arg(toPty.size()));
            toPty.clear();
        }
    }

    void acceptConnections()
    {
        // Takes every pending connection, since one newConnection signal may stand for several.
        while (server && server->hasPendingConnections()) {
            QTcpSocket *s = server->nextPendingConnection();
            s->setParent(q);
            s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            ++accepted;
            Client *c = addClient(QStringLiteral("tcp#%1").arg(accepted), false, s);
            const int id = c->id;
            QObject::connect(s, &QTcpSocket::readyRead, q, [this, id, s] {
                if (Client *c = find(id))
                    fromConsole(c, s->readAll());
            });
            QObject::connect(s, &QTcpSocket::disconnected, q, [this, id] { removeClient(id); }, Qt::QueuedConnection);
            // Bytes that arrived before readyRead was connected would otherwise wait for more data
            // before being read.
            if (s->bytesAvailable() > 0)
                fromConsole(c, s->readAll());
        }
    }
};

Tap::Tap(QObject *parent) : QObject(parent), d(new Private(this))
{
    d->pty = new PtyLine(this);
    // Pty bytes go to the first pty client in the list. If there is none, they are dropped.
    connect(d->pty, &PtyLine::received, this, [this](const QByteArray &bytes) {
        for (const auto &c : d->clients) {
            if (c->pty) {
                d->fromConsole(c.get(), bytes);
                return;
            }
        }
    });
    // Both signals retry the drain. Once the reader has left, a short write makes drainPty discard
    // the buffer.
    connect(d->pty, &PtyLine::writable, this, [this] { d->drainPty(); });
    connect(d->pty, &PtyLine::readerLeft, this, [this] { d->drainPty(); });
    d->serialRetry = new QTimer(this);
    d->serialRetry->setSingleShot(true);
    connect(d->serialRetry, &QTimer::timeout, this, [this] { d->openSerial(); });
}

Tap::~Tap()
{
    // closeAll must run while d still exists, since it removes the clients through d.
    closeAll();
    delete d;
}

void Tap::setMatrixDevice(const QString &path)
{
    d->device = path;
    d->host.clear();
    // Opens the port at once, and a failure starts the retries. Clients that already exist keep
    // whatever matrix socket they have.
    d->openSerial();
}

void Tap::setMatrixAddress(const QString &host, quint16 port)
{
    // No connection is made here. Clients added afterwards get their own connection from
    // addClient.
    d->device.clear();
    d->host = host;
    d->port = port;
}

QString Tap::matrixName() const { return d->matrixName(); }

QString Tap::trailLine(const QString &client, core::traffic::Direction direction, const QByteArray &bytes) const
{
    // The bytes are turned into their shown form before being put into the trail line, with the
    // fixed "sarvelon.tap: " prefix.
    const std::string shown = core::traffic::shown(std::string_view(bytes.constData(), size_t(bytes.size())));
    return QStringLiteral("sarvelon.tap: ")
        + QString::fromStdString(core::traffic::line(client.toStdString(), matrixName().toStdString(), direction, shown));
}

bool Tap::matrixUp() const
{
    // With a serial device this reflects only the port. Over TCP, one connected client is enough
    // to count as up.
    if (!d->device.isEmpty())
        return d->serial && d->serial->isOpen();
    for (const auto &c : d->clients) {
        if (c->matrixUp)
            return true;
    }
    return false;
}

bool Tap::listenTcp(quint16 port)
{
    // Any earlier server is deleted first. A failed listen leaves no server, so tcpPort then reads
    // 0.
    delete d->server;
    d->server = listenLoopback(this, port);
    if (!d->server)
        return false;
    connect(d->server, &QTcpServer::newConnection, this, [this] { d->acceptConnections(); });
    return true;
}

quint16 Tap::tcpPort() const { return d->server ? d->server->serverPort() : 0; }

bool Tap::openPty(const QString &linkPath)
{
    if (!d->pty->open(linkPath))
        return false;
    // The pty client is added only after the line opened. With a TCP matrix, this also starts its
    // matrix connection.
    d->addClient(QStringLiteral("pty"), true, nullptr);
    return true;
}

QString Tap::ptySlaveName() const { return d->pty->slaveName(); }
QString Tap::ptyLinkPath() const { return d->pty->linkPath(); }

void Tap::closeAll()
{
    // The server goes first so that no new client arrives while the others are removed.
    delete d->server;
    d->server = nullptr;
    while (!d->clients.empty())
        d->removeClient(d->clients.back()->id);
    d->pty->close();
    d->serialRetry->stop();
    if (d->serial)
        d->serial->close();
}

} // namespace sim
