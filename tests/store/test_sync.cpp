#include "store_fixture.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QDateTime>

using namespace testing_support;

namespace {

class Sync : public StoreTest
{
protected:
    QString addReader(const QString &name, const QString &seal)
    {
        return repo().upsert(QStringLiteral("readers"), {},
                             {{QStringLiteral("name"), name}, {QStringLiteral("seal_no"), seal}});
    }
    QString addSheet(const QString &channel, const QString &date)
    {
        return repo().upsert(QStringLiteral("sheets"), {},
                             {{QStringLiteral("channel"), channel}, {QStringLiteral("date"), date}});
    }
};

enum class Local { None, InStep, Waiting };
enum class Stamp { Same, Earlier, Later }; // the pulled stamp against the local one

struct ConflictCase
{
    const char *name;
    Local local;
    Stamp pulledStamp;
    bool pulledDeleted;
    bool changed;          // applyRemote's answer
    bool rowAfter;         // the row exists afterwards
    const char *nameAfter; // "server" or "local"
    int syncedAfter;
};

const ConflictCase conflictCases[] = {
    {"no local row, pulled row is inserted in step", Local::None, Stamp::Same, false, true, true, "server", 1},
    {"no local row, pulled deletion does nothing", Local::None, Stamp::Same, true, false, false, "", 0},
    {"in step and same stamp: nothing", Local::InStep, Stamp::Same, false, false, true, "local", 1},
    {"in step and same stamp, deleted on the server", Local::InStep, Stamp::Same, true, true, false, "", 0},
    {"in step, other stamp: server version stored", Local::InStep, Stamp::Later, false, true, true, "server", 1},
    {"in step, other stamp, deleted on the server", Local::InStep, Stamp::Earlier, true, true, false, "", 0},
    {"waiting edit newer than the server: kept", Local::Waiting, Stamp::Earlier, false, false, true, "local", 0},
    {"waiting edit newer than a server deletion: kept", Local::Waiting, Stamp::Earlier, true, false, true, "local", 0},
    {"waiting edit with the same stamp: server wins", Local::Waiting, Stamp::Same, false, true, true, "server", 1},
    {"waiting edit older than the server: server wins", Local::Waiting, Stamp::Later, false, true, true, "server", 1},
    {"waiting edit older than a server deletion: deleted", Local::Waiting, Stamp::Later, true, true, false, "", 0},
};

} // namespace

TEST_F(Sync, ConflictTable)
{
    for (const ConflictCase &c : conflictCases) {
        SCOPED_TRACE(c.name);
        repo().exec(QStringLiteral("DELETE FROM readers"));
        QString id = Repo::newId();
        QString localStamp = repo().now();
        if (c.local != Local::None) {
            id = addReader(QStringLiteral("local"), QStringLiteral("7"));
            localStamp = cell(QStringLiteral("SELECT updated_at FROM readers WHERE id = ?"), {id}).toString();
            repo().exec(QStringLiteral("UPDATE readers SET synced = ? WHERE id = ?"),
                        {c.local == Local::InStep ? 1 : 0, id});
        }
        tick();
        const QString later = repo().now();
        const QString earlier = QStringLiteral("2026-03-04T08:00:00.000");
        const QString stamp = c.pulledStamp == Stamp::Same    ? localStamp
                              : c.pulledStamp == Stamp::Later ? later
                                                              : earlier;
        Row pulled{{QStringLiteral("id"), id},
                   {QStringLiteral("name"), QStringLiteral("server")},
                   {QStringLiteral("seal_no"), QStringLiteral("8")},
                   {QStringLiteral("active"), true},
                   {QStringLiteral("created_at"), localStamp},
                   {QStringLiteral("updated_at"), stamp},
                   // columns the backend has and the local table lacks
                   {QStringLiteral("branch_id"), QStringLiteral("b-1")},
                   {QStringLiteral("server_at"), QStringLiteral("2026-03-05T06:00:00.000000Z")},
                   {QStringLiteral("deleted"), c.pulledDeleted}};
        const qint64 tombsBefore = count(QStringLiteral("SELECT COUNT(*) FROM tombstones"));
        notes = 0;
        EXPECT_EQ(repo().applyRemote(QStringLiteral("readers"), {pulled}), c.changed);
        EXPECT_EQ(notes, c.changed ? 1 : 0);
        const Row after = repo().queryOne(QStringLiteral("SELECT * FROM readers WHERE id = ?"), {id});
        EXPECT_EQ(!after.isEmpty(), c.rowAfter);
        if (c.rowAfter) {
            EXPECT_EQ(after.value(QStringLiteral("name")).toString(), QString::fromUtf8(c.nameAfter));
            EXPECT_EQ(after.value(QStringLiteral("synced")).toInt(), c.syncedAfter);
            if (QString::fromUtf8(c.nameAfter) == QLatin1String("server")) {
                EXPECT_EQ(after.value(QStringLiteral("updated_at")).toString(), stamp);
            }
        }
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM tombstones")), tombsBefore)
            << "a pulled deletion leaves no tombstone";
    }
}

TEST_F(Sync, OnePageOfMixedRowsGivesEachRowItsOwnOutcome)
{
    // Rows of one page differ in the columns they carry and in whether we
    // hold them; each meets the rule on its own, whatever came before it.
    const QString held = addReader(QStringLiteral("local"), QStringLiteral("7"));
    repo().exec(QStringLiteral("UPDATE readers SET synced = 1 WHERE id = ?"), {held});
    const QString heldStamp = cell(QStringLiteral("SELECT updated_at FROM readers WHERE id = ?"), {held}).toString();
    tick();
    const QString later = repo().now();
    auto pulled = [&](const QString &id, const QString &stamp, QVariantMap extra) {
        Row r{{QStringLiteral("id"), id},
              {QStringLiteral("created_at"), heldStamp},
              {QStringLiteral("updated_at"), stamp},
              {QStringLiteral("branch_id"), QStringLiteral("b-1")},
              {QStringLiteral("deleted"), false}};
        r.insert(extra);
        return r;
    };
    const QString fresh1 = Repo::newId(), fresh2 = Repo::newId(), refused = Repo::newId(), fresh3 = Repo::newId();
    const Rows page = {
        pulled(fresh1, later, {{QStringLiteral("name"), QStringLiteral("n1")}, {QStringLiteral("seal_no"), QStringLiteral("1")},
                               {QStringLiteral("active"), false}}),
        // ours, moved on at the server, without its seal: the seal stays ours
        pulled(held, later, {{QStringLiteral("name"), QStringLiteral("server")}}),
        // without `active`: the column's default
        pulled(fresh2, later, {{QStringLiteral("name"), QStringLiteral("n2")}, {QStringLiteral("seal_no"), QStringLiteral("2")}}),
        // without a seal, which the table requires: skipped
        pulled(refused, later, {{QStringLiteral("name"), QStringLiteral("n3")}}),
        pulled(fresh3, later, {{QStringLiteral("name"), QStringLiteral("n4")}, {QStringLiteral("seal_no"), QStringLiteral("4")}}),
        // ours again, now in step: the echo changes nothing
        pulled(held, later, {{QStringLiteral("name"), QStringLiteral("echo")}}),
    };
    notes = 0;
    EXPECT_TRUE(repo().applyRemote(QStringLiteral("readers"), page));
    EXPECT_EQ(notes, 1);
    const struct
    {
        QString id;
        const char *name, *seal;
        int active;
    } expected[] = {{fresh1, "n1", "1", 0}, {held, "server", "7", 1}, {fresh2, "n2", "2", 1}, {fresh3, "n4", "4", 1}};
    for (const auto &e : expected) {
        SCOPED_TRACE(e.name);
        const Row r = repo().queryOne(QStringLiteral("SELECT * FROM readers WHERE id = ?"), {e.id});
        EXPECT_EQ(r.value(QStringLiteral("name")).toString(), QString::fromUtf8(e.name));
        EXPECT_EQ(r.value(QStringLiteral("seal_no")).toString(), QString::fromUtf8(e.seal));
        EXPECT_EQ(r.value(QStringLiteral("active")).toInt(), e.active);
        EXPECT_EQ(r.value(QStringLiteral("synced")).toInt(), 1);
        EXPECT_EQ(r.value(QStringLiteral("updated_at")).toString(), later);
    }
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM readers WHERE id = ?"), {refused}), 0);
}

TEST_F(Sync, WaitingCountsAndTheCashBoxQueryReadOnlyTheirIndexes)
{
    // Counting what waits and asking the cash box must not read the tables:
    // each is answered from an index that holds only what it asks about.
    struct Plan
    {
        QString sql;
        QString index;
    };
    QList<Plan> plans;
    for (const auto &entry : Repo::syncLabels())
        plans.append({QStringLiteral("SELECT COUNT(*) FROM %1 WHERE synced = 0").arg(entry.first),
                      entry.first + QStringLiteral("_waiting")});
    plans.append({QStringLiteral("SELECT COUNT(*) FROM tombstones WHERE synced = 0"), QStringLiteral("tombstones_waiting")});
    plans.append({QStringLiteral("SELECT DISTINCT pay, overrun FROM reader_days WHERE status = 'cashbox'"),
                  QStringLiteral("reader_days_status")});
    for (const Plan &p : plans) {
        SCOPED_TRACE(p.sql.toStdString());
        QString detail;
        for (const Row &r : repo().query(QStringLiteral("EXPLAIN QUERY PLAN ") + p.sql))
            detail += r.value(QStringLiteral("detail")).toString() + QLatin1Char('\n');
        EXPECT_TRUE(detail.contains(QStringLiteral("COVERING INDEX %1").arg(p.index)))
            << detail.toStdString();
    }
}

TEST_F(Sync, RefusedRowsAreSkippedAndThePageGoesOn)
{
    const QString sheet = addSheet(QStringLiteral("cash"), QStringLiteral("2026-03-05"));
    auto row = [&](const QString &sheetId, const QString &name) {
        return Row{{QStringLiteral("id"), Repo::newId()},
                   {QStringLiteral("sheet_id"), sheetId},
                   {QStringLiteral("reader_name"), name},
                   {QStringLiteral("home_amount"), 1250.0},
                   {QStringLiteral("created_at"), QStringLiteral("2026-03-05T08:00:00.000")},
                   {QStringLiteral("updated_at"), QStringLiteral("2026-03-05T08:00:00.000")}};
    };
    // A row whose sheet never came down, then good rows with the same columns
    // (the same statement text right after the refused one), then a row
    // without the required name.
    Row noName = row(sheet, QStringLiteral("x"));
    noName.remove(QStringLiteral("reader_name"));
    const Rows page{row(QStringLiteral("missing-sheet"), QStringLiteral("a")), row(sheet, QStringLiteral("b")), noName,
                    row(sheet, QStringLiteral("c"))};
    EXPECT_TRUE(repo().applyRemote(QStringLiteral("reader_rows"), page));
    EXPECT_EQ(notes, 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM reader_rows")), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM reader_rows WHERE synced = 1 AND home_amount = 1250")), 2);

    // A page made only of refused rows changes nothing and stays quiet.
    notes = 0;
    EXPECT_FALSE(
        repo().applyRemote(QStringLiteral("reader_rows"), {row(QStringLiteral("missing"), QStringLiteral("d"))}));
    EXPECT_EQ(notes, 0);
    // The store keeps working after the refusals.
    EXPECT_NO_THROW(addReader(QStringLiteral("after"), QStringLiteral("9")));
}

TEST_F(Sync, PulledRowWithoutIdFailsTheWholeCall)
{
    const Rows page{{{QStringLiteral("id"), Repo::newId()},
                     {QStringLiteral("name"), QStringLiteral("a")},
                     {QStringLiteral("seal_no"), QStringLiteral("1")},
                     {QStringLiteral("created_at"), repo().now()},
                     {QStringLiteral("updated_at"), repo().now()}},
                    {{QStringLiteral("name"), QStringLiteral("no id")}}};
    EXPECT_THROW(repo().applyRemote(QStringLiteral("readers"), page), RepoError);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM readers")), 0) << "nothing of the page remains";
    EXPECT_EQ(notes, 0);
    EXPECT_THROW(repo().applyRemote(QStringLiteral("no_such_table"), {}), RepoError);
}

// Pages of a pull are kept in a transaction of their own between pages and
// committed without waiting for the disk; every other write commits them
// first and then waits for the disk itself, a page that fails leaves the
// pages before it, and inside a caller's transaction the caller decides.
TEST_F(Sync, PulledPagesShareNoTransactionWithAnotherWrite)
{
    const auto reader = [this](const QString &name, bool withId = true) {
        Row r{{QStringLiteral("name"), name},
              {QStringLiteral("seal_no"), QStringLiteral("1")},
              {QStringLiteral("created_at"), repo().now()},
              {QStringLiteral("updated_at"), repo().now()}};
        if (withId)
            r.insert(QStringLiteral("id"), Repo::newId());
        return r;
    };
    const auto full = [this] { return count(QStringLiteral("PRAGMA synchronous")); };
    ASSERT_EQ(full(), 2);
    QList<qint64> heard; // the store's durability after a write made on hearing of a page
    QObject::connect(&repo(), &Repo::changed, &repo(), [&] {
        // A clerk's save.
        addSheet(QStringLiteral("cash"), QStringLiteral("2026-03-0%1").arg(heard.size() + 1));
        heard.append(full());
    });

    EXPECT_TRUE(repo().applyRemote(QStringLiteral("readers"), {reader(QStringLiteral("a"))}, Repo::Commit::deferred));
    EXPECT_THROW(repo().applyRemote(QStringLiteral("readers"), {reader(QStringLiteral("b")), reader({}, false)},
                                    Repo::Commit::deferred),
                 RepoError);
    {
        Repo::Tx tx(repo());
        EXPECT_TRUE(repo().applyRemote(QStringLiteral("readers"), {reader(QStringLiteral("c"))}, Repo::Commit::deferred));
        EXPECT_EQ(full(), 2) << "inside a caller's transaction its commit decides";
        tx.commit();
    }
    QObject::disconnect(&repo(), &Repo::changed, &repo(), nullptr);
    SQLite::Database other(repo().dbPath().toStdString(), SQLite::OPEN_READONLY);
    const auto onFile = [&other](const char *table) {
        return other.execAndGet(std::string("SELECT COUNT(*) FROM ") + table).getInt();
    };
    // A page with no write after it waits for the pull's commit, and a page
    // failing after it leaves it.
    EXPECT_TRUE(repo().applyRemote(QStringLiteral("readers"), {reader(QStringLiteral("d"))}, Repo::Commit::deferred));
    EXPECT_THROW(repo().applyRemote(QStringLiteral("readers"), {reader(QStringLiteral("e")), reader({}, false)},
                                    Repo::Commit::deferred),
                 RepoError);
    EXPECT_EQ(onFile("readers"), 2);
    repo().commitPulled();
    EXPECT_EQ(onFile("readers"), 3);
    EXPECT_EQ(full(), 2) << "after the pull's commit the store waits for the disk again";
    // The failed page is heard of later, from the event loop.
    EXPECT_EQ(heard, (QList<qint64>{2, 2})) << "a write made on hearing of a page waits for the disk";
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM readers")), 3);
    // Each write made on hearing of a page was committed, on the file.
    EXPECT_EQ(onFile("sheets"), 2);
}

TEST_F(Sync, OpenSheetMerge)
{
    struct Case
    {
        const char *name;
        bool pulledTransferred;
    };
    const Case cases[] = {{"pulled open sheet takes the place of ours", false},
                          {"pulled transferred sheet of the same day lives beside ours", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        repo().exec(QStringLiteral("DELETE FROM sheets"));
        repo().exec(QStringLiteral("DELETE FROM costs"));
        repo().exec(QStringLiteral("DELETE FROM tombstones"));
        const QString ours = addSheet(QStringLiteral("overrun_costs"), QStringLiteral("2026-03-05"));
        repo().upsert(QStringLiteral("reader_rows"), {},
                      {{QStringLiteral("sheet_id"), ours},
                       {QStringLiteral("reader_name"), QStringLiteral("r")},
                       {QStringLiteral("home_amount"), 500}});
        repo().upsert(QStringLiteral("payments"), {},
                      {{QStringLiteral("sheet_id"), ours},
                       {QStringLiteral("account_no"), QStringLiteral("959")},
                       {QStringLiteral("account_type"), QStringLiteral("home")},
                       {QStringLiteral("amount"), 300}});
        repo().upsert(QStringLiteral("costs"), {},
                      {{QStringLiteral("sheet_id"), ours},
                       {QStringLiteral("date"), QStringLiteral("2026-03-05")},
                       {QStringLiteral("type"), 1},
                       {QStringLiteral("amount"), 200}});
        // A day the cash box received into our sheet.
        const QString day = repo().upsert(QStringLiteral("reader_days"), {},
                                          {{QStringLiteral("reader_id"), QStringLiteral("r")},
                                           {QStringLiteral("date"), QStringLiteral("2026-03-04")},
                                           {QStringLiteral("status"), QStringLiteral("received")},
                                           {QStringLiteral("received_sheet_id"), ours}});
        // What we had was already delivered once, so the move must make it
        // waiting again.
        for (const char *t : {"reader_rows", "payments", "costs", "reader_days"})
            repo().exec(QStringLiteral("UPDATE %1 SET synced = 1").arg(QLatin1String(t)));
        tick();
        const QString theirs = Repo::newId();
        const Row pulled{
            {QStringLiteral("id"), theirs},
            {QStringLiteral("channel"), QStringLiteral("overrun_costs")},
            {QStringLiteral("date"), QStringLiteral("2026-03-05")},
            {QStringLiteral("status"), c.pulledTransferred ? QStringLiteral("transferred") : QStringLiteral("open")},
            {QStringLiteral("transfer_id"), c.pulledTransferred ? QVariant(Repo::newId()) : QVariant()},
            {QStringLiteral("created_at"), QStringLiteral("2026-03-05T07:00:00.000")},
            {QStringLiteral("updated_at"), QStringLiteral("2026-03-05T07:00:00.000")}};
        notes = 0;
        EXPECT_TRUE(repo().applyRemote(QStringLiteral("sheets"), {pulled}));
        EXPECT_EQ(notes, 1);
        const QString open = cell(QStringLiteral("SELECT id FROM sheets WHERE channel = 'overrun_costs' AND date = "
                                                 "'2026-03-05' AND transfer_id IS NULL"))
                                 .toString();
        const Row dayAfter = repo().queryOne(
            QStringLiteral("SELECT received_sheet_id, synced, updated_at FROM reader_days WHERE id = ?"), {day});
        repo().exec(QStringLiteral("DELETE FROM reader_days"));
        if (c.pulledTransferred) {
            EXPECT_EQ(dayAfter.value(QStringLiteral("received_sheet_id")).toString(), ours);
            EXPECT_EQ(dayAfter.value(QStringLiteral("synced")).toInt(), 1);
            EXPECT_EQ(open, ours);
            EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM sheets")), 2);
            EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM tombstones")), 0);
            continue;
        }
        EXPECT_EQ(open, theirs);
        // The received day follows its money onto the kept sheet, and goes up.
        EXPECT_EQ(dayAfter.value(QStringLiteral("received_sheet_id")).toString(), theirs);
        EXPECT_EQ(dayAfter.value(QStringLiteral("synced")).toInt(), 0);
        EXPECT_EQ(dayAfter.value(QStringLiteral("updated_at")).toString(), repo().now());
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM sheets")), 1);
        EXPECT_EQ(cell(QStringLiteral("SELECT synced FROM sheets WHERE id = ?"), {theirs}).toInt(), 1);
        for (const char *t : {"reader_rows", "payments", "costs"}) {
            SCOPED_TRACE(t);
            EXPECT_EQ(
                count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE sheet_id = ? AND synced = 0 AND updated_at = ?")
                          .arg(QLatin1String(t)),
                      {theirs, repo().now()}),
                1);
        }
        const Rows tombs = repo().unsyncedDeletions();
        ASSERT_EQ(tombs.size(), 1);
        EXPECT_EQ(tombs.first().value(QStringLiteral("table_name")).toString(), QStringLiteral("sheets"));
        EXPECT_EQ(tombs.first().value(QStringLiteral("row_id")).toString(), ours);
    }
}

TEST_F(Sync, UploadPassesOf500)
{
    {
        Repo::Tx tx(repo());
        for (int i = 0; i < 1200; ++i)
            addReader(QStringLiteral("r%1").arg(i), QString::number(i));
        tx.commit();
    }
    QList<int> passes;
    for (;;) {
        const Rows rows = repo().unsynced(QStringLiteral("readers"));
        passes << int(rows.size());
        if (rows.isEmpty())
            break;
        EXPECT_FALSE(rows.first().contains(QStringLiteral("synced")));
        EXPECT_TRUE(rows.first().contains(QStringLiteral("updated_at")));
        repo().markSynced(QStringLiteral("readers"), rows);
        if (passes.size() > 5)
            break;
    }
    EXPECT_EQ(passes, (QList<int>{500, 500, 200, 0}));
    EXPECT_EQ(repo().pendingTotal(), 0);
}

TEST_F(Sync, RowWrittenBetweenReadAndMarkKeepsWaiting)
{
    const QString edited = addReader(QStringLiteral("a"), QStringLiteral("1"));
    const QString untouched = addReader(QStringLiteral("b"), QStringLiteral("2"));
    const QString gone = addReader(QStringLiteral("c"), QStringLiteral("3"));
    const Rows read = repo().unsynced(QStringLiteral("readers"));
    ASSERT_EQ(read.size(), 3);
    tick();
    repo().upsert(QStringLiteral("readers"), edited, {{QStringLiteral("name"), QStringLiteral("a2")}});
    repo().remove(QStringLiteral("readers"), gone);
    repo().markSynced(QStringLiteral("readers"), read);
    EXPECT_EQ(cell(QStringLiteral("SELECT synced FROM readers WHERE id = ?"), {edited}).toInt(), 0);
    EXPECT_EQ(cell(QStringLiteral("SELECT synced FROM readers WHERE id = ?"), {untouched}).toInt(), 1);
    const Rows again = repo().unsynced(QStringLiteral("readers"));
    ASSERT_EQ(again.size(), 1);
    EXPECT_EQ(again.first().value(QStringLiteral("name")).toString(), QStringLiteral("a2"));

    // Deletions: marked ones stop waiting; a later deletion of the same row
    // makes its tombstone wait again.
    const Rows tombs = repo().unsyncedDeletions();
    ASSERT_EQ(tombs.size(), 1);
    repo().markDeletionsSynced(tombs);
    EXPECT_TRUE(repo().unsyncedDeletions().isEmpty());
    repo().remove(QStringLiteral("readers"), gone);
    EXPECT_EQ(repo().unsyncedDeletions().size(), 1);
}

TEST_F(Sync, PendingCountsInTheirOrder)
{
    addReader(QStringLiteral("a"), QStringLiteral("1"));
    addReader(QStringLiteral("b"), QStringLiteral("2"));
    const QString sheet = addSheet(QStringLiteral("cash"), QStringLiteral("2026-03-05"));
    repo().upsert(QStringLiteral("closures"), {},
                  {{QStringLiteral("kind"), QStringLiteral("half")},
                   {QStringLiteral("date_from"), QStringLiteral("2026-03-01")},
                   {QStringLiteral("date_to"), QStringLiteral("2026-03-15")}});
    repo().remove(QStringLiteral("sheets"), sheet);
    // Bills and reservations are not counted here.
    repo().upsert(QStringLiteral("bills"), {},
                  {{QStringLiteral("reader_id"), QStringLiteral("r")},
                   {QStringLiteral("account_no"), QStringLiteral("1")},
                   {QStringLiteral("amount"), 5},
                   {QStringLiteral("taken_at"), repo().utcNow()},
                   {QStringLiteral("half"), QStringLiteral("2026-03-1")}});
    repo().upsert(QStringLiteral("reserved_accounts"), {},
                  {{QStringLiteral("account_no"), QStringLiteral("1")},
                   {QStringLiteral("reserved_on"), QStringLiteral("2026-03-05")}});

    const auto counts = repo().pendingSync();
    QStringList names;
    for (const auto &e : counts)
        names << e.first;
    EXPECT_EQ(names, (QStringList{"readers", "sheets", "reader_rows", "payments", "costs", "transfers", "closures",
                                  "tombstones"}));
    QList<qint64> values;
    for (const auto &e : counts)
        values << e.second;
    EXPECT_EQ(values, (QList<qint64>{2, 0, 0, 0, 0, 0, 1, 1}));
    EXPECT_EQ(repo().pendingTotal(), 4);
    ASSERT_EQ(Repo::syncLabels().size(), 7);
    EXPECT_EQ(Repo::syncLabels().at(6).second, QStringLiteral("الغلق النصف شهري والشهري"));
}

TEST_F(Sync, WipeEmptiesTheBranchDataOnly)
{
    const QString sheet = addSheet(QStringLiteral("cash"), QStringLiteral("2026-03-05"));
    repo().upsert(QStringLiteral("reader_rows"), {},
                  {{QStringLiteral("sheet_id"), sheet}, {QStringLiteral("reader_name"), QStringLiteral("r")}});
    addReader(QStringLiteral("a"), QStringLiteral("1"));
    const QString bill = repo().upsert(QStringLiteral("bills"), {},
                                       {{QStringLiteral("reader_id"), QStringLiteral("r")},
                                        {QStringLiteral("account_no"), QStringLiteral("1")},
                                        {QStringLiteral("amount"), 5},
                                        {QStringLiteral("taken_at"), repo().utcNow()},
                                        {QStringLiteral("half"), QStringLiteral("2026-03-1")}});
    repo().upsert(QStringLiteral("bill_edits"), {},
                  {{QStringLiteral("bill_id"), bill},
                   {QStringLiteral("field"), QStringLiteral("amount")},
                   {QStringLiteral("old_value"), QStringLiteral("5")},
                   {QStringLiteral("new_value"), QStringLiteral("6")}});
    repo().upsert(
        QStringLiteral("reader_days"), {},
        {{QStringLiteral("reader_id"), QStringLiteral("r")}, {QStringLiteral("date"), QStringLiteral("2026-03-05")}});
    const QString delivered = repo().upsert(QStringLiteral("reserved_accounts"), {},
                                            {{QStringLiteral("account_no"), QStringLiteral("1")},
                                             {QStringLiteral("reserved_on"), QStringLiteral("2026-03-05")}});
    repo().exec(QStringLiteral("UPDATE reserved_accounts SET synced = 1 WHERE id = ?"), {delivered});
    // Never sent: it would go up under the next account's branch.
    repo().upsert(QStringLiteral("reserved_accounts"), {},
                  {{QStringLiteral("account_no"), QStringLiteral("2")},
                   {QStringLiteral("reserved_on"), QStringLiteral("2026-03-05")}});
    repo().upsert(QStringLiteral("account_ranges"), {},
                  {{QStringLiteral("prefix"), QStringLiteral("123456")},
                   {QStringLiteral("from_serial"), 1},
                   {QStringLiteral("to_serial"), 9}});
    repo().remove(QStringLiteral("readers"), addReader(QStringLiteral("gone"), QStringLiteral("2")));
    for (const char *k : {"pull_sheets", "pull_readers", "pullover", "account_role"})
        repo().exec(QStringLiteral("INSERT INTO settings (key, value) VALUES (?, 'x')"), {QString::fromLatin1(k)});
    repo().open(repo().dbPath()); // loads the settings into the cache
    listen();

    repo().wipeData();
    EXPECT_EQ(notes, 1);
    for (const char *t : {"readers", "sheets", "reader_rows", "payments", "costs", "transfers", "closures", "bills",
                          "bill_edits", "reader_days", "tombstones"})
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(t))), 0) << t;
    EXPECT_EQ(cell(QStringLiteral("SELECT group_concat(id) FROM reserved_accounts")).toString(), delivered);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM account_ranges")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM settings WHERE key LIKE 'pull%'")), 1) << "only pull_ keys go";
    EXPECT_TRUE(repo().setting(QStringLiteral("pull_sheets")).isEmpty());
    EXPECT_EQ(repo().setting(QStringLiteral("pullover")), QStringLiteral("x"));
    EXPECT_EQ(repo().setting(QStringLiteral("account_role")), QStringLiteral("x"));
}

TEST_F(Sync, CloseBillYearsDropsOnlyDeliveredBills)
{
    clock->set(localMicros(2026, 1, 2, 10));
    auto bill = [&](const QString &takenAt, int synced) {
        const QString id = repo().upsert(QStringLiteral("bills"), {},
                                         {{QStringLiteral("reader_id"), QStringLiteral("r")},
                                          {QStringLiteral("account_no"), QStringLiteral("1")},
                                          {QStringLiteral("amount"), 5},
                                          {QStringLiteral("taken_at"), takenAt},
                                          {QStringLiteral("half"), QStringLiteral("2025-12-2")}});
        repo().exec(QStringLiteral("UPDATE bills SET synced = ? WHERE id = ?"), {synced, id});
        return id;
    };
    auto edit = [&](const QString &billId, int synced) {
        const QString id = repo().upsert(QStringLiteral("bill_edits"), {},
                                         {{QStringLiteral("bill_id"), billId},
                                          {QStringLiteral("field"), QStringLiteral("amount")},
                                          {QStringLiteral("old_value"), QStringLiteral("5")},
                                          {QStringLiteral("new_value"), QStringLiteral("6")}});
        repo().exec(QStringLiteral("UPDATE bill_edits SET synced = ? WHERE id = ?"), {synced, id});
    };
    // 2026-01-01 00:00 in Baghdad is 2025-12-31 21:00 UTC.
    const QString delivered = bill(QStringLiteral("2025-06-01T09:00:00.000000Z"), 1);
    edit(delivered, 1);
    const QString lastEvening = bill(QStringLiteral("2025-12-31T20:59:59.000000Z"), 1);
    const QString unsent = bill(QStringLiteral("2025-06-01T09:00:00.000000Z"), 0);
    const QString editUnsent = bill(QStringLiteral("2025-06-01T09:00:00.000000Z"), 1);
    edit(editUnsent, 0);
    const QString thisYear = bill(QStringLiteral("2025-12-31T21:00:00.000000Z"), 1);

    EXPECT_EQ(repo().closeBillYears(true), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM bills")), 5);
    EXPECT_EQ(notes, 0);

    EXPECT_EQ(repo().closeBillYears(false), 2);
    EXPECT_EQ(notes, 1);
    QStringList left;
    for (const Row &r : repo().query(QStringLiteral("SELECT id FROM bills")))
        left << r.value(QStringLiteral("id")).toString();
    EXPECT_FALSE(left.contains(delivered));
    EXPECT_FALSE(left.contains(lastEvening));
    EXPECT_TRUE(left.contains(unsent)) << "an unsent bill stays until it is sent";
    EXPECT_TRUE(left.contains(editUnsent)) << "a bill whose edit is unsent stays";
    EXPECT_TRUE(left.contains(thisYear));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM bill_edits")), 1);

    notes = 0;
    EXPECT_EQ(repo().closeBillYears(false), 0);
    EXPECT_EQ(notes, 0);
}

// The echoes of a device's own pushes: a sheet it withdrew in a merge must not
// come back, whichever of two clashing sheets stays must not depend on who
// pulls whom, and a withdrawal never takes rows with it.
TEST_F(Sync, MergedSheetsStayMergedAndKeepTheirRows)
{
    const QString day = QStringLiteral("2026-03-05");
    auto pulledSheet = [&](const QString &id, const QString &created, bool deleted = false) {
        return Row{{QStringLiteral("id"), id},
                   {QStringLiteral("channel"), QStringLiteral("cash")},
                   {QStringLiteral("date"), day},
                   {QStringLiteral("status"), QStringLiteral("open")},
                   {QStringLiteral("created_at"), created},
                   {QStringLiteral("updated_at"), created},
                   {QStringLiteral("deleted"), deleted}};
    };
    auto openSheets = [&] {
        QStringList ids;
        for (const Row &r : repo().rawRows(
                 QStringLiteral("SELECT id FROM sheets WHERE date = ? AND transfer_id IS NULL ORDER BY id"), {day}))
            ids << r.value(QStringLiteral("id")).toString();
        return ids;
    };
    const QString ours = addSheet(QStringLiteral("cash"), day);
    const QString row = repo().upsert(QStringLiteral("reader_rows"), {},
                                      {{QStringLiteral("sheet_id"), ours}, {QStringLiteral("reader_name"), QStringLiteral("r")}});
    const QString oursOpened = cell(QStringLiteral("SELECT created_at FROM sheets WHERE id = ?"), {ours}).toString();

    // A sheet opened after ours on another device: ours stays, theirs is left
    // to its own devices to merge.
    const Row younger = pulledSheet(Repo::newId(), oursOpened + QStringLiteral("1"));
    notes = 0;
    EXPECT_FALSE(repo().applyRemote(QStringLiteral("sheets"), {younger}));
    EXPECT_EQ(openSheets(), QStringList{ours});
    EXPECT_EQ(notes, 0);

    // One opened before ours: it takes our place and our row.
    const QString older = Repo::newId();
    EXPECT_TRUE(repo().applyRemote(QStringLiteral("sheets"), {pulledSheet(older, QStringLiteral("2026-03-05T07:00:00.000"))}));
    EXPECT_EQ(openSheets(), QStringList{older});
    EXPECT_EQ(cell(QStringLiteral("SELECT sheet_id FROM reader_rows WHERE id = ?"), {row}).toString(), older);

    // The echo of our withdrawn sheet, live or already withdrawn, and again
    // the younger one: nothing moves.
    for (const Row &echo : {pulledSheet(ours, oursOpened), pulledSheet(ours, oursOpened, true), younger}) {
        notes = 0;
        EXPECT_FALSE(repo().applyRemote(QStringLiteral("sheets"), {echo}));
        EXPECT_EQ(notes, 0);
        EXPECT_EQ(openSheets(), QStringList{older});
        EXPECT_EQ(cell(QStringLiteral("SELECT sheet_id FROM reader_rows WHERE id = ?"), {row}).toString(), older);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM tombstones WHERE row_id = ? AND synced = 0"), {ours}), 1);
    }

    // The surviving sheet withdrawn on the server while our row stands on
    // it: kept, row and all, until a clash moves the row; an empty sheet goes.
    Row gone = pulledSheet(older, QStringLiteral("2026-03-05T07:00:00.000"), true);
    gone.insert(QStringLiteral("updated_at"), QStringLiteral("2026-03-05T11:00:00.000"));
    EXPECT_FALSE(repo().applyRemote(QStringLiteral("sheets"), {gone}));
    EXPECT_EQ(openSheets(), QStringList{older});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM reader_rows WHERE id = ?"), {row}), 1);
    repo().exec(QStringLiteral("DELETE FROM reader_rows"));
    EXPECT_TRUE(repo().applyRemote(QStringLiteral("sheets"), {gone}));
    EXPECT_EQ(openSheets(), QStringList());
}

// A local row remembers the server's version it was pulled at; an unsent edit
// made on top of the version the server still holds wins whatever the clocks
// say, and the echo of a delivered edit only takes on the new version.
TEST_F(Sync, VersionsDecideOverClocks)
{
    const QString id = addReader(QStringLiteral("local"), QStringLiteral("7"));
    const QString v1 = QStringLiteral("2026-03-05T06:00:00.000001+00:00");
    const QString v2 = QStringLiteral("2026-03-05T06:00:05.000001+00:00");
    // Written on a device three hours ahead of ours.
    const QString ahead = QStringLiteral("2026-03-05T23:00:00.000");
    auto pulled = [&](const QString &name, const QString &stamp, const QString &version) {
        return Row{{QStringLiteral("id"), id},           {QStringLiteral("name"), name},
                   {QStringLiteral("seal_no"), QStringLiteral("7")}, {QStringLiteral("created_at"), stamp},
                   {QStringLiteral("updated_at"), stamp}, {QStringLiteral("server_at"), version}};
    };
    EXPECT_TRUE(repo().applyRemote(QStringLiteral("readers"), {pulled(QStringLiteral("ahead"), ahead, v1)}));
    EXPECT_EQ(cell(QStringLiteral("SELECT server_at FROM readers WHERE id = ?"), {id}).toString(), v1);

    // Our edit, stamped hours "before" the pulled one, then the same version
    // again (the overlap of the next pull): ours stays and goes up with v1.
    repo().upsert(QStringLiteral("readers"), id, {{QStringLiteral("name"), QStringLiteral("ours")}});
    EXPECT_FALSE(repo().applyRemote(QStringLiteral("readers"), {pulled(QStringLiteral("ahead"), ahead, v1)}));
    const Rows up = repo().unsynced(QStringLiteral("readers"));
    ASSERT_EQ(up.size(), 1);
    EXPECT_EQ(up.first().value(QStringLiteral("name")).toString(), QStringLiteral("ours"));
    EXPECT_EQ(up.first().value(QStringLiteral("server_at")).toString(), v1);

    // Delivered and stored at v2; its echo changes nothing.
    repo().markSynced(QStringLiteral("readers"), up, {{id, v2}});
    EXPECT_EQ(cell(QStringLiteral("SELECT server_at FROM readers WHERE id = ?"), {id}).toString(), v2);
    const QString ourStamp = up.first().value(QStringLiteral("updated_at")).toString();
    Row echo = pulled(QStringLiteral("ours"), ourStamp, v2);
    echo.insert(QStringLiteral("created_at"), ahead);
    notes = 0;
    EXPECT_FALSE(repo().applyRemote(QStringLiteral("readers"), {echo}));
    EXPECT_EQ(notes, 0);
    // Another write under the very same stamp moved the version on: the
    // server's content is taken, not only its version.
    Row other = pulled(QStringLiteral("same stamp, other write"), ourStamp, QStringLiteral("2026-03-05T06:00:30+00:00"));
    EXPECT_TRUE(repo().applyRemote(QStringLiteral("readers"), {other}));
    EXPECT_EQ(cell(QStringLiteral("SELECT name FROM readers WHERE id = ?"), {id}).toString(),
              QStringLiteral("same stamp, other write"));

    // A true conflict (the server moved on since): the later stamp wins.
    repo().upsert(QStringLiteral("readers"), id, {{QStringLiteral("name"), QStringLiteral("ours again")}});
    EXPECT_TRUE(repo().applyRemote(QStringLiteral("readers"),
                                   {pulled(QStringLiteral("theirs"), ahead, QStringLiteral("2026-03-05T06:01:00+00:00"))}));
    EXPECT_EQ(cell(QStringLiteral("SELECT name FROM readers WHERE id = ?"), {id}).toString(), QStringLiteral("theirs"));
}

// The version rule as three devices of one branch meet it, each device's
// store in turn: W's edit lands at v1; Y's offline edit on v0 is refused (the
// answer names W's stamp, so Y keeps no version from it) and Y takes W's row
// from the pull; X edited on v1 with its clock behind, and since the refused
// write left v1 standing, the pull's overlap keeps X's edit waiting to go up.
// A pass sent twice is answered with the version of the first: the echo that
// follows changes nothing.
TEST_F(Sync, ARefusedWriteBetweenTwoEditsAndAPassSentTwice)
{
    const QString v0 = QStringLiteral("2026-03-05T06:00:00.000001+00:00");
    const QString v1 = QStringLiteral("2026-03-05T07:00:00.000001+00:00");
    const QString v2 = QStringLiteral("2026-03-05T07:30:00.000001+00:00");
    const QString first = QStringLiteral("2026-03-05T08:00:00.000");
    const QString wStamp = QStringLiteral("2026-03-05T10:00:00.000");
    const QString id = Repo::newId();
    auto pulled = [&](const QString &name, const QString &stamp, const QString &version) {
        return Row{{QStringLiteral("id"), id},          {QStringLiteral("name"), name},
                   {QStringLiteral("seal_no"), QStringLiteral("7")}, {QStringLiteral("created_at"), first},
                   {QStringLiteral("updated_at"), stamp}, {QStringLiteral("server_at"), version}};
    };
    auto name = [&] { return cell(QStringLiteral("SELECT name FROM readers WHERE id = ?"), {id}).toString(); };
    auto at = [&](const QString &local) {
        clock->set(QDateTime::fromString(local, Qt::ISODate).toMSecsSinceEpoch() * 1000);
    };

    // Y: pulled v0, edited offline (its own clock at 09:00).
    EXPECT_TRUE(repo().applyRemote(QStringLiteral("readers"), {pulled(QStringLiteral("first"), first, v0)}));
    at(QStringLiteral("2026-03-05T09:00:00"));
    repo().upsert(QStringLiteral("readers"), id, {{QStringLiteral("name"), QStringLiteral("Y's edit")}});
    const Rows ySent = repo().unsynced(QStringLiteral("readers"));
    ASSERT_EQ(ySent.size(), 1);
    // Refused: the server answers with W's row at v1, not Y's stamp, so no
    // version is taken; the row counts as delivered.
    repo().markSynced(QStringLiteral("readers"), ySent, {});
    EXPECT_EQ(cell(QStringLiteral("SELECT server_at FROM readers WHERE id = ?"), {id}).toString(), v0);
    EXPECT_TRUE(repo().applyRemote(QStringLiteral("readers"), {pulled(QStringLiteral("W's edit"), wStamp, v1)}));
    EXPECT_EQ(name(), QStringLiteral("W's edit")) << "Y ends on W's edit";
    EXPECT_EQ(repo().pendingTotal(), 0);

    // X: pulled v1, edited with its clock three hours behind W's.
    repo().exec(QStringLiteral("DELETE FROM readers"));
    EXPECT_TRUE(repo().applyRemote(QStringLiteral("readers"), {pulled(QStringLiteral("W's edit"), wStamp, v1)}));
    at(QStringLiteral("2026-03-05T07:10:00"));
    repo().upsert(QStringLiteral("readers"), id, {{QStringLiteral("name"), QStringLiteral("X's edit")}});
    // Y's refused write left v1 as it was: the overlap brings v1 again and
    // X's edit made on it stays, waiting to go up with base v1.
    notes = 0;
    EXPECT_FALSE(repo().applyRemote(QStringLiteral("readers"), {pulled(QStringLiteral("W's edit"), wStamp, v1)}));
    EXPECT_EQ(notes, 0);
    const Rows xSent = repo().unsynced(QStringLiteral("readers"));
    ASSERT_EQ(xSent.size(), 1);
    EXPECT_EQ(xSent.first().value(QStringLiteral("name")).toString(), QStringLiteral("X's edit"));
    EXPECT_EQ(xSent.first().value(QStringLiteral("server_at")).toString(), v1);
    const QString xStamp = xSent.first().value(QStringLiteral("updated_at")).toString();

    // Stored at v2, but the answer was lost (a kill): the same pass goes
    // again, changes nothing on the server and is answered with v2.
    const Rows again = repo().unsynced(QStringLiteral("readers"));
    ASSERT_EQ(again.size(), 1);
    EXPECT_EQ(again.first().value(QStringLiteral("updated_at")).toString(), xStamp);
    repo().markSynced(QStringLiteral("readers"), again, {{id, v2}});
    EXPECT_EQ(repo().pendingTotal(), 0);
    notes = 0;
    EXPECT_FALSE(repo().applyRemote(QStringLiteral("readers"), {pulled(QStringLiteral("X's edit"), xStamp, v2)}));
    EXPECT_EQ(notes, 0);
    EXPECT_EQ(name(), QStringLiteral("X's edit"));
    EXPECT_EQ(cell(QStringLiteral("SELECT server_at FROM readers WHERE id = ?"), {id}).toString(), v2);
}

TEST_F(Sync, ARowRefusedForGoodStopsWaitingIntoTheLog)
{
    const QString a = addReader(QStringLiteral("a"), QStringLiteral("1"));
    const QString b = addReader(QStringLiteral("b"), QStringLiteral("2"));
    const Rows up = repo().unsynced(QStringLiteral("readers"));
    ASSERT_EQ(up.size(), 2);
    notes = 0;
    for (const Row &r : up)
        repo().refuseRow(QStringLiteral("readers"), r, r.value(QStringLiteral("id")) == a ? QStringLiteral("42501: first") : QStringLiteral("22023: second"));
    EXPECT_EQ(notes, 2);
    EXPECT_EQ(repo().pendingTotal(), 0);
    const QList<Repo::RefusedRow> log = repo().refusedRows();
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log.first().rowId, b) << "newest first";
    EXPECT_EQ(log.first().message, QStringLiteral("22023: second"));
    EXPECT_EQ(log.last().table, QStringLiteral("readers"));
    EXPECT_EQ(log.last().at, repo().now());
    // Edited after it was read for upload: the edit still goes up.
    const QString c = addReader(QStringLiteral("c"), QStringLiteral("4"));
    const Rows again = repo().unsynced(QStringLiteral("readers"));
    tick();
    repo().upsert(QStringLiteral("readers"), c, {{QStringLiteral("name"), QStringLiteral("c2")}});
    repo().refuseRow(QStringLiteral("readers"), again.first(), QStringLiteral("x"));
    EXPECT_EQ(repo().pendingTotal(), 1);
    repo().open(repo().dbPath());
    EXPECT_EQ(repo().refusedRows().size(), 3) << "the log outlives the run";
}
