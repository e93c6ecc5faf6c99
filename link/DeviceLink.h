#pragma once

#include "core/Commands.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>

class QTimer;

namespace link {

class MSComm;
class ClientSocket;

// What the link needs of the window that owns it: the status bar panels and the boxes.
class LinkHost
{
public:
    virtual ~LinkHost() = default;
    virtual void setPanelText(int panel, const QString &text) = 0;
    virtual QString panelText(int panel) const = 0;
    virtual void showInfoBox(const QString &text) = 0; // box, caption "信息提示"
    // The device announced a change ("update" in the receive buffer). Never called
    // nested, and at most a few times a second: any number of "update" arriving while a
    // device-started refresh runs, or soon after one, is served by one refresh later.
    virtual void deviceUpdate() = 0;
};

// The main window's connection to the loaded matrix: serial, TCP, or none (offline).
// It alone chooses the transport for a send; callers get an outcome to turn into their
// own message. Waits process events while they sleep, and end as soon as their condition
// holds or their time is up.
class DeviceLink : public QObject
{
    Q_OBJECT
public:
    static const char *const Serial;  // "串口"
    static const char *const Network; // "网口"
    static const char *const Offline; // "离线模式"

    // What became of a send.
    enum class Outcome {
        NotSent,      // offline, serial port closed, or a connection mode without a link
        LinkDown,     // TCP connection could not be brought up; nothing sent
        Sent,         // written, no reply awaited
        Acknowledged, // written and the awaited reply came
        NoReply,      // written, the awaited reply did not come within CommTimeout
    };
    Q_ENUM(Outcome)
    // When the receive buffer is emptied for a send.
    enum class Clear {
        Keep,        // not at all
        First,       // before anything else, so the reply accumulates from empty
        BeforeWrite, // right before the text is written (after a TCP connect)
    };

    explicit DeviceLink(LinkHost *host, QObject *parent = nullptr);
    ~DeviceLink() override;

    MSComm *MSComm1() const { return m_comm; }
    ClientSocket *ClientSocket1() const { return m_socket; }

    void setAppDirectory(const QString &dir);
    // The loaded matrix's name, with which its traffic shows in the trail on the log.
    void setTrailLabel(const QString &matrixName);

    // The loaded matrix's connection settings (from CurrentMatrix).
    void setConnection(const QString &comType, const QString &ip, int port);
    QString connectionMode() const { return m_mode; }
    bool isOffline() const;
    // What the command rules read of the matrix, the transport filled in by the link.
    core::RouteContext routeContext(bool vca, bool audioEnabled) const;

    QByteArray ReceiveBuffer;
    static constexpr qsizetype MaxReceiveBuffer = 1 << 20;  // past this, older text goes
    static constexpr qsizetype KeptReceiveBuffer = 64 << 10;
    // Device-started refreshes start at least this far apart: a device that announces every
    // change, its own answers included, cannot keep the console refreshing without end.
    static constexpr int MinUpdateInterval = 400;
    int CommTimeout() const { return m_commTimeout; }
    void setCommTimeout(int ms) { m_commTimeout = ms; }

    bool OpenSerialPort(const QString &name);
    bool EnsureTcpConnected();
    bool WaitForOnline(int ms);
    bool WaitForReply(const QByteArray &expected, int ms);
    void PumpEvents(int ms);
    bool SendCommand(const QByteArray &command, const QByteArray &expected);

    // One send over the loaded matrix's link: serial when the mode is "串口" and the port is
    // open; TCP on a fresh connection when the mode is "网口"; nothing otherwise. An empty
    // expected text awaits no reply.
    Outcome send(const QByteArray &command, const QByteArray &expected, Clear clear);
    Outcome send(const core::Command &command, Clear clear);

    // One crosspoint's sequence, the buffer emptied first: over serial each command of a
    // split sequence starts from an empty buffer; over TCP the echoes accumulate. Every
    // command is sent even when an earlier one went unanswered; Acknowledged only when every
    // reply came. An empty sequence (a layer set with no command) sends nothing: NoReply.
    Outcome sendSequence(const core::CommandSequence &sequence);

    // Opening the link of a freshly loaded matrix: the serial port with its link test, or a
    // TCP connection. Sent: open. NotSent: offline or no known mode. LinkDown: the port or
    // the connection could not be opened (the port's box and panel texts already shown;
    // a connection that failed shows "网口未打开!" in panel 5).
    Outcome open(const QString &comNum);
    // Serial only: "I" written and the whole CommTimeout waited; Acknowledged with whatever
    // arrived in answer, NoReply when nothing did, LinkDown when the port is no longer
    // open, NotSent on any other link.
    Outcome identify(QByteArray &answer);
    // An exchange on the link open() opened, without a new connection: the buffer emptied,
    // the text written, the reply awaited. NotSent on a connection mode without a link.
    Outcome query(const QByteArray &command, const QByteArray &expected);

    bool serialOpen() const;
    void closeLinks(); // closes the serial port if open and the TCP client if active

    // Status bar texts of the online state.
    static QString onlineText();  // "联机状态:Online"
    static QString offlineText(); // "联机状态:Offline"

    // Handlers.
    void MSComm1Comm();
    void ClientSocket1Read();
    void ClientSocket1Connect();
    void ClientSocket1Disconnect();
    void ClientSocket1Error(int &errorCode);

private:
    bool isSerial() const;
    bool isNetwork() const;
    void write(const QByteArray &text);
    Outcome awaitReply(const QByteArray &expected);
    void setOnlineState(bool online);
    void received(const QByteArray &bytes);
    void updateCheck();
    void serveUpdate();

    LinkHost *m_host;
    MSComm *m_comm;
    ClientSocket *m_socket;
    QString m_mode;
    enum class Mode { Other, Serial, Network, Offline } m_kind = Mode::Other; // m_mode, compared once
    QString m_ip;
    int m_port = 5555;
    int m_commTimeout = 1000;
    bool m_inDeviceRefresh = false;
    bool m_updatePending = false;
    QElapsedTimer m_lastDeviceRefresh; // start of the last device-started refresh
    QTimer *m_updateTimer;             // serves a held-back "update"
};

} // namespace link
