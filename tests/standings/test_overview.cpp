// The dashboard's snapshot without a screen: the three mode views and every
// figure, on hand-made overviews (the program clock stands on 5 March 2026).
#include "load_sums.h"
#include "management_records.h"
#include "testsupport.h"

#include "data/records/overview.h"

#include <gtest/gtest.h>

using namespace models;
using namespace standings;
using testing_support::branch;
using testing_support::overrunMonth;
using testing_support::pendingDay;
using testing_support::sums;

namespace {

// Matches the month of the test clock, so sums stored under this key are what the month figures
// read; other month keys reach only the year figures.
const QString march = QStringLiteral("2026-03");
const QString basra = QStringLiteral("البصرة");
const QString maysan = QStringLiteral("ميسان");
const QString dhiQar = QStringLiteral("ذي قار");

} // namespace

// The program clock of every test stands on 5 March 2026.
class Overview : public testing_support::TempSupport
{
};

TEST_F(Overview, ViewsCutPendingAndCollection)
{
    AdminOverview o;
    o.branches = {branch("a", maysan, 100)};
    // February gives the year something the month lacks: 60 + 40 = 100 for yearTotal().
    o.collection = {{"a", {{march, sums(60)}, {QStringLiteral("2026-02"), sums(40)}}}};
    o.electronic = {{"a", {{march, sums(15)}}}};
    // The January row lies outside the clock's month. It must stay out of the month figures (7 + 2
    // + 5 + 1 = 15) yet still enter the year (15 + 100 = 115).
    o.overrunMonths = {overrunMonth("a", march, TransferScope::overruns, 7, 2),
                       overrunMonth("a", march, TransferScope::eOverruns, 5, 1),
                       overrunMonth("a", QStringLiteral("2026-01"), TransferScope::overruns, 100, 0)};
    // Each channel holds a different power of two, so a pending total shows exactly which channels
    // a view let through. A wrongly kept or dropped channel cannot be cancelled out by another.
    o.pending = {pendingDay("a", Channel::cash, 1, 0),       pendingDay("a", Channel::eReaders, 2, 0),
                 pendingDay("a", Channel::ePayments, 4, 0),  pendingDay("a", Channel::overruns, 8, 0),
                 pendingDay("a", Channel::overrunCosts, 16, 0), pendingDay("a", Channel::eOverruns, 32, 0),
                 pendingDay("a", Channel::eOverrunCosts, 64, 0)};
    const AdminOverview ord = o.ordinaryView();
    EXPECT_EQ(ord.pendingTotal(), 1 + 2 + 4);
    EXPECT_EQ(ord.yearTotal(), 100);
    EXPECT_EQ(ord.branches.first().monthlyCycle, 100);
    EXPECT_FALSE(ord.forElectronic || ord.forOverruns);
    // The two electronic channels, 2 and 4, belong to this view and to the ordinary one alike;
    // cash, 1, drops out here. The cycle becomes 0 while the branch keeps its name, which leaves
    // the view with nothing to grade a month against.
    const AdminOverview el = o.electronicView();
    EXPECT_EQ(el.pendingTotal(), 2 + 4);
    EXPECT_EQ(el.monthTotal(), 15);
    EXPECT_EQ(el.branches.first().monthlyCycle, 0);
    EXPECT_EQ(el.branches.first().name, o.branches.first().name);
    EXPECT_TRUE(el.forElectronic);
    const AdminOverview ov = o.overrunsView();
    EXPECT_EQ(ov.pendingTotal(), 8 + 16 + 32 + 64);
    // Collected plus costs over both violation books, in the first class.
    EXPECT_EQ(ov.monthTotal(), 7 + 2 + 5 + 1);
    EXPECT_EQ(ov.monthOf(QStringLiteral("a")).home, 15);
    EXPECT_EQ(ov.yearTotal(), 115);
    EXPECT_TRUE(ov.electronic.isEmpty());
    EXPECT_TRUE(ov.forOverruns);
    EXPECT_EQ(ov.branches.first().monthlyCycle, 0);
    // The pair keeps the two books apart, each with its costs included: 7 + 2 and 5 + 1. The strip
    // below splits the same 15 differently, taking the costs 2 + 1 out into their own figure, and
    // its total() leaves pending out.
    EXPECT_EQ(o.overrunsMonth(), std::make_pair(qint64(9), qint64(6)));
    const OverrunsStripFigures strip = o.overrunsStrip();
    EXPECT_EQ(strip.cash, 7);
    EXPECT_EQ(strip.electronic, 5);
    EXPECT_EQ(strip.costs, 3);
    EXPECT_EQ(strip.total(), 15);
    EXPECT_EQ(strip.pending, 8 + 16 + 32 + 64);
    const ElectronicStripFigures es = o.electronicStrip();
    EXPECT_EQ(es.month, 15);
    EXPECT_EQ(es.pending, 6);
}

TEST_F(Overview, LatenessBoundariesAndLimitsByGovernorate)
{
    // The last argument of pendingDay is the age in days. Under limits 3 and 4, ages 3 and 4 warn,
    // 5 is late and 2 passes; branch b at 6 also passes, because its governorate warns only from
    // 8.
    AdminOverview o;
    AdminLimits own; // 3 and 4
    AdminLimits lenient;
    lenient.warnDays = 8;
    lenient.lateDays = 10;
    o.limits = own;
    o.allLimits = {{basra, lenient}};
    o.branches = {branch("w", maysan), branch("l", maysan), branch("x", maysan), branch("b", basra), branch("f", maysan)};
    o.pending = {pendingDay("w", Channel::cash, 10, 3), pendingDay("l", Channel::cash, 10, 4),
                 pendingDay("x", Channel::cash, 10, 5), pendingDay("x", Channel::cash, 10, 1),
                 pendingDay("b", Channel::cash, 10, 6), pendingDay("f", Channel::cash, 10, 2)};
    // Day 5 of the month is too early for low months, so lateness alone decides here. The rows
    // come in the order of o.branches, with the late branch last although it is the worst.
    const QList<FollowUp> f = o.followUps(5);
    ASSERT_EQ(f.size(), 3);
    EXPECT_EQ(f[0].branch.id, QStringLiteral("w"));
    EXPECT_EQ(f[0].reason, FollowUp::Reason::warned);
    EXPECT_EQ(f[1].branch.id, QStringLiteral("l"));
    EXPECT_EQ(f[1].reason, FollowUp::Reason::warned); // exactly the late days is still orange
    EXPECT_EQ(f[2].branch.id, QStringLiteral("x"));
    EXPECT_EQ(f[2].reason, FollowUp::Reason::late);
    EXPECT_EQ(f[2].oldestAge, 5);
    // Once a branch is listed, its younger pending day comes along too: ages 5 and 1, with the
    // oldest setting the reason.
    EXPECT_EQ(f[2].days.size(), 2);
    // Lateness borrows the cycle grades: low selects the late branch x, minimum the merely warned
    // w and l.
    EXPECT_EQ(o.late(CycleGrade::low).size(), 1);
    EXPECT_EQ(o.late(CycleGrade::minimum).size(), 2);
    // An admin has no governorates' limits: its own judge every branch.
    o.allLimits.clear();
    // Branch b, 6 days old, is now measured against 4 and joins the list; f at 2 days still stays
    // out.
    EXPECT_EQ(o.followUps(5).size(), 4);
    EXPECT_EQ(o.limitsFor(QStringLiteral("nobody")).lateDays, 4);
}

TEST_F(Overview, LowMonthsCountFromTheTwentyFirst)
{
    AdminOverview o;
    o.branches = {branch("a", maysan, 1000), branch("n", maysan, 0)};
    // Branch a reaches 100 of 1000, or 10 %, which is low. Branch n has money but a cycle of 0, so
    // there is no percentage and no grade.
    o.collection = {{"a", {{march, sums(100)}}}, {"n", {{march, sums(1)}}}};
    EXPECT_EQ(o.monthGrade(o.branches[0]), CycleGrade::low);
    EXPECT_EQ(o.monthGrade(o.branches[1]), CycleGrade::none);
    EXPECT_TRUE(o.followUps(20).isEmpty());
    const QList<FollowUp> f = o.followUps(21);
    ASSERT_EQ(f.size(), 1);
    EXPECT_EQ(f[0].reason, FollowUp::Reason::lowMonth);
    // No cycle anywhere: every grade none, nothing counted, no low month.
    o.branches = {branch("a", maysan, 0), branch("n", maysan, 0)};
    const GradeCounts g = o.gradeCounts();
    EXPECT_EQ(g.good + g.minimum + g.low, 0);
    EXPECT_TRUE(o.followUps(28).isEmpty());
    // The views without cycles judge only lateness.
    o.branches = {branch("a", maysan, 1000)};
    // The same branch would be a low month in the ordinary figures by day 28. Both views set its
    // cycle to 0, and with nothing pending no reason remains.
    EXPECT_TRUE(o.electronicView().followUps(28).isEmpty());
    EXPECT_TRUE(o.overrunsView().followUps(28).isEmpty());
}

TEST_F(Overview, GradeCounts)
{
    AdminOverview o;
    o.branches = {branch("g", maysan, 100), branch("m", maysan, 100), branch("l", maysan, 100), branch("z", maysan, 0)};
    // With cycles of 100 the sums are percentages: 60 is still minimum and 59 already low. Branch
    // z has no cycle and enters none of the three counts.
    o.collection = {{"g", {{march, sums(80)}}}, {"m", {{march, sums(60)}}}, {"l", {{march, sums(59)}}}};
    const GradeCounts g = o.gradeCounts();
    EXPECT_EQ(g.good, 1);
    EXPECT_EQ(g.minimum, 1);
    EXPECT_EQ(g.low, 1);
}

TEST_F(Overview, NoticesNotReadByAll)
{
    AdminOverview o;
    o.branches = {branch("a", maysan), branch("b", maysan)};
    // An empty recipient addresses the notice to all branches; otherwise only the named branch's
    // reading matters.
    auto notice = [](std::optional<QString> to, QSet<QString> reads) {
        Notice n;
        n.branchId = std::move(to);
        n.noticeReads = std::move(reads);
        return n;
    };
    o.notices = {notice(QStringLiteral("a"), {"a"}), notice(QStringLiteral("a"), {"b"}),
                 notice(std::nullopt, {"a", "b"}), notice(std::nullopt, {"a", "elsewhere"}),
                 notice(std::nullopt, {"a", "b", "elsewhere"})};
    // The second notice counts because b read what was meant for a, and the fourth because b is
    // missing. Its two readers equal the number of branches, so comparing set sizes would miss it;
    // ids from elsewhere must be ignored.
    EXPECT_EQ(o.unreadByAll(), 2);
}

TEST_F(Overview, GovernorateRanking)
{
    AdminOverview o;
    AdminLimits strict;
    strict.pctGood = 95;
    o.allLimits = {{dhiQar, strict}};
    o.branches = {branch("m1", maysan, 1000), branch("m2", maysan, 0), branch("b1", basra, 0),
                  branch("b2", basra, 0),     branch("d1", dhiQar, 100)};
    // Branch m2 has money without a cycle. It adds to the amount of its governorate, 500 + 9000 =
    // 9500, but not to the percent, which stays 500 / 1000; otherwise it would read 950 %.
    o.collection = {{"m1", {{march, sums(500)}}}, {"m2", {{march, sums(9000)}}}, {"b1", {{march, sums(50000)}}},
                    {"d1", {{march, sums(90)}}}};
    const QList<RankRow> rows = o.governorateRanking();
    ASSERT_EQ(rows.size(), 3); // no branch in المثنى
    EXPECT_EQ(rows[0].name, dhiQar);
    EXPECT_DOUBLE_EQ(*rows[0].percent, 90.0);
    EXPECT_EQ(rows[0].grade, CycleGrade::minimum); // its own limits
    EXPECT_EQ(rows[1].name, maysan);
    EXPECT_EQ(rows[1].amount, 9500);
    EXPECT_DOUBLE_EQ(*rows[1].percent, 50.0); // only the cycled branch counts
    // Cycles all 0: after every percent, whatever its amount.
    EXPECT_EQ(rows[2].name, basra);
    EXPECT_FALSE(rows[2].percent.has_value());
    EXPECT_EQ(rows[2].grade, CycleGrade::none);
    // The sums of the removed branches remain in o.collection, but rows follow o.branches, so they
    // create no governorates.
    o.branches = {branch("m1", maysan, 1000)};
    ASSERT_EQ(o.governorateRanking().size(), 1);
    EXPECT_EQ(o.governorateRanking().first().name, maysan);
}

TEST_F(Overview, BranchRankingAndShares)
{
    AdminOverview o;
    o.branches = {branch("a", maysan, 0), branch("b", maysan, 100), branch("c", basra, 100), branch("d", maysan, 1000)};
    // Branch a has the largest amount and still ranks last, since without a cycle it has no
    // percent. Branches d and b tie at 50 %, and 500 beats 50.
    o.collection = {{"a", {{march, sums(9999)}}}, {"b", {{march, sums(50)}}}, {"c", {{march, sums(90)}}},
                    {"d", {{march, sums(500)}}}};
    QStringList order;
    for (const RankRow &r : o.branchRanking())
        order << r.branchId;
    EXPECT_EQ(order, QStringList({"c", "d", "b", "a"})); // 90 %, two at 50 % by amount, then none
    order.clear();
    for (const RankRow &r : o.branchRanking(maysan))
        order << r.branchId;
    EXPECT_EQ(order, QStringList({"d", "b", "a"}));
    const QList<RankRow> el = o.electronicView().branchRanking();
    EXPECT_TRUE(el.isEmpty() || !el.first().share.has_value()); // no electronic money: no shares
    o.electronic = {{"a", {{march, sums(200)}}}, {"b", {{march, sums(50)}}}};
    // Without cycles the amount decides the order. A share is measured against the top row, not
    // the total: 50 / 200 = 0.25. Branches without electronic money keep their rows, hence four.
    const QList<RankRow> shares = o.electronicView().branchRanking();
    ASSERT_EQ(shares.size(), 4);
    EXPECT_EQ(shares[0].branchId, QStringLiteral("a"));
    EXPECT_DOUBLE_EQ(*shares[0].share, 1.0);
    EXPECT_DOUBLE_EQ(*shares[1].share, 0.25);
    EXPECT_FALSE(shares[0].percent.has_value());
}

TEST_F(Overview, ElectronicShare)
{
    AdminOverview o;
    o.branches = {branch("a", maysan)};
    o.electronic = {{"a", {{march, sums(25)}}}};
    // The ordinary month is still 0 here, so there is nothing to divide by and the result is empty
    // rather than 0.
    EXPECT_EQ(AdminOverview::electronicShare(o.electronicView(), o.ordinaryView()), std::nullopt);
    o.collection = {{"a", {{march, sums(200)}}}};
    // The result is a percentage, 25 / 200 = 12.5, unlike the 0 to 1 scale of a row's share. The
    // electronic money is not added to the 200.
    EXPECT_DOUBLE_EQ(*AdminOverview::electronicShare(o.electronicView(), o.ordinaryView()), 12.5);
}
