// The dashboard's mode as stored and its snapshot cut to the governorate in
// view (the figures are tested with the other management figures, in
// tests/standings).
#include "management_fixture.h"

#include "ui/management/admin_mode.h"
#include "ui/management/gov_scope.h"

using namespace models;
using namespace ui;
using mgmt::branch;
using mgmt::overrunMonth;
using mgmt::pendingDay;
using mgmt::sums;

namespace {

const QString march = QStringLiteral("2026-03");
const QString basra = QStringLiteral("البصرة");
const QString maysan = QStringLiteral("ميسان");

} // namespace

// The director's role is set after the base set-up, so each test begins with a user who is not
// tied to one governorate; the scope test relies on this when it expects both governorates before
// one is chosen.
class Overview : public ScreenTest
{
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        role(QStringLiteral("director"));
    }
};

TEST_F(Overview, ModeIsStoredByName)
{
    using admin_dashboard::AdminMode;
    // The ordinary mode is stored as an empty string, so a setting that is empty and one set back
    // to ordinary read the same.
    const std::pair<AdminMode, const char *> cases[] = {
        {AdminMode::ordinary, ""}, {AdminMode::electronic, "electronic"}, {AdminMode::overruns, "overruns"}};
    for (const auto &[mode, stored] : cases) {
        admin_dashboard::setAdminMode(mode);
        EXPECT_EQ(Repo::instance().setting(QStringLiteral("admin_mode")), QString::fromLatin1(stored));
        EXPECT_EQ(admin_dashboard::adminMode(), mode);
    }
    set(QStringLiteral("admin_mode"), QStringLiteral("Overruns"));
    // Stored names are matched with their case: "Overruns" is not "overruns", and a name that
    // matches nothing falls back to the ordinary mode.
    EXPECT_EQ(admin_dashboard::adminMode(), AdminMode::ordinary);
}

TEST_F(Overview, ScopeCutDropsStrangersAndKeepsTheRest)
{
    AdminOverview o;
    o.branches = {branch("a", maysan, 100), branch("b", basra, 100)};
    // The stranger's amounts are chosen to show in a total if they slip through: the collection is
    // 10 + 20 = 30, and would be 1030 with "ghost"; pending would be 14 instead of 5, and the
    // overruns 12 instead of 4.
    o.collection = {{"a", {{march, sums(10)}}}, {"b", {{march, sums(20)}}}, {"ghost", {{march, sums(1000)}}}};
    o.electronic = {{"a", {{march, sums(3)}}}, {"ghost", {{march, sums(7)}}}};
    o.pending = {pendingDay("a", Channel::cash, 5, 1), pendingDay("ghost", Channel::cash, 9, 1)};
    o.overrunMonths = {overrunMonth("b", march, TransferScope::overruns, 4, 0),
                       overrunMonth("ghost", march, TransferScope::overruns, 8, 0)};
    o.notices = {Notice{}};
    o.holiday = Holiday{};
    // A collection entry of a branch not loaded counts nowhere, even with
    // every governorate in view.
    const AdminOverview all = onlyInScope(o);
    EXPECT_EQ(all.yearTotal(), 30);
    EXPECT_EQ(all.monthTotal(), 30);
    EXPECT_EQ(all.pendingTotal(), 5);
    EXPECT_EQ(all.overrunsMonth().first, 4);
    EXPECT_FALSE(all.electronic.contains(QStringLiteral("ghost")));
    // Notices and the holiday carry no branch here, so the cut passes them on.
    EXPECT_EQ(all.notices.size(), 1);
    EXPECT_TRUE(all.holiday.has_value());
    GovScope::choose(maysan);
    const AdminOverview one = onlyInScope(o);
    // With Maysan chosen only "a" is left: its 10 of the collection and its one pending day stay,
    // while the single overrun of a loaded branch belongs to "b" in Basra and goes.
    ASSERT_EQ(one.branches.size(), 1);
    EXPECT_EQ(one.monthTotal(), 10);
    EXPECT_EQ(one.overrunMonths.size(), 0);
    EXPECT_EQ(one.pending.size(), 1);
}
