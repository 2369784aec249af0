/*
 * Lists the branch office's pages and starts the shell on them. Each entry pairs a key, icons and
 * a label with a lambda that makes the page when called; some also name channels or carry a
 * callback that switches the branch mode. The list is one shared static, so its entries must hold
 * nothing tied to a single shell instance.
 */
#include "ui/roles/branch_shell.h"

#include "ui/frame/branch_modes.h"
#include "ui/home/electronic_page.h"
#include "ui/home/home_page.h"
#include "ui/home/inventory_page.h"
#include "ui/home/overruns_page.h"
#include "ui/home/statements_page.h"
#include "ui/account/settings_page.h"
#include "ui/account/sync_page.h"
#include "ui/costs/costs_page.h"
#include "ui/readers/readers_page.h"
#include "ui/sheets/calc_transfers_page.h"
#include "ui/sheets/sheets_page.h"
#include "ui/transfers/transfer_page.h"

using namespace Qt::StringLiterals;

namespace ui {
namespace {

// The tab still switches home when the save fails; the mode stays as it was.
std::function<void()> setMode(models::HomeMode mode)
{
    // The mode is captured by value because the returned function lives on in the static list,
    // long after this call has returned.
    return [mode] { home_page::setBranchMode(mode); };
}

Destinations build()
{
    using models::Channel;
    using models::HomeMode;
    Destinations d;
    d << destination(Dest::home, u"space_dashboard_outlined"_s, u"home_rounded"_s, u"الرئيسية"_s, true,
                     [] { return new HomePage; });
    d << destination(Dest::sheets, u"payments_outlined"_s, {}, u"الجباية اليومية"_s, false,
                     [] { return new SheetsPage(Channel::cash); }, false, {}, {Channel::cash});
    d << destination(Dest::costs, u"receipt_long_outlined"_s, {}, u"الكلف"_s, false,
                     [] { return new CostsPage(models::TransferScope::cash); });
    d << destination(Dest::electronic, u"credit_card"_s, {}, u"الجباية الإلكترونية"_s, false,
                     [] { return new ElectronicPage; }, false, setMode(HomeMode::electronic), {Channel::eReaders});
    d << destination(Dest::transfer, u"outbox_outlined"_s, {}, u"الترحيل"_s, false,
                     [] { return new TransferPage(models::TransferScope::cash); });
    // Where the electronic entry names one channel for its mode, this one names two, overruns and
    // eOverruns, under a single mode.
    d << destination(Dest::overruns, u"report_outlined"_s, {}, u"التجاوزات"_s, false, [] { return new OverrunsPage; },
                     true, setMode(HomeMode::overruns), {Channel::overruns, Channel::eOverruns});
    d << destination(Dest::statements, u"fact_check_outlined"_s, {}, u"الكشوفات"_s, false,
                     [] { return new StatementsPage; });
    d << destination(Dest::inventory, u"inventory_2_outlined"_s, {}, u"الجرد السنوي"_s, false,
                     [] { return new InventoryPage(inventory_page::branchInventory(false), false); });
    d << destination(Dest::calcTransfers, u"move_to_inbox_outlined"_s, {}, u"تحويلات الحاسبة"_s, false,
                     [] { return new CalcTransfersPage(); });
    // First entry past split = 9: those from home to calcTransfers hold indexes 0 to 8, so an
    // insertion above here needs a new split.
    d << destination(Dest::readers, u"badge_outlined"_s, u"people_alt_rounded"_s, u"قارئو المقياس"_s, true,
                     [] { return new ReadersPage; });
    // Held in a variable because sessionDot is set on the finished entry; that must happen before
    // the list takes its copy.
    Destination sync =
        destination(Dest::sync, u"sync"_s, u"cloud_sync_rounded"_s, u"المزامنة"_s, true, [] { return new SyncPage; });
    sync.sessionDot = true; // nothing reaches the server: the eye finds where to go
    d << sync;
    d << destination(Dest::settings, u"settings_outlined"_s, u"settings_rounded"_s, u"الإعدادات"_s, true,
                     [] { return new SettingsPage; });
    return d;
}

} // namespace

// No object name is set here, unlike in the other role shells; the role table lists this home as
// "Shell".
BranchShell::BranchShell(QWidget *parent)
    : Shell(&shell::destinations(), shell::split, parent)
{
}

namespace shell {
const Destinations &destinations()
{
    static const Destinations list = build();
    return list;
}
} // namespace shell

} // namespace ui
