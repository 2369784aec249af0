// Register uploads that stamp their reservations in one statement, whole or
// in parts, and the versioned reservation-book rules.

#include "sql_world.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace sqlworld;

namespace {

std::string call(Tx &tx, const Who &who, const std::string &sql)
{
    tx.become(who);
    Outcome out = tx.run(sql);
    return out.ok ? out.text() : "refused:" + out.state;
}

std::string json(Tx &tx, const std::string &text)
{
    tx.becomeSuperuser();
    return tx.run("select $1::jsonb::text", text).text();
}

// n account numbers of register 123456 from serial `first`, as a JSON list.
std::string accounts(int first, int n)
{
    std::string out = "[";
    for (int i = 0; i < n; ++i) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "123456%05d0", first + i);
        out += (i ? ",\"" : "\"") + std::string(buf) + "\"";
    }
    return out + "]";
}

std::string upload(const std::string &branch, const std::string &starred)
{
    return "select public.upload_register('" + branch +
           "', 0, 'r.xlsx', '[{\"prefix\": \"123456\", \"from\": 0, \"to\": 99999, \"stray\": false}]', '" + starred +
           "')";
}

} // namespace

TEST(Uploads, StarredAccountsAreReservedOnceWithStampsOfTheirOwn)
{
    const World &w = world();
    Tx tx;
    // One account already reserved from the book stays as it is.
    tx.becomeSuperuser();
    ASSERT_TRUE(tx.run("insert into public.reserved_accounts (id, account_no, source, reserved_on, created_at, "
                       "updated_at, branch_id) values ('booked', '123456000050', 'book', '2026-03-01', 'c', 'u', $1)",
                       w.branchIdA1)
                    .ok);
    const std::string before = tx.run("select max(server_at)::text from public.reserved_accounts").text();

    // 3000 numbers, one of them listed twice, one of them booked, one not an account.
    std::string starred = accounts(0, 3000);
    starred.insert(starred.size() - 1, ",\"123456000010\",\"not-an-account\"");
    EXPECT_EQ(json(tx, call(tx, w.sysadmin, upload(w.branchIdA1, starred))),
              json(tx, "{\"numbers\": 100000, \"ranges\": 1, \"starred\": 3002, \"reserved_new\": 2999, "
                       "\"strays\": 0}"));

    tx.becomeSuperuser();
    const Outcome rows = tx.run("select count(*), count(distinct server_at), min(server_at) > $1::timestamptz, "
                                "bool_and(branch_id = $2 and source = 'upload' and not deleted and base_at is null) "
                                "from public.reserved_accounts where source = 'upload'",
                                before, w.branchIdA1);
    EXPECT_EQ(rows.text(0, 0), "2999");
    EXPECT_EQ(rows.text(0, 1), "2999") << "every stamp is its own";
    EXPECT_EQ(rows.text(0, 2), "t") << "stamped above what was stored";
    EXPECT_EQ(rows.text(0, 3), "t");
    EXPECT_EQ(tx.run("select count(*) from public.reserved_accounts where account_no = '123456000050'").text(), "1");
    EXPECT_EQ(tx.run("select last >= (select max(server_at) from public.reserved_accounts) from private.sync_clock "
                     "where table_name = 'reserved_accounts'")
                  .text(),
              "t")
        << "the clock row holds the highest stamp";

    // A write after it in the same transaction is stamped by the trigger again, above them.
    ASSERT_TRUE(tx.run("insert into public.reserved_accounts (id, account_no, source, reserved_on, created_at, "
                       "updated_at, server_at, branch_id) values ('after', '123456099990', 'book', '2026-03-01', "
                       "'c', 'u', '2000-01-01', $1)",
                       w.branchIdA1)
                    .ok);
    EXPECT_EQ(tx.run("select server_at > (select max(server_at) from public.reserved_accounts where id <> 'after') "
                     "from public.reserved_accounts where id = 'after'")
                  .text(),
              "t");

    // The same file again reserves nothing new.
    EXPECT_EQ(call(tx, w.sysadmin, "select (" + upload(w.branchIdA1, starred).substr(7) + ")->>'reserved_new'"), "0");
}

// Numbers are kept as written, leading zeros and all, once each; texts that
// are no account are left out; a device's own reservation beside them is
// still cleaned and checked.
TEST(Uploads, StarredNumbersAreStoredAsWrittenAndDeviceWritesStillChecked)
{
    const World &w = world();
    Tx tx;
    const std::string ranges = "[{\"prefix\": \"000123\", \"from\": 0, \"to\": 99999, \"stray\": false}]";
    const std::string starred = "[\"000123000010\", \"000123000010\", \"000123000020\", \" 000123000030\", "
                                "\"00012300004\", \"0001230000500\", \"00012300006x\"]";
    EXPECT_EQ(call(tx, w.sysadmin,
                   "select (public.upload_register('" + w.branchIdA1 + "', 0, 'z.xlsx', '" + ranges + "', '" +
                       starred + "'))->>'reserved_new'"),
              "2");
    tx.becomeSuperuser();
    EXPECT_EQ(tx.run("select string_agg(account_no, ',' order by account_no) from public.reserved_accounts "
                     "where source = 'upload' and account_no like '000123%'")
                  .text(),
              "000123000010,000123000020");
    // Within the same transaction a device write runs every row rule again.
    tx.become(w.branchA1);
    const Outcome bad = tx.run("insert into public.reserved_accounts (id, account_no, source, reserved_on, "
                               "created_at, updated_at) values ('dev-bad', '000123000031', 'cost', '2026-03-01', "
                               "'c', 'u')");
    EXPECT_EQ(bad.state, "23514") << "an account failing its check digit";
    const Outcome ok = tx.run("insert into public.reserved_accounts (id, account_no, source, holder, reserved_on, "
                              "created_at, updated_at) values ('dev-ok', '000123000044', 'cost', E'\\u202eكريم\\b', "
                              "'2026-03-01', 'c', 'u') returning holder");
    ASSERT_TRUE(ok.ok) << ok.message;
    EXPECT_EQ(ok.text(), "كريم") << "the holder's name cleaned";
}

// A reservation that another transaction commits after the upload looked at
// the held numbers (here one written past the clock row, as only the server
// itself can) is left to it; the rest of the file still goes in.
TEST(Uploads, AReservationCommittedDuringTheUploadIsLeftToItsOwner)
{
    const World &w = world();
    Tx other;
    other.becomeSuperuser();
    ASSERT_TRUE(other.run("set local session_replication_role = replica").ok);
    ASSERT_TRUE(other.run("insert into public.reserved_accounts (id, account_no, source, reserved_on, created_at, "
                          "updated_at, branch_id, server_at) values ('meanwhile', '123456000030', 'book', "
                          "'2026-03-01', 'c', 'u', $1, now())",
                          w.branchIdA1)
                    .ok);
    std::atomic<bool> done{false};
    std::string reserved;
    std::thread uploading([&] {
        Tx tx;
        reserved = call(tx, w.sysadmin, "select (" + upload(w.branchIdA1, accounts(0, 100)).substr(7) +
                                            ")->>'reserved_new'");
        done = true;
    });
    bool waits = false;
    for (int i = 0; i < 400 && !waits && !done; ++i) {
        Tx probe;
        probe.becomeSuperuser();
        const Outcome o = probe.run("select count(*) from pg_stat_activity where wait_event_type = 'Lock' "
                                    "and strpos(query, 'upload_register') > 0 and pid <> pg_backend_pid()");
        waits = o.ok && o.number() > 0;
        if (!waits)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    EXPECT_TRUE(waits) << "the upload did not wait for the number held meanwhile";
    other.commit();
    uploading.join();
    EXPECT_EQ(reserved, "99");

    Tx clean;
    clean.becomeSuperuser();
    EXPECT_EQ(clean.run("select id from public.reserved_accounts where account_no = '123456000030' and not deleted")
                  .text(),
              "meanwhile");
    ASSERT_TRUE(clean.run("delete from public.reserved_accounts where id = 'meanwhile'").ok);
    clean.commit();
}

TEST(Uploads, AReservedListSetsTheAccountsOutsideTheRegistersApart)
{
    const World &w = world();
    Tx tx;
    call(tx, w.sysadmin, upload(w.branchIdA1, "[]"));
    // 2000 inside the register, 1500 of another register outside it.
    std::string listed = accounts(0, 2000);
    std::string other = accounts(0, 1500);
    for (size_t at = other.find("123456"); at != std::string::npos; at = other.find("123456", at))
        other.replace(at, 6, "654321");
    listed.pop_back();
    listed += "," + other.substr(1);
    const std::string report = "select public.upload_reserved('" + w.branchIdA1 + "', 0, 'l.xlsx', '" + listed + "')";
    tx.become(w.sysadmin);
    const Outcome o = tx.run("select r->>'listed', r->>'inside', r->>'outside', r->>'reserved_new', "
                             "r->'outside_sample'->>0, jsonb_array_length(r->'outside_sample') from (" +
                             report + ") x(r)");
    ASSERT_TRUE(o.ok) << o.message;
    EXPECT_EQ(o.text(0, 0), "3500");
    EXPECT_EQ(o.text(0, 1), "2000");
    EXPECT_EQ(o.text(0, 2), "1500");
    EXPECT_EQ(o.text(0, 3), "2000");
    EXPECT_EQ(o.text(0, 4), "654321000000") << "the sample in account order";
    EXPECT_EQ(o.text(0, 5), "20");
}

TEST(Uploads, OnlyTheProgramAdministratorUploadsWhateverTheArguments)
{
    const World &w = world();
    Tx tx;
    // Arguments the administrator would be refused for as malformed are
    // never looked at for anyone else.
    for (const Who &who : {w.adminM, w.director, w.branchA1, w.bookerA1}) {
        EXPECT_EQ(call(tx, who, "select public.upload_register('no-branch', 0, 'f', '{}', '\"x\"')"), "refused:42501")
            << who.name;
        EXPECT_EQ(call(tx, who, "select public.upload_reserved('no-branch', 0, 'f', '{}')"), "refused:42501")
            << who.name;
    }
    EXPECT_EQ(call(tx, w.sysadmin, "select public.upload_register('" + w.branchIdA1 + "', 0, 'f', '{}', '[]')"),
              "refused:22023");
}

// A big register goes up in parts under one upload id. Each part reserves
// its accounts at once; the last call, with the ranges, counts the parts the
// same caller sent for the same branch and side, and forgets them.
TEST(Uploads, ARegisterSentInPartsIsCountedByItsLastCall)
{
    const World &w = world();
    Tx tx;
    const std::string id = "0b7f6c1e-2d3a-4e5f-8a9b-0c1d2e3f4a5b";
    const auto part = [&](int first, int n) {
        return "select public.upload_register_part('" + id + "', '" + w.branchIdA1 + "', 0, '" + accounts(first, n) +
               "')::text";
    };
    const auto uploaded = [&] {
        tx.becomeSuperuser();
        return tx.run("select count(*) from public.reserved_accounts where source = 'upload' and account_no like "
                      "'123456%' and not deleted")
            .text();
    };
    EXPECT_EQ(json(tx, call(tx, w.sysadmin, part(0, 2000))), json(tx, "{\"starred\": 2000, \"reserved_new\": 2000}"));
    EXPECT_EQ(uploaded(), "2000") << "a part is reserved before the last call";
    EXPECT_EQ(json(tx, call(tx, w.sysadmin, part(1500, 1000))), json(tx, "{\"starred\": 1000, \"reserved_new\": 500}"));

    // Parts that are not this upload's: another caller's under the same id,
    // the other side's, and another upload's.
    tx.becomeSuperuser();
    ASSERT_TRUE(tx.run("insert into private.register_parts (upload_id, created_by, branch_id, overruns, starred, reserved) "
                       "values ($1, gen_random_uuid(), $2, 0, 7, 7), ($1, $3::uuid, $2, 1, 5, 5), "
                       "('6f1d8e2a-0000-4000-8000-000000000000', $3::uuid, $2, 0, 3, 3)",
                       id, w.branchIdA1, w.sysadmin.id)
                    .ok);

    const std::string last = "public.upload_register('" + w.branchIdA1 +
                             "', 0, 'big.xlsx', '[{\"prefix\": \"123456\", \"from\": 0, \"to\": 99999, \"stray\": "
                             "false}]', '" + accounts(2500, 500) + "', '" + id + "')";
    const std::string summary = "{\"numbers\": 100000, \"ranges\": 1, \"starred\": 3500, \"reserved_new\": 3000, "
                                "\"strays\": 0}";
    EXPECT_EQ(json(tx, call(tx, w.sysadmin, "select " + last + "::text")), json(tx, summary));
    EXPECT_EQ(uploaded(), "3000");
    EXPECT_EQ(json(tx, tx.run("select summary::text from public.account_uploads where file_name = 'big.xlsx'").text()),
              json(tx, summary));
    EXPECT_EQ(tx.run("select string_agg(starred::text, ',' order by starred) from private.register_parts").text(),
              "3,5,7,1000,2000")
        << "the parts stay, so that one sent again is answered with its counts";
    // Sent again, the last call is answered the same and adds nothing.
    EXPECT_EQ(json(tx, call(tx, w.sysadmin, "select " + last + "::text")), json(tx, summary));
    tx.becomeSuperuser();
    EXPECT_EQ(tx.run("select count(*) from public.account_uploads where file_name = 'big.xlsx'").text(), "1");
}

// A part is refused before anything is stored: by the caller's role first,
// then by its upload id, its branch and its size. One call, a part or the
// last, takes at most 100,000 starred accounts.
TEST(Uploads, APartIsRefusedBeforeAnythingIsStored)
{
    const World &w = world();
    Tx tx;
    const std::string id = "'0b7f6c1e-2d3a-4e5f-8a9b-0c1d2e3f4a5b'";
    const std::string branch = "'" + w.branchIdA1 + "'";
    const std::string many = "'" + accounts(0, 100001) + "'";
    const std::string ranges = "'[{\"prefix\": \"123456\", \"from\": 0, \"to\": 99999, \"stray\": false}]'";
    const struct
    {
        const Who &who;
        std::string sql;
        const char *refused;
    } cases[] = {
        {w.adminM, "upload_register_part(" + id + ", 'no-branch', 0, '\"x\"')", "refused:42501"},
        {w.bookerA1, "upload_register_part(" + id + ", " + branch + ", 0, '[\"123456000010\"]')", "refused:42501"},
        {w.sysadmin, "upload_register_part(null, " + branch + ", 0, '[\"123456000010\"]')", "refused:22023"},
        {w.sysadmin, "upload_register_part('x; drop', " + branch + ", 0, '[\"123456000010\"]')", "refused:22023"},
        {w.sysadmin, "upload_register_part(" + id + ", 'no-branch', 0, '[\"123456000010\"]')", "refused:22023"},
        {w.sysadmin, "upload_register_part(" + id + ", " + branch + ", 0, " + many + ")", "refused:22023"},
        {w.sysadmin, "upload_register(" + branch + ", 0, 'f', " + ranges + ", " + many + ")", "refused:22023"},
        {w.sysadmin, "upload_register(" + branch + ", 0, 'f', " + ranges + ", '[]', 'x')", "refused:22023"},
    };
    const auto stored = [&] {
        tx.becomeSuperuser();
        return tx.run("select (select count(*) from public.reserved_accounts) || ' ' || "
                      "(select count(*) from private.register_parts) || ' ' || "
                      "(select count(*) from public.account_ranges) || ' ' || (select count(*) from public.account_uploads)")
            .text();
    };
    const std::string before = stored();
    for (const auto &c : cases)
        EXPECT_EQ(call(tx, c.who, "select public." + c.sql), c.refused) << c.who.name << ": " << c.sql.substr(0, 80);
    EXPECT_EQ(stored(), before);
    tx.become(w.sysadmin);
    const Outcome big = tx.run("select public.upload_register_part(" + id + ", " + branch + ", 0, " + many + ")");
    EXPECT_NE(big.message.find("100,000"), std::string::npos) << big.message;
}

TEST(SlotRules, ASaveOverAnOlderCopyChangesNothingAndAnswersWhatIsHeld)
{
    const World &w = world();
    Tx tx;
    tx.become(w.sysadmin);
    const std::string read = tx.run("select slot_rules_version from public.app_settings").text();
    const std::string first = "select public.set_slot_rules('{\"blocks\": [1]}', " + read + ")::text";
    const std::string stale = "select public.set_slot_rules('{\"blocks\": [2]}', " + read + ")::text";
    const std::string next = std::to_string(std::stoll(read) + 1);

    EXPECT_EQ(json(tx, call(tx, w.sysadmin, first)), json(tx, "{\"saved\": true, \"version\": " + next + "}"));
    // The other screen still holds the copy it read before.
    EXPECT_EQ(json(tx, call(tx, w.sysadmin, stale)),
              json(tx, "{\"saved\": false, \"version\": " + next + ", \"rules\": {\"blocks\": [1]}}"));
    EXPECT_EQ(json(tx, call(tx, w.bookerA1, "select slot_rules::text from public.app_settings")),
              json(tx, "{\"blocks\": [1]}"));
    // A save without the version it read saw none.
    EXPECT_EQ(call(tx, w.sysadmin, "select public.set_slot_rules('{}', null)->>'saved'"), "false");
    // On the version it was answered, the save goes.
    EXPECT_EQ(call(tx, w.sysadmin, "select public.set_slot_rules('{\"blocks\": [2]}', " + next + ")->>'saved'"),
              "true");
    EXPECT_EQ(call(tx, w.auditorA1, "select slot_rules::text || ' ' || slot_rules_version from public.app_settings"),
              "{\"blocks\": [2]} " + std::to_string(std::stoll(read) + 2));
    EXPECT_EQ(call(tx, w.adminM, "select public.set_slot_rules('{}', " + read + ")"), "refused:42501");
}

// One sheet of a channel or status the program does not know would lose
// the management's whole answer of untransferred money.
TEST(PendingDays, SheetsOfUnknownChannelsAreRefusedAndLeftOut)
{
    const World &w = world();
    Tx tx;
    const char *sheet = "insert into public.sheets (id, channel, date, status, created_at, updated_at) "
                        "values ($1, $2, '2026-03-02', $3, 'c', 'u')";
    const char *money = "insert into public.payments (id, sheet_id, account_no, account_type, amount, cashier_name, "
                        "created_at, updated_at) values ($1, $2, '123456789012', 'home', 40, 'x', 'c', 'u')";
    tx.become(w.branchA1);
    EXPECT_EQ(tx.run(sheet, std::string("s-later"), std::string("later_channel"), std::string("open")).state, "23514");
    // Stored before the check, or of a status of its own: the answer leaves
    // them out and keeps the rest.
    tx.becomeSuperuser();
    ASSERT_TRUE(tx.run("alter table public.sheets drop constraint sheets_known_channel").ok);
    tx.become(w.branchA1);
    ASSERT_TRUE(tx.run(sheet, std::string("s-odd"), std::string("later_channel"), std::string("open")).ok);
    ASSERT_TRUE(tx.run(money, std::string("p-odd"), std::string("s-odd")).ok);
    ASSERT_TRUE(tx.run(sheet, std::string("s-archived"), std::string("cash"), std::string("archived")).ok);
    ASSERT_TRUE(tx.run(money, std::string("p-archived"), std::string("s-archived")).ok);
    ASSERT_TRUE(tx.run(sheet, std::string("s-good"), std::string("cash"), std::string("open")).ok);
    ASSERT_TRUE(tx.run(money, std::string("p-good"), std::string("s-good")).ok);
    tx.become(w.director);
    const Outcome all = tx.run("select string_agg(x->>'sheet_id', ',') from jsonb_array_elements(public.pending_days()) x "
                               "where x->>'branch_id' = $1",
                               w.branchIdA1);
    ASSERT_TRUE(all.ok) << all.message;
    EXPECT_EQ(all.text(), "s-good");
}

namespace {

// Branch A2's register `prefix` from serial `from` to `to`, with `starred`
// accounts (a JSON list) and the upload id of its parts, if any.
std::string registerOf(const std::string &branch, const std::string &prefix, int from, int to,
                       const std::string &starred = "[]", const std::string &upload = "")
{
    return "select public.upload_register('" + branch + "', 0, 'r.xlsx', '[{\"prefix\": \"" + prefix +
           "\", \"from\": " + std::to_string(from) + ", \"to\": " + std::to_string(to) + ", \"stray\": false}]', '" +
           starred + "'" + (upload.empty() ? std::string() : ", '" + upload + "'") + ")::text";
}

// n starred accounts of register `prefix` from serial `first`.
std::string starredOf(const std::string &prefix, int first, int n)
{
    std::string out = "[";
    for (int i = 0; i < n; ++i) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "%05d", first + i);
        out += (i ? ",\"" : "\"") + prefix + buf + "0\"";
    }
    return out + "]";
}

// The live ranges of a register as "from-to", in order.
std::string liveRanges(const std::string &branch, const std::string &prefix)
{
    Tx tx;
    tx.becomeSuperuser();
    return tx.run("select coalesce(string_agg(from_serial || '-' || to_serial, ',' order by from_serial, to_serial), '') "
                  "from public.account_ranges where branch_id = $1 and prefix = $2 and not deleted",
                  branch, prefix)
        .text();
}

// What the committed uploads of these tests left behind (registers 7770xx).
void forgetRegisters(const std::string &branch)
{
    Tx tx;
    tx.becomeSuperuser();
    tx.run("delete from public.account_ranges where branch_id = $1 and prefix like '7770%'", branch);
    tx.run("delete from public.reserved_accounts where branch_id = $1 and account_no like '7770%'", branch);
    tx.run("delete from public.account_uploads where branch_id = $1", branch);
    tx.run("delete from private.register_live where branch_id = $1", branch);
    tx.run("delete from private.register_parts where branch_id = $1", branch);
    tx.run("delete from private.reserved_parts where branch_id = $1", branch);
    tx.run("delete from private.register_part_ranges where branch_id = $1", branch);
    tx.run("delete from private.uploads where branch_id = $1", branch);
    tx.commit();
}

// Waits until another connection's upload waits for a lock.
bool uploadWaits()
{
    for (int i = 0; i < 400; ++i) {
        Tx probe;
        probe.becomeSuperuser();
        const Outcome o = probe.run("select count(*) from pg_stat_activity where wait_event_type = 'Lock' "
                                    "and strpos(query, 'upload_') > 0 and pid <> pg_backend_pid()");
        if (o.ok && o.number() > 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

const char *const kLater = "بدأ بعد هذا الملف رفع ملف آخر للسجل نفسه في هذا الفرع فبقيت مدياته — لم تتغيّر مديات الفرع "
                           "بهذا الملف";
const char *const kRunning = "يجري الآن رفع آخر لبيانات هذا الفرع — أعد المحاولة بعد انتهائه";

} // namespace

// Two uploads of one branch's register: the upload that began last holds
// the register's live ranges, whichever reaches the branch first; the
// other caller has its own summary, or is told that another upload came
// after it.
TEST(Uploads, TheUploadThatBeganLastHoldsTheRegister)
{
    const World &w = world();
    const std::string &b = w.branchIdA2;
    forgetRegisters(b);

    // A begins first but waits; B, begun after it, is stored first: A then
    // changes nothing and says why, and its reservations go with it.
    {
        Tx a;
        a.become(w.sysadmin);
        Tx later;
        EXPECT_EQ(json(later, call(later, w.sysadmin, registerOf(b, "777001", 1, 300))),
                  json(later, "{\"numbers\": 300, \"ranges\": 1, \"starred\": 0, \"reserved_new\": 0, \"strays\": 0}"));
        later.commit();
        a.become(w.sysadmin);
        const Outcome o = a.run(registerOf(b, "777001", 1, 99999, starredOf("777001", 1, 2000)));
        EXPECT_EQ(o.state, "PT409");
        EXPECT_NE(o.message.find(kLater), std::string::npos) << o.message;
        a.commit();
    }
    EXPECT_EQ(liveRanges(b, "777001"), "1-300");
    {
        Tx tx;
        tx.becomeSuperuser();
        EXPECT_EQ(tx.run("select count(*) from public.reserved_accounts where account_no like '777001%'").text(), "0");
    }

    // A holds the branch while B, begun after it, waits: B then replaces A.
    {
        Tx a;
        EXPECT_EQ(call(a, w.sysadmin, "select (" + registerOf(b, "777002", 1, 99999, starredOf("777002", 1, 2000)) +
                                          ")::jsonb->>'reserved_new'"),
                  "2000");
        std::string second;
        std::thread b2([&] {
            Tx tx;
            second = call(tx, w.sysadmin, "select (" + registerOf(b, "777002", 1, 300) + ")::jsonb->>'ranges'");
            tx.commit();
        });
        EXPECT_TRUE(uploadWaits()) << "the second upload did not wait for the first";
        a.commit();
        b2.join();
        EXPECT_EQ(second, "1");
    }
    EXPECT_EQ(liveRanges(b, "777002"), "1-300");

    // Another register of the branch is not held back by either.
    {
        Tx a;
        a.become(w.sysadmin);
        Tx other;
        call(other, w.sysadmin, registerOf(b, "777003", 5, 9));
        other.commit();
        EXPECT_EQ(call(a, w.sysadmin, "select (" + registerOf(b, "777004", 1, 50) + ")::jsonb->>'numbers'"), "50");
        a.commit();
    }
    EXPECT_EQ(liveRanges(b, "777003") + " " + liveRanges(b, "777004"), "5-9 1-50");
    forgetRegisters(b);
}

// An upload in parts began with its first part: a single upload sent
// between its parts and its last call is the later one, and the last call
// changes no range (its parts stay reserved).
TEST(Uploads, AnUploadInPartsBeganWithItsFirstPart)
{
    const World &w = world();
    const std::string &b = w.branchIdA2;
    forgetRegisters(b);
    const std::string id = "5a1e0000-0000-4000-8000-000000000001";
    Tx tx;
    call(tx, w.sysadmin,
         "select public.upload_register_part('" + id + "', '" + b + "', 0, '" + starredOf("777005", 1, 30) + "')");
    tx.commit();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    Tx single;
    call(single, w.sysadmin, registerOf(b, "777005", 1, 300));
    single.commit();
    Tx last;
    last.become(w.sysadmin);
    const Outcome o = last.run(registerOf(b, "777005", 1, 99999, starredOf("777005", 31, 5), id));
    EXPECT_EQ(o.state, "PT409");
    last.commit();
    EXPECT_EQ(liveRanges(b, "777005"), "1-300");
    Tx look;
    look.becomeSuperuser();
    EXPECT_EQ(look.run("select count(*) from public.reserved_accounts where account_no like '777005%'").text(), "30")
        << "the part stays reserved";
    look.commit();
    forgetRegisters(b);
}

// While another upload holds the branch longer than an upload call takes,
// the next one is refused at once with a text, and stores nothing.
TEST(Uploads, AnUploadWaitingTooLongForTheBranchIsRefused)
{
    const World &w = world();
    const std::string &b = w.branchIdA2;
    forgetRegisters(b);
    Tx holder;
    holder.becomeSuperuser();
    ASSERT_TRUE(holder.run("select pg_advisory_xact_lock(hashtextextended('varnod.uploads:' || $1, 0))", b).ok);
    const struct
    {
        const char *name;
        std::string sql;
    } calls[] = {
        {"register", registerOf(b, "777006", 1, 10)},
        {"part", "select public.upload_register_part('5a1e0000-0000-4000-8000-000000000002', '" + b + "', 0, '[]')"},
        {"report", "select public.upload_reserved('" + b + "', 0, 'l.xlsx', '[]')"},
    };
    // All at once: each waits its bound out.
    std::vector<std::string> got(std::size(calls));
    std::vector<std::thread> waiting;
    for (size_t i = 0; i < std::size(calls); ++i)
        waiting.emplace_back([&, i] {
            Tx tx;
            tx.become(w.sysadmin);
            const Outcome o = tx.run(calls[i].sql);
            got[i] = o.state + " " + (o.message.find(kRunning) != std::string::npos ? "said" : o.message) + " " +
                     tx.run("select current_setting('lock_timeout')").text();
        });
    for (std::thread &t : waiting)
        t.join();
    holder.commit();
    for (size_t i = 0; i < std::size(calls); ++i)
        EXPECT_EQ(got[i], "PT409 said 0") << calls[i].name << " (the wait's bound is put back after it)";
    EXPECT_EQ(liveRanges(b, "777006"), "");
}

// A part sent twice under one upload id counts once, in the answer and in
// the stored history; a repeat is answered with what the first counted.
TEST(Uploads, APartSentTwiceCountsOnce)
{
    const World &w = world();
    const std::string &b = w.branchIdA2;
    forgetRegisters(b);
    const std::string id = "5a1e0000-0000-4000-8000-000000000003";
    Tx tx;
    const std::string part = "select public.upload_register_part('" + id + "', '" + b + "', 0, '" +
                             starredOf("777007", 1, 40) + "')::text";
    const std::string first = "{\"starred\": 40, \"reserved_new\": 40}";
    EXPECT_EQ(json(tx, call(tx, w.sysadmin, part)), json(tx, first));
    EXPECT_EQ(json(tx, call(tx, w.sysadmin, part)), json(tx, first)) << "the repeat answers what the part counted";
    const std::string summary = "{\"numbers\": 99999, \"ranges\": 1, \"starred\": 50, \"reserved_new\": 50, \"strays\": 0}";
    EXPECT_EQ(json(tx, call(tx, w.sysadmin, registerOf(b, "777007", 1, 99999, starredOf("777007", 41, 10), id))),
              json(tx, summary));
    tx.becomeSuperuser();
    EXPECT_EQ(json(tx, tx.run("select summary::text from public.account_uploads where branch_id = $1", b).text()),
              json(tx, summary));
    EXPECT_EQ(tx.run("select count(*) from public.reserved_accounts where account_no like '777007%'").text(), "50");
}

// A report 01 goes up in parts under one upload id: each part reserves its
// accounts inside the branch's registers in its own call, a repeat counts
// once, and the last call answers and keeps one summary of them all.
TEST(Uploads, AReportSentInPartsIsCountedByItsLastCall)
{
    const World &w = world();
    const std::string &b = w.branchIdA2;
    forgetRegisters(b);
    Tx tx;
    call(tx, w.sysadmin, registerOf(b, "777008", 0, 999));
    const std::string id = "5a1e0000-0000-4000-8000-000000000004";
    // Inside: serials 0..999 of 777008; outside: register 777009.
    const auto part = [&](const std::string &list) {
        return "select public.upload_reserved_part('" + id + "', '" + b + "', 0, '" + list + "')::text";
    };
    std::string mixed = starredOf("777008", 0, 300);
    mixed.back() = ',';
    mixed += starredOf("777009", 50, 30).substr(1);
    EXPECT_EQ(json(tx, call(tx, w.sysadmin, part(mixed))),
              json(tx, "{\"listed\": 330, \"inside\": 300, \"outside\": 30, \"reserved_new\": 300}"));
    EXPECT_EQ(json(tx, call(tx, w.sysadmin, part(mixed))),
              json(tx, "{\"listed\": 330, \"inside\": 300, \"outside\": 30, \"reserved_new\": 300}"))
        << "a repeat counts once";
    EXPECT_EQ(call(tx, w.sysadmin, part(starredOf("777009", 0, 10)) + "::jsonb->>'outside'"), "10");
    tx.become(w.sysadmin);
    const Outcome last = tx.run("select r->>'listed', r->>'inside', r->>'outside', r->>'reserved_new', "
                                "r->'outside_sample'->>0, r->'outside_sample'->>19, jsonb_array_length(r->'outside_sample') "
                                "from (select public.upload_reserved('" + b + "', 0, 'l.xlsx', '" +
                                starredOf("777008", 300, 100) + "', '" + id + "') r) x");
    ASSERT_TRUE(last.ok) << last.message;
    EXPECT_EQ(last.text(0, 0), "440");
    EXPECT_EQ(last.text(0, 1), "400");
    EXPECT_EQ(last.text(0, 2), "40");
    EXPECT_EQ(last.text(0, 3), "400");
    EXPECT_EQ(last.text(0, 4), "777009000000") << "the sample over every part, in account order";
    EXPECT_EQ(last.text(0, 5), "777009000590");
    EXPECT_EQ(last.text(0, 6), "20");
    tx.becomeSuperuser();
    EXPECT_EQ(tx.run("select count(*) || ' ' || min(summary->>'listed') from public.account_uploads "
                     "where branch_id = $1 and kind = 'report'",
                     b)
                  .text(),
              "1 440");
    EXPECT_EQ(tx.run("select count(*) from private.reserved_parts where upload_id = $1", id).text(), "2")
        << "the parts stay, so that one sent again is answered with its counts";
}

// Every list an upload takes is counted before it is unpacked, texts are
// bounded and a file's ranges are checked: a call past a bound is refused
// with its own text and stores nothing.
TEST(Uploads, EveryUploadArgumentIsBoundedAndChecked)
{
    const World &w = world();
    const std::string &b = w.branchIdA2;
    const auto list = [](int n, const std::string &item) {
        std::string out = "[";
        for (int i = 0; i < n; ++i)
            out += (i ? "," : "") + item;
        return out + "]";
    };
    const std::string ranges = list(10001, "{\"prefix\": \"777010\", \"from\": 1, \"to\": 1, \"stray\": true}");
    const std::string accounts = list(100001, "\"777010000010\"");
    const std::string id = "'5a1e0000-0000-4000-8000-000000000005'";
    const std::string branch = "'" + b + "'";
    const struct
    {
        const char *name;
        std::string sql;
        const char *text;
    } cases[] = {
        {"ranges", "upload_register(" + branch + ", 0, 'f', '" + ranges + "', '[]')", "أكثر من 10,000"},
        {"report", "upload_reserved(" + branch + ", 0, 'f', '" + accounts + "')", "أكثر من 100,000"},
        {"report part", "upload_reserved_part(" + id + ", " + branch + ", 0, '" + accounts + "')", "أكثر من 100,000"},
        {"file name", "upload_register(" + branch + ", 0, repeat('x', 256), '[]', '[]')", "أطول من 255"},
        {"report file name", "upload_reserved(" + branch + ", 0, repeat('x', 256), '[]')", "أطول من 255"},
        {"branch", "upload_reserved(repeat('b', 65), 0, 'f', '[]')", "الفرع غير موجود"},
        {"report upload id", "upload_reserved(" + branch + ", 0, 'f', '[]', 'x')", "ملف السجلات غير صحيح"},
        {"part without id", "upload_reserved_part(null, " + branch + ", 0, '[]')", "ملف السجلات غير صحيح"},
    };
    Tx tx;
    const auto stored = [&] {
        tx.becomeSuperuser();
        return tx.run("select (select count(*) from public.reserved_accounts) || ' ' || "
                      "(select count(*) from public.account_ranges) || ' ' || (select count(*) from public.account_uploads) "
                      "|| ' ' || (select count(*) from private.reserved_parts)")
            .text();
    };
    const std::string before = stored();
    for (const auto &c : cases) {
        tx.become(w.sysadmin);
        const Outcome o = tx.run("select public." + c.sql);
        EXPECT_EQ(o.state, "22023") << c.name;
        EXPECT_NE(o.message.find(c.text), std::string::npos) << c.name << ": " << o.message;
    }
    // A register's runs do not overlap, and a register is all runs or all strays.
    for (const char *ranges : {"[{\"prefix\": \"777010\", \"from\": 1, \"to\": 9, \"stray\": false}, "
                               "{\"prefix\": \"777010\", \"from\": 9, \"to\": 12, \"stray\": false}]",
                               "[{\"prefix\": \"777010\", \"from\": 1, \"to\": 9, \"stray\": false}, "
                               "{\"prefix\": \"777010\", \"from\": 20, \"to\": 20, \"stray\": true}]"}) {
        EXPECT_EQ(call(tx, w.sysadmin, "select public.upload_register(" + branch + ", 0, 'f', '" + ranges + "', '[]')"),
                  "refused:22023")
            << ranges;
    }
    EXPECT_EQ(stored(), before);
    // At the bound the call goes through.
    EXPECT_EQ(call(tx, w.sysadmin,
                   "select public.upload_register(" + branch + ", 0, repeat('x', 255), '" +
                       list(10000, "{\"prefix\": \"777010\", \"from\": 1, \"to\": 1, \"stray\": true}") +
                       "', '[]')->>'strays'"),
              "10000");
    // Nobody else is told about the bounds.
    EXPECT_EQ(call(tx, w.bookerA1, "select public.upload_reserved_part(" + id + ", " + branch + ", 0, '" + accounts + "')"),
              "refused:42501");
}

namespace {

// Runs of one serial each, every other serial of `prefix` from `first`, as
// a JSON list of ranges.
std::string runsOf(const std::string &prefix, int first, int n)
{
    std::string out = "[";
    for (int i = 0; i < n; ++i) {
        const std::string serial = std::to_string(first + 2 * i);
        out += std::string(i ? "," : "") + "{\"prefix\": \"" + prefix + "\", \"from\": " + serial +
               ", \"to\": " + serial + ", \"stray\": false}";
    }
    return out + "]";
}

std::string registerPart(const std::string &id, const std::string &branch, const std::string &starred,
                         const std::string &ranges, const std::string &file = "r.xlsx")
{
    return "select public.upload_register_part('" + id + "', '" + branch + "', 0, '" + starred + "', '" + ranges +
           "', '" + file + "')::text";
}

std::string lastCall(const std::string &id, const std::string &branch, const std::string &ranges,
                     const std::string &starred = "[]")
{
    return "select public.upload_register('" + branch + "', 0, 'r.xlsx', '" + ranges + "', '" + starred + "', '" + id +
           "')::text";
}

// One call in a transaction of its own, committed.
std::string once(const Who &who, const std::string &sql)
{
    Tx tx;
    const std::string out = call(tx, who, sql);
    tx.commit();
    return out;
}

std::string jsonOf(const std::string &text)
{
    Tx tx;
    return json(tx, text);
}

std::string liveCount(const std::string &branch, const std::string &like)
{
    Tx tx;
    tx.becomeSuperuser();
    return tx
        .run("select count(*) from public.account_ranges where branch_id = $1 and prefix like $2 and not deleted",
             branch, like)
        .text();
}

} // namespace

// A register of 100,000 runs (its accounts every other serial) goes up in
// parts of 10,000 ranges: none is live before the last call, which makes
// them all the branch's at once; an upload cut before its last call leaves
// the branch's ranges as they were. The upload's ranges are checked
// together, and an upload takes at most 100,000.
TEST(Uploads, ARegisterOfAHundredThousandRunsGoesUpInParts)
{
    const World &w = world();
    const std::string &b = w.branchIdA2;
    forgetRegisters(b);
    const std::string id = "5a1e0000-0000-4000-8000-000000000010";
    Tx tx;
    ASSERT_EQ(once(w.sysadmin, "select (" + registerOf(b, "777020", 0, 99999) + ")::jsonb->>'ranges'"), "1");
    for (int p = 0; p < 9; ++p) {
        const std::string prefix = p < 5 ? "777020" : "777021";
        Tx part;
        EXPECT_EQ(once(w.sysadmin, "select (" + registerPart(id, b, "[]", runsOf(prefix, (p % 5) * 20000, 10000)) +
                                       ")::jsonb->>'ranges'"),
                  "10000")
            << p;
    }
    EXPECT_EQ(liveRanges(b, "777020"), "0-99999") << "a cut upload's ranges are not live";
    EXPECT_EQ(liveCount(b, "777021"), "0");
    Tx last;
    last.become(w.sysadmin);
    const Outcome o = last.run("select r->>'ranges', r->>'numbers' from (select (" +
                               lastCall(id, b, runsOf("777021", 80000, 10000)) + ")::jsonb r) x");
    ASSERT_TRUE(o.ok) << o.message;
    EXPECT_EQ(o.text(0, 0) + " " + o.text(0, 1), "100000 100000");
    last.commit();
    EXPECT_EQ(liveCount(b, "777020") + " " + liveCount(b, "777021"), "50000 50000");
    Tx look;
    look.becomeSuperuser();
    EXPECT_EQ(look.run("select count(*) from private.register_part_ranges where branch_id = $1", b).text(), "0");
    // Withdrawn and new ranges alike carry stamps of their own, none above
    // the table's clock, so a device's paged pull skips none.
    EXPECT_EQ(look.run("select (count(distinct server_at) = count(*) and max(server_at) <= (select last from "
                       "private.sync_clock where table_name = 'account_ranges'))::text from public.account_ranges "
                       "where branch_id = $1",
                       b)
                  .text(),
              "true");
    look.commit();

    // Overlapping runs in two parts, or runs and strays of one register,
    // are refused by the last call; nothing of them goes live.
    struct Case
    {
        const char *name;
        std::string part;
        std::string last;
    };
    const Case cases[] = {
        {"runs overlapping across parts", runsOf("777022", 0, 10),
         "[{\"prefix\": \"777022\", \"from\": 17, \"to\": 30, \"stray\": false}]"},
        {"runs and strays of one register", runsOf("777022", 0, 10),
         "[{\"prefix\": \"777022\", \"from\": 40, \"to\": 40, \"stray\": true}]"},
    };
    int n = 0;
    for (const Case &c : cases) {
        const std::string upload = "5a1e0000-0000-4000-8000-00000000002" + std::to_string(n++);
        once(w.sysadmin, registerPart(upload, b, "[]", c.part));
        EXPECT_EQ(once(w.sysadmin, lastCall(upload, b, c.last)), "refused:22023") << c.name;
    }
    EXPECT_EQ(liveCount(b, "777022"), "0");

    // Past 100,000 ranges in all, a part is refused and stores nothing.
    const std::string big = "5a1e0000-0000-4000-8000-000000000030";
    for (int p = 0; p < 10; ++p)
        ASSERT_EQ(
            once(w.sysadmin,
                 "select (" +
                     registerPart(big, b, "[]", runsOf("7770" + std::to_string(30 + p / 5), (p % 5) * 20000, 10000)) +
                     ")::jsonb->>'ranges'"),
            "10000")
            << p;
    Tx over;
    over.become(w.sysadmin);
    const Outcome refused = over.run(registerPart(big, b, "[]", runsOf("777040", 0, 1)));
    EXPECT_EQ(refused.state, "22023");
    EXPECT_NE(refused.message.find("100,000"), std::string::npos) << refused.message;
    over.commit();
    forgetRegisters(b);
}

// A last call or a part answered once is answered the same again and
// changes nothing more: an old upload replayed after a newer one of the
// same register leaves the register to the newer one, which began last by
// its first part, and the history keeps one row per upload with its true
// counts. A part of new content under an upload that ended is refused.
TEST(Uploads, AnUploadAnsweredOnceIsAnsweredTheSameAgain)
{
    const World &w = world();
    const std::string &b = w.branchIdA2;
    forgetRegisters(b);
    const std::string old = "5a1e0000-0000-4000-8000-000000000040";
    const std::string newer = "5a1e0000-0000-4000-8000-000000000041";
    const std::string part =
        "select public.upload_register_part('" + old + "', '" + b + "', 0, '" + starredOf("777050", 1, 40) + "')::text";
    const std::string oldLast = registerOf(b, "777050", 1, 99999, starredOf("777050", 41, 10), old);
    const std::string oldSummary =
        "{\"numbers\": 99999, \"ranges\": 1, \"starred\": 50, \"reserved_new\": 50, \"strays\": 0}";
    const std::string partAnswer = once(w.sysadmin, part);
    EXPECT_EQ(jsonOf(once(w.sysadmin, oldLast)), jsonOf(oldSummary));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(once(w.sysadmin, "select (" + registerOf(b, "777050", 1, 300, "[]", newer) + ")::jsonb->>'ranges'"), "1");

    // The old upload's part and last call again, as a network may replay them.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(jsonOf(once(w.sysadmin, part)), jsonOf(partAnswer)) << round;
        EXPECT_EQ(jsonOf(once(w.sysadmin, oldLast)), jsonOf(oldSummary)) << round;
        EXPECT_EQ(once(w.sysadmin, "select (" + registerOf(b, "777050", 1, 300, "[]", newer) + ")::jsonb->>'ranges'"),
                  "1")
            << round;
    }
    EXPECT_EQ(liveRanges(b, "777050"), "1-300") << "the upload that began last keeps the register";
    {
        Tx tx;
        tx.become(w.sysadmin);
        const Outcome ended = tx.run("select public.upload_register_part('" + old + "', '" + b + "', 0, '" +
                                     starredOf("777050", 60, 5) + "')");
        EXPECT_EQ(ended.state, "PT409");
        EXPECT_NE(ended.message.find("انتهى هذا الرفع من قبل"), std::string::npos) << ended.message;
    }
    Tx tx;
    tx.becomeSuperuser();
    EXPECT_EQ(tx.run("select string_agg(summary->>'starred', ',' order by created_at) from public.account_uploads "
                     "where branch_id = $1",
                     b)
                  .text(),
              "50,0")
        << "one history row per upload, with its true counts";
    EXPECT_EQ(
        tx.run("select count(*) from public.reserved_accounts where account_no like '777050%' and not deleted").text(),
        "50");

    // A report's last call sent twice: one history row, its counts.
    const std::string report = "5a1e0000-0000-4000-8000-000000000042";
    const std::string reportPart = "select public.upload_reserved_part('" + report + "', '" + b + "', 0, '" +
                                   starredOf("777050", 100, 30) + "')::text";
    const std::string reportLast = "select public.upload_reserved('" + b + "', 0, 'l.xlsx', '" +
                                   starredOf("777050", 130, 20) + "', '" + report + "')::jsonb->>'listed'";
    tx.commit();
    once(w.sysadmin, reportPart);
    EXPECT_EQ(once(w.sysadmin, reportLast), "50");
    once(w.sysadmin, reportPart);
    EXPECT_EQ(once(w.sysadmin, reportLast), "50");
    Tx look;
    look.becomeSuperuser();
    EXPECT_EQ(look.run("select count(*) || ' ' || min(summary->>'listed') from public.account_uploads "
                       "where branch_id = $1 and kind = 'report'",
                       b)
                  .text(),
              "1 50");
    look.commit();
    forgetRegisters(b);
}

// An upload left half-way is listed with what it holds; released, its
// reservations (those no cost has used) are withdrawn and nothing of it is
// left; taken over under its id, its last call ends it.
TEST(Uploads, AnUploadLeftHalfWayIsListedTakenOverOrReleased)
{
    const World &w = world();
    const std::string &b = w.branchIdA2;
    forgetRegisters(b);
    const std::string cut = "5a1e0000-0000-4000-8000-000000000050";
    const std::string other = "5a1e0000-0000-4000-8000-000000000051";
    once(w.sysadmin, registerOf(b, "777060", 0, 99999));
    once(w.sysadmin, registerPart(cut, b, starredOf("777060", 1, 40), runsOf("777061", 0, 5), "قطع.xlsx"));
    once(w.sysadmin, registerPart(other, b, starredOf("777060", 200, 10), "[]", "آخر.xlsx"));
    // A cost took one of the cut upload's reservations meanwhile.
    {
        Tx tx;
        tx.becomeSuperuser();
        ASSERT_TRUE(tx.run("update public.reserved_accounts set cost_id = 'c1', updated_at = 'x' where account_no = $1",
                           std::string("777060000010"))
                        .ok);
        tx.commit();
    }
    const auto listed = [&] {
        return once(
            w.sysadmin,
            "select coalesce(string_agg(x->>'file_name' || ' ' || (x->>'kind') || ' ' || (x->>'parts') || ' ' || "
            "(x->>'held') || ' ' || (x->>'ranges'), ', ' order by x->>'file_name'), '') "
            "from jsonb_array_elements(public.halfway_uploads('" +
                b + "')) x");
    };
    EXPECT_EQ(listed(), "آخر.xlsx register 1 10 0, قطع.xlsx register 1 39 5");
    EXPECT_EQ(liveCount(b, "777061"), "0");

    const std::string release = "select public.release_upload('" + cut + "', '" + b + "', 'register', 0)->>'released'";
    EXPECT_EQ(once(w.sysadmin, release), "39");
    EXPECT_EQ(once(w.sysadmin, release), "0") << "released once";
    EXPECT_EQ(listed(), "آخر.xlsx register 1 10 0");
    Tx tx;
    tx.becomeSuperuser();
    EXPECT_EQ(tx.run("select count(*) filter (where not deleted) || ' ' || count(*) filter (where deleted) "
                     "from public.reserved_accounts where account_no like '77706000%' and account_no < '777060000410'")
                  .text(),
              "1 39")
        << "the one a cost used stays";
    EXPECT_EQ(tx.run("select count(*) from private.register_part_ranges where branch_id = $1", b).text(), "0");
    tx.commit();

    // Taken over: the next upload of that file goes on under its id.
    EXPECT_EQ(jsonOf(once(w.sysadmin, registerPart(other, b, starredOf("777060", 200, 10), "[]", "آخر.xlsx"))),
              jsonOf("{\"starred\": 10, \"reserved_new\": 10}"));
    EXPECT_EQ(once(w.sysadmin, "select (" + registerOf(b, "777060", 0, 99999, starredOf("777060", 210, 5), other) +
                                   ")::jsonb->>'starred'"),
              "15");
    EXPECT_EQ(listed(), "");
    EXPECT_EQ(once(w.bookerA1, "select public.halfway_uploads('" + b + "')"), "refused:42501");
    EXPECT_EQ(once(w.bookerA1, release), "refused:42501");
    forgetRegisters(b);
}
