#include "ui/roles/sysadmin_shell.h"

#include "ui/sysadmin/accounts_data.h"
#include "ui/admin/admin_settings.h"
#include "ui/sysadmin/sys_accounts.h"
#include "ui/sysadmin/sys_book.h"
#include "ui/sysadmin/sys_reservations.h"
#include "ui/management/admin_dashboard.h"
#include "ui/management/admin_mode.h"
#include "ui/management/branches.h"
#include "ui/management/cycle.h"
#include "ui/management/governorates.h"
#include "ui/management/overruns.h"
#include "ui/management/people.h"
#include "ui/management/ranking.h"

using namespace Qt::StringLiterals;

namespace ui {
namespace {

Destinations build()
{
    Destinations d;
    d << destination(Dest::home, u"space_dashboard_outlined"_s, u"home_rounded"_s, u"الرئيسية"_s, true,
                     [] { return new AdminDashboard; });
    d << destination(Dest::governorates, u"map_outlined"_s, {}, u"المحافظات"_s, false,
                     [] { return new GovernoratesPage; });
    d << destination(Dest::branches, u"storefront_outlined"_s, {}, u"فروع المبيعات"_s, false,
                     [] { return new BranchesPage; });
    d << destination(Dest::ranking, u"leaderboard_outlined"_s, {}, u"ترتيب المبيعات"_s, false,
                     [] { return new RankingPage; });
    d << destination(Dest::cycle, u"donut_large_outlined"_s, {}, u"النسبة الشهرية"_s, false,
                     [] { return new CyclePage; });
    d << destination(Dest::people, u"groups_outlined"_s, {}, u"القرّاء والأمناء"_s, false,
                     [] { return new PeoplePage; });
    d << destination(
        Dest::overruns, u"report_outlined"_s, {}, u"التجاوزات"_s, false, [] { return new OverrunsAdminPage; }, true,
        admin_dashboard::setAdminOverrun);
    d << destination(Dest::accountsData, u"dataset_outlined"_s, u"dataset_rounded"_s, u"بيانات الحسابات"_s, true,
                     [] { return new AccountsDataPage; });
    d << destination(Dest::reservations, u"fact_check_outlined"_s, u"fact_check_rounded"_s, u"تقارير الحجز"_s, true,
                     [] { return new SysReservationsPage; });
    d << destination(Dest::book, u"menu_book_outlined"_s, {}, u"دفتر الحجز"_s, false, [] { return new SysBookPage; });
    d << destination(Dest::cards, u"badge_outlined"_s, {}, u"البطاقات"_s, false, [] { return new SysAccountsPage; });
    d << destination(Dest::settings, u"settings_outlined"_s, u"settings_rounded"_s, u"الإعدادات"_s, true,
                     [] { return new AdminSettingsPage; });
    return d;
}

} // namespace

SysadminPage::SysadminPage(QWidget *parent)
    : Shell(&sysadmin::sysadminDestinations(), sysadmin::split, parent)
{
    setObjectName(QStringLiteral("SysadminPage"));
}

namespace sysadmin {
const Destinations &sysadminDestinations()
{
    static const Destinations list = build();
    return list;
}
} // namespace sysadmin

} // namespace ui
