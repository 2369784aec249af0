#pragma once

#include "data/records/overview.h"

#include <QString>

// The management home's mode, kept in the setting `admin_mode`.
namespace ui::admin_dashboard {

using AdminMode = standings::OverviewMode;

// From the settings held in memory: "overruns", "electronic", else ordinary.
AdminMode adminMode();
// Stores the mode: the empty text for ordinary, otherwise its name.
void setAdminMode(AdminMode mode);
// The pick action of the "التجاوزات" destinations: the dashboard shows the
// violations book.
void setAdminOverrun();

} // namespace ui::admin_dashboard
