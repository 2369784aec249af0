#pragma once

// Hand-made records of the management reads, for the screens' tests and the
// figures' tests alike.
#include "data/records/server_records.h"

#include <QString>

namespace testing_support {

// A branch named "فرع <id>" unless `name` is given.
models::BranchInfo branch(const QString &id, const QString &governorate, qint64 cycle = 0, const QString &name = {});
// A day waiting since 2026-01-01.
models::PendingDay pendingDay(const QString &branchId, models::Channel channel, qint64 amount, qint64 age);
models::OverrunMonth overrunMonth(const QString &branchId, const QString &month, models::TransferScope scope,
                                  qint64 collected, qint64 costs);

} // namespace testing_support
