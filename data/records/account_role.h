#pragma once

// The one role type: the stored `account_role` read once into a member, by
// the synchronisation plan, Cloud's role tests and the role table of the
// screens alike. A role this program does not know (a newer backend's, or a
// damaged setting) reads as signed out: it gets the sign-in, never another
// role's home, and nothing is synchronised for it.

#include <QString>

namespace account_role {

enum class Role { signedOut, branch, reader, auditor, booker, sysadmin, director, admin };

// The member a stored role names; empty and unknown texts give signedOut.
Role fromName(const QString &stored);
// The stored text of a role ("" for signedOut).
QString name(Role role);
// Branch, reader, auditor and booker: the roles that synchronise (only
// their changes start a run and only their sign-out waits for one).
bool synchronises(Role role);
// Director and program administrator: every governorate.
bool seesAll(Role role);

} // namespace account_role
