#include "ui/roles/branch_shell.h"

#include "data/store/repo.h"
#include "ui/frame/branch_modes.h"
#include "ui/home/home_page.h"
#include "ui/home/hubs.h"
#include "ui/home/inventory_page.h"
#include "ui/home/statements_page.h"
#include "ui/account/settings_page.h"
#include "ui/account/sync_page.h"
#include "ui/costs/costs_page.h"
#include "ui/readers/readers_page.h"
#include "ui/sheets/calc_transfers_page.h"
#include "ui/sheets/sheets_page.h"
#include "ui/transfers/transfer_page.h"

namespace ui {
namespace {

// The tab still switches home when the save fails; the mode stays as it was.
std::function<void()> setMode(models::HomeMode mode)
{
    return [mode] { home_page::setBranchMode(mode); };
}

struct Entry
{
    QString icon;
    QString selectedIcon;
    QString label;
    bool primary = false;
    bool alert = false;
    QList<models::Channel> channels;
    std::function<void()> onPick;
    std::function<QWidget *()> builder;
};

Destination make(Entry e)
{
    Destination d;
    d.icon = e.icon;
    d.onPick = std::move(e.onPick);
    d.channels = e.channels;
    d.alert = e.alert;
    d.selectedIcon = e.selectedIcon;
    d.label = e.label;
    d.builder = std::move(e.builder);
    d.primary = e.primary;
    return d;
}

Destinations build()
{
    using models::Channel;
    using models::HomeMode;
    const auto L = [](const char *s) { return QString::fromUtf8(s); };
    Destinations d;
    d << make({L("space_dashboard_outlined"), L("home_rounded"), L("الرئيسية"), true, false, {}, {},
               [] { return new HomePage; }});
    d << make({L("payments_outlined"), {}, L("الجباية اليومية"), false, false, {Channel::cash}, {},
               [] { return new SheetsPage(Channel::cash); }});
    d << make({L("receipt_long_outlined"), {}, L("الكلف"), false, false, {}, {},
               [] { return new CostsPage(models::TransferScope::cash); }});
    d << make({L("credit_card"), {}, L("الجباية الإلكترونية"), false, false, {Channel::eReaders},
               setMode(HomeMode::electronic), [] { return new ElectronicPage; }});
    d << make({L("outbox_outlined"), {}, L("الترحيل"), false, false, {}, {},
               [] { return new TransferPage(models::TransferScope::cash); }});
    d << make({L("report_outlined"), {}, L("التجاوزات"), false, true, {Channel::overruns, Channel::eOverruns},
               setMode(HomeMode::overruns), [] { return new OverrunsPage; }});
    d << make({L("fact_check_outlined"), {}, L("الكشوفات"), false, false, {}, {},
               [] { return new StatementsPage; }});
    d << make({L("inventory_2_outlined"), {}, L("الجرد السنوي"), false, false, {}, {},
               [] { return new InventoryPage(inventory_page::branchInventory(false), false); }});
    d << make({L("move_to_inbox_outlined"), {}, L("تحويلات الحاسبة"), false, false, {}, {},
               [] { return new CalcTransfersPage(); }});
    d << make({L("badge_outlined"), L("people_alt_rounded"), L("قارئو المقياس"), true, false, {}, {},
               [] { return new ReadersPage; }});
    d << make({L("sync"), L("cloud_sync_rounded"), L("المزامنة"), true, false, {}, {}, [] { return new SyncPage; }});
    d << make({L("settings_outlined"), L("settings_rounded"), L("الإعدادات"), true, false, {}, {},
               [] { return new SettingsPage; }});
    return d;
}

} // namespace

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
