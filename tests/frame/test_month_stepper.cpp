// The month control: the bound on the next month and the year carried over.
#include "frame_fixture.h"

#include "core/format.h"
#include "ui/frame/month_stepper.h"

#include <QPushButton>

using testing_support::localMicros;
using ui::MonthStepper;

namespace {

class MonthStepperTest : public FrameTest
{
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        // Makes 2026-03 the current month, which the expected states of the next button below rely
        // on. The base set-up runs first because the clock belongs to the fixture.
        clock->set(localMicros(2026, 3, 11));
    }
};

} // namespace

TEST_F(MonthStepperTest, ShiftCarriesTheYear)
{
    // The larger steps cross more than a year end: 15 back from 2026-03 is three months to 2025-12
    // and twelve more to 2024-12.
    const struct
    {
        const char *month;
        int by;
        const char *want;
    } cases[] = {
        {"2026-01", -1, "2025-12"}, {"2025-12", 1, "2026-01"}, {"2026-12", 1, "2027-01"},
        {"2026-03", -15, "2024-12"}, {"2026-03", 0, "2026-03"}, {"2026-05", 24, "2028-05"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MonthStepper::shift(QString::fromUtf8(c.month), c.by), QString::fromUtf8(c.want)) << c.month << c.by;
}

TEST_F(MonthStepperTest, NextStopsAtTheCurrentMonthPreviousNever)
{
    const struct
    {
        const char *month;
        bool nextEnabled;
    } cases[] = {
        {"2026-03", false}, // the current month
        {"2026-02", true},  // one step back
        {"2026-04", false}, // a later start month cannot step further
        {"2031-01", false},
        {"2019-01", true},
    };
    for (const auto &c : cases) {
        QStringList asked;
        MonthStepper s(QString::fromUtf8(c.month), [&](const QString &m) { asked << m; });
        EXPECT_EQ(s.nextButton()->isEnabled(), c.nextEnabled) << c.month;
        EXPECT_TRUE(s.previousButton()->isEnabled()) << c.month;
        // Clicking a disabled button does nothing, so a stopped next button must leave no entry in
        // the list.
        s.previousButton()->click();
        s.nextButton()->click();
        // Both wants count from the starting month, as the callback only records. From 2026-02 the
        // clicks ask for 2026-01 and then 2026-03; a stepper that moved itself would ask for
        // 2026-02 second.
        QStringList want = {MonthStepper::shift(QString::fromUtf8(c.month), -1)};
        if (c.nextEnabled)
            want << MonthStepper::shift(QString::fromUtf8(c.month), 1);
        EXPECT_EQ(asked, want) << c.month;
    }
    // The owner hands the new month back; the bound follows it.
    MonthStepper s(QStringLiteral("2026-02"), {});
    s.setMonth(QStringLiteral("2026-03"));
    EXPECT_FALSE(s.nextButton()->isEnabled());
    EXPECT_EQ(s.labelText(), format::monthLabel(QStringLiteral("2026-03")));
    EXPECT_EQ(s.previousButton()->toolTip(), QStringLiteral("الشهر السابق"));
    EXPECT_EQ(s.nextButton()->toolTip(), QStringLiteral("الشهر التالي"));
}

TEST_F(MonthStepperTest, TheMonthBarHasNoBoundEitherWay)
{
    // Must hold the two clicks' months and nothing else, so setMonth itself may not call back.
    QStringList asked;
    MonthStepper bar(QStringLiteral("2026-12"), [&](const QString &m) { asked << m; }, MonthStepper::bar());
    for (const char *month : {"2026-03", "2026-12", "2030-01"}) {
        bar.setMonth(QString::fromUtf8(month));
        EXPECT_TRUE(bar.nextButton()->isEnabled()) << month;
    }
    // The month is set again before each click, so both clicks cross a year end: December forward
    // to 2027-01, January back to 2025-12.
    bar.setMonth(QStringLiteral("2026-12"));
    bar.nextButton()->click();
    bar.setMonth(QStringLiteral("2026-01"));
    bar.previousButton()->click();
    EXPECT_EQ(asked, (QStringList{"2027-01", "2025-12"}));
}
