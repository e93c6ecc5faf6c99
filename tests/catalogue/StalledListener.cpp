/*
 * Sets up a loopback TCP listener with a backlog of zero, then fills its accept queue with one
 * blocking connect from a second socket, so that later connection attempts stay pending. The
 * constructor stores the port only once every step has succeeded, and that port is what isValid
 * checks. acceptWaiting drains the nonblocking listener and keeps up to 16 accepted descriptors
 * for the destructor to close.
 */
#include "StalledListener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

StalledListener::StalledListener()
{
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_listener < 0)
        return;
    // Port 0 lets the kernel choose one; getsockname then writes the chosen port back into
    // address, which the filler connects to.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // A backlog of 0 leaves room for exactly one waiting connection.
    if (::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::listen(m_listener, 0) != 0
        || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return;
    m_filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_filler < 0 || ::connect(m_filler, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
        return;
    m_port = ntohs(address.sin_port);
}

StalledListener::~StalledListener()
{
    for (int i = 0; i < m_acceptedCount; ++i)
        ::close(m_accepted[i]);
    if (m_filler >= 0)
        ::close(m_filler);
    if (m_listener >= 0)
        ::close(m_listener);
}

int StalledListener::acceptWaiting()
{
    int count = 0;
    for (;;) {
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        // The listener is nonblocking, so accept4 fails as soon as the queue is empty, which ends
        // the loop.
        if (fd < 0)
            return count;
        ++count;
        // Connections past the array's 16 slots are still counted but closed at once.
        if (m_acceptedCount < int(sizeof m_accepted / sizeof m_accepted[0]))
            m_accepted[m_acceptedCount++] = fd;
        else
            ::close(fd);
    }
}
