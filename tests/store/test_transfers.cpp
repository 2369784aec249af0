/*
 * These tests drive transfers: ready sheets and costs are stamped with a transfer's id, and their
 * money then counts on the transfer's date. The fixture writes sheets, reader rows and costs
 * straight into the store, so a test starts in the state it needs, and the results are read back
 * through the store's queries and through plain SQL. The later tests read a sum first, change the
 * data by one path, and read again, because the store keeps sums between reads. Their steps share
 * one database and run in order, so an expected number includes what earlier steps left behind.
 * One derived fixture repeats the seven-day list in a time zone with clock changes.
 */
#include "store_fixture.h"

#include "core/format.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QTimeZone>

#include <ctime>

using namespace testing_support;
using namespace models;

namespace {

// Helpers that write through the store and read single cells back by SQL. A negative amount in a
// list stands for a held row, so {100, -40} means 100 that can go and 40 that stays behind.
class Transfers : public StoreTest
{
protected:
    void TearDown() override
    {
        // The hook is set on Repo itself and not on one store, so it would outlive this fixture
        // and run in the next test's transfer with references to locals that are gone. It is
        // cleared before the base class takes the store down.
        Repo::setTransferHookForTests({});
        StoreTest::TearDown();
    }
    // A ready sheet with one reader row per amount (negative: held).
    QString readySheet(Channel c, const QString &day, const QList<qint64> &rows,
                       const QString &who = QStringLiteral("r"))
    {
        // The empty id makes upsert create a row and return its new id. The status is written
        // directly as ready, so a sheet can be ready while some of its rows are held, and can even
        // be ready with no rows at all.
        const QString id = repo().upsert(QStringLiteral("sheets"), {},
                                         {{QStringLiteral("channel"), code(c)},
                                          {QStringLiteral("date"), day},
                                          {QStringLiteral("status"), QStringLiteral("ready")}});
        // The counter makes the reader names differ within a sheet (r0, r1 and so on). The rows
        // carry no reader_id, so they belong to no listed person.
        int i = 0;
        for (qint64 a : rows)
            repo().upsert(QStringLiteral("reader_rows"), {},
                          {{QStringLiteral("sheet_id"), id},
                           {QStringLiteral("reader_name"), who + QString::number(i++)},
                           {QStringLiteral("home_amount"), a < 0 ? -a : a},
                           {QStringLiteral("held"), a < 0 ? 1 : 0}});
        tick();
        return id;
    }
    // A cost on no sheet, marked ready by its own flag. Costs on a sheet are written with cost()
    // and a sheet_id instead, and go by the status of their sheet.
    QString readyCost(TransferScope scope, qint64 amount)
    {
        return cost(
            {{QStringLiteral("scope"), name(scope)}, {QStringLiteral("ready"), 1}, {QStringLiteral("amount"), amount}});
    }
    QString statusOf(const QString &sheet)
    {
        return cell(QStringLiteral("SELECT status FROM sheets WHERE id = ?"), {sheet}).toString();
    }
    // Returned as a QVariant and not as text, so a test can tell a NULL transfer_id from a stored
    // value with isNull().
    QVariant transferOf(const QString &sheet)
    {
        return cell(QStringLiteral("SELECT transfer_id FROM sheets WHERE id = ?"), {sheet});
    }
};

} // namespace

TEST_F(Transfers, HeldRowGoesOnInANewOpenSheet)
{
    // Rows 100 and 200 go with the transfer and the held 300 stays behind. The two sides both come
    // to 300, so the row count of 2 on the old sheet is what shows that the held row really left
    // it.
    const QString s = readySheet(Channel::cash, QStringLiteral("2026-03-04"), {100, 200, -300});
    const QString t = repo().transfer(TransferScope::cash, QStringLiteral("2026-03-05"));
    EXPECT_EQ(notes, 1);
    EXPECT_EQ(transferOf(s).toString(), t);
    EXPECT_EQ(statusOf(s), QStringLiteral("transferred"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM reader_rows WHERE sheet_id = ?"), {s}), 2);
    // The transferred sheet is excluded by its transfer_id, so the one sheet left is the one made
    // for the held row. It takes over the channel and the day of the old sheet, not the day of the
    // transfer.
    const QList<Sheet> open = repo().sheetsWhere(QStringLiteral("s.transfer_id IS NULL"));
    ASSERT_EQ(open.size(), 1);
    EXPECT_EQ(open.first().status, SheetStatus::open);
    EXPECT_EQ(open.first().date, QStringLiteral("2026-03-04"));
    EXPECT_EQ(open.first().channel, Channel::cash);
    EXPECT_EQ(open.first().total, 300) << "the row is no longer held";
    // Asking for the same channel and day must give the new open sheet and neither the transferred
    // one nor a third, or a clerk's further rows would land apart from the row that was held back.
    EXPECT_EQ(repo().openSheet(Channel::cash, QStringLiteral("2026-03-04")).id, open.first().id);

    const QList<Transfer> list = repo().transfers(TransferScope::cash);
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list.first().sheetCount, 1);
    EXPECT_EQ(list.first().readersTotal, 300);
    EXPECT_EQ(list.first().date, QStringLiteral("2026-03-05"));
    // The number shown to users is derived, not stored apart: the first eight characters of the
    // transfer's id in upper case.
    EXPECT_EQ(list.first().number(), t.left(8).toUpper());
    EXPECT_EQ(repo().transferSheets(t).size(), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM transfers WHERE notes = '' AND scope = 'cash'")), 1);
}

TEST_F(Transfers, AllRowsHeld)
{
    // With another ready sheet: that one moves, the held one reopens.
    const QString held = readySheet(Channel::cash, QStringLiteral("2026-03-03"), {-50, -60});
    const QString other = readySheet(Channel::cash, QStringLiteral("2026-03-04"), {70});
    const QString t = repo().transfer(TransferScope::cash, QStringLiteral("2026-03-05"));
    EXPECT_EQ(transferOf(other).toString(), t);
    // When nothing on a sheet can go, no second sheet is needed: the same sheet opens again under
    // its own id, keeps its two rows, and their held marks are cleared.
    EXPECT_EQ(statusOf(held), QStringLiteral("open"));
    EXPECT_TRUE(transferOf(held).isNull());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM reader_rows WHERE sheet_id = ? AND held = 0"), {held}), 2);

    // Alone: the transfer fails and the sheet stays ready with its rows held.
    repo().setSheetReady(held, true);
    // The marks are set after the sheet is made ready, because readying a sheet also updates the
    // held marks of its rows. In the other order the rows would not be held when the transfer
    // runs.
    repo().exec(QStringLiteral("UPDATE reader_rows SET held = 1 WHERE sheet_id = ?"), {held});
    notes = 0;
    EXPECT_EQ(message([&] { repo().transfer(TransferScope::cash, QStringLiteral("2026-03-06")); }),
              QStringLiteral("لم يُؤشَّر أي قارئ مقياس للترحيل"));
    // A refused transfer must not notify, since nothing changed. The one transfer counted below is
    // the earlier successful one.
    EXPECT_EQ(notes, 0);
    EXPECT_EQ(statusOf(held), QStringLiteral("ready"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM transfers")), 1);

    // Having nothing ready in the scope is refused with a different message than having ready
    // sheets whose rows are all held, so the two cases must stay apart in the transfer's checks.
    EXPECT_EQ(message([&] { repo().transfer(TransferScope::electronic, QStringLiteral("2026-03-06")); }),
              QStringLiteral("لا يوجد كشف أو كلفة مجهّزة للترحيل"));
}

TEST_F(Transfers, CostsOnlyAndViolationCostSheets)
{
    // A transfer may consist of costs alone. The ready cost of 250 gets the transfer's id and
    // loses its ready flag, while the second cost of the same scope, never marked ready, keeps a
    // NULL transfer_id.
    const QString c = readyCost(TransferScope::cash, 250);
    const QString notReady = cost({{QStringLiteral("scope"), QStringLiteral("cash")}});
    const QString t = repo().transfer(TransferScope::cash, QStringLiteral("2026-03-05"));
    EXPECT_EQ(cell(QStringLiteral("SELECT transfer_id FROM costs WHERE id = ?"), {c}).toString(), t);
    EXPECT_EQ(cell(QStringLiteral("SELECT ready FROM costs WHERE id = ?"), {c}).toInt(), 0);
    EXPECT_TRUE(cell(QStringLiteral("SELECT transfer_id FROM costs WHERE id = ?"), {notReady}).isNull());
    EXPECT_EQ(repo().transfers(TransferScope::cash).first().costsTotal, 250);
    EXPECT_EQ(repo().transferCosts(t).size(), 1);

    // Violations: the costs of a ready cost sheet go with it; ready costs
    // outside sheets of that scope stay.
    const QString sheet = repo().upsert(QStringLiteral("sheets"), {},
                                        {{QStringLiteral("channel"), QStringLiteral("overrun_costs")},
                                         {QStringLiteral("date"), QStringLiteral("2026-03-05")},
                                         {QStringLiteral("status"), QStringLiteral("ready")}});
    // No ready flag is set on this cost: it goes because its sheet is ready. The next cost is the
    // opposite case, flagged ready but on no sheet, and in this scope it stays.
    const QString inSheet = cost({{QStringLiteral("sheet_id"), sheet},
                                  {QStringLiteral("scope"), QStringLiteral("overruns")},
                                  {QStringLiteral("amount"), 75}});
    const QString outside = readyCost(TransferScope::overruns, 30);
    EXPECT_EQ(repo().readyOverrunCosts(TransferScope::overruns).size(), 1);
    const QString v = repo().transfer(TransferScope::overruns, QStringLiteral("2026-03-06"));
    EXPECT_EQ(cell(QStringLiteral("SELECT transfer_id FROM costs WHERE id = ?"), {inSheet}).toString(), v);
    EXPECT_TRUE(cell(QStringLiteral("SELECT transfer_id FROM costs WHERE id = ?"), {outside}).isNull());
    const Transfer moved = repo().transfers(TransferScope::overruns).first();
    // Only the 75 from the sheet is counted; had the cost outside gone too, the total would be
    // 105.
    EXPECT_EQ(moved.costsTotal, 75);
    EXPECT_EQ(moved.sheetCount, 1);
}

TEST_F(Transfers, ChangeBetweenReadAndWriteRollsEverythingBack)
{
    struct Case
    {
        const char *name;
        const char *change; // SQL run by the hook; ? is the second sheet or the cost
        // Picks the row the SQL is bound to: the second cost when true, the second sheet when
        // false.
        bool onCost;
        const char *message;
    };
    // Two ways for a sheet to stop being transferable and two for a cost. The status or flag and
    // the transfer_id are changed in separate cases, so a check that looks at just one of them is
    // caught.
    const Case cases[] = {
        {"a sheet made open again", "UPDATE sheets SET status = 'open' WHERE id = ?", false,
         "أحد الكشوفات لم يعد جاهزاً للترحيل"},
        {"a sheet transferred elsewhere", "UPDATE sheets SET status = 'transferred', transfer_id = 'x' WHERE id = ?",
         false, "أحد الكشوفات لم يعد جاهزاً للترحيل"},
        {"a cost no longer ready", "UPDATE costs SET ready = 0 WHERE id = ?", true, "إحدى الكلف لم تعد مجهّزة للترحيل"},
        {"a cost already transferred", "UPDATE costs SET transfer_id = 'x' WHERE id = ?", true,
         "إحدى الكلف لم تعد مجهّزة للترحيل"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one database, and the checks below count whole tables, so each case
        // starts from empty ones. Rows left by an earlier case would also be ready and join the
        // next transfer.
        for (const char *t : {"sheets", "reader_rows", "costs", "transfers"})
            repo().exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
        // The held 20 matters here: a completed transfer would make a new open sheet for it.
        // Finding exactly two sheets and the row still held on this one shows that this part was
        // undone or never begun.
        const QString first = readySheet(Channel::cash, QStringLiteral("2026-03-02"), {10, -20});
        const QString second = readySheet(Channel::cash, QStringLiteral("2026-03-03"), {30});
        const QString firstCost = readyCost(TransferScope::cash, 40);
        const QString secondCost = readyCost(TransferScope::cash, 50);
        // The change hits the second sheet or cost while the checks below look at the first, which
        // the hook never touches. Any transfer_id or changed status found there could only come
        // from a half-finished transfer.
        const QString target = c.onCost ? secondCost : second;
        // Runs inside transfer(), after it has read what is ready and before it writes. exec()
        // does not notify by itself, so the count of notifications below stays 0 unless the
        // transfer sends one.
        Repo::setTransferHookForTests([&] { repo().exec(QString::fromUtf8(c.change), {target}); });
        notes = 0;
        EXPECT_EQ(message([&] { repo().transfer(TransferScope::cash, QStringLiteral("2026-03-05")); }),
                  QString::fromUtf8(c.message));
        // The hook holds references to this turn's case and target, so it has to go before the
        // turn ends and the next one fills the tables.
        Repo::setTransferHookForTests({});
        EXPECT_EQ(notes, 0);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM transfers")), 0) << "no transfer row remains";
        EXPECT_EQ(statusOf(first), QStringLiteral("ready"));
        EXPECT_TRUE(transferOf(first).isNull());
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM sheets")), 2) << "no sheet made for the held row";
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM reader_rows WHERE sheet_id = ? AND held = 1"), {first}),
                  1);
        EXPECT_EQ(cell(QStringLiteral("SELECT ready FROM costs WHERE id = ?"), {firstCost}).toInt(), 1);
        EXPECT_TRUE(cell(QStringLiteral("SELECT transfer_id FROM costs WHERE id = ?"), {firstCost}).isNull());
    }
}

TEST_F(Transfers, MoneyCountsInTheMonthOfItsTransfer)
{
    const Reader ali = person(QStringLiteral("علي"), QStringLiteral("1"));
    // The sheet is dated in February but transferred on 1 March, so the two dates fall in
    // different months and a query that groups by the sheet's date gives a wrong key.
    const QString feb = readySheet(Channel::cash, QStringLiteral("2026-02-27"), {});
    repo().upsert(QStringLiteral("reader_rows"), {},
                  {{QStringLiteral("sheet_id"), feb},
                   {QStringLiteral("reader_id"), ali.id},
                   {QStringLiteral("reader_name"), ali.name},
                   {QStringLiteral("home_amount"), 100},
                   {QStringLiteral("high_amount"), 10},
                   {QStringLiteral("receipts"), 3}});
    // Two equal payments are two amounts.
    for (const char *type : {"ct", "ct", "commercialHigh"})
        repo().upsert(QStringLiteral("payments"), {},
                      {{QStringLiteral("sheet_id"), feb},
                       {QStringLiteral("account_no"), QStringLiteral("1")},
                       {QStringLiteral("account_type"), QString::fromLatin1(type)},
                       {QStringLiteral("amount"), 5}});
    const QString t = repo().transfer(TransferScope::cash, QStringLiteral("2026-03-01"));
    // The electronic money is the mirror case: same sheet day, but transferred on 28 February, so
    // it belongs to February. Its 1000 must stay out of the queries that ask for cash alone.
    readySheet(Channel::eReaders, QStringLiteral("2026-02-27"), {1000});
    repo().transfer(TransferScope::electronic, QStringLiteral("2026-02-28"));

    const auto months =
        repo().monthLoads({TransferScope::cash}, QStringLiteral("2026-01-01"), QStringLiteral("2026-12-31"));
    // A month without transferred money has no key at all, so the year's range yields a single
    // entry. In it, industrial is the row's high amount of 10 plus the two ct payments of 5, which
    // makes 20; merging equal payments would give 15.
    ASSERT_EQ(months.keys(), QStringList{QStringLiteral("2026-03")});
    EXPECT_EQ(months.value(QStringLiteral("2026-03")).home, 100);
    EXPECT_EQ(months.value(QStringLiteral("2026-03")).industrial, 20);
    EXPECT_EQ(months.value(QStringLiteral("2026-03")).highCommercial, 5);
    EXPECT_EQ(repo().yearLoads({TransferScope::cash, TransferScope::electronic}, 2026).keys(),
              (QStringList{QStringLiteral("2026-02"), QStringLiteral("2026-03")}));
    const auto days =
        repo().dayTransferred({TransferScope::cash}, QStringLiteral("2026-02-01"), QStringLiteral("2026-03-31"));
    // The day's sum joins reader rows and payments: 100 + 10 from the row and 3 x 5 from the
    // payments make 125. Days with nothing are left out of the map.
    EXPECT_EQ(days, (QMap<QString, qint64>{{QStringLiteral("2026-03-01"), 125}}));
    const QList<ReaderTotal> february =
        repo().rangeReaderTotals(QStringLiteral("2026-02-01"), QStringLiteral("2026-02-28"));
    // Ali is listed with zero because he is an active reader. The electronic reader with 1000 is
    // absent although that transfer is dated in this range, since no scopes were passed and the
    // electronic one is not included by default.
    ASSERT_EQ(february.size(), 1) << "the active reader, with nothing";
    EXPECT_EQ(february.first().total(), 0);
    const QList<ReaderTotal> march =
        repo().rangeReaderTotals(QStringLiteral("2026-03-01"), QStringLiteral("2026-03-31"));
    ASSERT_EQ(march.size(), 1);
    // Reader totals take the reader rows alone, 100 + 10, and leave out the 15 of payments that
    // the day's sum above contains.
    EXPECT_EQ(march.first().total(), 110);
    EXPECT_EQ(march.first().receipts, 3);
    EXPECT_EQ(
        repo().rangePayments(QStringLiteral("2026-03-01"), QStringLiteral("2026-03-31"), TransferScope::cash).size(),
        3);
    EXPECT_EQ(repo().transferPayments(t).size(), 3);
    const QList<ReaderTotal> both =
        repo().rangeReaderTotals(QStringLiteral("2026-02-01"), QStringLiteral("2026-03-31"), TransferScope::cash,
                                 {TransferScope::cash, TransferScope::electronic});
    // The range spans both transfers and names both scopes, so Ali's 110 and the 1000 of the row
    // without a person add up to 1110.
    qint64 all = 0;
    for (const ReaderTotal &r : both)
        all += r.total();
    EXPECT_EQ(all, 1110);

    EXPECT_EQ(repo().transferYears({TransferScope::overruns}), QList<int>{2026}) << "the current year alone";
    // Moving the cash transfer to 2024 leaves a gap at 2025, which must not be filled in. The
    // years come newest first.
    repo().exec(QStringLiteral("UPDATE transfers SET date = '2024-05-01' WHERE id = ?"), {t});
    EXPECT_EQ(repo().transferYears({TransferScope::cash, TransferScope::electronic}), (QList<int>{2026, 2024}));
}

TEST_F(Transfers, ReaderTotalsAndReaderByTransfer)
{
    // Each person covers one case of who is listed: active with rows, active without, inactive
    // without, deleted with rows, and inactive with rows. The seal numbers 1 to 5 fix the expected
    // order.
    const Reader active = person(QStringLiteral("أحمد"), QStringLiteral("1"));
    const Reader idle = person(QStringLiteral("باسم"), QStringLiteral("2"));
    person(QStringLiteral("جاسم"), QStringLiteral("3"), PersonRole::reader, false); // inactive, no rows
    const Reader gone = person(QStringLiteral("داود"), QStringLiteral("4"));
    const Reader inactiveWithRows = person(QStringLiteral("هاني"), QStringLiteral("5"), PersonRole::reader, false);
    const QString s = readySheet(Channel::cash, QStringLiteral("2026-03-01"), {});
    // The row keeps its own name and a seal of "old", both of which may differ from the person's.
    // That shows which of the two sources a total takes them from.
    auto rowOf = [&](const Reader &r, qint64 amount, const QString &nameInRow) {
        repo().upsert(QStringLiteral("reader_rows"), {},
                      {{QStringLiteral("sheet_id"), s},
                       {QStringLiteral("reader_id"), r.id},
                       {QStringLiteral("reader_name"), nameInRow},
                       {QStringLiteral("seal_no"), QStringLiteral("old")},
                       {QStringLiteral("home_amount"), amount}});
    };
    rowOf(active, 100, QStringLiteral("اسم قديم"));
    rowOf(gone, 50, QStringLiteral("داود"));
    rowOf(inactiveWithRows, 20, QStringLiteral("هاني"));
    repo().upsert(QStringLiteral("reader_rows"), {},
                  {{QStringLiteral("sheet_id"), s},
                   {QStringLiteral("reader_name"), QStringLiteral("بلا رقم")},
                   {QStringLiteral("home_amount"), 7}});
    // Deleted after the rows were written, so the rows outlive the person and must still be
    // counted under their stored name and seal.
    repo().deleteReader(gone.id);

    const QList<ReaderTotal> totals = repo().readyReaderTotals(TransferScope::cash);
    QStringList names;
    for (const ReaderTotal &t : totals)
        names << t.name;
    // Five entries: the two active people, the inactive one with rows, the deleted one, and the
    // row that has no reader. The inactive person without rows is left out.
    ASSERT_EQ(names.size(), 5);
    EXPECT_EQ(names.mid(0, 3), (QStringList{"أحمد", "باسم", "هاني"})) << "listed people first, by seal";
    // The last two are looked up by name because their order between themselves is not part of
    // what is checked.
    EXPECT_TRUE(names.mid(3).contains(QStringLiteral("داود")));
    EXPECT_TRUE(names.mid(3).contains(QStringLiteral("بلا رقم")));
    EXPECT_EQ(totals.at(0).total(), 100);
    EXPECT_EQ(totals.at(0).sealNo, QStringLiteral("1")) << "name and seal come from the person";
    EXPECT_EQ(totals.at(1).total(), 0);
    EXPECT_EQ(totals.at(1).readerId, idle.id);
    for (const ReaderTotal &t : totals.mid(3)) {
        if (t.name == QStringLiteral("داود")) {
            EXPECT_EQ(t.sealNo, QStringLiteral("old")) << "a deleted person's rows keep their stored seal";
        }
    }

    // One entry per transfer of the range, by date, zeros where absent.
    const QString first = repo().transfer(TransferScope::cash, QStringLiteral("2026-03-02"));
    readySheet(Channel::eReaders, QStringLiteral("2026-03-03"), {9});
    // Made later but dated a day earlier than the first transfer, so sorting by date and sorting
    // by creation give different orders. Its 9 belongs to another reader, which is why the active
    // reader has zero sums in it.
    const QString second = repo().transfer(TransferScope::electronic, QStringLiteral("2026-03-01"));
    const auto byTransfer =
        repo().readerByTransfer(active.id, QStringLiteral("2026-03-01"), QStringLiteral("2026-03-31"),
                                {TransferScope::cash, TransferScope::electronic});
    ASSERT_EQ(byTransfer.size(), 2);
    EXPECT_EQ(byTransfer.at(0).transfer.id, second);
    EXPECT_EQ(byTransfer.at(0).sums, LoadSums::zero());
    EXPECT_EQ(byTransfer.at(1).transfer.id, first);
    EXPECT_EQ(byTransfer.at(1).sums.home, 100);
    EXPECT_EQ(repo().transferReaderTotals(first).size(), 5);
}

TEST_F(Transfers, SeveralClosuresAreOneWrite)
{
    const QString half = QStringLiteral("2026-03-01"), mid = QStringLiteral("2026-03-15");
    const QStringList ids = repo().saveClosures({{{}, ClosureKind::half, TransferScope::cash, half, mid},
                                                 {{}, ClosureKind::half, TransferScope::electronic, half, mid}});
    EXPECT_EQ(notes, 1);
    ASSERT_EQ(ids.size(), 2);
    // The ids come back in the order of the closures passed in, so the second id is the electronic
    // one.
    EXPECT_EQ(repo().closures(TransferScope::electronic).constFirst().id, ids.at(1));

    // The second write refused: the first is rolled back with it, no notification.
    repo().exec(QStringLiteral("CREATE TEMP TRIGGER no_e BEFORE INSERT ON main.closures WHEN NEW.scope = "
                               "'electronic' BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    notes = 0;
    // The cash closure goes in before the trigger refuses the electronic one. If each were
    // committed on its own, the cash list below would hold 2 closures instead of 1.
    EXPECT_ANY_THROW(repo().saveClosures({{{}, ClosureKind::month, TransferScope::cash, half, mid},
                                          {{}, ClosureKind::month, TransferScope::electronic, half, mid}}));
    repo().exec(QStringLiteral("DROP TRIGGER no_e"));
    EXPECT_EQ(notes, 0);
    EXPECT_EQ(repo().closures(TransferScope::cash).size(), 1);
    // A bad range anywhere writes nothing either.
    EXPECT_EQ(message([&] {
                  // The first entry is new and valid, the second changes an existing closure to a
                  // range that runs backwards, 15 March to 1 March. The cash count stays 1 and the
                  // stored end stays at the 15th, so neither the insert nor the update got
                  // through.
                  repo().saveClosures({{{}, ClosureKind::half, TransferScope::cash, half, mid},
                                       {ids.at(1), ClosureKind::half, TransferScope::electronic, mid, half}});
              }),
              QStringLiteral("تاريخ البداية بعد تاريخ النهاية"));
    EXPECT_EQ(repo().closures(TransferScope::cash).size(), 1);
    EXPECT_EQ(repo().closures(TransferScope::electronic).constFirst().dateTo, mid);
}

TEST_F(Transfers, ClosuresUntransferredAndHome)
{
    EXPECT_EQ(message([&] {
                  repo().saveClosure({}, ClosureKind::half, TransferScope::cash, QStringLiteral("2026-03-16"),
                                     QStringLiteral("2026-03-15"));
              }),
              QStringLiteral("تاريخ البداية بعد تاريخ النهاية"));
    // A range of a single day is allowed: the start must not be after the end, but may equal it.
    const QString same = repo().saveClosure({}, ClosureKind::half, TransferScope::cash, QStringLiteral("2026-03-15"),
                                            QStringLiteral("2026-03-15"));
    repo().saveClosure({}, ClosureKind::month, TransferScope::cash, QStringLiteral("2026-02-01"),
                       QStringLiteral("2026-02-28"));
    repo().saveClosure({}, ClosureKind::half, TransferScope::overruns, QStringLiteral("2026-03-01"),
                       QStringLiteral("2026-03-15"));
    const QList<Closure> cash = repo().closures(TransferScope::cash);
    ASSERT_EQ(cash.size(), 2);
    EXPECT_EQ(cash.first().id, same);
    // Passing an existing id changes that closure in place. Had it added one, the count after the
    // deletion below would be 2 and not 1.
    repo().saveClosure(same, ClosureKind::month, TransferScope::cash, QStringLiteral("2026-03-01"),
                       QStringLiteral("2026-03-31"));
    EXPECT_EQ(repo().closures(TransferScope::cash).first().kind, ClosureKind::month);
    notes = 0;
    repo().deleteClosure(same);
    EXPECT_EQ(notes, 1);
    EXPECT_EQ(repo().closures(TransferScope::cash).size(), 1);

    // Today is 2026-03-05 on the test clock.
    readySheet(Channel::cash, QStringLiteral("2026-03-05"), {100, -40});
    readySheet(Channel::cash, QStringLiteral("2026-03-02"), {-5}); // all held: nothing to count
    repo().upsert(
        QStringLiteral("sheets"), {},
        {{QStringLiteral("channel"), QStringLiteral("cash")}, {QStringLiteral("date"), QStringLiteral("2026-03-01")}});
    const QString ePay = repo().upsert(QStringLiteral("sheets"), {},
                                       {{QStringLiteral("channel"), QStringLiteral("e_payments")},
                                        {QStringLiteral("date"), QStringLiteral("2026-03-05")}});
    repo().upsert(QStringLiteral("payments"), {},
                  {{QStringLiteral("sheet_id"), ePay},
                   {QStringLiteral("account_no"), QStringLiteral("1")},
                   {QStringLiteral("account_type"), QStringLiteral("home")},
                   {QStringLiteral("amount"), 60}});
    readySheet(Channel::overruns, QStringLiteral("2026-03-05"), {8});
    readySheet(Channel::cash, QStringLiteral("2026-02-20"), {1}); // outside the seven days
    cost({{QStringLiteral("scope"), QStringLiteral("cash")}});

    const Repo::Untransferred u = repo().untransferred({Channel::cash});
    // The total is 100 from today plus 1 from 20 February; held amounts are left out. The sheet
    // whose rows are all held and the one without rows add neither to the count of 2 nor to the
    // earliest day.
    EXPECT_EQ(u.total, 101);
    EXPECT_EQ(u.sheets, 2);
    EXPECT_EQ(u.earliest, QStringLiteral("2026-02-20"));
    const Repo::Untransferred none = repo().untransferred({Channel::eOverruns});
    EXPECT_EQ(none.sheets, 0);
    // With no sheets there is no earliest day, so the field is an empty optional rather than an
    // empty string.
    EXPECT_FALSE(none.earliest.has_value());

    const auto recent = repo().recentCash({Channel::cash});
    // Days without cash are listed as well, so the list always runs from 27 February to today,
    // oldest first. Today shows 100 because the held 40 does not count.
    ASSERT_EQ(recent.size(), 7);
    EXPECT_EQ(recent.first().first, QStringLiteral("2026-02-27"));
    EXPECT_EQ(recent.last(), (QPair<QString, qint64>{QStringLiteral("2026-03-05"), 100}));

    const HomeStats h = repo().homeStats();
    EXPECT_EQ(h.todayCash, 100);
    // The 60 is a payment on a sheet that was never made ready, so today's sums do not wait for
    // that status.
    EXPECT_EQ(h.todayElectronic, 60);
    EXPECT_EQ(h.todayOverruns, 8);
    EXPECT_EQ(h.openCosts, 1);
    EXPECT_EQ(h.readySheets, 3);
}

TEST_F(Transfers, OverrunsMonth)
{
    readySheet(Channel::overruns, QStringLiteral("2026-03-02"), {100});
    const QString costSheet = repo().upsert(QStringLiteral("sheets"), {},
                                            {{QStringLiteral("channel"), QStringLiteral("overrun_costs")},
                                             {QStringLiteral("date"), QStringLiteral("2026-03-02")},
                                             {QStringLiteral("status"), QStringLiteral("ready")}});
    cost({{QStringLiteral("sheet_id"), costSheet},
          {QStringLiteral("scope"), QStringLiteral("overruns")},
          {QStringLiteral("amount"), 30},
          {QStringLiteral("meter_cost"), 20},
          {QStringLiteral("labor_fee"), 10}});
    cost({{QStringLiteral("sheet_id"), costSheet},
          {QStringLiteral("scope"), QStringLiteral("overruns")},
          {QStringLiteral("amount"), 5},
          {QStringLiteral("labor_fee"), 5}});
    repo().transfer(TransferScope::overruns, QStringLiteral("2026-03-04"));
    // The sheet's day is in March but its transfer is on 1 April, so the 7 must appear under April
    // and leave March's electronic sums at zero.
    readySheet(Channel::eOverruns, QStringLiteral("2026-03-02"), {7});
    repo().transfer(TransferScope::eOverruns, QStringLiteral("2026-04-01"));

    const OverrunsMonthSums m = repo().overrunsMonth(QStringLiteral("2026-03"));
    EXPECT_EQ(m.cash.home, 100);
    EXPECT_EQ(m.electronic, LoadSums::zero()) << "its transfer is in April";
    EXPECT_EQ(m.costCount, 2);
    // Parts are summed over both costs separately: meter 20 comes from the first alone, labor is
    // 10 + 5 = 15.
    EXPECT_EQ(m.costParts.value(CostPart::meter), 20);
    EXPECT_EQ(m.costParts.value(CostPart::labor), 15);
    EXPECT_EQ(m.eCostCount, 0);
    EXPECT_EQ(repo().overrunsMonth(QStringLiteral("2026-04")).electronic.home, 7);
}

// Another copy of the program writing the same file: what this store keeps
// (a sheet's sums, a month's transferred money) is read again.
TEST_F(Transfers, KeptSumsSeeAnotherConnectionsWrites)
{
    const QString transferred = readySheet(Channel::cash, QStringLiteral("2026-03-02"), {100});
    repo().transfer(TransferScope::cash, QStringLiteral("2026-03-05"));
    const QString open = readySheet(Channel::cash, QStringLiteral("2026-03-06"), {40});
    const auto march = [&] {
        return repo()
            .monthLoads({TransferScope::cash}, QStringLiteral("2026-03-01"), QStringLiteral("2026-03-31"))
            .value(QStringLiteral("2026-03"))
            .home;
    };
    // These first reads make the store keep its sums. Without them the reads after the foreign
    // write would be first reads and would pass even if kept sums were never refreshed.
    ASSERT_EQ(march(), 100);
    ASSERT_EQ(repo().sheet(open).total, 40);
    ASSERT_EQ(repo().sheet(transferred).total, 100);
    {
        // Its own connection goes around the store completely, and nothing calls notify()
        // afterwards, so the reads themselves must find out that the file changed. The block
        // closes the connection before they run.
        SQLite::Database other(repo().dbPath().toStdString(), SQLite::OPEN_READWRITE);
        other.exec("UPDATE reader_rows SET home_amount = home_amount + 5");
    }
    EXPECT_EQ(repo().sheet(open).total, 45);
    EXPECT_EQ(repo().sheet(transferred).total, 105);
    EXPECT_EQ(march(), 105);
}

// The violations month is kept between reads like the period sums: a cost
// being entered leaves it, any change to a transferred cost is seen.
TEST_F(Transfers, KeptOverrunsMonthFollowsTransferredCosts)
{
    readySheet(Channel::overruns, QStringLiteral("2026-03-02"), {100});
    const QString costSheet = repo().upsert(QStringLiteral("sheets"), {},
                                            {{QStringLiteral("channel"), QStringLiteral("overrun_costs")},
                                             {QStringLiteral("date"), QStringLiteral("2026-03-02")},
                                             {QStringLiteral("status"), QStringLiteral("ready")}});
    const QString transferred = cost({{QStringLiteral("sheet_id"), costSheet},
                                      {QStringLiteral("scope"), QStringLiteral("overruns")},
                                      {QStringLiteral("amount"), 30},
                                      {QStringLiteral("labor_fee"), 30}});
    repo().transfer(TransferScope::overruns, QStringLiteral("2026-03-04"));
    ASSERT_EQ(repo().overrunsMonth(QStringLiteral("2026-03")).costCount, 1);
    // Filled by the first step and used by later ones, which is why the steps cannot be reordered
    // or run alone.
    QString entered;
    const struct
    {
        const char *name;
        std::function<void()> write;
        // What the month must show after the step: the number of transferred costs and the sum of
        // their labor fees.
        qint64 count, labor;
    } steps[] = {
        {"a cost being entered",
         [&] {
             // Never transferred, so neither the insert with 9 nor the edit to 8 may show in the
             // month. The 8 first counts when the cost is put into the transfer: 40 + 8 = 48.
             entered = cost({{QStringLiteral("scope"), QStringLiteral("overruns")}, {QStringLiteral("labor_fee"), 9}});
             repo().upsert(QStringLiteral("costs"), entered, {{QStringLiteral("labor_fee"), 8}});
         },
         1, 30},
        {"a transferred cost edited",
         [&] { repo().upsert(QStringLiteral("costs"), transferred, {{QStringLiteral("labor_fee"), 40}}); }, 1, 40},
        {"a cost put into the transfer",
         [&] {
             const QString t = repo().queryOne(QStringLiteral("SELECT transfer_id FROM costs WHERE id = ?"), {transferred})
                                   .value(QStringLiteral("transfer_id"))
                                   .toString();
             // Only the transfer_id is set and the cost is on no sheet, so the month has to find
             // its costs by their transfer and not by way of a sheet.
             repo().upsert(QStringLiteral("costs"), entered, {{QStringLiteral("transfer_id"), t}});
         },
         2, 48},
        {"a cost taken out of it",
         [&] { repo().upsert(QStringLiteral("costs"), entered, {{QStringLiteral("transfer_id"), QVariant()}}); }, 1, 40},
        {"a transferred cost deleted", [&] { repo().remove(QStringLiteral("costs"), transferred); }, 0, 0},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        step.write();
        const OverrunsMonthSums m = repo().overrunsMonth(QStringLiteral("2026-03"));
        EXPECT_EQ(m.costCount, step.count);
        EXPECT_EQ(m.costParts.value(CostPart::labor), step.labor);
        EXPECT_EQ(m.cash.home, 100);
    }
}

namespace {

// The same store in a zone whose clocks change twice a year.
class TransfersWhereClocksChange : public Transfers
{
protected:
    // The zone must be in force before the base class opens the store. tzset() makes the C library
    // read the changed TZ variable again.
    void SetUp() override
    {
        m_oldZone = qgetenv("TZ");
        qputenv("TZ", "Europe/Berlin");
        tzset();
        Transfers::SetUp();
    }
    void TearDown() override
    {
        // The store is taken down first, while the zone it ran in is still set.
        Transfers::TearDown();
        qputenv("TZ", m_oldZone);
        tzset();
    }
    // Berlin wall-clock time as microseconds since the epoch, the unit the test clock is set in.
    // QDateTime gives milliseconds, hence the factor of 1000.
    static qint64 berlin(const QDate &day, int hour, int minute)
    {
        return QDateTime(day, QTime(hour, minute), QTimeZone("Europe/Berlin")).toMSecsSinceEpoch() * 1000;
    }
    QByteArray m_oldZone;
};

} // namespace

TEST_F(TransfersWhereClocksChange, RecentCashHasSevenCalendarDays)
{
    // Just after the midnights that follow the 23-hour and the 25-hour day.
    const struct
    {
        QDate today;
        // Both ends of the day are needed, because going back in steps of 24 hours fails
        // differently. From 00:30 on 30 March one step lands at 23:30 on the 28th and skips the
        // 29th. From 23:30 on 26 October one step gives 23:30 on the 25th and two give 00:30 on
        // the 25th, so that day appears twice.
        int hour;
        const char *first;
        const char *changeDay;
    } cases[] = {
        {QDate(2026, 3, 30), 0, "2026-03-24", "2026-03-29"},
        {QDate(2026, 3, 30), 23, "2026-03-24", "2026-03-29"},
        {QDate(2026, 10, 26), 0, "2026-10-20", "2026-10-25"},
        {QDate(2026, 10, 26), 23, "2026-10-20", "2026-10-25"},
    };
    for (const auto &c : cases) {
        clock->set(berlin(c.today, c.hour, 30));
        if (c.hour == 0) // one sheet per day: the second case reads the same one
            readySheet(Channel::cash, QString::fromLatin1(c.changeDay), {70});
        const auto recent = repo().recentCash({Channel::cash});
        QStringList days;
        for (const auto &d : recent)
            days << d.first;
        QStringList expected;
        // The expected days come from calendar arithmetic, which hours cannot disturb: 30 March
        // less 6 days is the 24th. Counting down from 6 puts the oldest first, as the store does.
        for (int i = 6; i >= 0; --i)
            expected << format::dayKey(c.today.addDays(-i));
        EXPECT_EQ(days, expected) << c.changeDay << " " << c.hour;
        EXPECT_EQ(days.first(), QString::fromLatin1(c.first));
        ASSERT_EQ(recent.size(), 7);
        // Index 5 of seven is yesterday, the day of the change. The money is checked apart from
        // the label, since a day can be listed correctly and still be summed over the wrong hours.
        EXPECT_EQ(recent.at(5).second, 70) << "the day the clocks changed keeps its money";
    }
}

TEST_F(Transfers, KeptSumsFollowEveryWriteThatMovesTransferredMoney)
{
    // The sums of a period are kept between reads; each write below either
    // leaves the transferred money alone or must be seen by the next read.
    const QString sheet = readySheet(Channel::cash, QStringLiteral("2026-03-02"), {100});
    repo().transfer(TransferScope::cash, QStringLiteral("2026-03-05"));
    const QString open = repo().upsert(QStringLiteral("sheets"), {},
                                       {{QStringLiteral("channel"), code(Channel::cash)},
                                        {QStringLiteral("date"), QStringLiteral("2026-03-05")}});
    auto march = [&] {
        return repo()
            .monthLoads({TransferScope::cash}, QStringLiteral("2026-03-01"), QStringLiteral("2026-03-31"))
            .value(QStringLiteral("2026-03"), LoadSums::zero())
            .home;
    };
    // The same money by another query. The transfers in this test are all dated 5 March, so that
    // day's sum must equal the month's after every step.
    auto days = [&] {
        return repo().dayTransferred({TransferScope::cash}, QStringLiteral("2026-03-01"), QStringLiteral("2026-03-31"))
            .value(QStringLiteral("2026-03-05"));
    };
    ASSERT_EQ(march(), 100);
    // Chosen beforehand so that the steps that edit and delete the pulled row can name it.
    const QString pulledId = Repo::newId();
    QString clerkRow;
    const struct
    {
        const char *name;
        std::function<void()> write;
        // The running total after the step, not the step's own change: 100, then +50 pulled, +20
        // by the edit, +8 moved in, -70 deleted, and so on.
        qint64 home;
    } steps[] = {
        {"a clerk's row on the open sheet",
         [&] {
             clerkRow = repo().upsert(QStringLiteral("reader_rows"), {},
                                      {{QStringLiteral("sheet_id"), open},
                                       {QStringLiteral("reader_name"), QStringLiteral("جديد")},
                                       {QStringLiteral("home_amount"), 7}});
             repo().upsert(QStringLiteral("reader_rows"), clerkRow, {{QStringLiteral("home_amount"), 8}});
         },
         100},
        {"a pulled row on the transferred sheet",
         [&] {
             repo().applyRemote(QStringLiteral("reader_rows"),
                                {{{QStringLiteral("id"), pulledId},
                                  {QStringLiteral("sheet_id"), sheet},
                                  {QStringLiteral("reader_name"), QStringLiteral("آخر")},
                                  {QStringLiteral("home_amount"), 50},
                                  {QStringLiteral("created_at"), QStringLiteral("2026-03-05T08:00:00.000")},
                                  {QStringLiteral("updated_at"), QStringLiteral("2026-03-05T08:00:00.000")}}});
         },
         150},
        {"an edit of a transferred row",
         [&] { repo().upsert(QStringLiteral("reader_rows"), pulledId, {{QStringLiteral("home_amount"), 70}}); }, 170},
        {"the clerk's row moved onto the transferred sheet",
         [&] { repo().upsert(QStringLiteral("reader_rows"), clerkRow, {{QStringLiteral("sheet_id"), sheet}}); }, 178},
        {"a transferred row deleted", [&] { repo().remove(QStringLiteral("reader_rows"), pulledId); }, 108},
        {"a statement of its own",
         [&] { repo().exec(QStringLiteral("UPDATE reader_rows SET home_amount = home_amount + 1 WHERE sheet_id = ?"), {sheet}); },
         110},
        {"a write undone after a read inside it",
         [&] {
             // Never committed, so leaving the scope rolls it back. The read inside rightly sees
             // 1110, but that sum must not be kept once the row is gone.
             Repo::Tx tx(repo());
             repo().upsert(QStringLiteral("reader_rows"), {},
                           {{QStringLiteral("sheet_id"), sheet},
                            {QStringLiteral("reader_name"), QStringLiteral("ملغى")},
                            {QStringLiteral("home_amount"), 1000}});
             EXPECT_EQ(march(), 1110);
         },
         110},
        {"another transfer in the month",
         [&] {
             readySheet(Channel::cash, QStringLiteral("2026-03-04"), {5});
             repo().transfer(TransferScope::cash, QStringLiteral("2026-03-05"));
         },
         115},
        // The store keeps which sheets are untransferred for the clerk's
        // saves: a sheet it knew as open may be transferred since.
        {"a row onto a sheet known as open, transferred since",
         [&] {
             const QString later = readySheet(Channel::cash, QStringLiteral("2026-03-03"), {20});
             repo().transfer(TransferScope::cash, QStringLiteral("2026-03-05"));
             // Read before the late row is added, so a sum of 135 is already kept and the insert
             // has to make it stale. The row goes onto a sheet that was untransferred when the
             // store last had reason to look.
             EXPECT_EQ(march(), 135);
             repo().upsert(QStringLiteral("reader_rows"), {},
                           {{QStringLiteral("sheet_id"), later},
                            {QStringLiteral("reader_name"), QStringLiteral("متأخر")},
                            {QStringLiteral("home_amount"), 3}});
         },
         138},
        {"a row onto a sheet another connection transferred",
         [&] {
             // Ready but not yet transferred, so its 1 is missing from the 138. The other
             // connection then gives it the first sheet's transfer, and this store is not told.
             const QString third = readySheet(Channel::cash, QStringLiteral("2026-03-06"), {1});
             EXPECT_EQ(march(), 138);
             {
                 SQLite::Database other(repo().dbPath().toStdString(), SQLite::OPEN_READWRITE);
                 SQLite::Statement move(other, "UPDATE sheets SET transfer_id = (SELECT transfer_id FROM sheets "
                                               "WHERE id = ?) WHERE id = ?");
                 move.bind(1, sheet.toStdString());
                 move.bind(2, third.toStdString());
                 move.exec();
             }
             // The store's own write must not rely on what it knew of the sheet before. The next
             // read has to find both the 1 moved in by the other connection and this 4: 138 + 1 +
             // 4 = 143.
             repo().upsert(QStringLiteral("reader_rows"), {},
                           {{QStringLiteral("sheet_id"), third},
                            {QStringLiteral("reader_name"), QStringLiteral("ثالث")},
                            {QStringLiteral("home_amount"), 4}});
         },
         143},
        {"a write whose commit fails after a read inside it",
         [&] {
             const QString failure = message([&] {
                 Repo::Tx tx(repo());
                 // Puts off SQLite's foreign key checks until the end of this transaction, so the
                 // row with a missing sheet is accepted now and the failure comes from COMMIT,
                 // after a sum has been read.
                 repo().exec(QStringLiteral("PRAGMA defer_foreign_keys = ON"));
                 // Refused only at COMMIT.
                 repo().upsert(QStringLiteral("reader_rows"), {},
                               {{QStringLiteral("sheet_id"), QStringLiteral("no-such-sheet")},
                                {QStringLiteral("reader_name"), QStringLiteral("x")}});
                 repo().upsert(QStringLiteral("reader_rows"), {},
                               {{QStringLiteral("sheet_id"), sheet},
                                {QStringLiteral("reader_name"), QStringLiteral("ملغى")},
                                {QStringLiteral("home_amount"), 1000}});
                 // 143 plus the uncommitted 1000. When the commit fails this sum is wrong, and the
                 // check after the step expects 143 again.
                 EXPECT_EQ(march(), 1143);
                 tx.commit();
             });
             // Guards the step itself: if the commit went through, the failure path would not have
             // been exercised.
             EXPECT_FALSE(failure.isEmpty());
         },
         143},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.name);
        s.write();
        EXPECT_EQ(march(), s.home);
        EXPECT_EQ(days(), s.home);
    }
}

// The home's count of open costs is kept between reads and follows the costs
// written: every way a cost row changes (a save, a transfer, a raw statement,
// a plain update or deletion by condition, a pull, a rolled-back write, a
// statement that fails, another connection's commit) is seen at the next read.
TEST_F(Transfers, KeptOpenCostCountFollowsEveryCostWrite)
{
    const QString first = readyCost(TransferScope::cash, 10);
    QString added;
    cost({{QStringLiteral("scope"), QStringLiteral("electronic")}});
    // The electronic cost is not counted. This read also makes the store keep the count, so the
    // steps below test how it is followed and not a first count.
    ASSERT_EQ(repo().homeStats().openCosts, 1);
    const struct
    {
        const char *name;
        std::function<void()> write;
        qint64 open;
    } steps[] = {
        {"a reader row elsewhere", [&] { readySheet(Channel::cash, QStringLiteral("2026-03-05"), {5}); }, 1},
        {"a cost saved", [&] { readyCost(TransferScope::cash, 20); }, 2},
        {"the ready costs transferred", [&] { repo().transfer(TransferScope::cash, QStringLiteral("2026-03-05")); }, 0},
        {"a raw statement",
         [&] {
             // Leaving the transfer is enough to be open again. The ready flag was cleared by the
             // transfer and is not set back, so an open cost need not be ready.
             repo().exec(QStringLiteral("UPDATE costs SET transfer_id = NULL, sheet_id = NULL WHERE id = ?"), {first});
         },
         1},
        {"a write rolled back",
         [&] {
             Repo::Tx tx(repo());
             readyCost(TransferScope::cash, 30);
             // The uncommitted cost counts while the transaction is open; the step's expected 1
             // shows that the count goes back with the rollback.
             ASSERT_EQ(repo().homeStats().openCosts, 2);
         },
         1},
        {"another connection's commit",
         [&] {
             SQLite::Database other(repo().dbPath().toStdString(), SQLite::OPEN_READWRITE);
             // Turns the electronic cost from the start into a cash one, which raises the count to
             // 2 without any write by this store.
             other.exec("UPDATE costs SET scope = 'cash' WHERE scope = 'electronic'");
         },
         2},
        {"a cost of another book",
         [&] {
             cost({{QStringLiteral("scope"), QStringLiteral("electronic")}});
         },
         2},
        {"a cost saved after the count was read", [&] { added = readyCost(TransferScope::cash, 40); }, 3},
        {"a cost moved onto a sheet by condition",
         [&] { repo().exec(QStringLiteral("UPDATE costs SET sheet_id = 'sheet-x' WHERE id = ?"), {added}); }, 2},
        {"and off it again",
         [&] { repo().exec(QStringLiteral("UPDATE costs SET sheet_id = NULL WHERE id = ?"), {added}); }, 3},
        {"a cost deleted by condition", [&] { repo().exec(QStringLiteral("DELETE FROM costs WHERE id = ?"), {first}); },
         2},
        {"a cost moved to another book",
         [&] {
             repo().upsert(QStringLiteral("costs"), added, {{QStringLiteral("scope"), QStringLiteral("electronic")}});
         },
         1},
        {"a pulled open cost",
         [&] {
             // A full row is copied from a stored cost so that every column is present. With a new
             // id it is another cost, not an update of the copied one, and its scope puts it back
             // among the counted ones.
             Row pulled = repo().queryOne(QStringLiteral("SELECT * FROM costs WHERE id = ?"), {added});
             pulled.insert(QStringLiteral("id"), Repo::newId());
             pulled.insert(QStringLiteral("scope"), QStringLiteral("cash"));
             pulled.insert(QStringLiteral("updated_at"), QStringLiteral("2030-01-01T00:00:00.000"));
             EXPECT_TRUE(repo().applyRemote(QStringLiteral("costs"), {pulled}));
         },
         2},
        {"a statement over costs that fails",
         [&] {
             // Its rows before the last are written (the hook sees them
             // leave the open costs); the last takes a taken id, and the
             // whole statement is undone.
             EXPECT_ANY_THROW(repo().exec(
                 QStringLiteral("UPDATE costs SET transfer_id = 'tx', id = CASE WHEN rowid = (SELECT MAX(rowid) FROM "
                                "costs WHERE scope = 'cash') THEN ? ELSE id END WHERE scope = 'cash'"),
                 {added}));
         },
         2},
    };
    for (const auto &step : steps) {
        step.write();
        // Read after each step with no notify() in between, so the count must follow the write
        // itself. Each number builds on the rows the earlier steps left.
        EXPECT_EQ(repo().homeStats().openCosts, step.open) << step.name;
    }
}
