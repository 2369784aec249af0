#pragma once

#include "data/records/models.h"

// The branch home's mode, read from and written to the setting "branch_mode"
// at every call; nothing caches it, so every reader sees a change at once.
namespace ui::home_page {

models::HomeMode branchMode();
bool branchOverrun();
bool branchElectronic();

// Saves the mode (ordinary as the empty text). The store notifies, so every
// loader rebuilds in the new mode. A failing save is written to stderr and
// leaves the mode as it was: callers are taps and never wait for it.
void setBranchMode(models::HomeMode mode);
void setBranchOverrun(bool on);

} // namespace ui::home_page
