// The remote procedures on small fixtures: their replies, and that each
// keeps to the caller's branches.

#include "sql_world.h"

#include <gtest/gtest.h>

#include <vector>

using namespace sqlworld;

namespace {

// Rows of money in transferred and pending sheets, inserted as superuser.
void seedMoney(Tx &tx)
{
    // Leaves the transaction as superuser, so a test must switch to its caller, by become or
    // through call, before it asks anything whose answer depends on the role.
    const World &w = world();
    tx.becomeSuperuser();
    const char *transfer = "insert into public.transfers (id, date, scope, "
                           "created_at, updated_at, branch_id) "
                           "values ($1, $2, $3, 'c', 'u', $4)";
    // An empty $5 is stored as a null transfer_id, which lets this one statement write both the
    // transferred sheets and the pending ones further down.
    const char *sheet = "insert into public.sheets (id, channel, date, status, "
                        "transfer_id, created_at, updated_at, branch_id) "
                        "values ($1, $2, $3, $4, nullif($5, ''), 'c', 'u', $6)";
    // The amounts are positional: $5 to $10 are home, commercial, high, agricultural, government
    // and high commercial, then $11 is held, $12 deleted and $13 the branch. An empty $3 leaves
    // the reader without an id, and the people report must then fall back on the name.
    const char *row = "insert into public.reader_rows (id, sheet_id, reader_id, "
                      "reader_name, home_amount, commercial_amount, "
                      "high_amount, agricultural_amount, government_amount, "
                      "high_commercial_amount, held, deleted, "
                      "created_at, updated_at, branch_id) values ($1, $2, "
                      "nullif($3, ''), $4, $5, $6, $7, $8, $9, $10, $11, $12, "
                      "'c', 'u', $13)";
    // The account type in $3 decides which total the amount joins. An empty $5 stores a cashier
    // known by name only.
    const char *payment = "insert into public.payments (id, sheet_id, "
                          "account_no, account_type, amount, cashier_id, "
                          "cashier_name, created_at, updated_at, branch_id) "
                          "values ($1, $2, '123456789012', $3, $4, "
                          "nullif($5, ''), $6, 'c', 'u', $7)";
    // A cost hangs on a transfer or on a sheet, whichever of $3 and $4 is filled. Its own date is
    // fixed at 20 March, so in the monthly reports the dates that vary are those of the transfers.
    const char *cost = "insert into public.costs (id, date, type, amount, "
                       "transfer_id, sheet_id, created_at, updated_at, "
                       "branch_id) values ($1, '2026-03-20', 1, $2, nullif($3, "
                       "''), nullif($4, ''), 'c', 'u', $5)";
    // A fixture row that fails throws out of seedMoney and ends the calling test there; otherwise
    // the lost row would show up later as a puzzling wrong total.
    auto ok = [](const Outcome &o) {
        if (!o.ok)
            throw std::runtime_error(o.message);
    };
    const std::string a1 = w.branchIdA1, a2 = w.branchIdA2, b1 = w.branchIdB1;
    // A1: March cash transfer, dated in March, of a February sheet
    ok(tx.run(transfer, "t-a1-cash", "2026-03-10", "cash", a1));
    // Sheet and transfer fall in different months on purpose: this money has to be reported under
    // March, the month of the transfer, and not under February.
    ok(tx.run(sheet, "s-a1-cash", "cash", "2026-02-27", "transferred", "t-a1-cash", a1));
    // Each category gets its own amount, so a swapped column shows in the totals: home 100,
    // commercial 20, high 7, agricultural 3, government 4, high commercial 5.
    ok(tx.run(row, "r1", "s-a1-cash", "reader-a1-1", "قارئ أول", 100, 20, 7, 3, 4, 5, 0, false, a1));
    ok(tx.run(row, "r2", "s-a1-cash", "", "قارئ بلا قائمة", 1, 0, 0, 0, 0, 0, 0, false, a1));
    // A deleted row inside a live sheet. If it were counted, A1's home total for March would be
    // 10150 instead of 151.
    ok(tx.run(row, "r-gone", "s-a1-cash", "reader-a1-1", "قارئ أول", 9999, 0, 0, 0, 0, 0, 0, true, a1));
    ok(tx.run(payment, "p1", "s-a1-cash", "home", 50, "cashier-1", "أمين", a1));
    ok(tx.run(payment, "p2", "s-a1-cash", "commercialHigh", 30, "cashier-1", "أمين", a1));
    // The type "ct" joins the industrial total, together with high_amount of the reader rows. With
    // no cashier id, this person is keyed by name.
    ok(tx.run(payment, "p3", "s-a1-cash", "ct", 9, "", "أمين قديم", a1));
    // A1: April electronic transfer
    ok(tx.run(transfer, "t-a1-e", "2026-04-02", "electronic", a1));
    ok(tx.run(sheet, "s-a1-e", "e_readers", "2026-04-01", "transferred", "t-a1-e", a1));
    ok(tx.run(row, "r3", "s-a1-e", "reader-a1-1", "قارئ أول", 1000, 0, 0, 0, 0, 0, 0, false, a1));
    // A1: violations books
    ok(tx.run(transfer, "t-a1-o", "2026-03-20", "overruns", a1));
    ok(tx.run(sheet, "s-a1-o", "overruns", "2026-03-19", "transferred", "t-a1-o", a1));
    ok(tx.run(row, "r4", "s-a1-o", "reader-a1-1", "قارئ أول", 500, 0, 0, 0, 0, 0, 0, false, a1));
    ok(tx.run(cost, "c1", 40, "t-a1-o", "", a1));
    ok(tx.run(cost, "c2", 60, "t-a1-o", "", a1));
    // This transfer has no sheet, only a cost, so the report must still list it with nothing
    // collected.
    ok(tx.run(transfer, "t-a1-eo", "2026-03-21", "eOverruns", a1));
    ok(tx.run(cost, "c3", 5, "t-a1-eo", "", a1));
    // A2 and B1: one March cash transfer each
    ok(tx.run(transfer, "t-a2", "2026-03-15", "cash", a2));
    ok(tx.run(sheet, "s-a2", "cash", "2026-03-15", "transferred", "t-a2", a2));
    ok(tx.run(row, "r5", "s-a2", "", "x", 10, 0, 0, 0, 0, 0, 0, false, a2));
    ok(tx.run(transfer, "t-b1", "2026-03-01", "cash", b1));
    ok(tx.run(sheet, "s-b1", "cash", "2026-03-01", "transferred", "t-b1", b1));
    ok(tx.run(row, "r6", "s-b1", "", "x", 77, 0, 0, 0, 0, 0, 0, false, b1));
    // a deleted transfer counts nowhere
    ok(tx.run(transfer, "t-gone", "2026-03-11", "cash", a1));
    tx.run("update public.transfers set deleted = true where id = 't-gone'");
    // The sheet and its row are themselves not deleted; only the flag on their transfer keeps the
    // 123456 out of the sums.
    ok(tx.run(sheet, "s-gone", "cash", "2026-03-11", "transferred", "t-gone", a1));
    ok(tx.run(row, "r7", "s-gone", "", "x", 123456, 0, 0, 0, 0, 0, 0, false, a1));

    // Pending: a week-old A1 sheet with one held row, an A1 sheet whose only
    // row is held, and a week-old B1 sheet.
    Outcome week = tx.run("select to_char(private.today() - 7, 'YYYY-MM-DD')");
    // The date is taken from the server's own today, so the sheets are exactly seven days old on
    // whatever day the test runs.
    ok(week);
    ok(tx.run(sheet, "s-pend-a1", "cash", week.text(), "ready", "", a1));
    ok(tx.run(row, "r8", "s-pend-a1", "", "x", 300, 0, 0, 0, 0, 0, 0, false, a1));
    // The held row shares its sheet with money that is free to go: 300 from r8 and 20 from p4 make
    // the 320 expected later, and this 1000 must stay out.
    ok(tx.run(row, "r9", "s-pend-a1", "", "x", 1000, 0, 0, 0, 0, 0, 1, false, a1));
    ok(tx.run(payment, "p4", "s-pend-a1", "home", 20, "", "أمين", a1));
    ok(tx.run(sheet, "s-held-a1", "cash", week.text(), "ready", "", a1));
    ok(tx.run(row, "r10", "s-held-a1", "", "x", 50, 0, 0, 0, 0, 0, 1, false, a1));
    // A sheet with no reader rows or payments at all; the cost of 70 attached to it is the whole
    // of its pending amount.
    ok(tx.run(sheet, "s-pend-b1", "overrun_costs", week.text(), "open", "", b1));
    ok(tx.run(cost, "c4", 70, "", "s-pend-b1", b1));
}

// Calls a procedure as who and returns its reply as JSON text, or the refusal.
std::string call(Tx &tx, const Who &who, const std::string &sql)
{
    // The role stays in force after the call returns. A later tx.run without a become of its own
    // still runs as this caller.
    tx.become(who);
    Outcome out = tx.run(sql);
    // The state is PostgreSQL's error code: in these tests 42501 for a caller without the right,
    // 23514 for values that break a rule, 22023 for a malformed or oversized argument. Tests go on
    // using the same tx after a refusal, so a refused statement must leave it usable.
    return out.ok ? out.text() : "refused:" + out.state;
}

// Both sides of a comparison have to go through here. Only object keys and spacing are evened out:
// the order of array elements still counts. The role is superuser afterwards.
std::string json(Tx &tx, const std::string &text)
{
    // normalise through jsonb so that key order and spacing do not matter
    tx.becomeSuperuser();
    return tx.run("select $1::jsonb::text", text).text();
}

} // namespace

// One seeded fixture is asked about by callers of different reach: adminM gets A1 and A2, adminB
// only B1, the director all three, a branch only itself. Readers and disabled accounts are refused
// outright instead of getting an empty list.
TEST(Procedures, CollectionByMonthSumsTransferredMoneyOfTheVisibleBranches)
{
    const World &w = world();
    Tx tx;
    seedMoney(tx);
    // Only the two ordinary scopes are named, so the 500 of the violations book, transferred in
    // the same month, must not appear in the March totals.
    const std::string march = "select public.collection_by_month('2026-03-01', "
                              "'2026-03-31', '[\"cash\", \"electronic\"]')";
    // Rows and payments are added together: home 100 + 1 + 50 = 151, industrial 7 + 9 = 16, high
    // commercial 5 + 30 = 35. The other three come from r1 alone.
    const std::string a1 =
        R"({"branch_id": ")" + w.branchIdA1 +
        R"(", "month": "2026-03", "home": 151, "commercial": 20, "agricultural": 3, "government": 4, "industrial": 16, "high_commercial": 35})";
    const std::string a2 =
        R"({"branch_id": ")" + w.branchIdA2 +
        R"(", "month": "2026-03", "home": 10, "commercial": 0, "agricultural": 0, "government": 0, "industrial": 0, "high_commercial": 0})";
    const std::string b1 =
        R"({"branch_id": ")" + w.branchIdB1 +
        R"(", "month": "2026-03", "home": 77, "commercial": 0, "agricultural": 0, "government": 0, "industrial": 0, "high_commercial": 0})";

    // Makes a reply comparable whatever order its branches come in. A refusal is handed back as it
    // is, because its text is not JSON and the cast below would fail on it.
    auto rows = [&](const Who &who, const std::string &sql) {
        const std::string reply = call(tx, who, sql);
        if (reply.rfind("refused:", 0) == 0)
            return reply;
        // The sorting is done under one fixed role, so nothing but the reply itself depends on who
        // asked.
        tx.becomeSuperuser();
        // order-free comparison
        return tx
            .run("select coalesce(jsonb_agg(x order by x::text), '[]')::text from "
                 "jsonb_array_elements($1::jsonb) x",
                 reply)
            .text();
    };
    // Joins the expected objects into one array and sends it through rows as well, so both sides
    // are sorted and printed by the same query. The statement only casts a literal and reads no
    // table.
    auto set = [&](std::vector<std::string> items) {
        std::string list = "[";
        for (size_t i = 0; i < items.size(); ++i)
            list += (i ? "," : "") + items[i];
        return rows(w.sysadmin, "select '" + list + "]'::jsonb");
    };
    EXPECT_EQ(rows(w.adminM, march), set({a1, a2}));
    EXPECT_EQ(rows(w.adminB, march), set({b1}));
    EXPECT_EQ(rows(w.director, march), set({a1, a2, b1}));
    EXPECT_EQ(rows(w.branchA1, march), set({a1}));
    EXPECT_EQ(rows(w.readerA1, march), "refused:42501");
    EXPECT_EQ(rows(w.disabledA1, march), "refused:42501");

    // the electronic April and the violations book are kept apart by scope
    EXPECT_EQ(json(tx, call(tx, w.adminM,
                            "select public.collection_by_month('2026-04-01', "
                            "'2026-04-30', '[\"electronic\"]')")),
              json(tx, "[{\"branch_id\": \"" + w.branchIdA1 +
                           "\", \"month\": \"2026-04\", \"home\": 1000, "
                           "\"commercial\": 0, \"agricultural\": 0, "
                           "\"government\": 0, \"industrial\": 0, "
                           "\"high_commercial\": 0}]"));
    // The same month asked for with the other scope gives the 500 of r4. The costs of 100 on that
    // transfer are not taken off here; they belong to overruns_by_month.
    EXPECT_EQ(json(tx, call(tx, w.adminM,
                            "select public.collection_by_month('2026-03-01', "
                            "'2026-03-31', '[\"overruns\"]')")),
              json(tx, "[{\"branch_id\": \"" + w.branchIdA1 +
                           "\", \"month\": \"2026-03\", \"home\": 500, "
                           "\"commercial\": 0, \"agricultural\": 0, "
                           "\"government\": 0, \"industrial\": 0, "
                           "\"high_commercial\": 0}]"));
    // A month without transfers answers with an empty array, not with null.
    EXPECT_EQ(call(tx, w.adminM,
                   "select public.collection_by_month('2026-05-01', "
                   "'2026-05-31', '[\"cash\"]')"),
              "[]");
}

// Readers and cashiers come back in one list. Someone with an id is keyed by it, so several
// entries fall together; someone without is keyed as "name:" followed by the name, which keeps the
// two kinds of key apart.
TEST(Procedures, PeopleByMonthKeysEachPersonByIdOrName)
{
    const World &w = world();
    Tx tx;
    seedMoney(tx);
    // seedMoney left the superuser role behind, and this query does not go through call, so the
    // role is set by hand.
    tx.become(w.adminM);
    // adminM also sees A2, whose nameless row r5 would add a person, hence the filter on A1.
    // Ordering by the key fixes which row each index below refers to.
    Outcome out = tx.run("select x->>'person_key', x->>'person_name', "
                         "(x->>'home')::bigint, (x->>'high_commercial')::bigint, "
                         "(x->>'industrial')::bigint from "
                         "jsonb_array_elements(public.people_by_month('2026-03-01', "
                         "'2026-03-31', '[\"cash\", \"electronic\"]')) x where "
                         "x->>'branch_id' = $1 order by 1",
                         w.branchIdA1);
    ASSERT_TRUE(out.ok) << out.message;
    // The checks below index up to row 3, so a shorter result has to end the test here.
    ASSERT_EQ(out.rows.size(), 4u);
    // One cashier with two payments of different types makes one row: p1 gives the home 50 and p2
    // the high commercial 30.
    EXPECT_EQ(out.text(0, 0), "cashier-1");
    EXPECT_EQ(out.number(0, 2), 50);
    EXPECT_EQ(out.number(0, 3), 30);
    EXPECT_EQ(out.text(1, 0), "name:أمين قديم");
    EXPECT_EQ(out.number(1, 4), 9);
    EXPECT_EQ(out.text(2, 0), "name:قارئ بلا قائمة");
    EXPECT_EQ(out.text(3, 0), "reader-a1-1");
    EXPECT_EQ(out.text(3, 1), "قارئ أول");
    // 100 and not 10099: r-gone belongs to the same reader but is deleted.
    EXPECT_EQ(out.number(3, 2), 100);
    EXPECT_EQ(out.number(3, 4), 7);
}

// Each violation book gets its own line per branch and month, with money and costs side by side.
// The overruns line has 500 collected from r4 and 40 + 60 = 100 in two costs; the eOverruns line
// has a single cost of 5.
TEST(Procedures, OverrunsByMonthSummarisesBothViolationBooks)
{
    const World &w = world();
    Tx tx;
    seedMoney(tx);
    const std::string reply = call(tx, w.adminM, "select public.overruns_by_month('2026-03-01', '2026-03-31')");
    // json leaves array order alone, so this also requires eOverruns to come before overruns in
    // the reply.
    EXPECT_EQ(json(tx, reply), json(tx, "[{\"branch_id\": \"" + w.branchIdA1 +
                                            "\", \"month\": \"2026-03\", \"scope\": \"eOverruns\", "
                                            "\"collected\": 0, \"costs\": 5, "
                                            "\"cost_count\": 1, \"transfers\": 1, \"last_transfer\": "
                                            "\"2026-03-21\"}, {\"branch_id\": \"" +
                                            w.branchIdA1 +
                                            "\", \"month\": \"2026-03\", \"scope\": \"overruns\", "
                                            "\"collected\": 500, \"costs\": 100, "
                                            "\"cost_count\": 2, \"transfers\": 1, \"last_transfer\": "
                                            "\"2026-03-20\"}]"));
    // B1 does have a cost dated in March, c4, but it sits on a sheet not yet transferred, so the
    // report has nothing for adminB.
    EXPECT_EQ(call(tx, w.adminB, "select public.overruns_by_month('2026-03-01', '2026-03-31')"), "[]");
}

// A waiting sheet is aged in working days, with weekends and the holidays of its own governorate
// left out. The same seven calendar days therefore count as 5 in one governorate and 0 in another.
TEST(Procedures, PendingDaysCountWorkingDaysOfTheBranchsGovernorate)
{
    const World &w = world();
    Tx tx;
    seedMoney(tx);
    // Hands back the whole outcome instead of one text, because the tests need several rows and,
    // for a reader, the refusal. It leaves tx in the role of who.
    auto pending = [&](const Who &who) {
        tx.become(who);
        return tx.run("select x->>'branch_id', x->>'sheet_id', x->>'channel', "
                      "x->>'status', (x->>'amount')::bigint, "
                      "(x->>'work_age')::int from "
                      "jsonb_array_elements(public.pending_days()) x order by 2");
    };
    Outcome m = pending(w.adminM);
    ASSERT_TRUE(m.ok) << m.message;
    // the sheet whose only row is held holds no money to transfer
    ASSERT_EQ(m.rows.size(), 1u);
    EXPECT_EQ(m.text(0, 1), "s-pend-a1");
    EXPECT_EQ(m.text(0, 3), "ready");
    // 300 from r8 plus the payment of 20. The held 1000 on the same sheet is not money that could
    // be transferred now.
    EXPECT_EQ(m.number(0, 4), 320);
    // seven days back hold exactly one Friday and one Saturday
    EXPECT_EQ(m.number(0, 5), 5);

    // a holiday of the governorate over those days stops the count there only
    tx.becomeSuperuser();
    // The holiday runs from six days ago through today, 7 days in all, and so leaves out the
    // sheet's own date seven days ago. The age still drops to 0, since counting starts on the day
    // after the sheet.
    tx.run("insert into public.holidays (date_from, days, governorate) values "
           "(to_char(private.today() - 6, 'YYYY-MM-DD'), 7, $1)",
           std::string(kGovM));
    Outcome all = pending(w.director);
    // s-held-a1 stays out for the director too: two sheets, one from each governorate.
    ASSERT_EQ(all.rows.size(), 2u);
    EXPECT_EQ(all.text(0, 1), "s-pend-a1");
    EXPECT_EQ(all.number(0, 5), 0);
    EXPECT_EQ(all.text(1, 1), "s-pend-b1");
    EXPECT_EQ(all.text(1, 2), "overrun_costs");
    EXPECT_EQ(all.number(1, 4), 70);
    EXPECT_EQ(all.number(1, 5), 5);

    EXPECT_EQ(pending(w.branchB1).rows.size(), 1u);
    EXPECT_FALSE(pending(w.readerA1).ok);
}

// Pins the helpers the procedures build on, with fixed dates, so the results do not depend on the
// day of the run. 5 March 2026 is a Thursday, and Friday and Saturday are the weekend.
TEST(Procedures, DayRulesFollowIraqsCalendar)
{
    Tx tx;
    tx.becomeSuperuser();
    struct Case
    {
        std::string sql, expected;
    };
    // half_of takes a local time without a zone: day 15 to its last second is half 1, and day 16
    // from midnight is half 2. The utc_text case crosses midnight the other way: 00:30 at +03 is
    // 21:30 of the day before.
    const std::vector<Case> cases = {
        {"select private.half_of('2026-03-05 10:00')", "2026-03-1"},
        {"select private.half_of('2026-03-15 23:59:59')", "2026-03-1"},
        {"select private.half_of('2026-03-16 00:00')", "2026-03-2"},
        {"select private.half_of('2026-12-31 12:00')", "2026-12-2"},
        // a warning sent on a Thursday is due on Sunday, on a Friday on Monday
        {"select private.due_after('2026-03-05', 'x')::text", "2026-03-08"},
        {"select private.due_after('2026-03-06', 'x')::text", "2026-03-09"},
        {"select private.due_after('2026-03-08', 'x')::text", "2026-03-09"},
        {"select private.utc_text('2026-03-05 00:30+03')", "2026-03-04T21:30:00.000Z"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(tx.run(c.sql).text(), c.expected) << c.sql;
    // a Wednesday followed by a one-day holiday on Thursday: due on Sunday
    tx.run("insert into public.holidays (date_from, days, governorate) values "
           "('2026-03-05', 1, 'x')");
    // From Wednesday the 4th the count passes Thursday, now a holiday, then Friday and Saturday.
    // The holiday goes in only after the loop, because the cases there ask about governorate 'x'
    // on that same Thursday.
    EXPECT_EQ(tx.run("select private.due_after('2026-03-04', 'x')::text").text(), "2026-03-08");
    // Governorate 'y' has no such holiday, so the very next day is a working day and the answer is
    // Thursday the 5th.
    EXPECT_EQ(tx.run("select private.due_after('2026-03-04', 'y')::text").text(), "2026-03-05");
}

// The question is only whether an account already has a live bill in the half-month running now.
// The answer is a bare yes or no that reaches across branches.
TEST(Procedures, BillTakenAsksAboutTheCurrentHalfMonth)
{
    const World &w = world();
    Tx tx;
    tx.becomeSuperuser();
    // Taken from the server's clock instead of a fixed date, so that bt1 is in the current half
    // whenever the test runs. It is read as superuser, before switching to the reader.
    const std::string half = tx.run("select private.half_of(private.local_now())").text();
    tx.become(w.readerA1);
    // Two bills that differ in account and half: bt1 lies in the current half, while bt2 lies in
    // one long past and must not block its account.
    ASSERT_TRUE(tx.run("insert into public.bills (id, reader_id, account_no, amount, "
                       "taken_at, half, created_at, updated_at) "
                       "values ('bt1', $1, '123456789012', 10, 't', $2, 'c', 'u'), "
                       "('bt2', $1, '123456789013', 10, 't', '2001-01-1', 'c', 'u')",
                       w.readerIdA1, half)
                    .ok);
    // asked from another branch's device too
    for (const Who &who : {w.reader2A1, w.branchB1}) {
        EXPECT_EQ(call(tx, who, "select public.bill_taken('123456789012')"), "t") << who.name;
        EXPECT_EQ(call(tx, who, "select public.bill_taken('123456789013')"), "f") << who.name;
    }
    // The bill exists, yet a disabled account hears "f" and no error, so this answer alone does
    // not prove the account free.
    EXPECT_EQ(call(tx, w.disabledA1, "select public.bill_taken('123456789012')"), "f");
    tx.become(w.readerA1);
    tx.run("update public.bills set deleted = true where id = 'bt1'");
    // Once withdrawn, the bill no longer holds its account, and the same half can take a new one.
    EXPECT_EQ(call(tx, w.reader2A1, "select public.bill_taken('123456789012')"), "f");
}

// The same procedure writes to different places depending on who calls. Set by adminM the limits
// belong to one governorate, set by sysadmin they become the defaults, and a branch sets its own
// costs and booking rule without naming itself. The steps build on each other: later reads expect
// what earlier calls stored.
TEST(Procedures, SettingsProceduresTakeTheirScopeFromTheCaller)
{
    const World &w = world();
    Tx tx;
    // Equal values are the edge that is still allowed: the minimum may equal the good percentage,
    // and the warning days may equal the late days.
    EXPECT_EQ(call(tx, w.adminM, "select public.set_app_settings(70, 70, 4, 4)::text"), "");
    tx.become(w.adminM);
    // Run directly because call would drop the message, and here the Arabic text matters as well
    // as the state. 71 as minimum against 70 as good is one step past the limit.
    Outcome low = tx.run("select public.set_app_settings(70, 71, 3, 4)");
    EXPECT_EQ(low.state, "23514");
    EXPECT_NE(low.message.find("الحد الأدنى لا يكون أعلى من نسبة «جيد»"), std::string::npos);
    // The other pair out of order: a warning after 5 days with lateness already at 4.
    EXPECT_EQ(call(tx, w.adminM, "select public.set_app_settings(80, 60, 5, 4)"), "refused:23514");
    EXPECT_EQ(call(tx, w.director, "select public.set_app_settings(80, 60, 3, 4)"), "refused:42501");
    EXPECT_EQ(call(tx, w.branchA1, "select public.set_app_settings(80, 60, 3, 4)"), "refused:42501");
    // Changes the defaults only. The 70, 70, 4, 4 that adminM stored must survive it, as A1's read
    // below shows.
    EXPECT_EQ(call(tx, w.sysadmin, "select public.set_app_settings(90, 50, 2, 6)::text"), "");
    // the governorate's own limits reach its branches, the defaults everyone
    EXPECT_EQ(call(tx, w.branchA1,
                   "select row(pct_good, pct_min, warn_days, late_days)::text "
                   "from public.gov_settings"),
              "(70,70,4,4)");
    // B1 lies in another governorate, whose admin has stored no limits, so it finds no row here
    // and reads the defaults instead.
    EXPECT_EQ(call(tx, w.branchB1, "select count(*) from public.gov_settings"), "0");
    EXPECT_EQ(call(tx, w.branchB1,
                   "select row(pct_good, pct_min, warn_days, late_days)::text "
                   "from public.app_settings"),
              "(90,50,2,6)");

    EXPECT_EQ(call(tx, w.adminM, "select public.set_monthly_cycle('" + w.branchIdA1 + "', 250000000)::text"), "");
    // adminM has the right to use the procedure, but not on a branch of another governorate; the
    // branch named in the argument is checked against the caller.
    EXPECT_EQ(call(tx, w.adminM, "select public.set_monthly_cycle('" + w.branchIdB1 + "', 1)"), "refused:42501");
    EXPECT_EQ(call(tx, w.adminM, "select public.set_monthly_cycle('" + w.branchIdA1 + "', -1)"), "refused:23514");
    EXPECT_EQ(call(tx, w.director, "select public.set_monthly_cycle('" + w.branchIdA1 + "', 1)"), "refused:42501");
    EXPECT_EQ(call(tx, w.sysadmin, "select public.set_monthly_cycle('" + w.branchIdB1 + "', 7)::text"), "");

    EXPECT_EQ(call(tx, w.branchA1, "select public.set_hidden_costs('3,7')::text"), "");
    EXPECT_EQ(call(tx, w.adminM, "select public.set_hidden_costs('1')"), "refused:42501");
    EXPECT_EQ(call(tx, w.branchA1, "select public.set_booking_required(true)::text"), "");
    EXPECT_EQ(call(tx, w.bookerA1, "select public.set_booking_required(false)"), "refused:42501");
    // There is no where clause: the branch gets its own row because of what its role may see. The
    // cycle was set by adminM, the other two values by the branch itself.
    EXPECT_EQ(call(tx, w.branchA1,
                   "select row(monthly_cycle, hidden_costs, "
                   "booking_required)::text from public.branches"),
              "(250000000,\"3,7\",t)");
    // B1 carries the 7 from sysadmin, and nothing that A1 set for itself has reached it.
    EXPECT_EQ(call(tx, w.branchB1,
                   "select row(monthly_cycle, hidden_costs, "
                   "booking_required)::text from public.branches"),
              "(7,\"\",f)");

    // A save has to name the version of the rules it was made on, so the current one is read
    // within the same statement. The reply says in "saved" whether it went through.
    EXPECT_EQ(call(tx, w.sysadmin,
                   "select public.set_slot_rules('{\"blocks\": [1, 2]}', "
                   "(select slot_rules_version from public.app_settings))->>'saved'"),
              "true");
    // Valid JSON, but an array where an object is required.
    EXPECT_EQ(call(tx, w.sysadmin, "select public.set_slot_rules('[1]', 0)"), "refused:22023");
    EXPECT_EQ(call(tx, w.adminM, "select public.set_slot_rules('{}', 0)"), "refused:42501");
    // The refused calls above must have left the saved rules as they were. The comparison goes
    // through json because jsonb prints with its own spacing.
    EXPECT_EQ(json(tx, call(tx, w.bookerA1, "select slot_rules::text from public.app_settings")),
              json(tx, "{\"blocks\": [1, 2]}"));
}

// Every argument a procedure takes is bounded before any work: past the
// bound the call is refused (22023) with its Arabic text, at the bound it
// does its work.
TEST(Procedures, EveryArgumentIsBoundedWithItsText)
{
    const World &w = world();
    // Both are pieces of SQL, not plain values: day carries its own quotes, and longDay is built
    // on the server with 33 characters, one past the 32 that still pass.
    const std::string day = "'2026-03-01'", longDay = "repeat('2', 33)";
    // Builds an SQL expression for an array of n scope names, so that 16, the most allowed, and 17
    // can be tried without writing them out.
    auto scopes = [](int n) { return "(select jsonb_agg('cash'::text) from generate_series(1, " + std::to_string(n) + "))"; };
    struct Case
    {
        // A reference and not a copy, so a case has to name a member of w; a temporary would be
        // gone before the loop reads it.
        const Who &who;
        std::string sql;
        std::string text; // empty: the call does its work
    };
    // Each refused case breaks one bound and keeps the other arguments within theirs, so the text
    // names the bound that was meant. For the slot rules the JSON around the string counts towards
    // the size too, hence 999000 for the accepted case and not the full million.
    const std::vector<Case> cases = {
        {w.readerA1, "select public.bill_taken(repeat('1', 32))", ""},
        {w.readerA1, "select public.bill_taken(repeat('1', 33))", "رقم الحساب غير صحيح — تأكّد من أرقامه"},
        {w.branchA1, "select public.collection_by_month(" + day + ", " + day + ", " + scopes(16) + ")", ""},
        {w.branchA1, "select public.collection_by_month(" + longDay + ", " + day + ", '[]')",
         "الفترة المطلوبة غير صحيحة"},
        {w.branchA1, "select public.collection_by_month(" + day + ", " + day + ", " + scopes(17) + ")",
         "الدفاتر المطلوبة أكثر من 16"},
        {w.adminM, "select public.people_by_month(" + day + ", " + longDay + ", '[]')", "الفترة المطلوبة غير صحيحة"},
        {w.adminM, "select public.people_by_month(" + day + ", " + day + ", " + scopes(17) + ")",
         "الدفاتر المطلوبة أكثر من 16"},
        {w.director, "select public.overruns_by_month(repeat('2', 32), " + day + ")", ""},
        {w.director, "select public.overruns_by_month(" + longDay + ", " + day + ")", "الفترة المطلوبة غير صحيحة"},
        {w.branchA1, "select public.set_hidden_costs(repeat('7', 2000))", ""},
        {w.branchA1, "select public.set_hidden_costs(repeat('7', 2001))", "قائمة التكاليف المخفية أطول مما يُحفظ"},
        {w.sysadmin, "select public.set_monthly_cycle(repeat('b', 65), 1)", "الفرع غير موجود"},
        {w.sysadmin,
         "select public.set_slot_rules(jsonb_build_object('x', repeat('r', 999000)), "
         "(select slot_rules_version from public.app_settings))",
         ""},
        {w.sysadmin, "select public.set_slot_rules(jsonb_build_object('x', repeat('r', 1000001)), 0)",
         "قواعد دفتر الحجز أكبر مما يُحفظ"},
    };
    Tx tx;
    for (const Case &c : cases) {
        // The cases share one tx, so the role is set anew each time, and each case after a refusal
        // relies on that refusal having left tx usable.
        tx.become(c.who);
        const Outcome out = tx.run(c.sql);
        if (c.text.empty()) {
            EXPECT_TRUE(out.ok) << c.sql << ": " << out.message;
        } else {
            EXPECT_EQ(out.state, "22023") << c.sql << ": " << out.message;
            // The state is the same for every bound; only the text tells which of them refused the
            // call.
            EXPECT_NE(out.message.find(c.text), std::string::npos) << c.sql << ": " << out.message;
        }
    }
    // the bounds come after the caller's role: a stranger learns nothing
    EXPECT_EQ(call(tx, w.adminM, "select public.set_hidden_costs(repeat('7', 2001))"), "refused:42501");
    EXPECT_EQ(call(tx, w.bookerA1, "select public.collection_by_month(" + longDay + ", " + day + ", '[]')"),
              "refused:42501");
    // The argument is one character too long, yet a disabled account gets the same "f" as for any
    // other number, not the text about a wrong account.
    EXPECT_EQ(call(tx, w.disabledA1, "select public.bill_taken(repeat('1', 33))"), "f");
}

// Closing removes bills taken before the current year began in Iraq, along with their edits, in
// the caller's branch only, and only while the details need not be kept.
TEST(Procedures, CloseBillYearsRemovesThePastYearsOfTheCallersBranch)
{
    const World &w = world();
    Tx tx;
    tx.becomeSuperuser();
    // just before and exactly at local midnight of 1 January
    const std::string before = tx.run("select private.utc_text((date_trunc('year', private.local_now()) "
                                      "- interval '1 millisecond') at time zone 'Asia/Baghdad')")
                                   .text();
    // Local midnight on 1 January is still 31 December in UTC: for 2026 this is
    // 2025-12-31T21:00:00.000Z, one millisecond after the other stamp. Judging by the year written
    // in the UTC text would wrongly remove this bill as well.
    const std::string at = tx.run("select private.utc_text(date_trunc('year', private.local_now()) "
                                  "at time zone 'Asia/Baghdad')")
                               .text();
    // All three bills carry the same old half, including the one that must stay, so only taken_at
    // can decide between them.
    const char *bill = "insert into public.bills (id, reader_id, account_no, amount, taken_at, "
                       "half, created_at, updated_at, branch_id) "
                       "values ($1, 'r', $2, 10, $3, '2001-01-1', 'c', 'u', $4)";
    tx.run(bill, "old-a1", "100000000001", before, w.branchIdA1);
    tx.run(bill, "new-a1", "100000000002", at, w.branchIdA1);
    tx.run(bill, "old-a2", "100000000003", before, w.branchIdA2);
    // One edit for each A1 bill, to show that an edit goes or stays together with its bill.
    tx.run("insert into public.bill_edits (id, bill_id, field, old_value, "
           "new_value, created_at, updated_at, branch_id) "
           "values ('e-old', 'old-a1', 'amount', '1', '2', 'c', 'u', $1), "
           "('e-new', 'new-a1', 'amount', '1', '2', 'c', 'u', $1)",
           w.branchIdA1);

    // While the details are to be kept the call is allowed but removes nothing, so the 0 comes
    // from the setting and not from the caller's role.
    tx.run("update public.app_settings set keep_bill_details = true");
    EXPECT_EQ(call(tx, w.auditorA1, "select public.close_bill_years()"), "0");
    tx.becomeSuperuser();
    tx.run("update public.app_settings set keep_bill_details = false");
    EXPECT_EQ(call(tx, w.adminM, "select public.close_bill_years()"), "refused:42501");
    // The count is of bills alone: one edit went as well, yet the answer is 1.
    EXPECT_EQ(call(tx, w.auditorA1, "select public.close_bill_years()"), "1");
    tx.becomeSuperuser();
    // old-a2 is just as old as the bill that went, and stays because it belongs to another branch.
    EXPECT_EQ(tx.run("select string_agg(id, ',' order by id) from public.bills "
                     "where id in ('old-a1', 'new-a1', 'old-a2')")
                  .text(),
              "new-a1,old-a2");
    EXPECT_EQ(tx.run("select string_agg(id, ',') from public.bill_edits where id "
                     "like 'e-%'")
                  .text(),
              "e-new");
}

// A warning becomes a summons when its deadline has passed and money from before it is still
// waiting. Of the three branches only A1 meets both conditions: A2 was warned today, and the money
// in B1 is newer than its warning.
TEST(Procedures, AnUnheededWarningIsEscalatedOnce)
{
    const World &w = world();
    Tx tx;
    tx.becomeSuperuser();
    const char *warning = "insert into public.notices (id, branch_id, title, "
                          "kind, governorate, created_at) "
                          "values ($1, $2, 'تحذير — يرجى الترحيل', 'warning', "
                          "$3, now() - make_interval(days => $4::int))";
    // $2 is the age of the sheet in days, counted back from the server's today like the age of the
    // warnings, so the two stay in step on any date.
    const char *pending = "insert into public.sheets (id, channel, date, "
                          "created_at, updated_at, branch_id) "
                          "values ($1, 'cash', to_char(private.today() - "
                          "$2::int, 'YYYY-MM-DD'), 'c', 'u', $3)";
    // A sheet without money does not count as waiting, so each one gets a payment of 5.
    const char *money = "insert into public.payments (id, sheet_id, account_no, account_type, "
                        "amount, created_at, updated_at, branch_id) "
                        "values ($1, $2, '1', 'home', 5, 'c', 'u', $3)";
    // A1: warned ten days ago about money eleven days old, still waiting
    Outcome warned = tx.run(warning, "w-a1", w.branchIdA1, std::string(kGovM), 10);
    ASSERT_TRUE(warned.ok) << warned.message;
    tx.run(pending, "s-w-a1", 11, w.branchIdA1);
    tx.run(money, "m-a1", "s-w-a1", w.branchIdA1);
    // A2: warned today: the deadline has not passed
    tx.run(warning, "w-a2", w.branchIdA2, std::string(kGovM), 0);
    tx.run(pending, "s-w-a2", 11, w.branchIdA2);
    tx.run(money, "m-a2", "s-w-a2", w.branchIdA2);
    // B1: warned ten days ago, but only newer money waits
    tx.run(warning, "w-b1", w.branchIdB1, std::string(kGovB), 10);
    // Two days old against a warning of ten days ago: the money that was warned about is no longer
    // there, and later money does not revive the warning.
    tx.run(pending, "s-w-b1", 2, w.branchIdB1);
    tx.run(money, "m-b1", "s-w-b1", w.branchIdB1);

    EXPECT_EQ(call(tx, w.readerA1, "select public.escalate_warnings()"), "refused:42501");
    // a branch escalates only its own
    EXPECT_EQ(call(tx, w.branchA2, "select public.escalate_warnings()"), "0");
    EXPECT_EQ(call(tx, w.director, "select public.escalate_warnings()"), "1");
    // adminM has A1 in reach too, so the 0 shows that the summons already made stops a second one.
    EXPECT_EQ(call(tx, w.adminM, "select public.escalate_warnings()"), "0");
    tx.becomeSuperuser();
    // The summons points back through follows to the warning it grew out of, and it carries the
    // same branch and governorate.
    Outcome summons = tx.run("select branch_id, kind, follows, governorate from "
                             "public.notices where kind = 'summons'");
    ASSERT_EQ(summons.rows.size(), 1u);
    EXPECT_EQ(summons.text(0, 0), w.branchIdA1);
    EXPECT_EQ(summons.text(0, 2), "w-a1");
    EXPECT_EQ(summons.text(0, 3), kGovM);
    // the branch sees it
    EXPECT_EQ(call(tx, w.branchA1, "select count(*) from public.notices where follows = 'w-a1'"), "1");
}

// Uploads build on one another within one tx: each check of the ranges reflects all the uploads
// before it, so the order of the calls matters.
TEST(Procedures, RegisterUploadsReplaceRangesAndReserveTakenAccounts)
{
    const World &w = world();
    Tx tx;
    const std::string first = "select public.upload_register('" + w.branchIdA1 +
                              "', 0, 'سجل.xlsx', '[{\"prefix\": \"123456\", "
                              "\"from\": 0, \"to\": 99, \"stray\": false}, "
                              "{\"prefix\": \"123457\", \"from\": 5, \"to\": 5, "
                              "\"stray\": true}]', '[\"123456000016\"]')";
    // Both ends of a range count: 0 to 99 gives 100 numbers and 5 to 5 gives one, together 101.
    // The stray range is counted under strays and not under ranges.
    EXPECT_EQ(json(tx, call(tx, w.sysadmin, first)), json(tx, "{\"numbers\": 101, \"ranges\": 1, \"starred\": 1, "
                                                              "\"reserved_new\": 1, \"strays\": 1}"));
    EXPECT_EQ(call(tx, w.adminM, first), "refused:42501");
    EXPECT_EQ(call(tx, w.sysadmin, "select public.upload_register('no-branch', 0, 'f', '[]', '[]')"), "refused:22023");
    // This range lacks its "from" and "to"; such a file is refused as a whole.
    EXPECT_EQ(call(tx, w.sysadmin,
                   "select public.upload_register('" + w.branchIdA1 + "', 0, 'f', '[{\"prefix\": \"12\"}]', '[]')"),
              "refused:22023");

    // a second file of the same register replaces its ranges
    const std::string second = "select public.upload_register('" + w.branchIdA1 +
                               "', 0, 'سجل2.xlsx', '[{\"prefix\": \"123456\", \"from\": 0, \"to\": 49, "
                               "\"stray\": false}]', '[\"123456000016\"]')";
    // 0 to 49 gives 50 numbers. The starred account is listed again but was reserved by the first
    // file, so nothing new is reserved.
    EXPECT_EQ(json(tx, call(tx, w.sysadmin, second)), json(tx, "{\"numbers\": 50, \"ranges\": 1, \"starred\": 1, "
                                                               "\"reserved_new\": 0, \"strays\": 0}"));
    // Replacement works by prefix: 123456 shrinks from 0-99 to 0-49, while the stray 123457:5-5
    // stays because the second file does not mention that prefix.
    EXPECT_EQ(call(tx, w.readerA1,
                   "select string_agg(prefix || ':' || from_serial || '-' || "
                   "to_serial, ',' order by prefix) "
                   "from public.account_ranges where not deleted"),
              "123456:0-49,123457:5-5");
    EXPECT_EQ(call(tx, w.bookerA1, "select source || ':' || account_no from public.reserved_accounts"),
              "upload:123456000016");

    // a register of its own is not wiped by another file's stray numbers
    call(tx, w.sysadmin,
         "select public.upload_register('" + w.branchIdA1 +
             "', 0, 'b.xlsx', '[{\"prefix\": \"123457\", \"from\": 0, \"to\": "
             "20, \"stray\": false}]', '[]')");
    // The file before this one gave 123457 a range of its own, 0 to 20. Of the two strays here, 7
    // already lies inside it and adds nothing, while 30 lies outside and becomes a range by
    // itself.
    call(tx, w.sysadmin,
         "select public.upload_register('" + w.branchIdA1 +
             "', 0, 'a.xlsx', '[{\"prefix\": \"123456\", \"from\": 0, \"to\": "
             "49, \"stray\": false}, "
             "{\"prefix\": \"123457\", \"from\": 7, \"to\": 7, \"stray\": true}, "
             "{\"prefix\": \"123457\", \"from\": 30, \"to\": 30, \"stray\": "
             "true}]', '[]')");
    EXPECT_EQ(call(tx, w.readerA1,
                   "select string_agg(prefix || ':' || from_serial || '-' || "
                   "to_serial, ',' "
                   "order by prefix, from_serial) from public.account_ranges "
                   "where not deleted"),
              "123456:0-49,123457:0-20,123457:30-30");

    const std::string report = "select public.upload_reserved('" + w.branchIdA1 +
                               "', 0, '01.xlsx', '[\"123456000107\", \"999999000010\", "
                               "\"123456000107\", \"123456000016\"]')";
    // Four numbers with one repeated make 3 listed. Two fall in known ranges, but 123456000016 is
    // already reserved, so only 123456000107 is new. The number with the unknown prefix is
    // reported back and not reserved.
    EXPECT_EQ(json(tx, call(tx, w.sysadmin, report)),
              json(tx, "{\"listed\": 3, \"reserved_new\": 1, \"inside\": 2, "
                       "\"outside\": 1, \"outside_sample\": [\"999999000010\"]}"));
    // Four register files were accepted and one report. The three refused uploads near the top
    // left no entry.
    EXPECT_EQ(call(tx, w.sysadmin,
                   "select count(*) filter (where kind = 'register') || ':' || "
                   "count(*) filter (where kind = 'report') "
                   "from public.account_uploads"),
              "4:1");
    // adminM is not refused here: the query runs, but none of the entries are visible to that
    // role.
    EXPECT_EQ(call(tx, w.adminM, "select count(*) from public.account_uploads"), "0");
}
