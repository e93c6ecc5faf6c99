/*
 * Serves the master end of a pseudo-terminal: it opens the pair, puts the slave in raw mode, links
 * the slave's name at a given path, and signals received bytes, room to write and readers arriving
 * or leaving. It keeps its own descriptor on the slave so the master does not see a hang-up when
 * no other reader has it open. Other openers are counted through inotify, and watchOpens runs
 * first in write, hasReader and readMaster so the count is fresh. close releases everything and
 * may run from within its own signals.
 */
#include "simulator/PtyLine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>

#include <cerrno>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace sim {

PtyLine::PtyLine(QObject *parent) : QObject(parent) {}

PtyLine::~PtyLine()
{
    close();
}

bool PtyLine::open(const QString &linkPath)
{
    close();

    // O_NOCTTY keeps the pseudo-terminal from becoming the process's controlling terminal.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0)
        return false;
    char name[256];
    if (::grantpt(master) != 0 || ::unlockpt(master) != 0
        || ::ptsname_r(master, name, sizeof name) != 0) {
        ::close(master);
        return false;
    }
    const int slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) {
        ::close(master);
        return false;
    }
    // Raw mode passes every byte unchanged, with no echo or line editing. CLOCAL ignores modem
    // control lines and CREAD enables receiving.
    termios tio{};
    if (::tcgetattr(slave, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::cfsetspeed(&tio, B9600);
        tio.c_cflag |= CLOCAL | CREAD;
        ::tcsetattr(slave, TCSANOW, &tio);
    }
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    ::fcntl(master, F_SETFD, FD_CLOEXEC);

    // Link the slave at the path: replace an old link, never a real file.
    const QString absLink = QFileInfo(linkPath).absoluteFilePath();
    QDir().mkpath(QFileInfo(absLink).absolutePath());
    const QByteArray path = QFile::encodeName(absLink);
    struct stat st{};
    // A path that exists but is not a symlink, or a link that cannot be removed, fails the open. A
    // missing path is fine.
    if (::lstat(path.constData(), &st) == 0
        && (!S_ISLNK(st.st_mode) || ::unlink(path.constData()) != 0)) {
        ::close(slave);
        ::close(master);
        return false;
    }
    if (::symlink(name, path.constData()) != 0) {
        ::close(slave);
        ::close(master);
        return false;
    }

    masterFd_ = master;
    slaveFd_ = slave;
    slaveName_ = QString::fromLocal8Bit(name);
    linkPath_ = absLink;
    // Watched after our own open, so only the others count.
    inotifyFd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // The watch is on the slave device itself, not on the link.
    if (inotifyFd_ >= 0 && ::inotify_add_watch(inotifyFd_, name, IN_OPEN | IN_CLOSE) < 0) {
        ::close(inotifyFd_);
        inotifyFd_ = -1; // without it, bytes for an absent reader simply wait in the line
    }
    if (inotifyFd_ >= 0) {
        openNotifier_ = new QSocketNotifier(inotifyFd_, QSocketNotifier::Read, this);
        connect(openNotifier_, &QSocketNotifier::activated, this, [this] { watchOpens(); });
    }
    readNotifier_ = new QSocketNotifier(master, QSocketNotifier::Read, this);
    connect(readNotifier_, &QSocketNotifier::activated, this, [this] { readMaster(); });
    writeNotifier_ = new QSocketNotifier(master, QSocketNotifier::Write, this);
    // The write notifier starts off. write enables it when the master is full, and it disables
    // itself on its first wake so it does not keep firing while there is room.
    writeNotifier_->setEnabled(false);
    connect(writeNotifier_, &QSocketNotifier::activated, this, [this] {
        writeNotifier_->setEnabled(false);
        emit writable();
    });
    return true;
}

void PtyLine::close()
{
    // Later: the line may be closed from inside one of their own signals.
    for (QSocketNotifier **notifier : {&readNotifier_, &writeNotifier_, &openNotifier_}) {
        if (*notifier) {
            (*notifier)->setEnabled(false);
            (*notifier)->deleteLater();
            *notifier = nullptr;
        }
    }
    if (inotifyFd_ >= 0)
        ::close(inotifyFd_);
    inotifyFd_ = -1;
    // The count restarts at zero because the watch is gone.
    openers_ = 0;
    if (!linkPath_.isEmpty()) {
        const QByteArray path = QFile::encodeName(linkPath_);
        char target[4096];
        // readlink does not add a terminating NUL, so the target is compared using the returned
        // length.
        const ssize_t n = ::readlink(path.constData(), target, sizeof target - 1);
        if (n > 0 && QByteArray(target, int(n)) == QFile::encodeName(slaveName_))
            ::unlink(path.constData()); // only our own link
        linkPath_.clear();
    }
    if (masterFd_ >= 0)
        ::close(masterFd_);
    if (slaveFd_ >= 0)
        ::close(slaveFd_);
    masterFd_ = slaveFd_ = -1;
    slaveName_.clear();
}

qint64 PtyLine::write(const QByteArray &data)
{
    // Returns how many bytes the master took without blocking, possibly fewer than data.size(), or
    // -1 when closed; the writable signal tells the caller when there is room again.
    if (masterFd_ < 0)
        return -1;
    watchOpens();
    qint64 done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(masterFd_, data.constData() + done, size_t(data.size() - done));
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        writeNotifier_->setEnabled(true); // full: tell when it drains
        break;
    }
    return done;
}

bool PtyLine::hasReader()
{
    watchOpens();
    // Without inotify there is always taken to be a reader.
    return inotifyFd_ < 0 || openers_ > 0;
}

int PtyLine::unread() const
{
    int n = 0;
    // TIOCINQ gives the bytes the master has written that no reader of the slave has taken yet; it
    // is 0 on a closed line or a failed ioctl.
    if (slaveFd_ < 0 || ::ioctl(slaveFd_, TIOCINQ, &n) != 0)
        return 0;
    return n;
}

void PtyLine::readMaster()
{
    watchOpens();
    char buf[4096];
    // Reads until EAGAIN, and the masterFd_ check stops the loop once a received handler has
    // closed the line.
    while (masterFd_ >= 0) {
        const ssize_t n = ::read(masterFd_, buf, sizeof buf);
        if (n > 0) {
            emit received(QByteArray(buf, int(n))); // may close the line
            continue;
        }
        if (n < 0 && (errno == EINTR))
            continue;
        if (n < 0 && errno == EAGAIN)
            return;
        // Should not happen while we hold the slave; stop rather than spin.
        if (readNotifier_)
            readNotifier_->setEnabled(false);
        return;
    }
}

void PtyLine::watchOpens()
{
    if (inotifyFd_ < 0)
        return;
    alignas(inotify_event) char buf[4096];
    for (;;) {
        const ssize_t n = ::read(inotifyFd_, buf, sizeof buf);
        if (n <= 0)
            return;
        for (ssize_t at = 0; at < n;) {
            const auto *e = reinterpret_cast<const inotify_event *>(buf + at);
            // On overflow events were lost, so the count starts over from zero.
            if (e->mask & IN_Q_OVERFLOW)
                openers_ = 0;
            if (e->mask & IN_OPEN) {
                if (openers_ == 0) {
                    // What waited in the line for nobody is gone, as on a wire.
                    ::tcflush(slaveFd_, TCIFLUSH);
                    // Queued, so handlers run after watchOpens returns, not in the middle of the
                    // read or write that called it.
                    QMetaObject::invokeMethod(this, &PtyLine::readerArrived, Qt::QueuedConnection);
                }
                ++openers_;
            }
            // A close beyond the counted opens is ignored, so the count never drops below zero.
            if ((e->mask & (IN_CLOSE_WRITE | IN_CLOSE_NOWRITE)) && openers_ > 0) {
                if (--openers_ == 0)
                    QMetaObject::invokeMethod(this, &PtyLine::readerLeft, Qt::QueuedConnection);
            }
            // Events vary in length: the fixed header plus len bytes of name.
            at += ssize_t(sizeof(inotify_event) + e->len);
        }
    }
}

} // namespace sim
