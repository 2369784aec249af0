#pragma once

#include "data/cloud/cloud.h"
#include "data/records/overview.h"
#include "ui/management/shared.h"
#include "ui/management/admin_mode.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

// The management dashboard's snapshot: its load from the backend and its cut
// to the governorate in view. No widgets.
namespace ui {

// The snapshot and its figures are plain values (data/records/overview.h).
using standings::AdminOverview;
using standings::ElectronicStripFigures;
using standings::FollowUp;
using standings::GradeCounts;
using standings::OverrunsStripFigures;
using standings::RankRow;

// The overview cut to the governorate in view (GovScope).
AdminOverview onlyInScope(const AdminOverview &o);

namespace admin_dashboard {
// One snapshot of the backend, its calls one after another in a fixed
// order; branches, collection and pending days fail it, the rest degrade.
QCoro::Task<AdminOverview> load();
} // namespace admin_dashboard

} // namespace ui
