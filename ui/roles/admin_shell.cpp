#include "ui/roles/admin_shell.h"

#include "ui/admin/accounts_page.h"
#include "ui/admin/admin_settings.h"
#include "ui/admin/notices_admin.h"
#include "ui/management/admin_dashboard.h"
#include "ui/management/admin_mode.h"
#include "ui/management/branches.h"
#include "ui/management/cycle.h"
#include "ui/management/overruns.h"
#include "ui/management/people.h"
#include "ui/management/ranking.h"

using namespace Qt::StringLiterals;

namespace ui {

namespace {

Destinations buildAdmin()
{
    Destinations d;
    d << destination(Dest::home, u"space_dashboard_outlined"_s, u"home_rounded"_s, u"الرئيسية"_s, true,
                     [] { return new AdminDashboard; });
    d << destination(Dest::branches, u"storefront_outlined"_s, u"storefront_rounded"_s, u"فروع المبيعات"_s, true,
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
    d << destination(Dest::notices, u"campaign_outlined"_s, u"campaign_rounded"_s, u"التبليغات"_s, true,
                     [] { return new NoticesAdminPage; });
    d << destination(Dest::accounts, u"manage_accounts_outlined"_s, {}, u"حسابات الأفرع"_s, false,
                     [] { return new AccountsPage; });
    d << destination(Dest::settings, u"settings_outlined"_s, u"settings_rounded"_s, u"الإعدادات"_s, true,
                     [] { return new AdminSettingsPage; });
    return d;
}

} // namespace

AdminPage::AdminPage(QWidget *parent)
    : Shell(&admin_home::adminDestinations(), admin_home::split, parent)
{
    setObjectName(QStringLiteral("AdminPage"));
}

namespace admin_home {
const Destinations &adminDestinations()
{
    static const Destinations list = buildAdmin();
    return list;
}
} // namespace admin_home

} // namespace ui
