/*
 * Maps a ROLE field to the rights it grants, and applies the same mapping to every row of an open
 * user table to list its administrators.
 */
#include "access/Roles.h"

#include "store/Table.h"

namespace access {

int grantedRole(const store::Field &role)
{
    if (role.isNull())
        return OperatorRole;
    try {
        // A ROLE of 5 or -1 gives an operator, just as 1 does.
        return role.asInteger() == AdministratorRole ? AdministratorRole : OperatorRole;
    } catch (const store::TableError &) {
        return OperatorRole;
    }
}

QStringList administrators(store::Table &users)
{
    QStringList names;
    for (users.first(); !users.eof(); users.next())
        if (grantedRole(users.fieldByName(QStringLiteral("ROLE"))) == AdministratorRole)
            names << users.fieldByName(QStringLiteral("USERNAME")).asString();
    users.first();
    return names;
}

} // namespace access
