#include "builders_fixture.h"

#include "printing/reports/oversight.h"

using namespace reports;

TEST_F(BuildersTest, RankingByPercentageOrAmount)
{
    const QList<RankingRow> rows{{S("العمارة"), S("ميسان"), 1000000, 850000, 85.04, S("جيد")},
                                 {S("المجر"), S("ميسان"), 0, 0, std::nullopt, S("بلا دورة")}};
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
        const Report r = rankingReport(c.byPercent, S("ميسان"), c.ofGovernorates, S("آذار 2026"), rows);
        EXPECT_EQ(r.title, S(c.title));
        EXPECT_EQ(r.fileName, S("varnod_ranking_2026-03-05"));
        EXPECT_EQ(r.intro, S(c.intro));
        EXPECT_EQ(r.info, (QList<InfoPair>{{S("المدة"), S("آذار 2026")}, {S("العدد"), S("2")}}));
        EXPECT_EQ(r.branch, QString());
        EXPECT_EQ(r.governorate, S("ميسان"));
        EXPECT_EQ(r.signatures, L({"قسم المبيعات"}));
        ASSERT_EQ(r.tables.size(), 1);
        expectColumns(r.tables[0], {{"ت", 0.45, true}, {c.nameColumn, 2.1, false}, {"الدورة", 1.6, true},
                                    {"الجباية المرحّلة", 1.7, true}, {"النسبة", 0.9, true}, {"التقييم", 1.1, true}});
        EXPECT_EQ(r.tables[0].rows, (QList<QStringList>{L({"1", "العمارة", "1,000,000", "850,000", "85.0%", "جيد"}),
                                                        L({"2", "المجر", "", "", "", "بلا دورة"})}));
        EXPECT_EQ(r.tables[0].totals, L({"", "المجموع", "1,000,000", "850,000", "85.0%", ""}));
    }
    // All cycles zero: no overall percentage; no rows: sums of "0".
    const Report none = rankingReport(true, QString(), false, S("آذار"), {rows[1]});
    EXPECT_EQ(none.tables[0].totals, L({"", "المجموع", "0", "0", "", ""}));
    EXPECT_EQ(rankingReport(true, QString(), false, S("آذار"), {}).tables[0].totals,
              L({"", "المجموع", "0", "0", "", ""}));
}

TEST_F(BuildersTest, MonthlyCycleOfTheBranches)
{
    const Report r = cycleReport("2026-03", {{S("فرع مبيعات العمارة"), 2000000, 500000, 25.0, S("ضعيف")},
                                             {S("فرع مبيعات المجر"), 1000000, 1000000, 100.0, S("جيد")}});
    EXPECT_EQ(r.title, S("النسبة الشهرية لفروع المبيعات"));
    EXPECT_EQ(r.fileName, S("varnod_cycle_2026-03"));
    EXPECT_EQ(r.intro, S("ندرج لكم مبالغ الجباية المرحّلة لفروع المبيعات لشهر آذار 2026 قياساً بالدورة الشهرية لكل فرع"));
    EXPECT_EQ(r.info, (QList<InfoPair>{{S("الشهر"), S("آذار 2026")}}));
    EXPECT_EQ(r.branch, QString());
    EXPECT_EQ(r.governorate, QString());
    EXPECT_EQ(r.signatures, L({"قسم المبيعات"}));
    expectColumns(r.tables[0], {{"ت", 0.45, true}, {"الفرع", 2.2, false}, {"الدورة الشهرية", 1.7, true},
                                {"مبلغ الترحيل", 1.7, true}, {"النسبة", 0.9, true}, {"التقييم", 1.1, true}});
    EXPECT_EQ(r.tables[0].rows[0], L({"1", "فرع مبيعات العمارة", "2,000,000", "500,000", "25.0%", "ضعيف"}));
    EXPECT_EQ(r.tables[0].totals, L({"", "المجموع", "3,000,000", "1,500,000", "50.0%", ""}));
}

TEST_F(BuildersTest, PendingDaysWithTheirAge)
{
    const Report r = pendingReport(S("العمارة"), S("ميسان"),
                                   {{"2026-03-05", S("الجباية اليومية"), 15000, 0},
                                    {"2026-03-01", S("كلف التجاوزات"), 0, 3}});
    EXPECT_EQ(r.title, S("المبالغ غير المرحّلة"));
    EXPECT_EQ(r.fileName, S("varnod_pending_2026-03-05"));
    EXPECT_EQ(r.intro, S("ندرج لكم المبالغ المستلمة لمبيعات العمارة والتي لم تُرحَّل لغاية يوم الخميس الموافق 2026/03/05"));
    EXPECT_EQ(r.info, (QList<InfoPair>{{S("عدد الأيام"), S("2")}}));
    EXPECT_EQ(r.branch, S("العمارة"));
    EXPECT_EQ(r.signatures, L({"أمين الصندوق", "مسؤول المبيعات"}));
    expectColumns(r.tables[0], {{"ت", 0.45, true}, {"تاريخ الاستلام", 1.9, false}, {"القسم", 1.7, false},
                                {"المبلغ", 1.7, true}, {"مضى عليه", 1.1, true}});
    EXPECT_EQ(r.tables[0].rows,
              (QList<QStringList>{QStringList{"1", format::dayLabel("2026-03-05"), S("الجباية اليومية"), "15,000", S("اليوم")},
                                  QStringList{"2", format::dayLabel("2026-03-01"), S("كلف التجاوزات"), "", S("3 يوم")}}));
    EXPECT_EQ(r.tables[0].totals, L({"", "المجموع", "", "15,000", ""}));
}

TEST_F(BuildersTest, PeopleWithAndWithoutCashiers)
{
    const QList<PersonRow> readers{{S("علي"), "7", sums(1000)}, {S("زيد"), "9", sums(0)}};
    const Report onlyReaders = peopleReport(S("العمارة"), {}, S("ميسان"), S("شهر آذار 2026"), readers);
    EXPECT_EQ(onlyReaders.title, S("مبالغ قارئي المقياس وأمناء الصندوق"));
    EXPECT_EQ(onlyReaders.fileName, S("varnod_people_2026-03-05"));
    EXPECT_EQ(onlyReaders.intro,
              S("ندرج لكم المبالغ المرحّلة بحساب كل قارئ مقياس وأمين صندوق لمبيعات العمارة لـ شهر آذار 2026"));
    EXPECT_EQ(onlyReaders.info, (QList<InfoPair>{{S("المدة"), S("شهر آذار 2026")}}));
    ASSERT_EQ(onlyReaders.tables.size(), 1);
    const ReportTable &t = onlyReaders.tables[0];
    EXPECT_EQ(t.caption, S("قارئو المقياس"));
    ASSERT_GE(col(t, S("رقم الختم")), 0);
    EXPECT_DOUBLE_EQ(t.columns[col(t, S("رقم الختم"))].flex, 0.9);
    EXPECT_DOUBLE_EQ(t.columns[col(t, S("الاسم"))].flex, 2.0);
    EXPECT_EQ(t.rows[1][col(t, S("رقم الختم"))], S("9"));

    const Report both = peopleReport(S("العمارة"), {{S("مريم"), QString(), sums(300)}}, S("ميسان"), S("س"), readers);
    ASSERT_EQ(both.tables.size(), 2);
    EXPECT_EQ(both.tables[1].caption, S("أمناء الصندوق"));
    EXPECT_EQ(col(both.tables[1], S("رقم الختم")), -1);
    EXPECT_EQ(both.tables[1].rows[0][col(both.tables[1], S("الاسم"))], S("مريم"));
}

TEST_F(BuildersTest, OverrunsOfAllBranches)
{
    const Report r = overrunsReport(S("ميسان"), S("آذار 2026"),
                                    {{S("العمارة"), 1000, 0, 500, 0, 0}, {S("المجر"), 0, 2000, 0, 700, 3}});
    EXPECT_EQ(r.title, S("التجاوزات المرحّلة — آذار 2026"));
    EXPECT_EQ(r.fileName, S("varnod_overruns_2026-03-05"));
    EXPECT_EQ(r.intro, S("ندرج لكم مبالغ التجاوزات المرحّلة من فروع المبيعات لـ آذار 2026، النقدية والإلكترونية "
                         "والكلف، مع المبالغ المستلمة التي لم تُرحَّل بعد"));
    EXPECT_EQ(r.info, (QList<InfoPair>{{S("المدة"), S("آذار 2026")}, {S("عدد الأفرع"), S("2")}}));
    EXPECT_EQ(r.branch, QString());
    EXPECT_EQ(r.signatures, L({"قسم المبيعات"}));
    expectColumns(r.tables[0], {{"ت", 0.45, true}, {"الفرع", 2.0, false}, {"التجاوزات النقدية", 1.5, true},
                                {"التجاوزات الإلكترونية", 1.5, true}, {"الكلف", 1.2, true}, {"المجموع", 1.5, true},
                                {"غير مرحّلة الآن", 1.4, true}, {"أيام متأخرة", 0.9, true}});
    EXPECT_EQ(r.tables[0].rows, (QList<QStringList>{L({"1", "العمارة", "1,000", "", "500", "1,500", "", ""}),
                                                    L({"2", "المجر", "", "2,000", "", "2,000", "700", "3"})}));
    EXPECT_EQ(r.tables[0].totals, L({"", "المجموع", "1,000", "2,000", "500", "3,500", "700", "3"}));
    EXPECT_EQ(overrunsReport(QString(), S("س"), {}).tables[0].totals,
              L({"", "المجموع", "0", "0", "0", "0", "0", "0"}));
}

TEST_F(BuildersTest, OneBranchsOverrunsOfAYear)
{
    const QList<OverrunsMonthRow> months{{S("كانون الثاني 2026"), 1000, 0, 250, 2}, {S("شباط 2026"), 0, 0, 0, 0}};
    const Report r = branchOverrunsReport(S("العمارة"), S("ميسان"), {{S("الخميس 2026/03/05"), S("التجاوزات"),
                                                                      S("مفتوح"), 0, 0}},
                                          months, 2026);
    EXPECT_EQ(r.title, S("تجاوزات مبيعات العمارة — سنة 2026"));
    EXPECT_EQ(r.fileName, S("varnod_overruns_branch_2026-03-05"));
    EXPECT_EQ(r.intro, S("ندرج لكم مبالغ التجاوزات المرحّلة لمبيعات العمارة لسنة 2026 لكل شهر، مع أيام التجاوزات "
                         "المستلمة التي لم تُرحَّل بعد"));
    EXPECT_EQ(r.info, (QList<InfoPair>{{S("السنة"), S("2026")}, {S("أيام غير مرحّلة"), S("1")}}));
    EXPECT_EQ(r.branch, S("العمارة"));
    EXPECT_EQ(r.governorate, S("ميسان"));
    EXPECT_EQ(r.signatures, L({"قسم المبيعات"}));
    ASSERT_EQ(r.tables.size(), 2);
    EXPECT_EQ(r.tables[0].caption, S("التجاوزات المرحّلة لكل شهر"));
    expectColumns(r.tables[0], {{"الشهر", 1.5, false}, {"النقدية", 1.4, true}, {"الإلكترونية", 1.4, true},
                                {"الكلف", 1.2, true}, {"المجموع", 1.5, true}, {"الترحيلات", 0.8, true}});
    EXPECT_EQ(r.tables[0].rows, (QList<QStringList>{L({"كانون الثاني 2026", "1,000", "", "250", "1,250", "2"}),
                                                    L({"شباط 2026", "", "", "", "", ""})}));
    EXPECT_EQ(r.tables[0].totals, L({"المجموع", "1,000", "0", "250", "1,250", "2"}));
    EXPECT_EQ(r.tables[1].caption, S("أيام التجاوزات غير المرحّلة"));
    expectColumns(r.tables[1], {{"اليوم", 1.4, false}, {"القسم", 1.8, false}, {"الحالة", 1.2, true},
                                {"المبلغ", 1.4, true}, {"أيام الدوام", 0.9, true}});
    // A pending day of 0 working days shows "0", unlike the late days above.
    EXPECT_EQ(r.tables[1].rows, (QList<QStringList>{L({"الخميس 2026/03/05", "التجاوزات", "مفتوح", "", "0"})}));
    EXPECT_EQ(r.tables[1].totals, L({"المجموع", "", "", "0", ""}));

    const Report quiet = branchOverrunsReport(S("العمارة"), S("ميسان"), {}, {}, 2025);
    ASSERT_EQ(quiet.tables.size(), 1);
    EXPECT_EQ(quiet.tables[0].totals, L({"المجموع", "0", "0", "0", "0", "0"}));
}
