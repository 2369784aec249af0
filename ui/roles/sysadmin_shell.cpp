#include "ui/roles/sysadmin_shell.h"

#include "ui/admin/accounts_data.h"
#include "ui/admin/admin_settings.h"
#include "ui/admin/sys_accounts.h"
#include "ui/admin/sys_book.h"
#include "ui/admin/sys_reservations.h"
#include "ui/frame/placeholders.h"
#include "ui/management/admin_dashboard.h"
#include "ui/management/admin_mode.h"
#include "ui/management/branches.h"
#include "ui/management/cycle.h"
#include "ui/management/governorates.h"
#include "ui/management/overruns.h"
#include "ui/management/people.h"
#include "ui/management/ranking.h"

namespace ui {
namespace {

QString S(const char *utf8) { return QString::fromUtf8(utf8); }

Destinations build()
{
    Destinations d;
    d << destination(S("space_dashboard_outlined"), S("home_rounded"), S("الرئيسية"), true,
                      [] { return new AdminDashboard; });
    d << destination(S("map_outlined"), {}, S("المحافظات"), false, [] { return new GovernoratesPage; });
    d << destination(S("storefront_outlined"), {}, S("فروع المبيعات"), false,
                      [] { return new BranchesPage; });
    d << destination(S("leaderboard_outlined"), {}, S("ترتيب المبيعات"), false,
                      [] { return new RankingPage; });
    d << destination(S("donut_large_outlined"), {}, S("النسبة الشهرية"), false,
                      [] { return new CyclePage; });
    d << destination(S("groups_outlined"), {}, S("القرّاء والأمناء"), false,
                      [] { return new PeoplePage; });
    d << destination(S("report_outlined"), {}, S("التجاوزات"), false, [] { return new OverrunsAdminPage; },
                      true, admin_dashboard::setAdminOverrun);
    d << destination(S("dataset_outlined"), S("dataset_rounded"), S("بيانات الحسابات"), true,
                      [] { return new AccountsDataPage; });
    d << destination(S("fact_check_outlined"), S("fact_check_rounded"), S("تقارير الحجز"), true,
                      [] { return new SysReservationsPage; });
    d << destination(S("menu_book_outlined"), {}, S("دفتر الحجز"), false, [] { return new SysBookPage; });
    d << destination(S("badge_outlined"), {}, S("البطاقات"), false, [] { return new SysAccountsPage; });
    d << destination(S("settings_outlined"), S("settings_rounded"), S("الإعدادات"), true,
                      [] { return new AdminSettingsPage; });
    return d;
}

} // namespace

SysadminPage::SysadminPage(QWidget *parent)
    : Shell(&roles::sysadmin::destinations(), roles::sysadmin::split, parent)
{
    setObjectName(QStringLiteral("SysadminPage"));
}

namespace roles::sysadmin {
const Destinations &destinations()
{
    static const Destinations list = build();
    return list;
}
} // namespace roles::sysadmin

} // namespace ui
