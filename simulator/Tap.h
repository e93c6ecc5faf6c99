#pragma once

#include "core/Traffic.h"

#include <QByteArray>
#include <QObject>
#include <QString>

namespace sim {

// A transparent tap between a console and a real matrix. It listens where the console looks
// (a pseudo-terminal linked as a COM port, and/or TCP on 127.0.0.1) and passes every byte both
// ways, unchanged and at once, to the matrix: a serial device at 9600 8N1, or an address and
// port. Each piece is told as traffic. A matrix link that drops, or does not come up, is
// reported and tried again every second; the console's side stays open meanwhile, and what the
// console sends while the matrix is away is reported and not passed.
//
// Over TCP to the matrix, each console connection gets a matrix connection of its own, as if
// the console had connected itself. A serial matrix is one line: what it says goes to every
// console connection open, and its traffic is told under the connection that spoke last.
class Tap : public QObject
{
    Q_OBJECT
public:
    static constexpr int RetryMs = 1000;

    explicit Tap(QObject *parent = nullptr);
    ~Tap() override;

    // The matrix: a serial device (a path), or a TCP address and port. Set before the console's
    // side is opened.
    void setMatrixDevice(const QString &path);
    void setMatrixAddress(const QString &host, quint16 port);
    QString matrixName() const; // the device's path, or "host:port"
    bool matrixUp() const;      // the serial device is open, or some matrix connection is up
    // A piece as the tap writes it on its log, in the form of the console's own trail:
    // "sarvelon.tap: [client] matrix -> bytes" ("<-" for what came back).
    QString trailLine(const QString &client, core::traffic::Direction direction, const QByteArray &bytes) const;

    // The console's side.
    bool listenTcp(quint16 port = 0); // on 127.0.0.1; 0 picks a free port
    quint16 tcpPort() const;
    bool openPty(const QString &linkPath);
    QString ptySlaveName() const;
    QString ptyLinkPath() const;
    void closeAll();

signals:
    // A piece on its way: Sent by the console ("pty", or "tcp#<n>" in order of connection) to
    // the matrix, or Received by the console from it.
    void traffic(const QString &client, core::traffic::Direction direction, const QByteArray &bytes);
    // The matrix link came up, dropped or failed, or bytes could not be passed.
    void report(const QString &text);

private:
    struct Private;
    Private *d;
};

} // namespace sim
