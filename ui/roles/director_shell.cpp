#include "ui/roles/director_shell.h"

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

using namespace Qt::StringLiterals;

namespace ui {
namespace {

Destinations build()
{
    Destinations d;
    d << destination(Dest::home, u"space_dashboard_outlined"_s, u"home_rounded"_s, u"الرئيسية"_s, true,
                     [] { return new AdminDashboard; });
    d << destination(Dest::governorates, u"map_outlined"_s, u"map_rounded"_s, u"المحافظات"_s, true,
                     [] { return new GovernoratesPage; });
    d << destination(Dest::branches, u"storefront_outlined"_s, {}, u"فروع المبيعات"_s, false,
                     [] { return new BranchesPage; });
    d << destination(Dest::ranking, u"leaderboard_outlined"_s, u"leaderboard_rounded"_s, u"ترتيب المبيعات"_s, true,
                     [] { return new RankingPage; });
    d << destination(Dest::cycle, u"donut_large_outlined"_s, {}, u"النسبة الشهرية"_s, false,
                     [] { return new CyclePage; });
    d << destination(Dest::people, u"groups_outlined"_s, {}, u"القرّاء والأمناء"_s, false,
                     [] { return new PeoplePage; });
    d << destination(
        Dest::overruns, u"report_outlined"_s, {}, u"التجاوزات"_s, false, [] { return new OverrunsAdminPage; }, true,
        admin_dashboard::setAdminOverrun);
    d << destination(Dest::notices, u"campaign_outlined"_s, {}, u"التبليغات"_s, false,
                     [] { return new NoticesAdminPage; });
    d << destination(Dest::accounts, u"manage_accounts_outlined"_s, {}, u"حسابات المحافظات"_s, false,
                     [] { return new AccountsPage; });
    d << destination(Dest::settings, u"settings_outlined"_s, u"settings_rounded"_s, u"الإعدادات"_s, true,
                     [] { return new AdminSettingsPage; });
    return d;
}

} // namespace

DirectorPage::DirectorPage(QWidget *parent)
    : Shell(&director::directorDestinations(), director::split, parent)
{
    setObjectName(QStringLiteral("DirectorPage"));
}

namespace director {
const Destinations &directorDestinations()
{
    static const Destinations list = build();
    return list;
}
} // namespace director

} // namespace ui
