// Edits sent out of order: a device pushes its unsent edits before it pulls,
// so an edit made offline earlier can reach the server after a newer one. The
// stored row must keep the newer edit, and keep its version too: devices that
// pulled it must still find their edits made on it applied. Withdrawals
// always apply.

#include "sql_world.h"

#include <gtest/gtest.h>

#include <optional>

using namespace sqlworld;

namespace {

struct Stored
{
    std::string createdAt, updatedAt, serverAt;
    bool deleted = false;
};

// Table names come from the fixed list of synchronised tables only.
Stored stored(Tx &tx, const std::string &table, const std::string &id)
{
    Outcome o = tx.run("select created_at, updated_at, server_at::text, deleted from public." + table +
                       " where id = $1", id);
    EXPECT_TRUE(o.ok) << o.message;
    EXPECT_EQ(o.rows.size(), 1u);
    if (!o.ok || o.rows.size() != 1)
        return {};
    return {o.text(0, 0), o.text(0, 1), o.text(0, 2), o.rows[0][3].as<bool>()};
}

} // namespace

TEST(NewerWins, UpdatesOfEverySynchronisedTableKeepTheNewerEditAndApplyWithdrawals)
{
    struct Case
    {
        const char *name;
        const char *updatedAt; // stamp sent; the stored one is "u"
        bool withdraw;         // deleted = true sent along
        bool applied;          // the sent created_at replaces the stored one
        const char *updatedAfter;
        bool deletedAfter;
        bool moved; // server_at moves on
    };
    const Case cases[] = {
        {"older edit", "t", false, false, "u", false, false},
        {"newer edit", "w", false, true, "w", false, true},
        {"equal stamp", "u", false, true, "u", false, true},
        {"older withdrawal", "t", true, false, "u", true, true},
        {"newer withdrawal", "w", true, true, "w", true, true},
    };
    const World &w = world();
    for (const std::string &table : syncTables()) {
        for (const Case &c : cases) {
            SCOPED_TRACE(table + ": " + c.name);
            Tx tx;
            tx.becomeSuperuser();
            const std::string id = table + "-newer-wins";
            ASSERT_TRUE(insertRow(tx, table, id, w.branchIdA1, w.readerIdA1).ok);
            const Stored before = stored(tx, table, id);
            ASSERT_EQ(before.updatedAt, "u");
            Outcome up = tx.run("update public." + table +
                                    " set created_at = 'sent', updated_at = $2, deleted = deleted or $3 where id = $1",
                                id, std::string(c.updatedAt), c.withdraw);
            ASSERT_TRUE(up.ok) << up.message;
            EXPECT_EQ(up.affected, 1);
            const Stored after = stored(tx, table, id);
            EXPECT_EQ(after.createdAt, c.applied ? "sent" : "c");
            EXPECT_EQ(after.updatedAt, c.updatedAfter);
            EXPECT_EQ(after.deleted, c.deletedAfter);
            Outcome later = tx.run("select $1::timestamptz > $2::timestamptz", after.serverAt, before.serverAt);
            ASSERT_TRUE(later.ok) << later.message;
            EXPECT_EQ(later.text(), c.moved ? "t" : "f") << "server_at moves only with what is stored";
        }
    }
}

TEST(NewerWins, AnOlderUpsertDoesNotBringBackAWithdrawnRow)
{
    const World &w = world();
    Tx tx;
    tx.becomeSuperuser();
    ASSERT_TRUE(insertRow(tx, "costs", "costs-withdrawn", w.branchIdA1).ok);
    ASSERT_TRUE(tx.run("update public.costs set deleted = true, updated_at = 'v' where id = 'costs-withdrawn'").ok);
    tx.become(w.branchA1);
    Outcome up = tx.run("insert into public.costs (id, date, type, created_at, updated_at, branch_id) "
                        "values ('costs-withdrawn', '2026-03-02', 2, 'c', 'u', $1) on conflict (id) do update set "
                        "date = excluded.date, type = excluded.type, updated_at = excluded.updated_at",
                        w.branchIdA1);
    ASSERT_TRUE(up.ok) << up.message;
    tx.becomeSuperuser();
    Outcome row = tx.run("select date, deleted::text, updated_at from public.costs where id = 'costs-withdrawn'");
    ASSERT_TRUE(row.ok) << row.message;
    EXPECT_EQ(row.text(0, 0), "2026-03-01");
    EXPECT_EQ(row.text(0, 1), "true");
    EXPECT_EQ(row.text(0, 2), "v");
}

TEST(NewerWins, BranchUpsertsCompareIsoStampsAsTheDevicesDo)
{
    struct Case
    {
        const char *name;
        const char *sentStamp;
        const char *statusAfter;
    };
    // stored: status 'closed' at 10:00:00.500
    const Case cases[] = {
        {"a second earlier", "2026-03-05T09:59:59.999Z", "closed"},
        {"a millisecond later", "2026-03-05T10:00:00.501Z", "open"},
        {"the same instant", "2026-03-05T10:00:00.500Z", "open"},
        {"a day later", "2026-03-06T00:00:00.000Z", "open"},
    };
    const World &w = world();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Tx tx;
        tx.become(w.branchA1);
        const std::string upsert =
            "insert into public.sheets (id, channel, date, status, created_at, updated_at, branch_id) "
            "values ('sheet-iso', 'cash', '2026-03-05', $1, '2026-03-05T08:00:00.000Z', $2, $3) "
            "on conflict (id) do update set status = excluded.status, updated_at = excluded.updated_at, "
            "branch_id = excluded.branch_id returning status, server_at::text";
        Outcome first = tx.run(upsert, std::string("closed"), std::string("2026-03-05T10:00:00.500Z"), w.branchIdA1);
        ASSERT_TRUE(first.ok) << first.message;
        Outcome second = tx.run(upsert, std::string("open"), std::string(c.sentStamp), w.branchIdA1);
        ASSERT_TRUE(second.ok) << second.message;
        EXPECT_EQ(second.text(0, 0), c.statusAfter);
        // The version moves with what is stored, and only then.
        const bool kept = std::string(c.statusAfter) == "closed";
        Outcome later = tx.run("select $1::timestamptz > $2::timestamptz", second.text(0, 1), first.text(0, 1));
        ASSERT_TRUE(later.ok);
        EXPECT_EQ(later.text(), kept ? "f" : "t");
    }
}

// An edit names the version it was made on (base_at, the server_at it was
// pulled at). Made on the stored version it applies whatever its stamp says,
// so a device whose clock runs ahead no longer wins against later edits; a
// stale or missing base falls back to the newer stamp. base_at is never kept.
TEST(NewerWins, AnEditMadeOnTheStoredVersionAppliesWhateverTheClocks)
{
    struct Case
    {
        const char *name;
        bool onStored;   // base_at = the stored server_at, else a stale one
        const char *updatedAt;
        bool withdraw;
        bool applied;
        bool deletedAfter;
    };
    const Case cases[] = {
        {"on the stored version, older stamp", true, "t", false, true, false},
        {"on the stored version, newer stamp", true, "w", false, true, false},
        {"on a stale version, older stamp", false, "t", false, false, false},
        {"on a stale version, newer stamp", false, "w", false, true, false},
        {"withdrawal on a stale version, older stamp", false, "t", true, false, true},
    };
    const World &w = world();
    for (const std::string &table : syncTables()) {
        for (const Case &c : cases) {
            SCOPED_TRACE(table + ": " + c.name);
            Tx tx;
            tx.becomeSuperuser();
            const std::string id = table + "-on-version";
            ASSERT_TRUE(insertRow(tx, table, id, w.branchIdA1, w.readerIdA1).ok);
            const Stored before = stored(tx, table, id);
            Outcome stale = tx.run("select ($1::timestamptz - interval '1 second')::text", before.serverAt);
            ASSERT_TRUE(stale.ok) << stale.message;
            const std::string base = c.onStored ? before.serverAt : stale.text();
            Outcome up = tx.run("update public." + table +
                                    " set created_at = 'sent', updated_at = $2, deleted = deleted or $3, "
                                    "base_at = $4::timestamptz where id = $1",
                                id, std::string(c.updatedAt), c.withdraw, base);
            ASSERT_TRUE(up.ok) << up.message;
            const Stored after = stored(tx, table, id);
            EXPECT_EQ(after.createdAt, c.applied ? "sent" : "c");
            EXPECT_EQ(after.updatedAt, c.applied ? c.updatedAt : "u");
            EXPECT_EQ(after.deleted, c.deletedAfter);
            Outcome kept = tx.run("select base_at is null from public." + table + " where id = $1", id);
            ASSERT_TRUE(kept.ok) << kept.message;
            EXPECT_EQ(kept.text(), "t");
        }
    }
}

// The same through the upsert the devices send: the base travels in the
// proposed row, past the insert's stamp trigger, into the update.
TEST(NewerWins, AnUpsertMadeOnThePulledVersionLandsFromAClockBehind)
{
    const World &w = world();
    Tx tx;
    tx.become(w.branchA1);
    const std::string upsert =
        "insert into public.sheets (id, channel, date, status, created_at, updated_at, branch_id, base_at) "
        "values ('sheet-behind', 'cash', '2026-03-05', $1, '2026-03-05T08:00:00.000', $2, $3, $4::timestamptz) "
        "on conflict (id) do update set status = excluded.status, updated_at = excluded.updated_at, "
        "branch_id = excluded.branch_id, base_at = excluded.base_at returning status, server_at::text";
    // Stored by a device three hours ahead.
    Outcome first = tx.run(upsert, std::string("open"), std::string("2026-03-05T13:00:00.000"), w.branchIdA1,
                           std::optional<std::string>());
    ASSERT_TRUE(first.ok) << first.message;
    // Edited on a device that pulled that version, its clock at 10:00.
    Outcome onIt = tx.run(upsert, std::string("ready"), std::string("2026-03-05T10:00:00.000"), w.branchIdA1,
                          std::optional<std::string>(first.text(0, 1)));
    ASSERT_TRUE(onIt.ok) << onIt.message;
    EXPECT_EQ(onIt.text(0, 0), "ready");
    // Sent again on the version it replaced: a true conflict, the stamps decide.
    Outcome stale = tx.run(upsert, std::string("open"), std::string("2026-03-05T09:00:00.000"), w.branchIdA1,
                           std::optional<std::string>(first.text(0, 1)));
    ASSERT_TRUE(stale.ok) << stale.message;
    EXPECT_EQ(stale.text(0, 0), "ready");
}

// Three devices of one branch, as the version rule must take them: Y edits
// offline on the first version, W edits later and lands, X pulls W's version
// and edits it with its clock three hours behind. Y's edit then loses (older
// stamp, stale base) and must leave the version alone; X's edit, made on the
// version the server still holds, lands. The same for a pass sent twice: the
// second changes nothing and keeps the version another device built on.
TEST(NewerWins, ARefusedWriteBetweenTwoEditsLeavesTheVersionAlone)
{
    const World &w = world();
    Tx tx;
    tx.become(w.branchA1);
    const std::string upsert =
        "insert into public.sheets (id, channel, date, status, created_at, updated_at, branch_id, base_at) "
        "values ('sheet-three', 'cash', '2026-03-05', $1, '2026-03-05T08:00:00.000', $2, $3, $4::timestamptz) "
        "on conflict (id) do update set status = excluded.status, updated_at = excluded.updated_at, "
        "branch_id = excluded.branch_id, base_at = excluded.base_at returning status, updated_at, server_at::text";
    using Base = std::optional<std::string>;
    Outcome v0 = tx.run(upsert, std::string("open"), std::string("2026-03-05T08:00:00.000"), w.branchIdA1, Base());
    ASSERT_TRUE(v0.ok) << v0.message;
    // W, on v0, at 10:00.
    Outcome v1 = tx.run(upsert, std::string("ready"), std::string("2026-03-05T10:00:00.000"), w.branchIdA1,
                        Base(v0.text(0, 2)));
    ASSERT_TRUE(v1.ok) << v1.message;
    ASSERT_EQ(v1.text(0, 0), "ready");
    // Y, on v0, at 09:00: refused, answered with the stored row at its version.
    Outcome y = tx.run(upsert, std::string("closed"), std::string("2026-03-05T09:00:00.000"), w.branchIdA1,
                       Base(v0.text(0, 2)));
    ASSERT_TRUE(y.ok) << y.message;
    EXPECT_EQ(y.text(0, 0), "ready");
    EXPECT_EQ(y.text(0, 1), "2026-03-05T10:00:00.000");
    EXPECT_EQ(y.text(0, 2), v1.text(0, 2)) << "a refused write keeps the version";
    // X, on v1, its clock at 07:30: lands.
    Outcome x = tx.run(upsert, std::string("open"), std::string("2026-03-05T07:30:00.000"), w.branchIdA1,
                       Base(v1.text(0, 2)));
    ASSERT_TRUE(x.ok) << x.message;
    EXPECT_EQ(x.text(0, 0), "open") << "X's edit on the version it pulled lands";
    EXPECT_NE(x.text(0, 2), v1.text(0, 2));

    // X's pass again, as after a kill before the answer came: the same stamp
    // and base. Nothing changes, and the version stays.
    Outcome again = tx.run(upsert, std::string("open"), std::string("2026-03-05T07:30:00.000"), w.branchIdA1,
                           Base(v1.text(0, 2)));
    ASSERT_TRUE(again.ok) << again.message;
    EXPECT_EQ(again.text(0, 0), "open");
    EXPECT_EQ(again.text(0, 2), x.text(0, 2)) << "a pass sent twice keeps the version";
    // W pulled X's version and edits it with its clock still at 07:00.
    Outcome w2 = tx.run(upsert, std::string("ready"), std::string("2026-03-05T07:00:00.000"), w.branchIdA1,
                        Base(x.text(0, 2)));
    ASSERT_TRUE(w2.ok) << w2.message;
    EXPECT_EQ(w2.text(0, 0), "ready") << "an edit on the version a resent pass left lands";
}
