// What the synchronised tables refuse, and the server_at stamps the pulls
// page by.

#include "sql_world.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

using namespace sqlworld;

namespace {

// Runs one insert as whatever role the transaction currently holds and hands back the Outcome
// unasserted, so callers can expect either success or a given error state. The extra columns and
// values are pasted into the SQL text, not bound: text values must carry their own quotes, as in
// "'villa'", and several columns can go in one comma-separated string.
Outcome addBill(Tx &tx, const std::string &id, const std::string &account, const std::string &half,
                const std::string &readerId, long long amount = 100, const std::string &extra = "",
                const std::string &extraValue = "")
{
    // Both fragments depend on extra alone, which keeps the column and value lists the same
    // length. With "partial" and "2" they become ", partial" and ", 2"; with no extra column both
    // vanish.
    const std::string cols = extra.empty() ? "" : ", " + extra;
    const std::string vals = extra.empty() ? "" : ", " + extraValue;
    return tx.run("insert into public.bills (id, reader_id, account_no, amount, taken_at, "
                  "half, created_at, updated_at" +
                      cols + ") values ($1, $2, $3, $4, '2026-03-05T08:00:00.000Z', $5, 'c', 'u'" + vals + ")",
                  id, readerId, account, amount, half);
}

} // namespace

TEST(Rules, ASecondLiveBillOfOneAccountInOneHalfIsAUniqueViolation)
{
    // All steps share one transaction, so each role's insert meets the rows of the earlier ones
    // without a commit. The test also relies on the transaction staying usable after a refused
    // statement.
    const World &w = world();
    Tx tx;
    tx.become(w.readerA1);
    ASSERT_TRUE(addBill(tx, "b1", "123456789012", "2026-03-1", w.readerIdA1).ok);

    // another reader in the same half-month
    tx.become(w.reader2A1);
    // The id is new, so the unique violation (23505) must come from the account and half that b1
    // already holds, not from the primary key.
    EXPECT_EQ(addBill(tx, "b2", "123456789012", "2026-03-1", w.reader2IdA1).state, "23505");
    // the other half, or another account, is a new bill
    EXPECT_TRUE(addBill(tx, "b3", "123456789012", "2026-03-2", w.reader2IdA1).ok);
    EXPECT_TRUE(addBill(tx, "b4", "123456789013", "2026-03-1", w.reader2IdA1).ok);

    // a withdrawn bill no longer holds the account
    tx.become(w.readerA1);
    // An update that matches no row still succeeds, so the count is checked rather than ok. The
    // row itself stays in the table; only its flag changes.
    ASSERT_EQ(tx.run("update public.bills set deleted = true where id = 'b1'").affected, 1);
    tx.become(w.reader2A1);
    EXPECT_TRUE(addBill(tx, "b5", "123456789012", "2026-03-1", w.reader2IdA1).ok);

    // the same bill uploaded again merges into itself
    Outcome again = tx.run("insert into public.bills (id, reader_id, account_no, "
                           "amount, taken_at, half, created_at, "
                           "updated_at) values ('b5', $1, '123456789012', 150, "
                           "'t', '2026-03-1', 'c', 'u2') "
                           "on conflict (id) do update set amount = "
                           "excluded.amount, updated_at = excluded.updated_at",
                           w.reader2IdA1);
    // The conflict clause covers the id only. It works here because b5 itself is the live holder
    // of this account and half; a clash with a different live bill would still be an error.
    EXPECT_TRUE(again.ok) << again.message;
}

TEST(Rules, InvalidBillsAreCheckViolations)
{
    const World &w = world();
    // One refused bill; extra and value go to addBill as raw SQL, and what labels a failure.
    struct Case
    {
        const char *what;
        std::string account;
        std::string half;
        long long amount;
        std::string extra, value;
    };
    // Each case departs in one respect from a bill that would pass (twelve digits, 2026-03-1,
    // amount 100), so a refusal can be pinned on that one rule. Many share the same account and
    // half, but they don't collide because no refused row is stored.
    const std::vector<Case> cases = {
        {"ten digits", "1234567890", "2026-03-1", 100, "", ""},
        {"letters", "12345678901a", "2026-03-1", 100, "", ""},
        {"zero amount", "123456789012", "2026-03-1", 0, "", ""},
        {"printed total below amount", "123456789012", "2026-03-1", 100, "printed_total", "99"},
        {"half three", "123456789012", "2026-03-3", 100, "", ""},
        {"month thirteen", "123456789012", "2026-13-1", 100, "", ""},
        {"flag two", "123456789012", "2026-03-1", 100, "partial", "2"},
        {"unknown class", "123456789012", "2026-03-1", 100, "account_type", "'villa'"},
        {"unknown status", "123456789012", "2026-03-1", 100, "status", "'lost'"},
        {"unknown pay", "123456789012", "2026-03-1", 100, "pay", "'cheque'"},
    };
    Tx tx;
    tx.become(w.readerA1);
    // Gives each attempt its own id, bad1 to bad10, so the primary key plays no part in the
    // result.
    int n = 0;
    for (const Case &c : cases)
        EXPECT_EQ(
            addBill(tx, "bad" + std::to_string(++n), c.account, c.half, w.readerIdA1, c.amount, c.extra, c.value).state,
            "23514")
            << c.what;
    // the edges that pass
    EXPECT_TRUE(addBill(tx, "ok1", "12345678901", "2026-03-2", w.readerIdA1, 1, "printed_total", "1").ok);
    // Thirteen digits, month twelve and three optional columns pass together. The bill before it
    // has eleven digits and a printed total equal to its amount, 1 and 1, where 99 against 100 was
    // refused.
    EXPECT_TRUE(addBill(tx, "ok2", "1234567890123", "2026-12-2", w.readerIdA1, 5, "account_type, pay, overrun",
                        "'commercialHigh', 'electronic', 1")
                    .ok);
}

TEST(Rules, ASecondLiveReservationOfOneAccountIsAUniqueViolation)
{
    const World &w = world();
    Tx tx;
    const std::string insert = "insert into public.reserved_accounts (id, account_no, source, "
                               "reserved_on, created_at, "
                               "updated_at) values ($1, $2, $3, '2026-03-05', 'c', 'u')";
    // the number is in the registers of both branches
    tx.becomeSuperuser();
    // The branch id serves both as branch_id and as the tail of the row's id, so the two ranges
    // don't clash with each other.
    for (const std::string &branch : {w.branchIdA1, w.branchIdB1})
        ASSERT_TRUE(tx.run("insert into public.account_ranges (id, prefix, from_serial, to_serial, created_at, "
                           "updated_at, branch_id) values ('unique-' || $1, '595555', 0, 9, 'c', 'u', $1)",
                           branch)
                        .ok);
    tx.become(w.bookerA1);
    ASSERT_TRUE(tx.run(insert, "r1", "595555000016", "book").ok);
    tx.become(w.branchA1);
    // The source differs from r1's, which shows that the account number alone decides, not the
    // pair of number and source.
    EXPECT_EQ(tx.run(insert, "r2", "595555000016", "cost").state, "23505");
    // a booking of the other branch for the same number is refused as well
    tx.become(w.branchB1);
    EXPECT_EQ(tx.run(insert, "r3", "595555000016", "cost").state, "23505");
    tx.become(w.branchA1);
    // The branch withdraws a reservation that the booker made, so the count of 1 also proves that
    // the update reaches another user's row.
    ASSERT_EQ(tx.run("update public.reserved_accounts set deleted = true where "
                     "id = 'r1'")
                  .affected,
              1);
    EXPECT_TRUE(tx.run(insert, "r4", "595555000016", "cost").ok);
}

TEST(Rules, OpenSheetsAreNotUniqueOnTheServer)
{
    const World &w = world();
    Tx tx;
    tx.become(w.branchA1);
    // The two sheets differ only in id; same branch, channel and date are accepted.
    for (const std::string id : {"s1", "s2"})
        EXPECT_TRUE(tx.run("insert into public.sheets (id, channel, date, "
                           "created_at, updated_at) "
                           "values ($1, 'cash', '2026-03-05', 'c', 'u')",
                           id)
                        .ok);
    // rows may point at parents that have not arrived yet
    EXPECT_TRUE(tx.run("insert into public.reader_rows (id, sheet_id, "
                       "reader_name, created_at, updated_at) "
                       "values ('rr', 'no-such-sheet', 'x', 'c', 'u')")
                    .ok);
}

TEST(Rules, StampsComeBackAsUploaded)
{
    const World &w = world();
    Tx tx;
    tx.become(w.branchA1);
    // Six fractional digits, a T and no zone: the comparison is on exact text, so a column that
    // reformatted or rounded the value would fail here.
    const std::string stamp = "2026-03-05T10:11:12.345678";
    Outcome out = tx.run("insert into public.transfers (id, date, created_at, updated_at) "
                         "values ('t1', '2026-03-05', $1, $1) "
                         "returning created_at, updated_at, deleted, server_at is not null",
                         stamp);
    ASSERT_TRUE(out.ok) << out.message;
    EXPECT_EQ(out.text(0, 0), stamp);
    EXPECT_EQ(out.text(0, 1), stamp);
    EXPECT_EQ(out.text(0, 2), "f");
    EXPECT_EQ(out.text(0, 3), "t");
    // a device cannot choose its own stamp
    Outcome forged = tx.run("update public.transfers set server_at = '2100-01-01' where id = "
                            "'t1' returning server_at < '2100-01-01'");
    // Returning reads the row as finally stored, so a value below 2100 means the supplied stamp
    // was replaced, not merely that the update ran.
    EXPECT_EQ(forged.text(), "t");
}

namespace {

// The stamp tests commit, so their rows outlive the transactions and must be deleted for real.
// Running it before each test as well clears what an earlier run left when an assertion stopped
// it. The pattern also covers the stamp-first- and stamp-second- ids.
void removeStampTestRows()
{
    Tx tx;
    tx.becomeSuperuser();
    tx.run("delete from public.sheets where id like 'stamp-%'");
    tx.commit();
}

} // namespace

TEST(Rules, ServerStampsStrictlyIncreaseSoPagedPullsSkipNothing)
{
    const World &w = world();
    removeStampTestRows();
    {
        // one 500-row upsert, committed together
        Tx tx;
        tx.become(w.branchA1);
        // A single statement writes all 500 rows, so a stamp taken from the transaction's start
        // time would be identical on each of them.
        Outcome out = tx.run("insert into public.sheets (id, channel, date, created_at, updated_at) "
                             "select 'stamp-' || g, 'cash', '2026-03-05', 'c', 'u' from "
                             "generate_series(1, 500) g");
        ASSERT_TRUE(out.ok) << out.message;
        tx.commit();
    }
    {
        // and 500 updates of the same rows a moment later
        Tx tx;
        tx.become(w.branchA1);
        // The number after the dash picks the even rows: stamp-12 matches, stamp-13 does not,
        // which makes 250 of 500.
        ASSERT_EQ(tx.run("update public.sheets set updated_at = 'u2' where id like "
                         "'stamp-%' and "
                         "split_part(id, '-', 2)::int % 2 = 0")
                      .affected,
                  250);
        tx.commit();
    }

    Tx tx;
    tx.become(w.branchA1);
    Outcome all = tx.run("select count(distinct server_at), count(*) from "
                         "public.sheets where id like 'stamp-%'");
    // Equal counts mean that no two rows share a stamp. Paging needs this: of two equal stamps
    // split by a page edge, the second would fail the strict greater-than and be skipped.
    EXPECT_EQ(all.number(0, 0), 500);
    EXPECT_EQ(all.number(0, 1), 500);

    // page with a strict greater-than on the last row's stamp, as the pull does
    std::set<std::string> seen;
    // The cursor is kept as the text the server returned, which preserves the microseconds; empty
    // means that no page has been read yet.
    std::string last;
    int pages = 0;
    for (;;) {
        Outcome page = last.empty() ? tx.run("select id, server_at::text from public.sheets where id "
                                             "like 'stamp-%' order by server_at limit 60")
                                    : tx.run("select id, server_at::text from public.sheets where id "
                                             "like 'stamp-%' and server_at > $1::timestamptz "
                                             "order by server_at limit 60",
                                             last);
        ASSERT_TRUE(page.ok) << page.message;
        // Must come before the cursor is moved, since an empty page has no last row to read.
        if (page.rows.empty())
            break;
        ++pages;
        for (const auto &row : page.rows)
            EXPECT_TRUE(seen.insert(row[0].as<std::string>()).second) << "seen twice: " << row[0].as<std::string>();
        // Rows come in ascending order, so the last one carries the page's highest stamp.
        last = page.text(static_cast<int>(page.rows.size()) - 1, 1);
        if (page.rows.size() < 60)
            break;
    }
    EXPECT_EQ(seen.size(), 500u);
    // 500 rows make eight full pages of 60 and a ninth of 20, whose short length ends the loop.
    EXPECT_EQ(pages, 9);

    // the updated half stands after every row of the first upsert
    Outcome order = tx.run("select min(server_at) filter (where updated_at = 'u2') > "
                           "max(server_at) filter (where updated_at = 'u') "
                           "from public.sheets where id like 'stamp-%'");
    EXPECT_EQ(order.text(), "t");
    removeStampTestRows();
}

TEST(Rules, AWriterThatCommitsLaterStampsLater)
{
    const World &w = world();
    removeStampTestRows();
    // The first writer stamps its rows and holds its transaction open; the
    // second writes meanwhile. Whatever the second got must stand after the
    // first's rows, or a pull that saw the second's rows before the first
    // committed would skip the first's.
    std::atomic<bool> firstWrote{false};
    std::thread first([&] {
        Tx tx;
        tx.become(w.branchA1);
        tx.run("insert into public.sheets (id, channel, date, created_at, updated_at) "
               "select 'stamp-first-' || g, 'cash', '2026-03-05', 'c', 'u' from "
               "generate_series(1, 50) g");
        // Set after the insert but before the commit, so the second writer starts while the
        // first's rows are still uncommitted. The 300 ms pause is long against the 5 ms polling,
        // to make the two overlap.
        firstWrote = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        tx.commit();
    });
    while (!firstWrote)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    {
        Tx tx;
        tx.become(w.branchA2);
        Outcome out = tx.run("insert into public.sheets (id, channel, date, created_at, updated_at) "
                             "select 'stamp-second-' || g, 'cash', '2026-03-05', 'c', 'u' from "
                             "generate_series(1, 50) g");
        // An expectation rather than an assertion: a fatal failure would return before the join,
        // and destroying a joinable thread terminates the program.
        EXPECT_TRUE(out.ok) << out.message;
        tx.commit();
    }
    // Once joined, the first writer has committed, so the query below sees both groups.
    first.join();

    Tx tx;
    tx.becomeSuperuser();
    Outcome order = tx.run("select min(server_at) filter (where id like 'stamp-second-%') "
                           "> max(server_at) filter (where id like 'stamp-first-%') from "
                           "public.sheets");
    // The lowest of the second writer's stamps must exceed the highest of the first's. If either
    // group were empty the comparison would be null, not "t".
    EXPECT_EQ(order.text(), "t");
    removeStampTestRows();
}
