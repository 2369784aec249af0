#pragma once

// The branch shell's destinations by index. The branch home opens its cards'
// destinations by these, and the shell's table lists them in this order.
namespace ui::shell {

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
