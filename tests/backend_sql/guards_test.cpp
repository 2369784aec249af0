// What the server refuses or cleans on its own, whatever a device sends: a
// reservation outside the caller's registers, a token of an ended session,
// a notice from the director or of an unknown kind or size, a correction the
// bill no longer takes, and control characters in one-line texts.

#include "backend_fixture.h"
#include "sql_world.h"

#include "core/format.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <cstdlib>
#include <optional>

using namespace sqlworld;

namespace {

// The account of a register's serial, with its check digit.
std::string accountOf(const std::string &prefix, int serial)
{
    // The serial is padded to five places: 20 under 591201 gives 59120100020, and the check digit
    // makes twelve. The serial must be non-negative and at most five digits long, since the
    // unsigned subtraction would wrap for a longer one.
    std::string head = prefix + std::string(5 - std::to_string(serial).size(), '0') + std::to_string(serial);
    for (char d = '0'; d <= '9'; ++d) {
        const std::string n = head + d;
        int sum = 0;
        for (size_t i = 0; i < n.size(); ++i) {
            int v = n[n.size() - 1 - i] - '0';
            // Counting from the right with the check digit at 0, each odd place is doubled and
            // reduced to its digit sum, so 7 becomes 14 and then 5. For 59120100020 the other
            // digits add up to 17, so the check digit is 3 and the account 591201000203.
            if (i % 2 == 1) {
                v *= 2;
                if (v > 9)
                    v -= 9;
            }
            sum += v;
        }
        if (sum % 10 == 0)
            return n;
    }
    // The check digit is added undoubled, so the ten candidates cover each remainder of ten and
    // one of them has already returned. This line only gives the function a value on its last
    // path.
    return head + '0';
}

// No branch_id is named, so what happens to the row depends on who sends it, not on a branch the
// row claims.
const std::string kReserve = "insert into public.reserved_accounts (id, account_no, source, reserved_on, created_at, "
                             "updated_at) values ($1, $2, $3, '2026-03-05', 'c', 'u')";

// Leaves the transaction in the superuser role, so a caller must switch with become() before
// acting as an account. The ASSERT needs a void function and leaves just this helper on failure;
// the calling test runs on.
void addRange(Tx &tx, const std::string &id, const std::string &branch, const std::string &prefix, int from, int to,
              int stray = 0)
{
    tx.becomeSuperuser();
    Outcome out = tx.run("insert into public.account_ranges (id, prefix, from_serial, to_serial, stray, created_at, "
                         "updated_at, branch_id) values ($1, $2, $3, $4, $5, 'c', 'u', $6)",
                         id, prefix, from, to, stray, branch);
    ASSERT_TRUE(out.ok) << out.message;
}

} // namespace

TEST(Guards, AReservationNamesAnAccountOfTheCallersOwnRegisters)
{
    const World &w = world();
    Tx tx;
    // Branch A1 gets a normal range of serials 10 to 50 and a stray range holding the single
    // serial 5. Branch B1 gets one range that is withdrawn next and one that stays live.
    addRange(tx, "g-range-a1", w.branchIdA1, "591201", 10, 50);
    addRange(tx, "g-stray-a1", w.branchIdA1, "591777", 5, 5, 1);
    addRange(tx, "g-range-b1", w.branchIdB1, "591301", 10, 50);
    tx.becomeSuperuser();
    // Withdrawing marks the row and does not delete it, so the lookup has to pass over marked
    // ranges; the case for 591301 depends on this.
    ASSERT_TRUE(tx.run("update public.account_ranges set deleted = true where id = 'g-range-b1'").ok);
    addRange(tx, "g-range-b1-live", w.branchIdB1, "591302", 10, 50);

    const std::string malformed = "رقم الحساب غير صحيح — تأكّد من أرقامه";
    const std::string outside = "الحساب غير موجود في سجلات ح.ط لفرعك";
    // The last digit counts with its own value, so changing it by one always breaks the sum:
    // 591201000203 becomes 591201000204. A 9 wraps to 0 to stay a digit.
    std::string bad = accountOf("591201", 20);
    bad.back() = bad.back() == '9' ? '0' : char(bad.back() + 1);
    struct Case
    {
        const char *name;
        Who who;
        const char *source;
        std::string account;
        std::string refusal; // empty: stored
    };
    // The cases refused as outside carry a correct check digit, so they pass the form check and
    // fail on the register alone. The ends 10 and 50 are stored and 51 is not, which fixes the
    // range as inclusive at both ends.
    const Case cases[] = {
        {"a booking in the own register", w.bookerA1, "book", accountOf("591201", 20), ""},
        {"a cost's reservation at the range's ends", w.branchA1, "cost", accountOf("591201", 10), ""},
        {"the other end", w.branchA1, "cost", accountOf("591201", 50), ""},
        {"a stray range counts", w.branchA1, "cost", accountOf("591777", 5), ""},
        {"past the range", w.bookerA1, "book", accountOf("591201", 51), outside},
        {"another branch's register", w.bookerA1, "book", accountOf("591302", 20), outside},
        {"a register withdrawn", w.branchB1, "cost", accountOf("591301", 20), outside},
        {"in no register", w.branchA1, "cost", accountOf("599999", 20), outside},
        {"a wrong check digit", w.bookerA1, "book", bad, malformed},
        {"words", w.bookerA1, "book", "not-an-account", malformed},
        {"eleven digits", w.branchA1, "cost", accountOf("591201", 20).substr(1), malformed},
        {"Arabic-Indic digits", w.branchA1, "cost", "٥٩١٢٠١٠٠٠٢٠٠", malformed},
    };
    // The counter rises for refused rows too, so no two cases share an id and a refusal cannot
    // come from a duplicate key.
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        tx.become(c.who);
        Outcome out = tx.run(kReserve, "g-res-" + std::to_string(++n), c.account, std::string(c.source));
        if (c.refusal.empty()) {
            EXPECT_TRUE(out.ok) << out.message;
        } else {
            // 23514 is PostgreSQL's check_violation. The loop goes on in the same transaction
            // after it, so run() has to leave the transaction usable when a statement fails.
            EXPECT_EQ(out.state, "23514");
            EXPECT_NE(out.message.find(c.refusal), std::string::npos) << out.message;
            // The refused number must not be echoed in the message, which may end up in logs or on
            // a screen.
            EXPECT_EQ(out.message.find(c.account), std::string::npos) << "no request value in the text";
        }
    }
    // The other branch's booker still books its own number.
    tx.become(w.branchB1);
    EXPECT_TRUE(tx.run(kReserve, std::string("g-res-b1"), accountOf("591302", 20), std::string("cost")).ok);

    // A row stored before the rule keeps working while its number stays.
    tx.becomeSuperuser();
    // Inserted by the superuser with its branch given outright, this row gets past the account
    // rule and plays the part of old data.
    ASSERT_TRUE(tx.run("insert into public.reserved_accounts (id, account_no, source, reserved_on, created_at, "
                       "updated_at, branch_id) values ('g-old', 'old text', 'cost', '2026-03-01', 'c', 'u', $1)",
                       w.branchIdA1)
                    .ok);
    tx.become(w.branchA1);
    // The first update leaves account_no alone and passes although the stored text is no valid
    // number. The second changes it, and the new text is then checked like that of a new row.
    EXPECT_EQ(tx.run("update public.reserved_accounts set cost_id = 'c1', updated_at = 'v' where id = 'g-old'").affected,
              1);
    EXPECT_EQ(tx.run("update public.reserved_accounts set account_no = 'other text', updated_at = 'w' where id = 'g-old'")
                  .state,
              "23514");

    // The upload procedures are the server's own and not held to it.
    tx.becomeSuperuser();
    EXPECT_TRUE(tx.run(kReserve, std::string("g-upload"), std::string("anything"), std::string("upload")).ok);
}

// A reservation lies in a register of its own system, as the device looks
// it up: by prefix and system. A number of the other system, or one in a
// register of the other system, is refused in Arabic for a booker and for
// the branch; a row stored before keeps working until its system changes.
TEST(Guards, AReservationIsOfTheSystemOfItsRegister)
{
    const World &w = world();
    Tx tx;
    tx.becomeSuperuser();
    // Two registers agree with their prefix: 591401 in system 0 and 959401 in system 1. The other
    // two are filed crosswise, 959402 under 0 and 591402 under 1, to show that prefix and system
    // are both part of the lookup.
    ASSERT_TRUE(tx.run("insert into public.account_ranges (id, prefix, overruns, from_serial, to_serial, created_at, "
                       "updated_at, branch_id) values ('s-ord', '591401', 0, 1, 50, 'c', 'u', $1), "
                       "('s-vio', '959401', 1, 1, 50, 'c', 'u', $1), ('s-vio-filed-ordinary', '959402', 0, 1, 50, 'c', "
                       "'u', $1), ('s-ord-filed-violations', '591402', 1, 1, 50, 'c', 'u', $1)",
                       w.branchIdA1)
                    .ok);
    const std::string ordinaryInViolations = "حساب أصولي (59) — ليس من التجاوزات";
    const std::string violationsInOrdinary = "حساب تجاوز (959) — ليس من الأصولي";
    const std::string outside = "الحساب غير موجود في سجلات ح.ط لفرعك";
    const std::string reserve = "insert into public.reserved_accounts (id, account_no, overruns, source, reserved_on, "
                                "created_at, updated_at) values ($1, $2, $3::int, $4, '2026-03-05', 'c', 'u')";
    struct Case
    {
        const char *name;
        Who who;
        const char *source;
        std::string account;
        const char *overruns;
        std::string refusal; // empty: stored
    };
    // A number whose prefix contradicts the row's system gets the message naming the mix-up. In
    // the last two cases number and system agree but the register is filed under the other system,
    // so the lookup finds nothing and the answer is the outside message.
    const Case cases[] = {
        {"an ordinary booking", w.bookerA1, "book", accountOf("591401", 5), "0", ""},
        {"a violations booking", w.bookerA1, "book", accountOf("959401", 5), "1", ""},
        {"a violations cost", w.branchA1, "cost", accountOf("959401", 6), "1", ""},
        {"an ordinary number booked as violations", w.bookerA1, "book", accountOf("591401", 7), "1",
         ordinaryInViolations},
        {"an ordinary number of the branch as violations", w.branchA1, "cost", accountOf("591401", 8), "1",
         ordinaryInViolations},
        {"a violations number booked as ordinary", w.bookerA1, "book", accountOf("959401", 9), "0",
         violationsInOrdinary},
        {"a violations number of the branch as ordinary", w.branchA1, "cost", accountOf("959401", 10), "0",
         violationsInOrdinary},
        {"a violations number in a register filed as ordinary", w.bookerA1, "book", accountOf("959402", 11), "1",
         outside},
        {"an ordinary number in a register filed as violations", w.branchA1, "cost", accountOf("591402", 12), "0",
         outside},
    };
    // The ids follow the order of the cases, and the updates after the loop use s-res-3, the
    // violations cost of the branch. A case inserted before it would make them hit another row.
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        tx.become(c.who);
        const Outcome out =
            tx.run(reserve, "s-res-" + std::to_string(++n), c.account, std::string(c.overruns), std::string(c.source));
        if (c.refusal.empty()) {
            EXPECT_TRUE(out.ok) << out.message;
            continue;
        }
        EXPECT_EQ(out.state, "23514");
        EXPECT_NE(out.message.find(c.refusal), std::string::npos) << out.message;
        // The count is taken as superuser so that row policies cannot hide a row that was stored
        // after all. The next round switches back to its own account.
        tx.becomeSuperuser();
        EXPECT_EQ(tx.run("select count(*) from public.reserved_accounts where account_no = $1", c.account).text(), "0");
    }
    // A stored row keeps its number and system through an update; moved to
    // the other system it is checked again.
    tx.become(w.branchA1);
    EXPECT_EQ(
        tx.run("update public.reserved_accounts set cost_id = 'c1', updated_at = 'v' where id = 's-res-3'").affected,
        1);
    // The number begins with 959, so setting overruns to 0 turns the row into the same mismatch
    // the insert cases were refused for, and the same text is expected.
    const Outcome moved =
        tx.run("update public.reserved_accounts set overruns = 0, updated_at = 'w' where id = 's-res-3'");
    EXPECT_EQ(moved.state, "23514");
    EXPECT_NE(moved.message.find(violationsInOrdinary), std::string::npos) << moved.message;
}

TEST(Guards, ATokenOfAnEndedSessionIsRefusedAtOnce)
{
    const World &w = world();
    Tx tx;
    tx.becomeSuperuser();
    // Three sessions are made: one that stays, one deleted again below, and one that exists but
    // belongs to another account. The last shows that finding the session is not enough; it must
    // also belong to the caller.
    const std::string live =
        tx.run("insert into auth.sessions (user_id) values ($1::uuid) returning id::text", w.readerA1.id).text();
    const std::string ended =
        tx.run("insert into auth.sessions (user_id) values ($1::uuid) returning id::text", w.readerA1.id).text();
    const std::string others =
        tx.run("insert into auth.sessions (user_id) values ($1::uuid) returning id::text", w.branchA1.id).text();
    ASSERT_TRUE(tx.run("delete from auth.sessions where id = $1::uuid", ended).ok);
    // a row to read (a policy is asked only about rows there are)
    ASSERT_TRUE(tx.run("insert into public.bills (id, reader_id, account_no, amount, taken_at, half, created_at, "
                       "updated_at, branch_id) values ('g-s0', $1, '123456789012', 5, '2026-03-05T08:00:00.000Z', "
                       "'2026-03-1', 'c', 'u', $2)",
                       w.readerIdA1, w.branchIdA1)
                    .ok);
    const std::string refusal = "انتهت الجلسة — سجّل الدخول من جديد";

    // The live session is tried first, so the refusals further down can be put down to the session
    // and not to the reader's rights.
    tx.becomeInSession(w.readerA1, live);
    EXPECT_TRUE(tx.run("select count(*) from public.bills").ok);
    EXPECT_EQ(tx.run("select count(*) from public.accounts").number(), 1);

    struct Case
    {
        const char *name;
        const char *sql;
    };
    // The insert names a reader 'x' and the same refusal is still expected, so the session check
    // has to win over any objection to the row itself.
    const Case cases[] = {
        {"reads", "select count(*) from public.bills"},
        {"writes", "insert into public.bills (id, reader_id, account_no, amount, taken_at, half, created_at, "
                   "updated_at) values ('g-s', 'x', '123456789012', 5, '2026-03-05T08:00:00.000Z', '2026-03-1', 'c', "
                   "'u')"},
        {"procedures", "select public.bill_taken('123456789012')"},
    };
    // The text that is no uuid must lead to the same refusal as a missing session, not to a cast
    // error with another state.
    for (const std::string &session : {ended, others, std::string("not-a-uuid")}) {
        // Its own row still tells the device that the account is stopped.
        tx.becomeInSession(w.readerA1, session);
        EXPECT_EQ(tx.run("select count(*) from public.accounts where id = auth.uid()").number(), 1);
        EXPECT_EQ(tx.run("select count(*) from public.accounts").number(), 1) << "and no other";
        tx.becomeInSession(w.readerA1, session);
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + " in " + session);
            Outcome out = tx.run(c.sql);
            // PostgREST turns a state of the form PTxyz into the HTTP status xyz, so PT401 reaches
            // the device as a 401.
            EXPECT_EQ(out.state, "PT401") << out.message;
            EXPECT_NE(out.message.find(refusal), std::string::npos) << out.message;
        }
    }
}

TEST(Guards, TheAccountsFunctionRefusesAnEndedSession)
{
    const World &w = world();
    Tx tx;
    tx.becomeSuperuser();
    // The session is created and then deleted, which leaves a well-formed id that no longer has a
    // row behind it.
    const std::string ended =
        tx.run("insert into auth.sessions (user_id) values ($1::uuid) returning id::text", w.branchA1.id).text();
    ASSERT_TRUE(tx.run("delete from auth.sessions where id = $1::uuid", ended).ok);
    // The stand-in hands the function the caller's claims.
    const std::string claims =
        R"({"sub":")" + w.branchA1.id + R"(","role":"authenticated","session_id":")" + ended + R"("})";
    // The third argument, true, limits the setting to this transaction, so the claims cannot leak
    // into another test.
    tx.run("select set_config('request.jwt.claims', $1, true)", claims);
    Outcome out = tx.run("select private.accounts_entry($1::uuid, '{\"action\":\"create_auditor\"}'::jsonb)::text",
                         w.branchA1.id);
    // The SQL call itself succeeds; the refusal is in the returned JSON. The search text has a
    // blank after the colon because jsonb prints it that way.
    ASSERT_TRUE(out.ok) << out.message;
    EXPECT_NE(out.text().find("\"status\": 401"), std::string::npos) << out.text();
}

TEST(Guards, NoticesComeFromTheAdministratorsInTheFiveKindsAndSizes)
{
    const World &w = world();
    Tx tx;
    tx.become(w.adminM);
    // This notice is stored by an administrator first, so that the director has an existing row to
    // try to withdraw below.
    ASSERT_TRUE(tx.run("insert into public.notices (id, branch_id, title, kind) values ('g-n', $1, 't', 'general')",
                       w.branchIdA1)
                    .ok);
    tx.become(w.director);
    EXPECT_EQ(tx.run("insert into public.notices (id, branch_id, title, kind) values ('g-d', $1, 'تحذير', 'warning')",
                     w.branchIdA1)
                  .state,
              "42501");
    // An insert a policy forbids raises 42501, but an update of rows the policy hides merely
    // touches none. The test therefore checks the affected count and then reads the row as
    // superuser.
    EXPECT_EQ(tx.run("update public.notices set deleted = true where id = 'g-n'").affected, 0);
    tx.becomeSuperuser();
    EXPECT_EQ(tx.run("select deleted::text from public.notices where id = 'g-n'").text(), "false");

    struct Case
    {
        const char *name;
        Who who;
        std::string kind, title, body;
        bool stored;
    };
    // The body limit is tested from both sides: 8000 characters are stored and 8001 refused. The
    // Arabic letter takes two bytes in UTF-8, so 8000 of them make 16000 bytes and pass only if
    // characters are counted.
    const Case cases[] = {
        {"each kind", w.adminM, "report", "t", "", true},
        {"late", w.adminM, "late", "t", "", true},
        {"warning", w.sysadmin, "warning", "t", "", true},
        {"summons", w.adminM, "summons", "t", "", true},
        {"an unknown kind", w.adminM, "party", "t", "", false},
        {"a body at the compose limit", w.adminM, "general", "t", std::string(8000, 'x'), true},
        {"a body past it", w.adminM, "general", "t", std::string(8001, 'x'), false},
        {"Arabic counts by characters", w.adminM, "general", "t", [] {
             std::string s;
             for (int i = 0; i < 8000; ++i)
                 s += "ب";
             return s;
         }(), true},
        {"a title past its limit", w.adminM, "general", std::string(201, 't'), "", false},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        tx.become(c.who);
        Outcome out = tx.run("insert into public.notices (id, title, body, kind) values ($1, $2, $3, $4)",
                             "g-k" + std::to_string(++n), c.title, c.body, c.kind);
        if (c.stored)
            EXPECT_TRUE(out.ok) << out.message;
        else
            EXPECT_EQ(out.state, "23514") << out.message;
    }

    // An older notice past the size is still withdrawn.
    tx.becomeSuperuser();
    // In the replica role ordinary triggers do not fire, while CHECK constraints still do, so this
    // works because the size bound is held by a trigger.
    ASSERT_TRUE(tx.run("set local session_replication_role = replica").ok); // as stored before the bound
    ASSERT_TRUE(tx.run("insert into public.notices (id, title, body, governorate) values ('g-big', 't', $1, $2)",
                       std::string(9000, 'x'), std::string(kGovM))
                    .ok);
    // The role is set back before the update, otherwise the withdrawal would run without triggers
    // and prove nothing about the bound.
    ASSERT_TRUE(tx.run("set local session_replication_role = origin").ok);
    tx.become(w.adminM);
    // The body still has 9000 characters here. The update changes just the deleted mark, so the
    // size rule must not be applied to a text that stays as it was.
    EXPECT_EQ(tx.run("update public.notices set deleted = true where id = 'g-big'").affected, 1);
}

namespace {

const std::string kDay = "insert into public.reader_days (id, reader_id, date, status, created_at, updated_at, "
                         "branch_id) values ($1, $2, '2026-03-05', $3, 'c', 'u', $4)";

// A known id goes down the conflict path, which rewrites only the new value and the stamp, as a
// device does when it sends the same edit again. The old value is fixed at 100, the amount the
// test bills are stored with. The Outcome is returned unchecked, since some callers expect a
// refusal.
Outcome addEdit(Tx &tx, const std::string &id, const std::string &bill, const std::string &field,
                const std::string &newValue, const std::string &role)
{
    return tx.run("insert into public.bill_edits (id, bill_id, field, old_value, new_value, edited_by_name, "
                  "editor_role, created_at, updated_at) values ($1, $2, $3, '100', $4, 'x', $5, 'c', 'u') "
                  "on conflict (id) do update set new_value = excluded.new_value, updated_at = excluded.updated_at",
                  id, bill, field, newValue, role);
}

} // namespace

TEST(Guards, ACorrectionIsLoggedOnlyWhereTheBillTakesIt)
{
    const World &w = world();
    struct Case
    {
        const char *name;
        bool reader;      // else the auditor
        const char *day;  // the bill's day status; "" = unsent
        const char *field;
        const char *value;
        bool stored;
    };
    // Two auditor cases are stored although the day has moved on, because their values equal what
    // the bill already holds: amount 100 and account 123456789012. An edit the bill already
    // carries needs no further change to it, so the day's status does not stop it.
    const Case cases[] = {
        {"auditor, day with the auditor", false, "sent", "account_type", "تجاري", true},
        {"auditor, day audited", false, "audited", "account_type", "تجاري", false},
        {"auditor, day in the cash box", false, "cashbox", "amount", "300", false},
        {"auditor, the bill carries the amount", false, "audited", "amount", "100", true},
        {"auditor, the bill carries the account", false, "cashbox", "account_no", "123456789012", true},
        {"auditor, unsent bill", false, "", "amount", "300", false},
        {"reader, unsent bill", true, "", "amount", "300", true},
        {"reader, day sent in the same run", true, "sent", "account_type", "تجاري", true},
        {"reader, day still a draft", true, "draft", "amount", "300", true},
        {"reader, day audited", true, "audited", "amount", "300", false},
        {"reader, day received", true, "received", "amount", "300", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own transaction, which is never committed. That is why the fixed ids
        // g-day, g-bill and g-edit can be used again in each round.
        Tx tx;
        tx.becomeSuperuser();
        // Left empty for an unsent bill, the optional puts NULL in day_id, so the bill belongs to
        // no day.
        std::optional<std::string> day;
        if (*c.day) {
            ASSERT_TRUE(tx.run(kDay, std::string("g-day"), w.readerIdA1, std::string(c.day), w.branchIdA1).ok);
            day = "g-day";
        }
        ASSERT_TRUE(tx.run("insert into public.bills (id, reader_id, account_no, amount, taken_at, half, day_id, "
                           "created_at, updated_at, branch_id) values ('g-bill', $1, '123456789012', 100, "
                           "'2026-03-05T08:00:00.000Z', '2026-03-1', $2, 'c', 'u', $3)",
                           w.readerIdA1, day, w.branchIdA1)
                        .ok);
        // Day and bill were laid down as superuser; from here the real account acts, and the
        // editor_role sent with the edit matches it.
        tx.become(c.reader ? w.readerA1 : w.auditorA1);
        Outcome out = addEdit(tx, "g-edit", "g-bill", c.field, c.value, c.reader ? "reader" : "auditor");
        if (c.stored) {
            EXPECT_TRUE(out.ok) << out.message;
        } else {
            EXPECT_EQ(out.state, "42501") << out.message;
        }
    }

    // A pass sent again after the day moved on changes nothing and passes;
    // a changed edit does not.
    Tx tx;
    tx.becomeSuperuser();
    ASSERT_TRUE(tx.run(kDay, std::string("g-day"), w.readerIdA1, std::string("sent"), w.branchIdA1).ok);
    ASSERT_TRUE(tx.run("insert into public.bills (id, reader_id, account_no, amount, taken_at, half, day_id, "
                       "created_at, updated_at, branch_id) values ('g-bill', $1, '123456789012', 100, "
                       "'2026-03-05T08:00:00.000Z', '2026-03-1', 'g-day', 'c', 'u', $2)",
                       w.readerIdA1, w.branchIdA1)
                    .ok);
    tx.become(w.auditorA1);
    // The order matters: the edit has to be stored while the day is still 'sent', before the next
    // statement moves it to 'audited'.
    ASSERT_TRUE(addEdit(tx, "g-edit", "g-bill", "account_type", "تجاري", "auditor").ok);
    ASSERT_TRUE(tx.run("update public.reader_days set status = 'audited', updated_at = 'v' where id = 'g-day'").ok);
    // The same id and value change nothing and pass. Another value under that id is refused, and
    // so is a new id, so neither path gets a fresh correction into an audited day.
    EXPECT_TRUE(addEdit(tx, "g-edit", "g-bill", "account_type", "تجاري", "auditor").ok);
    EXPECT_EQ(addEdit(tx, "g-edit", "g-bill", "account_type", "زراعي", "auditor").state, "42501");
    EXPECT_EQ(addEdit(tx, "g-edit-2", "g-bill", "account_type", "زراعي", "auditor").state, "42501");
}

// The server cleans one-line texts by the store's own rule.
TEST(Guards, OneLineTextsAreCleanedAsTheStoreCleansThem)
{
    // Some literals are split because a hex escape swallows every hex digit after it: written in
    // one piece, \x9f followed by b would be read as a single, longer escape.
    const char *const texts[] = {
        "591234\n000170",
        "591234\r\n000170",
        "\r\t591234\t000170\n",
        "فرع\x1b\x07 الجنوب",
        "قارئ\b\b\b الشمال",
        "\xe2\x80\xae" "فرع" "\xe2\x81\xa6" "أ" "\xe2\x81\xa9",    // an override and an isolate
        "\xe2\x80\x8f" "فرع" "\xd8\x9c" " أ",                      // RLM and ALM stay
        "591234\xe2\x80\xa8" "000170\xc2\x85" "x",                 // line separator, NEL
        "\xc2\xa0\xe3\x80\x80 اسم \xe2\x80\x83",                   // wide blanks at the ends
        "a\x7f\xc2\x9f" "b\xe2\x80\xaa" "c",
        "",
        "   ",
    };
    Tx tx;
    tx.becomeSuperuser();
    // No expected texts are written down: the result is compared with format::oneLine, so a change
    // to either side alone makes the test fail. The function is called directly here, without a
    // table or trigger.
    for (const char *t : texts) {
        SCOPED_TRACE(t);
        const Outcome out = tx.run("select private.one_line($1)", std::string(t));
        ASSERT_TRUE(out.ok) << out.message;
        EXPECT_EQ(QString::fromStdString(out.text()), format::oneLine(QString::fromUtf8(t)));
    }
}

// The cleaning trigger runs only for a row whose texts hold something to
// clean: every text the rule changes must still be caught, and a clean one
// stored as sent.
TEST(Guards, EveryUncleanTextIsCaughtOnTheWayIn)
{
    // Beyond control and direction characters, the list has a single blank at either end and one
    // text that needs no cleaning. The first two guard against a trigger condition that is too
    // narrow, the last against changing what is already in order.
    const char *const texts[] = {
        "591234\n000170",
        "\r\t591234\t000170\n",
        "فرع\x1b\x07 الجنوب",
        "قارئ\b\b\b الشمال",
        "\xe2\x80\xae" "فرع" "\xe2\x81\xa6" "أ" "\xe2\x81\xa9",
        "\xe2\x80\x8f" "فرع" "\xd8\x9c" " أ",
        "591234\xe2\x80\xa8" "000170\xc2\x85" "x",
        "\xc2\xa0\xe3\x80\x80 اسم \xe2\x80\x83",
        " اسم",
        "اسم ",
        "a\x7f\xc2\x9f" "b\xe2\x80\xaa" "c",
        "اسم نظيف",
        "   ",
    };
    const World &w = world();
    Tx tx;
    // The rows go in as the branch and not as superuser, so they take the way a device's rows
    // take.
    tx.become(w.branchA1);
    int n = 0;
    for (const char *t : texts) {
        SCOPED_TRACE(t);
        const std::string id = "g-caught-" + std::to_string(++n);
        // The same parameter fills name and seal_no, so each text is tried in both columns and a
        // condition that watches only one of them is noticed.
        ASSERT_TRUE(tx.run("insert into public.readers (id, name, seal_no, created_at, updated_at) values "
                           "($1, $2, $2, 'c', 'u')",
                           id, std::string(t))
                        .ok);
        const QString clean = format::oneLine(QString::fromUtf8(t));
        EXPECT_EQ(QString::fromStdString(tx.run("select name from public.readers where id = $1", id).text()), clean);
        EXPECT_EQ(QString::fromStdString(tx.run("select seal_no from public.readers where id = $1", id).text()),
                  clean);
    }
}

// Here the expected results are written out, so a mistake shared by the server's rule and
// format::oneLine would still show. One test covers readers, bills, notices and a branch name
// changed through the accounts function.
TEST(Guards, OneLineTextsAreStoredClean)
{
    const World &w = world();
    Tx tx;
    tx.become(w.branchA1);
    ASSERT_TRUE(tx.run("insert into public.readers (id, name, seal_no, created_at, updated_at) values "
                       "('g-reader', $1, $2, 'c', 'u')",
                       std::string("قارئ\b\b الشمال\n"), std::string("\xe2\x80\xae" "12"))
                    .ok);
    tx.become(w.readerA1);
    // The escape character inside and the tab at the end both vanish, leaving 591234000170. The
    // literal is split so that the digits 34 are not read as part of the hex escape.
    ASSERT_TRUE(tx.run("insert into public.bills (id, reader_id, account_no, amount, taken_at, half, created_at, "
                       "updated_at) values ('g-clean', $1, $2, 5, '2026-03-05T08:00:00.000Z', '2026-03-1', 'c', 'u')",
                       w.readerIdA1, std::string("5912\x1b" "34000170\t"))
                    .ok);
    tx.become(w.adminM);
    // The title is a one-line text, so its line break turns into a blank. The body may have
    // several lines and must keep its break.
    ASSERT_TRUE(tx.run("insert into public.notices (id, title, body) values ('g-title', $1, $2)",
                       std::string("تبليغ\x07\nثان"), std::string("سطر\nسطر"))
                    .ok);
    // A branch renamed through the accounts function.
    const Outcome renamed = tx.entry(w.adminM.id, R"({"action":"rename_branch","account_id":")" + w.branchA1.id +
                                                      "\",\"name\":\"\\u202e\\u0007فرع مجدد\\u001b\"}");
    ASSERT_TRUE(renamed.ok) << renamed.message;

    // The rows belong to different accounts' tables, so the superuser reads them back in one go,
    // free of the row policies.
    tx.becomeSuperuser();
    EXPECT_EQ(tx.run("select name || '|' || seal_no from public.readers where id = 'g-reader'").text(),
              "قارئ الشمال|12");
    EXPECT_EQ(tx.run("select account_no from public.bills where id = 'g-clean'").text(), "591234000170");
    EXPECT_EQ(tx.run("select title || '|' || body from public.notices where id = 'g-title'").text(),
              "تبليغ ثان|سطر\nسطر");
    EXPECT_EQ(tx.run("select name from public.branches where id = $1", w.branchIdA1).text(), "فرع مجدد");
}

namespace {

testing_support::HeaderList bearer(const QByteArray &token)
{
    return {{"Authorization", "Bearer " + token}, {"Content-Type", "application/json"}};
}

} // namespace

// Over HTTP, as the old holder of a token meets it: after a new code, a
// disabled account or a sign-out every route answers 401 at once.
TEST(Guards, OverHttpAnEndedSessionIs401OnEveryRoute)
{
    if (std::getenv("VARNOD_TEST_PG"))
        GTEST_SKIP() << "needs the stand-in";
    using testing_support::httpCall;
    const World &w = world();
    // Sends one token to a table read, a table write, a procedure and the accounts function, and
    // returns the statuses in that order. Comparing the whole list shows at once which route let
    // the token through.
    const auto answers = [](const QByteArray &token) {
        std::vector<int> out;
        out.push_back(httpCall("GET", "/rest/v1/readers?select=id", bearer(token)).status);
        out.push_back(httpCall("POST", "/rest/v1/sign_ins", bearer(token), R"({"action":"sign_in"})").status);
        out.push_back(httpCall("POST", "/rest/v1/rpc/bill_taken", bearer(token), R"({"account":"123456789012"})").status);
        out.push_back(httpCall("POST", "/functions/v1/accounts", bearer(token), R"({"action":"create_auditor"})").status);
        return out;
    };
    const std::vector<int> refused{401, 401, 401, 401};

    // a new code
    QByteArray old;
    // The first sign-in yields the token to be ended; the second, for the same reader, ends it by
    // issuing a new code.
    signInFresh(w.branchA1, w.readerA1, old);
    // The old token is shown to work before it is replaced, otherwise the later 401s could have
    // some other cause.
    const testing_support::HttpReply live = httpCall("GET", "/rest/v1/bills?select=id", bearer(old));
    EXPECT_EQ(live.status, 200) << live.body.toStdString();
    QByteArray renewed;
    signInFresh(w.branchA1, w.readerA1, renewed);
    EXPECT_EQ(answers(old), refused);
    const testing_support::HttpReply why = httpCall("GET", "/rest/v1/readers?select=id", bearer(old));
    EXPECT_EQ(why.object().value("message").toString(), QStringLiteral("انتهت الجلسة — سجّل الدخول من جديد"));
    EXPECT_EQ(httpCall("GET", "/rest/v1/bills?select=id", bearer(renewed)).status, 200) << "the new session works";

    // a sign-out
    EXPECT_EQ(httpCall("POST", "/auth/v1/logout?scope=local", bearer(renewed)).status, 204);
    EXPECT_EQ(answers(renewed), refused);

    // a disabled account
    QByteArray branch;
    signInFresh(w.adminM, w.branchA1, branch);
    EXPECT_EQ(httpCall("GET", "/rest/v1/readers?select=id", bearer(branch)).status, 200);
    {
        // The account is disabled and enabled again before any request is sent. A 401 afterwards
        // cannot come from the disabled flag; it must come from the session that disabling ended.
        // The commit makes both steps visible to the requests.
        Tx tx;
        Outcome off = tx.entry(w.adminM.id, R"({"action":"set_disabled","account_id":")" + w.branchA1.id +
                                                R"(","disabled":true})");
        ASSERT_TRUE(off.ok) << off.message;
        Outcome on = tx.entry(w.adminM.id, R"({"action":"set_disabled","account_id":")" + w.branchA1.id +
                                               R"(","disabled":false})");
        ASSERT_TRUE(on.ok) << on.message;
        tx.commit();
    }
    EXPECT_EQ(answers(branch), refused) << "enabled again, the old session stays ended";
}

// Over HTTP: the refusals a device meets carry the texts it shows.
TEST(Guards, OverHttpARefusedReservationAndTheDirectorsNotice)
{
    if (std::getenv("VARNOD_TEST_PG"))
        GTEST_SKIP() << "needs the stand-in";
    using testing_support::httpCall;
    const World &w = world();
    QByteArray booker;
    signInFresh(w.branchA1, w.bookerA1, booker);
    const testing_support::HttpReply words =
        httpCall("POST", "/rest/v1/reserved_accounts", bearer(booker),
                 R"([{"id":"g-http-1","account_no":"not-an-account","source":"book","reserved_on":"2026-03-05",)"
                 R"("created_at":"c","updated_at":"u"}])");
    // A check violation arrives as status 400, with the SQLSTATE in code and the Arabic text in
    // message, so a device can show the message as it is.
    EXPECT_EQ(words.status, 400);
    EXPECT_EQ(words.object().value("code").toString(), "23514");
    EXPECT_EQ(words.object().value("message").toString(), QStringLiteral("رقم الحساب غير صحيح — تأكّد من أرقامه"));

    // Nobody hands the director a new code; set one directly.
    {
        Tx tx;
        tx.becomeSuperuser();
        // The hash is made in the database with a blowfish salt, in the form the sign-in compares
        // against. The commit below has to come before the token request.
        ASSERT_TRUE(tx.run("update auth.users set encrypted_password = extensions.crypt('86420864', "
                           "extensions.gen_salt('bf')) where id = $1::uuid",
                           w.director.id)
                        .ok);
        tx.commit();
    }
    const QString email =
        QString::fromStdString(w.usernames.at(w.director.id)).toLower() + "@" + QString::fromStdString(domain());
    const testing_support::HttpReply signedIn =
        httpCall("POST", "/auth/v1/token?grant_type=password", {{"Content-Type", "application/json"}},
                 QJsonDocument(QJsonObject{{"email", email}, {"password", "86420864"}}).toJson());
    ASSERT_EQ(signedIn.status, 200) << signedIn.body.toStdString();
    const QByteArray director = signedIn.object().value("access_token").toString().toUtf8();
    const testing_support::HttpReply sent =
        httpCall("POST", "/rest/v1/notices", bearer(director), R"({"title":"تحذير","kind":"warning"})");
    // PostgREST answers 42501 with 403 for a signed-in caller. The token is valid, so this is a
    // refusal of the right to send and not of the session, which would give 401.
    EXPECT_EQ(sent.status, 403) << sent.body.toStdString();
}
