/*
 * Maps roles to their stored names and back through one table, and answers which roles synchronise
 * and which see everything. A role missing from the table has no name.
 */
#include "data/records/account_role.h"

#include <iterator>

namespace account_role {

namespace {

struct Named
{
    Role role;
    const char *name;
};

constexpr Named names[] = {{Role::branch, "branch"}, {Role::reader, "reader"},     {Role::auditor, "auditor"},
                           {Role::booker, "booker"}, {Role::sysadmin, "sysadmin"}, {Role::director, "director"},
                           {Role::admin, "admin"}};

} // namespace

Role fromName(const QString &stored)
{
    for (const Named &n : names)
        if (stored == QLatin1String(n.name))
            return n.role;
    // Matching is exact, so "Reader" or an empty text also ends here. signedOut has no table
    // entry: its name is empty, which reads back as signedOut.
    return Role::signedOut;
}

QString name(Role role)
{
    for (const Named &n : names)
        if (n.role == role)
            return QString::fromLatin1(n.name);
    return {};
}

bool synchronises(Role role)
{
    return role == Role::branch || role == Role::reader || role == Role::auditor || role == Role::booker;
}

bool seesAll(Role role)
{
    return role == Role::director || role == Role::sysadmin;
}

} // namespace account_role
