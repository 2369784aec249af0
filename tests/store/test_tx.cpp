#include "store_fixture.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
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

// The log written out with zeros past its last frame must read back as the
// log it was: a copy of the files taken with the store open (what a power cut
// leaves) holds every committed row and passes SQLite's own check, before and
// after more commits, and the store reopens with every row.
TEST_F(Transactions, WrittenOutLogKeepsEveryCommittedRow)
{
    const QString sheet = repo().upsert(
        QStringLiteral("sheets"), {},
        {{QStringLiteral("channel"), QStringLiteral("cash")}, {QStringLiteral("date"), QStringLiteral("2026-03-05")}});
    const auto addRows = [&](int n) {
        for (int i = 0; i < n; ++i)
            repo().upsert(QStringLiteral("reader_rows"), {},
                          {{QStringLiteral("sheet_id"), sheet}, {QStringLiteral("reader_name"), QStringLiteral("علي")},
                           {QStringLiteral("home_amount"), 1000 + i}});
    };
    addRows(3);
    const QString log = repo().dbPath() + QStringLiteral("-wal");
    const qint64 grownTo = QFileInfo(log).size();
    ASSERT_TRUE(repo().writeOutLog());
    const qint64 page = count(QStringLiteral("PRAGMA page_size"));
    EXPECT_GE(QFileInfo(log).size(), 32 + 1000 * (24 + page));
    EXPECT_GT(QFileInfo(log).size(), grownTo);
    EXPECT_FALSE(repo().writeOutLog()) << "written out twice";

    // What a power cut leaves: the database and its log as they stand.
    const auto afterACut = [&](const QString &name) {
        const QString dir = path(name);
        QDir().mkpath(dir);
        const QString copy = QDir(dir).filePath(QStringLiteral("varnod.db"));
        EXPECT_TRUE(QFile::copy(repo().dbPath(), copy));
        EXPECT_TRUE(QFile::copy(log, copy + QStringLiteral("-wal")));
        SQLite::Database db(copy.toStdString(), SQLite::OPEN_READWRITE);
        EXPECT_EQ(db.execAndGet("PRAGMA integrity_check").getString(), "ok") << name.toStdString();
        return std::pair<qint64, qint64>(db.execAndGet("SELECT COUNT(*) FROM reader_rows").getInt64(),
                                         db.execAndGet("SELECT COALESCE(SUM(home_amount), 0) FROM reader_rows").getInt64());
    };
    EXPECT_EQ(afterACut(QStringLiteral("cut-1")), (std::pair<qint64, qint64>(3, 3003)));
    addRows(40);
    qint64 sum = 0;
    for (int i = 0; i < 3; ++i)
        sum += 1000 + i;
    for (int i = 0; i < 40; ++i)
        sum += 1000 + i;
    EXPECT_EQ(afterACut(QStringLiteral("cut-2")), (std::pair<qint64, qint64>(43, sum)));

    openRepo();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM reader_rows")), 43);
    EXPECT_EQ(count(QStringLiteral("SELECT SUM(home_amount) FROM reader_rows")), sum);
}
