/*
 * Holds one catalogue of the management pages and cuts role lists from it. destinationsOf() looks
 * up each requested key, copies the entry, adjusts the copy to the role and appends it, so the
 * result follows the caller's order, not the catalogue's. The catalogue itself is built once and
 * stays unchanged.
 */
#include "ui/roles/management_destinations.h"

#include "ui/admin/accounts_page.h"
#include "ui/admin/admin_settings.h"
#include "ui/admin/notices_admin.h"
#include "ui/management/admin_dashboard.h"
#include "ui/management/admin_mode.h"
#include "ui/management/branches.h"
#include "ui/management/cycle.h"
#include "ui/management/governorates.h"
#include "ui/management/overruns.h"
#include "ui/management/people.h"
#include "ui/management/ranking.h"
#include "ui/sysadmin/accounts_data.h"
#include "ui/sysadmin/sys_accounts.h"
#include "ui/sysadmin/sys_book.h"
#include "ui/sysadmin/sys_reservations.h"

using namespace Qt::StringLiterals;

namespace ui::management_shells {

namespace {

// Every management destination, its selected icon the one it shows when it
// has a phone-bar item.
const Destinations &every()
{
    // The lambda runs once, on the first call; later calls return the same list by reference.
    static const Destinations all = [] {
        Destinations d;
        d << destination(Dest::home, u"space_dashboard_outlined"_s, u"home_rounded"_s, u"الرئيسية"_s, true,
                         [] { return new AdminDashboard; });
        d << destination(Dest::governorates, u"map_outlined"_s, u"map_rounded"_s, u"المحافظات"_s, true,
                         [] { return new GovernoratesPage; });
        d << destination(Dest::branches, u"storefront_outlined"_s, u"storefront_rounded"_s, u"فروع المبيعات"_s, true,
                         [] { return new BranchesPage; });
        d << destination(Dest::ranking, u"leaderboard_outlined"_s, u"leaderboard_rounded"_s, u"ترتيب المبيعات"_s,
                         true, [] { return new RankingPage; });
        d << destination(Dest::cycle, u"donut_large_outlined"_s, {}, u"النسبة الشهرية"_s, false,
                         [] { return new CyclePage; });
        d << destination(Dest::people, u"groups_outlined"_s, {}, u"القرّاء والأمناء"_s, false,
                         [] { return new PeoplePage; });
        // The one catalogue entry with a callback; setAdminOverrun is passed as a function here,
        // not called.
        d << destination(
            Dest::overruns, u"report_outlined"_s, {}, u"التجاوزات"_s, false, [] { return new OverrunsAdminPage; },
            true, admin_dashboard::setAdminOverrun);
        d << destination(Dest::notices, u"campaign_outlined"_s, u"campaign_rounded"_s, u"التبليغات"_s, true,
                         [] { return new NoticesAdminPage; });
        // The label is left empty, so a role that lists accounts must supply its own in Place, as
        // the department and the director do.
        d << destination(Dest::accounts, u"manage_accounts_outlined"_s, {}, {}, false,
                         [] { return new AccountsPage; });
        d << destination(Dest::accountsData, u"dataset_outlined"_s, u"dataset_rounded"_s, u"بيانات الحسابات"_s,
                         true, [] { return new AccountsDataPage; });
        d << destination(Dest::reservations, u"fact_check_outlined"_s, u"fact_check_rounded"_s, u"تقارير الحجز"_s,
                         true, [] { return new SysReservationsPage; });
        d << destination(Dest::book, u"menu_book_outlined"_s, {}, u"دفتر الحجز"_s, false,
                         [] { return new SysBookPage; });
        d << destination(Dest::cards, u"badge_outlined"_s, {}, u"البطاقات"_s, false,
                         [] { return new SysAccountsPage; });
        d << destination(Dest::settings, u"settings_outlined"_s, u"settings_rounded"_s, u"الإعدادات"_s, true,
                         [] { return new AdminSettingsPage; });
        return d;
    }();
    return all;
}

} // namespace

// Each key must exist in every(). An empty `places` gives an empty list, and a key named twice
// appears twice.
Destinations destinationsOf(const QList<Place> &places)
{
    Destinations list;
    for (const Place &p : places) {
        const int at = indexOf(every(), p.key);
        Q_ASSERT_X(at >= 0, "management_shells::destinationsOf", "a destination no management role has");
        // A copy: the changes below must not reach the shared catalogue, from which the other
        // roles' lists are cut.
        Destination d = every().at(at);
        d.primary = p.primary;
        // Without a phone-bar item the selected icon goes: governorates keeps "map_rounded" for
        // the director but has none for the program administrator. Nothing fills an icon in, so a
        // key whose catalogue icon is empty, such as cycle, needs one there before a role makes it
        // primary.
        if (!p.primary)
            d.selectedIcon.clear();
        // An empty label in the place means the catalogue's own stays.
        if (!p.label.isEmpty())
            d.label = p.label;
        list << d;
    }
    return list;
}

} // namespace ui::management_shells
