/*
 * Checks the reports about a span of time: a month for all readers or for one, reserved accounts,
 * the yearly inventory and the overruns of a month. The two monthly reader reports read the
 * transfers that fill() puts in the store, so it must run before them; the others get their
 * figures as arguments. Text and tables are compared with literal strings and the shared
 * formatters. The last test carries one report of each family through rendering to pages and, on
 * request, to PDF files.
 */
#include "builders_fixture.h"
#include "wait_for.h"

#include "printing/reports/period.h"

using namespace Qt::StringLiterals;

using namespace reports;

// fill() gives the same reader 3000 in cash and 400 electronically, so each side has its own
// figure and `all` must give their sum, 3400. The side also decides the title, the intro and part
// of the file name.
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
        EXPECT_EQ(r.title, QString::fromUtf8(c.title));
        EXPECT_EQ(r.fileName, QString::fromUtf8(c.file));
        EXPECT_EQ(r.intro, QString::fromUtf8(c.intro));
        EXPECT_EQ(r.info, (QList<InfoPair>{{u"الشهر"_s, u"آذار 2026"_s}, {u"الجباية"_s, QString::fromUtf8(c.sideText)}}));
        // The stored branch name begins with the words for a sales branch; the report carries the
        // bare name.
        EXPECT_EQ(r.branch, u"الكحلاء"_s);
        EXPECT_EQ(r.governorate, u"ميسان"_s);
        ASSERT_FALSE(r.tables.isEmpty());
        const ReportTable &main = r.tables[0];
        EXPECT_FALSE(main.caption.has_value());
        // Every active meter reader is listed, also with nothing in the month.
        const int name = col(main, u"اسم قارئ المقياس"_s), home = col(main, u"المنزلي"_s);
        // The name column alone is asserted. If the amount column were missing, value(-1) would
        // give an empty string and the amount check below would fail.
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

// The cash side leaves out the electronic transfer of 15 March, so two rows are expected, for 10
// and 20 March, though this reader has amounts in the second one only.
TEST_F(BuildersTest, OneReadersMonthListsEveryTransfer)
{
    fill();
    const Report r = monthlyReaderReport(zaid, "2026-03", PaySide::cash);
    EXPECT_EQ(r.title, u"الكشف الشهري لقارئ المقياس — الجباية النقدية"_s);
    // The seal is kept as typed; the preview's save cleans the name.
    EXPECT_EQ(r.fileName, u"varnod_reader_12/3_2026-03"_s);
    EXPECT_EQ(r.intro, u"ندرج لكم مبالغ قارئ المقياس زيد كريم (ختم 12/3) لشهر آذار 2026"_s);
    EXPECT_EQ(r.info, (QList<InfoPair>{{u"قارئ المقياس"_s, u"زيد كريم"_s},
                                       {u"رقم الختم"_s, u"12/3"_s},
                                       {u"الشهر"_s, u"آذار 2026"_s}}));
    EXPECT_EQ(r.signatures, L({"أمين الصندوق", "قارئ المقياس", "مسؤول المبيعات"}));
    ASSERT_GE(r.tables.size(), 2); // an industrial amount adds the high-load table
    const ReportTable &main = r.tables[0];
    const int date = col(main, u"تاريخ الترحيل"_s), home = col(main, u"المنزلي"_s),
              receipts = col(main, u"عدد القوائم"_s);
    ASSERT_GE(date, 0);
    // Holds the receipts column to the last place, which the `last()` check on the April totals
    // relies on.
    ASSERT_EQ(receipts, main.columns.size() - 1);
    EXPECT_DOUBLE_EQ(main.columns[date].flex, 1.9);
    EXPECT_FALSE(main.columns[date].centered);
    ASSERT_EQ(main.rows.size(), 2);
    // The first transfer has no row of his: zero amounts, an empty count.
    EXPECT_EQ(main.rows[0][date], format::dayLabel("2026-03-10"));
    EXPECT_EQ(main.rows[0][home], QString());
    EXPECT_EQ(main.rows[0][receipts], QString());
    EXPECT_EQ(main.rows[1][date], format::dayLabel("2026-03-20"));
    EXPECT_EQ(main.rows[1][home], u"3,000"_s);
    EXPECT_EQ(main.rows[1][receipts], u"5"_s);
    // The blank count of the first transfer adds nothing: the total is 5.
    EXPECT_EQ(main.totals->value(receipts), u"5"_s);

    // A month without transfers: no rows, totals of "0".
    const Report april = monthlyReaderReport(zaid, "2026-04", PaySide::all);
    // With no transfers there is no industrial amount either, so just the main table is left.
    ASSERT_EQ(april.tables.size(), 1);
    EXPECT_TRUE(april.tables[0].rows.isEmpty());
    EXPECT_EQ(april.tables[0].totals->value(col(april.tables[0], u"الكلي"_s)), u"0"_s);
    EXPECT_EQ(april.tables[0].totals->last(), u"0"_s);
}

// Branch names are optional. Passing a map adds a fourth column, and an account whose branch is
// not in the map gets an empty cell there.
TEST_F(BuildersTest, ReservationsReportWithAndWithoutBranchNames)
{
    const QList<models::ReservedAccount> accounts{{"123456000011", u"حسن"_s, "2026-03-01", "b1"},
                                          {"123456000029", u"مريم"_s, "2026-03-02", "b9"}};
    const struct
    {
        std::optional<QMap<QString, QString>> names;
        int columns;
        const char *secondBranch;
    } cases[] = {
        {std::nullopt, 3, nullptr},
        {QMap<QString, QString>{{"b1", u"العمارة"_s}}, 4, ""}, // b9 is not in the map
    };
    for (const auto &c : cases) {
        // Options that are not named keep their defaults, here the stored branch name in the intro
        // and the two usual signatures.
        const Report r = reservationsReport(false, u"من 2026/03/01 إلى 2026/03/05"_s, accounts, {.branchNames = c.names});
        EXPECT_EQ(r.title, u"تقرير 01 — الحسابات المحجوزة (الأصولي)"_s);
        EXPECT_EQ(r.fileName, u"varnod_01_ordinary_2026-03-05"_s);
        EXPECT_EQ(r.intro, u"ندرج لكم الحسابات التي حُجزت بالكلف لمبيعات الكحلاء — من 2026/03/01 إلى 2026/03/05"_s);
        EXPECT_EQ(r.info, (QList<InfoPair>{{u"المدة"_s, u"من 2026/03/01 إلى 2026/03/05"_s},
                                           {u"النظام"_s, u"الأصولي"_s},
                                           {u"عدد الحسابات"_s, u"2"_s}}));
        EXPECT_EQ(r.signatures, L({"أمين الصندوق", "مسؤول المبيعات"}));
        ASSERT_EQ(r.tables.size(), 1);
        const ReportTable &t = r.tables[0];
        EXPECT_FALSE(t.caption || t.totals);
        std::vector<Col> cols{{"ت", 0.45, true}, {"رقم الحساب", 1.6, true}, {"اسم صاحب الحساب", 2.6, false}};
        if (c.columns == 4)
            cols.push_back({"الفرع", 1.6, false});
        expectColumns(t, cols);
        EXPECT_EQ(t.rows[0].mid(0, 3), L({"1", "123456000011", "حسن"}));
        // nullptr marks the case without the branch column, where index 3 is past the end of the
        // row.
        if (c.secondBranch) {
            EXPECT_EQ(t.rows[0][3], u"العمارة"_s);
            EXPECT_EQ(t.rows[1][3], QString::fromUtf8(c.secondBranch));
        }
    }
    // The administrator's form: all branches, its own signature; an empty
    // branch name leaves the branch out of the intro.
    const Report all = reservationsReport(true, u"آذار"_s, accounts,
                                          {.branch = QString(), .branchNames = QMap<QString, QString>{},
                                           .governorate = QString(), .signatures = L({"مسؤول البرنامج"})});
    EXPECT_EQ(all.title, u"تقرير 01 — الحسابات المحجوزة (التجاوزات)"_s);
    EXPECT_EQ(all.fileName, u"varnod_01_overruns_2026-03-05"_s);
    EXPECT_EQ(all.intro, u"ندرج لكم الحسابات التي حُجزت بالكلف — آذار"_s);
    // An empty string passed on purpose is kept; the stored branch name does not replace it.
    EXPECT_EQ(all.branch, QString());
    EXPECT_EQ(all.governorate, QString());
    EXPECT_EQ(all.signatures, L({"مسؤول البرنامج"}));
    // Saved last, as it changes the name that later reports would read. The builder looks the
    // setting up when called, so the next report has no branch in its intro.
    repo().saveSettings({{"branch_name", QString()}});
    EXPECT_EQ(reservationsReport(false, u"آذار"_s, {}).intro, u"ندرج لكم الحسابات التي حُجزت بالكلف — آذار"_s);
}

// The current year runs up to the test day, 5 March 2026, and a past one from 1/1 to 31/12.
// Without a branch the stored name is used; with one, that name goes into the intro and the branch
// field.
TEST_F(BuildersTest, InventoryOfThisYearAndOfAnother)
{
    // Loads are keyed by year and month, and months may be missing. The 900 is the industrial
    // amount.
    const QMap<QString, models::LoadSums> loads{{"2026-02", sums(5000)}, {"2026-11", sums(0, 0, 0, 0, 900)}};
    const struct
    {
        int year;
        std::optional<QString> branch;
        const char *period, *intro;
    } cases[] = {
        {2026, std::nullopt, "لغاية يوم الخميس الموافق 2026/03/05",
         "ندرج لكم مبالغ الجباية المرحّلة لمبيعات الكحلاء لسنة 2026 (لغاية يوم الخميس الموافق 2026/03/05)، مجاميع "
         "لكل شهر"},
        {2025, u"المجر"_s, "من 1/1 إلى 31/12",
         "ندرج لكم مبالغ الجباية المرحّلة لمبيعات المجر لسنة 2025 (من 1/1 إلى 31/12)، مجاميع لكل شهر"},
    };
    for (const auto &c : cases) {
        const Report r = inventoryReport(c.branch, loads, u"الجباية"_s, c.year);
        EXPECT_EQ(r.title, u"الجرد السنوي — الجباية"_s);
        EXPECT_EQ(r.intro, QString::fromUtf8(c.intro));
        EXPECT_EQ(r.info, (QList<InfoPair>{{u"السنة"_s, QString::number(c.year)}, {u"المدة"_s, QString::fromUtf8(c.period)}}));
        EXPECT_EQ(r.branch, c.branch.value_or(u"الكحلاء"_s));
        const ReportTable &main = r.tables[0];
        // Twelve rows come out whichever months have loads, so a month's row is its number less
        // one: "2026-02" lands in rows[1].
        ASSERT_EQ(main.rows.size(), 12);
        const int month = col(main, u"الشهر"_s);
        EXPECT_EQ(main.rows[0][month], u"كانون الثاني "_s + QString::number(c.year));
        EXPECT_EQ(main.rows[11][month], u"كانون الأول "_s + QString::number(c.year));
    }
    const Report r = inventoryReport(std::nullopt, loads, u"الجباية"_s, 2026);
    const ReportTable &main = r.tables[0];
    EXPECT_EQ(main.rows[1][col(main, u"المنزلي"_s)], u"5,000"_s);
    EXPECT_EQ(main.rows[0][col(main, u"المنزلي"_s)], QString()); // a month without loads
    EXPECT_EQ(r.tables.size(), 3); // November's industrial amount
}

// The subject is Arabic text; the file name carries the year and a number made from the subject in
// its place.
TEST_F(BuildersTest, InventoryFileNamesAreFixedPerSubject)
{
    // CRC-32 of the UTF-8 subject, unsigned: the same on every run.
    EXPECT_EQ(inventoryFileName(2026, u"الجباية"_s), u"varnod_inventory_2026_2890255723"_s);
    // This checksum is above 2,147,483,647, so formatting it as a signed 32-bit number would print
    // a minus sign.
    EXPECT_EQ(inventoryFileName(2026, u"التجاوزات"_s), u"varnod_inventory_2026_3604757017"_s);
    EXPECT_EQ(inventoryReport(std::nullopt, {}, u"التجاوزات"_s, 2026).fileName,
              u"varnod_inventory_2026_3604757017"_s);
}

// Follows one set of sums through three tables: list amounts, costs in detail and the two
// together. Cash costs are 34,250 + 50,000 = 84,250 and electronic ones 1,000 + 50,000 = 51,000,
// together 135,250. With lists of 12,000 the whole is 147,250, which must also appear in the info.
TEST_F(BuildersTest, OverrunsMonthLeavesZeroCostsEmpty)
{
    models::OverrunsMonthSums sums;
    // The local variable hides the imported sums function, hence the qualified name.
    sums.cash = testing_support::sums(10000);
    sums.electronic = testing_support::sums(0, 2000);
    // The two closing parts differ but share one row: 50,000 cash from closeHome and 50,000
    // electronic from closeCommercial give 100,000.
    sums.costParts = {{models::CostPart::meter, 34250}, {models::CostPart::closeHome, 50000}};
    sums.eCostParts = {{models::CostPart::meter, 1000}, {models::CostPart::closeCommercial, 50000}};
    sums.costCount = 2;
    sums.eCostCount = 0;
    const Report r = overrunsMonthReport("2026-03", sums);
    EXPECT_EQ(r.title, u"التقرير الشهري للتجاوزات — آذار 2026"_s);
    EXPECT_EQ(r.fileName, u"varnod_overruns_month_2026-03"_s);
    EXPECT_EQ(r.intro, u"ندرج لكم التقرير الشهري للتجاوزات النقدية والإلكترونية لمبيعات الكحلاء لشهر آذار 2026، "
                        "مبالغ القوائم وتفاصيل الكلف ومجموعهما"_s);
    EXPECT_EQ(r.info, (QList<InfoPair>{{u"الشهر"_s, u"آذار 2026"_s}, {u"المبلغ الكلي"_s, u"147,250 د.ع"_s}}));
    ASSERT_EQ(r.tables.size(), 3);
    EXPECT_EQ(r.tables[0].caption, u"مبالغ القوائم"_s);
    EXPECT_EQ(col(r.tables[0], u"ت"_s), -1);
    EXPECT_EQ(r.tables[0].rows[0][0], u"التجاوزات النقدية"_s);
    EXPECT_EQ(r.tables[0].rows[1][0], u"التجاوزات الإلكترونية"_s);

    const ReportTable &costs = r.tables[1];
    EXPECT_EQ(costs.caption, u"تفاصيل الكلف"_s);
    expectColumns(costs, {{"ت", 0.5, true}, {"البيان", 2.4, false}, {"النقدية", 1.5, true},
                          {"الإلكترونية", 1.5, true}, {"المجموع", 1.6, true}});
    // Cost kinds without an amount keep their numbered row with blank cells. The count row has no
    // number, a count of 0 is blank too, and the counts stay out of the totals.
    EXPECT_EQ(costs.rows, (QList<QStringList>{L({"1", "قيمة المقياس", "34,250", "1,000", "35,250"}),
                                              L({"2", "أجور العمل", "", "", ""}),
                                              L({"3", "أجور الكشف", "", "", ""}),
                                              L({"4", "إبدال الاسم", "", "", ""}),
                                              L({"5", "الغلق", "50,000", "50,000", "100,000"}),
                                              L({"", "عدد الكلف", "2", "", "2"})}));
    EXPECT_EQ(costs.totals, L({"", "مجموع الكلف", "84,250", "51,000", "135,250"}));

    const ReportTable &whole = r.tables[2];
    EXPECT_EQ(whole.caption, u"المبلغ الكلي"_s);
    EXPECT_EQ(whole.rows, (QList<QStringList>{L({"مجموع مبالغ القوائم", "10,000", "2,000", "12,000"}),
                                              L({"مجموع الكلف", "84,250", "51,000", "135,250"})}));
    EXPECT_EQ(whole.totals, L({"المبلغ الكلي", "94,250", "53,000", "147,250"}));

    // The management's view names the branch it passes.
    const Report other = overrunsMonthReport("2026-03", {}, u"المجر"_s, u"البصرة"_s);
    EXPECT_TRUE(other.intro.contains(u" لمبيعات المجر لشهر "_s));
    EXPECT_EQ(other.branch, u"المجر"_s);
    EXPECT_EQ(other.governorate, u"البصرة"_s);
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
    // The monthly report reads the store; the other two get their figures from the values below.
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
        {"reader_day", readerDayReport({late}, day, u"زيد كريم"_s, "12/3")},
        {"oversight", rankingReport(true, u"ميسان"_s, false, u"آذار 2026"_s,
                                    {{u"العمارة"_s, QString(), 1000000, 850000, 85.0, u"جيد"_s}})},
    };
    for (const auto &[name, report] : family) {
        const QList<QByteArray> pages = testing_support::waitFor(ReportPrinter::pages(report));
        ASSERT_FALSE(pages.isEmpty()) << name;
        QImage first;
        ASSERT_TRUE(first.loadFromData(pages[0], "PNG")) << name;
        // A4 is 210 by 297 mm; at 150 dots per inch that is 1240 by 1754 pixels.
        EXPECT_EQ(first.size(), QSize(1240, 1754)) << name;
        // The folder must exist already: opening a file does not create it, and the assertion then
        // stops the test.
        if (const QString shots = qEnvironmentVariable("VARNOD_SHOTS"); !shots.isEmpty()) {
            QFile f(QDir(shots).filePath(QString::fromLatin1(name) + ".pdf"));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            // The PDF is made from the pages already rendered, and the file is flushed and closed
            // when `f` goes out of scope.
            f.write(ReportPrinter::pdfNow(pages));
        }
    }
}
