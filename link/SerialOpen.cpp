/*
 * Parses port names, runs the single fixed open sequence on an MSComm, and lends the main window's
 * port out by closing it and reopening it later.
 */
#include "link/SerialOpen.h"

#include "link/DeviceLink.h"
#include "link/MSComm.h"

#include <QtDebug>

namespace link {

const char *const SerialSettings = "9600,N,8,1  ";

int portNumberFromName(const QString &name)
{
    // mid(3) drops any three characters without checking for COM: "COM12x" gives 12, and "COM"
    // gives 0.
    const QString rest = name.trimmed().mid(3);
    int n = 0;
    for (const QChar c : rest) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            break;
        n = n * 10 + (c.unicode() - '0');
        // Checked after each digit, so a long run of digits cannot overflow int.
        if (n > 32767)
            return -1;
    }
    return n;
}

void openSerialSequence(MSComm *comm, int portNumber, const QByteArray &probe)
{
    try {
        comm->setPortOpen(false);
        comm->setCommPort(portNumber);
        comm->setSettings(QString::fromLatin1(SerialSettings));
        comm->setPortOpen(true);
        comm->setOutBufferCount(0);
        comm->setInBufferCount(0);
        comm->setRThreshold(1);
        comm->setSThreshold(0);
        comm->setInputMode(0);
        if (!probe.isEmpty())
            comm->setOutput(probe);
    } catch (...) {
        // Closed before rethrowing, so a port that failed partway through configuring is never
        // left open.
        comm->setPortOpen(false);
        throw;
    }
}

// m_comm is declared before m_wasOpen, so it is set before m_wasOpen reads its open state.
PortLoan::PortLoan(DeviceLink *link) : m_comm(link->MSComm1()), m_wasOpen(m_comm->PortOpen())
{
    if (m_wasOpen)
        m_comm->setPortOpen(false);
}

PortLoan::~PortLoan()
{
    try {
        giveBack();
    } catch (const SerialError &e) {
        qWarning().noquote() << "main serial port not reopened:" << e.what();
    }
}

void PortLoan::giveBack()
{
    if (m_given)
        return;
    // Set before reopening, so a reopen that throws here is not tried again by the destructor.
    m_given = true;
    // The component kept its number and settings: opening again is enough.
    if (m_wasOpen)
        m_comm->setPortOpen(true);
}

} // namespace link
