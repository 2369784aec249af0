/*
 * Checks how stored bills, reader days and bill edits become typed records, and how refused bills
 * survive a trip through JSON text. The helper rows are complete good rows; a test changes one
 * column through with() or without() and sees whether the reader throws, falls back or converts.
 * Stamps ending in Z are expected three hours later in local time, so those expectations hold only
 * where the local zone is UTC+3. The refused list depends on the fixture's clock as well, because
 * an entry without a readable time takes the present one.
 */
#include "read_cases.h"
#include "testsupport.h"

#include "data/records/bills.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <functional>

using namespace models;
using namespace testing_support;

namespace {

QVariant null() { return QVariant(); }
QVariant i64(qint64 v) { return QVariant::fromValue<qint64>(v); }

QVariantMap billRow()
{
    return {{"id", "b1"},          {"reader_id", "r1"},   {"account_no", "1234"}, {"amount", i64(5000)},
            {"printed_total", null()}, {"partial", i64(0)}, {"account_type", null()},
            {"taken_at", "2026-03-05T06:00:00.123456Z"}, {"half", "2026-03-1"}, {"status", "new"},
            {"pay", "cash"},       {"overrun", i64(0)},   {"day_id", null()},     {"sheet_id", null()},
            {"scanned", i64(0)}};
}
// A good row in awkward forms: a boolean flag, a null count, an empty received_at. Only two amount
// columns are present, so the absent classes must count as zero for the total to be 100 + 50 =
// 150.
QVariantMap dayRow()
{
    return {{"id", "d1"}, {"reader_id", "r1"}, {"date", "2026-03-05"}, {"pay", "electronic"}, {"overrun", true},
            {"status", "cashbox"}, {"home_amount", i64(100)}, {"high_amount", i64(50)}, {"bills_count", null()},
            {"audited_by_name", null()}, {"received_at", ""}, {"received_sheet_id", null()}, {"sent_at", "x"}};
}
// created_at carries no zone mark, unlike the bill's taken_at, so 09:00 must stay 09:00 in local
// time.
QVariantMap editRow()
{
    return {{"id", "e1"},        {"bill_id", "b1"},          {"field", "amount"}, {"old_value", "10"},
            {"new_value", "20"}, {"edited_by_name", null()}, {"created_at", "2026-03-05T09:00:00.000"},
            {"account_no", null()}, {"editor_role", "auditor"}};
}

} // namespace

TEST(HalfMonthTest, KeysOfTheDay)
{
    struct Case
    {
        QDate day;
        const char *key;
    };
    // Day 15 still belongs to the first half and day 16 opens the second, whatever the length of
    // the month: 31 December gives 2026-12-2.
    const Case cases[] = {
        {QDate(2026, 3, 5), "2026-03-1"},   {QDate(2026, 3, 15), "2026-03-1"}, {QDate(2026, 3, 16), "2026-03-2"},
        {QDate(2026, 12, 31), "2026-12-2"}, {QDate(2026, 1, 1), "2026-01-1"},  {QDate(2026, 2, 28), "2026-02-2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(bills::halfOf(c.day), QString::fromLatin1(c.key));
        // The value's own calendar fields count, late at night included.
        EXPECT_EQ(bills::halfOf(QDateTime(c.day, QTime(23, 59, 59))), QString::fromLatin1(c.key));
    }
}

TEST(BillReadersTest, StrictColumns)
{
    using Case = ReadCase;
    // Six columns are enough for a bill, as the minimal case shows; the other nine of billRow()
    // may be left out. An optional column that is present must still be of its kind: sheet_id
    // reads as null but fails as a number.
    const Case cases[] = {
        {"bill: good", [] { Bill::fromMap(billRow()); }, true},
        {"bill: reader id missing", [] { Bill::fromMap(without(billRow(), "reader_id")); }, false},
        {"bill: half null", [] { Bill::fromMap(with(billRow(), "half", null())); }, false},
        {"bill: amount a text", [] { Bill::fromMap(with(billRow(), "amount", "5000")); }, false},
        {"bill: taken_at not a time", [] { Bill::fromMap(with(billRow(), "taken_at", "yesterday")); }, false},
        {"bill: taken_at missing", [] { Bill::fromMap(without(billRow(), "taken_at")); }, false},
        {"bill: sheet id a number", [] { Bill::fromMap(with(billRow(), "sheet_id", i64(1))); }, false},
        {"bill: minimal columns", [] {
             Bill::fromMap({{"id", "b"}, {"reader_id", "r"}, {"account_no", "1"}, {"amount", i64(1)},
                            {"taken_at", "2026-03-05T06:00:00Z"}, {"half", "2026-03-1"}});
         }, true},
        {"day: good", [] { ReaderDay::fromMap(dayRow()); }, true},
        {"day: date missing", [] { ReaderDay::fromMap(without(dayRow(), "date")); }, false},
        {"edit: good", [] { BillEdit::fromMap(editRow()); }, true},
        {"edit: bill id missing", [] { BillEdit::fromMap(without(editRow(), "bill_id")); }, false},
        {"edit: created_at not a time", [] { BillEdit::fromMap(with(editRow(), "created_at", "")); }, false},
    };
    expectReads(cases);
}

TEST(BillReadersTest, CodesFlagsAndTimes)
{
    const Bill b = Bill::fromMap(billRow());
    EXPECT_EQ(b.accountType, AccountType::home);
    EXPECT_EQ(b.takenAt.timeSpec(), Qt::LocalTime);
    // 06:00 UTC is 09:00 local, and .123456 ends as 123 because QDateTime keeps milliseconds only.
    EXPECT_EQ(b.takenAt, QDateTime(QDate(2026, 3, 5), QTime(9, 0, 0, 123)));
    EXPECT_FALSE(b.printedTotal.has_value());
    EXPECT_FALSE(b.dayId.has_value());

    // The two flags follow different rules: overrun accepts the integer 1 or a boolean true, while
    // partial accepts the integer 1 but reads true as unset. A 2 does not set overrun either.
    EXPECT_TRUE(Bill::fromMap(with(billRow(), "overrun", i64(1))).overrun);
    EXPECT_TRUE(Bill::fromMap(with(billRow(), "overrun", true)).overrun);
    EXPECT_FALSE(Bill::fromMap(with(billRow(), "overrun", i64(2))).overrun);
    EXPECT_TRUE(Bill::fromMap(with(billRow(), "partial", i64(1))).partial);
    EXPECT_FALSE(Bill::fromMap(with(billRow(), "partial", true)).partial);
    // The fraction is cut off, not rounded to 2501 as toAmount() would do.
    EXPECT_EQ(Bill::fromMap(with(billRow(), "amount", 2500.7)).amount, 2500);
    EXPECT_EQ(Bill::fromMap(with(billRow(), "printed_total", i64(9000))).printedTotal, 9000);

    struct Code
    {
        QVariant value;
        PayKind pay;
        BillStatus status;
        DayStatus day;
    };
    // Each value goes through all three parsers, so a code known to one is unknown to another:
    // received is a day status, but as a bill status it falls back to fresh. Null, unknown and
    // wrongly cased values give cash, fresh and sent instead of a ReadError.
    const Code codes[] = {
        {QStringLiteral("electronic"), PayKind::electronic, BillStatus::fresh, DayStatus::sent},
        {QStringLiteral("ELECTRONIC"), PayKind::cash, BillStatus::fresh, DayStatus::sent},
        {null(), PayKind::cash, BillStatus::fresh, DayStatus::sent},
        {QStringLiteral("posted"), PayKind::cash, BillStatus::posted, DayStatus::sent},
        {QStringLiteral("checked"), PayKind::cash, BillStatus::checked, DayStatus::sent},
        {QStringLiteral("received"), PayKind::cash, BillStatus::fresh, DayStatus::received},
        {QStringLiteral(""), PayKind::cash, BillStatus::fresh, DayStatus::sent},
        {QStringLiteral("fresh"), PayKind::cash, BillStatus::fresh, DayStatus::sent},
    };
    for (const Code &c : codes) {
        SCOPED_TRACE(c.value.toString().toStdString());
        EXPECT_EQ(payKindFromCode(c.value), c.pay);
        EXPECT_EQ(billStatusFromCode(c.value), c.status);
        EXPECT_EQ(dayStatusFromCode(c.value), c.day);
        EXPECT_EQ(Bill::fromMap(with(with(billRow(), "pay", c.value), "status", c.value)).status, c.status);
    }
    EXPECT_EQ(code(BillStatus::fresh), QStringLiteral("new"));

    const ReaderDay d = ReaderDay::fromMap(dayRow());
    // Empty text here means not received, whereas the same empty text in an edit's created_at
    // throws.
    EXPECT_FALSE(d.receivedAt.has_value());
    EXPECT_EQ(d.sums.count, 0);
    EXPECT_EQ(d.sums.total(), 150);
    EXPECT_EQ(d.sums.sums.industrial, 50);
    EXPECT_EQ(d.pay, PayKind::electronic);
    EXPECT_TRUE(d.overrun);
    EXPECT_EQ(d.status, DayStatus::cashbox);
    EXPECT_EQ(d.auditedByName, QString());
    EXPECT_FALSE(ReaderDay::fromMap(with(dayRow(), "received_at", "not a date")).receivedAt.has_value());
    EXPECT_FALSE(ReaderDay::fromMap(with(dayRow(), "received_at", i64(5))).receivedAt.has_value());
    // 07:15 UTC becomes 10:15 local, and a count of 4.9 is cut to 4.
    const ReaderDay got = ReaderDay::fromMap(
        with(with(dayRow(), "received_at", "2026-03-05T07:15:00.000000Z"), "bills_count", 4.9));
    EXPECT_EQ(got.receivedAt, QDateTime(QDate(2026, 3, 5), QTime(10, 15)));
    EXPECT_EQ(got.sums.count, 4);

    const BillEdit e = BillEdit::fromMap(editRow());
    EXPECT_EQ(e.accountNo, QString());
    EXPECT_FALSE(e.byReader);
    EXPECT_EQ(e.fieldLabel(), QStringLiteral("المبلغ"));
    EXPECT_EQ(e.createdAt, QDateTime(QDate(2026, 3, 5), QTime(9, 0)));
    EXPECT_TRUE(BillEdit::fromMap(with(editRow(), "editor_role", "reader")).byReader);
    EXPECT_EQ(BillEdit::fieldLabel(QStringLiteral("partial")), QStringLiteral("كامل أو قسط"));
    EXPECT_EQ(BillEdit::fieldLabel(QStringLiteral("half")), QStringLiteral("half"));
}

TEST(BillSumsTest, AmountsGoToTheirClass)
{
    Bill home, high, shop;
    home.amount = 100;
    high.amount = 40;
    high.accountType = AccountType::commercialHigh;
    shop.amount = 7;
    shop.accountType = AccountType::commercial;
    // The same bill listed twice counts twice, with no check for duplicates: 100 + 100 + 40 + 7 =
    // 247 over four bills. The home bill never had its account type set, so it also shows the
    // default class.
    const BillSums s = BillSums::of({home, high, shop, home});
    EXPECT_EQ(s.count, 4);
    EXPECT_EQ(s.sums.home, 200);
    EXPECT_EQ(s.sums.highCommercial, 40);
    EXPECT_EQ(s.sums.commercial, 7);
    EXPECT_EQ(s.total(), 247);
    EXPECT_EQ(BillSums::of({}).count, 0);
    EXPECT_EQ(BillSums::of({}).sums, LoadSums::zero());
}

// The fixture fixes the clock, without which the entries stamped with the present time could not
// be compared with an exact value.
class RefusedLog : public TempSupport
{
};

TEST_F(RefusedLog, EntriesAndTheWholeList)
{
    const QDateTime now(QDate(2026, 3, 5), QTime(9, 0)); // the fixture's clock
    const RefusedBill noTime = RefusedBill::fromJson(QJsonObject{{"a", "77"}, {"m", 2500.7}});
    EXPECT_EQ(noTime.at, now);
    EXPECT_EQ(noTime.amount, 2500);
    EXPECT_EQ(noTime.reason, QString());
    EXPECT_EQ(RefusedBill::fromJson(QJsonObject{{"t", "garbage"}}).at, now);
    EXPECT_EQ(RefusedBill::fromJson(QJsonObject{{"a", QJsonValue::Null}, {"m", QJsonValue::Null}}).accountNo, QString());

    RefusedBill r;
    r.accountNo = QStringLiteral("1234");
    r.amount = 900;
    r.reason = QStringLiteral("مكرر");
    r.at = QDateTime(QDate(2026, 3, 4), QTime(13, 5, 7, 250));
    const QJsonObject json = r.toJson();
    // QJsonObject returns its keys sorted, so this checks the exact set of keys, not the order in
    // which they were written.
    EXPECT_EQ(json.keys(), (QStringList{"a", "m", "r", "t"}));
    // The milliseconds must be written out, or the entry read back would be 250 ms earlier than
    // r.at.
    EXPECT_EQ(json.value("t").toString(), QStringLiteral("2026-03-04T13:05:07.250"));
    const RefusedBill back = RefusedBill::fromJson(json);
    EXPECT_EQ(back.at, r.at);
    EXPECT_EQ(back.amount, 900);
    EXPECT_EQ(back.reason, r.reason);

    const QString text = bills::refusedLogText({r, noTime});
    EXPECT_EQ(bills::readRefusedLog(text).size(), 2);

    // Anything malformed drops the whole list rather than a part of it.
    const char *bad[] = {
        "",
        "{}",
        "not json",
        R"([{"a":"1"}, 5])",
        R"([{"a":"1"}, {"a":12}])",
        R"([{"m":"12"}])",
        R"([{"r":true}])",
        R"([{"t":5}])",
    };
    // Valid JSON is not enough: the top level must be an array, its elements objects, and their
    // fields of the right kind. One bad element empties the list even when the one before it is
    // good.
    for (const char *b : bad)
        EXPECT_TRUE(bills::readRefusedLog(QString::fromLatin1(b)).isEmpty()) << b;
    // A null time and an entry with no fields at all are still well formed, so both are kept.
    EXPECT_EQ(bills::readRefusedLog(QStringLiteral(R"([{"a":"1","t":null},{}])")).size(), 2);
}
