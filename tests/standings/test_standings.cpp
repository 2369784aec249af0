// The management's figures without a screen: the percentage of a cycle and
// its grade, the lateness of a day, the limits a governorate is judged by,
// and the ranking of branches and governorates: its order, the yearly
// cycles and the governorates' entries.
#include "load_sums.h"

#include "data/records/standings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

using namespace models;
using namespace standings;
using testing_support::sums;

namespace {

const QString maysan = QStringLiteral("ميسان");
const QString basra = QStringLiteral("البصرة");

// The id doubles as the name, so the lists that names() returns can be compared with plain branch
// ids. The governorate defaults to the one most rankings below use as their scope.
BranchInfo info(const QString &id, qint64 cycle, const QString &gov = QStringLiteral("ميسان"))
{
    return BranchInfo{.id = id, .name = id, .governorate = gov, .monthlyCycle = cycle};
}

// The entries' names, in their order.
QStringList names(const QList<Standing> &list)
{
    QStringList out;
    std::transform(list.begin(), list.end(), std::back_inserter(out), [](const Standing &s) { return s.name; });
    return out;
}

} // namespace

TEST(Grading, PercentOfACycle)
{
    // A cycle of zero or less has no percentage at all: the answer is an empty optional, not 0 and
    // not a division by zero. An amount of 0 against a real cycle does give 0.0.
    EXPECT_EQ(percentOf(500, 0), std::nullopt);
    EXPECT_EQ(percentOf(500, -10), std::nullopt);
    EXPECT_DOUBLE_EQ(*percentOf(50, 200), 25.0);
    EXPECT_DOUBLE_EQ(*percentOf(0, 200), 0.0);
    // With limits 80 and 60: 80.0 % is good, 79.9 % minimum, 60 % minimum, 59.9 % low.
    const AdminLimits l;
    // Both limits belong to the better grade: 800 of 1000 is exactly 80.0 and already good, 600 is
    // exactly 60.0 and still minimum.
    EXPECT_EQ(l.grade(percentOf(800, 1000)), CycleGrade::good);
    EXPECT_EQ(l.grade(percentOf(799, 1000)), CycleGrade::minimum);
    EXPECT_EQ(l.grade(percentOf(600, 1000)), CycleGrade::minimum);
    EXPECT_EQ(l.grade(percentOf(599, 1000)), CycleGrade::low);
    // Without a percentage the grade is none, so a branch with no cycle is not shown as low.
    EXPECT_EQ(l.grade(percentOf(599, 0)), CycleGrade::none);
}

TEST(Grading, Lateness)
{
    AdminLimits l34;
    l34.warnDays = 3;
    l34.lateDays = 4;
    AdminLimits l44 = l34;
    l44.warnDays = 4;
    using G = CycleGrade;
    const G n = G::none, o = G::minimum, r = G::low;
    // The position in each list is the age in days. Minimum starts on warnDays itself and low only
    // after lateDays has passed: with 3 and 4, days 3 and 4 are minimum and day 5 is the first low
    // one. With 4 and 4, only day 4 is minimum.
    const std::pair<AdminLimits, QList<G>> cases[] = {{l34, {n, n, n, o, o, r, r}}, {l44, {n, n, n, n, o, r, r}}};
    for (const auto &[limits, grades] : cases)
        for (int age = 0; age <= 6; ++age)
            EXPECT_EQ(lateGrade(age, limits), grades[age]) << "age " << age << " warn " << limits.warnDays;
}

// The ranking and the cycle fall back to the account's own limits; the
// governorates page passes the defaults.
TEST(Grading, LimitsOfAGovernorate)
{
    // The values go by position: pctGood, pctMin, warnDays, lateDays. They differ from the
    // defaults, so a wrong fallback shows up in the checks below.
    const AdminLimits own{85, 70, 2, 5};
    const AdminLimits basras{50, 40, 3, 4};
    RankingData data;
    data.limits = own;
    data.allLimits[basra] = basras;
    EXPECT_EQ(limitsOf(data, basra).pctGood, 50);
    EXPECT_EQ(limitsOf(data, maysan).pctGood, 85);
    EXPECT_EQ(limitsOf(data, maysan).lateDays, 5);
    // This overload knows nothing of the account's own limits; the caller hands in the fallback.
    // So ميسان gets 80 here, where the call with the whole data gave 85.
    EXPECT_EQ(limitsOf(data.allLimits, maysan, AdminLimits::defaults()).pctGood, 80);
    EXPECT_EQ(limitsOf(data.allLimits, maysan, AdminLimits::defaults()).lateDays, 4);
    EXPECT_EQ(limitsOf(data.allLimits, basra, AdminLimits::defaults()).pctMin, 40);
}

TEST(Ranking, OrderOfTheEntries)
{
    struct Case
    {
        const char *name;
        std::optional<double> pa;
        qint64 aa;
        std::optional<double> pb;
        qint64 ab;
        bool byPercent, before, after; // a before b, b before a
    };
    // Where percentages decide, the amounts often point the other way (90 % with 1 against 80 %
    // with 1000), so a comparison that looked at amounts first would fail.
    const Case cases[] = {
        {"the higher percentage first", 90.0, 1, 80.0, 1000, true, true, false},
        {"equal percentages: the larger amount", 85.0, 2000, 85.0, 1000, true, true, false},
        {"a percentage before none", 0.5, 5, std::nullopt, 500, true, true, false},
        {"a percentage of 0 before none", 0.0, 0, std::nullopt, 500, true, true, false},
        {"two none: by amount", std::nullopt, 900, std::nullopt, 100, true, true, false},
        {"equal entries: neither", 50.0, 10, 50.0, 10, true, false, false},
        {"by amount the percentage does not count", std::nullopt, 500, 0.5, 5, false, true, false},
    };
    for (const Case &c : cases) {
        // Each pair is asked both ways round. Equal entries must answer false both times, since
        // the standard sorting algorithms require a strict order and may misbehave with a
        // comparison that calls equal items smaller.
        EXPECT_EQ(ranksBefore(c.pa, c.aa, c.pb, c.ab, c.byPercent), c.before) << c.name;
        EXPECT_EQ(ranksBefore(c.pb, c.ab, c.pa, c.aa, c.byPercent), c.after) << c.name;
    }
    // This compares percentages alone, with no amount to break a tie: an empty one comes after a
    // real one, and two equal or two empty ones give false.
    EXPECT_TRUE(percentBefore(1.0, std::nullopt));
    EXPECT_FALSE(percentBefore(std::nullopt, 1.0));
    EXPECT_FALSE(percentBefore(std::nullopt, std::nullopt));
    EXPECT_FALSE(percentBefore(85.0, 85.0));
    Standing none{.name = "n", .governorate = maysan, .amount = 500, .cycle = 0, .pct = std::nullopt, .grade = CycleGrade::none, .branchCount = 0, .best = {}};
    Standing some{.name = "s", .governorate = maysan, .amount = 5, .cycle = 1000, .pct = 0.5, .grade = CycleGrade::low, .branchCount = 0, .best = {}};
    // The same two entries change places with the flag: 0.5 % beats no percentage, but an amount
    // of 500 beats 5.
    EXPECT_TRUE(sorter(some, none, true));
    EXPECT_FALSE(sorter(none, some, true));
    EXPECT_TRUE(sorter(none, some, false));
}

TEST(Ranking, OrderOfTheStandings)
{
    const QDate today(2026, 3, 10);
    struct Case
    {
        const char *name;
        QList<std::pair<BranchInfo, qint64>> branches; // with the month's amount
        bool byPercent;
        QStringList order;
    };
    // In the third case a and b both reach 50 % with 500, so only their load order can separate
    // them. In the fourth, b and c tie at 900 and b was loaded first, although c stands at 9000 %
    // of its cycle.
    const QList<Case> cases = {
        {"85 % and 85 %: the larger amount first", {{info("a", 1000), 850}, {info("b", 2000), 1700}}, true, {"b", "a"}},
        {"no cycle ranks last, those by amount",
         {{info("a", 0), 9000}, {info("b", 0), 100}, {info("c", 1000), 10}}, true, {"c", "a", "b"}},
        {"equal entries keep the load order", {{info("a", 1000), 500}, {info("b", 1000), 500}, {info("c", 1000), 900}},
         true, {"c", "a", "b"}},
        {"by amount the cycle does not count", {{info("a", 100), 90}, {info("b", 0), 900}, {info("c", 10), 900}}, false,
         {"b", "c", "a"}},
        {"another governorate is out of the department's view",
         {{info("a", 100), 90}, {info("x", 100, basra), 100}}, true, {"a"}},
    };
    for (const Case &c : cases) {
        RankingData data;
        for (const auto &[b, amount] : c.branches) {
            data.branches << b;
            // Amounts are kept by branch id and then by month as yyyy-MM, so the key must match
            // the month put into the choice below.
            data.collection[b.id][QStringLiteral("2026-03")] = sums(amount);
        }
        Choice choice;
        choice.byPercent = c.byPercent;
        choice.month = QStringLiteral("2026-03");
        choice.year = 2026;
        EXPECT_EQ(names(rank(data, choice, today, maysan)), c.order) << c.name;
    }
    // Without a scope every branch ranks.
    RankingData data;
    data.branches << info("a", 100) << info("x", 100, basra);
    data.collection["a"]["2026-03"] = sums(90);
    data.collection["x"]["2026-03"] = sums(100);
    // x leads a by both measures, 100 against 90 on equal cycles, so the expected order is the
    // same by percentage and by amount.
    EXPECT_EQ(names(rank(data, Choice{}, today, std::nullopt)), (QStringList{"x", "a"}));
}

TEST(Ranking, YearlyCyclesAndPercentages)
{
    RankingData data;
    data.branches << info("a", 1000);
    data.collection["a"]["2026-01"] = sums(800);
    data.collection["a"]["2026-02"] = sums(900);
    data.collection["a"]["2026-03"] = sums(5000);
    data.collection["a"]["2025-06"] = sums(0);
    struct Case
    {
        const char *name;
        QDate today;
        int year;
        int done;
        qint64 cycle;
        std::optional<double> pct;
    };
    // The yearly cycle is the monthly one times the finished months. In March that is 2 x 1000,
    // and (800 + 900) of 2000 gives 85 %: the running month's 5000 stays out of the percentage, or
    // it would be 335 %.
    const QList<Case> cases = {
        {"January: nothing finished", {2026, 1, 20}, 2026, 0, 0, std::nullopt},
        {"February: one month", {2026, 2, 20}, 2026, 1, 1000, 80.0},
        {"March: January and February", {2026, 3, 10}, 2026, 2, 2000, 85.0},
        {"last year: twelve months", {2026, 3, 10}, 2025, 12, 12000, 6700 * 100.0 / 12000},
        {"a later year", {2026, 3, 10}, 2027, 0, 0, std::nullopt},
    };
    for (const Case &c : cases) {
        Choice choice;
        choice.yearly = true;
        choice.year = c.year;
        // The month stays March in every case; the expected figures change only with the year and
        // with today.
        choice.month = QStringLiteral("2026-03");
        EXPECT_EQ(doneMonths(c.year, c.today), c.done) << c.name;
        const QList<Standing> list = rank(data, choice, c.today, maysan);
        // The checks below index the list, so an empty one must end the test here. This also skips
        // the cases still to come.
        ASSERT_EQ(list.size(), 1);
        // February's basis is January alone (800), but the amount shown is the year's.
        EXPECT_EQ(list[0].amount, 6700) << c.name;
        EXPECT_EQ(list[0].cycle, c.cycle) << c.name;
        if (c.pct)
            EXPECT_DOUBLE_EQ(*list[0].pct, *c.pct) << c.name;
        else
            EXPECT_FALSE(list[0].pct) << c.name;
    }
}

TEST(Ranking, GovernorateEntries)
{
    RankingData data;
    // البصرة: three branches; ميسان: one without a cycle; المثنى: one; ذي قار: none;
    // and z1 in بغداد, outside the four governorates, which makes no entry.
    data.branches << info("b1", 1000, basra) << info("b2", 3000, basra) << info("b3", 0, basra)
                  << info("m1", 0, maysan) << info("s1", 700, QStringLiteral("المثنى"))
                  << info("z1", 100, QStringLiteral("بغداد"));
    // Against their cycles, b1 stands at 90 % and b2 at 50 %. b3 and m1 have large amounts but no
    // cycle, which separates the ranking by percentage from the one by amount.
    const QMap<QString, qint64> month{{"b1", 900}, {"b2", 1500}, {"b3", 7000}, {"m1", 40000}, {"s1", 1}, {"z1", 100}};
    for (auto it = month.begin(); it != month.end(); ++it)
        data.collection[it.key()]["2026-03"] = sums(it.value());
    data.allLimits[basra] = AdminLimits{50, 40, 3, 4};
    Choice choice;
    choice.governorates = true;
    choice.month = QStringLiteral("2026-03");
    choice.year = 2026;
    const QDate today(2026, 3, 10);
    QList<Standing> list = rank(data, choice, today, std::nullopt);
    // By percentage: البصرة 60 %, المثنى 1 of 700 (about 0.14 %), then ميسان, which has none
    // despite the largest amount. z1 stands at 100 % and would lead if its governorate made an
    // entry.
    ASSERT_EQ(names(list), (QStringList{basra, QStringLiteral("المثنى"), maysan}));
    EXPECT_EQ(list[0].branchCount, 3);
    // All three branches count here: 900 + 1500 + 7000. The percentage below leaves out b3, which
    // has no cycle; with its 7000 it would be 235 %.
    EXPECT_EQ(list[0].amount, 9400);
    EXPECT_EQ(list[0].cycle, 4000);
    EXPECT_DOUBLE_EQ(*list[0].pct, 2400 * 100.0 / 4000); // 60 %: good by البصرة's own 50
    EXPECT_EQ(list[0].grade, CycleGrade::good);
    EXPECT_EQ(list[0].best, QStringLiteral("b1")); // 90 % before 50 %
    EXPECT_EQ(list[1].grade, CycleGrade::low);     // المثنى by the own limits (the defaults here)
    EXPECT_FALSE(list[2].pct);
    // By amount the order becomes 40000, 9400, 1, and the best branch is chosen by the same
    // measure as the ranking, so it moves from b1 to b3.
    choice.byPercent = false;
    list = rank(data, choice, today, std::nullopt);
    EXPECT_EQ(names(list), (QStringList{maysan, basra, QStringLiteral("المثنى")}));
    EXPECT_EQ(list[1].best, QStringLiteral("b3")); // the largest amount
    // The governorate a director picked does not cut the governorates' entries.
    EXPECT_EQ(names(rank(data, choice, today, basra)), names(list));
}
