#pragma once

#include <QStringList>

namespace store {
class Field;
class Table;
}

// The rights a user row grants: what the login hands to the main window and what the user
// manager shows and keeps.
namespace access {

constexpr int AdministratorRole = 0;
constexpr int OperatorRole = 1;

// Only a ROLE of 0 grants the administrator's rights. Anything else, an empty field or one
// that holds no number the field can hold included, grants an operator's.
int grantedRole(const store::Field &role);

// The names of the users an open RoleDB.db handle holds whose rows grant the administrator's
// rights. Walks the rows: the handle is left on its first row.
QStringList administrators(store::Table &users);

} // namespace access
