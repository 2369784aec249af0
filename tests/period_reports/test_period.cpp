#include "builders_fixture.h"

#include "printing/reports/period.h"

using namespace reports;

TEST_F(BuildersTest, MonthlyReadersBySide)
{
    fill();
    const struct
    {
        PaySide side;
        const char *title, *file, *intro, *sideText;
        qint64 zaidHome; // in the main table's "المنزلي"
    } cases[] = {
        {PaySide::cash, "الكشف الشهري لكل العدادين — الجباية النقدية", "varnod_month_cash_2026-03",
         "ندرج لكم مبالغ قارئي المقياس لمبيعات الكحلاء لشهر آذار 2026 — الجباية النقدية", "الجباية النقدية", 3000},
        {PaySide::electronic, "الكشف الشهري لكل العدادين — الجباية الإلكترونية", "varnod_month_electronic_2026-03",
         "ندرج لكم مبالغ قارئي المقياس لمبيعات الكحلاء لشهر آذار 2026 — الجباية الإلكترونية",
         "الجباية الإلكترونية", 400},
        {PaySide::all, "الكشف الشهري لكل العدادين — النقدية والإلكترونية", "varnod_month_all_2026-03",
         "ندرج لكم مبالغ قارئي المقياس لمبيعات الكحلاء لشهر آذار 2026 — النقدية والإلكترونية",
         "النقدية والإلكترونية", 3400},
    };
    for (const auto &c : cases) {
        const Report r = monthlyReadersReport("2026-03", c.side);
        EXPECT_EQ(r.title, S(c.title));
        EXPECT_EQ(r.fileName, S(c.file));
        EXPECT_EQ(r.intro, S(c.intro));
        EXPECT_EQ(r.info, (QList<InfoPair>{{S("الشهر"), S("آذار 2026")}, {S("الجباية"), S(c.sideText)}}));
        EXPECT_EQ(r.branch, S("الكحلاء"));
        EXPECT_EQ(r.governorate, S("ميسان"));
        ASSERT_FALSE(r.tables.isEmpty());
        const ReportTable &main = r.tables[0];
        EXPECT_FALSE(main.caption.has_value());
        // Every active meter reader is listed, also with nothing in the month.
        const int name = col(main, S("اسم قارئ المقياس")), home = col(main, S("المنزلي"));
        ASSERT_GE(name, 0);
        QStringList names;
        QString zaidHome;
        for (const QStringList &row : main.rows) {
            names << row.value(name);
            if (row.value(name) == zaid.name)
                zaidHome = row.value(home);
        }
        EXPECT_TRUE(names.contains(ali.name) && names.contains(zaid.name)) << names.join(",").toStdString();
        EXPECT_EQ(zaidHome, format::money(c.zaidHome));
    }
}

TEST_F(BuildersTest, OneReadersMonthListsEveryTransfer)
{
    fill();
    const Report r = monthlyReaderReport(zaid, "2026-03", PaySide::cash);
    EXPECT_EQ(r.title, S("الكشف الشهري لقارئ المقياس — الجباية النقدية"));
    // The seal is kept as typed; the preview's save cleans the name.
    EXPECT_EQ(r.fileName, S("varnod_reader_12/3_2026-03"));
    EXPECT_EQ(r.intro, S("ندرج لكم مبالغ قارئ المقياس زيد كريم (ختم 12/3) لشهر آذار 2026"));
    EXPECT_EQ(r.info, (QList<InfoPair>{{S("قارئ المقياس"), S("زيد كريم")},
                                       {S("رقم الختم"), S("12/3")},
                                       {S("الشهر"), S("آذار 2026")}}));
    EXPECT_EQ(r.signatures, L({"أمين الصندوق", "قارئ المقياس", "مسؤول المبيعات"}));
    ASSERT_GE(r.tables.size(), 2); // an industrial amount adds the high-load table
    const ReportTable &main = r.tables[0];
    const int date = col(main, S("تاريخ الترحيل")), home = col(main, S("المنزلي")),
              receipts = col(main, S("عدد القوائم"));
    ASSERT_GE(date, 0);
    ASSERT_EQ(receipts, main.columns.size() - 1);
    EXPECT_DOUBLE_EQ(main.columns[date].flex, 1.9);
    EXPECT_FALSE(main.columns[date].centered);
    ASSERT_EQ(main.rows.size(), 2);
    // The first transfer has no row of his: zero amounts, an empty count.
    EXPECT_EQ(main.rows[0][date], format::dayLabel("2026-03-10"));
    EXPECT_EQ(main.rows[0][home], QString());
    EXPECT_EQ(main.rows[0][receipts], QString());
    EXPECT_EQ(main.rows[1][date], format::dayLabel("2026-03-20"));
    EXPECT_EQ(main.rows[1][home], S("3,000"));
    EXPECT_EQ(main.rows[1][receipts], S("5"));
    EXPECT_EQ(main.totals->value(receipts), S("5"));

    // A month without transfers: no rows, totals of "0".
    const Report april = monthlyReaderReport(zaid, "2026-04", PaySide::all);
    ASSERT_EQ(april.tables.size(), 1);
    EXPECT_TRUE(april.tables[0].rows.isEmpty());
    EXPECT_EQ(april.tables[0].totals->value(col(april.tables[0], S("الكلي"))), S("0"));
    EXPECT_EQ(april.tables[0].totals->last(), S("0"));
}

TEST_F(BuildersTest, ReservationsReportWithAndWithoutBranchNames)
{
    const QList<models::ReservedAccount> accounts{{"123456000011", S("حسن"), "2026-03-01", "b1"},
                                          {"123456000029", S("مريم"), "2026-03-02", "b9"}};
    const struct
    {
        std::optional<QMap<QString, QString>> names;
        int columns;
        const char *secondBranch;
    } cases[] = {
        {std::nullopt, 3, nullptr},
        {QMap<QString, QString>{{"b1", S("العمارة")}}, 4, ""}, // b9 is not in the map
    };
    for (const auto &c : cases) {
        const Report r = reservationsReport(false, S("من 2026/03/01 إلى 2026/03/05"), accounts, {.branchNames = c.names});
        EXPECT_EQ(r.title, S("تقرير 01 — الحسابات المحجوزة (الأصولي)"));
        EXPECT_EQ(r.fileName, S("varnod_01_ordinary_2026-03-05"));
        EXPECT_EQ(r.intro, S("ندرج لكم الحسابات التي حُجزت بالكلف لمبيعات الكحلاء — من 2026/03/01 إلى 2026/03/05"));
        EXPECT_EQ(r.info, (QList<InfoPair>{{S("المدة"), S("من 2026/03/01 إلى 2026/03/05")},
                                           {S("النظام"), S("الأصولي")},
                                           {S("عدد الحسابات"), S("2")}}));
        EXPECT_EQ(r.signatures, L({"أمين الصندوق", "مسؤول المبيعات"}));
        ASSERT_EQ(r.tables.size(), 1);
        const ReportTable &t = r.tables[0];
        EXPECT_FALSE(t.caption || t.totals);
        std::vector<Col> cols{{"ت", 0.45, true}, {"رقم الحساب", 1.6, true}, {"اسم صاحب الحساب", 2.6, false}};
        if (c.columns == 4)
            cols.push_back({"الفرع", 1.6, false});
        expectColumns(t, cols);
        EXPECT_EQ(t.rows[0].mid(0, 3), L({"1", "123456000011", "حسن"}));
        if (c.secondBranch) {
            EXPECT_EQ(t.rows[0][3], S("العمارة"));
            EXPECT_EQ(t.rows[1][3], S(c.secondBranch));
        }
    }
    // The administrator's form: all branches, its own signature; an empty
    // branch name leaves the branch out of the intro.
    const Report all = reservationsReport(true, S("آذار"), accounts,
                                          {.branch = QString(), .branchNames = QMap<QString, QString>{},
                                           .governorate = QString(), .signatures = L({"مسؤول البرنامج"})});
    EXPECT_EQ(all.title, S("تقرير 01 — الحسابات المحجوزة (التجاوزات)"));
    EXPECT_EQ(all.fileName, S("varnod_01_overruns_2026-03-05"));
    EXPECT_EQ(all.intro, S("ندرج لكم الحسابات التي حُجزت بالكلف — آذار"));
    EXPECT_EQ(all.branch, QString());
    EXPECT_EQ(all.governorate, QString());
    EXPECT_EQ(all.signatures, L({"مسؤول البرنامج"}));
    repo().saveSettings({{"branch_name", QString()}});
    EXPECT_EQ(reservationsReport(false, S("آذار"), {}).intro, S("ندرج لكم الحسابات التي حُجزت بالكلف — آذار"));
}

TEST_F(BuildersTest, InventoryOfThisYearAndOfAnother)
{
    const QMap<QString, models::LoadSums> loads{{"2026-02", sums(5000)}, {"2026-11", sums(0, 0, 900)}};
    const struct
    {
        int year;
        std::optional<QString> branch;
        const char *period, *intro;
    } cases[] = {
        {2026, std::nullopt, "لغاية يوم الخميس الموافق 2026/03/05",
         "ندرج لكم مبالغ الجباية المرحّلة لمبيعات الكحلاء لسنة 2026 (لغاية يوم الخميس الموافق 2026/03/05)، مجاميع "
         "لكل شهر"},
        {2025, S("المجر"), "من 1/1 إلى 31/12",
         "ندرج لكم مبالغ الجباية المرحّلة لمبيعات المجر لسنة 2025 (من 1/1 إلى 31/12)، مجاميع لكل شهر"},
    };
    for (const auto &c : cases) {
        const Report r = inventoryReport(c.branch, loads, S("الجباية"), c.year);
        EXPECT_EQ(r.title, S("الجرد السنوي — الجباية"));
        EXPECT_EQ(r.intro, S(c.intro));
        EXPECT_EQ(r.info, (QList<InfoPair>{{S("السنة"), QString::number(c.year)}, {S("المدة"), S(c.period)}}));
        EXPECT_EQ(r.branch, c.branch.value_or(S("الكحلاء")));
        const ReportTable &main = r.tables[0];
        ASSERT_EQ(main.rows.size(), 12);
        const int month = col(main, S("الشهر"));
        EXPECT_EQ(main.rows[0][month], S("كانون الثاني ") + QString::number(c.year));
        EXPECT_EQ(main.rows[11][month], S("كانون الأول ") + QString::number(c.year));
    }
    const Report r = inventoryReport(std::nullopt, loads, S("الجباية"), 2026);
    const ReportTable &main = r.tables[0];
    EXPECT_EQ(main.rows[1][col(main, S("المنزلي"))], S("5,000"));
    EXPECT_EQ(main.rows[0][col(main, S("المنزلي"))], QString()); // a month without loads
    EXPECT_EQ(r.tables.size(), 3); // November's industrial amount
}

TEST_F(BuildersTest, InventoryFileNamesAreFixedPerSubject)
{
    // CRC-32 of the UTF-8 subject, unsigned: the same on every run.
    EXPECT_EQ(inventoryFileName(2026, S("الجباية")), S("varnod_inventory_2026_2890255723"));
    EXPECT_EQ(inventoryFileName(2026, S("التجاوزات")), S("varnod_inventory_2026_3604757017"));
    EXPECT_EQ(inventoryReport(std::nullopt, {}, S("التجاوزات"), 2026).fileName,
              S("varnod_inventory_2026_3604757017"));
}

TEST_F(BuildersTest, OverrunsMonthLeavesZeroCostsEmpty)
{
    models::OverrunsMonthSums sums;
    sums.cash = BuildersTest::sums(10000);
    sums.electronic = BuildersTest::sums(0, 2000);
    sums.costParts = {{models::CostPart::meter, 34250}, {models::CostPart::closeHome, 50000}};
    sums.eCostParts = {{models::CostPart::meter, 1000}, {models::CostPart::closeCommercial, 50000}};
    sums.costCount = 2;
    sums.eCostCount = 0;
    const Report r = overrunsMonthReport("2026-03", sums);
    EXPECT_EQ(r.title, S("التقرير الشهري للتجاوزات — آذار 2026"));
    EXPECT_EQ(r.fileName, S("varnod_overruns_month_2026-03"));
    EXPECT_EQ(r.intro, S("ندرج لكم التقرير الشهري للتجاوزات النقدية والإلكترونية لمبيعات الكحلاء لشهر آذار 2026، "
                         "مبالغ القوائم وتفاصيل الكلف ومجموعهما"));
    EXPECT_EQ(r.info, (QList<InfoPair>{{S("الشهر"), S("آذار 2026")}, {S("المبلغ الكلي"), S("147,250 د.ع")}}));
    ASSERT_EQ(r.tables.size(), 3);
    EXPECT_EQ(r.tables[0].caption, S("مبالغ القوائم"));
    EXPECT_EQ(col(r.tables[0], S("ت")), -1);
    EXPECT_EQ(r.tables[0].rows[0][0], S("التجاوزات النقدية"));
    EXPECT_EQ(r.tables[0].rows[1][0], S("التجاوزات الإلكترونية"));

    const ReportTable &costs = r.tables[1];
    EXPECT_EQ(costs.caption, S("تفاصيل الكلف"));
    expectColumns(costs, {{"ت", 0.5, true}, {"البيان", 2.4, false}, {"النقدية", 1.5, true},
                          {"الإلكترونية", 1.5, true}, {"المجموع", 1.6, true}});
    EXPECT_EQ(costs.rows, (QList<QStringList>{L({"1", "قيمة المقياس", "34,250", "1,000", "35,250"}),
                                              L({"2", "أجور العمل", "", "", ""}),
                                              L({"3", "أجور الكشف", "", "", ""}),
                                              L({"4", "إبدال الاسم", "", "", ""}),
                                              L({"5", "الغلق", "50,000", "50,000", "100,000"}),
                                              L({"", "عدد الكلف", "2", "", "2"})}));
    EXPECT_EQ(costs.totals, L({"", "مجموع الكلف", "84,250", "51,000", "135,250"}));

    const ReportTable &whole = r.tables[2];
    EXPECT_EQ(whole.caption, S("المبلغ الكلي"));
    EXPECT_EQ(whole.rows, (QList<QStringList>{L({"مجموع مبالغ القوائم", "10,000", "2,000", "12,000"}),
                                              L({"مجموع الكلف", "84,250", "51,000", "135,250"})}));
    EXPECT_EQ(whole.totals, L({"المبلغ الكلي", "94,250", "53,000", "147,250"}));

    // The management's view names the branch it passes.
    const Report other = overrunsMonthReport("2026-03", {}, S("المجر"), S("البصرة"));
    EXPECT_TRUE(other.intro.contains(S(" لمبيعات المجر لشهر ")));
    EXPECT_EQ(other.branch, S("المجر"));
    EXPECT_EQ(other.governorate, S("البصرة"));
    EXPECT_EQ(other.tables[2].totals, L({"المبلغ الكلي", "0", "0", "0"}));
}

#include "printing/report_printer.h"
#include "printing/reports/oversight.h"
#include "printing/reports/reader_day.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QImage>

// One report of each family goes through the whole pipeline; with
// VARNOD_SHOTS set the PDFs are kept there to be looked at.
TEST_F(BuildersTest, EachFamilyPrintsAsA4Pages)
{
    fill();
    models::Bill late;
    late.accountNo = "123456000011";
    late.amount = 7500;
    late.partial = true;
    late.takenAt = QDateTime(QDate(2026, 3, 4), QTime(21, 5));
    models::ReaderDay day;
    day.date = "2026-03-04";
    day.overrun = true;
    day.pay = models::PayKind::electronic;
    const QList<std::pair<const char *, Report>> family{
        {"period", monthlyReaderReport(zaid, "2026-03", PaySide::all)},
        {"reader_day", readerDayReport({late}, day, S("زيد كريم"), "12/3")},
        {"oversight", rankingReport(true, S("ميسان"), false, S("آذار 2026"),
                                    {{S("العمارة"), QString(), 1000000, 850000, 85.0, S("جيد")}})},
    };
    for (const auto &[name, report] : family) {
        const QList<QByteArray> pages = QCoro::waitFor(ReportPrinter::pages(report));
        ASSERT_FALSE(pages.isEmpty()) << name;
        QImage first;
        ASSERT_TRUE(first.loadFromData(pages[0], "PNG")) << name;
        EXPECT_EQ(first.size(), QSize(1240, 1754)) << name;
        if (const QString shots = qEnvironmentVariable("VARNOD_SHOTS"); !shots.isEmpty()) {
            QFile f(QDir(shots).filePath(QString::fromLatin1(name) + ".pdf"));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(ReportPrinter::pdfNow(pages));
        }
    }
}
