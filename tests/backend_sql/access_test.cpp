// Who reads and writes what: each role against rows of its own branch,
// another branch of its governorate and a branch of another governorate.

#include "sql_world.h"

#include <gtest/gtest.h>

#include <set>

using namespace sqlworld;

namespace {

// Gives the seeded ids that a caller can see in one table. A refused query comes back as a single
// made-up id holding the SQL state, so refusal and an empty view can be compared as the same type
// and are never confused.
std::set<std::string> visibleIds(Tx &tx, const Who &who, const std::string &table)
{
    tx.become(who);
    // The table name is joined into the text because a parameter cannot stand for an identifier.
    // The prefix filter keeps only seeded rows such as bills-A1. Rows that the world itself holds,
    // like the readers' own entries, have other ids and do not count here.
    Outcome out = tx.run("select id from public." + table + " where id like $1", table + "-%");
    std::set<std::string> ids;
    if (!out.ok)
        return {"refused:" + out.state};
    for (const auto &row : out.rows)
        ids.insert(row[0].as<std::string>());
    return ids;
}

// Builds the expected side by the same naming: rowsOf("bills", {"A1", "B1"}) gives bills-A1 and
// bills-B1.
std::set<std::string> rowsOf(const std::string &table, std::initializer_list<const char *> tags)
{
    std::set<std::string> ids;
    for (const char *tag : tags)
        ids.insert(table + "-" + tag);
    return ids;
}

} // namespace

TEST(Access, EachRoleReadsOnlyItsRowsOfTheSynchronisedTables)
{
    // The world is shared and read-only; what a test changes goes through its own Tx.
    const World &w = world();
    Tx tx;
    seedRows(tx);

    // In these tables branch A1 has a second row, tagged A1-other, that belongs to its other
    // reader. It tells a reader's view apart from the view of the whole branch.
    const std::set<std::string> readerTables = {"bills", "reader_days", "bill_edits"};
    const std::set<std::string> bookTables = {"account_ranges", "reserved_accounts"};
    const std::set<std::string> auditTables = {"readers", "bills", "reader_days", "bill_edits"};

    // Runs over the full list of synchronised tables, so a table added there is checked too. One
    // in none of the three sets is expected to be hidden from readers, auditors and bookers.
    for (const std::string &table : syncTables()) {
        SCOPED_TRACE(table);
        const bool twoReaders = readerTables.count(table) > 0;
        std::set<std::string> branchOwn = rowsOf(table, {"A1"});
        if (twoReaders)
            branchOwn.insert(table + "-A1-other");

        struct Case
        {
            Who who;
            std::set<std::string> expected;
        };
        // The expected views widen with the role: a reader gets only the A1 row, a branch all of
        // its own, the admin of A1's governorate A2 as well, and the director and the system
        // administrator all three branches. A disabled account gets an empty set, while the
        // anonymous role is refused outright, since it lacks the right to the table itself.
        const std::vector<Case> cases = {
            {w.branchA1, branchOwn},
            {w.readerA1, (twoReaders || bookTables.count(table)) ? rowsOf(table, {"A1"}) : std::set<std::string>{}},
            {w.auditorA1, auditTables.count(table)  ? branchOwn
                          : bookTables.count(table) ? rowsOf(table, {"A1"})
                                                    : std::set<std::string>{}},
            {w.bookerA1, bookTables.count(table) ? rowsOf(table, {"A1"}) : std::set<std::string>{}},
            {w.branchB1, rowsOf(table, {"B1"})},
            {w.adminM,
             [&] {
                 std::set<std::string> s = branchOwn;
                 s.insert(table + "-A2");
                 return s;
             }()},
            {w.adminB, rowsOf(table, {"B1"})},
            {w.director,
             [&] {
                 std::set<std::string> s = branchOwn;
                 s.insert({table + "-A2", table + "-B1"});
                 return s;
             }()},
            {w.sysadmin,
             [&] {
                 std::set<std::string> s = branchOwn;
                 s.insert({table + "-A2", table + "-B1"});
                 return s;
             }()},
            {w.disabledA1, {}},
            {w.anon, {"refused:42501"}},
        };
        for (const Case &c : cases)
            EXPECT_EQ(visibleIds(tx, c.who, table), c.expected) << c.who.name;
    }
}

// The test above expects no seeded row of readers for this role. Here the query has no filter, and
// the one row that comes back is the caller's own entry.
TEST(Access, AMeterReaderReadsOnlyItsOwnEntryOfThePeople)
{
    const World &w = world();
    Tx tx;
    tx.become(w.readerA1);
    Outcome out = tx.run("select id from public.readers");
    ASSERT_TRUE(out.ok) << out.message;
    ASSERT_EQ(out.rows.size(), 1u);
    EXPECT_EQ(out.text(), w.readerIdA1);
}

// Updates first, then inserts, then a reader's corrections, all in one Tx. PostgreSQL aborts a
// transaction after an error, so the test depends on run() leaving the Tx usable after a refused
// statement.
TEST(Access, WritesAreCheckedAgainstTheCaller)
{
    const World &w = world();
    Tx tx;
    seedRows(tx);

    // Updates through a filter: rows outside the caller's authority are not
    // reached (0 rows), a write the role may not make at all is refused.
    struct Case
    {
        Who who;
        std::string table;
        std::string id;
        long affected; // -1: refused
    };
    // Reading does not imply writing: branch A1 sees its bills and the admin sees the sheets of
    // A1, yet both change 0 rows. The account ranges differ, as the branch has no right to update
    // that table at all and gets an error.
    const std::vector<Case> updates = {
        {w.branchA1, "sheets", "sheets-A1", 1},
        {w.branchA1, "sheets", "sheets-A2", 0},
        {w.branchA1, "sheets", "sheets-B1", 0},
        {w.branchA1, "reader_days", "reader_days-A1", 1},
        {w.branchA1, "bills", "bills-A1", 0},
        {w.branchA1, "account_ranges", "account_ranges-A1", -1},
        {w.readerA1, "bills", "bills-A1", 1},
        {w.readerA1, "bills", "bills-A1-other", 0},
        {w.readerA1, "sheets", "sheets-A1", 0},
        {w.auditorA1, "bills", "bills-A1-other", 1},
        {w.auditorA1, "bills", "bills-A2", 0},
        {w.auditorA1, "reader_days", "reader_days-A1", 1},
        {w.auditorA1, "readers", "readers-A1", 0},
        {w.bookerA1, "reserved_accounts", "reserved_accounts-A1", 0},
        {w.adminM, "sheets", "sheets-A1", 0},
        {w.director, "bills", "bills-B1", 0},
        {w.sysadmin, "reader_rows", "reader_rows-B1", 0},
        {w.disabledA1, "bills", "bills-A1", 0},
        {w.anon, "sheets", "sheets-A1", -1},
    };
    for (const Case &c : updates) {
        tx.become(c.who);
        // Row security leaves rows out of an update silently, so the affected count is the only
        // sign that a row was out of reach.
        Outcome out = tx.run("update public." + c.table + " set updated_at = 'changed' where id = $1", c.id);
        if (c.affected < 0) {
            EXPECT_FALSE(out.ok) << c.who.name << " " << c.id;
            EXPECT_EQ(out.state, "42501") << c.who.name << " " << c.id;
        } else {
            EXPECT_TRUE(out.ok) << c.who.name << " " << c.id << ": " << out.message;
            EXPECT_EQ(out.affected, c.affected) << c.who.name << " " << c.id;
        }
    }

    // Inserts: allowed ones land in the caller's own branch whatever the
    // device sent; the others are refused.
    struct Insert
    {
        // An empty readerId stands for the first reader of A1, which is filled in at the insert
        // below.
        Who who;
        std::string table;
        std::string readerId;
        bool allowed;
    };
    // Each role that may insert here belongs to branch A1, which is why one expected branch serves
    // for all allowed cases.
    const std::vector<Insert> inserts = {
        {w.branchA1, "sheets", "", true},
        {w.branchA1, "readers", "", true},
        {w.branchA1, "reserved_accounts", "", true},
        {w.branchA1, "bills", w.readerIdA1, false},
        {w.branchA1, "account_ranges", "", false},
        {w.readerA1, "bills", w.readerIdA1, true},
        {w.readerA1, "bills", w.reader2IdA1, false},
        {w.readerA1, "reader_days", w.readerIdA1, true},
        {w.readerA1, "reader_days", w.reader2IdA1, false},
        {w.readerA1, "sheets", "", false},
        {w.auditorA1, "bill_edits", "", true},
        {w.auditorA1, "bills", w.readerIdA1, false},
        {w.bookerA1, "reserved_accounts", "", true},
        {w.bookerA1, "sheets", "", false},
        {w.adminM, "sheets", "", false},
        {w.director, "transfers", "", false},
        {w.sysadmin, "costs", "", false},
        {w.disabledA1, "bill_edits", "", false},
        {w.anon, "sheets", "", false},
    };
    // The counter gives each attempt an id of its own. The auditor's correction is the 11th case,
    // so it is bill_edits-new-11 and goes with bills-new-11 and days-new-11.
    int n = 0;
    for (const Insert &c : inserts) {
        const std::string id = c.table + "-new-" + std::to_string(++n);
        // A correction needs a bill that has already been sent, so one is laid out for it here.
        if (c.table == "bill_edits") {
            // the bill it corrects, in the caller's branch and with the auditor
            tx.becomeSuperuser();
            // Set up as superuser, since the role under test may not be allowed to create these
            // rows. The bill and the day come first, and the bill is then tied to the day, whose
            // status is sent.
            ASSERT_TRUE(insertRow(tx, "bills", "bills-new-" + std::to_string(n), w.branchIdA1, w.readerIdA1).ok);
            ASSERT_TRUE(tx.run("insert into public.reader_days (id, reader_id, date, status, created_at, updated_at, "
                               "branch_id) values ($1, $2, '2026-03-05', 'sent', 'c', 'u', $3)",
                               "days-new-" + std::to_string(n), w.readerIdA1, w.branchIdA1)
                            .ok);
            ASSERT_TRUE(tx.run("update public.bills set day_id = $1 where id = $2", "days-new-" + std::to_string(n),
                               "bills-new-" + std::to_string(n))
                            .ok);
        }
        // The role has to be set again for each case, because the set-up above and the check below
        // both switch to the superuser.
        tx.become(c.who);
        // the device claims another governorate's branch
        Outcome out = insertRow(tx, c.table, id, w.branchIdB1, c.readerId.empty() ? w.readerIdA1 : c.readerId);
        // The row claims branch B1, yet for an allowed caller this is no error: the claim is
        // replaced, as the stored branch shows further down.
        EXPECT_EQ(out.ok, c.allowed) << c.who.name << " " << c.table << ": " << out.message;
        if (!c.allowed) {
            EXPECT_EQ(out.state, "42501") << c.who.name << " " << c.table;
            continue;
        }
        // Read back as superuser, so that the check does not depend on whether the caller may see
        // the new row.
        tx.becomeSuperuser();
        Outcome stored = tx.run("select branch_id from public." + c.table + " where id = $1", id);
        EXPECT_EQ(stored.text(), w.branchIdA1) << c.who.name << " " << c.table;
    }

    // A reader's correction of another reader's bill is refused.
    tx.become(w.readerA1);
    Outcome edit = tx.run("insert into public.bill_edits (id, bill_id, field, "
                          "old_value, new_value, created_at, "
                          "updated_at) values ('e-x', 'bills-A1-other', "
                          "'amount', '1', '2', 'c', 'u')");
    EXPECT_EQ(edit.state, "42501");
    // The same statement against the reader's own bill goes through, so the refusal above comes
    // from the bill and not from the form of the insert.
    Outcome ownEdit = tx.run("insert into public.bill_edits (id, bill_id, field, old_value, "
                             "new_value, created_at, "
                             "updated_at) values ('e-y', 'bills-A1', 'amount', '1', '2', 'c', 'u')");
    EXPECT_TRUE(ownEdit.ok) << ownEdit.message;
}

// A correction names its bill, and the bill's branch must be the caller's:
// the edit row's own branch is always the caller's, so testing it alone let
// an auditor log corrections against any branch's bill.
TEST(Access, ACorrectionIsLoggedOnlyAgainstABillOfTheCallersBranch)
{
    const World &w = world();
    Tx tx;
    seedRows(tx);
    // the bills are with the auditor, so that their branch alone decides
    ASSERT_TRUE(tx.run("update public.bills set day_id = replace(id, 'bills', 'reader_days') where id like 'bills-%'").ok);
    // Each case differs only in caller and bill; field, values and times stay the same, so the
    // bill alone decides.
    struct Case
    {
        Who who;
        std::string bill;
        bool allowed;
    };
    // The auditor may correct the bills of both readers in the branch, the reader only his own. A
    // bill that does not exist gets the same 42501 as a foreign one, so the answer does not tell
    // the two apart.
    const std::vector<Case> cases = {
        {w.auditorA1, "bills-A1", true},
        {w.auditorA1, "bills-A1-other", true},
        {w.auditorA1, "bills-A2", false},
        {w.auditorA1, "bills-B1", false},
        {w.auditorA1, "no-such-bill", false},
        {w.readerA1, "bills-A1", true},
        {w.readerA1, "bills-A1-other", false},
        {w.readerA1, "bills-B1", false},
    };
    // Gives each attempt a fresh id, so that no case can fail on a duplicate key instead of on the
    // rule.
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.who.name + " on " + c.bill);
        tx.become(c.who);
        Outcome out = tx.run("insert into public.bill_edits (id, bill_id, field, old_value, new_value, created_at, "
                             "updated_at) values ($1, $2, 'amount', '1', '2', 'c', 'u')",
                             "edit-far-" + std::to_string(++n), c.bill);
        EXPECT_EQ(out.ok, c.allowed) << out.message;
        if (!c.allowed) {
            EXPECT_EQ(out.state, "42501");
        }
    }
    // Nor may an edit of its own be pointed at another branch's bill.
    tx.become(w.auditorA1);
    Outcome moved = tx.run("update public.bill_edits set bill_id = 'bills-B1', updated_at = 'v' where id = 'bill_edits-A1'");
    EXPECT_EQ(moved.state, "42501") << moved.message;
    // The id already exists, so the insert turns into an update that sets the foreign bill. That
    // path has to be closed as well as the plain update above.
    Outcome upsert = tx.run("insert into public.bill_edits (id, bill_id, field, old_value, new_value, created_at, "
                            "updated_at) values ('bill_edits-A1', 'bills-B1', 'amount', '1', '2', 'c', 'v') "
                            "on conflict (id) do update set bill_id = excluded.bill_id, updated_at = excluded.updated_at");
    EXPECT_EQ(upsert.state, "42501") << upsert.message;
}

// Ids are chosen by the devices, so a branch can send an id that another branch already uses. Such
// a row must be neither changed nor moved.
TEST(Access, AnUpsertCannotTakeOverAnotherBranchsRow)
{
    const World &w = world();
    Tx tx;
    seedRows(tx);
    tx.become(w.branchA1);
    // The new row names the caller's own branch, so its content gives no ground for refusal. The
    // conflict with the row of A2 is what has to stop it.
    Outcome out = tx.run("insert into public.sheets (id, channel, date, created_at, "
                         "updated_at, branch_id) "
                         "values ('sheets-A2', 'cash', '2026-04-01', 'c', 'taken', $1) "
                         "on conflict (id) do update set date = excluded.date, updated_at "
                         "= excluded.updated_at",
                         w.branchIdA1);
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.state, "42501");
    // Branch A1 cannot see the row of A2, so the check needs the superuser. Date and time still
    // hold their seeded values.
    tx.becomeSuperuser();
    Outcome row = tx.run("select date, updated_at, branch_id from public.sheets "
                         "where id = 'sheets-A2'");
    EXPECT_EQ(row.text(0, 0), "2026-03-01");
    EXPECT_EQ(row.text(0, 1), "u");
    EXPECT_EQ(row.text(0, 2), w.branchIdA2);

    // Ignoring duplicates leaves it alone as well.
    tx.become(w.branchA1);
    Outcome ignored = tx.run("insert into public.sheets (id, channel, date, created_at, updated_at) "
                             "values ('sheets-A2', 'cash', '2026-04-01', 'c', 'taken') on conflict "
                             "(id) do nothing");
    EXPECT_TRUE(ignored.ok) << ignored.message;
    // The statement succeeds with 0 rows, so a device that sends with this form gets no error for
    // the id that is taken.
    EXPECT_EQ(ignored.affected, 0);
}

// The refusal must be an error even for the highest role and for the caller's own account. A
// result of 0 rows would mean that the right to delete exists and only the filter holds it back.
TEST(Access, NothingIsEverDeletedThroughTheInterface)
{
    const World &w = world();
    Tx tx;
    seedRows(tx);
    for (const Who &who : {w.branchA1, w.sysadmin}) {
        tx.become(who);
        EXPECT_EQ(tx.run("delete from public.sheets where id = 'sheets-A1'").state, "42501") << who.name;
        EXPECT_EQ(tx.run("delete from public.accounts where id = $1::uuid", who.id).state, "42501") << who.name;
    }
}

TEST(Access, AccountsBranchesAndSignInsFollowTheRole)
{
    const World &w = world();
    Tx tx;
    // Gives -1 for a refused query, so that it stays distinct from 0, a permitted query that finds
    // nothing.
    auto count = [&](const Who &who, const std::string &sql) {
        tx.become(who);
        Outcome out = tx.run(sql);
        return out.ok ? out.number() : -1;
    };
    // accounts: own row; the branch its own accounts (itself, 2 readers,
    // auditor, booker, disabled auditor); an admin its governorate's
    // branch accounts; director and sysadmin every account (12)
    EXPECT_EQ(count(w.readerA1, "select count(*) from public.accounts"), 1);
    // A disabled account still reads its own row, but no branch and no settings further down.
    EXPECT_EQ(count(w.disabledA1, "select count(*) from public.accounts"), 1);
    EXPECT_EQ(count(w.branchA1, "select count(*) from public.accounts"), 6);
    EXPECT_EQ(count(w.adminM, "select count(*) from public.accounts"), 8);
    EXPECT_EQ(count(w.adminB, "select count(*) from public.accounts"), 2);
    EXPECT_EQ(count(w.director, "select count(*) from public.accounts"), 12);
    EXPECT_EQ(count(w.anon, "select count(*) from public.accounts"), -1);

    // There are three branches: A1 and A2 under the first admin, B1 under the second. A booker
    // sees the one it works for.
    EXPECT_EQ(count(w.branchA1, "select count(*) from public.branches"), 1);
    EXPECT_EQ(count(w.bookerA1, "select count(*) from public.branches"), 1);
    EXPECT_EQ(count(w.adminM, "select count(*) from public.branches"), 2);
    EXPECT_EQ(count(w.adminB, "select count(*) from public.branches"), 1);
    EXPECT_EQ(count(w.sysadmin, "select count(*) from public.branches"), 3);
    EXPECT_EQ(count(w.disabledA1, "select count(*) from public.branches"), 0);

    EXPECT_EQ(count(w.readerA1, "select count(*) from public.app_settings"), 1);
    EXPECT_EQ(count(w.disabledA1, "select count(*) from public.app_settings"), 0);

    // sign-ins: written for oneself only, whatever account id the device sends
    tx.become(w.readerA1);
    // The reader claims the account and the branch of B1. The returned row must carry his own
    // account and branch: the claim is overwritten, not refused. Returning a row under row
    // security also requires that the caller may read it.
    Outcome ins = tx.run("insert into public.sign_ins (account_id, branch_id, "
                         "action, device, device_name, app_version) "
                         "values ($1::uuid, $2, 'sign_in', 'computer', 'PC-1', "
                         "'1.0.0 (26)') returning account_id::text, branch_id",
                         w.branchB1.id, w.branchIdB1);
    ASSERT_TRUE(ins.ok) << ins.message;
    EXPECT_EQ(ins.text(0, 0), w.readerA1.id);
    EXPECT_EQ(ins.text(0, 1), w.branchIdA1);
    EXPECT_EQ(count(w.disabledA1, "select count(*) from public.sign_ins"), 0);
    // For a disabled account even a sign-in under its own id is refused.
    tx.become(w.disabledA1);
    EXPECT_EQ(tx.run("insert into public.sign_ins (account_id, action) values "
                     "($1::uuid, 'sign_in')",
                     w.disabledA1.id)
                  .state,
              "42501");
    // The one stored row counts for the admin of A1's governorate. The zeros for the other admin
    // and for B1 confirm that nothing was filed under the claimed branch.
    EXPECT_EQ(count(w.adminM, "select count(*) from public.sign_ins"), 1);
    EXPECT_EQ(count(w.adminB, "select count(*) from public.sign_ins"), 0);
    EXPECT_EQ(count(w.branchB1, "select count(*) from public.sign_ins"), 0);
}

// The steps build on one another: the notices are sent, each side's view is checked, one is marked
// as read, and the first is withdrawn at the end. The views have to be compared before the
// withdrawal.
TEST(Access, NoticesReachTheirBranchesOnly)
{
    const World &w = world();
    Tx tx;
    // an admin may address its own branches or all of them, never another
    // governorate's branch
    tx.become(w.adminM);
    EXPECT_TRUE(tx.run("insert into public.notices (id, branch_id, title, body, "
                       "kind) values ('n-a1', $1, ' تبليغ ', 'x', 'general')",
                       w.branchIdA1)
                    .ok);
    // Without a branch the notice goes to all branches of the sender's governorate, as the views
    // below show.
    EXPECT_TRUE(tx.run("insert into public.notices (id, title, kind) values "
                       "('n-all-m', 'للجميع', 'general')")
                    .ok);
    // Naming a branch of the other governorate is an error and not a silent redirection to the
    // sender's own.
    EXPECT_EQ(tx.run("insert into public.notices (id, branch_id, title) values "
                     "('n-b1', $1, 'x')",
                     w.branchIdB1)
                  .state,
              "42501");
    tx.become(w.adminB);
    EXPECT_TRUE(tx.run("insert into public.notices (id, title, kind) values "
                       "('n-all-b', 'للجميع', 'general')")
                    .ok);
    tx.become(w.branchA1);
    // A branch only receives notices; it may not send even one without an address.
    EXPECT_EQ(tx.run("insert into public.notices (id, title) values ('n-x', 'x')").state, "42501");

    auto ids = [&](const Who &who) {
        tx.become(who);
        std::set<std::string> s;
        // The loop may run straight over the result of the call: rows is a data member, so the
        // temporary result lives until the loop ends.
        for (const auto &row : tx.run("select id from public.notices").rows)
            s.insert(row[0].as<std::string>());
        return s;
    };
    // A1 gets its own notice and the general one, A2 only the general one. B1 sees nothing from
    // the first governorate, and a meter reader gets no notices at all.
    EXPECT_EQ(ids(w.branchA1), (std::set<std::string>{"n-a1", "n-all-m"}));
    EXPECT_EQ(ids(w.branchA2), (std::set<std::string>{"n-all-m"}));
    EXPECT_EQ(ids(w.branchB1), (std::set<std::string>{"n-all-b"}));
    EXPECT_EQ(ids(w.readerA1), (std::set<std::string>{}));
    EXPECT_EQ(ids(w.adminB), (std::set<std::string>{"n-all-b"}));
    // The three are n-a1, n-all-m and n-all-b; the refused attempts left nothing behind.
    EXPECT_EQ(ids(w.director).size(), 3u);

    tx.becomeSuperuser();
    // The title was sent with a space on either side and is stored without them. The governorate
    // was not sent at all and is filled in from the sender.
    Outcome stored = tx.run("select title, governorate from public.notices where id = 'n-a1'");
    EXPECT_EQ(stored.text(0, 0), "تبليغ");
    EXPECT_EQ(stored.text(0, 1), kGovM);

    // read marks: the branch marks what it can see, for itself
    tx.become(w.branchA1);
    // The mark claims branch B1 but must be returned as A1. A conflict would return no row, so the
    // returned text also proves that the mark is new.
    Outcome read = tx.run("insert into public.notice_reads (notice_id, "
                          "branch_id) values ('n-a1', $1) "
                          "on conflict do nothing returning branch_id",
                          w.branchIdB1);
    ASSERT_TRUE(read.ok) << read.message;
    EXPECT_EQ(read.text(), w.branchIdA1);
    // A1 cannot see this notice, so it cannot mark it as read, although the branch it gives is its
    // own.
    EXPECT_EQ(tx.run("insert into public.notice_reads (notice_id, branch_id) "
                     "values ('n-all-b', $1)",
                     w.branchIdA1)
                  .state,
              "42501");
    tx.become(w.adminM);
    // The admin of the governorate sees the mark of its branch; the other admin does not.
    EXPECT_EQ(tx.run("select count(*) from public.notice_reads").number(), 1);
    tx.become(w.adminB);
    EXPECT_EQ(tx.run("select count(*) from public.notice_reads").number(), 0);

    // withdrawing: the sender's governorate only
    tx.become(w.adminB);
    // A foreign notice is out of reach and gives 0 rows, with no error.
    EXPECT_EQ(tx.run("update public.notices set deleted = true where id = 'n-a1'").affected, 0);
    tx.become(w.adminM);
    EXPECT_EQ(tx.run("update public.notices set deleted = true where id = 'n-a1'").affected, 1);
    // Withdrawing is the one change tried here that goes through. Another title is refused even to
    // the sender, so a notice already read keeps its wording.
    EXPECT_EQ(tx.run("update public.notices set title = 'x' where id = 'n-all-m'").state, "42501");
}

// An administrator without a governorate oversees every branch: its notice
// to all reaches the branches of every governorate, and it still sees it.
TEST(Access, ANoticeToAllFromAnAdministratorWithoutGovernorateReachesEveryBranch)
{
    const World &w = world();
    Tx tx;
    // The governorate is cleared before the notice is sent, because the notice takes it from the
    // sender's account at that moment.
    tx.becomeSuperuser();
    tx.run("update public.accounts set governorate = '' where id = $1::uuid", w.adminM.id);
    tx.become(w.adminM);
    ASSERT_TRUE(tx.run("insert into public.notices (id, title, kind) values ('n-every', 'للجميع', 'general')").ok);
    // The sender is in the list too: an empty governorate must not hide its own notice from it.
    for (const Who *who : {&w.branchA1, &w.branchA2, &w.branchB1, &w.adminM}) {
        tx.become(*who);
        EXPECT_EQ(tx.run("select count(*) from public.notices where id = 'n-every'").number(), 1) << who->name;
    }
    // Another governorate's administrator does not see it as its own.
    tx.become(w.adminB);
    EXPECT_EQ(tx.run("select count(*) from public.notices where id = 'n-every'").number(), 0);
}

TEST(Access, HolidaysBelongToTheCallersGovernorate)
{
    const World &w = world();
    Tx tx;
    tx.become(w.adminM);
    // No governorate is sent; it comes from the caller, and the note is stored without its outer
    // spaces.
    Outcome ins = tx.run("insert into public.holidays (date_from, days, note) "
                         "values ('2026-03-20', 3, '  عيد  ') "
                         "returning governorate, note");
    ASSERT_TRUE(ins.ok) << ins.message;
    EXPECT_EQ(ins.text(0, 0), kGovM);
    EXPECT_EQ(ins.text(0, 1), "عيد");
    // The admin has the right to insert, so this is a different refusal: 23514 is a failed check
    // constraint on the value. The 3 days above pass and 61 do not.
    EXPECT_EQ(tx.run("insert into public.holidays (date_from, days) values "
                     "('2026-03-20', 61)")
                  .state,
              "23514");
    tx.become(w.branchA1);
    EXPECT_EQ(tx.run("insert into public.holidays (date_from, days) values "
                     "('2026-03-20', 1)")
                  .state,
              "42501");
    // The branch sees no row here, although the holiday was entered for its own governorate.
    EXPECT_EQ(tx.run("select count(*) from public.holidays").number(), 0);
    tx.become(w.director);
    // The director sees every branch elsewhere in these tests but may not enter holidays.
    EXPECT_EQ(tx.run("insert into public.holidays (date_from, days) values "
                     "('2026-03-20', 1)")
                  .state,
              "42501");
    tx.become(w.adminB);
    EXPECT_EQ(tx.run("select count(*) from public.holidays").number(), 0);
    // The update has no condition, so the rows it touches are exactly those within the caller's
    // reach: 0 for the other governorate and 1 for the one that entered it.
    EXPECT_EQ(tx.run("update public.holidays set deleted = true").affected, 0);
    tx.become(w.adminM);
    EXPECT_EQ(tx.run("update public.holidays set deleted = true").affected, 1);
}

// A code is made through the accounts entry and then looked for from every side: the public
// listing, the private table, the decrypting function and the stored bytes.
TEST(Access, KeptCodesAreForTheProgramAdministratorAlone)
{
    const World &w = world();
    Tx tx;
    // The raw string ends with the opening quote of the id, and the last piece closes both the
    // quote and the object.
    Outcome reset = tx.entry(w.sysadmin.id, R"({"action":"reset_code","account_id":")" + w.readerA1.id + "\"}");
    ASSERT_TRUE(reset.ok) << reset.message;
    tx.becomeSuperuser();
    // The database takes the reply apart, so the test needs no JSON reader of its own; the code
    // lies under body.
    const std::string code = tx.run("select ($1::jsonb -> 'body' ->> 'code')", reset.text()).text();
    ASSERT_EQ(code.size(), 8u);

    tx.become(w.sysadmin);
    Outcome kept = tx.run("select code from public.account_codes where account_id = $1::uuid", w.readerA1.id);
    ASSERT_TRUE(kept.ok) << kept.message;
    // The listing gives the code in readable form, equal to the one in the reply.
    EXPECT_EQ(kept.text(), code);

    // Two barriers for the signed-in roles: the public listing answers with no rows, while the
    // private table and the function behind it are refused by missing rights.
    for (const Who &who : {w.branchA1, w.readerA1, w.adminM, w.director, w.disabledA1}) {
        tx.become(who);
        Outcome none = tx.run("select count(*) from public.account_codes");
        EXPECT_EQ(none.number(), 0) << who.name;
        EXPECT_EQ(tx.run("select count(*) from private.account_codes").state, "42501") << who.name;
        EXPECT_EQ(tx.run("select private.decrypt_code(code_enc) from "
                         "private.account_codes")
                      .state,
                  "42501")
            << who.name;
    }
    tx.become(w.anon);
    EXPECT_EQ(tx.run("select count(*) from public.account_codes").state, "42501");

    // at rest the code is ciphertext; without the configured key nothing decrypts
    tx.becomeSuperuser();
    Outcome raw = tx.run("select position(convert_to($1, 'UTF8') in code_enc) "
                         "from private.account_codes "
                         "where account_id = $2::uuid",
                         code, w.readerA1.id);
    // position gives 0 when the code's bytes do not occur in the stored value.
    EXPECT_EQ(raw.number(), 0);
    // without the configured key, or with another one, no code is listed
    for (const std::string key : {"", "another-key"}) {
        // Setting the key takes the superuser and reading takes the administrator, so each round
        // switches twice. The last argument of set_config limits the key to this transaction.
        tx.becomeSuperuser();
        tx.run("select set_config('app.codes_key', $1, true)", key);
        tx.become(w.sysadmin);
        // With a key that does not fit, the listing leaves the codes out and raises no error, so
        // its readers have to allow for an empty result.
        EXPECT_EQ(tx.run("select count(*) from public.account_codes").number(), 0) << key;
    }
}

TEST(Access, AnonymousCallersMayOnlyAskWhetherAnAdminExists)
{
    const World &w = world();
    Tx tx;
    tx.become(w.anon);
    // The answer is true because the world already holds an administrator.
    Outcome has = tx.run("select public.has_admin()");
    ASSERT_TRUE(has.ok) << has.message;
    EXPECT_EQ(has.text(), "t");
    for (const std::string call : {"select public.has_director()", "select public.pending_days()",
                                   "select public.bill_taken('123456789012')", "select public.escalate_warnings()"})
        EXPECT_EQ(tx.run(call).state, "42501") << call;
    // Not even the system administrator may call the accounts function directly; the last check of
    // this file leaves it to the service role.
    for (const Who &who : {w.anon, w.sysadmin}) {
        tx.become(who);
        EXPECT_EQ(tx.run("select private.accounts_entry(null, "
                         "'{\"action\":\"bootstrap\"}')")
                      .state,
                  "42501")
            << who.name;
    }
}

TEST(Access, EveryTableIsGuardedAndOnlyHasAdminIsOpenToAnonymousCallers)
{
    // Called only for its effect, so that the schema exists before the catalogues are read.
    world();
    Tx tx;
    // The checks below read the system catalogues as superuser. Each one joins the offending names
    // into a single text, so a failure names the table or function at fault. Where nothing should
    // be found, coalesce turns the null of an empty string_agg into the expected empty text.
    tx.becomeSuperuser();
    // tables of both schemas without row-level security
    EXPECT_EQ(tx.run("select coalesce(string_agg(n.nspname || '.' || c.relname, ','), '') from pg_class c "
                     "join pg_namespace n on n.oid = c.relnamespace "
                     "where n.nspname in ('public', 'private') and c.relkind = 'r' and not c.relrowsecurity")
                  .text(),
              "");
    // policies for anyone but signed-in callers
    EXPECT_EQ(tx.run("select coalesce(string_agg(tablename || '.' || policyname, ','), '') from pg_policies "
                     "where schemaname in ('public', 'private') and roles <> '{authenticated}'")
                  .text(),
              "");
    // what the anonymous role may touch at all
    EXPECT_EQ(tx.run("select coalesce(string_agg(c.relname, ','), '') from pg_class c join pg_namespace n on "
                     "n.oid = c.relnamespace where n.nspname in ('public', 'private') and c.relkind in ('r', 'v') "
                     "and (has_table_privilege('anon', c.oid, 'select') or has_table_privilege('anon', c.oid, "
                     "'insert') or has_table_privilege('anon', c.oid, 'update') or has_table_privilege('anon', c.oid, "
                     "'delete'))")
                  .text(),
              "");
    // PostgreSQL lets everyone run a new function unless that right is revoked, so a function
    // added without the revoke appears in this list.
    EXPECT_EQ(tx.run("select string_agg(p.proname, ',' order by p.proname) from pg_proc p join pg_namespace n on "
                     "n.oid = p.pronamespace where n.nspname in ('public', 'private') "
                     "and has_function_privilege('anon', p.oid, 'execute')")
                  .text(),
              "has_admin");
    // signed-in callers never delete, and run no private function but the policies' helpers
    EXPECT_EQ(tx.run("select coalesce(string_agg(c.relname, ','), '') from pg_class c join pg_namespace n on "
                     "n.oid = c.relnamespace where n.nspname in ('public', 'private') and c.relkind in ('r', 'v') "
                     "and (has_table_privilege('authenticated', c.oid, 'delete') or "
                     "has_table_privilege('authenticated', c.oid, 'truncate'))")
                  .text(),
              "");
    // Policies run their helper functions with the rights of the caller, so these must stay open
    // to signed-in callers. A new helper has to be added to the expected list in alphabetical
    // order.
    EXPECT_EQ(tx.run("select string_agg(p.proname, ',' order by p.proname) from pg_proc p join pg_namespace n on "
                     "n.oid = p.pronamespace where n.nspname = 'private' "
                     "and has_function_privilege('authenticated', p.oid, 'execute')")
                  .text(),
              "branch_of_caller,gov_of_caller,manages_branch,reader_of_caller,reveal_code,role_of_caller,"
              "session_ended,visible_branches");
    // Asks for each of the three roles by name whether it may run the accounts function; only the
    // service role may remain.
    EXPECT_EQ(tx.run("select string_agg(r, ',' order by r) from unnest(array['anon', 'authenticated', "
                     "'service_role']) r where has_function_privilege(r, 'private.accounts_entry(uuid, jsonb)', "
                     "'execute')")
                  .text(),
              "service_role");
}
