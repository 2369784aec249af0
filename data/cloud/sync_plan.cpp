/*
 * Holds the stage lists a synchronisation run walks and picks the one for a role. The small makers
 * give the fields a step does not use neutral values, so a plan entry names only what matters to
 * it. Where a plan both pushes and pulls the same tables, the push comes first. The lists are
 * function-local statics, built on first use, so the references handed out stay valid.
 */
#include "data/cloud/sync_plan.h"

namespace sync_plan {

using namespace synced_tables;

namespace {

Stage push(unsigned tables, bool forgiving, QSet<QString> updateOnly = {})
{
    // The values are positional and must keep to the field order of Stage.
    return Stage{Step::Push, tables, forgiving, std::move(updateOnly), false};
}
Stage pull(unsigned tables) { return Stage{Step::Pull, tables, false, {}, false}; }
Stage accounts(bool upload) { return Stage{Step::Accounts, 0, false, {}, upload}; }
Stage step(Step s) { return Stage{s, 0, false, {}, false}; }

} // namespace

const QList<RolePlan> &rolePlans()
{
    static const QList<RolePlan> plans = {
        {account_role::Role::reader,
         {
             push(Readings, true),
             pull(Readings),
             accounts(false),
         }},
        {account_role::Role::booker,
         {
             accounts(false),
         }},
        // The auditor corrects bills and days but never makes one.
        {account_role::Role::auditor,
         {
             push(Readings, true, {QStringLiteral("bills"), QStringLiteral("reader_days")}),
             pull(AuditorReads | Readings),
             accounts(false),
         }},
    };
    return plans;
}

const QList<Stage> &branchPlan()
{
    // The days come from the readers' devices; the branch only receives them.
    static const QList<Stage> stages = {
        push(Branch, false, {QStringLiteral("reader_days")}),
        step(Step::CostChoice),
        pull(Branch),
        accounts(true),
        step(Step::RefreshBranch),
        step(Step::Escalate),
        step(Step::Notices),
    };
    return stages;
}

// The synchronises() test must come before the fallback: without it a director would match no plan
// and be given the branch's. A booker finds its own entry; a branch finds none and falls through
// to branchPlan().
const QList<Stage> &stagesOf(account_role::Role role)
{
    static const QList<Stage> none;
    if (!account_role::synchronises(role))
        return none;
    for (const RolePlan &plan : rolePlans())
        if (plan.role == role)
            return plan.stages;
    return branchPlan();
}

} // namespace sync_plan
