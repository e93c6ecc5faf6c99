/*
 * Wraps a QTcpSocket so that its connect, disconnect, read and error signals reach users as queued
 * events tagged with a generation number. Close() or a new Open() bumps that number, which drops
 * anything still queued from the earlier connection. setActive does both jobs: it checks a numeric
 * address and port and then connects asynchronously, or it aborts the socket and raises
 * OnDisconnect at once. Errors pass through postError and deliverError, which throws SocketError
 * unless an OnError handler sets the code to 0. Sent and received bytes are recorded in a trail
 * labelled "address:port".
 */
#include "link/ClientSocket.h"

#include "link/Trail.h"

#include <QHostAddress>
#include <QMetaObject>
#include <QNetworkProxy>
#include <QTcpSocket>

namespace link {

ClientSocket::ClientSocket(QObject *parent) : QObject(parent), m_socket(new QTcpSocket(this))
{
    // Loopback and plain addresses only: no proxy is ever consulted.
    m_socket->setProxy(QNetworkProxy::NoProxy);
    updateTrailTransport();

    connect(m_socket, &QTcpSocket::connected, this, [this] {
        m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        // The generation is captured now. If Close() or Open() bumps it before the posted event
        // runs, OnConnect is dropped.
        const quint64 generation = m_generation;
        QMetaObject::invokeMethod(
            this,
            [this, generation] {
                if (generation == m_generation)
                    emit OnConnect();
            },
            Qt::QueuedConnection);
    });
    connect(m_socket, &QTcpSocket::disconnected, this, [this] {
        if (m_closing)
            return; // Close() reports it itself
        const quint64 generation = m_generation;
        QMetaObject::invokeMethod(
            this,
            [this, generation] {
                if (generation == m_generation)
                    emit OnDisconnect();
            },
            Qt::QueuedConnection);
    });
    connect(m_socket, &QTcpSocket::readyRead, this, [this] {
        // Bursts of readyRead become a single posted OnRead until that event runs.
        if (m_readPosted)
            return;
        m_readPosted = true;
        const quint64 generation = m_generation;
        QMetaObject::invokeMethod(
            this,
            [this, generation] {
                if (generation != m_generation)
                    return;
                // The flag is cleared before the emit, so data that arrives while a handler waits
                // posts another OnRead.
                m_readPosted = false;
                // A handler may already have drained the socket with ReceiveText, and then no
                // empty OnRead is raised.
                if (m_socket->bytesAvailable() > 0)
                    emit OnRead();
            },
            Qt::QueuedConnection);
    });
    connect(m_socket, &QTcpSocket::errorOccurred, this, &ClientSocket::onSocketError);
}

ClientSocket::~ClientSocket()
{
    // The handlers are detached first, so the signals that abort() emits do not reach an object
    // being destroyed.
    disconnect(m_socket, nullptr, this, nullptr);
    m_socket->abort();
}

void ClientSocket::setAddress(const QString &address)
{
    // Setting the same value while active is allowed. Only a change throws, and it throws before
    // m_address is touched.
    if (address != m_address)
        refuseChangeWhileActive();
    m_address = address;
    updateTrailTransport();
}

void ClientSocket::setPort(int port)
{
    if (port != m_port)
        refuseChangeWhileActive();
    m_port = port;
    updateTrailTransport();
}

void ClientSocket::refuseChangeWhileActive() const
{
    if (Active())
        throw SocketError("Can't change value while socket is active");
}

void ClientSocket::updateTrailTransport()
{
    m_trail.setTransport(QStringLiteral("%1:%2").arg(m_address).arg(m_port));
}

bool ClientSocket::Active() const
{
    // Host lookup, connecting, connected and closing all count as active.
    return m_socket->state() != QAbstractSocket::UnconnectedState;
}

bool ClientSocket::Connected() const
{
    return m_socket->state() == QAbstractSocket::ConnectedState;
}

void ClientSocket::setActive(bool active)
{
    if (!active) {
        // Nothing of the connection being closed is reported after this point.
        ++m_generation;
        m_readPosted = false;
        if (m_socket->state() == QAbstractSocket::UnconnectedState)
            return;
        // The state is read before abort(), which returns the socket to UnconnectedState.
        const bool wasConnected = m_socket->state() == QAbstractSocket::ConnectedState;
        m_closing = true;
        m_socket->abort();
        m_closing = false;
        // QTcpSocket emits disconnected() inside abort() only in some states; the link
        // relies on OnDisconnect having run when Close() returns, so it is raised here.
        if (wasConnected)
            emit OnDisconnect();
        return;
    }

    // A second Open while connecting or connected does nothing and keeps the current generation.
    if (Active())
        return;
    // Events still queued from the previous connection will now be dropped.
    ++m_generation;
    m_readPosted = false;
    // The address is used as given: a numeric address, never a name to look up.
    QHostAddress address;
    const QString text = m_address.trimmed();
    // Only IPv4 or IPv6 literals pass. A name such as "localhost" posts error 10049 and no connect
    // is attempted.
    if (text.isEmpty() || !address.setAddress(text)) {
        postError(ErrorAddressNotAvailable,
                  text.isEmpty() ? QStringLiteral("no address given")
                                 : QStringLiteral("\"%1\" is not a numeric address").arg(text));
        return;
    }
    if (m_port < 1 || m_port > 65535) {
        postError(ErrorAddressNotAvailable, QStringLiteral("port %1 is out of range").arg(m_port));
        return;
    }
    m_socket->connectToHost(address, static_cast<quint16>(m_port));
}

void ClientSocket::SendText(const QByteArray &text)
{
    // Nothing is written or traced while the socket is not connected.
    if (!Connected() || text.isEmpty())
        return;
    m_trail.traffic(trail::Direction::Sent, text); // first: once the bytes are out, the console only waits
    m_socket->write(text);
    m_socket->flush(); // to the kernel now, not on the next event loop pass
}

QByteArray ClientSocket::ReceiveText()
{
    // readAll empties the socket's buffer, so a second call returns only newer bytes.
    const QByteArray bytes = m_socket->readAll();
    m_trail.traffic(trail::Direction::Received, bytes);
    return bytes;
}

int ClientSocket::errorCodeFor(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError: return ErrorConnectionRefused;
    case QAbstractSocket::RemoteHostClosedError: return ErrorConnectionReset;
    case QAbstractSocket::HostNotFoundError: return ErrorHostNotFound;
    case QAbstractSocket::SocketAccessError: return ErrorAccess;
    case QAbstractSocket::SocketResourceError: return ErrorNoBuffers;
    case QAbstractSocket::SocketTimeoutError: return ErrorTimedOut;
    case QAbstractSocket::NetworkError: return ErrorNetworkUnreachable;
    case QAbstractSocket::AddressInUseError: return ErrorAddressInUse;
    case QAbstractSocket::SocketAddressNotAvailableError: return ErrorAddressNotAvailable;
    // Any other Qt error, for example a proxy error, maps to 10000.
    default: return ErrorOther;
    }
}

void ClientSocket::onSocketError(QAbstractSocket::SocketError error)
{
    if (error == QAbstractSocket::RemoteHostClosedError)
        return; // the peer closed: reported as OnDisconnect
    postError(errorCodeFor(error), m_socket->errorString());
}

void ClientSocket::postError(int code, const QString &why)
{
    // The current generation is captured, so an error from a connection closed before delivery is
    // dropped.
    const quint64 generation = m_generation;
    QMetaObject::invokeMethod(
        this,
        [this, generation, code, why] {
            if (generation == m_generation)
                deliverError(code, why);
        },
        Qt::QueuedConnection);
}

void ClientSocket::deliverError(int code, const QString &why)
{
    // A modifiable copy is used because handlers receive it by reference and may set it to 0.
    int errorCode = code;
    emit OnError(errorCode);
    if (errorCode != 0) {
        // Raised from the notification's own event, so the application's dispatch shows it.
        throw SocketError(QStringLiteral("Socket error %1 (%2:%3): %4")
                              .arg(errorCode)
                              .arg(m_address)
                              .arg(m_port)
                              .arg(why)
                              .toStdString());
    }
}

} // namespace link
