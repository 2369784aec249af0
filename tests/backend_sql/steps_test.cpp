// Who moves a reader day and its bills: the meter reader sends, an auditor of
// the branch audits and passes to the cash box, the branch receives; a bill
// is the reader's until sent and the auditor's until the audit. The same
// table of role, from-status and to-status is walked in SQL, as the stand-in
// runs a request, and over HTTP.

#include "backend_fixture.h"
#include "sql_world.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdlib>
#include <set>
#include <tuple>

using namespace sqlworld;
using testing_support::httpCall;
using testing_support::HttpReply;

namespace {

// The order matters: the HTTP test numbers its days by walking this array, and its inner loop
// count of 5 is the length of this array.
const char *const kStatuses[] = {"draft", "sent", "audited", "cashbox", "received"};

// Every move a role may make (a status kept: the role may change the day in it).
const std::set<std::tuple<std::string, std::string, std::string>> &allowedMoves()
{
    // Nine of the 75 combinations of role, from and to are listed, and the tests expect each of
    // the other 66 to be refused. No role has cashbox to cashbox, so a day in the cash box can be
    // received but not otherwise changed.
    static const std::set<std::tuple<std::string, std::string, std::string>> moves = {
        {"reader", "draft", "draft"},       {"reader", "draft", "sent"},         {"auditor", "sent", "sent"},
        {"auditor", "sent", "audited"},     {"auditor", "sent", "cashbox"},      {"auditor", "audited", "audited"},
        {"auditor", "audited", "cashbox"},  {"branch", "cashbox", "received"},   {"branch", "received", "received"},
    };
    return moves;
}

// The name is the key into allowedMoves() and the token map, so it must be spelled as it is there.
struct Role
{
    std::string name;
    Who who;
};

std::vector<Role> dayRoles()
{
    // All three accounts belong to branch A1, as do the days under test, so a refusal comes from
    // the step and not from the branch. The HTTP test relies on this order for its ids.
    const World &w = world();
    return {{"reader", w.readerA1}, {"auditor", w.auditorA1}, {"branch", w.branchA1}};
}

// Parameters are id, reader, status and branch. The stored updated_at is 'u', the mark that the
// tests compare with: 'v' is a later edit and 'a' an older one.
const std::string kDayInsert = "insert into public.reader_days (id, reader_id, date, status, created_at, updated_at, "
                               "branch_id) values ($1, $2, '2026-03-05', $3, 'c', 'u', $4)";

// A bill of readerA1 on the given day (or unsent), with the given status.
Outcome insertBill(Tx &tx, const std::string &id, const std::optional<std::string> &day, const std::string &status)
{
    // An empty optional is bound as SQL null, which leaves the bill unsent. The account number is
    // a hash of the id, so a given id always gets the same one.
    const World &w = world();
    return tx.run("insert into public.bills (id, reader_id, account_no, amount, taken_at, half, status, day_id, "
                  "created_at, updated_at, branch_id) values ($1, $2, lpad((abs(hashtext($1)) % 1000000000000)::text, "
                  "12, '3'), 100, '2026-03-05T08:00:00.000Z', '2026-03-1', $3, $4, 'c', 'u', $5)",
                  id, w.readerIdA1, status, day, w.branchIdA1);
}

} // namespace

// Tries all 75 combinations, each on a new day in its own transaction that is rolled back, so no
// case sees the result of another.
TEST(Steps, EachRoleMovesADayOnlyThroughItsOwnSteps)
{
    const World &w = world();
    int n = 0;
    for (const Role &role : dayRoles()) {
        for (const char *from : kStatuses) {
            for (const char *to : kStatuses) {
                SCOPED_TRACE(role.name + ": " + from + " -> " + to);
                Tx tx;
                tx.becomeSuperuser();
                const std::string id = "steps-day-" + std::to_string(++n);
                // Inserted as superuser, because a day must be able to start in any status here,
                // while a reader may only enter one as draft or sent.
                ASSERT_TRUE(tx.run(kDayInsert, id, w.readerIdA1, std::string(from), w.branchIdA1).ok);
                tx.become(role.who);
                // updated_at moves from 'u' to 'v', so a move that keeps the status still counts
                // as a change and is judged by the table.
                Outcome out = tx.run("update public.reader_days set status = $2, updated_at = 'v' where id = $1", id,
                                     std::string(to));
                const bool allowed = allowedMoves().count({role.name, from, to}) > 0;
                if (allowed) {
                    EXPECT_TRUE(out.ok) << out.message;
                    // Row-level security can hide a row without raising an error, which would give
                    // ok with 0 rows. The count proves that the update reached the day.
                    EXPECT_EQ(out.affected, 1);
                } else {
                    // 42501 is PostgreSQL's code for insufficient privilege; a refusal for another
                    // reason, such as a broken constraint, fails the test.
                    EXPECT_EQ(out.state, "42501") << out.message;
                }
                // Read back as superuser so that the check does not depend on what the role may
                // see. The transaction is still usable after a refusal because run() rolled back
                // to its savepoint.
                tx.becomeSuperuser();
                EXPECT_EQ(tx.run("select status from public.reader_days where id = $1", id).text(),
                          allowed ? to : from);
            }
        }
    }
}

// Covers what a device does when it repeats a request: every role may send it in every status,
// even where allowedMoves() has no entry, such as a reader on an audited day.
TEST(Steps, AWriteThatChangesNothingPassesWhoeverSendsIt)
{
    const World &w = world();
    for (const Role &role : dayRoles()) {
        for (const char *status : kStatuses) {
            SCOPED_TRACE(role.name + ": " + status);
            Tx tx;
            tx.becomeSuperuser();
            ASSERT_TRUE(tx.run(kDayInsert, std::string("steps-same"), w.readerIdA1, std::string(status), w.branchIdA1).ok);
            tx.become(role.who);
            // A pass sent again, and an older edit that keeps the stored row.
            Outcome same = tx.run("update public.reader_days set status = $1, updated_at = 'u' where id = 'steps-same'",
                                  std::string(status));
            EXPECT_TRUE(same.ok) << same.message;
            // 'a' sorts before the stored 'u', so this edit is out of date. It must succeed
            // without an error and still leave the status alone.
            Outcome older = tx.run("update public.reader_days set status = 'received', updated_at = 'a' "
                                   "where id = 'steps-same'");
            EXPECT_TRUE(older.ok) << older.message;
            tx.becomeSuperuser();
            // Compares with the status at the start: neither the repeated write nor the older one
            // may have moved the day.
            EXPECT_EQ(tx.run("select status from public.reader_days where id = 'steps-same'").text(), status);
        }
    }
}

TEST(Steps, ADayEntersSentOrAsADraftAndOnlyFromItsReader)
{
    const World &w = world();
    for (const char *status : kStatuses) {
        SCOPED_TRACE(status);
        Tx tx;
        // The insert runs under the reader's own role, unlike the seeded days of the other tests,
        // so the rules for entering a day apply.
        tx.become(w.readerA1);
        Outcome out = tx.run(kDayInsert, std::string("steps-new-day"), w.readerIdA1, std::string(status), w.branchIdA1);
        const bool allowed = std::string(status) == "draft" || std::string(status) == "sent";
        EXPECT_EQ(out.ok, allowed) << out.message;
        if (!allowed) {
            EXPECT_EQ(out.state, "42501");
        }
    }
    // The other branch's auditor does not reach the day at all.
    Tx tx;
    tx.becomeSuperuser();
    ASSERT_TRUE(tx.run(kDayInsert, std::string("steps-far"), w.readerIdA1, std::string("sent"), w.branchIdA1).ok);
    // The caller is the account of branch B1, and 'received' is a step that a branch account may
    // make on its own days.
    tx.become(w.branchB1);
    Outcome far = tx.run("update public.reader_days set status = 'received' where id = 'steps-far'");
    EXPECT_TRUE(far.ok) << far.message;
    // No error but no row either: the day is invisible to the other branch, so the update matches
    // nothing. That differs from a forbidden step, which ends in 42501.
    EXPECT_EQ(far.affected, 0);
}

TEST(Steps, ABillIsTheReadersUntilSentAndTheAuditorsUntilTheAudit)
{
    const World &w = world();
    // The starting point is given by the day's status and the bill's own status together, since
    // who may change a bill depends on both.
    struct Case
    {
        const char *name;
        Who who;
        const char *day; // status of the bill's day; "" = unsent
        const char *status;
        const char *change; // SET clause
        bool allowed;
    };
    // In "reader sends it" no day row exists, yet the update is expected to pass: a bill may name
    // a day that has not been stored. The auditor's correction changes four columns in one
    // statement, so correcting and ticking together must also be allowed.
    const Case cases[] = {
        {"reader corrects an unsent bill", w.readerA1, "", "new", "amount = 200", true},
        {"reader sends it", w.readerA1, "", "new", "day_id = 'steps-bill-day'", true},
        {"reader withdraws an unsent bill", w.readerA1, "", "new", "deleted = true", true},
        {"reader ticks an unsent bill", w.readerA1, "", "new", "status = 'checked'", false},
        {"reader ticks a sent bill", w.readerA1, "sent", "new", "status = 'checked'", false},
        {"reader corrects a sent bill", w.readerA1, "sent", "new", "amount = 200", false},
        {"reader unticks a checked bill", w.readerA1, "sent", "checked", "status = 'new'", false},
        {"reader withdraws a sent bill", w.readerA1, "sent", "new", "deleted = true", false},
        {"reader moves a sent bill to another day", w.readerA1, "sent", "new", "day_id = 'elsewhere'", false},
        {"auditor ticks", w.auditorA1, "sent", "new", "status = 'checked'", true},
        {"auditor unticks", w.auditorA1, "sent", "checked", "status = 'new'", true},
        {"auditor corrects", w.auditorA1, "sent", "new",
         "account_no = '99887766554', amount = 300, account_type = 'commercial', status = 'checked'", true},
        {"auditor ticks an unsent bill", w.auditorA1, "", "new", "status = 'checked'", false},
        {"auditor ticks after the audit", w.auditorA1, "audited", "new", "status = 'checked'", false},
        {"auditor corrects in the cash box", w.auditorA1, "cashbox", "checked", "amount = 300", false},
        {"auditor posts", w.auditorA1, "sent", "checked", "status = 'posted'", false},
        {"auditor changes the pay kind", w.auditorA1, "sent", "new", "pay = 'electronic'", false},
        {"auditor withdraws", w.auditorA1, "sent", "new", "deleted = true", false},
        {"auditor moves it to another day", w.auditorA1, "sent", "new", "day_id = 'elsewhere'", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Tx tx;
        tx.becomeSuperuser();
        std::optional<std::string> day;
        // An empty day text leaves the optional empty, so no day is inserted and the bill goes in
        // with a null day_id.
        if (*c.day) {
            ASSERT_TRUE(tx.run(kDayInsert, std::string("steps-bill-day"), w.readerIdA1, std::string(c.day), w.branchIdA1).ok);
            day = "steps-bill-day";
        }
        // Still superuser here, which is what lets a bill start out as checked; the reader is
        // refused that at the end of this test.
        ASSERT_TRUE(insertBill(tx, "steps-bill", day, c.status).ok);
        tx.become(c.who);
        // The SET clauses are the fixed texts of the table above.
        Outcome out = tx.run(std::string("update public.bills set ") + c.change +
                             ", updated_at = 'v' where id = 'steps-bill'");
        if (c.allowed) {
            EXPECT_TRUE(out.ok) << out.message;
            EXPECT_EQ(out.affected, 1);
        } else {
            EXPECT_EQ(out.state, "42501") << out.message;
        }
        tx.becomeSuperuser();
        // updated_at shows whether the write landed, whichever columns the case changes: 'v' if it
        // was stored, the original 'u' if not.
        EXPECT_EQ(tx.run("select updated_at from public.bills where id = 'steps-bill'").text(), c.allowed ? "v" : "u");
    }

    // Entering: a new bill only, and a resend of a ticked one changes nothing.
    Tx tx;
    // One transaction serves all three inserts. The first two are refused, and only the savepoint
    // in run() keeps the third from failing with them.
    tx.become(w.readerA1);
    EXPECT_EQ(insertBill(tx, "steps-ticked", std::nullopt, "checked").state, "42501");
    EXPECT_EQ(insertBill(tx, "steps-posted", std::nullopt, "posted").state, "42501");
    EXPECT_TRUE(insertBill(tx, "steps-fresh", std::nullopt, "new").ok);
}

// The same table over HTTP, as the devices meet it: a refused step is 403
// with the Arabic text, an allowed one is stored.
TEST(Steps, OverHttpAForbiddenStepIs403WithItsReason)
{
    // With that variable set, the SQL tests use a database of one's own and LocalBackend is not
    // what they write to, so HTTP requests would not meet the rows made here.
    if (std::getenv("VARNOD_TEST_PG"))
        GTEST_SKIP() << "needs the stand-in";
    const World &w = world();
    // Fresh codes for the three accounts, and a token for each.
    std::map<std::string, QByteArray> tokens;
    // Each account gets its code from the account that created it: the branch for its reader and
    // auditor, the admin for the branch.
    for (const auto &[role, manager, who] : {std::tuple{std::string("reader"), w.branchA1, w.readerA1},
                                             std::tuple{std::string("auditor"), w.branchA1, w.auditorA1},
                                             std::tuple{std::string("branch"), w.adminM, w.branchA1}}) {
        // A fatal failure inside a helper only leaves the helper, so this wrapper is what stops
        // the test before it goes on with an empty token.
        ASSERT_NO_FATAL_FAILURE(signInFresh(manager, who, tokens[role]));
    }

    int n = 0;
    std::vector<std::string> made;
    {
        Tx tx;
        tx.becomeSuperuser();
        // Makes one day for each request to come, 3 roles by 5 from-statuses by 5 targets. Only
        // the number of roles matters here; the rows do not name one.
        for (std::size_t r = 0; r < dayRoles().size(); ++r)
            for (const char *from : kStatuses)
                for (int i = 0; i < 5; ++i) {
                    made.push_back("steps-http-" + std::to_string(++n));
                    ASSERT_TRUE(tx.run(kDayInsert, made.back(), w.readerIdA1, std::string(from), w.branchIdA1).ok);
                }
        // The requests are served on other connections, so the days must be committed. They
        // therefore outlive this block and are deleted at the end.
        tx.commit();
    }
    // Counting restarts so that each request meets the day made for it, which holds only while
    // these loops nest in the same order as those above. Auditor, sent to audited is 25 + 5 + 3,
    // so it gets steps-http-33, created as sent.
    n = 0;
    for (const Role &role : dayRoles()) {
        // return=representation asks for the changed rows in the reply, which is what lets the
        // test count them below.
        const testing_support::HeaderList auth = {{"Authorization", "Bearer " + tokens.at(role.name)},
                                                  {"Content-Type", "application/json"},
                                                  {"Prefer", "return=representation"}};
        for (const char *from : kStatuses) {
            for (const char *to : kStatuses) {
                SCOPED_TRACE(role.name + ": " + from + " -> " + to);
                const std::string id = "steps-http-" + std::to_string(++n);
                // As in the SQL test, 'v' is later than the stored 'u', so a kept status is a real
                // edit and not a repeat.
                const HttpReply r =
                    httpCall("PATCH", QString::fromStdString("/rest/v1/reader_days?id=eq." + id), auth,
                             QJsonDocument(QJsonObject{{"status", to}, {"updated_at", "v"}})
                                 .toJson(QJsonDocument::Compact));
                if (allowedMoves().count({role.name, from, to})) {
                    EXPECT_EQ(r.status, 200) << r.body.toStdString();
                    // A 200 with an empty array would mean that the filter matched no visible row,
                    // so the size is checked as well as the status.
                    EXPECT_EQ(QJsonDocument::fromJson(r.body).array().size(), 1);
                } else {
                    EXPECT_EQ(r.status, 403) << r.body.toStdString();
                    // The whole sentence is compared, so a change of wording in the database must
                    // be made here too.
                    EXPECT_EQ(r.object().value("message").toString(),
                              QString::fromUtf8("هذه الخطوة من خطوات الكشف ليست من عمل هذا الحساب"));
                }
            }
        }
    }
    // A reader ticking its own sent bill over HTTP.
    {
        Tx tx;
        tx.becomeSuperuser();
        // Day 6 is the first of the reader's days created as sent. Its own request, sent to draft,
        // is refused, so the day is still sent when the bill is put on it.
        ASSERT_TRUE(insertBill(tx, "steps-http-bill", std::string("steps-http-6"), "new").ok);
        tx.commit();
    }
    const HttpReply tick = httpCall("PATCH", "/rest/v1/bills?id=eq.steps-http-bill",
                                    {{"Authorization", "Bearer " + tokens.at("reader")},
                                     {"Content-Type", "application/json"}},
                                    R"({"status":"checked","updated_at":"v"})");
    EXPECT_EQ(tick.status, 403) << tick.body.toStdString();
    // Only the presence of a message is checked, since this refusal concerns a bill and the exact
    // text above belongs to the steps of a day.
    EXPECT_FALSE(tick.object().value("message").toString().isEmpty());

    // These rows were committed, so no rollback removes them. The loop above uses EXPECT, which
    // lets the test run on to this point after a wrong answer.
    Tx cleanup;
    cleanup.becomeSuperuser();
    cleanup.run("delete from public.bills where id = 'steps-http-bill'");
    cleanup.run("delete from public.reader_days where id like 'steps-http-%'");
    cleanup.commit();
}
