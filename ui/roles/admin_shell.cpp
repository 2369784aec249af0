#include "ui/roles/admin_shell.h"

#include "ui/admin/accounts_page.h"
#include "ui/admin/admin_settings.h"
#include "ui/admin/notices_admin.h"
#include "ui/frame/placeholders.h"
#include "ui/management/admin_dashboard.h"
#include "ui/management/admin_mode.h"
#include "ui/management/branches.h"
#include "ui/management/cycle.h"
#include "ui/management/overruns.h"
#include "ui/management/people.h"
#include "ui/management/ranking.h"

namespace ui {

namespace {

QString S(const char *utf8) { return QString::fromUtf8(utf8); }

Destinations buildAdmin()
{
    Destinations d;
    d << destination(S("space_dashboard_outlined"), S("home_rounded"), S("الرئيسية"), true,
                      [] { return new AdminDashboard; });
    d << destination(S("storefront_outlined"), S("storefront_rounded"), S("فروع المبيعات"), true,
                      [] { return new BranchesPage; });
    d << destination(S("leaderboard_outlined"), {}, S("ترتيب المبيعات"), false,
                      [] { return new RankingPage; });
    d << destination(S("donut_large_outlined"), {}, S("النسبة الشهرية"), false,
                      [] { return new CyclePage; });
    d << destination(S("groups_outlined"), {}, S("القرّاء والأمناء"), false,
                      [] { return new PeoplePage; });
    d << destination(S("report_outlined"), {}, S("التجاوزات"), false, [] { return new OverrunsAdminPage; },
                      true, admin_dashboard::setAdminOverrun);
    d << destination(S("campaign_outlined"), S("campaign_rounded"), S("التبليغات"), true,
                      [] { return new NoticesAdminPage; });
    d << destination(S("manage_accounts_outlined"), {}, S("حسابات الأفرع"), false,
                      [] { return new AccountsPage; });
    d << destination(S("settings_outlined"), S("settings_rounded"), S("الإعدادات"), true,
                      [] { return new AdminSettingsPage; });
    return d;
}

} // namespace

AdminPage::AdminPage(QWidget *parent)
    : Shell(&roles::admin::destinations(), roles::admin::split, parent)
{
    setObjectName(QStringLiteral("AdminPage"));
}

namespace roles::admin {
const Destinations &destinations()
{
    static const Destinations list = buildAdmin();
    return list;
}
} // namespace roles::admin

} // namespace ui
