#pragma once

// What a synchronisation run does for each role, as data: the steps in their
// order and the tables of each, chosen from the one list of synchronised
// tables by their groups.

#include "data/records/account_role.h"
#include "data/store/synced_tables.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace sync_plan {

enum class Step {
    Push,          // upload the waiting rows of the stage's tables, then the tombstones
    CostChoice,    // the branch's hidden cost types, when changed here
    Pull,          // download the stage's tables by server time
    Accounts,      // the register book (with the upload of reservations when `upload`)
    RefreshBranch, // the branch's name, governorate, costs, cycle and limits
    Escalate,      // the server's escalation of late days
    Notices,       // the branch's received notices
};

struct Stage
{
    Step step;
    // Groups of synced_tables whose tables the stage takes (push and pull).
    unsigned tables = 0;
    // A push that passes over the rows the server refuses instead of stopping.
    bool forgiving = false;
    // Tables a push only updates on the server, never creating a row.
    QSet<QString> updateOnly;
    // Accounts: the branch's reservations go up first.
    bool upload = false;

    // The stage's tables, in upload order.
    QStringList tableNames() const { return synced_tables::in(tables); }
};

struct RolePlan
{
    account_role::Role role;
    QList<Stage> stages;
};

// The plans of the roles that have one of their own, in the order a role is
// looked up; every other synchronising role runs branchPlan().
const QList<RolePlan> &rolePlans();
const QList<Stage> &branchPlan();
// The stages of `role`'s run (the closing of bill years follows every one);
// none for a role that does not synchronise.
const QList<Stage> &stagesOf(account_role::Role role);

} // namespace sync_plan
