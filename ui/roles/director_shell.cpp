#include "ui/roles/director_shell.h"

#include "ui/admin/accounts_page.h"
#include "ui/admin/admin_settings.h"
#include "ui/admin/notices_admin.h"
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
    d << destination(S("map_outlined"), S("map_rounded"), S("المحافظات"), true,
                      [] { return new GovernoratesPage; });
    d << destination(S("storefront_outlined"), {}, S("فروع المبيعات"), false,
                      [] { return new BranchesPage; });
    d << destination(S("leaderboard_outlined"), S("leaderboard_rounded"), S("ترتيب المبيعات"), true,
                      [] { return new RankingPage; });
    d << destination(S("donut_large_outlined"), {}, S("النسبة الشهرية"), false,
                      [] { return new CyclePage; });
    d << destination(S("groups_outlined"), {}, S("القرّاء والأمناء"), false,
                      [] { return new PeoplePage; });
    d << destination(S("report_outlined"), {}, S("التجاوزات"), false, [] { return new OverrunsAdminPage; },
                      true, admin_dashboard::setAdminOverrun);
    d << destination(S("campaign_outlined"), {}, S("التبليغات"), false, [] { return new NoticesAdminPage; });
    d << destination(S("manage_accounts_outlined"), {}, S("حسابات المحافظات"), false,
                      [] { return new AccountsPage; });
    d << destination(S("settings_outlined"), S("settings_rounded"), S("الإعدادات"), true,
                      [] { return new AdminSettingsPage; });
    return d;
}

} // namespace

DirectorPage::DirectorPage(QWidget *parent)
    : Shell(&roles::director::destinations(), roles::director::split, parent)
{
    setObjectName(QStringLiteral("DirectorPage"));
}

namespace roles::director {
const Destinations &destinations()
{
    static const Destinations list = build();
    return list;
}
} // namespace roles::director

} // namespace ui
