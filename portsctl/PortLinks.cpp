/*
 * Reads and changes the COMn symbolic links of the ports folder. Reading keeps only entries that
 * parse as COM1 to COM99 and are links, with each link's stored text and the device it reaches
 * now. Writing makes the folder when missing and swaps a new link in by rename, while removing
 * unlinks an existing link only. Both report through a Change, whose message gives the refusal in
 * the user's words and whose previous holds the old link text.
 */
#include "portsctl/PortLinks.h"

#include "portsctl/SerialDevices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace portsctl {

namespace {

// Turns a failed call's errno into the user's message; permission and read-only errors also get
// advice on gaining write access.
QString why(int error, const QString &path)
{
    if (error == EACCES || error == EPERM || error == EROFS)
        return QStringLiteral("cannot write %1: %2. Run it as root (sudo), or as a member of "
                              "the group that owns the folder.")
            .arg(path, QString::fromLocal8Bit(std::strerror(error)));
    return QStringLiteral("cannot write %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(error)));
}

// Why path may not be changed: in the sticky ports folder a link is its maker's, and only
// they or root may replace or remove it.
QString whyNot(int error, const QString &path)
{
    struct stat st{};
    // Only a permission error on an entry owned by another effective user is blamed on its owner;
    // lstat looks at the link itself, not the device behind it.
    if ((error == EPERM || error == EACCES) && ::lstat(QFile::encodeName(path).constData(), &st) == 0
        && st.st_uid != ::geteuid()) {
        const passwd *pw = ::getpwuid(st.st_uid);
        const QString maker = pw ? QString::fromLocal8Bit(pw->pw_name) : QStringLiteral("user %1").arg(st.st_uid);
        return QStringLiteral("%1 is %2's link: only %2 or root may change or remove it").arg(path, maker);
    }
    return why(error, path);
}

// The ports folder, made when missing; an installed ports/ is a link to the machine's own
// folder, which is made in its place.
bool ensureFolder(const QString &portsDir, Change &change)
{
    QString folder = portsDir;
    const QFileInfo info(portsDir);
    // Following the link lets mkpath create the folder the link names.
    if (info.isSymLink())
        folder = info.symLinkTarget();
    if (QFileInfo(folder).isDir())
        return true;
    if (!QDir().mkpath(folder)) {
        change.message = why(EACCES, folder);
        return false;
    }
    return true;
}

// The text of a link, as ls -l shows it; empty for anything else.
QString linkText(const QString &path)
{
    char buffer[4096];
    const ssize_t n = ::readlink(QFile::encodeName(path).constData(), buffer, sizeof buffer);
    // readlink adds no terminating zero, so n bounds the text; an error (-1) or a non-link gives
    // an empty string.
    return n > 0 ? QString::fromLocal8Bit(buffer, int(n)) : QString();
}

} // namespace

int parsePortName(const QString &name)
{
    // One or two digits with no leading zero: "COM0", "COM07" and "COM100" give 0, and so does a
    // leftover temporary such as "COM3.new-123".
    static const QRegularExpression form(QStringLiteral("^COM([1-9][0-9]?)$"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = form.match(name.trimmed());
    // Surrounding blanks are ignored: " com12 " gives 12.
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

QString portName(int number)
{
    return QStringLiteral("COM%1").arg(number);
}

QList<PortLink> readPortLinks(const QString &portsDir)
{
    QList<PortLink> links;
    const QDir dir(portsDir);
    for (const QFileInfo &entry : dir.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
        const int number = parsePortName(entry.fileName());
        if (number == 0 || !entry.isSymLink())
            continue;
        PortLink link;
        link.number = number;
        link.target = linkText(entry.filePath());
        link.canonical = resolveDevice(entry.filePath());
        links << link;
    }
    // Sorted by number so COM2 comes before COM10, which name order would reverse.
    std::sort(links.begin(), links.end(), [](const PortLink &a, const PortLink &b) { return a.number < b.number; });
    return links;
}

Change writeLink(const QString &portsDir, int number, const QString &device)
{
    Change change;
    if (!ensureFolder(portsDir, change))
        return change;
    const QString path = QDir(portsDir).filePath(portName(number));
    const QFileInfo existing(path);
    if (existing.exists() && !existing.isSymLink()) {
        change.message = QStringLiteral("%1 is not a link; remove it by hand first").arg(path);
        return change;
    }
    // Read before the swap, so previous holds the old target, or is empty for a new port.
    change.previous = linkText(path);

    // A new link beside the old one, renamed over it: the port is never without a link.
    const QString temporary = path + QStringLiteral(".new-%1").arg(::getpid());
    ::unlink(QFile::encodeName(temporary).constData());
    if (::symlink(QFile::encodeName(device).constData(), QFile::encodeName(temporary).constData()) != 0) {
        // Creating an entry needs write access to the folder, so the folder is what the message
        // names.
        change.message = why(errno, QDir(portsDir).absolutePath());
        return change;
    }
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) != 0) {
        // errno is saved first because the unlink below may overwrite it.
        const int error = errno;
        ::unlink(QFile::encodeName(temporary).constData());
        change.message = whyNot(error, path);
        return change;
    }
    change.ok = true;
    return change;
}

Change removeLink(const QString &portsDir, int number)
{
    Change change;
    const QString path = QDir(portsDir).filePath(portName(number));
    const QFileInfo existing(path);
    // A missing path and a non-link both give isSymLink false; exists() tells the two messages
    // apart.
    if (!existing.isSymLink()) {
        change.message = existing.exists()
                             ? QStringLiteral("%1 is not a link; left alone").arg(path)
                             : QStringLiteral("%1 is not linked").arg(portName(number));
        return change;
    }
    change.previous = linkText(path);
    if (::unlink(QFile::encodeName(path).constData()) != 0) {
        change.message = whyNot(errno, path);
        return change;
    }
    change.ok = true;
    return change;
}

} // namespace portsctl
