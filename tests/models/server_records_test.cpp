/*
 * Checks how record types are built from the server's JSON: what is refused, what falls back to a
 * default, and what the values derived from the fields come to. A case writes its row as a JSON
 * literal, obj() parses it, and a fromMap reader turns it into a record whose fields or methods
 * are then compared. Most of the rules sit in tables, where neighbouring rows differ in the one
 * detail being tested. The age tests at the end run on a fixture, because an age depends on the
 * current day and they need a clock they can set.
 */
#include "read_cases.h"
#include "testsupport.h"

#include "data/records/server_records.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>

#include <cmath>
#include <ctime>
#include <functional>

using namespace models;
using namespace testing_support;

namespace {

// A literal that does not parse is reported with its text, but the function still returns, with an
// empty object. Without that report a typing slip in a row meant to be refused would look like a
// correct refusal, since an empty object lacks the required fields too.
QJsonObject obj(const char *json)
{
    QJsonParseError e{};
    const QJsonDocument d = QJsonDocument::fromJson(QByteArray(json), &e);
    EXPECT_EQ(e.error, QJsonParseError::NoError) << json;
    return d.object();
}

} // namespace

TEST(ServerRecordsTest, StrictReadersRefuseWrongKinds)
{
    using Case = ReadCase;
    // Each row holds a label, the read to run and whether that read must succeed. The lambdas
    // throw their record away: here it matters only whether fromMap accepts the object.
    const Case cases[] = {
        {"account: good", [] { BranchAccount::fromMap(obj(R"({"id":"a","username":"U","role":"branch"})")); }, true},
        {"account: id null", [] { BranchAccount::fromMap(obj(R"({"id":null,"username":"U","role":"branch"})")); }, false},
        {"account: role a number", [] { BranchAccount::fromMap(obj(R"({"id":"a","username":"U","role":3})")); }, false},
        {"branch: cycle a text", [] { BranchInfo::fromMap(obj(R"({"id":"b","name":"n","monthly_cycle":"5"})")); }, false},
        {"limits: text value", [] { AdminLimits::fromMap(obj(R"({"pct_good":"80"})")); }, false},
        {"pending: good",
         [] {
             PendingDay::fromMap(obj(
                 R"({"branch_id":"b","sheet_id":"s","channel":"cash","day":"2026-03-01","status":"open","amount":5})"));
         },
         true},
        {"pending: sheet_id missing",
         [] { PendingDay::fromMap(obj(R"({"branch_id":"b","channel":"cash","day":"d","status":"open","amount":5})")); },
         false},
        {"pending: unknown channel",
         [] {
             PendingDay::fromMap(
                 obj(R"({"branch_id":"b","sheet_id":"s","channel":"bank","day":"d","status":"open","amount":5})"));
         },
         false},
        {"pending: amount missing",
         [] { PendingDay::fromMap(obj(R"({"branch_id":"b","sheet_id":"s","channel":"cash","day":"d","status":"open"})")); },
         false},
        {"overrun month: scope by name",
         [] {
             // The same text is a valid channel for a pending day, as the section table further
             // down shows, yet an overrun month refuses it as a scope.
             OverrunMonth::fromMap(obj(
                 R"({"branch_id":"b","month":"2026-03","scope":"e_overruns","collected":1,"costs":1,"cost_count":1,"transfers":1})"));
         },
         false},
        {"notice: unreadable time",
         [] { Notice::fromMap(obj(R"({"id":"n","title":"t","created_at":"yesterday"})")); },
         false},
        {"notice: read entry without branch",
         [] {
             // The time is readable here, so the refusal comes from the empty element: an entry in
             // notice_reads has to name its branch_id.
             Notice::fromMap(obj(R"({"id":"n","title":"t","created_at":"2026-03-05T10:00:00Z","notice_reads":[{}]})"));
         },
         false},
        {"person: name missing", [] { Person::fromMap(obj(R"({"id":"p","branch_id":"b"})")); }, false},
        {"holiday: bad day", [] { Holiday::fromMap(obj(R"({"id":"h","date_from":"5 March","days":1})")); }, false},
        {"holiday: governorate a number",
         [] { Holiday::fromMap(obj(R"({"id":"h","date_from":"2026-03-05","days":1,"governorate":4})")); },
         false},
        {"entry: reader id a number",
         [] { AccountEntry::fromMap(obj(R"({"id":"a","username":"u","role":"reader","reader_id":7})")); },
         false},
        {"upload: created_at missing", [] { AccountUpload::fromMap(obj(R"({"kind":"report"})")); }, false},
    };
    expectReads(cases);
}

TEST(ServerRecordsTest, AccountsAndBranches)
{
    // The name is taken from the nested branch object, not from username. That object carries no
    // governorate, which sets up the fallback checked below.
    const BranchAccount a = BranchAccount::fromMap(
        obj(R"({"id":"a","username":"U","role":"director","governorate":"بغداد","branches":{"name":"فرع الكرخ"}})"));
    EXPECT_EQ(a.name, QStringLiteral("فرع الكرخ"));
    EXPECT_EQ(a.governorate, QStringLiteral("بغداد")); // the branch has none: the account's own
    EXPECT_TRUE(a.isDirector());
    EXPECT_FALSE(a.disabled);
    // Now both sides carry a governorate, and the branch's value wins over the account's "x".
    const BranchAccount b = BranchAccount::fromMap(obj(
        R"({"id":"a","username":"U","role":"admin","governorate":"x","disabled":1,"branches":{"governorate":"بابل"}})"));
    EXPECT_EQ(b.governorate, QStringLiteral("بابل"));
    EXPECT_FALSE(b.disabled); // only the boolean true disables
    // A null branch is accepted, and with no governorate on the account either, the result is an
    // empty string and not a refusal.
    EXPECT_EQ(BranchAccount::fromMap(obj(R"({"id":"a","username":"U","role":"x","branches":null})")).governorate,
              QString());

    struct Disabled
    {
        const char *accounts;
        bool disabled;
    };
    // A branch counts as disabled when it has at least one account and every account carries the
    // boolean true. An empty list therefore gives false, one enabled account among two is enough
    // for false, and the number 1 does not count as true.
    const Disabled cases[] = {
        {"", false},
        {R"(,"accounts":null)", false},
        {R"(,"accounts":[])", false},
        {R"(,"accounts":[{"disabled":true},{"disabled":false}])", false},
        {R"(,"accounts":[{"disabled":true},{"disabled":true}])", true},
        {R"(,"accounts":[{"disabled":1}])", false},
    };
    for (const Disabled &c : cases) {
        SCOPED_TRACE(c.accounts);
        // The fragment brings its own leading comma, so the empty fragment of the first row still
        // leaves valid JSON.
        const QByteArray json = QByteArray(R"({"id":"b","name":"n")") + c.accounts + "}";
        EXPECT_EQ(BranchInfo::fromMap(obj(json.constData())).disabled, c.disabled);
    }
    // A real is rounded, not cut: 1500.5 becomes 1501, where truncation or rounding half to even
    // would both give 1500.
    EXPECT_EQ(BranchInfo::fromMap(obj(R"({"id":"b","name":"n","monthly_cycle":1500.5})")).monthlyCycle, 1501);

    struct Short
    {
        const char *name;
        const char *expect;
    };
    const Short names[] = {
        {"فرع مبيعات الكرخ", "الكرخ"},
        {"مبيعات الكرخ", "الكرخ"},
        {"فرع الكرخ", "الكرخ"},
        {"  فرع مبيعات   الكرخ  ", "الكرخ"},
        {"الكرخ الجديد", "الكرخ الجديد"},
        {" الكرخ ", "الكرخ"},
        // Each prefix is tried once, in order, on what the previous test left.
        {"مبيعات فرع الكرخ", "الكرخ"},
        {"فرع فرع الكرخ", "فرع الكرخ"},
    };
    for (const Short &c : names) {
        SCOPED_TRACE(c.name);
        // The record is filled by hand, so the raw name reaches shortName() with its outer and
        // repeated spaces, and the trimming seen in the results is the work of that method.
        BranchInfo info;
        info.name = QString::fromUtf8(c.name);
        EXPECT_EQ(info.shortName(), QString::fromUtf8(c.expect));
    }
}

TEST(ServerRecordsTest, LimitsAndGrades)
{
    // An empty object is a valid set of limits: each absent value takes its own default.
    const AdminLimits d = AdminLimits::fromMap({});
    EXPECT_EQ(d.pctGood, 80);
    EXPECT_EQ(d.pctMin, 60);
    EXPECT_EQ(d.warnDays, 3);
    EXPECT_EQ(d.lateDays, 4);
    // A null late_days is let through, unlike the text value refused in the first table, and 79.6
    // is rounded to 80.
    EXPECT_EQ(AdminLimits::fromMap(obj(R"({"pct_good":79.6,"late_days":null})")).pctGood, 80);
    EXPECT_EQ(AdminLimits::fromMap(obj(R"({"pct_min":59.5})")).pctMin, 60);

    struct Case
    {
        std::optional<double> pct;
        CycleGrade grade;
    };
    // Both limits belong to the better grade: with the defaults, 80.0 is good and 60.0 is minimum.
    // The percentage is compared unrounded, so 79.99 stays below good, and there is no upper
    // bound. A missing percentage has a grade of its own, while NaN is a value that compares false
    // with both limits and so ends up low.
    const Case cases[] = {
        {80.0, CycleGrade::good},    {120.0, CycleGrade::good},  {79.99, CycleGrade::minimum},
        {60.0, CycleGrade::minimum}, {59.9, CycleGrade::low},    {0.0, CycleGrade::low},
        {std::nullopt, CycleGrade::none}, {std::nan(""), CycleGrade::low},
    };
    for (const Case &c : cases) {
        // The -1 shows up only in the failure message, for the row without a percentage.
        SCOPED_TRACE(c.pct ? *c.pct : -1);
        EXPECT_EQ(AdminLimits::defaults().grade(c.pct), c.grade);
    }
    EXPECT_EQ(label(CycleGrade::none), QStringLiteral("بلا دورة"));
}

TEST(ServerRecordsTest, NoticesPeopleUploads)
{
    // An unknown kind falls back to general, whereas an unknown channel makes a pending day
    // unreadable. Null is accepted for notice_reads and branch_id.
    const Notice n = Notice::fromMap(obj(R"({"id":"n","title":"t","kind":"surprise","notice_reads":null,
        "created_at":"2026-03-05T06:30:00.123456+00:00","overruns":1,"branch_id":null})"));
    EXPECT_EQ(n.kind, NoticeKind::general);
    EXPECT_TRUE(n.noticeReads.isEmpty());
    EXPECT_FALSE(n.overruns); // only the boolean true
    EXPECT_FALSE(n.branchId.has_value());
    EXPECT_EQ(n.body, QString());
    // The time is converted to the process's local zone, so the 09:30 expected below holds only
    // while that zone is UTC+3. Of the fraction .123456 the milliseconds are compared, as QTime
    // holds nothing finer.
    EXPECT_EQ(n.createdAt.timeSpec(), Qt::LocalTime);
    EXPECT_EQ(n.createdAt.time(), QTime(9, 30, 0, 123)); // Baghdad is UTC+3
    // A space may replace the T between date and time, and Z the +00:00. The readers form a set,
    // so b1, listed twice, counts once.
    const Notice w = Notice::fromMap(obj(R"({"id":"n","title":"t","kind":"warning","overruns":true,
        "created_at":"2026-03-05 06:30:00Z","notice_reads":[{"branch_id":"b1"},{"branch_id":"b2"},{"branch_id":"b1"}]})"));
    EXPECT_EQ(w.kind, NoticeKind::warning);
    EXPECT_EQ(w.noticeReads, (QSet<QString>{QStringLiteral("b1"), QStringLiteral("b2")}));
    EXPECT_TRUE(w.overruns);
    EXPECT_EQ(label(w.kind), QStringLiteral("تحذير — يرجى الترحيل"));
    EXPECT_EQ(noticeKindFromName(std::nullopt), NoticeKind::general);

    struct Active
    {
        const char *extra;
        bool active;
        bool cashier;
    };
    // Only the number 0 makes a person inactive; the boolean false and null both leave them
    // active. The cashier role is matched with its case, so "Cashier" does not count.
    const Active people[] = {
        {"", true, false},
        {R"(,"active":0,"role":"cashier")", false, true},
        {R"(,"active":1,"role":"reader")", true, false},
        {R"(,"active":false)", true, false},
        {R"(,"active":null,"role":"Cashier")", true, false},
    };
    for (const Active &c : people) {
        SCOPED_TRACE(c.extra);
        const QByteArray json = QByteArray(R"({"id":"p","branch_id":"b","name":"n")") + c.extra + "}";
        const Person p = Person::fromMap(obj(json.constData()));
        EXPECT_EQ(p.active, c.active);
        EXPECT_EQ(p.cashier, c.cashier);
    }

    // For an upload the overruns flag is the number 1, the opposite of a notice, where only the
    // boolean true counts. A numeric file_name is taken as its text, not refused.
    const AccountUpload u = AccountUpload::fromMap(obj(R"({"kind":"report","overruns":1,"file_name":2026,
        "summary":{"ranges":3},"created_at":"2026-03-05T06:00:00Z","branches":{"name":"الكرخ"}})"));
    EXPECT_TRUE(u.report);
    EXPECT_TRUE(u.overruns);
    EXPECT_EQ(u.fileName, QStringLiteral("2026"));
    EXPECT_EQ(u.summary.value(QStringLiteral("ranges")).toInt(), 3);
    EXPECT_EQ(u.governorate, QString());
    // The boolean true does not set the flag here, and a missing kind does not stop the read.
    EXPECT_FALSE(AccountUpload::fromMap(obj(R"({"overruns":true,"created_at":"2026-03-05T06:00:00Z"})")).overruns);
}

TEST(ServerRecordsTest, HolidaysAndDueDates)
{
    // The first day counts as one of the days, so the last is date_from + days - 1: 5 March and 3
    // days end on 7 March.
    const Holiday h = Holiday::fromMap(obj(R"({"id":"h","date_from":"2026-03-05","days":3})"));
    EXPECT_EQ(h.to(), QDate(2026, 3, 7));
    for (int day : {5, 6, 7})
        EXPECT_TRUE(h.covers(QDate(2026, 3, day))) << day;
    EXPECT_FALSE(h.covers(QDate(2026, 3, 8)));
    EXPECT_FALSE(h.covers(QDate(2026, 3, 4)));
    // The hour plays no part: one minute before midnight on the last day is still covered.
    EXPECT_TRUE(h.covers(QDateTime(QDate(2026, 3, 7), QTime(23, 59))));
    const Holiday one = Holiday::fromMap(obj(R"({"id":"h","date_from":"2026-03-05","days":1})"));
    EXPECT_EQ(one.to(), one.dateFrom);

    // 2026-03-04 is a Wednesday; Friday and Saturday are the weekend.
    const auto holiday = [](QDate from, int days) {
        Holiday x;
        x.dateFrom = from;
        x.days = days;
        return x;
    };
    struct Case
    {
        const char *name;
        QDate day;
        QList<Holiday> holidays;
        QDate due;
    };
    // The due day is the next working day after the given one, but a day off first moves forward
    // to a working day. Friday 6 March moves to Sunday 8 and is due on Monday 9, a day later than
    // Thursday 5, which is due on Sunday 8. A holiday on Sunday 8 likewise moves to Monday 9 and
    // is due on Tuesday 10. In the last row the holiday falls on a Friday, so it adds nothing to
    // the weekend.
    const Case cases[] = {
        {"Thursday -> Sunday", QDate(2026, 3, 5), {}, QDate(2026, 3, 8)},
        {"Sunday -> Monday", QDate(2026, 3, 8), {}, QDate(2026, 3, 9)},
        {"Friday -> Monday", QDate(2026, 3, 6), {}, QDate(2026, 3, 9)},
        {"Saturday -> Monday", QDate(2026, 3, 7), {}, QDate(2026, 3, 9)},
        {"Wednesday, holiday Thursday -> Sunday", QDate(2026, 3, 4), {holiday(QDate(2026, 3, 5), 1)}, QDate(2026, 3, 8)},
        {"Thursday, holiday Sunday and Monday -> Tuesday", QDate(2026, 3, 5), {holiday(QDate(2026, 3, 8), 2)},
         QDate(2026, 3, 10)},
        {"the day itself a holiday", QDate(2026, 3, 8), {holiday(QDate(2026, 3, 8), 1)}, QDate(2026, 3, 10)},
        {"across a month end", QDate(2026, 3, 31), {}, QDate(2026, 4, 1)},
        {"across a year end", QDate(2026, 12, 31), {holiday(QDate(2027, 1, 1), 1)}, QDate(2027, 1, 3)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const WorkCalendar cal{c.holidays};
        EXPECT_EQ(cal.dueAfter(c.day), c.due);
        // A moment late in the evening gives the same due day as its date alone.
        EXPECT_EQ(cal.dueAfter(QDateTime(c.day, QTime(23, 30))), c.due);
    }
    const WorkCalendar cal{{h}};
    // 6 March is a Friday inside the holiday of 5 to 7 March: a weekend day still reports its
    // holiday.
    EXPECT_EQ(cal.holidayOn(QDate(2026, 3, 6))->id, QStringLiteral("h"));
    EXPECT_FALSE(cal.holidayOn(QDate(2026, 3, 8)).has_value());
}

// Rests on TempSupport for the clock that ageDays() takes the current day from.
class PendingAge : public TempSupport
{
};

TEST_F(PendingAge, WorkAgeFirstElseCalendarDays)
{
    // The fixture's clock stands at 2026-03-05 09:00 Baghdad time.
    const char *base = R"({"branch_id":"b","sheet_id":"s","channel":"%1","day":"%2","status":"ready","amount":10.5%3})";
    const auto day = [&](const char *channel, const char *d, const char *extra) {
        return PendingDay::fromMap(
            obj(QString::fromLatin1(base).arg(QLatin1String(channel), QLatin1String(d), QLatin1String(extra)).toUtf8()));
    };
    // From 1 to 5 March is 4 calendar days, but a work_age in the row wins, even when it is 0.
    // Null or absent falls back to the calendar: 26 February to 5 March is 2 + 5 = 7 days.
    EXPECT_EQ(day("cash", "2026-03-01", R"(,"work_age":2)").ageDays(), 2);
    EXPECT_EQ(day("cash", "2026-03-01", R"(,"work_age":0)").ageDays(), 0);
    EXPECT_EQ(day("cash", "2026-03-01", R"(,"work_age":null)").ageDays(), 4);
    EXPECT_EQ(day("cash", "2026-02-26", "").ageDays(), 7);
    EXPECT_EQ(day("cash", "2026-03-05", "").ageDays(), 0);
    EXPECT_EQ(day("cash", "2026-03-01", "").amount, 11);

    struct Section
    {
        const char *channel;
        const char *section;
    };
    // Seven channels share six headings: e_readers and e_payments fall under the same one.
    const Section sections[] = {
        {"cash", "الجباية اليومية"},
        {"e_readers", "الجباية الإلكترونية"},
        {"e_payments", "الجباية الإلكترونية"},
        {"overruns", "التجاوزات"},
        {"overrun_costs", "كلف التجاوزات"},
        {"e_overruns", "التجاوزات الإلكترونية"},
        {"e_overrun_costs", "كلف التجاوزات الإلكترونية"},
    };
    for (const Section &s : sections)
        EXPECT_EQ(day(s.channel, "2026-03-01", "").section(), QString::fromUtf8(s.section)) << s.channel;
}

// Where clocks change, a midnight-to-midnight span is 23 or 25 hours; the age
// counts calendar days all the same.
TEST_F(PendingAge, CalendarAgeAcrossAClockChange)
{
    // Restores the zone in its destructor, so the change does not leak into later tests even when
    // the ASSERT below leaves the test early. The C library takes up a new TZ on tzset(), hence
    // the call after each change.
    struct Zone
    {
        // Initialised before the constructor body runs, so it holds the zone from before the
        // switch.
        QByteArray old = qgetenv("TZ");
        Zone()
        {
            qputenv("TZ", "Europe/Berlin");
            tzset();
        }
        ~Zone()
        {
            qputenv("TZ", old);
            tzset();
        }
    } zone;
    // Clocks go forward in Berlin on 2026-03-29 and back on 2026-10-25.
    ASSERT_EQ(QDateTime(QDate(2026, 3, 28), QTime(0, 0)).secsTo(QDateTime(QDate(2026, 3, 30), QTime(0, 0))), 47 * 3600);
    struct Case
    {
        QDate today;
        const char *day;
        qint64 age;
    };
    const Case cases[] = {
        {QDate(2026, 3, 30), "2026-03-28", 2},
        {QDate(2026, 3, 29), "2026-03-28", 1},
        {QDate(2026, 10, 26), "2026-10-24", 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.day);
        // Half past midnight keeps the spring span short: from 28 March 00:00 to 30 March 00:30 is
        // 47.5 hours, and dividing by 24 would give 1 day where 2 are expected.
        const QDateTime morning(c.today, QTime(0, 30));
        // The clock is set in microseconds, hence the factor of 1000.
        clock->set(morning.toMSecsSinceEpoch() * 1000);
        // Only the day is filled in, so with no work age the calendar count is used.
        PendingDay d;
        d.day = QString::fromLatin1(c.day);
        EXPECT_EQ(d.ageDays(), c.age);
    }
}
