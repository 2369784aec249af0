/*
 * Checks how Repo writes rows and what each write leaves behind: the stamps, the synced flag, the
 * tombstones and the refusals. Most tests write through upsert or remove and read back with plain
 * SQL, using exec to set up states those two would not produce, such as a row already synced. The
 * fixture's clock moves only when a test advances it, so stamps are compared as exact text.
 * Closing and reopening the store runs its start-up cleaning.
 */
#include "testsupport.h"

#include "data/store/repo.h"

#include <QSignalSpy>

using namespace testing_support;

namespace {

class Rows_ : public TempSupport
{
protected:
    void SetUp() override
    {
        TempSupport::SetUp();
        openRepo();
    }
    Repo &repo() { return Repo::instance(); }
    // The empty id makes upsert insert a new row and return its id. Later checks count on the seal
    // number being 12.
    QString addReader(const QString &name = QStringLiteral("علي"))
    {
        return repo().upsert(QStringLiteral("readers"), {},
                             {{QStringLiteral("name"), name}, {QStringLiteral("seal_no"), QStringLiteral("12")}});
    }
};

} // namespace

TEST_F(Rows_, InsertStampsAndUpdateKeepsCreation)
{
    QSignalSpy spy(&repo(), &Repo::changed);
    const QString id = addReader();
    // 32 hex digits and 4 hyphens make 36. The version digit opens the third group, at index 8 + 1
    // + 4 + 1 = 14.
    EXPECT_EQ(id.size(), 36);
    EXPECT_EQ(id.at(14), QLatin1Char('4')); // UUID version 4
    Row r = repo().queryOne(QStringLiteral("SELECT * FROM readers WHERE id = ?"), {id});
    EXPECT_EQ(r.value("created_at"), r.value("updated_at"));
    EXPECT_EQ(r.value("created_at").toString(), "2026-03-05T09:00:00.000");
    // Marks the row as synced, so the 0 expected after the update can only come from upsert.
    repo().exec(QStringLiteral("UPDATE readers SET synced = 1"));

    for (int i = 1; i <= 2; ++i) {
        clock->advance(1500); // 1.5 ms
        repo().upsert(QStringLiteral("readers"), id, {{QStringLiteral("name"), QStringLiteral("عمر")}});
        const Row u = repo().queryOne(QStringLiteral("SELECT * FROM readers WHERE id = ?"), {id});
        EXPECT_EQ(u.value("created_at"), r.value("created_at"));
        EXPECT_EQ(u.value("synced").toInt(), 0);
        // The fraction has three digits on a whole millisecond and six otherwise: 1500
        // microseconds give .001500, and 3000 give .003.
        EXPECT_EQ(u.value("updated_at").toString(), i == 1 ? "2026-03-05T09:00:00.001500" : "2026-03-05T09:00:00.003");
        repo().exec(QStringLiteral("UPDATE readers SET synced = 1"));
    }
    EXPECT_EQ(spy.count(), 0); // row writes leave notifying to the operations
}

// An id whose row is gone must not turn the update into an insert, which would bring a deleted row
// back; the count of 0 shows that it does not.
TEST_F(Rows_, EditingAVanishedRowIsRefused)
{
    const QString id = addReader();
    repo().remove(QStringLiteral("readers"), id);
    EXPECT_THROW(repo().upsert(QStringLiteral("readers"), id, {{QStringLiteral("name"), QStringLiteral("x")}}), RowGone);
    EXPECT_EQ(repo().sum(QStringLiteral("SELECT COUNT(*) FROM readers")), 0);
}

TEST_F(Rows_, NamesFromOutsideTheSchemaAreRefused)
{
    // settings and tombstones are real tables, so being in the database is not enough for a name
    // to pass.
    const QStringList bad = {QStringLiteral("settings"), QStringLiteral("tombstones"), QStringLiteral("sqlite_master"),
                             QStringLiteral("readers; DROP TABLE sheets"), QStringLiteral("")};
    for (const QString &t : bad) {
        SCOPED_TRACE(t.toStdString());
        EXPECT_THROW(repo().upsert(t, {}, {{QStringLiteral("name"), QStringLiteral("x")}}), RepoError);
        EXPECT_THROW(repo().remove(t, QStringLiteral("x")), RepoError);
    }
    EXPECT_THROW(repo().tableColumns(QStringLiteral("sheets)")), RepoError);
    // A column name becomes part of the SQL text and cannot be bound like a value, so it has to be
    // checked too.
    EXPECT_THROW(repo().upsert(QStringLiteral("readers"), {}, {{QStringLiteral("name = name; --"), 1}}), RepoError);
    EXPECT_TRUE(repo().hasTable(QStringLiteral("sheets")));
}

TEST_F(Rows_, DeletingTwiceKeepsOneFreshTombstone)
{
    const QString id = addReader();
    repo().remove(QStringLiteral("readers"), id);
    repo().exec(QStringLiteral("UPDATE tombstones SET synced = 1"));
    clock->advance(60'000'000);
    // The row is already gone, yet the tombstone is renewed: its time moves on by the 60 seconds
    // and synced falls back to 0, so the deletion counts as unsent again.
    repo().remove(QStringLiteral("readers"), id);
    const Rows t = repo().query(QStringLiteral("SELECT * FROM tombstones"));
    ASSERT_EQ(t.size(), 1);
    EXPECT_EQ(t.first().value("table_name").toString(), "readers");
    EXPECT_EQ(t.first().value("deleted_at").toString(), "2026-03-05T09:01:00.000");
    EXPECT_EQ(t.first().value("synced").toInt(), 0);
}

TEST_F(Rows_, DeletingASheetCascadesToItsRowsButNotItsCosts)
{
    const QString sheet = repo().upsert(QStringLiteral("sheets"), {},
                                        {{"channel", "cash"}, {"date", "2026-03-05"}, {"status", "open"}});
    repo().upsert(QStringLiteral("reader_rows"), {}, {{"sheet_id", sheet}, {"reader_name", "علي"}});
    repo().upsert(QStringLiteral("payments"), {},
                  {{"sheet_id", sheet}, {"account_no", "1"}, {"account_type", "home"}, {"amount", 5}});
    repo().upsert(QStringLiteral("costs"), {}, {{"sheet_id", sheet}, {"date", "2026-03-05"}, {"type", 1}});
    repo().remove(QStringLiteral("sheets"), sheet);
    EXPECT_EQ(repo().sum(QStringLiteral("SELECT COUNT(*) FROM reader_rows")), 0);
    EXPECT_EQ(repo().sum(QStringLiteral("SELECT COUNT(*) FROM payments")), 0);
    EXPECT_EQ(repo().sum(QStringLiteral("SELECT COUNT(*) FROM costs")), 1);
    EXPECT_EQ(repo().sum(QStringLiteral("SELECT COUNT(*) FROM tombstones")), 1); // children leave none
}

TEST_F(Rows_, StartUpRemovesOnlyEmptyOpenSheetsThatNeverLeftTheDevice)
{
    struct Case
    {
        const char *id;
        const char *status;
        int synced;
        // Sets updated_at to 'b' against a created_at of 'a'. An edit clears synced, so synced 0
        // alone cannot tell a sheet that was never sent from one sent and then edited.
        bool edited;
        bool filled;
        bool survives;
    };
    const Case cases[] = {
        {"empty-new", "open", 0, false, false, false},
        {"empty-pulled", "open", 1, false, false, true},      // it reached the server
        {"empty-pushed-then-edited", "open", 0, true, false, true},
        {"filled", "open", 0, false, true, true},
        {"empty-ready", "ready", 0, false, false, true},
    };
    int day = 1;
    for (const Case &c : cases) {
        // Written with plain SQL because upsert would set the stamps and synced itself.
        repo().exec(QStringLiteral("INSERT INTO sheets (id, channel, date, status, created_at, updated_at, synced) "
                                   "VALUES (?, 'cash', ?, ?, 'a', ?, ?)"),
                    {QString::fromLatin1(c.id), QStringLiteral("2026-03-%1").arg(day++, 2, 10, QLatin1Char('0')),
                     QString::fromLatin1(c.status), c.edited ? QStringLiteral("b") : QStringLiteral("a"), c.synced});
        if (c.filled)
            repo().exec(QStringLiteral("INSERT INTO costs (id, date, type, sheet_id, created_at, updated_at) VALUES "
                                       "('c', 'd', 1, ?, 'a', 'a')"),
                        {QString::fromLatin1(c.id)});
    }
    repo().resetForTests();
    openRepo();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(repo().sum(QStringLiteral("SELECT COUNT(*) FROM sheets WHERE id = ?"), {QString::fromLatin1(c.id)}),
                  c.survives ? 1 : 0);
        // A sheet the cleaning removes leaves a tombstone, like one removed by hand.
        EXPECT_EQ(repo().sum(QStringLiteral("SELECT COUNT(*) FROM tombstones WHERE table_name = 'sheets' AND row_id = ?"),
                             {QString::fromLatin1(c.id)}),
                  c.survives ? 0 : 1);
    }
}

TEST(Stamps, TextOrderIsTimeOrder)
{
    EXPECT_EQ(Repo::marks(3), "?, ?, ?");
    EXPECT_EQ(Repo::marks(0), "");
    const qint64 base = 1'767'225'600'000'000; // 2026-01-01T00:00:00Z
    EXPECT_EQ(Repo::utc(base), "2026-01-01T00:00:00.000000Z");
    // With the zeros dropped, 00.123Z would sort after 00.123456Z, because Z comes after 4 in text
    // order.
    EXPECT_EQ(Repo::utc(base + 123'456), "2026-01-01T00:00:00.123456Z");
    // Fixed fraction digits: a whole millisecond never sorts after a later
    // stamp within it.
    EXPECT_LT(Repo::utc(base + 123'000), Repo::utc(base + 123'456));
    EXPECT_LT(Repo::utc(base + 999'999), Repo::utc(base + 1'000'000));
}

TEST_F(Rows_, ARefusedStatementDoesNotPoisonTheNextUseOfItsText)
{
    const QString sql = QStringLiteral("INSERT INTO settings (key, value) VALUES (?, ?)");
    repo().exec(sql, {QStringLiteral("a"), QStringLiteral("1")});
    // The key is taken, so this insert fails. The next call has the same SQL text; a prepared
    // statement kept for that text must be reset after the failure, or it could not be bound
    // again.
    EXPECT_ANY_THROW(repo().exec(sql, {QStringLiteral("a"), QStringLiteral("2")}));
    EXPECT_NO_THROW(repo().exec(sql, {QStringLiteral("b"), QStringLiteral("3")}));
    // Counts a and b alone, so a new store must hold no settings of its own.
    EXPECT_EQ(repo().sum(QStringLiteral("SELECT COUNT(*) FROM settings")), 2);
}

TEST_F(Rows_, EachColumnSetWritesOnlyItsOwnColumns)
{
    // Writes of different column sets take turns on one table; each must
    // keep to its own columns, and a store opened on another file writes
    // there, not through statements of the file before.
    const QString plain = addReader(QStringLiteral("علي"));
    const QString cashier = repo().upsert(QStringLiteral("readers"), {},
                                          {{QStringLiteral("name"), QStringLiteral("سعاد")},
                                           {QStringLiteral("seal_no"), QStringLiteral("3")},
                                           {QStringLiteral("role"), QStringLiteral("cashier")},
                                           {QStringLiteral("active"), 0}});
    repo().upsert(QStringLiteral("readers"), plain, {{QStringLiteral("active"), 0}});
    repo().upsert(QStringLiteral("readers"), cashier, {{QStringLiteral("name"), QStringLiteral("سعاد ح")}});
    // No write gave the first reader a role; "reader" is what a row gets without one.
    const struct
    {
        QString id;
        const char *name, *seal, *role;
        int active;
    } expected[] = {{plain, "علي", "12", "reader", 0}, {cashier, "سعاد ح", "3", "cashier", 0}};
    for (const auto &e : expected) {
        const Row r = repo().queryOne(QStringLiteral("SELECT * FROM readers WHERE id = ?"), {e.id});
        EXPECT_EQ(r.value("name").toString(), QString::fromUtf8(e.name));
        EXPECT_EQ(r.value("seal_no").toString(), QString::fromUtf8(e.seal));
        EXPECT_EQ(r.value("role").toString(), QString::fromUtf8(e.role));
        EXPECT_EQ(r.value("active").toInt(), e.active);
    }

    const QString before = repo().dbPath();
    // Opened with no reset in between, while the insert used by addReader has already run on the
    // first file. The count of 1 shows that the new row came here and the two earlier readers did
    // not.
    repo().open(path(QStringLiteral("other/varnod.db")));
    const QString there = addReader(QStringLiteral("عمر"));
    EXPECT_EQ(repo().sum(QStringLiteral("SELECT COUNT(*) FROM readers")), 1);
    repo().open(before);
    EXPECT_EQ(repo().sum(QStringLiteral("SELECT COUNT(*) FROM readers WHERE id = ?"), {there}), 0);
    EXPECT_EQ(repo().sum(QStringLiteral("SELECT COUNT(*) FROM readers")), 2);
}
