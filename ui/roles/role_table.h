#pragma once

#include "ui/frame/shell.h"

#include <QString>

class QWidget;

// The one table of the program's roles: for each, the home it opens (its
// object name and its maker), and for a shell, its destinations and where the
// side bar's spacer stands. The root asks `current()` once and builds that
// home; a role's shell takes its list and split from here.
namespace ui::roles {

enum class Role { signedOut, branch, reader, auditor, booker, sysadmin, director, admin };

struct RoleHome
{
    Role role;
    bool (*holds)();                       // whether the stored settings give this role
    QString name;                          // the home's object name
    QWidget *(*make)();                    // a new home
    const Destinations *(*destinations)(); // null for the sign-in
    int split = 0;
};

// The role the stored settings give now: the first entry that holds (the
// sign-in while the store needs its first set-up, the branch office last).
Role current();
// The table's entry of `role`.
const RoleHome &of(Role role);
// Every entry, in the order `current` asks them.
const QList<RoleHome> &table();

} // namespace ui::roles
