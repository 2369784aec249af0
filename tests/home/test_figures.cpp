// The pending figure's working-day age and texts, the ring, its grades and
// the seven-day bars.
#include "frame_fixture.h"

#include "core/format.h"

#include <QVBoxLayout>
#include "ui/frame/count_up.h"
#include "ui/home/month_card.h"
#include "ui/home/ring.h"
#include "ui/home/week_bars.h"
#include "ui/home/pending_figure.h"

using models::CycleGrade;
using testing_support::localMicros;
using ui::MonthCycleCard;
using ui::PendingFigure;
using ui::WeekBars;

namespace {

class Figures : public StillFrameTest
{
protected:
    void SetUp() override
    {
        StillFrameTest::SetUp();
        // Ages and the bar for today are reckoned from this clock, so the expected numbers below
        // hold on whatever day the tests run.
        clock->set(localMicros(2026, 3, 11)); // a Wednesday
    }
};

// Builds the summary a PendingFigure is fed with, setting just the total, the number of sheets and
// the earliest day. The earliest day may be left out with std::nullopt.
Repo::Untransferred pending(qint64 total, int sheets, std::optional<QString> earliest)
{
    Repo::Untransferred u;
    u.total = total;
    u.sheets = sheets;
    u.earliest = std::move(earliest);
    return u;
}

} // namespace

// The age counts the working days after the given day up to and including today. From Thursday 5
// March to Wednesday 11 March that is Sunday, Monday, Tuesday and Wednesday, so 4. A later day and
// text that is no valid date both give 0 rather than a negative number or an error.
TEST_F(Figures, WorkAgeSkipsFridaysAndSaturdays)
{
    const struct
    {
        QDate today;
        const char *day;
        int age;
    } cases[] = {
        {{2026, 3, 11}, "2026-03-11", 0},  // today
        {{2026, 3, 14}, "2026-03-12", 0},  // Thursday seen on Saturday
        {{2026, 3, 11}, "2026-03-08", 3},  // Sunday seen on Wednesday
        {{2026, 3, 11}, "2026-03-05", 4},  // a Thursday a week back: Sun..Wed
        {{2026, 3, 11}, "2026-03-20", 0},  // a later day
        {{2026, 3, 11}, "2025-03-11", 261}, // a year: 52 weeks and a Wednesday
        {{2026, 3, 11}, "2026-02-30", 0},  // does not read as a day
        {{2026, 3, 11}, "not a day", 0},
        {{2026, 3, 11}, "", 0},
    };
    // The age is measured against the clock and takes no date for today, so the clock is moved
    // before each call.
    for (const auto &c : cases) {
        clock->set(localMicros(c.today.year(), c.today.month(), c.today.day()));
        EXPECT_EQ(PendingFigure::workAge(QString::fromUtf8(c.day)), c.age) << c.day;
    }
}

// The figure warns once the age has reached the warn_days setting. An age of 3 stays calm under a
// limit of 5, while an age of 0 already warns under 0 or -2. A blank setting falls back to a limit
// that 3 days reach, and with the unreadable "x" an age of 0 does not warn.
TEST_F(Figures, PendingTextsAndTheRedRule)
{
    const QColor red(0xFF, 0x6B, 0x6F);
    const struct
    {
        const char *warnDays;
        Repo::Untransferred summary;
        QString head, age, compact;
        bool warn;
    } cases[] = {
        {"", pending(125000, 1, QStringLiteral("2026-03-08")), "غير مرحّلة — 1 كشف", "أقدمها منذ 3 يوم عمل",
         "غير مرحّلة  125,000 د.ع  •  1 كشف • منذ 3 يوم", true},
        {"5", pending(125000, 2, QStringLiteral("2026-03-08")), "غير مرحّلة — 2 كشوف", "أقدمها منذ 3 يوم عمل",
         "غير مرحّلة  125,000 د.ع  •  2 كشوف • منذ 3 يوم", false},
        {"x", pending(9000, 3, QStringLiteral("2026-03-11")), "غير مرحّلة — 3 كشوف", "من اليوم",
         "غير مرحّلة  9,000 د.ع  •  3 كشوف • من اليوم", false},
        {"0", pending(9000, 1, QStringLiteral("2026-03-11")), "غير مرحّلة — 1 كشف", "من اليوم",
         "غير مرحّلة  9,000 د.ع  •  1 كشف • من اليوم", true},
        {"-2", pending(9000, 1, QStringLiteral("2026-04-01")), "غير مرحّلة — 1 كشف", "من اليوم",
         "غير مرحّلة  9,000 د.ع  •  1 كشف • من اليوم", true},
    };
    for (const auto &c : cases) {
        set(QStringLiteral("warn_days"), QString::fromUtf8(c.warnDays));
        // Both sizes are built from the same summary and must agree on the warning: the large one
        // is asked directly, the compact one through the colour of its amount.
        PendingFigure large(c.summary, false);
        PendingFigure compact(c.summary, true);
        EXPECT_EQ(large.headText(), c.head) << c.warnDays;
        EXPECT_EQ(large.ageText(), c.age) << c.warnDays;
        EXPECT_EQ(compact.compactText(), c.compact) << c.warnDays;
        EXPECT_EQ(large.warn(), c.warn) << c.warnDays;
        EXPECT_EQ(compact.amountColour(), c.warn ? red : QColor(Qt::white)) << c.warnDays;
        EXPECT_EQ(large.findChild<ui::CountUp *>()->value(), c.summary.total);
    }
}

// The text is rounded but the grade is taken from the exact share: 7996 of 10000 reads 80.0% and
// is still graded minimum, and 5999 reads 60.0% and is low. With blank settings the limits act as
// 80 and 60 percent. Below the target the text keeps one decimal, so 9996 reads 100.0% where the
// full 10000 reads 100%.
TEST_F(Figures, RingTextsGradesAndArcs)
{
    const struct
    {
        const char *target;
        qint64 month;
        const char *pctGood, *pctMin;
        QString text;
        CycleGrade grade;
        // fraction is the first turn of the ring and extra the part beyond the target. Both stop
        // at 1: 15000 of 10000 gives 1 and 0.5, while 31000 gives 1 and 1.
        qreal fraction, extra;
    } cases[] = {
        {"", 5000, "", "", "—", CycleGrade::none, 0, 0},
        {"10000", 0, "", "", "0.0%", CycleGrade::low, 0, 0},
        {"10000", 7996, "", "", "80.0%", CycleGrade::minimum, 0.7996, 0},
        {"10000", 8000, "", "", "80.0%", CycleGrade::good, 0.8, 0},
        {"10000", 6000, "", "", "60.0%", CycleGrade::minimum, 0.6, 0},
        {"10000", 5999, "", "", "60.0%", CycleGrade::low, 0.5999, 0},
        {"10000", 9996, "", "", "100.0%", CycleGrade::good, 0.9996, 0},
        {"10000", 10000, "", "", "100%", CycleGrade::good, 1, 0},
        {"10000", 15000, "", "", "150%", CycleGrade::good, 1, 0.5},
        {"10000", 20000, "", "", "200%", CycleGrade::good, 1, 1},
        {"10000", 31000, "", "", "310%", CycleGrade::good, 1, 1},
        // The minimum limit above the good one: minimum never occurs.
        {"10000", 7500, "70", "90", "75.0%", CycleGrade::good, 0.75, 0},
        {"10000", 6500, "70", "90", "65.0%", CycleGrade::low, 0.65, 0},
    };
    // Target and limits are written anew for each row, blanks included, so no row inherits them
    // from the one before. The month is split over two days with the remainder in the second,
    // which keeps odd sums exact: 5999 becomes 2999 and 3000.
    for (const auto &c : cases) {
        set(QStringLiteral("monthly_cycle"), QString::fromUtf8(c.target));
        set(QStringLiteral("pct_good"), QString::fromUtf8(c.pctGood));
        set(QStringLiteral("pct_min"), QString::fromUtf8(c.pctMin));
        // Only the sum of the month's days counts.
        MonthCycleCard card(false, false, {}, {{"2026-03-02", c.month / 2}, {"2026-03-09", c.month - c.month / 2}});
        const QString at = c.text + QStringLiteral(" of ") + QString::fromUtf8(c.target);
        EXPECT_EQ(card.ring()->percentText(), c.text) << at.toStdString();
        EXPECT_EQ(card.grade(), c.grade) << at.toStdString();
        EXPECT_NEAR(card.ring()->painter().fraction, c.fraction, 1e-9) << at.toStdString();
        EXPECT_NEAR(card.ring()->painter().extra, c.extra, 1e-9) << at.toStdString();
        EXPECT_EQ(card.ring()->painter().colour, ui::month_card::gradeColour(c.grade));
        EXPECT_EQ(card.monthTotal()->value(), c.month);
        // The condition looks at the first character of the target, which is the terminating zero
        // when the target is blank.
        EXPECT_EQ(card.targetText(), *c.target ? QString::fromUtf8("10,000 د.ع") : QString::fromUtf8("لم تُحدَّد بعد"));
    }
    EXPECT_EQ(ui::Ring::percentText(std::nullopt, 0), QStringLiteral("—"));
}

TEST_F(Figures, GradeColoursFollowTheTheme)
{
    // The palette is fetched after applyLook, inside the loop, so the colours are compared with
    // those of the theme just applied. The minimum grade has a fixed colour per theme instead of a
    // palette entry.
    for (const bool dark : {false, true}) {
        applyLook(dark, false);
        const Palette &p = PaletteOf::pal();
        EXPECT_EQ(ui::month_card::gradeColour(CycleGrade::good), p.success);
        EXPECT_EQ(ui::month_card::gradeColour(CycleGrade::minimum), QColor::fromRgba(dark ? 0xFFFFA24D : 0xFFD9700A));
        EXPECT_EQ(ui::month_card::gradeColour(CycleGrade::low), p.danger);
        EXPECT_EQ(ui::month_card::gradeColour(CycleGrade::none), p.accent2);
    }
}

TEST_F(Figures, WeekBarsHeightsColoursAndTips)
{
    // Pairs the amounts with consecutive days from 5 March, so the seventh falls on 11 March, the
    // clock's today.
    const auto week = [](QList<qint64> amounts) {
        WeekBars::Days d;
        for (int i = 0; i < amounts.size(); ++i)
            d << qMakePair(format::addDays(QStringLiteral("2026-03-05"), i), amounts[i]);
        return d;
    };
    // A bar is 5 high plus up to 80 in proportion to the week's largest day: 1000 against 2000
    // gives 5 + 40 = 45, and 1500 gives 65. A week of zeros has no largest amount to divide by and
    // stays at 5 throughout.
    WeekBars empty(week({0, 0, 0, 0, 0, 0, 0}), false, false);
    EXPECT_EQ(empty.heights(), QList<qreal>(7, 5.0));
    EXPECT_EQ(empty.sumText(), QStringLiteral("0"));

    WeekBars one(week({0, 0, 4000, 0, 0, 0, 0}), false, false);
    EXPECT_EQ(one.heights(), (QList<qreal>{5, 5, 85, 5, 5, 5, 5}));
    WeekBars half(week({1000, 2000, 0, 0, 0, 0, 1500}), false, false);
    EXPECT_EQ(half.heights(), (QList<qreal>{45, 85, 5, 5, 5, 5, 65}));
    EXPECT_EQ(half.sumText(), QStringLiteral("4,500"));
    // 2026-03-05 is a Thursday.
    EXPECT_EQ(half.tip(0), QStringLiteral("الخميس 2026/03/05\n1,000 د.ع"));
    // Weekdays are numbered from Monday as 1, as QDate does, so 4 is Thursday and 7 is Sunday.
    EXPECT_EQ(WeekBars::letter(4), QStringLiteral("خ"));
    EXPECT_EQ(WeekBars::letter(7), QStringLiteral("ح"));

    const Palette &p = PaletteOf::pal();
    // When both flags are set the electronic colours win, so the last row repeats the one before
    // it.
    const struct
    {
        bool overruns, electronic;
        QColor todayBottom, todayTop, otherBottom, otherTop;
    } cases[] = {
        {false, false, p.accent, QColor::fromRgba(0xFF3FB5FF), p.soft, theme::alpha(p.accent2, 0.8)},
        {true, false, QColor::fromRgba(0xFFB3261E), QColor::fromRgba(0xFFFF6B6F), theme::alpha(p.danger, 0.22),
         theme::alpha(p.danger, 0.55)},
        {false, true, QColor::fromRgba(0xFF2E5A90), QColor::fromRgba(0xFF7FB2EC),
         theme::alpha(PaletteOf::electronic(), 0.22), theme::alpha(PaletteOf::electronic(), 0.55)},
        {true, true, QColor::fromRgba(0xFF2E5A90), QColor::fromRgba(0xFF7FB2EC),
         theme::alpha(PaletteOf::electronic(), 0.22), theme::alpha(PaletteOf::electronic(), 0.55)},
    };
    for (const auto &c : cases) {
        WeekBars bars(week({1, 2, 3, 4, 5, 6, 7}), c.overruns, c.electronic);
        // Index 6 is today. Index 5, its neighbour, must already have the colours of the other
        // days.
        EXPECT_EQ(bars.colours(6), qMakePair(c.todayBottom, c.todayTop)) << c.overruns << c.electronic;
        EXPECT_EQ(bars.colours(0), qMakePair(c.otherBottom, c.otherTop)) << c.overruns << c.electronic;
        EXPECT_EQ(bars.colours(5), qMakePair(c.otherBottom, c.otherTop)) << c.overruns << c.electronic;
    }
}

TEST_F(Figures, Shots)
{
    if (!shotsWanted())
        GTEST_SKIP() << "VARNOD_SHOTS not set";
    set(QStringLiteral("monthly_cycle"), QStringLiteral("10000000"));
    // These pictures are made on request and nothing in them is asserted. The month of 13400000
    // against a target of 10000000 shows the ring past its first turn, at 134%.
    WeekBars::Days week;
    const QList<qint64> amounts = {900000, 0, 2500000, 1200000, 400000, 3100000, 1800000};
    for (int i = 0; i < 7; ++i)
        week << qMakePair(format::addDays(QStringLiteral("2026-03-05"), i), amounts[i]);
    const struct
    {
        bool overruns, electronic;
        const char *name;
    } modes[] = {{false, false, "ordinary"}, {true, false, "overruns"}, {false, true, "electronic"}};
    for (const bool dark : {false, true})
        for (const auto &m : modes) {
            applyLook(dark, false);
            auto *w = window(720, 420);
            auto *col = new QVBoxLayout(w);
            col->addWidget(new MonthCycleCard(m.overruns, m.electronic, week, {{"2026-03-02", 13400000}}, w));
            auto *hero = new QWidget(w);
            // A plain QWidget paints its palette's Window colour only with this switched on;
            // without it the strong colour would not show behind the figures.
            hero->setAutoFillBackground(true);
            QPalette pal = hero->palette();
            pal.setColor(QPalette::Window, PaletteOf::pal().strong);
            hero->setPalette(pal);
            auto *hcol = new QVBoxLayout(hero);
            hcol->addWidget(new PendingFigure(pending(4750000, 3, QStringLiteral("2026-03-05")), false, hero));
            hcol->addWidget(new PendingFigure(pending(4750000, 1, QStringLiteral("2026-03-11")), true, hero));
            col->addWidget(hero);
            col->addStretch();
            w->show();
            shot(w, QStringLiteral("month-card-%1-%2").arg(QString::fromUtf8(m.name), dark ? "dark" : "light"));
        }
}
