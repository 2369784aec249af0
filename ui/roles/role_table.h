#pragma once

#include "data/records/account_role.h"
#include "ui/frame/shell.h"

#include <QString>

class QWidget;

// The one table of the program's roles: for each, the home it opens (its
// object name and its maker), and for a shell, its destinations and where the
// side bar's spacer stands. The root asks `current()` once and builds that
// home; a role's shell takes its list and split from here.
namespace ui::roles {

// The one role type (data/records/account_role.h).
using Role = account_role::Role;

struct RoleHome
{
    Role role;
    QString name;                          // the home's object name
    QWidget *(*make)();                    // a new home
    const Destinations *(*destinations)(); // null for the sign-in
    int split = 0;
};

// The role the stored settings give now (the sign-in while nobody, or a
// role this program does not know, is stored).
Role current();
// The table's entry of `role`.
const RoleHome &of(Role role);
// Every entry.
const QList<RoleHome> &table();

} // namespace ui::roles
