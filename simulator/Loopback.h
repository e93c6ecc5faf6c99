#pragma once

#include <QHostAddress>
#include <QTcpServer>

namespace sim {

// A server on 127.0.0.1, the only address the simulator and the tap listen on (0 picks a free
// port); null when the port cannot be had.
inline QTcpServer *listenLoopback(QObject *owner, quint16 port)
{
    auto *server = new QTcpServer(owner);
    if (server->listen(QHostAddress(QHostAddress::LocalHost), port))
        return server;
    delete server;
    return nullptr;
}

} // namespace sim
