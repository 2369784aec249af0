/*
 * Checks the table builders on records made by hand, without a repository or fixture. The helpers
 * at the top fill in just a few fields of each record, and the tests pass them to the builders and
 * compare the formatted text cell by cell. That fixes the column order, the row numbers and the
 * thousands separators, and also the rule that a zero is blank in a row but "0" in a totals line.
 * The last tests cover day labels, moving the count column, and file names.
 */
#include "load_sums.h"

#include "data/records/cost_types.h"
#include "printing/file_names.h"
#include "printing/report_tables.h"

#include <gtest/gtest.h>

using namespace reports;
using namespace models;
using testing_support::sums;

namespace {

ReaderTotal reader(const QString &name, const LoadSums &s, qint64 receipts = 0)
{
    ReaderTotal t;
    t.name = name;
    t.sealNo = QStringLiteral("7");
    t.sums = s;
    t.receipts = receipts;
    return t;
}

Payment payment(AccountType type, qint64 amount, const QString &cashier = {})
{
    Payment p;
    p.accountType = type;
    p.amount = amount;
    p.cashierName = cashier;
    p.accountNo = QStringLiteral("101");
    return p;
}

// The amount and the parts are stored as given and nothing here makes them agree, so a test that
// shows both must pass parts that add up to the amount.
Cost cost(int type, qint64 amount, PartAmounts parts = {})
{
    Cost c;
    c.type = type;
    c.amount = amount;
    c.parts = parts;
    c.date = QStringLiteral("2026-03-05");
    return c;
}

Sheet sheetOn(const QString &day)
{
    Sheet s;
    s.date = day;
    return s;
}

QStringList labels(const ReportTable &t)
{
    QStringList out;
    for (const ReportColumn &c : t.columns)
        out.append(c.label);
    return out;
}

} // namespace

TEST(LoadTables, HighLoadTablesOnlyWhenSomeoneHasHighLoads)
{
    const QList<ReportTable> plain = readersTables({reader(QStringLiteral("أ"), sums(1000))});
    ASSERT_EQ(plain.size(), 1);
    EXPECT_EQ(labels(plain[0]), (QStringList{"ت", "اسم قارئ المقياس", "رقم الختم", "المنزلي", "التجاري", "الزراعي",
                                             "الحكومي", "الكلي", "عدد القوائم"}));
    // The totals line prints zeros as "0", while a reader's own empty cells stay blank, as the
    // second reader below shows.
    EXPECT_EQ(plain[0].totals, (QStringList{"", "المجموع", "", "1,000", "0", "0", "0", "1,000", "0"}));

    // A reader with industrial amounts only: blanks in the main table, its
    // amount in the high-load table, both totals in the whole table.
    const QList<ReportTable> high =
        readersTables({reader(QStringLiteral("أ"), sums(1000), 3), reader(QStringLiteral("ب"), sums(0, 0, 0, 0, 500), 2)});
    ASSERT_EQ(high.size(), 3);
    EXPECT_EQ(high[0].rows[1], (QStringList{"2", "ب", "7", "", "", "", "", "", "2"}));
    // The count in the main table includes the reader with industrial amounts only: 3 + 2 = 5.
    EXPECT_EQ(high[0].totals->last(), QStringLiteral("5"));
    EXPECT_EQ(high[1].caption, QStringLiteral("جدول الأحمال العالية"));
    EXPECT_EQ(high[1].rows, (QList<QStringList>{{"1", "ب", "7", "500", "", "500"}}));
    EXPECT_EQ(high[1].totals, (QStringList{"", "المجموع", "", "500", "0", "500"}));
    EXPECT_EQ(high[2].rows, (QList<QStringList>{{"مجموع الجدول الرئيسي", "1,000"}, {"مجموع جدول الأحمال العالية", "500"}}));
    EXPECT_EQ(high[2].totals, (QStringList{"المجموع الكلي", "1,500"}));
}

TEST(CashTables, CostsWithoutPaymentsKeepTheCashBoxRowAndCountInTheTotals)
{
    // The parts add up to the cost's 99,250: 34,250 + 15,000 + 50,000. Labour and renaming are
    // left out to see what their rows look like.
    PartAmounts parts{{CostPart::meter, 34250}, {CostPart::inspection, 15000}, {CostPart::closeHome, 50000}};
    const QList<ReportTable> t =
        cashTables({reader(QStringLiteral("أ"), sums(1000, 0, 0, 0, 200), 4)}, {}, QList<Cost>{cost(1, 99250, parts)});
    ASSERT_EQ(t.size(), 3); // main, high-load, whole; no cash box by cashier
    const ReportTable &main = t[0];
    EXPECT_EQ(main.caption, QStringLiteral("قارئو المقياس"));
    // One reader, the cash box, and one row for each of five cost parts. A part without an amount
    // keeps its row and number, as the renaming row does.
    ASSERT_EQ(main.rows.size(), 7);
    EXPECT_EQ(main.rows[1], (QStringList{"2", "الصندوق", "", "", "", "", "", ""}));
    EXPECT_EQ(main.rows[2], (QStringList{"3", "قيمة المقياس", "", "", "", "", "34,250", ""}));
    EXPECT_EQ(main.rows[4], (QStringList{"5", "أجور الكشف", "", "", "", "", "15,000", ""}));
    EXPECT_EQ(main.rows[5], (QStringList{"6", "إبدال الاسم", "", "", "", "", "", ""}));
    EXPECT_EQ(main.rows[6], (QStringList{"7", "الغلق", "", "", "", "", "50,000", ""}));
    // Costs count only in the overall amount, 1,000 + 99,250 = 100,250, and not in the account
    // columns or the number of lists. The reader's industrial 200 is added only in the whole
    // table, which gives 100,450.
    EXPECT_EQ(main.totals, (QStringList{"", "المجموع", "1,000", "0", "0", "0", "100,250", "4"}));
    EXPECT_EQ(t[2].totals, (QStringList{"المجموع الكلي", "100,450"}));

    // Without costs and payments there is no cash-box row at all.
    EXPECT_EQ(cashTables({reader(QStringLiteral("أ"), sums(1000))}, {})[0].rows.size(), 1);
}

TEST(CashTables, CashiersWithoutANameGroupUnderADash)
{
    // Two payments have no cashier and must fall into one group: 300 home and 200 commercial make
    // 500 over two lists. The cash box row covers all three payments, 400 + 200 = 600.
    const QList<Payment> lists{payment(AccountType::home, 100, QStringLiteral("سعاد")),
                               payment(AccountType::commercial, 200), payment(AccountType::home, 300)};
    const QList<ReportTable> t = cashTables({}, lists);
    ASSERT_EQ(t.size(), 2);
    EXPECT_EQ(t[0].rows, (QList<QStringList>{{"1", "الصندوق", "400", "200", "", "", "600", "3"}}));
    EXPECT_EQ(t[1].caption, QStringLiteral("الصندوق"));
    EXPECT_EQ(t[1].rows, (QList<QStringList>{{"1", "سعاد", "100", "", "", "", "100", "1"},
                                             {"2", "—", "300", "200", "", "", "500", "2"}}));

    // The lists table has a cashier column only when some list names one.
    EXPECT_EQ(labels(paymentsTable(lists)).at(1), QStringLiteral("أمين الصندوق"));
    // Without the cashier column the later columns move one place to the left, so the account type
    // is at index 3.
    const ReportTable nameless = paymentsTable({payment(AccountType::commercialHigh, 5000)});
    EXPECT_EQ(labels(nameless), (QStringList{"ت", "اسم صاحب القائمة", "رقم الحساب", "نوع الحساب", "المبلغ"}));
    EXPECT_EQ(nameless.rows[0].at(3), QStringLiteral("تجاري أحمال عالية"));
    EXPECT_EQ(nameless.totals, (QStringList{"", "المجموع (1 قائمة)", "", "", "5,000"}));

    // The industrial payment goes to a table of its own, and the other three stay in the first.
    const QList<ReportTable> split = paymentsTables(lists + QList<Payment>{payment(AccountType::industrial, 9)});
    ASSERT_EQ(split.size(), 2);
    EXPECT_EQ(split[0].rows.size(), 3);
    EXPECT_EQ(split[1].caption, QStringLiteral("جدول الأحمال العالية"));
}

TEST(CountedTables, ListsAndCostsByKind)
{
    const ReportTable none = listsByType({});
    // Each account type keeps its row even when there are no lists at all. costsByType, below, has
    // rows only for the types that occur.
    ASSERT_EQ(none.rows.size(), 6);
    EXPECT_EQ(none.rows[5], (QStringList{"تجاري أحمال عالية", "", ""}));
    EXPECT_EQ(none.totals, (QStringList{"المجموع", "0", "0"}));

    // Catalogue positions 4, 9 and 15 (codes 4, 15 and 8) are numbered 1, 2, 3.
    const ReportTable byType = costsByType({cost(8, 50000), cost(4, 100), cost(15, 7), cost(4, 200)});
    ASSERT_EQ(byType.rows.size(), 3);
    // Joining the two slices skips the label in column 1 and leaves the number, the count and the
    // amount. The two costs of type 4 are merged: 100 + 200 = 300.
    EXPECT_EQ(byType.rows[0].mid(0, 1) + byType.rows[0].mid(2), (QStringList{"1", "2", "300"}));
    EXPECT_EQ(byType.rows[1].at(0), QStringLiteral("2"));
    EXPECT_EQ(byType.rows[2].at(0), QStringLiteral("3"));
    EXPECT_EQ(byType.rows[2].at(1), CostType::of(8).label);
    EXPECT_EQ(byType.totals, (QStringList{"", "المجموع", "4", "50,307"}));

    const ReportTable fields = costFields({cost(5, 25000, {{CostPart::rename, 25000}})});
    // The renaming part is always fourth, and the parts before it keep their rows with blank
    // amounts.
    EXPECT_EQ(fields.rows[3], (QStringList{"4", "مجموع إبدال الاسم", "25,000"}));
    EXPECT_EQ(fields.rows[0], (QStringList{"1", "مجموع قيمة المقياس", ""}));
    EXPECT_EQ(fields.totals, (QStringList{"", "مجموع الكلف الكلي", "25,000"}));

    // 34,250 + 15,000 + 15,000 = 64,250. The totals line carries these three parts and has no
    // entry for renaming or closing.
    const ReportTable list = costsTable({cost(1, 64250, {{CostPart::meter, 34250}, {CostPart::labor, 15000},
                                                          {CostPart::inspection, 15000}})});
    EXPECT_EQ(list.rows[0].at(0), QStringLiteral("2026/03/05"));
    EXPECT_EQ(list.totals, (QStringList{"المجموع", "1 كلفة", "", "34,250", "15,000", "15,000", "64,250"}));
}

TEST(SmallHelpers, DaysCountsAndTheCountColumnMove)
{
    EXPECT_EQ(daysLabel({}), QStringLiteral("—"));
    EXPECT_EQ(daysLabel({sheetOn("2026-03-03")}), QStringLiteral("2026/03/03"));
    // The days are given out of order and with a repeat. The label sorts them and counts distinct
    // days, so it says 2 although 1 to 3 March spans three.
    EXPECT_EQ(daysLabel({sheetOn("2026-03-03"), sheetOn("2026-03-01"), sheetOn("2026-03-03")}),
              QStringLiteral("من 2026/03/01 إلى 2026/03/03 (2 يوم)"));
    EXPECT_EQ(cell(0), QString());
    EXPECT_EQ(cell(1234567), QStringLiteral("1,234,567"));
    EXPECT_EQ(count(0), QString());
    EXPECT_EQ(count(12), QStringLiteral("12"));

    // The count moves from the last column to just after the name in the header, rows and totals
    // alike, since a mismatch would put figures under the wrong heading. The name heading also
    // becomes shorter.
    const ReportTable moved = countAfterName(cashTables({reader(QStringLiteral("أ"), sums(10), 2)}, {})[0]);
    EXPECT_EQ(labels(moved), (QStringList{"ت", "الاسم", "عدد القوائم", "المنزلي", "التجاري", "الزراعي", "الحكومي",
                                          "الكلي"}));
    EXPECT_EQ(moved.rows[0], (QStringList{"1", "أ", "2", "10", "", "", "", "10"}));
    EXPECT_EQ(moved.totals, (QStringList{"", "المجموع", "2", "10", "0", "0", "0", "10"}));
    EXPECT_EQ(moved.caption, QStringLiteral("قارئو المقياس"));
}

TEST(SavedFileNames, TypedTextCannotLeaveTheName)
{
    struct Case
    {
        const char *in, *out;
    };
    // Each character that is not allowed becomes one underscore, so the length is kept. Dots and
    // spaces are replaced only at the ends: "  .seal. " gets three underscores in front and two
    // behind, while "..", once its slashes are replaced, stays inside the name. Empty text falls
    // back to "varnod".
    const Case cases[] = {
        {"varnod_cash_2026-03-05", "varnod_cash_2026-03-05"},
        {"varnod_reader_../../etc/x", "varnod_reader_.._.._etc_x"},
        {"a<b>c:d\"e|f?g*h\\i", "a_b_c_d_e_f_g_h_i"},
        {"  .seal. ", "___seal__"},
        {"tab\there\nnew", "tab_here_new"},
        {"", "varnod"},
        {"كشف قارئ المقياس 2026-03-05", "كشف قارئ المقياس 2026-03-05"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(safeFileName(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}
