/*
 * Checks the reports that compare branches or look over open and transferred amounts: ranking,
 * monthly cycle, pending days, people and overruns. The tests pass their rows straight to a
 * builder and compare wording, layout and formatted cells with literal text, so no stored
 * transfers are needed. Where a zero amount is checked, it is blank in a row but written as "0" in
 * the totals. A file name without a month carries the test day, 5 March 2026.
 */
#include "builders_fixture.h"

#include "printing/reports/oversight.h"

using namespace Qt::StringLiterals;

using namespace reports;

// Runs one pair of rows through both switches: by percentage or by amount, and branches or
// governorates. They change the title, the intro and the label of the name column; file name,
// signature, cells and totals stay the same.
TEST_F(BuildersTest, RankingByPercentageOrAmount)
{
    // The second row has no cycle and so no percentage; those cells must come out blank while its
    // rating text stays. The first percentage, 85.04, is shown with one decimal as 85.0%.
    const QList<RankingRow> rows{{u"العمارة"_s, u"ميسان"_s, 1000000, 850000, 85.04, u"جيد"_s},
                                 {u"المجر"_s, u"ميسان"_s, 0, 0, std::nullopt, u"بلا دورة"_s}};
    const struct
    {
        bool byPercent, ofGovernorates;
        const char *title, *intro, *nameColumn;
    } cases[] = {
        {true, false, "ترتيب فروع المبيعات حسب النسبة الشهرية",
         "ندرج لكم ترتيب فروع المبيعات من الأعلى إلى الأدنى حسب نسبة الجباية المرحّلة من الدورة الشهرية "
         "(اليومية والإلكترونية) لـ آذار 2026",
         "الفرع"},
        {false, true, "ترتيب المحافظات حسب مبالغ الجباية",
         "ندرج لكم ترتيب المحافظات من الأعلى إلى الأدنى حسب مبالغ الجباية المرحّلة (اليومية والإلكترونية) لـ "
         "آذار 2026",
         "المحافظة"},
    };
    for (const auto &c : cases) {
        const Report r = rankingReport(c.byPercent, u"ميسان"_s, c.ofGovernorates, u"آذار 2026"_s, rows);
        EXPECT_EQ(r.title, QString::fromUtf8(c.title));
        // The date is the test day, not the period, which reaches the builder as finished text.
        EXPECT_EQ(r.fileName, u"varnod_ranking_2026-03-05"_s);
        EXPECT_EQ(r.intro, QString::fromUtf8(c.intro));
        EXPECT_EQ(r.info, (QList<InfoPair>{{u"المدة"_s, u"آذار 2026"_s}, {u"العدد"_s, u"2"_s}}));
        EXPECT_EQ(r.branch, QString());
        EXPECT_EQ(r.governorate, u"ميسان"_s);
        EXPECT_EQ(r.signatures, L({"قسم المبيعات"}));
        ASSERT_EQ(r.tables.size(), 1);
        expectColumns(r.tables[0], {{"ت", 0.45, true}, {c.nameColumn, 2.1, false}, {"الدورة", 1.6, true},
                                    {"الجباية المرحّلة", 1.7, true}, {"النسبة", 0.9, true}, {"التقييم", 1.1, true}});
        EXPECT_EQ(r.tables[0].rows, (QList<QStringList>{L({"1", "العمارة", "1,000,000", "850,000", "85.0%", "جيد"}),
                                                        L({"2", "المجر", "", "", "", "بلا دورة"})}));
        // The overall percentage belongs to the summed amounts: 850,000 of 1,000,000 gives 85.0%.
        // The rating column has no total.
        EXPECT_EQ(r.tables[0].totals, L({"", "المجموع", "1,000,000", "850,000", "85.0%", ""}));
    }
    // All cycles zero: no overall percentage; no rows: sums of "0".
    const Report none = rankingReport(true, QString(), false, u"آذار"_s, {rows[1]});
    EXPECT_EQ(none.tables[0].totals, L({"", "المجموع", "0", "0", "", ""}));
    EXPECT_EQ(rankingReport(true, QString(), false, u"آذار"_s, {}).tables[0].totals,
              L({"", "المجموع", "0", "0", "", ""}));
}

// The month is passed as "2026-03" and appears as a month name in the intro and info, but
// unchanged in the file name.
TEST_F(BuildersTest, MonthlyCycleOfTheBranches)
{
    const Report r = cycleReport("2026-03", {{u"فرع مبيعات العمارة"_s, 2000000, 500000, 25.0, u"ضعيف"_s},
                                             {u"فرع مبيعات المجر"_s, 1000000, 1000000, 100.0, u"جيد"_s}});
    EXPECT_EQ(r.title, u"النسبة الشهرية لفروع المبيعات"_s);
    EXPECT_EQ(r.fileName, u"varnod_cycle_2026-03"_s);
    EXPECT_EQ(r.intro, u"ندرج لكم مبالغ الجباية المرحّلة لفروع المبيعات لشهر آذار 2026 قياساً بالدورة الشهرية لكل فرع"_s);
    EXPECT_EQ(r.info, (QList<InfoPair>{{u"الشهر"_s, u"آذار 2026"_s}}));
    EXPECT_EQ(r.branch, QString());
    EXPECT_EQ(r.governorate, QString());
    EXPECT_EQ(r.signatures, L({"قسم المبيعات"}));
    expectColumns(r.tables[0], {{"ت", 0.45, true}, {"الفرع", 2.2, false}, {"الدورة الشهرية", 1.7, true},
                                {"مبلغ الترحيل", 1.7, true}, {"النسبة", 0.9, true}, {"التقييم", 1.1, true}});
    EXPECT_EQ(r.tables[0].rows[0], L({"1", "فرع مبيعات العمارة", "2,000,000", "500,000", "25.0%", "ضعيف"}));
    // 3,000,000 and 1,500,000 are the column sums, and 50.0% is their ratio. Averaging the rows'
    // 25.0 and 100.0 would give 62.5.
    EXPECT_EQ(r.tables[0].totals, L({"", "المجموع", "3,000,000", "1,500,000", "50.0%", ""}));
}

// The rows carry their age ready counted. An age of 0 is worded as today and 3 as a number of
// days; from 1 to 5 March is four calendar days, so the 3 is printed as passed and not worked out
// from the dates.
TEST_F(BuildersTest, PendingDaysWithTheirAge)
{
    const Report r = pendingReport(u"العمارة"_s, u"ميسان"_s,
                                   {{"2026-03-05", u"الجباية اليومية"_s, 15000, 0},
                                    {"2026-03-01", u"كلف التجاوزات"_s, 0, 3}});
    EXPECT_EQ(r.title, u"المبالغ غير المرحّلة"_s);
    EXPECT_EQ(r.fileName, u"varnod_pending_2026-03-05"_s);
    EXPECT_EQ(r.intro, u"ندرج لكم المبالغ المستلمة لمبيعات العمارة والتي لم تُرحَّل لغاية يوم الخميس الموافق 2026/03/05"_s);
    EXPECT_EQ(r.info, (QList<InfoPair>{{u"عدد الأيام"_s, u"2"_s}}));
    EXPECT_EQ(r.branch, u"العمارة"_s);
    EXPECT_EQ(r.signatures, L({"أمين الصندوق", "مسؤول المبيعات"}));
    expectColumns(r.tables[0], {{"ت", 0.45, true}, {"تاريخ الاستلام", 1.9, false}, {"القسم", 1.7, false},
                                {"المبلغ", 1.7, true}, {"مضى عليه", 1.1, true}});
    EXPECT_EQ(r.tables[0].rows,
              (QList<QStringList>{QStringList{"1", format::dayLabel("2026-03-05"), u"الجباية اليومية"_s, "15,000", u"اليوم"_s},
                                  QStringList{"2", format::dayLabel("2026-03-01"), u"كلف التجاوزات"_s, "", u"3 يوم"_s}}));
    // The blank amount of the second row counts as 0, so 15,000 is the whole sum; the ages are not
    // added up.
    EXPECT_EQ(r.tables[0].totals, L({"", "المجموع", "", "15,000", ""}));
}

// The cashiers are the second argument and may be empty: then there is one table, for the meter
// readers. A non-empty list adds a second table with its own caption and without the seal column.
TEST_F(BuildersTest, PeopleWithAndWithoutCashiers)
{
    const QList<PersonRow> readers{{u"علي"_s, "7", sums(1000)}, {u"زيد"_s, "9", sums(0)}};
    const Report onlyReaders = peopleReport(u"العمارة"_s, {}, u"ميسان"_s, u"شهر آذار 2026"_s, readers);
    EXPECT_EQ(onlyReaders.title, u"مبالغ قارئي المقياس وأمناء الصندوق"_s);
    EXPECT_EQ(onlyReaders.fileName, u"varnod_people_2026-03-05"_s);
    EXPECT_EQ(onlyReaders.intro,
              u"ندرج لكم المبالغ المرحّلة بحساب كل قارئ مقياس وأمين صندوق لمبيعات العمارة لـ شهر آذار 2026"_s);
    EXPECT_EQ(onlyReaders.info, (QList<InfoPair>{{u"المدة"_s, u"شهر آذار 2026"_s}}));
    ASSERT_EQ(onlyReaders.tables.size(), 1);
    const ReportTable &t = onlyReaders.tables[0];
    EXPECT_EQ(t.caption, u"قارئو المقياس"_s);
    // col gives -1 for an absent label, so the seal column is confirmed before it is used as an
    // index.
    ASSERT_GE(col(t, u"رقم الختم"_s), 0);
    EXPECT_DOUBLE_EQ(t.columns[col(t, u"رقم الختم"_s)].flex, 0.9);
    EXPECT_DOUBLE_EQ(t.columns[col(t, u"الاسم"_s)].flex, 2.0);
    EXPECT_EQ(t.rows[1][col(t, u"رقم الختم"_s)], u"9"_s);

    const Report both = peopleReport(u"العمارة"_s, {{u"مريم"_s, QString(), sums(300)}}, u"ميسان"_s, u"س"_s, readers);
    ASSERT_EQ(both.tables.size(), 2);
    EXPECT_EQ(both.tables[1].caption, u"أمناء الصندوق"_s);
    EXPECT_EQ(col(both.tables[1], u"رقم الختم"_s), -1);
    EXPECT_EQ(both.tables[1].rows[0][col(both.tables[1], u"الاسم"_s)], u"مريم"_s);
}

// The row total adds cash, electronic and costs. What is still pending stands apart: the second
// row has 2,000 in total beside 700 pending.
TEST_F(BuildersTest, OverrunsOfAllBranches)
{
    const Report r = overrunsReport(u"ميسان"_s, u"آذار 2026"_s,
                                    {{u"العمارة"_s, 1000, 0, 500, 0, 0}, {u"المجر"_s, 0, 2000, 0, 700, 3}});
    EXPECT_EQ(r.title, u"التجاوزات المرحّلة — آذار 2026"_s);
    EXPECT_EQ(r.fileName, u"varnod_overruns_2026-03-05"_s);
    EXPECT_EQ(r.intro, u"ندرج لكم مبالغ التجاوزات المرحّلة من فروع المبيعات لـ آذار 2026، النقدية والإلكترونية "
                        "والكلف، مع المبالغ المستلمة التي لم تُرحَّل بعد"_s);
    EXPECT_EQ(r.info, (QList<InfoPair>{{u"المدة"_s, u"آذار 2026"_s}, {u"عدد الأفرع"_s, u"2"_s}}));
    EXPECT_EQ(r.branch, QString());
    EXPECT_EQ(r.signatures, L({"قسم المبيعات"}));
    expectColumns(r.tables[0], {{"ت", 0.45, true}, {"الفرع", 2.0, false}, {"التجاوزات النقدية", 1.5, true},
                                {"التجاوزات الإلكترونية", 1.5, true}, {"الكلف", 1.2, true}, {"المجموع", 1.5, true},
                                {"غير مرحّلة الآن", 1.4, true}, {"أيام متأخرة", 0.9, true}});
    EXPECT_EQ(r.tables[0].rows, (QList<QStringList>{L({"1", "العمارة", "1,000", "", "500", "1,500", "", ""}),
                                                    L({"2", "المجر", "", "2,000", "", "2,000", "700", "3"})}));
    // 3,500 is 1,500 plus 2,000, without the pending 700. Late days are summed as well, here 0
    // plus 3.
    EXPECT_EQ(r.tables[0].totals, L({"", "المجموع", "1,000", "2,000", "500", "3,500", "700", "3"}));
    // Without branches there is nothing to add, and all six numeric columns still show "0".
    EXPECT_EQ(overrunsReport(QString(), u"س"_s, {}).tables[0].totals,
              L({"", "المجموع", "0", "0", "0", "0", "0", "0"}));
}

// Joins two views of one branch: amounts transferred in each month, and days received but not yet
// transferred. The year is in the title, intro and info, but the file name has the test day
// instead.
TEST_F(BuildersTest, OneBranchsOverrunsOfAYear)
{
    const QList<OverrunsMonthRow> months{{u"كانون الثاني 2026"_s, 1000, 0, 250, 2}, {u"شباط 2026"_s, 0, 0, 0, 0}};
    const Report r = branchOverrunsReport(u"العمارة"_s, u"ميسان"_s, {{u"الخميس 2026/03/05"_s, u"التجاوزات"_s,
                                                                      u"مفتوح"_s, 0, 0}},
                                          months, 2026);
    EXPECT_EQ(r.title, u"تجاوزات مبيعات العمارة — سنة 2026"_s);
    EXPECT_EQ(r.fileName, u"varnod_overruns_branch_2026-03-05"_s);
    EXPECT_EQ(r.intro, u"ندرج لكم مبالغ التجاوزات المرحّلة لمبيعات العمارة لسنة 2026 لكل شهر، مع أيام التجاوزات "
                        "المستلمة التي لم تُرحَّل بعد"_s);
    EXPECT_EQ(r.info, (QList<InfoPair>{{u"السنة"_s, u"2026"_s}, {u"أيام غير مرحّلة"_s, u"1"_s}}));
    EXPECT_EQ(r.branch, u"العمارة"_s);
    EXPECT_EQ(r.governorate, u"ميسان"_s);
    EXPECT_EQ(r.signatures, L({"قسم المبيعات"}));
    ASSERT_EQ(r.tables.size(), 2);
    EXPECT_EQ(r.tables[0].caption, u"التجاوزات المرحّلة لكل شهر"_s);
    expectColumns(r.tables[0], {{"الشهر", 1.5, false}, {"النقدية", 1.4, true}, {"الإلكترونية", 1.4, true},
                                {"الكلف", 1.2, true}, {"المجموع", 1.5, true}, {"الترحيلات", 0.8, true}});
    // 1,000 cash plus 250 costs gives 1,250. A month without anything keeps its row, with a blank
    // even for the count of transfers.
    EXPECT_EQ(r.tables[0].rows, (QList<QStringList>{L({"كانون الثاني 2026", "1,000", "", "250", "1,250", "2"}),
                                                    L({"شباط 2026", "", "", "", "", ""})}));
    EXPECT_EQ(r.tables[0].totals, L({"المجموع", "1,000", "0", "250", "1,250", "2"}));
    EXPECT_EQ(r.tables[1].caption, u"أيام التجاوزات غير المرحّلة"_s);
    expectColumns(r.tables[1], {{"اليوم", 1.4, false}, {"القسم", 1.8, false}, {"الحالة", 1.2, true},
                                {"المبلغ", 1.4, true}, {"أيام الدوام", 0.9, true}});
    // A pending day of 0 working days shows "0", unlike the late days above.
    EXPECT_EQ(r.tables[1].rows, (QList<QStringList>{L({"الخميس 2026/03/05", "التجاوزات", "مفتوح", "", "0"})}));
    // Working days are not added up, so that cell stays blank; the amount's total is "0" although
    // its row cell is blank.
    EXPECT_EQ(r.tables[1].totals, L({"المجموع", "", "", "0", ""}));

    const Report quiet = branchOverrunsReport(u"العمارة"_s, u"ميسان"_s, {}, {}, 2025);
    // With no pending days the second table is left out, while the monthly table stays and shows
    // zero totals even without months.
    ASSERT_EQ(quiet.tables.size(), 1);
    EXPECT_EQ(quiet.tables[0].totals, L({"المجموع", "0", "0", "0", "0", "0"}));
}
