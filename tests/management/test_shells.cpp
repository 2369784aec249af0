// The three management shells: every key the pages open finds its label in
// each role's list, the pages behind them are the real ones, and
// "التجاوزات" only switches the dashboard's mode.
#include "management_fixture.h"

#include "ui/roles/admin_shell.h"
#include "ui/roles/sysadmin_shell.h"
#include "ui/frame/placeholders.h"
#include "ui/management/admin_dashboard.h"
#include "ui/management/admin_mode.h"
#include "ui/management/branches.h"
#include "ui/roles/director_shell.h"
#include "ui/management/governorates.h"
#include "ui/management/overruns.h"

#include <memory>

using namespace ui;

namespace {

// Holds the getter, not the list, so that each list is fetched only after its role has been set.
struct RoleList
{
    const char *role;
    const Destinations *(*list)();
    QString accounts;
};

// The getters return references; these wrappers turn them into the plain pointers that RoleList's
// function type asks for.
const Destinations *adminList() { return &admin_home::adminDestinations(); }
const Destinations *directorList() { return &director::directorDestinations(); }
const Destinations *sysadminList() { return &sysadmin::sysadminDestinations(); }

} // namespace

class Shells : public ScreenTest
{
};

TEST_F(Shells, EachKeyOpensItsLabelInEachRolesList)
{
    const RoleList roles[] = {{"admin", adminList, QStringLiteral("حسابات الأفرع")},
                              {"director", directorList, QStringLiteral("حسابات المحافظات")},
                              {"sysadmin", sysadminList, QStringLiteral("الإعدادات")}};
    for (const RoleList &r : roles) {
        role(QString::fromLatin1(r.role));
        const Destinations &d = *r.list();
        // A key that is missing gives an empty label, which fails the comparison with a readable
        // message instead of indexing with -1.
        const auto labelAt = [&](Dest key) {
            const int i = indexOf(d, key);
            return i >= 0 ? d[i].label : QString();
        };
        EXPECT_EQ(labelAt(Dest::branches), QStringLiteral("فروع المبيعات")) << r.role;
        EXPECT_EQ(labelAt(Dest::ranking), QStringLiteral("ترتيب المبيعات")) << r.role;
        EXPECT_EQ(labelAt(Dest::cycle), QStringLiteral("النسبة الشهرية")) << r.role;
        EXPECT_EQ(labelAt(Dest::people), QStringLiteral("القرّاء والأمناء")) << r.role;
        EXPECT_EQ(labelAt(Dest::overruns), QStringLiteral("التجاوزات")) << r.role;
        // The sysadmin's list has the accounts data and the reservations in these two places, so
        // the shared labels don't apply.
        if (QLatin1String(r.role) != QLatin1String("sysadmin")) {
            EXPECT_EQ(labelAt(Dest::notices), QStringLiteral("التبليغات")) << r.role;
            EXPECT_EQ(labelAt(Dest::accounts), r.accounts) << r.role;
        }
        // No stand-in behind any entry.
        for (const Destination &e : d) {
            // Built without a parent, so the pointer owns the page and frees it before the next
            // one is made. A null cast means it is not a placeholder.
            std::unique_ptr<QWidget> page(e.builder());
            EXPECT_EQ(qobject_cast<PlaceholderPage *>(page.get()), nullptr) << r.role << ": " << e.label.toStdString();
        }
        std::unique_ptr<QWidget> branches(d[indexOf(d, Dest::branches)].builder());
        EXPECT_NE(qobject_cast<BranchesPage *>(branches.get()), nullptr) << r.role;
        std::unique_ptr<QWidget> overruns(d[indexOf(d, Dest::overruns)].builder());
        EXPECT_NE(qobject_cast<OverrunsAdminPage *>(overruns.get()), nullptr) << r.role;
        // onPick is what lets the shell switch the mode when the entry is picked, although the
        // entry has a page builder too.
        EXPECT_TRUE(bool(d[indexOf(d, Dest::overruns)].onPick)) << r.role;
        // Only the director and the sysadmin have the governorates page, directly after home at
        // index 1.
        if (QLatin1String(r.role) != QLatin1String("admin")) {
            std::unique_ptr<QWidget> govs(d[1].builder());
            EXPECT_NE(qobject_cast<GovernoratesPage *>(govs.get()), nullptr) << r.role;
            EXPECT_EQ(d[1].label, QStringLiteral("المحافظات"));
        }
    }
}

TEST_F(Shells, TheViolationsEntrySwitchesTheModeAndShowsHome)
{
    role(QStringLiteral("admin"), QStringLiteral("ميسان"));
    window(1360, 860);
    auto *shell = new AdminPage(m_window.get());
    hold(shell);
    // Leaves home first; otherwise index 0 at the end would prove nothing about the overruns
    // entry.
    shell->open(Dest::branches);
    QCoreApplication::processEvents();
    EXPECT_EQ(shell->index(), shell->indexOf(Dest::branches));
    shell->open(Dest::overruns);
    QCoreApplication::processEvents();
    // Three effects together: the mode has changed, the shell is back on entry 0, and no
    // OverrunsAdminPage was created in the window. Opening it as an ordinary page would break the
    // last two.
    EXPECT_EQ(admin_dashboard::adminMode(), admin_dashboard::AdminMode::overruns);
    EXPECT_EQ(shell->index(), 0);
    EXPECT_EQ(m_window->findChild<OverrunsAdminPage *>(), nullptr);
}
