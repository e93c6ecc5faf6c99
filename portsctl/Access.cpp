/*
 * Answers whether this process may open a serial device and, when it may not, what to do. canOpen
 * checks with access(), and groupOf and groupMayOpen read the owner and mode through stat.
 * groupAdvice compares the groups this process holds with the group database. A user the database
 * lists but whose session lacks the group needs a new login, while a user it does not list must
 * join.
 */
#include "portsctl/Access.h"

#include <QFile>
#include <QVector>

#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace portsctl {

namespace {

QString userName()
{
    // Falls back to the numeric effective uid when the password database has no entry for it.
    if (const passwd *pw = ::getpwuid(::geteuid()))
        return QString::fromLocal8Bit(pw->pw_name);
    return QString::number(::geteuid());
}

bool processHasGroup(gid_t gid)
{
    if (::getegid() == gid)
        return true;
    // A size of 0 asks only for the count of supplementary groups; only the count the second call
    // returns is read.
    const int count = ::getgroups(0, nullptr);
    if (count <= 0)
        return false;
    QVector<gid_t> groups(count);
    const int got = ::getgroups(count, groups.data());
    for (int i = 0; i < got; ++i)
        if (groups[i] == gid)
            return true;
    return false;
}

// The group database lists the user (a login after `adduser` picks it up).
bool databaseHasUser(const group &gr)
{
    const passwd *pw = ::getpwuid(::geteuid());
    if (!pw)
        return false;
    // The user's primary group counts even when gr_mem does not name the user.
    if (pw->pw_gid == gr.gr_gid)
        return true;
    for (char **member = gr.gr_mem; member && *member; ++member)
        if (std::strcmp(*member, pw->pw_name) == 0)
            return true;
    return false;
}

} // namespace

bool canOpen(const QString &path)
{
    return ::access(QFile::encodeName(path).constData(), R_OK | W_OK) == 0;
}

QString groupOf(const QString &path)
{
    struct stat st{};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return QString();
    if (const group *gr = ::getgrgid(st.st_gid))
        return QString::fromLocal8Bit(gr->gr_name);
    return QString::number(st.st_gid);
}

bool groupMayOpen(const QString &path)
{
    struct stat st{};
    // 0060 is the group read and write bits; both must be set.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && (st.st_mode & 0060) == 0060;
}

QStringList groupAdvice(const QStringList &refusedGroups)
{
    QStringList advice;
    // Root may open any device, so it gets no advice.
    if (::geteuid() == 0)
        return advice;
    QStringList names = refusedGroups;
    // With no refused group, dialout is checked as the usual group for serial devices.
    if (names.isEmpty())
        names << QStringLiteral("dialout");
    names.removeDuplicates();
    const QString user = userName();
    for (const QString &name : names) {
        const group *gr = ::getgrnam(QFile::encodeName(name).constData());
        if (!gr) {
            // An unknown group is reported only when a device named it; the dialout default stays
            // silent.
            if (!refusedGroups.isEmpty())
                advice << QStringLiteral("Serial devices owned by group \"%1\" are refused to %2.").arg(name, user);
            continue;
        }
        if (processHasGroup(gr->gr_gid))
            continue;
        if (databaseHasUser(*gr))
            advice << QStringLiteral("%1 is in group \"%2\", but this session is not yet: log out "
                                     "and in again (or restart) to open serial devices.")
                          .arg(user, name);
        else
            advice << QStringLiteral("%1 is not in group \"%2\", which may open serial devices. "
                                     "Join it with:\n    sudo adduser %1 %2\nthen log out and in "
                                     "again (or restart).")
                          .arg(user, name);
    }
    return advice;
}

} // namespace portsctl
