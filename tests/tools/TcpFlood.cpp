/*
 * Opens a loopback TCP listener on a port the system picks. After start(), it serves one
 * connection from a worker thread. The destructor shuts the listener down so a worker still
 * blocked in accept() returns, then joins it before closing the socket.
 */
#include "TcpFlood.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

TcpFlood::TcpFlood()
{
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof at;
    // Port 0 in at lets the system choose, and getsockname reads the chosen port back into at. Any
    // failed step leaves m_port at 0.
    if (m_listener >= 0 && ::bind(m_listener, reinterpret_cast<sockaddr *>(&at), sizeof at) == 0
        && ::listen(m_listener, 1) == 0 && ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&at), &length) == 0)
        m_port = ntohs(at.sin_port);
}

TcpFlood::~TcpFlood()
{
    ::shutdown(m_listener, SHUT_RDWR); // an accept still waiting returns
    if (m_worker.joinable())
        m_worker.join();
    ::close(m_listener);
}

void TcpFlood::start(const QByteArray &payload)
{
    m_worker = std::thread([this, payload] {
        const int peer = ::accept(m_listener, nullptr, nullptr);
        if (peer < 0)
            return;
        for (qsizetype done = 0; done < payload.size();) {
            // MSG_NOSIGNAL stops a peer that closed early from raising SIGPIPE. send may take only
            // part of the rest, so done advances by n until the payload is sent or a send fails.
            const ssize_t n = ::send(peer, payload.constData() + done, size_t(payload.size() - done), MSG_NOSIGNAL);
            if (n <= 0)
                break;
            done += n;
        }
        ::close(peer);
    });
}
