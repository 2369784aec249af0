/*
 * Checks that a new database and ones left at versions 1, 2, 8, 12 and 16 to 19 end with the same
 * columns and indexes and keep their rows. Old files are made in two ways: Legacy writes the early
 * layouts by hand over a raw SQLite connection, while the late ones start as a current database
 * from which newer parts are removed again. Repo, a single shared instance, then opens the file,
 * which upgrades it, and the tests query the outcome. The raw connection is closed before Repo
 * opens the file, and Repo is reset before it moves on to another one. The last test makes an
 * upgrade fail and reads the file afterwards without Repo.
 */
#include "testsupport.h"

#include "data/store/repo.h"
#include "data/store/schema.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QSet>

using namespace testing_support;

namespace {

// Builds databases as older versions of the program left them.
class Legacy
{
public:
    // SQLite creates a missing file but not its folder, so the tests call mkpath before they
    // construct this on a new path.
    explicit Legacy(const QString &file)
        : m_db(file.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE)
    {
    }
    // exec throws when a statement fails, so a wrong layout or row stops the test here instead of
    // showing up later as an odd upgrade result.
    void run(const char *sql) { m_db.exec(sql); }
    void version(int v) { m_db.exec("PRAGMA user_version = " + std::to_string(v)); }

    // The first layout: sheets unique per channel and day, no closures.
    void v1()
    {
        run("CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT NOT NULL)");
        run("CREATE TABLE readers (id TEXT PRIMARY KEY, name TEXT NOT NULL, seal_no TEXT NOT NULL, active INTEGER NOT "
            "NULL DEFAULT 1, created_at TEXT NOT NULL, updated_at TEXT NOT NULL, synced INTEGER NOT NULL DEFAULT 0)");
        // UNIQUE(channel, date) is part of the table itself. SQLite has no ALTER TABLE that
        // removes such a constraint and refuses to drop the index behind it, so getting rid of it
        // takes a rebuild of the table.
        run("CREATE TABLE sheets (id TEXT PRIMARY KEY, channel TEXT NOT NULL, date TEXT NOT NULL, status TEXT NOT NULL "
            "DEFAULT 'open', transfer_id TEXT, created_at TEXT NOT NULL, updated_at TEXT NOT NULL, synced INTEGER NOT "
            "NULL DEFAULT 0, UNIQUE(channel, date))");
        // The cascade matters to any later rebuild of sheets: with foreign keys enforced, dropping
        // a parent table first deletes its rows, and that would take these children along.
        run("CREATE TABLE reader_rows (id TEXT PRIMARY KEY, sheet_id TEXT NOT NULL REFERENCES sheets(id) ON DELETE "
            "CASCADE, reader_id TEXT, reader_name TEXT NOT NULL, seal_no TEXT NOT NULL DEFAULT '', home_amount INTEGER "
            "NOT NULL DEFAULT 0, commercial_amount INTEGER NOT NULL DEFAULT 0, created_at TEXT NOT NULL, updated_at "
            "TEXT NOT NULL, synced INTEGER NOT NULL DEFAULT 0)");
        run("CREATE TABLE payments (id TEXT PRIMARY KEY, sheet_id TEXT NOT NULL REFERENCES sheets(id) ON DELETE "
            "CASCADE, owner_name TEXT, account_no TEXT NOT NULL, account_type TEXT NOT NULL, amount INTEGER NOT NULL, "
            "created_at TEXT NOT NULL, updated_at TEXT NOT NULL, synced INTEGER NOT NULL DEFAULT 0)");
        // A cost has no link to a sheet in this layout; v2() adds it as a column at the end.
        run("CREATE TABLE costs (id TEXT PRIMARY KEY, date TEXT NOT NULL, type INTEGER NOT NULL, account_no TEXT NOT "
            "NULL DEFAULT '', name TEXT NOT NULL DEFAULT '', amount INTEGER NOT NULL DEFAULT 0, notes TEXT NOT NULL "
            "DEFAULT '', transfer_id TEXT, created_at TEXT NOT NULL, updated_at TEXT NOT NULL, synced INTEGER NOT NULL "
            "DEFAULT 0)");
        run("CREATE TABLE transfers (id TEXT PRIMARY KEY, date TEXT NOT NULL, notes TEXT NOT NULL DEFAULT '', "
            "created_at TEXT NOT NULL, updated_at TEXT NOT NULL, synced INTEGER NOT NULL DEFAULT 0)");
        version(1);
    }
    // Layouts are stacked: v1() runs first and stamps 1, then the changes are applied and the
    // stamp is replaced by 2.
    void v2()
    {
        v1();
        // Nullable and without REFERENCES, so deleting a sheet does not cascade to its costs in
        // this layout.
        run("ALTER TABLE costs ADD COLUMN sheet_id TEXT");
        run("CREATE INDEX costs_sheet ON costs(sheet_id)");
        run("CREATE TABLE closures (id TEXT PRIMARY KEY, kind TEXT NOT NULL, date_from TEXT NOT NULL, date_to TEXT NOT "
            "NULL, created_at TEXT NOT NULL, updated_at TEXT NOT NULL, synced INTEGER NOT NULL DEFAULT 0)");
        version(2);
    }
    // Goes from version 2 to 8 in one go, without stamping the versions between. The sheets table
    // is left untouched, so it still carries its UNIQUE constraint and its eight columns.
    void v8()
    {
        v2();
        // SQLite accepts a new NOT NULL column only with a default that is not null, hence the
        // DEFAULT on each of those; cashier_id may be null and needs none.
        for (const char *sql : {"ALTER TABLE transfers ADD COLUMN scope TEXT NOT NULL DEFAULT 'cash'",
                                "ALTER TABLE closures ADD COLUMN scope TEXT NOT NULL DEFAULT 'cash'",
                                "ALTER TABLE costs ADD COLUMN meter_size TEXT NOT NULL DEFAULT ''",
                                "ALTER TABLE costs ADD COLUMN meter_cost INTEGER NOT NULL DEFAULT 0",
                                "ALTER TABLE costs ADD COLUMN inspection_fee INTEGER NOT NULL DEFAULT 0",
                                "ALTER TABLE costs ADD COLUMN labor_fee INTEGER NOT NULL DEFAULT 0",
                                "ALTER TABLE costs ADD COLUMN rename_fee INTEGER NOT NULL DEFAULT 0",
                                "ALTER TABLE costs ADD COLUMN close_home_fee INTEGER NOT NULL DEFAULT 0",
                                "ALTER TABLE costs ADD COLUMN close_commercial_fee INTEGER NOT NULL DEFAULT 0",
                                "ALTER TABLE readers ADD COLUMN role TEXT NOT NULL DEFAULT 'reader'",
                                "ALTER TABLE payments ADD COLUMN cashier_id TEXT",
                                "ALTER TABLE payments ADD COLUMN cashier_name TEXT NOT NULL DEFAULT ''",
                                "ALTER TABLE costs ADD COLUMN ready INTEGER NOT NULL DEFAULT 0",
                                "ALTER TABLE reader_rows ADD COLUMN receipts INTEGER NOT NULL DEFAULT 0"})
            run(sql);
        version(8);
    }

    // Closed when the Legacy object goes out of scope, which is why the tests put it in a block of
    // its own before opening the same file through Repo.
    SQLite::Database m_db;
};

constexpr const char *kStamp = "2025-01-01T08:00:00.000";

// Names of one type of schema object, "table" or "index". The filter leaves out what SQLite makes
// for itself, such as the sqlite_autoindex entries behind the TEXT primary keys and UNIQUE
// constraints, so the sets hold just the names the schema chose.
QSet<QString> names(Repo &repo, const char *type)
{
    QSet<QString> out;
    for (const Row &r : repo.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = ? AND name NOT LIKE "
                                                  "'sqlite_%'"),
                                   {QString::fromLatin1(type)}))
        out.insert(r.value(QStringLiteral("name")).toString());
    return out;
}

// Compared for equality, so a table added to or removed from the schema has to be changed here
// too. It is also the list columnSets() walks.
const QSet<QString> kTables = {"settings",       "readers",     "sheets",     "reader_rows",       "payments",
                               "costs",          "transfers",   "closures",   "bills",             "bill_edits",
                               "reader_days",    "account_ranges", "reserved_accounts", "tombstones"};
// Also an exact list, used for new and upgraded databases alike. Each table in kTables except
// settings has a matching "_waiting" index.
const QSet<QString> kIndexes = {"sheets_open_day",        "reader_rows_sheet",
                                "payments_sheet",         "costs_sheet",
                                "costs_transfer",         "bills_reader_taken",
                                "bills_account_half",     "bills_day",
                                "bill_edits_bill",        "reader_days_reader_date",
                                "account_ranges_prefix",  "reserved_accounts_no",
                                "reserved_accounts_day",  "reader_days_status",
                                "readers_waiting",        "sheets_waiting",
                                "reader_rows_waiting",    "payments_waiting",
                                "costs_waiting",          "transfers_waiting",
                                "closures_waiting",       "bills_waiting",
                                "bill_edits_waiting",     "reader_days_waiting",
                                "account_ranges_waiting", "reserved_accounts_waiting",
                                "tombstones_waiting",     "transfers_scope_date",
                                "sheets_transfer",        "sheets_channel_date",
                                "sheets_status",          "costs_scope_date",
                                "costs_open_ready"};

// Every table of the current schema with its column set, from a new database.
QMap<QString, QSet<QString>> columnSets(Repo &repo)
{
    // Used on upgraded databases as well, to compare them with a new one. Sets drop the column
    // order on purpose: ALTER TABLE appends, so an upgraded table may hold the same columns in
    // another order.
    QMap<QString, QSet<QString>> out;
    for (const QString &t : kTables) {
        const QStringList cols = repo.tableColumns(t);
        out.insert(t, QSet<QString>(cols.begin(), cols.end()));
    }
    return out;
}

class Schema : public TempSupport
{
};

} // namespace

TEST_F(Schema, NewDatabaseHasEveryTableAndIndex)
{
    openRepo();
    Repo &repo = Repo::instance();
    EXPECT_EQ(names(repo, "table"), kTables);
    EXPECT_EQ(names(repo, "index"), kIndexes);
    // Unlike the set comparisons, this pins the order of the last five columns of a new database,
    // with holder_phone before server_at.
    const QStringList reserved = repo.tableColumns(QStringLiteral("reserved_accounts"));
    EXPECT_EQ(reserved.mid(reserved.size() - 5),
              (QStringList{"kind", "parent", "plot_slots", "holder_phone", "server_at"}));
    // Every synchronised row keeps the version it was pulled at.
    for (const QString &t : Repo::syncedTables())
        EXPECT_TRUE(repo.tableColumns(t).contains(QStringLiteral("server_at"))) << t.toStdString();
    // columnsOf() is not the raw column list: sheets does have a synced column, as the inserts
    // further down show, and columnsOf() must leave it out.
    EXPECT_FALSE(repo.columnsOf(QStringLiteral("sheets")).contains(QStringLiteral("synced")));
}

// The expected columns are read from a new database rather than written out, so a column added to
// the schema needs no change here as long as the upgrade adds it too.
TEST_F(Schema, EveryOlderVersionUpgradesToTheSameColumnsAndKeepsRows)
{
    openRepo(path(QStringLiteral("fresh/varnod.db")));
    const auto expected = columnSets(Repo::instance());
    // Repo is one shared instance, so it lets go of the reference database before the loop opens
    // other files.
    Repo::instance().resetForTests();

    struct Case
    {
        const char *name;
        std::function<void(Legacy &)> build;
    };
    const Case cases[] = {
        {"version 1", [](Legacy &l) { l.v1(); }},
        {"version 2", [](Legacy &l) { l.v2(); }},
        {"version 8", [](Legacy &l) { l.v8(); }},
    };
    // Gives each case its own folder, old0, old1 and old2, so no case opens a file another one has
    // already upgraded.
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QStringLiteral("old%1/varnod.db").arg(n++));
        QDir().mkpath(QFileInfo(file).absolutePath());
        {
            Legacy l(file);
            c.build(l);
            // Values without column names work because sheets has the same eight columns in all
            // three layouts.
            l.run("INSERT INTO sheets VALUES ('s1', 'cash', '2025-01-01', 'open', NULL, '2025-01-01T08:00:00.000', "
                  "'2025-01-01T08:00:00.000', 1)");
            // Columns are named here because reader_rows differs between the cases: v8() has added
            // receipts to it.
            l.run("INSERT INTO reader_rows (id, sheet_id, reader_name, home_amount, created_at, updated_at, synced) "
                  "VALUES ('r1', 's1', 'علي', 1500, '2025-01-01T08:00:00.000', '2025-01-01T08:00:00.000', 1)");
            l.run("INSERT INTO payments (id, sheet_id, account_no, account_type, amount, created_at, updated_at, "
                  "synced) VALUES ('p1', 's1', '123', 'home', 9000, 'x', 'x', 1)");
        }
        openRepo(file);
        Repo &repo = Repo::instance();
        EXPECT_EQ(repo.sum(QStringLiteral("PRAGMA user_version")), schema::version);
        EXPECT_EQ(columnSets(repo), expected);
        EXPECT_EQ(names(repo, "index"), kIndexes);
        // Asking for the sheet as well as the row shows that the reading survived and still hangs
        // on its parent, which a rebuild of sheets could have broken.
        EXPECT_EQ(repo.sum(QStringLiteral("SELECT home_amount FROM reader_rows WHERE id = 'r1' AND sheet_id = 's1'")),
                  1500);
        EXPECT_EQ(repo.sum(QStringLiteral("SELECT amount FROM payments WHERE id = 'p1'")), 9000);
        // The row is a filled open sheet: start-up keeps it.
        EXPECT_EQ(repo.sum(QStringLiteral("SELECT COUNT(*) FROM sheets")), 1);
        repo.resetForTests();
    }
}

// Sheet s1 holds a reader row and two costs. The upgrade must leave s1 with the reader row and
// move both costs to a new sheet in the channel overrun_costs with the same date, status and
// transfer.
TEST_F(Schema, VersionTwoSplitsViolationCostsIntoTheirOwnSheet)
{
    const QString file = path(QStringLiteral("v2/varnod.db"));
    QDir().mkpath(QFileInfo(file).absolutePath());
    {
        Legacy l(file);
        l.v2();
        l.run("INSERT INTO transfers VALUES ('t1', '2025-01-05', '', 'x', 'x', 1)");
        l.run("INSERT INTO sheets VALUES ('s1', 'overruns', '2025-01-04', 'transferred', 't1', 'x', 'x', 1)");
        l.run("INSERT INTO reader_rows (id, sheet_id, reader_name, created_at, updated_at, synced) "
              "VALUES ('r1', 's1', 'علي', 'x', 'x', 1)");
        // One hundred and two hundred on the same sheet: both must follow to a single new sheet,
        // not get one each.
        l.run("INSERT INTO costs (id, date, type, sheet_id, amount, created_at, updated_at, synced) VALUES "
              "('c1', '2025-01-04', 1, 's1', 100, 'x', 'x', 1), ('c2', '2025-01-04', 2, 's1', 200, 'x', 'x', 1)");
        // Dated another day because UNIQUE(channel, date) of this layout would refuse a second
        // overruns sheet on 2025-01-04.
        l.run("INSERT INTO sheets VALUES ('s2', 'overruns', '2025-01-06', 'open', NULL, 'x', 'x', 1)");
    }
    openRepo(file);
    Repo &repo = Repo::instance();
    const Rows split = repo.query(QStringLiteral("SELECT * FROM sheets WHERE channel = 'overrun_costs'"));
    // ASSERT rather than EXPECT, since first() must not be called on an empty list.
    ASSERT_EQ(split.size(), 1);
    const Row s = split.first();
    EXPECT_EQ(s.value("date").toString(), "2025-01-04");
    EXPECT_EQ(s.value("status").toString(), "transferred");
    EXPECT_EQ(s.value("transfer_id").toString(), "t1");
    // The source sheet was stored with synced = 1, but the new sheet starts at 0, so it counts as
    // not yet synchronised.
    EXPECT_EQ(s.value("synced").toInt(), 0);
    // Much longer than "s1": the new sheet gets an id of its own, which the next queries use to
    // find its costs.
    EXPECT_EQ(s.value("id").toString().size(), 36);
    const QString id = s.value("id").toString();
    // Both costs went in with synced = 1. Finding them at 0 shows that the changed sheet_id also
    // marks them for synchronising again.
    EXPECT_EQ(repo.sum(QStringLiteral("SELECT COUNT(*) FROM costs WHERE sheet_id = ? AND synced = 0"), {id}), 2);
    EXPECT_EQ(repo.sum(QStringLiteral("SELECT COUNT(*) FROM reader_rows WHERE sheet_id = 's1'")), 1);
    // A violation sheet without costs gets no companion.
    EXPECT_EQ(repo.sum(QStringLiteral("SELECT COUNT(*) FROM sheets")), 3);
}

// After the upgrade a channel and day may have several transferred sheets, but an open and a ready
// one still exclude each other.
TEST_F(Schema, VersionEightDropsTheTableLevelUniqueness)
{
    const QString file = path(QStringLiteral("v8/varnod.db"));
    QDir().mkpath(QFileInfo(file).absolutePath());
    {
        Legacy l(file);
        l.v8();
        // The transfer t1 is not in the transfers table; that is accepted because transfer_id has
        // no REFERENCES.
        l.run("INSERT INTO sheets VALUES ('s1', 'cash', '2025-01-04', 'transferred', 't1', 'x', 'x', 1)");
        l.run("INSERT INTO reader_rows (id, sheet_id, reader_name, created_at, updated_at, synced) "
              "VALUES ('r1', 's1', 'علي', 'x', 'x', 1)");
        l.run("INSERT INTO payments (id, sheet_id, account_no, account_type, amount, created_at, updated_at, synced) "
              "VALUES ('p1', 's1', '1', 'home', 5, 'x', 'x', 1)");
    }
    openRepo(file);
    Repo &repo = Repo::instance();
    // sqlite_master keeps the CREATE TABLE text, so the word UNIQUE is gone from it only if the
    // table was really rebuilt.
    EXPECT_FALSE(repo.queryOne(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'sheets'"))
                     .value("sql")
                     .toString()
                     .contains(QStringLiteral("UNIQUE")));
    // A second transferred sheet beside s1 for the same channel and day, which the old constraint
    // would have refused.
    repo.exec(QStringLiteral("INSERT INTO sheets (id, channel, date, status, transfer_id, created_at, updated_at, synced) VALUES ('s2', 'cash', '2025-01-04', 'transferred', 't2', 'x', 'x', 0)"));
    // Neither s1 nor s2 stands in the way of a new open sheet, as both are transferred.
    repo.exec(QStringLiteral("INSERT INTO sheets (id, channel, date, status, transfer_id, created_at, updated_at, synced) VALUES ('s3', 'cash', '2025-01-04', 'open', NULL, 'x', 'x', 0)"));
    // Same channel and day once more, now 'ready' while s3 is open: this one must fail, so the
    // rule is narrowed and not simply removed.
    EXPECT_THROW(
        repo.exec(QStringLiteral("INSERT INTO sheets (id, channel, date, status, transfer_id, created_at, updated_at, synced) VALUES ('s4', 'cash', '2025-01-04', 'ready', NULL, 'x', 'x', 0)")),
        SQLite::Exception);
    // The rebuilt table still owns its children: deleting cascades.
    repo.exec(QStringLiteral("DELETE FROM sheets WHERE id = 's1'"));
    // r1 and p1 were the only children, so zero means both went with s1. SQLite cascades only on a
    // connection that enforces foreign keys, so this also shows that Repo's connection does.
    EXPECT_EQ(repo.sum(QStringLiteral("SELECT COUNT(*) FROM reader_rows")), 0);
    EXPECT_EQ(repo.sum(QStringLiteral("SELECT COUNT(*) FROM payments")), 0);
}

// Each case starts from a current database, takes away what its version lacked and lowers the
// stamp. Whatever the undo list leaves in place meets the upgrade as already there, and the steps
// must cope with that.
TEST_F(Schema, LateVersionsGainOnlyWhatTheyLack)
{
    // A version-12 database whose bills already has `pay`, a version-16 one
    // that lacks only holder_phone, and a version-17 one without server_at.
    openRepo(path(QStringLiteral("fresh/varnod.db")));
    const auto expected = columnSets(Repo::instance());
    Repo::instance().resetForTests();

    struct Case
    {
        const char *name;
        int version;
        // Run in order. Indexes are dropped ahead of columns because SQLite refuses DROP COLUMN
        // while an index still uses the column.
        std::vector<const char *> undo;
    };
    const Case cases[] = {
        {"version 19", 19, {"DROP INDEX sheets_channel_date", "DROP INDEX sheets_status"}},
        {"version 18",
         18,
         {"DROP INDEX sheets_channel_date", "DROP INDEX sheets_status", "DROP INDEX reader_days_status", "DROP INDEX transfers_scope_date", "DROP INDEX sheets_transfer", "DROP INDEX readers_waiting", "DROP INDEX sheets_waiting",
          "DROP INDEX reader_rows_waiting", "DROP INDEX payments_waiting", "DROP INDEX costs_waiting",
          "DROP INDEX transfers_waiting", "DROP INDEX closures_waiting", "DROP INDEX bills_waiting",
          "DROP INDEX bill_edits_waiting", "DROP INDEX reader_days_waiting", "DROP INDEX account_ranges_waiting",
          "DROP INDEX reserved_accounts_waiting", "DROP INDEX tombstones_waiting"}},
        {"version 17",
         17,
         {"ALTER TABLE readers DROP COLUMN server_at", "ALTER TABLE sheets DROP COLUMN server_at",
          "ALTER TABLE reader_rows DROP COLUMN server_at", "ALTER TABLE payments DROP COLUMN server_at",
          "ALTER TABLE costs DROP COLUMN server_at", "ALTER TABLE transfers DROP COLUMN server_at",
          "ALTER TABLE closures DROP COLUMN server_at", "ALTER TABLE bills DROP COLUMN server_at",
          "ALTER TABLE bill_edits DROP COLUMN server_at", "ALTER TABLE reader_days DROP COLUMN server_at",
          "ALTER TABLE account_ranges DROP COLUMN server_at", "ALTER TABLE reserved_accounts DROP COLUMN server_at"}},
        {"version 16", 16, {"ALTER TABLE reserved_accounts DROP COLUMN holder_phone"}},
        {"version 12 with bills.pay",
         12,
         {"DROP INDEX bills_day", "DROP INDEX reader_days_reader_date", "DROP TABLE reader_days",
          "DROP INDEX account_ranges_prefix", "DROP TABLE account_ranges", "DROP INDEX reserved_accounts_no",
          "DROP INDEX reserved_accounts_day", "DROP TABLE reserved_accounts", "ALTER TABLE bills DROP COLUMN overrun",
          "ALTER TABLE bills DROP COLUMN day_id", "ALTER TABLE bill_edits DROP COLUMN editor_role",
          "ALTER TABLE costs DROP COLUMN meter_swap", "ALTER TABLE reader_rows DROP COLUMN agricultural_amount",
          "ALTER TABLE reader_rows DROP COLUMN government_amount",
          "ALTER TABLE reader_rows DROP COLUMN high_commercial_amount"}},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QStringLiteral("late%1/varnod.db").arg(n++));
        // The first open builds the current schema in a new file; the reset then frees it for the
        // raw connection that cuts it back.
        openRepo(file);
        Repo::instance().resetForTests();
        {
            Legacy l(file);
            for (const char *sql : c.undo)
                l.run(sql);
            // synced = 0 makes this the one row waiting to be sent, which the pendingSync() check
            // below expects as a count of 1 for readers.
            l.run("INSERT INTO readers (id, name, seal_no, created_at, updated_at, synced) "
                  "VALUES ('a1', 'علي', '7', 'x', 'x', 0)");
            // Without the lower number the file would still read as current, and the upgrade under
            // test would have nothing to do.
            l.version(c.version);
        }
        openRepo(file);
        EXPECT_EQ(Repo::instance().sum(QStringLiteral("PRAGMA user_version")), schema::version);
        EXPECT_EQ(columnSets(Repo::instance()), expected);
        EXPECT_EQ(names(Repo::instance(), "index"), kIndexes);
        // The waiting reader is kept and still counted through the new index.
        EXPECT_EQ(Repo::instance().pendingSync().first(), (QPair<QString, qint64>{QStringLiteral("readers"), 1}));
        // A new database has holder_phone before server_at. Here server_at was still present and
        // holder_phone was appended behind it, so being last shows that the column was added to
        // the existing table.
        if (c.version == 16) {
            EXPECT_EQ(Repo::instance().tableColumns(QStringLiteral("reserved_accounts")).last(), "holder_phone");
        }
        Repo::instance().resetForTests();
    }
}

// An upgrade is all or nothing: when one step throws, the version, the tables and the rows must be
// as they were before the open.
TEST_F(Schema, AFailingStepLeavesTheOldVersion)
{
    const QString file = path(QStringLiteral("bad/varnod.db"));
    QDir().mkpath(QFileInfo(file).absolutePath());
    {
        Legacy l(file);
        l.v8();
        // The strict step that adds `held` will find it already there.
        l.run("ALTER TABLE reader_rows ADD COLUMN held INTEGER NOT NULL DEFAULT 0");
        l.run("INSERT INTO sheets VALUES ('s1', 'cash', '2025-01-04', 'open', NULL, 'x', 'x', 1)");
    }
    // Adding a column whose name already exists is an error in SQLite, and it has to reach the
    // caller instead of being swallowed.
    EXPECT_ANY_THROW(openRepo(file));
    Repo::instance().resetForTests();
    // Read over a plain connection, since opening the file through Repo would start the upgrade
    // again. SQLiteCpp opens read-only by default, so the checks cannot change the file.
    SQLite::Database db(file.toStdString());
    EXPECT_EQ(db.execAndGet("PRAGMA user_version").getInt(), 8);
    // A version 8 layout has no bills table, so finding one would mean that part of the failed
    // upgrade was kept.
    EXPECT_FALSE(db.tableExists("bills"));
    EXPECT_EQ(db.execAndGet("SELECT COUNT(*) FROM sheets").getInt(), 1);
    // The old constraint must still be there too, which rules out a rebuild of sheets that
    // outlived the failure.
    EXPECT_TRUE(QString::fromStdString(db.execAndGet("SELECT sql FROM sqlite_master WHERE name = 'sheets'").getString())
                    .contains(QStringLiteral("UNIQUE")));
}
