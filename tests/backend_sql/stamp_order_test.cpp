// Stamps of concurrent writers of one synchronised table: a pull that pages
// with server_at > last is only safe if a writer that commits later also
// stamps later, so a second writer must wait for the first to commit and
// then stamp above every row the first wrote, in any of its statements.

#include "sql_world.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace sqlworld;

namespace {

void removeOrderRows()
{
    Tx tx;
    tx.becomeSuperuser();
    tx.run("delete from public.sheets where id like 'order-%'");
    // back to the highest stamp left, so later tests stamp from the clock again
    tx.run("update private.sync_clock set last = coalesce((select max(server_at) from public.sheets), "
           "'-infinity') where table_name = 'sheets'");
    tx.commit();
}

struct Cleanup
{
    ~Cleanup() { removeOrderRows(); }
};

Outcome addSheets(Tx &tx, const std::string &prefix, int count)
{
    return tx.run("insert into public.sheets (id, channel, date, created_at, updated_at) "
                  "select $1 || g, 'cash', '2026-03-05', 'c', 'u' from generate_series(1, $2::int) g",
                  prefix, count);
}

// Whether another backend is waiting on a lock in the middle of a sheets insert.
bool insertWaitsOnLock()
{
    for (int i = 0; i < 400; ++i) {
        Tx probe;
        probe.becomeSuperuser();
        Outcome o = probe.run("select count(*) from pg_stat_activity where wait_event_type = 'Lock' "
                              "and strpos(query, 'insert into public.sheets') > 0 and pid <> pg_backend_pid()");
        if (o.ok && o.number() > 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
}

} // namespace

TEST(StampOrder, ALaterCommitStampsAboveEveryRowOfTheEarlierOne)
{
    struct Case
    {
        const char *name;
        bool refusedFirst;     // the first writer's first stamped row is in a statement that fails
        bool clockSteppedBack; // the last stamp handed out lies ahead of the clock
    };
    const Case cases[] = {
        {"plain", false, false},
        {"after a refused statement", true, false},
        {"clock behind the last stamp", false, true},
        {"both", true, true},
    };
    const World &w = world();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        removeOrderRows();
        Cleanup cleanup;
        {
            Tx setup;
            setup.becomeSuperuser();
            ASSERT_TRUE(addSheets(setup, "order-old-", 1).ok);
            if (c.clockSteppedBack) {
                ASSERT_TRUE(setup.run("update private.sync_clock set last = clock_timestamp() + interval '10 minutes' "
                                      "where table_name = 'sheets'")
                                .ok);
            }
            setup.commit();
        }

        Tx first;
        first.become(w.branchA1);
        if (c.refusedFirst) {
            // stamped by the trigger, then refused: its savepoint is rolled back
            EXPECT_EQ(addSheets(first, "order-old-", 1).state, "23505");
        }
        ASSERT_TRUE(addSheets(first, "order-first-", 50).ok);

        std::atomic<bool> secondDone{false};
        std::string secondError;
        std::thread second([&] {
            Tx tx;
            tx.become(w.branchA2);
            Outcome out = addSheets(tx, "order-second-", 50);
            if (!out.ok)
                secondError = out.message;
            tx.commit();
            secondDone = true;
        });
        // The second writer queues behind the first, which then writes again
        // in another statement before it commits.
        const bool queued = insertWaitsOnLock();
        EXPECT_TRUE(queued) << "the second writer stamped without waiting for the first";
        EXPECT_FALSE(secondDone);
        ASSERT_TRUE(addSheets(first, "order-later-", 50).ok);
        first.commit();
        second.join();
        EXPECT_EQ(secondError, "");

        Tx check;
        check.becomeSuperuser();
        Outcome order = check.run("select min(server_at) filter (where id like 'order-second-%') > "
                                  "max(server_at) filter (where id like 'order-first-%' or id like 'order-later-%'), "
                                  "count(distinct server_at), count(*) from public.sheets where id like 'order-%'");
        ASSERT_TRUE(order.ok) << order.message;
        EXPECT_EQ(order.text(0, 0), "t");
        EXPECT_EQ(order.number(0, 1), 151);
        EXPECT_EQ(order.number(0, 2), 151);
    }
}
