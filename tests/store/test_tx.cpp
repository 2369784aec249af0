#include "store_fixture.h"

#include <gtest/gtest.h>

class Transactions : public StoreTest
{
};

// A COMMIT that fails (here a foreign key checked only at COMMIT) must undo
// the write, say so in Arabic, and leave the store able to write again.
TEST_F(Transactions, FailedCommitRollsBackAndTheStoreWritesOn)
{
    const QString sheet = repo().upsert(
        QStringLiteral("sheets"), {},
        {{QStringLiteral("channel"), QStringLiteral("cash")}, {QStringLiteral("date"), QStringLiteral("2026-03-05")}});
    const QString failure = message([&] {
        Repo::Tx tx(repo());
        repo().exec(QStringLiteral("PRAGMA defer_foreign_keys = ON"));
        repo().upsert(QStringLiteral("costs"), {},
                      {{QStringLiteral("date"), QStringLiteral("2026-03-05")},
                       {QStringLiteral("type"), 1},
                       {QStringLiteral("amount"), 700}});
        repo().upsert(QStringLiteral("reader_rows"), {},
                      {{QStringLiteral("sheet_id"), QStringLiteral("no-such-sheet")},
                       {QStringLiteral("reader_name"), QStringLiteral("علي")}});
        tx.commit();
    });
    EXPECT_FALSE(failure.isEmpty());
    EXPECT_TRUE(failure.contains(QStringLiteral("لم يُحفظ"))) << failure.toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM costs")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM reader_rows")), 0);

    // Both a plain write and a new transaction go through afterwards.
    EXPECT_EQ(message([&] { cost({{QStringLiteral("amount"), 300}}); }), QString());
    EXPECT_EQ(message([&] {
                  Repo::Tx tx(repo());
                  repo().upsert(
                      QStringLiteral("reader_rows"), {},
                      {{QStringLiteral("sheet_id"), sheet}, {QStringLiteral("reader_name"), QStringLiteral("علي")}});
                  tx.commit();
              }),
              QString());
    EXPECT_EQ(count(QStringLiteral("SELECT SUM(amount) FROM costs")), 300);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM reader_rows")), 1);
}
