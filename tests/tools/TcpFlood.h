#pragma once

// A loopback listener whose one connection gets a payload from a thread of its own, as fast
// as the connection takes it, and is then closed. Kept apart from the link headers, whose
// namespace clashes with link(2) in <unistd.h>.

#include <QByteArray>
#include <QtGlobal>

#include <thread>

class TcpFlood
{
public:
    TcpFlood();
    ~TcpFlood();
    TcpFlood(const TcpFlood &) = delete;
    TcpFlood &operator=(const TcpFlood &) = delete;

    quint16 port() const { return m_port; } // 0 when it could not listen
    void start(const QByteArray &payload);

private:
    int m_listener = -1;
    quint16 m_port = 0;
    std::thread m_worker;
};
