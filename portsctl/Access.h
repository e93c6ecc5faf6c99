#pragma once

#include <QString>
#include <QStringList>

namespace portsctl {

// Whether this process may open path for reading and writing.
bool canOpen(const QString &path);

// The name of the group owning path ("dialout" for most serial devices); empty if unknown.
QString groupOf(const QString &path);

// Whether members of the owning group may read and write path.
bool groupMayOpen(const QString &path);

// Advice for a user who may not open serial devices: for each group (the groups of the
// devices refused to this user, or "dialout" when none was refused) that this process is
// not in, how to join it, or that a new login is needed when the user was added already.
// Empty for root and for members.
QStringList groupAdvice(const QStringList &refusedGroups);

} // namespace portsctl
