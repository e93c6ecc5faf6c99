#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QSocketNotifier;

namespace sim {

// The simulator's serial line: the master end of a pseudo-terminal whose slave end is linked
// at a path, as a port device would appear. Notices who opens the slave (inotify), so that
// bytes written while nobody has the line open are lost as on a wire, and writes without
// blocking: a full line is reported so the caller can wait until it drains.
class PtyLine : public QObject
{
    Q_OBJECT
public:
    explicit PtyLine(QObject *parent = nullptr);
    ~PtyLine() override;

    // Links the slave at the path (an old link is replaced, never a real file).
    bool open(const QString &linkPath);
    // The device goes away: the master closes (whoever holds the slave sees a hang-up) and
    // the link is removed.
    void close();
    bool isOpen() const { return masterFd_ >= 0; }
    QString slaveName() const { return slaveName_; }
    QString linkPath() const { return linkPath_; }

    // Writes what the line takes now and returns how many bytes that was (0 when it is full;
    // writable() follows once it drains). -1: the line is closed.
    qint64 write(const QByteArray &data);
    // Someone other than the simulator has the slave open (or that cannot be known).
    bool hasReader();
    // Bytes written that the reader has not taken yet.
    int unread() const;

signals:
    void received(const QByteArray &data);
    void writable();
    void readerArrived(); // queued: the first other opener of the slave
    void readerLeft();    // queued: the last other opener closed it

private:
    void readMaster();
    void watchOpens();

    int masterFd_ = -1;
    int slaveFd_ = -1; // kept open so the master never sees a hang-up
    int inotifyFd_ = -1;
    int openers_ = 0;
    QSocketNotifier *readNotifier_ = nullptr;
    QSocketNotifier *writeNotifier_ = nullptr;
    QSocketNotifier *openNotifier_ = nullptr;
    QString slaveName_;
    QString linkPath_;
};

} // namespace sim
