#include "store_fixture.h"

#include <SQLiteCpp/SQLiteCpp.h>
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

// The listeners of one notification read together in one read transaction.
// A write made by a listener must still be stored when it returns (seen by
// another connection at once, not held until the notification ends), and
// nothing may stay open after the notification: the log checkpoints to
// nothing, and another connection's write is read by the next notification.
TEST_F(Transactions, ListenersOfANotificationReadTogetherAndWriteThrough)
{
    const QString sheet = repo().upsert(
        QStringLiteral("sheets"), {},
        {{QStringLiteral("channel"), QStringLiteral("cash")}, {QStringLiteral("date"), QStringLiteral("2026-03-05")}});
    SQLite::Database other(repo().dbPath().toStdString(), SQLite::OPEN_READWRITE);
    other.setBusyTimeout(2000);
    const auto seenByOther = [&] { return other.execAndGet("SELECT COUNT(*) FROM reader_rows").getInt64(); };
    const auto seenHere = [&] { return count(QStringLiteral("SELECT COUNT(*) FROM reader_rows")); };
    const auto row = [&](const QString &name) {
        return QVariantMap{{QStringLiteral("sheet_id"), sheet}, {QStringLiteral("reader_name"), name}};
    };
    const struct
    {
        const char *name;
        std::function<void()> write;
        int adds; // reader rows
    } writes[] = {
        {"a row written on its own",
         [&] { repo().upsert(QStringLiteral("reader_rows"), {}, row(QStringLiteral("علي"))); }, 1},
        {"a write in a transaction",
         [&] {
             Repo::Tx tx(repo());
             repo().upsert(QStringLiteral("reader_rows"), {}, row(QStringLiteral("حسن")));
             tx.commit();
         },
         1},
        {"a raw statement",
         [&] {
             repo().exec(QStringLiteral("INSERT INTO reader_rows (id, sheet_id, reader_name, created_at, updated_at) "
                                        "VALUES ('raw-1', ?, 'زيد', '2026-03-05', '2026-03-05')"),
                         {sheet});
         },
         1},
        {"a public save, which notifies again",
         [&] { repo().saveSettings({{QStringLiteral("theme"), QStringLiteral("dark")}}); }, 0},
    };
    qint64 rows = seenByOther();
    int others = 0;
    for (const auto &w : writes) {
        bool ran = false;
        qint64 before = -1, after = -1, ownRead = -1;
        const QMetaObject::Connection listening = QObject::connect(&repo(), &Repo::changed, &repo(), [&] {
            if (ran)
                return;
            ran = true;
            before = seenHere();
            w.write();
            after = seenByOther();
            ownRead = seenHere();
        });
        repo().notify();
        QObject::disconnect(listening);
        EXPECT_EQ(before, rows) << w.name;
        rows += w.adds;
        EXPECT_EQ(after, rows) << w.name << ": the listener's write was not stored when it returned";
        EXPECT_EQ(ownRead, rows) << w.name;

        EXPECT_EQ(other.execAndGet("PRAGMA wal_checkpoint(TRUNCATE)").getInt(), 0) << w.name << ": a read stayed open";
        other.exec("INSERT INTO reader_rows (id, sheet_id, reader_name, created_at, updated_at) VALUES ('other-"
                   + std::to_string(++others) + "', '" + sheet.toStdString() + "', 'x', '2026-03-05', '2026-03-05')");
        ++rows;
        qint64 next = -1;
        const QMetaObject::Connection reading =
            QObject::connect(&repo(), &Repo::changed, &repo(), [&] { next = seenHere(); });
        repo().notify();
        QObject::disconnect(reading);
        EXPECT_EQ(next, rows) << w.name << ": another connection's write was not seen";
    }
}
