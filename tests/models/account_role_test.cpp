// The one role type: each stored name reads as its member and back, and a
// name this program does not know reads as signed out, which neither
// synchronises nor sees every governorate.
#include "data/records/account_role.h"

#include <gtest/gtest.h>

using account_role::Role;

TEST(AccountRole, StoredNamesReadAsTheirRoleAndAnUnknownOneAsSignedOut)
{
    const struct
    {
        const char *stored;
        Role role;
        bool synchronises;
        bool seesAll;
    } cases[] = {
        {"branch", Role::branch, true, false},      {"reader", Role::reader, true, false},
        {"auditor", Role::auditor, true, false},    {"booker", Role::booker, true, false},
        {"admin", Role::admin, false, false},       {"director", Role::director, false, true},
        {"sysadmin", Role::sysadmin, false, true},  {"", Role::signedOut, false, false},
        {"cashier", Role::signedOut, false, false}, {"Branch", Role::signedOut, false, false},
        {" reader", Role::signedOut, false, false}, {"branch\n", Role::signedOut, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        const Role r = account_role::fromName(QString::fromLatin1(c.stored));
        EXPECT_EQ(r, c.role);
        EXPECT_EQ(account_role::synchronises(r), c.synchronises);
        EXPECT_EQ(account_role::seesAll(r), c.seesAll);
        if (r != Role::signedOut) {
            EXPECT_EQ(account_role::name(r), QString::fromLatin1(c.stored));
        }
    }
    EXPECT_EQ(account_role::name(Role::signedOut), QString());
}
