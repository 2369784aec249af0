/*
 * Builds records from the arguments and leaves fields not set here as default construction leaves
 * them.
 */
#include "management_records.h"

using namespace models;

namespace testing_support {

BranchInfo branch(const QString &id, const QString &governorate, qint64 cycle, const QString &name)
{
    BranchInfo b;
    b.id = id;
    // An empty name counts as none given, so id "7" yields "فرع 7".
    b.name = name.isEmpty() ? QStringLiteral("فرع ") + id : name;
    b.governorate = governorate;
    b.monthlyCycle = cycle;
    return b;
}

PendingDay pendingDay(const QString &branchId, Channel channel, qint64 amount, qint64 age)
{
    PendingDay d;
    d.branchId = branchId;
    d.channel = channel;
    d.amount = amount;
    d.workAge = age;
    // The day is fixed and workAge is taken as given, so the two need not agree.
    d.day = QStringLiteral("2026-01-01");
    return d;
}

OverrunMonth overrunMonth(const QString &branchId, const QString &month, TransferScope scope, qint64 collected,
                          qint64 costs)
{
    OverrunMonth m;
    m.branchId = branchId;
    m.month = month;
    m.scope = scope;
    m.collected = collected;
    m.costs = costs;
    return m;
}

} // namespace testing_support
