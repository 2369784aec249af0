// Register uploads that stamp their reservations in one statement, whole or
// in parts, and the versioned reservation-book rules.

#include "sql_world.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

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
              "3,5,7")
        << "only this upload's parts are forgotten";
    // Sent again, the last call finds no parts of its own left.
    EXPECT_EQ(call(tx, w.sysadmin, "select (" + last + ")->>'starred'"), "500");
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
