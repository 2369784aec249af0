#pragma once

#include "ui/frame/shell.h"

namespace ui::shell {

// The branch office's twelve destinations. The branch home opens them by
// index, so the order is part of its contract. Built once on first use and
// shared for the rest of the run.
const Destinations &destinations();

// Indices the branch home and the tests name.
enum BranchTab {
    homeTab = 0,
    sheetsTab = 1,
    costsTab = 2,
    electronicTab = 3,
    transferTab = 4,
    overrunsTab = 5,
    statementsTab = 6,
    inventoryTab = 7,
    calcTransfersTab = 8,
    readersTab = 9,
    syncTab = 10,
    settingsTab = 11,
};

} // namespace ui::shell
