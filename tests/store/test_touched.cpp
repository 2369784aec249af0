#include "store_fixture.h"
#include "load_sums.h"

#include "data/store/sheet_writes.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <cstring>

using models::Channel;
using testing_support::sums;

class Touched : public StoreTest
{
protected:
    // The tables the notifying write touched, as its listeners see them.
    QStringList touchedBy(const std::function<void()> &write)
    {
        QStringList seen;
        bool notified = false;
        const auto conn = QObject::connect(&repo(), &Repo::changed, [&] {
            seen = repo().changedTables();
            notified = true;
        });
        write();
        if (!notified)
            repo().notify(); // a write the caller notifies for (upsert, exec)
        QObject::disconnect(conn);
        return seen;
    }
};

// Each kind of write names at least the tables whose rows it changed (also
// through a cascade or a raw statement) and none it left alone, so a screen
// that skips its load on the others never shows stale rows.
TEST_F(Touched, EachKindOfWriteNamesTheTablesItMayHaveChanged)
{
    const QString sheet = repo().openSheet(Channel::cash, QStringLiteral("2026-03-05")).id;
    const models::Reader ali = person(QStringLiteral("علي"), QStringLiteral("12"));
    const QString row = repo().saveReaderRow(sheet, {}, ali, sums(1500), 2);
    const QString doomed = repo().openSheet(Channel::cash, QStringLiteral("2026-03-04")).id;
    repo().saveReaderRow(doomed, {}, ali, sums(700), 0);

    struct Case
    {
        const char *name;
        std::function<void()> write;
        QStringList touches;
        QStringList leaves;
    };
    const QStringList money = {QStringLiteral("reader_rows"), QStringLiteral("payments"), QStringLiteral("costs")};
    const QString rowsT = QStringLiteral("reader_rows"), costsT = QStringLiteral("costs"),
                  sheetsT = QStringLiteral("sheets"), closuresT = QStringLiteral("closures"),
                  settingsT = QStringLiteral("settings"), transfersT = QStringLiteral("transfers"),
                  readersT = QStringLiteral("readers"), tombsT = QStringLiteral("tombstones");
    const std::vector<Case> cases = {
        {"a saved reader row", [&] { repo().saveReaderRow(sheet, row, ali, sums(900), 2); }, {rowsT},
         {costsT, closuresT, settingsT, transfersT, readersT}},
        {"a cost written as a row", [&] { cost({}); }, {costsT}, {rowsT, sheetsT, closuresT, settingsT}},
        {"a closure", [&] {
             repo().saveClosure({}, models::ClosureKind::half, models::TransferScope::cash,
                                QStringLiteral("2026-03-01"), QStringLiteral("2026-03-15"));
         },
         {closuresT}, money + QStringList{sheetsT, settingsT}},
        {"a setting", [&] { repo().saveSettings({{QStringLiteral("pct_good"), QStringLiteral("85")}}); }, {settingsT},
         money + QStringList{sheetsT, closuresT}},
        {"a person", [&] { person(QStringLiteral("عمر"), QStringLiteral("13")); }, {readersT}, money},
        // The reader rows go by the foreign key's cascade, which no statement names.
        {"a sheet deleted with its rows", [&] { repo().remove(sheetsT, doomed); }, {sheetsT, rowsT, tombsT},
         {costsT, closuresT, settingsT}},
        {"a raw statement that changes no row", [&] {
             repo().exec(QStringLiteral("UPDATE costs SET amount = amount WHERE id = 'none'"));
         },
         {costsT}, {rowsT, closuresT}},
        {"a pulled page that changes nothing", [&] { repo().applyRemote(closuresT, {}); }, {closuresT}, money},
        {"a notification without a write", [&] { repo().notify(); }, {}, Repo::allTables()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList seen = touchedBy(c.write);
        for (const QString &t : c.touches)
            EXPECT_TRUE(seen.contains(t)) << t.toStdString() << " missing from " << seen.join(u',').toStdString();
        for (const QString &t : c.leaves)
            EXPECT_FALSE(seen.contains(t)) << t.toStdString() << " in " << seen.join(u',').toStdString();
    }
}

// What the store cannot follow row by row counts as touching every table:
// another connection's commit, a reopen. A stamp over a set of tables moves
// exactly when one of them is touched; an unknown name with every write.
TEST_F(Touched, UnfollowedChangesTouchEveryTableAndStampsFollowTheirTables)
{
    repo().notify();
    const QStringList costsOnly = {QStringLiteral("costs")};
    const QStringList unknown = {QStringLiteral("no_such_table")};
    quint64 costs = repo().tablesStamp(costsOnly), any = repo().tablesStamp(unknown);
    repo().saveClosure({}, models::ClosureKind::half, models::TransferScope::cash, QStringLiteral("2026-03-01"),
                       QStringLiteral("2026-03-15"));
    EXPECT_EQ(repo().tablesStamp(costsOnly), costs);
    EXPECT_NE(repo().tablesStamp(unknown), any);
    cost({});
    EXPECT_NE(repo().tablesStamp(costsOnly), costs);

    {
        SQLite::Database other(repo().dbPath().toStdString(), SQLite::OPEN_READWRITE);
        other.exec("UPDATE settings SET value = value");
        other.exec("INSERT INTO settings (key, value) VALUES ('from_another_copy', '1')");
    }
    const QStringList seen = touchedBy([&] { repo().notify(); });
    EXPECT_EQ(seen, Repo::allTables());

    costs = repo().tablesStamp(costsOnly);
    openRepo();
    EXPECT_NE(repo().tablesStamp(costsOnly), costs) << "a reopen may show another file";
}

// The hook's table names are SQLite's own: once a schema is freed (a reopen,
// a schema change) another table's name can stand where an earlier one
// stood, and each row still counts for its own table.
TEST_F(Touched, ATableNameWhereAnotherStoodCountsForItsOwnTable)
{
    const QStringList readers = {QStringLiteral("readers")}, costs = {QStringLiteral("costs")};
    const quint64 readersBefore = repo().tablesStamp(readers), costsBefore = repo().tablesStamp(costs);
    char name[16] = "costs";
    Repo::rowTouchedForTests(name);
    std::strcpy(name, "readers");
    Repo::rowTouchedForTests(name);
    EXPECT_EQ(repo().tablesStamp(costs), costsBefore + 1);
    EXPECT_EQ(repo().tablesStamp(readers), readersBefore + 1) << "counted for the table that stood there before";
}

// A write names the sheets whose rows it changed, by any path the hook sees
// (a row saved, a list, a cost of the sheet, a row moved between sheets, a
// sheet deleted with its rows), and leaves the others; what the store cannot
// follow row by row (a raw statement over those tables, a pull, another
// connection's commit, a reopen) counts for every sheet.
TEST_F(Touched, SheetWritesNameTheSheetsTheyChanged)
{
    const QString a = repo().openSheet(Channel::cash, QStringLiteral("2026-03-05")).id;
    const QString b = repo().openSheet(Channel::cash, QStringLiteral("2026-03-06")).id;
    const QString c = repo().openSheet(Channel::cash, QStringLiteral("2026-03-07")).id;
    const models::Reader ali = person(QStringLiteral("علي"), QStringLiteral("12"));
    const models::Reader mona = person(QStringLiteral("منى"), {}, models::PersonRole::cashier);
    const QString rowA = repo().saveReaderRow(a, {}, ali, sums(1500), 2);
    repo().saveReaderRow(c, {}, ali, sums(100), 0);

    struct Case
    {
        const char *name;
        std::function<void()> write;
        QStringList touched; // of a, b, c
        QStringList left;    // untouched
    };
    const QStringList all{a, b, c};
    const std::vector<Case> cases = {
        {"a row saved", [&] { repo().saveReaderRow(a, rowA, ali, sums(900), 2); }, {a}, {b, c}},
        {"a list saved",
         [&] { repo().savePayment(b, {}, QStringLiteral("595555000001"), models::AccountType::home, 300, mona, {}); },
         {b}, {a, c}},
        {"a cost of a sheet",
         [&] { cost({{QStringLiteral("sheet_id"), b}, {QStringLiteral("date"), QStringLiteral("2026-03-06")}}); }, {b},
         {a, c}},
        {"a cost of no sheet", [&] { cost({}); }, {}, all},
        {"a row moved to another sheet",
         [&] { repo().upsert(QStringLiteral("reader_rows"), rowA, {{QStringLiteral("sheet_id"), b}}); }, {a, b}, {c}},
        // Its rows' held marks go by a plain update by condition.
        {"a sheet readied", [&] { repo().setSheetReady(c, true); }, {c}, {a, b}},
        {"a sheet deleted with its rows", [&] { repo().remove(QStringLiteral("sheets"), c); }, {c}, {a, b}},
        {"a setting", [&] { repo().saveSettings({{QStringLiteral("pct_good"), QStringLiteral("85")}}); }, {}, all},
        {"a raw statement over reader rows",
         [&] { repo().exec(QStringLiteral("INSERT OR REPLACE INTO reader_rows SELECT * FROM reader_rows WHERE 0")); },
         all, {}},
        {"a pulled page of payments", [&] { repo().applyRemote(QStringLiteral("payments"), {}); }, all, {}},
        {"another connection's commit",
         [&] {
             {
                 SQLite::Database other(repo().dbPath().toStdString(), SQLite::OPEN_READWRITE);
                 other.exec("INSERT INTO settings (key, value) VALUES ('from_another_copy', '1')");
             }
             repo().notify();
         },
         all, {}},
        {"a reopen", [&] { openRepo(); }, all, {}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        const sheet_writes::Mark mark = sheet_writes::mark();
        k.write();
        const auto name = [&](const QString &s) { return s == a ? "a" : s == b ? "b" : "c"; };
        for (const QString &s : k.touched)
            EXPECT_TRUE(sheet_writes::touched(s, mark)) << name(s);
        for (const QString &s : k.left)
            EXPECT_FALSE(sheet_writes::touched(s, mark)) << name(s);
        // Nothing since: no sheet counts as written.
        const sheet_writes::Mark after = sheet_writes::mark();
        EXPECT_FALSE(sheet_writes::touched(a, after));
    }
}
