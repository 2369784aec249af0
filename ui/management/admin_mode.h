#pragma once

#include <QString>

// The management home's mode, kept in the setting `admin_mode`.
namespace ui::admin_dashboard {

enum class AdminMode { ordinary, electronic, overruns };

// From the settings held in memory: "overruns", "electronic", else ordinary.
AdminMode adminMode();
// Stores the mode: the empty text for ordinary, otherwise its name.
void setAdminMode(AdminMode mode);
// The pick action of the "التجاوزات" destinations: the dashboard shows the
// violations book.
void setAdminOverrun();

} // namespace ui::admin_dashboard
