#pragma once

// A loopback listener whose accept queue is full: one connection waits in it unaccepted, so a
// further connection attempt stays pending (the kernel drops its SYN and the client retries a
// second later) for as long as the queue is full. Kept apart from the link headers, whose
// namespace clashes with link(2) in <unistd.h>.
class StalledListener
{
public:
    StalledListener();
    ~StalledListener();
    StalledListener(const StalledListener &) = delete;
    StalledListener &operator=(const StalledListener &) = delete;

    bool isValid() const { return m_port > 0; }
    int port() const { return m_port; }
    // Accepts every connection waiting now, which makes room for new ones; returns how many.
    int acceptWaiting();

private:
    int m_listener = -1;
    int m_filler = -1;
    int m_port = 0;
    int m_accepted[16];
    int m_acceptedCount = 0;
};
