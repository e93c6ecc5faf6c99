#pragma once

#include <QByteArray>
#include <QString>

namespace link {

class DeviceLink;
class MSComm;

// The serial settings every port of the console uses: 9600 baud, no parity, 8 data bits,
// 1 stop bit, written with its two trailing blanks.
extern const char *const SerialSettings; // "9600,N,8,1  "

// "COM3" -> 3: blanks trimmed, the first three characters dropped, leading decimal digits
// read; no digits give 0. Numbers past the 16-bit port range give -1 (no such port).
int portNumberFromName(const QString &name);

// The one open sequence of a serial port: closes it if open (so a new number takes effect),
// sets the port number and the settings, opens it, empties both buffers, receive events
// from one character, no transmit events, text input, then writes the probe (none when
// empty). Throws SerialError when any step fails; the port is left closed then.
void openSerialSequence(MSComm *comm, int portNumber, const QByteArray &probe);

// Borrows the main window's serial port: closed from construction until giveBack(), then
// opened again with the settings it had, when it was open at the start. Without an explicit
// giveBack() the destructor gives it back and ignores a failure.
class PortLoan
{
public:
    explicit PortLoan(DeviceLink *link);
    ~PortLoan();
    PortLoan(const PortLoan &) = delete;
    PortLoan &operator=(const PortLoan &) = delete;

    bool wasOpen() const { return m_wasOpen; }
    // Reopens the port when it was open; throws SerialError when that fails. Once only.
    void giveBack();

private:
    MSComm *m_comm;
    bool m_wasOpen;
    bool m_given = false;
};

} // namespace link
