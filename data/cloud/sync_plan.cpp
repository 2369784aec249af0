#include "data/cloud/sync_plan.h"

namespace sync_plan {

using namespace synced_tables;

const QList<RolePlan> &rolePlans()
{
    static const QList<RolePlan> plans = {
        {QStringLiteral("reader"),
         {
             {Step::Push, Readings, true, {}},
             {Step::Pull, Readings},
             {Step::Accounts},
         }},
        {QStringLiteral("booker"),
         {
             {Step::Accounts},
         }},
        // The auditor corrects bills and days but never makes one.
        {QStringLiteral("auditor"),
         {
             {Step::Push, Readings, true, {QStringLiteral("bills"), QStringLiteral("reader_days")}},
             {Step::Pull, AuditorReads | Readings},
             {Step::Accounts},
         }},
    };
    return plans;
}

const QList<Stage> &branchPlan()
{
    // The days come from the readers' devices; the branch only receives them.
    static const QList<Stage> stages = {
        {Step::Push, Branch, false, {QStringLiteral("reader_days")}},
        {Step::CostChoice},
        {Step::Pull, Branch},
        {Step::Accounts, 0, false, {}, true},
        {Step::RefreshBranch},
        {Step::Escalate},
        {Step::Notices},
    };
    return stages;
}

const QList<Stage> &stagesOf(const QString &role)
{
    for (const RolePlan &plan : rolePlans())
        if (plan.role == role)
            return plan.stages;
    return branchPlan();
}

} // namespace sync_plan
