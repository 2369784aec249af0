/*
 * Checks how the store finds, sums, edits, readies, drops and merges sheets, along with the reader
 * rows, payments, costs and people tied to them. Tests place data with the helpers of Sheets,
 * which write straight through upsert, or with the save methods, which apply the editing rules,
 * then read back through the store or plain SQL. message() turns a refusal into its text, empty
 * when the call was accepted; notes counts change notifications and is usually zeroed just before
 * the call being measured. Cases inside one test mostly share a database, so their order is often
 * part of the test.
 */
#include "store_fixture.h"
#include "load_sums.h"

using namespace testing_support;
using namespace models;

namespace {

// The helpers return the new row's id and go past the checks in saveReaderRow and savePayment.
// That lets a test build states those methods refuse, such as a new row on a ready sheet, or a row
// that is held from the start.
class Sheets : public StoreTest
{
protected:
    // A sheet of `status`, transferred ones with a transfer row of their own.
    QString sheetOf(Channel c, const QString &day, SheetStatus status)
    {
        QVariantMap v{{QStringLiteral("channel"), code(c)},
                      {QStringLiteral("date"), day},
                      {QStringLiteral("status"), name(status)}};
        // The transfer is written first and its id goes into the same upsert as the status, so a
        // transferred sheet does not exist even briefly without its transfer. Both share one day:
        // SheetQuerySums expects a sheet of 2026-03-01 to report 2026-03-01 as its transferDate.
        if (status == SheetStatus::transferred)
            v.insert(QStringLiteral("transfer_id"),
                     repo().upsert(QStringLiteral("transfers"), {},
                                   {{QStringLiteral("date"), day}, {QStringLiteral("scope"), QStringLiteral("cash")}}));
        // An empty id asks upsert for a new row. The tick that follows falls between this sheet
        // and the next write, which matters where creation order decides, as with the newest of
        // two transferred sheets.
        const QString id = repo().upsert(QStringLiteral("sheets"), {}, v);
        tick();
        return id;
    }
    // No reader_id is given, so the row stands under a name alone. Such rows are not held to one
    // per reader and sheet, and a test can add several without creating people first.
    QString readerRowIn(const QString &sheet, const QString &who, qint64 home, bool held = false)
    {
        return repo().upsert(QStringLiteral("reader_rows"), {},
                             {{QStringLiteral("sheet_id"), sheet},
                              {QStringLiteral("reader_name"), who},
                              {QStringLiteral("home_amount"), home},
                              {QStringLiteral("held"), held ? 1 : 0}});
    }
    // The type is a plain string and not an AccountType, so a test can store the legacy "ct" or a
    // value such as "unknown" that falls in none of the typed sums. The account number is the same
    // for every payment made here.
    QString paymentIn(const QString &sheet, const QString &type, qint64 amount)
    {
        return repo().upsert(QStringLiteral("payments"), {},
                             {{QStringLiteral("sheet_id"), sheet},
                              {QStringLiteral("account_no"), QStringLiteral("1")},
                              {QStringLiteral("account_type"), type},
                              {QStringLiteral("amount"), amount}});
    }
};

} // namespace

// An untransferred sheet of the channel and day wins, even over a newer transferred one: with
// ready made first and transferred second, index 0 is expected. With nothing but transferred
// sheets the newest is returned, and a new sheet is made just when the day has none in that
// channel.
TEST_F(Sheets, OpenSheetCases)
{
    const QString day = QStringLiteral("2026-03-05");
    struct Case
    {
        const char *name;
        QList<SheetStatus> existing; // made in this order
        int expect;                  // index into existing, -1 for a new sheet
    };
    const Case cases[] = {
        {"no sheet: a new open one", {}, -1},
        {"the open sheet", {SheetStatus::transferred, SheetStatus::open}, 1},
        {"the ready sheet", {SheetStatus::ready}, 0},
        {"only transferred: the newest, nothing made", {SheetStatus::transferred, SheetStatus::transferred}, 1},
        {"untransferred before a newer transferred one", {SheetStatus::ready, SheetStatus::transferred}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // All cases use the same channel and day, so sheets left from the case before would be
        // found by openSheet and change the answer.
        repo().exec(QStringLiteral("DELETE FROM sheets"));
        QStringList ids;
        for (SheetStatus st : c.existing)
            ids << sheetOf(Channel::eReaders, day, st);
        sheetOf(Channel::cash, day, SheetStatus::open); // another channel is never taken
        // Counted after the cash sheet is in, so that sheet is part of the figure. In the first
        // case the count is 1 and must become 2, which also shows that the open cash sheet was not
        // handed out for the other channel.
        const qint64 before = count(QStringLiteral("SELECT COUNT(*) FROM sheets"));
        notes = 0;
        const Sheet s = repo().openSheet(Channel::eReaders, day);
        // One notification is expected in every case, including those that find an existing sheet
        // and add no row. Zeroing the counter right before the call keeps the setup writes out of
        // it.
        EXPECT_EQ(notes, 1);
        EXPECT_EQ(s.channel, Channel::eReaders);
        EXPECT_EQ(s.date, day);
        if (c.expect < 0) {
            EXPECT_EQ(s.status, SheetStatus::open);
            EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM sheets")), before + 1);
        } else {
            EXPECT_EQ(s.id, ids.at(c.expect));
            // The sheet comes back with the status it had. Opening the day must not turn a ready
            // or transferred sheet back into an open one.
            EXPECT_EQ(s.status, c.existing.at(c.expect));
            EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM sheets")), before);
        }
    }
}

// One sheet gets three reader rows, three payments and one cost, with amounts chosen so that each
// sum can be told from the others. Row b is held, which separates what is counted from what is
// summed.
TEST_F(Sheets, SheetQuerySums)
{
    const QString s = sheetOf(Channel::cash, QStringLiteral("2026-03-05"), SheetStatus::open);
    readerRowIn(s, QStringLiteral("a"), 1000);
    readerRowIn(s, QStringLiteral("b"), 700, true);
    // Written by hand because readerRowIn sets no amount but home. The high_amount column comes
    // back as readerSums.industrial, 40 here, and high() adds the 2 of high_commercial_amount to
    // give 42.
    repo().upsert(QStringLiteral("reader_rows"), {},
                  {{QStringLiteral("sheet_id"), s},
                   {QStringLiteral("reader_name"), QStringLiteral("c")},
                   {QStringLiteral("high_amount"), 40},
                   {QStringLiteral("high_commercial_amount"), 2}});
    paymentIn(s, QStringLiteral("ct"), 30);
    paymentIn(s, QStringLiteral("industrial"), 5);
    paymentIn(s, QStringLiteral("commercialHigh"), 7);
    cost({{QStringLiteral("sheet_id"), s}, {QStringLiteral("amount"), 200}});
    const Sheet got = repo().sheet(s);
    // Three reader rows, three payments and one cost make 7. The count tells whether a sheet has
    // content at all, so a held row must still show in it.
    EXPECT_EQ(got.rowCount, 7) << "held rows are counted";
    EXPECT_EQ(got.readerSums.home, 1000) << "held rows are out of the sums";
    EXPECT_EQ(got.readerSums.industrial, 40);
    EXPECT_EQ(got.high(), 42);
    EXPECT_EQ(got.listSums.industrial, 35) << "legacy ct counts as industrial";
    EXPECT_EQ(got.listSums.highCommercial, 7);
    // The parts are 1000 home from row a, 42 high from row c, 42 from the payments (30 + 5 + 7)
    // and the cost of 200, together 1284. The 700 of held row b is missing from it.
    EXPECT_EQ(got.total, 1000 + 42 + 42 + 200);
    EXPECT_FALSE(got.transferDate.has_value());

    // Only held rows: counted, but nothing in the sums or the total.
    const QString heldOnly = sheetOf(Channel::cash, QStringLiteral("2026-03-04"), SheetStatus::ready);
    readerRowIn(heldOnly, QStringLiteral("a"), 500, true);
    const Sheet h = repo().sheet(heldOnly);
    EXPECT_GT(h.rowCount, 0);
    EXPECT_EQ(h.total, 0);
    EXPECT_EQ(h.readerSums, LoadSums::zero());

    const QString moved = sheetOf(Channel::cash, QStringLiteral("2026-03-01"), SheetStatus::transferred);
    EXPECT_EQ(repo().sheet(moved).transferDate, QStringLiteral("2026-03-01"));
    const QList<Sheet> all = repo().sheets(Channel::cash);
    // The cash sheets were made in the day order 05, 04, 01, so a list sorted by latest creation
    // would begin with 01 and fail the next check.
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all.first().date, QStringLiteral("2026-03-05")) << "newest day first";
    // An unknown id is an error and not an empty sheet, so a caller cannot mistake a sheet that is
    // gone for one without rows.
    EXPECT_THROW(repo().sheet(QStringLiteral("nope")), RepoError);
}

// The sums of every sheet straight from its rows, as the store once read
// them on each query: what the kept sums must always equal.
static QList<Sheet> freshSums(Repo &repo)
{
    // Each figure has its own subquery because joining rows, payments and costs in one query would
    // multiply them: two rows and three payments would give six lines and inflated sums. COALESCE
    // turns the NULL that SUM gives for no rows into 0. Held rows are left out of the sums but not
    // out of n, and a payment of an unlisted type reaches the total alone. The column aliases are
    // what Sheet::fromMap receives.
    const Rows rows = repo.query(QStringLiteral(
        "SELECT s.id, s.channel, s.date, s.status, "
        "(SELECT COUNT(*) FROM reader_rows r WHERE r.sheet_id = s.id) "
        " + (SELECT COUNT(*) FROM payments x WHERE x.sheet_id = s.id) "
        " + (SELECT COUNT(*) FROM costs c WHERE c.sheet_id = s.id) AS n, "
        "(SELECT COALESCE(SUM(home_amount), 0) FROM reader_rows r WHERE r.sheet_id = s.id AND r.held = 0) AS r_home, "
        "(SELECT COALESCE(SUM(commercial_amount), 0) FROM reader_rows r WHERE r.sheet_id = s.id AND r.held = 0) "
        " AS r_commercial, "
        "(SELECT COALESCE(SUM(high_amount), 0) FROM reader_rows r WHERE r.sheet_id = s.id AND r.held = 0) "
        " AS r_industrial, "
        "(SELECT COALESCE(SUM(amount), 0) FROM payments x WHERE x.sheet_id = s.id AND x.account_type = 'home') "
        " AS l_home, "
        "(SELECT COALESCE(SUM(amount), 0) FROM payments x WHERE x.sheet_id = s.id "
        " AND x.account_type IN ('industrial', 'ct')) AS l_industrial, "
        "(SELECT COALESCE(SUM(amount), 0) FROM payments x WHERE x.sheet_id = s.id "
        " AND x.account_type = 'commercialHigh') AS l_high_commercial, "
        "(SELECT COALESCE(SUM(home_amount + commercial_amount + agricultural_amount + government_amount + high_amount "
        " + high_commercial_amount), 0) FROM reader_rows r WHERE r.sheet_id = s.id AND r.held = 0) "
        " + (SELECT COALESCE(SUM(amount), 0) FROM payments x WHERE x.sheet_id = s.id) "
        " + (SELECT COALESCE(SUM(amount), 0) FROM costs c WHERE c.sheet_id = s.id) AS total "
        "FROM sheets s ORDER BY s.date DESC, s.id"));
    QList<Sheet> out;
    for (const Row &r : rows)
        out.append(Sheet::fromMap(r));
    return out;
}

// Puts each sheet on one line, so a single string comparison checks the figures, the number of
// sheets and their order, and a failure prints the sheet that differs. One row of 1500 home on the
// first sheet reads "2026-03-05: n 1 r 1500/0/0 l 0/0/0 = 1500". Sums not printed, such as
// agricultural, are checked through the total.
static QString sumsText(const QList<Sheet> &sheets)
{
    QString out;
    for (const Sheet &s : sheets) {
        out += QStringLiteral("%1: n %2 r %3/%4/%5 l %6/%7/%8 = %9\n")
                   .arg(s.date)
                   .arg(s.rowCount)
                   .arg(s.readerSums.home)
                   .arg(s.readerSums.commercial)
                   .arg(s.readerSums.industrial)
                   .arg(s.listSums.home)
                   .arg(s.listSums.industrial)
                   .arg(s.listSums.highCommercial)
                   .arg(s.total);
    }
    return out;
}

// Sheet sums are kept between reads and follow every kind of write: each
// step reads every sheet first (so its sums are kept), writes, and compares
// what the store answers with a count from the rows themselves.
TEST_F(Sheets, KeptSumsFollowEveryWrite)
{
    // Sheet a is open because saveReaderRow refuses a sheet in any other state used here, and b is
    // ready because setRowHeld refuses rows on an open sheet. The steps below lean on both.
    const QString a = sheetOf(Channel::cash, QStringLiteral("2026-03-05"), SheetStatus::open);
    const QString b = sheetOf(Channel::cash, QStringLiteral("2026-03-04"), SheetStatus::ready);
    const QString lists = sheetOf(Channel::ePayments, QStringLiteral("2026-03-05"), SheetStatus::open);
    const Reader ali = person(QStringLiteral("علي"), QStringLiteral("12"));
    const Reader omar = person(QStringLiteral("عمر"), QStringLiteral("13"));
    // Filled in by the early steps and used by later ones through reference captures. A step
    // therefore cannot be moved or run alone without the steps that set the ids it uses.
    QString row, other, payment, aCost, pulledId;
    // Sorts the way freshSums does, newest day first and then by id. Sheets a and lists share a
    // day, so without the id as a tie-break the two texts could differ in order while every figure
    // agrees.
    const auto ordered = [this] {
        QList<Sheet> all = repo().sheetsWhere({});
        std::sort(all.begin(), all.end(), [](const Sheet &x, const Sheet &y) {
            return x.date != y.date ? x.date > y.date : x.id < y.id;
        });
        return all;
    };
    struct Step
    {
        const char *name;
        std::function<void()> write;
    };
    // The first steps can be followed by hand. Sheet a has a total of 1500, then 1800 with the
    // second row's 300 commercial, then 1200 once the first row is edited to 900. Moving the
    // second row leaves 900 on a and puts 300 on b, so one write has to refresh two sheets.
    const std::vector<Step> steps = {
        {"a clerk's new row", [&] { row = repo().saveReaderRow(a, {}, ali, sums(1500), 2); }},
        {"a second row", [&] { other = repo().saveReaderRow(a, {}, omar, LoadSums::of(AccountType::commercial, 300), 0); }},
        {"an edited amount", [&] { repo().saveReaderRow(a, row, ali, sums(900), 2); }},
        {"a row moved to another sheet",
         [&] { repo().upsert(QStringLiteral("reader_rows"), other, {{QStringLiteral("sheet_id"), b}}); }},
        {"a held row", [&] { repo().setRowHeld(readerRow(other), true); }},
        {"a held row let go", [&] { repo().setRowHeld(readerRow(other), false); }},
        {"a held row's amount",
         [&] {
             // The row sits on ready sheet b since the earlier move, so it may be held. Its 300
             // leaves the sums with the hold, and the 70 written afterwards must not enter them,
             // while the row still counts in n.
             repo().setRowHeld(readerRow(other), true);
             repo().upsert(QStringLiteral("reader_rows"), other, {{QStringLiteral("high_amount"), 70}});
         }},
        {"lists of every type",
         [&] {
             // The typed sums become 40 home, 35 industrial (30 of ct and 5) and 7 high
             // commercial. The 11 of type unknown shows in none of them but does show in the total
             // of 93. The next step turns the 40 into ct, giving 0/75/7 with the total unchanged.
             payment = paymentIn(lists, QStringLiteral("home"), 40);
             paymentIn(lists, QStringLiteral("ct"), 30);
             paymentIn(lists, QStringLiteral("industrial"), 5);
             paymentIn(lists, QStringLiteral("commercialHigh"), 7);
             paymentIn(lists, QStringLiteral("unknown"), 11);
         }},
        {"a list's type changed",
         [&] { repo().upsert(QStringLiteral("payments"), payment, {{QStringLiteral("account_type"), QStringLiteral("ct")}}); }},
        {"costs on a sheet and off it",
         [&] {
             // The cost without a sheet is there to show that it touches no sheet's figures: a
             // gains 200, and the 999 must not appear anywhere.
             aCost = cost({{QStringLiteral("sheet_id"), a}, {QStringLiteral("amount"), 200}});
             cost({{QStringLiteral("amount"), 999}});
         }},
        {"a cost's amount", [&] { repo().upsert(QStringLiteral("costs"), aCost, {{QStringLiteral("amount"), 250}}); }},
        {"a deleted row", [&] { repo().deleteReaderRow(readerRow(row)); }},
        {"a pulled row onto a kept sheet",
         [&] {
             // Builds a row as another device might send it, by copying an existing one and
             // changing what must differ. The copy keeps 300 commercial and 70 high, so with 4321
             // home it adds 4691 to sheet a. Its source was held on b, hence the explicit 0 for
             // held.
             Row pulled = repo().queryOne(QStringLiteral("SELECT * FROM reader_rows WHERE id = ?"), {other});
             pulled.insert(QStringLiteral("id"), Repo::newId());
             pulled.insert(QStringLiteral("sheet_id"), a);
             pulled.insert(QStringLiteral("held"), 0);
             pulled.insert(QStringLiteral("home_amount"), 4321);
             pulled.insert(QStringLiteral("reader_id"), QVariant());
             // The stamp lies well ahead of the local rows, and the edit in the next step carries
             // one a day later, so that edit is the newer version of the row.
             pulled.insert(QStringLiteral("updated_at"), QStringLiteral("2030-01-01T00:00:00.000"));
             EXPECT_TRUE(repo().applyRemote(QStringLiteral("reader_rows"), {pulled}));
             pulledId = pulled.value(QStringLiteral("id")).toString();
         }},
        {"a pulled edit of that row",
         [&] {
             // Starts from the stored row so that just the amount and the stamps differ. The last
             // check of this step is needed because a pull that was ignored would leave kept sums
             // and rows in agreement, and the comparison after the step would pass without testing
             // anything.
             Row pulled = repo().queryOne(QStringLiteral("SELECT * FROM reader_rows WHERE id = ?"), {pulledId});
             pulled.insert(QStringLiteral("home_amount"), 1234);
             pulled.insert(QStringLiteral("updated_at"), QStringLiteral("2030-01-02T00:00:00.000"));
             pulled.insert(QStringLiteral("server_at"), QStringLiteral("2030-01-02T00:00:00.000"));
             EXPECT_TRUE(repo().applyRemote(QStringLiteral("reader_rows"), {pulled}));
             EXPECT_EQ(count(QStringLiteral("SELECT home_amount FROM reader_rows WHERE id = ?"), {pulledId}), 1234);
         }},
        {"a move refused for a sheet that is not there, inside a write that goes on",
         [&] {
             // Reading b inside the transaction makes the store hold b's sums before the refused
             // move of a row that lies on b. The failure is caught and the transaction still
             // commits, so b must keep its row and its figures although the write was attempted.
             Repo::Tx tx(repo());
             (void)repo().sheet(b);
             EXPECT_ANY_THROW(
                 repo().upsert(QStringLiteral("reader_rows"), other, {{QStringLiteral("sheet_id"), QStringLiteral("none")}}));
             tx.commit();
         }},
        {"a raw statement over many rows",
         [&] { repo().exec(QStringLiteral("UPDATE reader_rows SET commercial_amount = commercial_amount + 1")); }},
        {"a write rolled back after a read inside it",
         [&] {
             // The read inside the transaction has to see the uncommitted 77777, which means sums
             // are worked out from data that is about to vanish. The exception leaves the block
             // without a commit, and figures taken during it must not outlive the rollback.
             const qint64 before = repo().sheet(a).readerSums.home;
             try {
                 Repo::Tx tx(repo());
                 readerRowIn(a, QStringLiteral("مؤقت"), 77777);
                 EXPECT_EQ(repo().sheet(a).readerSums.home, before + 77777);
                 throw std::runtime_error("undo");
             } catch (const std::runtime_error &) {
             }
         }},
        {"a savepoint rolled back after a read inside it",
         [&] {
             // The same danger as in the step before, but the rollback is a raw statement inside a
             // transaction that later commits. Dropping kept sums when a Tx fails would not cover
             // this case.
             Repo::Tx tx(repo());
             repo().exec(QStringLiteral("SAVEPOINT step"));
             paymentIn(lists, QStringLiteral("home"), 55555);
             (void)repo().sheet(lists);
             // ROLLBACK TO undoes the payment but leaves the savepoint itself open, so RELEASE is
             // still needed to close it before the commit.
             repo().exec(QStringLiteral("ROLLBACK TO step"));
             repo().exec(QStringLiteral("RELEASE step"));
             tx.commit();
         }},
        {"a sheet deleted with its rows", [&] { repo().exec(QStringLiteral("DELETE FROM sheets WHERE id = ?"), {lists}); }},
    };
    // The read of all sheets before each write is essential. Without it there might be no kept
    // sums to go stale, and a write that fails to refresh them would go unnoticed.
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        (void)repo().sheetsWhere({}); // keeps every sheet's sums
        step.write();
        EXPECT_EQ(sumsText(ordered()), sumsText(freshSums(repo())));
    }
    // A reopened store starts from the rows again.
    const QString file = repo().dbPath();
    // Taken from the running store after the last step and compared with the answer after a
    // reopen, so figures that exist in memory alone would show up as a difference.
    const QString before = sumsText(ordered());
    repo().open(file);
    EXPECT_EQ(sumsText(ordered()), before);
}

TEST_F(Sheets, SaveValidations)
{
    const QString open = sheetOf(Channel::cash, QStringLiteral("2026-03-05"), SheetStatus::open);
    const QString ready = sheetOf(Channel::cash, QStringLiteral("2026-03-04"), SheetStatus::ready);
    const QString moved = sheetOf(Channel::cash, QStringLiteral("2026-03-03"), SheetStatus::transferred);
    // Payments on this channel need no cashier, while cash refuses them without one. The two
    // sheets let the same call be tried both ways.
    const QString costsSheet = sheetOf(Channel::overrunCosts, QStringLiteral("2026-03-05"), SheetStatus::open);
    const Reader ali = person(QStringLiteral("علي"), QStringLiteral("12"));
    const Reader omar = person(QStringLiteral("عمر"), QStringLiteral("13"));
    const Reader cashier = person(QStringLiteral("سعاد"), QString(), PersonRole::cashier);
    const QString aliRow = repo().saveReaderRow(open, {}, ali, sums(500), 3);
    // The amounts add up to 999, so a check of the sum alone would let them through. One negative
    // amount is enough for a refusal, whatever the others are.
    LoadSums mixed;
    mixed.home = 1000;
    mixed.commercial = -1;

    const QString amountsMsg = QStringLiteral("اكتب مبلغاً واحداً على الأقل: منزلي أو تجاري أو غيرهما");
    struct Case
    {
        const char *name;
        std::function<void()> run;
        QString message; // empty: accepted
    };
    // The cases run in order on shared data. The first gives omar a row on the open sheet, so the
    // later new rows for him would also break the one-row rule; that the amounts or receipts
    // message is expected shows those checks answer first. A case put in between can change which
    // refusal comes up.
    const QList<Case> cases = {
        {"one amount of 500 is enough", [&] { repo().saveReaderRow(open, {}, omar, sums(500), 0); }, {}},
        {"all zeros", [&] { repo().saveReaderRow(open, {}, omar, LoadSums{}, 0); }, amountsMsg},
        {"1000 and -1", [&] { repo().saveReaderRow(open, {}, omar, mixed, 0); }, amountsMsg},
        {"negative receipts", [&] { repo().saveReaderRow(open, {}, omar, sums(5), -1); },
         QStringLiteral("عدد القوائم لا يكون سالباً")},
        {"second row of the same reader", [&] { repo().saveReaderRow(open, {}, ali, sums(5), 0); },
         QStringLiteral("علي مسجّل في هذا الكشف — عدّل سطره")},
        {"editing the reader's own row", [&] { repo().saveReaderRow(open, aliRow, ali, sums(900), 4); }, {}},
        {"row on a ready sheet", [&] { repo().saveReaderRow(ready, {}, ali, sums(5), 0); },
         QStringLiteral("الكشف مجهّز للترحيل — ألغِ التجهيز أولاً للتعديل")},
        {"row on a transferred sheet", [&] { repo().saveReaderRow(moved, {}, ali, sums(5), 0); },
         QStringLiteral("الكشف مُرحّل ولا يمكن تعديله")},
        {"payment without cashier on cash",
         [&] { repo().savePayment(open, {}, QStringLiteral("1"), AccountType::home, 5, std::nullopt, {}); },
         QStringLiteral("اختر أمين الصندوق")},
        {"payment without cashier on violation costs",
         [&] { repo().savePayment(costsSheet, {}, QStringLiteral("959"), AccountType::home, 5, std::nullopt, {}); },
         {}},
        {"payment without account",
         [&] { repo().savePayment(open, {}, QStringLiteral("  "), AccountType::home, 5, cashier, {}); },
         QStringLiteral("اكتب رقم الحساب")},
        {"payment below 1",
         [&] { repo().savePayment(open, {}, QStringLiteral("1"), AccountType::home, 0, cashier, {}); },
         QStringLiteral("اكتب المبلغ")},
        {"payment on a ready sheet",
         [&] { repo().savePayment(ready, {}, QStringLiteral("1"), AccountType::home, 5, cashier, {}); },
         QStringLiteral("الكشف مجهّز للترحيل — ألغِ التجهيز أولاً للتعديل")},
        {"reader without name",
         [&] { repo().saveReader({}, QStringLiteral("  "), QStringLiteral("1"), PersonRole::reader, true); },
         QStringLiteral("اكتب اسم قارئ مقياس")},
        {"cashier without name", [&] { repo().saveReader({}, {}, {}, PersonRole::cashier, true); },
         QStringLiteral("اكتب اسم أمين صندوق")},
        {"reader without seal",
         [&] { repo().saveReader({}, QStringLiteral("x"), QStringLiteral(" "), PersonRole::reader, true); },
         QStringLiteral("اكتب رقم الختم")},
        {"cashier without seal",
         [&] { repo().saveReader({}, QStringLiteral("y"), {}, PersonRole::cashier, true); },
         {}},
        {"cashier with a reader's seal, typed in Arabic-Indic digits",
         [&] { repo().saveReader({}, QStringLiteral("z"), QStringLiteral("١٢"), PersonRole::cashier, true); },
         QStringLiteral("الرقم 12 مسجّل باسم علي")},
        {"a person keeps their own seal",
         [&] { repo().saveReader(ali.id, QStringLiteral("علي"), QStringLiteral("12"), PersonRole::reader, false); },
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // One figure over three tables is enough here, since a refused save must add nothing to
        // any of them.
        const qint64 rowsBefore = count(QStringLiteral("SELECT COUNT(*) FROM reader_rows")) +
                                  count(QStringLiteral("SELECT COUNT(*) FROM payments")) +
                                  count(QStringLiteral("SELECT COUNT(*) FROM readers"));
        // The row count cannot reveal a refused save that rewrote an existing row. The joined
        // updated_at values can, because a write to any reader row would change its stamp.
        const QString stamps = repo()
                                   .query(QStringLiteral("SELECT group_concat(updated_at) AS u FROM reader_rows"))
                                   .first()
                                   .value(QStringLiteral("u"))
                                   .toString();
        // Moves on from the time of the stamps just read, so that a wrongful write would not leave
        // the same updated_at behind. It has to come after the read and before the call.
        tick();
        notes = 0;
        EXPECT_EQ(message(c.run), c.message);
        // An accepted save notifies exactly once and a refused one not at all, so listeners do not
        // reload for nothing.
        EXPECT_EQ(notes, c.message.isEmpty() ? 1 : 0);
        if (!c.message.isEmpty()) {
            EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM reader_rows")) +
                          count(QStringLiteral("SELECT COUNT(*) FROM payments")) +
                          count(QStringLiteral("SELECT COUNT(*) FROM readers")),
                      rowsBefore)
                << "a refused save writes nothing";
            EXPECT_EQ(repo()
                          .query(QStringLiteral("SELECT group_concat(updated_at) AS u FROM reader_rows"))
                          .first()
                          .value(QStringLiteral("u"))
                          .toString(),
                      stamps);
        }
    }
    // Ali's row was edited by one accepted case, to 900 and 4 receipts. The refused cases tried 5
    // for him, and finding 900 shows that none of them got through.
    const ReaderRow edited = readerRow(aliRow);
    EXPECT_EQ(edited.sums.home, 900);
    EXPECT_EQ(edited.receipts, 4);
    EXPECT_EQ(edited.readerName, QStringLiteral("علي"));

    // The account number is stored in Latin digits, the cashier copied.
    const QString pay = repo().savePayment(open, {}, QStringLiteral(" ١٢٣٤ "), AccountType::commercialHigh, 5, cashier,
                                           QStringLiteral(" مالك "));
    const Payment p = Payment::fromMap(repo().queryOne(QStringLiteral("SELECT * FROM payments WHERE id = ?"), {pay}));
    // The text was typed with spaces around it and in Arabic-Indic digits. Both are normalised
    // before storing, as otherwise one account could be kept under two spellings that do not
    // match.
    EXPECT_EQ(p.accountNo, QStringLiteral("1234"));
    EXPECT_EQ(p.ownerName, QStringLiteral("مالك"));
    EXPECT_EQ(p.cashierId, cashier.id);
    EXPECT_EQ(p.cashierName, QStringLiteral("سعاد"));
    EXPECT_EQ(p.accountType, AccountType::commercialHigh);
}

// An edit of a row that is gone must fail loudly. An update that matches no row is no error in
// SQL, so the clerk would otherwise be told that lost work was saved, and an insert in its place
// would bring back something deleted elsewhere.
TEST_F(Sheets, EditsOfRowsDeletedMeanwhileFail)
{
    const QString open = sheetOf(Channel::cash, QStringLiteral("2026-03-05"), SheetStatus::open);
    const QString ready = sheetOf(Channel::cash, QStringLiteral("2026-03-04"), SheetStatus::ready);
    const Reader ali = person(QStringLiteral("علي"), QStringLiteral("12"));
    const Reader cashier = person(QStringLiteral("سعاد"), QString(), PersonRole::cashier);
    const QString row = repo().saveReaderRow(open, {}, ali, sums(500), 0);
    // Placed on a ready sheet so that the status is no reason to refuse the hold. The record is
    // read before the deletion, like one a screen still shows after the row has gone.
    const QString heldRow = readerRowIn(ready, QStringLiteral("x"), 5);
    const ReaderRow heldRecord = readerRow(heldRow);
    const QString pay = repo().savePayment(open, {}, QStringLiteral("1"), AccountType::home, 5, cashier, {});
    const QString closure = repo().saveClosure({}, ClosureKind::half, TransferScope::cash, QStringLiteral("2026-03-01"),
                                               QStringLiteral("2026-03-15"));
    // Deleted by a pull from another device: no tombstone, no notification.
    for (const auto &[table, id] : QList<QPair<QString, QString>>{{"reader_rows", row},
                                                                  {"reader_rows", heldRow},
                                                                  {"payments", pay},
                                                                  {"closures", closure},
                                                                  {"readers", cashier.id}})
        repo().exec(QStringLiteral("DELETE FROM %1 WHERE id = ?").arg(table), {id});

    struct Case
    {
        const char *name;
        std::function<void()> run;
        const char *table;
    };
    // Every other argument is valid, so the missing row is what each call trips over. The payment
    // case passes ali as the cashier because the real cashier has been deleted too.
    const QList<Case> cases = {
        {"reader row", [&] { repo().saveReaderRow(open, row, ali, sums(600), 0); }, "reader_rows"},
        {"held flag", [&] { repo().setRowHeld(heldRecord, true); }, "reader_rows"},
        {"payment", [&] { repo().savePayment(open, pay, QStringLiteral("1"), AccountType::home, 9, ali, {}); },
         "payments"},
        {"person", [&] { repo().saveReader(cashier.id, QStringLiteral("سعاد"), {}, PersonRole::cashier, true); },
         "readers"},
        {"person's active flag", [&] { repo().setReaderActive(cashier.id, false); }, "readers"},
        {"closure",
         [&] {
             repo().saveClosure(closure, ClosureKind::month, TransferScope::cash, QStringLiteral("2026-03-01"),
                                QStringLiteral("2026-03-31"));
         },
         "closures"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The table name is put into the text because SQL cannot bind one as a parameter. The
        // count is taken after the deletions, so a call that inserted the row anew would raise it
        // by one.
        const qint64 before = count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(c.table)));
        notes = 0;
        const QString msg = message(c.run);
        EXPECT_FALSE(msg.isEmpty()) << "an edit of a deleted row is no success";
        // The wording is checked as well as the failure itself, so that a refusal for some other
        // reason, such as the sheet's status, does not pass for the one meant here.
        EXPECT_TRUE(msg.contains(QStringLiteral("ربما حُذف")) || msg.contains(QStringLiteral("ربما حُذفت")))
            << msg.toStdString();
        EXPECT_EQ(notes, 0);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(c.table))), before)
            << "nothing is written in its place";
    }
}

// Follows the hold through its life: refused while the sheet is open, allowed once it is ready,
// and released whenever readiness is set again in either direction. Row edits go the other way and
// are allowed on an open sheet alone.
TEST_F(Sheets, HeldRowsAndReadiness)
{
    const QString s = sheetOf(Channel::cash, QStringLiteral("2026-03-05"), SheetStatus::open);
    const Reader ali = person(QStringLiteral("علي"), QStringLiteral("12"));
    // This is a snapshot from before any hold, so the later checks fetch the row again by its id
    // and do not look at this object.
    const ReaderRow row = readerRow(repo().saveReaderRow(s, {}, ali, sums(500), 0));
    EXPECT_EQ(message([&] { repo().setRowHeld(row, true); }), QStringLiteral("حدّد القرّاء بعد تجهيز الكشف للترحيل"));

    repo().setSheetReady(s, true);
    repo().setRowHeld(row, true);
    EXPECT_TRUE(readerRow(row.id).held);
    EXPECT_EQ(message([&] { repo().saveReaderRow(s, row.id, ali, sums(7), 0); }),
              QStringLiteral("الكشف مجهّز للترحيل — ألغِ التجهيز أولاً للتعديل"));
    notes = 0;
    // Reopening changes the sheet and also its held rows, yet listeners hear of it once. A held
    // mark left on an open sheet would keep the row out of the sums with no way to clear it there,
    // since holding needs a ready sheet.
    repo().setSheetReady(s, false);
    EXPECT_EQ(notes, 1);
    EXPECT_FALSE(readerRow(row.id).held);
    repo().setSheetReady(s, true);
    repo().setRowHeld(row, true);
    repo().setSheetReady(s, true); // ready again: still released
    EXPECT_FALSE(readerRow(row.id).held);
    EXPECT_EQ(repo().sheet(s).status, SheetStatus::ready);

    const QString empty = sheetOf(Channel::cash, QStringLiteral("2026-03-06"), SheetStatus::open);
    // Readiness needs at least one entry, while going back to open does not, so a sheet that has
    // lost its rows can still be reopened.
    EXPECT_EQ(message([&] { repo().setSheetReady(empty, true); }), QStringLiteral("الكشف فارغ"));
    EXPECT_EQ(message([&] { repo().setSheetReady(empty, false); }), QString()) << "open again is allowed";
    const QString moved = sheetOf(Channel::cash, QStringLiteral("2026-03-01"), SheetStatus::transferred);
    EXPECT_EQ(message([&] { repo().setSheetReady(moved, false); }), QStringLiteral("الكشف مُرحّل"));
}

// Making a sheet open or ready writes to two tables. This test breaks the second kind of write to
// show that neither change is kept and no notification goes out.
TEST_F(Sheets, ReadinessIsOneTransaction)
{
    const QString s = sheetOf(Channel::cash, QStringLiteral("2026-03-05"), SheetStatus::ready);
    const QString row = readerRowIn(s, QStringLiteral("a"), 5, true);
    // Releasing the held rows fails: the status must not change either.
    repo().exec(QStringLiteral("CREATE TEMP TRIGGER no_release BEFORE UPDATE OF held ON reader_rows "
                               "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    notes = 0;
    EXPECT_ANY_THROW(repo().setSheetReady(s, false));
    EXPECT_EQ(notes, 0);
    EXPECT_EQ(repo().sheet(s).status, SheetStatus::ready);
    EXPECT_TRUE(readerRow(row).held);
    // With the trigger gone the same call succeeds, so the trigger was the sole cause of the
    // failure. RAISE(ABORT) takes back just its own statement, which is why the unchanged status
    // above points to a rollback of the whole transaction.
    repo().exec(QStringLiteral("DROP TRIGGER no_release"));
    repo().setSheetReady(s, false);
    EXPECT_EQ(repo().sheet(s).status, SheetStatus::open);
}

// A sheet may be dropped when it is open, has no entries, has not reached the server and has not
// been written since it was made. Each case but the first breaks one of these conditions or names
// no sheet. Channels differ so that the sheets share a day without meeting.
TEST_F(Sheets, DropIfEmpty)
{
    const QString fresh = sheetOf(Channel::cash, QStringLiteral("2026-03-05"), SheetStatus::open);
    const QString ready = sheetOf(Channel::eReaders, QStringLiteral("2026-03-05"), SheetStatus::ready);
    const QString withPayment = sheetOf(Channel::ePayments, QStringLiteral("2026-03-05"), SheetStatus::open);
    paymentIn(withPayment, QStringLiteral("home"), 5);
    const QString withCost = sheetOf(Channel::overrunCosts, QStringLiteral("2026-03-05"), SheetStatus::open);
    cost({{QStringLiteral("sheet_id"), withCost}});
    const QString pushed = sheetOf(Channel::overruns, QStringLiteral("2026-03-05"), SheetStatus::open);
    // markSynced is given the id together with updated_at, which ties the mark to the version that
    // was sent. The sheet is still empty and open afterwards, so being synced is what keeps it.
    repo().markSynced(QStringLiteral("sheets"),
                      repo().query(QStringLiteral("SELECT id, updated_at FROM sheets WHERE id = ?"), {pushed}));
    // Ends up open, empty and unsent, like the fresh sheet. What sets it apart is the status write
    // after its creation, and sheetOf ticks in between so that the two moments differ. The row is
    // removed by plain SQL to leave the sheet empty again.
    const QString reopened = sheetOf(Channel::eOverruns, QStringLiteral("2026-03-05"), SheetStatus::ready);
    repo().exec(
        QStringLiteral("INSERT INTO reader_rows (id, sheet_id, reader_name, home_amount, created_at, updated_at) "
                       "VALUES ('r', ?, 'x', 5, 'a', 'a')"),
        {reopened});
    repo().setSheetReady(reopened, false);
    repo().exec(QStringLiteral("DELETE FROM reader_rows WHERE id = 'r'"));

    struct Case
    {
        const char *name;
        QString id;
        bool dropped;
    };
    const Case cases[] = {
        {"a fresh empty open sheet", fresh, true},
        {"a ready sheet", ready, false},
        {"an open sheet with one payment", withPayment, false},
        {"an open sheet with a cost", withCost, false},
        {"an empty sheet that reached the server", pushed, false},
        {"an empty sheet written again after creation", reopened, false},
        {"an id that names no sheet", QStringLiteral("nope"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        notes = 0;
        EXPECT_NO_THROW(repo().dropIfEmpty(c.id));
        EXPECT_EQ(notes, c.dropped ? 1 : 0);
        // An unknown id is neither dropped nor kept: the call must pass quietly, with no sheet, no
        // notification and no tombstone. Without this exception the count below would expect a row
        // that never existed.
        const bool kept = !c.dropped && c.id != QLatin1String("nope");
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM sheets WHERE id = ?"), {c.id}), kept ? 1 : 0);
        EXPECT_EQ(
            count(QStringLiteral("SELECT COUNT(*) FROM tombstones WHERE table_name = 'sheets' AND row_id = ?"), {c.id}),
            c.dropped ? 1 : 0);
    }
}

// Device A opens the day's sheet and pushes it; device B opened its own,
// filled it and pulls A's: B's rows move onto A's sheet. A, whose sheet is
// still empty, must keep it: a deletion from A would reach B and cascade B's
// rows away.
TEST_F(Sheets, EmptySheetThatReachedTheServerSurvivesOnBothDevices)
{
    const QString fileA = path(QStringLiteral("a/varnod.db"));
    const QString fileB = path(QStringLiteral("b/varnod.db"));
    const QString day = QStringLiteral("2026-03-05");

    repo().open(fileA);
    const Sheet a = repo().openSheet(Channel::cash, day);
    // These rows play the part of the server. They are marked as sent on A here and fed to B
    // later, so both devices deal with the same sheet id.
    Rows server = repo().unsynced(QStringLiteral("sheets"));
    repo().markSynced(QStringLiteral("sheets"), server);
    tick();

    // B knows nothing of A's sheet yet, so openSheet makes a second one for the same channel and
    // day under another id. This is the clash the later pull has to settle.
    repo().open(fileB);
    const Sheet b = repo().openSheet(Channel::cash, day);
    const Reader ali = person(QStringLiteral("علي"), QStringLiteral("12"));
    const QString row = repo().saveReaderRow(b.id, {}, ali, sums(500), 0);
    tick();
    EXPECT_TRUE(repo().applyRemote(QStringLiteral("sheets"), server));
    // A's sheet takes over and B's row follows it, so the row survives the loss of the sheet it
    // was entered on.
    EXPECT_EQ(repo().sheet(a.id).rowCount, 1);
    EXPECT_EQ(readerRow(row).sheetId, a.id);
    EXPECT_FALSE(repo().sheetTransferred(a.id));
    EXPECT_TRUE(repo().sheetTransferred(b.id)) << "B's own sheet is gone";
    // The moved row still waits to be sent, now under A's sheet id. It has to travel on, or A
    // would never learn that its sheet is no longer empty.
    const Rows rowsFromB = repo().unsynced(QStringLiteral("reader_rows"));
    ASSERT_EQ(rowsFromB.size(), 1);

    // Back on A: the sheet is still empty there, yet it stays, at start and
    // when the screen drops empty sheets.
    repo().open(fileA);
    // Opening A's file again also runs the start-up clean-up, so the sheet is put to the test
    // twice: by that clean-up, and by the explicit dropIfEmpty below.
    listen();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM sheets WHERE id = ?"), {a.id}), 1);
    repo().dropIfEmpty(a.id);
    EXPECT_EQ(notes, 0);
    EXPECT_TRUE(repo().unsyncedDeletions().isEmpty()) << "no deletion travels to B";
    // B's row arrives on A's sheet.
    EXPECT_TRUE(repo().applyRemote(QStringLiteral("reader_rows"), rowsFromB));
    // The row found its sheet because A kept it. Its reader was created on B alone, and the row is
    // expected to land on A all the same.
    EXPECT_EQ(repo().sheet(a.id).rowCount, 1);

    // A pulled empty sheet on B stays too; one B made and never sent goes.
    repo().open(fileB);
    listen();
    // Copied from a real server row and given a new id and another day. On the old day it would
    // run into the cash sheet B already holds and be merged with it.
    Row pulledEmpty = server.first();
    pulledEmpty.insert(QStringLiteral("id"), Repo::newId());
    pulledEmpty.insert(QStringLiteral("date"), QStringLiteral("2026-03-06"));
    EXPECT_TRUE(repo().applyRemote(QStringLiteral("sheets"), {pulledEmpty}));
    repo().dropIfEmpty(pulledEmpty.value(QStringLiteral("id")).toString());
    // Both are empty and were never sent, which is the one difference from the pulled sheet. The
    // ids are noted now because the sheets should be gone after the reopen.
    const QString own = repo().openSheet(Channel::cash, QStringLiteral("2026-03-07")).id;
    const QString ownToo = repo().openSheet(Channel::eReaders, QStringLiteral("2026-03-08")).id;
    repo().open(fileB); // start-up clean-up
    // The pulled sheet has by now outlived dropIfEmpty and the clean-up at opening. Deleting it
    // here would send a deletion for a sheet that other devices may be filling.
    EXPECT_EQ(
        count(QStringLiteral("SELECT COUNT(*) FROM sheets WHERE id = ?"), {pulledEmpty.value(QStringLiteral("id"))}),
        1);
    for (const QString &id : {own, ownToo}) {
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM sheets WHERE id = ?"), {id}), 0);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM tombstones WHERE row_id = ?"), {id}), 1);
    }
}

TEST_F(Sheets, SheetTransferred)
{
    const QString open = sheetOf(Channel::cash, QStringLiteral("2026-03-05"), SheetStatus::open);
    const QString ready = sheetOf(Channel::eReaders, QStringLiteral("2026-03-05"), SheetStatus::ready);
    const QString moved = sheetOf(Channel::cash, QStringLiteral("2026-03-04"), SheetStatus::transferred);
    // An empty or unknown id also answers true, so the result means that nothing can be entered on
    // the sheet any more. A screen showing a sheet that a merge removed gets the same answer as
    // for a transferred one, and the two-device test uses it in that way.
    EXPECT_TRUE(repo().sheetTransferred(QString()));
    EXPECT_TRUE(repo().sheetTransferred(QStringLiteral("nope")));
    EXPECT_FALSE(repo().sheetTransferred(open));
    EXPECT_FALSE(repo().sheetTransferred(ready));
    EXPECT_TRUE(repo().sheetTransferred(moved));
}

// The people are added out of order and with names that sort differently from their seal numbers,
// so the expected lists cannot come about by creation or by name.
TEST_F(Sheets, PeopleAndRowsInTheirOrder)
{
    person(QStringLiteral("ب"), QStringLiteral("10"));
    person(QStringLiteral("أ"), QStringLiteral("9"));
    person(QStringLiteral("ج"), QStringLiteral("9a"));
    person(QStringLiteral("د"), QStringLiteral("2"), PersonRole::reader, false);
    person(QStringLiteral("هـ"), QString(), PersonRole::cashier);
    QStringList names;
    for (const Reader &r : repo().readers())
        names << r.name;
    // Seal numbers sort by value: 2, 9, 9a, 10. Compared as text, 10 would come first. The cashier
    // is missing because readers() lists that role apart, and the inactive reader with seal 2
    // drops out of the next list, which asks for active ones.
    EXPECT_EQ(names, (QStringList{"د", "أ", "ج", "ب"}));
    names.clear();
    for (const Reader &r : repo().readers(true))
        names << r.name;
    EXPECT_EQ(names, (QStringList{"أ", "ج", "ب"}));
    ASSERT_EQ(repo().cashiers().size(), 1);
    EXPECT_EQ(repo().cashiers().first().role, PersonRole::cashier);

    // The first in the list is the inactive reader with seal 2. Switching them on takes the active
    // list from three to four.
    const QString id = repo().readers().first().id;
    repo().setReaderActive(id, true);
    EXPECT_EQ(repo().readers(true).size(), 4);
    notes = 0;
    repo().deleteReader(id);
    EXPECT_EQ(notes, 1);
    EXPECT_EQ(
        count(QStringLiteral("SELECT COUNT(*) FROM tombstones WHERE table_name = 'readers' AND row_id = ?"), {id}), 1);

    // Rows and payments: by creation; deleting needs an open sheet.
    const QString s = sheetOf(Channel::cash, QStringLiteral("2026-03-05"), SheetStatus::open);
    const QString first = readerRowIn(s, QStringLiteral("x"), 1);
    // Gives the two rows different creation times. Their order on the sheet follows creation, so
    // without the tick the first place would not be settled.
    tick();
    readerRowIn(s, QStringLiteral("y"), 2);
    ASSERT_EQ(repo().readerRows(s).size(), 2);
    EXPECT_EQ(repo().readerRows(s).first().id, first);
    const QString pay = paymentIn(s, QStringLiteral("home"), 3);
    repo().setSheetReady(s, true);
    // Deleting is an edit and obeys the same rule as saving: a ready sheet refuses it with the
    // same message until it is opened again.
    EXPECT_EQ(message([&] { repo().deletePayment(repo().payments(s).first()); }),
              QStringLiteral("الكشف مجهّز للترحيل — ألغِ التجهيز أولاً للتعديل"));
    repo().setSheetReady(s, false);
    repo().deletePayment(repo().payments(s).first());
    repo().deleteReaderRow(readerRow(first));
    EXPECT_TRUE(repo().payments(s).isEmpty());
    EXPECT_EQ(repo().readerRows(s).size(), 1);
    // Both deletions leave a tombstone, which is how they reach other devices. A row removed
    // without one could remain there.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM tombstones WHERE row_id IN (?, ?)"), {pay, first}), 2);
}

// Rows kept under a name only (a reader no longer listed) carry no reader id:
// two of them are two people, each editable, never one folded total.
TEST_F(Sheets, NameOnlyRowsStayApart)
{
    const Reader listed = person(QStringLiteral("قارئ"), QStringLiteral("4"));
    const QString s = sheetOf(Channel::cash, QStringLiteral("2026-03-05"), SheetStatus::open);
    // The id is left unset, and saveReaderRow stores that as NULL in reader_id. An empty text
    // instead would make all such people look like one reader with an empty id and set off the
    // one-row rule.
    Reader first;
    first.name = QStringLiteral("سابق أول");
    first.sealNo = QStringLiteral("7");
    Reader second;
    second.name = QStringLiteral("سابق ثان");
    second.sealNo = QStringLiteral("8");
    const QString a = repo().saveReaderRow(s, {}, first, sums(100), 1);
    tick();
    const QString b = repo().saveReaderRow(s, {}, second, sums(200), 2);
    EXPECT_TRUE(cell(QStringLiteral("SELECT reader_id FROM reader_rows WHERE id = ?"), {a}).isNull());
    // An edit by row id must go through although another row without a reader id is on the sheet.
    // If two missing ids counted as equal, this would be refused as a second row of the same
    // reader.
    EXPECT_EQ(message([&] { repo().saveReaderRow(s, b, second, sums(250), 2); }), QString());

    const QList<ReaderTotal> totals = repo().sheetReaderTotals(s);
    // The listed reader has no row yet but still appears, first and with 0, so the totals cover
    // active readers as well as the rows. The two name-only rows follow, each on its own.
    ASSERT_EQ(totals.size(), 3);
    EXPECT_EQ(totals.at(0).readerId, listed.id);
    EXPECT_EQ(totals.at(0).total(), 0);
    QMap<QString, qint64> byName;
    // The order of the two name-only entries is not part of the rule, so they are collected by
    // name and the checks below do not depend on their places.
    for (int i = 1; i < 3; ++i) {
        EXPECT_FALSE(totals.at(i).readerId.has_value());
        byName.insert(totals.at(i).name, totals.at(i).total());
    }
    // The figures stay apart as 100 and 250, where the second comes from the accepted edit.
    // Grouping by the missing id would fold them into one entry of 350.
    EXPECT_EQ(byName.value(first.name), 100);
    EXPECT_EQ(byName.value(second.name), 250);

    // A real id is still held to one row per sheet.
    repo().saveReaderRow(s, {}, listed, sums(5), 0);
    EXPECT_EQ(message([&] { repo().saveReaderRow(s, {}, listed, sums(6), 0); }),
              listed.name + QStringLiteral(" مسجّل في هذا الكشف — عدّل سطره"));
}

// The totals per reader answer what each one brought in, so a hold does not change them, unlike
// the sums of the sheet.
TEST_F(Sheets, SheetReaderTotalsCountHeldRows)
{
    const Reader r = person(QStringLiteral("قارئ"), QStringLiteral("4"));
    const QString s = sheetOf(Channel::cash, QStringLiteral("2026-03-05"), SheetStatus::open);
    const QString row = repo().saveReaderRow(s, {}, r, sums(900), 3);
    repo().setSheetReady(s, true);
    repo().setRowHeld(readerRow(row), true);
    const QList<ReaderTotal> totals = repo().sheetReaderTotals(s);
    ASSERT_EQ(totals.size(), 1);
    EXPECT_EQ(totals.first().total(), 900);
    EXPECT_EQ(totals.first().receipts, 3);
    // The same held 900 is out of the sheet's total. Code that sets the two side by side has to
    // allow for this gap while rows are held.
    EXPECT_EQ(repo().sheet(s).total, 0);
}

// One-line texts take no control characters at the store's boundary, however
// they are written: a pasted break would draw as a clipped second line and
// keep an account from matching. Notes keep their lines.
TEST_F(Sheets, OneLineTextsStoreNoControlCharacters)
{
    struct Input
    {
        const char *typed;
        const char *stored;
    };
    // Breaks and tabs become one space, with \r\n counting as a single break, and spaces at the
    // ends are trimmed. Other control characters vanish without a gap, so digits on both sides
    // close up. Several literals are split in two because a hex escape takes in every hex digit
    // after it: "\x01" followed directly by 34 would be read as one longer escape.
    const Input inputs[] = {
        {"591234\n000170", "591234 000170"},
        {"591234\r\n000170", "591234 000170"},
        {"\t591234\t000170\n", "591234 000170"},
        {"5912\x01" "34\x7f" "00017\x1b" "0", "591234000170"},
        {"591234\xe2\x80\xa8" "000170", "591234 000170"}, // the line separator
        {"\xe2\x80\xae" "591234\xe2\x81\xa6" "000170\xe2\x80\x8f", "591234000170\xe2\x80\x8f"}, // overrides, isolates go
        {"591234000170", "591234000170"},
    };
    const QString sheet = repo().openSheet(models::Channel::cash, QStringLiteral("2026-03-05")).id;
    const models::Reader cashier = person(QStringLiteral("أمين"), QStringLiteral("9"), models::PersonRole::cashier);
    struct Field
    {
        const char *name;
        std::function<QString(const QString &)> write; // returns the stored text
    };
    const Field fields[] = {
        {"payments.account_no",
         [&](const QString &t) {
             const QString id = repo().savePayment(sheet, {}, t, models::AccountType::home, 1000, cashier, QStringLiteral("x"));
             return cell(QStringLiteral("SELECT account_no FROM payments WHERE id = ?"), {id}).toString();
         }},
        {"payments.owner_name",
         [&](const QString &t) {
             const QString id = repo().savePayment(sheet, {}, QStringLiteral("1"), models::AccountType::home, 1000, cashier, t);
             return cell(QStringLiteral("SELECT owner_name FROM payments WHERE id = ?"), {id}).toString();
         }},
        {"readers.name",
         [&](const QString &t) {
             // Seal numbers must be unique, so each save takes one from the present number of
             // people. The cashier is already there, which makes the first 101 and the next 102.
             const QString seal = QString::number(100 + count(QStringLiteral("SELECT COUNT(*) FROM readers")));
             const QString id = repo().saveReader({}, t, seal, models::PersonRole::reader, true);
             return cell(QStringLiteral("SELECT name FROM readers WHERE id = ?"), {id}).toString();
         }},
        {"reserved_accounts.holder_phone",
         [&](const QString &t) {
             // This field is written with upsert directly and not through a save method. It shows
             // that the cleaning sits low enough in the store to cover plain writes as well.
             const QString id = repo().upsert(QStringLiteral("reserved_accounts"), {},
                                              {{QStringLiteral("account_no"), QStringLiteral("1")},
                                               {QStringLiteral("holder_phone"), t},
                                               {QStringLiteral("reserved_on"), QStringLiteral("2026-03-05")}});
             return cell(QStringLiteral("SELECT holder_phone FROM reserved_accounts WHERE id = ?"), {id}).toString();
         }},
    };
    // Runs every input through every field, 28 combinations, so a field that skips one of the
    // rules is named in the failure. The input is printed percent-encoded, since the characters in
    // question would be invisible or would break up the message.
    for (const Field &f : fields)
        for (const Input &in : inputs)
            EXPECT_EQ(f.write(QString::fromUtf8(in.typed)), QString::fromUtf8(in.stored))
                << f.name << " given " << QString::fromUtf8(in.typed).toUtf8().toPercentEncoding().toStdString();
    // Notes keep their lines.
    const QString t = repo().upsert(QStringLiteral("transfers"), {},
                                    {{QStringLiteral("date"), QStringLiteral("2026-03-05")},
                                     {QStringLiteral("notes"), QStringLiteral("سطر\nسطر آخر")}});
    EXPECT_EQ(cell(QStringLiteral("SELECT notes FROM transfers WHERE id = ?"), {t}).toString(), QStringLiteral("سطر\nسطر آخر"));
}
