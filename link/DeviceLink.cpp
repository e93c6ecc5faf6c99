/*
 * Connects the console to the loaded matrix over serial (MSComm) or TCP (ClientSocket), chosen by
 * the mode string given to setConnection. Bytes from either transport are appended to the shared
 * ReceiveBuffer by received(), which wakes pending waits. WaitForReply and WaitForOnline poll
 * through waitUntil, on the buffer and on status panel 3 respectively. A TCP send reconnects each
 * time through EnsureTcpConnected: close, set address and port, open, and wait for the Online text
 * that ClientSocket1Connect writes. Device "update" notices go through updateCheck and
 * serveUpdate, which call the host's refresh at most once per MinUpdateInterval.
 */
#include "link/DeviceLink.h"

#include "core/PlatformError.h"
#include "link/ClientSocket.h"
#include "link/MSComm.h"
#include "link/ReceiveAppend.h"
#include "link/SerialOpen.h"
#include "link/Wait.h"

#include <QTimer>

#include <string>

namespace link {

// setConnection compares these strings with the stored connection type, so they must match it
// exactly.
const char *const DeviceLink::Serial = "串口";
const char *const DeviceLink::Network = "网口";
const char *const DeviceLink::Offline = "离线模式";

namespace {

QString linkOkText() { return DeviceLink::tr("矩阵连接正常!"); }
QString linkFailedText() { return DeviceLink::tr("矩阵连接失败!"); }

} // namespace

// The online state keeps its English word in either language: the connect wait looks for it.
QString DeviceLink::onlineText() { return tr("联机状态:Online"); }
QString DeviceLink::offlineText() { return tr("联机状态:Offline"); }

DeviceLink::DeviceLink(LinkHost *host, QObject *parent)
    : QObject(parent)
    , m_host(host)
    , m_comm(new MSComm(this))
    , m_socket(new ClientSocket(this))
    , m_updateTimer(new QTimer(this))
{
    // Single-shot: each held-back update starts the timer explicitly, and it never repeats on its
    // own.
    m_updateTimer->setSingleShot(true);
    connect(m_updateTimer, &QTimer::timeout, this, &DeviceLink::serveUpdate);
    // The main window's serial control is laid out with a receive threshold of 1.
    m_comm->setRThreshold(1);
    connect(m_comm, &MSComm::OnComm, this, &DeviceLink::MSComm1Comm);
    connect(m_socket, &ClientSocket::OnRead, this, &DeviceLink::ClientSocket1Read);
    connect(m_socket, &ClientSocket::OnConnect, this, &DeviceLink::ClientSocket1Connect);
    connect(m_socket, &ClientSocket::OnDisconnect, this, &DeviceLink::ClientSocket1Disconnect);
    connect(m_socket, &ClientSocket::OnError, this, &DeviceLink::ClientSocket1Error);
}

DeviceLink::~DeviceLink()
{
    // The host may already be half torn down: close without telling it.
    m_updateTimer->stop();
    // The handlers are detached before Close(), whose synchronous OnDisconnect would otherwise
    // write to the host's panels.
    disconnect(m_comm, nullptr, this, nullptr);
    disconnect(m_socket, nullptr, this, nullptr);
    m_socket->Close();
    m_comm->setPortOpen(false);
}

void DeviceLink::setAppDirectory(const QString &dir)
{
    m_comm->setAppDirectory(dir);
}

void DeviceLink::setTrailLabel(const QString &matrixName)
{
    m_comm->setTrailLabel(matrixName);
    m_socket->setTrailLabel(matrixName);
}

void DeviceLink::setConnection(const QString &comType, const QString &ip, int port)
{
    m_mode = comType;
    // An unknown type gives Mode::Other, for which send, sendSequence and open return NotSent.
    m_kind = comType == QString::fromUtf8(Serial)    ? Mode::Serial
             : comType == QString::fromUtf8(Network) ? Mode::Network
             : comType == QString::fromUtf8(Offline) ? Mode::Offline
                                                     : Mode::Other;
    m_ip = ip;
    m_port = port;
}

bool DeviceLink::isSerial() const { return m_kind == Mode::Serial; }
bool DeviceLink::isNetwork() const { return m_kind == Mode::Network; }
bool DeviceLink::isOffline() const { return m_kind == Mode::Offline; }

core::RouteContext DeviceLink::routeContext(bool vca, bool audioEnabled) const
{
    core::RouteContext ctx;
    ctx.vca = vca;
    ctx.audioEnabled = audioEnabled;
    ctx.serial = isSerial();
    return ctx;
}

bool DeviceLink::OpenSerialPort(const QString &name)
{
    try {
        // If any step of the port sequence throws, the box and the panel 5 text report the failure
        // and the result is false.
        openSerialSequence(m_comm, portNumberFromName(name), QByteArray(core::LinkTest));
    } catch (const PlatformError &) {
        m_host->showInfoBox(linkFailedText());
        m_host->setPanelText(5, linkFailedText());
        return false;
    }
    m_host->setPanelText(5, linkOkText());
    return true;
}

bool DeviceLink::EnsureTcpConnected()
{
    // Every call builds a fresh connection. Panel 3 is reset to Offline so that a stale Online
    // cannot end the wait.
    m_socket->Close(); // an open connection runs ClientSocket1Disconnect here
    setOnlineState(false);
    m_socket->setAddress(m_ip);
    m_socket->setPort(m_port);
    m_socket->Open();
    if (!WaitForOnline(m_commTimeout))
        return false;
    // The Online text may outlive a connection that dropped during the wait, so the socket state
    // is checked again.
    return m_socket->Connected();
}

bool DeviceLink::WaitForOnline(int ms)
{
    // The check reads the status panel text, so whatever ClientSocket1Connect writes there must
    // keep the word "Online".
    return waitUntil(ms, [this] { return m_host->panelText(3).contains(QLatin1String("Online")); });
}

bool DeviceLink::WaitForReply(const QByteArray &expected, int ms)
{
    return waitUntil(ms, [this, &expected] { return !expected.isEmpty() && ReceiveBuffer.contains(expected); });
}

void DeviceLink::PumpEvents(int ms)
{
    pumpEvents(ms);
}

// An empty expected text makes send return Sent right after writing. The reply is then awaited
// separately, so an empty expected always times out and gives false.
bool DeviceLink::SendCommand(const QByteArray &command, const QByteArray &expected)
{
    // An empty expected text is awaited like any other: it never matches.
    return send(command, QByteArray(), Clear::First) == Outcome::Sent && awaitReply(expected) == Outcome::Acknowledged;
}

DeviceLink::Outcome DeviceLink::send(const QByteArray &command, const QByteArray &expected, Clear clear)
{
    // First clears before a TCP connect; BeforeWrite clears after it, dropping anything received
    // while connecting.
    if (clear == Clear::First)
        ReceiveBuffer.clear();
    if (isSerial()) {
        if (!serialOpen())
            return Outcome::NotSent;
    } else if (isNetwork()) {
        if (!EnsureTcpConnected())
            return Outcome::LinkDown;
    } else {
        return Outcome::NotSent;
    }
    if (clear == Clear::BeforeWrite)
        ReceiveBuffer.clear();
    write(command);
    // A send with command "X" and ack "OK" returns Acknowledged if "OK" appears in the buffer
    // within CommTimeout, and NoReply otherwise.
    return expected.isEmpty() ? Outcome::Sent : awaitReply(expected);
}

DeviceLink::Outcome DeviceLink::send(const core::Command &command, Clear clear)
{
    return send(QByteArray::fromStdString(command.text), QByteArray::fromStdString(command.ack), clear);
}

DeviceLink::Outcome DeviceLink::sendSequence(const core::CommandSequence &sequence)
{
    ReceiveBuffer.clear();
    if (isSerial()) {
        if (!serialOpen())
            return Outcome::NotSent;
        // The port is checked before the empty case: a closed port with an empty sequence gives
        // NotSent.
        if (sequence.empty())
            return Outcome::NoReply;
        bool every = true;
        for (const core::Command &c : sequence) {
            // A split sequence awaits each echo from an empty buffer.
            if (sequence.size() > 1)
                ReceiveBuffer.clear();
            write(QByteArray::fromStdString(c.text));
            // awaitReply is evaluated before "&& every", so a failed reply does not skip awaiting
            // the later ones.
            every = awaitReply(QByteArray::fromStdString(c.ack)) == Outcome::Acknowledged && every;
        }
        return every ? Outcome::Acknowledged : Outcome::NoReply;
    }
    if (isNetwork()) {
        // An empty sequence is checked before connecting, so no connection is opened for it.
        if (sequence.empty())
            return Outcome::NoReply;
        if (!EnsureTcpConnected())
            return Outcome::LinkDown;
        ReceiveBuffer.clear(); // once: the echoes of a split sequence accumulate
        bool every = true;
        for (const core::Command &c : sequence) {
            write(QByteArray::fromStdString(c.text));
            every = awaitReply(QByteArray::fromStdString(c.ack)) == Outcome::Acknowledged && every;
        }
        return every ? Outcome::Acknowledged : Outcome::NoReply;
    }
    return Outcome::NotSent; // offline, or no known link
}

DeviceLink::Outcome DeviceLink::open(const QString &comNum)
{
    if (isSerial())
        return OpenSerialPort(comNum) ? Outcome::Sent : Outcome::LinkDown;
    if (isNetwork()) {
        if (EnsureTcpConnected())
            return Outcome::Sent;
        m_host->setPanelText(5, tr("网口未打开!"));
        return Outcome::LinkDown;
    }
    return Outcome::NotSent;
}

DeviceLink::Outcome DeviceLink::identify(QByteArray &answer)
{
    answer.clear();
    if (!isSerial())
        return Outcome::NotSent;
    if (!serialOpen())
        return Outcome::LinkDown;
    ReceiveBuffer.clear();
    write(QByteArray(core::IdentifyQuery));
    // The whole timeout is waited out, because there is no expected text to end the wait early.
    PumpEvents(m_commTimeout);
    answer = ReceiveBuffer;
    return answer.isEmpty() ? Outcome::NoReply : Outcome::Acknowledged;
}

DeviceLink::Outcome DeviceLink::query(const QByteArray &command, const QByteArray &expected)
{
    // No port check and no connect here: write() silently skips a closed port or an unconnected
    // socket, and the result is then NoReply after the timeout.
    if (!isSerial() && !isNetwork())
        return Outcome::NotSent;
    ReceiveBuffer.clear();
    write(command);
    return awaitReply(expected);
}

DeviceLink::Outcome DeviceLink::awaitReply(const QByteArray &expected)
{
    return WaitForReply(expected, m_commTimeout) ? Outcome::Acknowledged : Outcome::NoReply;
}

bool DeviceLink::serialOpen() const
{
    return m_comm->PortOpen();
}

void DeviceLink::write(const QByteArray &text)
{
    if (isSerial()) {
        if (m_comm->PortOpen())
            m_comm->setOutput(text);
    } else {
        m_socket->SendText(text);
    }
}

void DeviceLink::closeLinks()
{
    // A notice of the matrix being left is not served on the next one.
    m_updatePending = false;
    // Stopping the timer too keeps a held-back refresh from firing after the links are closed.
    m_updateTimer->stop();
    if (m_comm->PortOpen())
        m_comm->setPortOpen(false);
    if (m_socket->Active())
        m_socket->Close();
}

void DeviceLink::MSComm1Comm()
{
    // Events other than receive, and a receive with nothing buffered, are ignored.
    if (m_comm->CommEvent() != MSComm::comEvReceive || m_comm->InBufferCount() == 0)
        return;
    received(m_comm->Input());
}

void DeviceLink::ClientSocket1Read()
{
    // Appended, as on the serial line: a reply split over two reads is still found whole.
    received(m_socket->ReceiveText());
}

void DeviceLink::received(const QByteArray &bytes)
{
    // A reply is a few hundred bytes; a buffer past MaxReceiveBuffer holds line noise, of
    // which only the newest part can matter to a wait.
    const bool update = appendReceived(ReceiveBuffer, bytes, MaxReceiveBuffer, KeptReceiveBuffer);
    // Waits are woken before any device refresh begins.
    wakeWaits();
    if (update)
        updateCheck();
}

void DeviceLink::ClientSocket1Connect()
{
    setOnlineState(true);
}

void DeviceLink::ClientSocket1Disconnect()
{
    setOnlineState(false);
}

void DeviceLink::ClientSocket1Error(int &errorCode)
{
    m_host->showInfoBox(tr("网络连接失败！"));
    setOnlineState(false);
    m_host->setPanelText(5, tr("网络连接失败"));
    // Zeroing the code marks the error handled, so ClientSocket does not throw SocketError.
    errorCode = 0;
}

void DeviceLink::setOnlineState(bool online)
{
    m_host->setPanelText(3, online ? onlineText() : offlineText());
    // Changing panel 3 can end a WaitForOnline, which polls that text.
    wakeWaits();
}

void DeviceLink::updateCheck()
{
    m_updatePending = true;
    if (m_inDeviceRefresh || m_updateTimer->isActive())
        return; // served after the running refresh, or by the timer already set
    // With no refresh yet, since is 400 and the refresh runs at once. With the last one 150 ms
    // ago, the timer is set for 250 ms.
    const qint64 since = m_lastDeviceRefresh.isValid() ? m_lastDeviceRefresh.elapsed() : MinUpdateInterval;
    if (since < MinUpdateInterval)
        m_updateTimer->start(int(MinUpdateInterval - since));
    else
        serveUpdate();
}

void DeviceLink::serveUpdate()
{
    // The timer can fire after closeLinks cleared the pending flag, or while a refresh is running.
    if (!m_updatePending || m_inDeviceRefresh)
        return;
    struct Guard
    {
        DeviceLink *d;
        // The destructor also runs if deviceUpdate throws, so m_inDeviceRefresh cannot stay true.
        ~Guard()
        {
            d->m_inDeviceRefresh = false;
            // Notices that came meanwhile: one more refresh, not before its time.
            if (d->m_updatePending && !d->m_updateTimer->isActive())
                d->m_updateTimer->start(MinUpdateInterval);
        }
    } guard{this};
    m_inDeviceRefresh = true;
    // The flag is cleared before the refresh, so an "update" arriving during it sets the flag
    // again and earns exactly one more refresh.
    m_updatePending = false;
    // The interval is measured from the start of the refresh, not its end.
    m_lastDeviceRefresh.start();
    m_host->deviceUpdate();
}

} // namespace link
