// Management figures across branches against the local stand-in, checked
// against sums worked out by hand from the rows below.
#include "admin_world.h"
#include "backend_fixture.h"

using namespace admintest;
using namespace models;

namespace {

// Checks management figures by writing known rows straight into the database and comparing what
// the cloud client returns with totals worked out by hand. SetUp seeds transfers, sheets, reader
// rows, payments, costs and people once per process, and the tests read them back signed in as
// different accounts, so an expectation depends both on the rows and on what that account may see.
// Because the tests share these rows, changing one seeded amount can move expectations in several
// of them. The last two tests cover amounts too large for a double and a server that cuts its
// answers short.
LoadSums sums(qint64 home, qint64 commercial, qint64 agricultural, qint64 government, qint64 industrial,
              qint64 highCommercial)
{
    return LoadSums{home, commercial, agricultural, government, industrial, highCommercial};
}

} // namespace

// Holds the shared data set. Branches b1 and b2 lie in the governorate of w.adminA and b3 in
// another, which is what the visibility checks rely on.
class Figures : public AdminTest
{
protected:
    void SetUp() override
    {
        AdminTest::SetUp();
        startReal();
        const World &w = world();
        ASSERT_TRUE(w.error.isEmpty()) << w.error.toStdString();
        // SetUp runs before every test, but the rows have fixed ids and stay in the database, so a
        // second insert would collide with the first. The client itself is still started each
        // time, above this guard.
        static bool seeded = false;
        if (seeded)
            return;
        seeded = true;
        // Fills two columns at once, created_at and updated_at, which is why the inserts below
        // have one placeholder fewer than they have columns. The quotes are already inside, so its
        // placeholder must stay unquoted.
        const QString stamp = QStringLiteral("'2026-03-01T00:00:00.000Z', '2026-03-01T00:00:00.000Z'");
        QString s;
        const auto transfer = [&](const char *id, const QString &branch, const char *date, const char *scope,
                                  bool deleted = false) {
            // Passing all texts in one arg() call replaces them together, so a percent sign inside
            // a value is not taken for a later placeholder.
            s += QStringLiteral("insert into transfers (id, date, created_at, updated_at, scope, branch_id, deleted) "
                                "values ('%1', '%2', %3, '%4', '%5', %6);\n")
                     .arg(QLatin1String(id), QLatin1String(date), stamp, QLatin1String(scope), branch,
                          deleted ? QStringLiteral("true") : QStringLiteral("false"));
        };
        const auto sheet = [&](const char *id, const QString &branch, const char *channel, const char *date,
                               const char *transfer) {
            // The transfer pointer decides two columns together: with an id the sheet is marked
            // transferred and linked to it, with nullptr it is open and its transfer_id is a bare
            // SQL null. This keeps status and link from contradicting each other.
            s += QStringLiteral("insert into sheets (id, channel, date, status, transfer_id, created_at, updated_at, branch_id) "
                                "values ('%1', '%2', '%3', '%4', %5, %6, '%7');\n")
                     .arg(QLatin1String(id), QLatin1String(channel), QLatin1String(date),
                          transfer ? QStringLiteral("transferred") : QStringLiteral("open"),
                          transfer ? QStringLiteral("'%1'").arg(QLatin1String(transfer)) : QStringLiteral("null"), stamp,
                          branch);
        };
        // home, commercial, high (industrial), agricultural, government, high commercial
        const auto row = [&](const char *id, const QString &branch, const char *sheetId, const char *reader,
                             const QString &name, QList<int> a) {
            // The list follows the column order here, not that of sums(): industrial is third in
            // this list but fifth in sums(). For example {1000, 200, 50, 0, 0, 0} is expected back
            // as sums(1000, 200, 0, 0, 50, 0). The list must hold six numbers, since each index is
            // read without a check.
            s += QStringLiteral("insert into reader_rows (id, sheet_id, reader_id, reader_name, home_amount, commercial_amount, "
                                "high_amount, agricultural_amount, government_amount, high_commercial_amount, created_at, "
                                "updated_at, branch_id) values ('%1', '%2', '%3', '%4', %5, %6, %7, %8, %9, %10, %11, '%12');\n")
                     .arg(QLatin1String(id), QLatin1String(sheetId), QLatin1String(reader), name)
                     .arg(a[0]).arg(a[1]).arg(a[2]).arg(a[3]).arg(a[4]).arg(a[5])
                     .arg(stamp, branch);
        };
        const auto payment = [&](const char *id, const QString &branch, const char *sheetId, const char *type, int amount) {
            // Every payment goes to the same cashier, c1, so in the sums by person all payments of
            // a branch gather under that one id.
            s += QStringLiteral("insert into payments (id, sheet_id, account_no, account_type, amount, created_at, updated_at, "
                                "cashier_id, cashier_name, branch_id) values ('%1', '%2', '123456000013', '%3', %4, %5, "
                                "'c1', 'زينب', '%6');\n")
                     .arg(QLatin1String(id), QLatin1String(sheetId), QLatin1String(type)).arg(amount).arg(stamp, branch);
        };
        const auto cost = [&](const char *id, const QString &branch, const char *transferId, const char *column, int v) {
            // The column name is pasted in as SQL, so it must be a real amount column of costs.
            // The value v is written twice, to that column and to amount. The scope is always
            // 'overruns', even for a cost of an eOverruns transfer, so the transfer is what tells
            // the two kinds apart.
            s += QStringLiteral("insert into costs (id, date, type, transfer_id, created_at, updated_at, %1, amount, scope, "
                                "branch_id) values ('%2', '2026-03-12', 1, '%3', %4, %5, %6, 'overruns', '%7');\n")
                     .arg(QLatin1String(column), QLatin1String(id), QLatin1String(transferId), stamp)
                     .arg(v).arg(v).arg(branch);
        };
        const QString b1 = w.b1, b2 = w.b2, b3 = w.b3;
        const QString ahmad = QStringLiteral("أحمد"), ali = QStringLiteral("علي"), hasan = QStringLiteral("حسن");
        // b1, March: cash and electronic; one April transfer outside the month.
        transfer("ft1", b1, "2026-03-10", "cash");
        // Together with its rows and payments this sheet gives b1's cash for March: home 1000 +
        // 500 = 1500, commercial 200, agricultural 300, government 400, industrial 50 and high
        // commercial 60 + 70 = 130.
        sheet("fs1", b1, "cash", "2026-03-09", "ft1");
        row("fr1", b1, "fs1", "r1", ahmad, {1000, 200, 50, 0, 0, 0});
        row("fr2", b1, "fs1", "r2", ali, {0, 0, 0, 300, 400, 60});
        // An account type of commercialHigh belongs to the high commercial figure, where these 70
        // join the 60 of fr2.
        payment("fp1", b1, "fs1", "commercialHigh", 70);
        payment("fp2", b1, "fs1", "home", 500);
        transfer("ft2", b1, "2026-03-20", "electronic");
        sheet("fs2", b1, "e_readers", "2026-03-19", "ft2");
        row("fr3", b1, "fs2", "r1", ahmad, {2000, 0, 0, 0, 0, 0});
        transfer("ft3", b1, "2026-04-02", "cash");
        sheet("fs3", b1, "cash", "2026-04-01", "ft3");
        row("fr4", b1, "fs3", "r1", ahmad, {9, 0, 0, 0, 0, 0});
        // A withdrawn transfer counts nowhere.
        transfer("ft9", b1, "2026-03-11", "cash", true);
        // The sheet and its row are not marked deleted themselves, so they must drop out through
        // their transfer. If they counted, b1's home for March would be 9055 instead of 3500.
        sheet("fs9", b1, "cash", "2026-03-11", "ft9");
        row("fr9", b1, "fs9", "r1", ahmad, {5555, 0, 0, 0, 0, 0});
        // b2 and b3 (the other governorate).
        transfer("ft4", b2, "2026-03-15", "cash");
        sheet("fs4", b2, "cash", "2026-03-15", "ft4");
        row("fr5", b2, "fs4", "r5", hasan, {111, 0, 0, 0, 0, 0});
        transfer("ft5", b3, "2026-03-16", "cash");
        sheet("fs5", b3, "cash", "2026-03-16", "ft5");
        row("fr6", b3, "fs5", "r6", hasan, {777, 0, 0, 0, 0, 0});
        // Has no sheet and so adds no money; its date makes 2023 the first year expected from
        // collectionYears().
        transfer("ft0", b2, "2023-06-01", "cash");
        // b1's violations books in March.
        transfer("ft6", b1, "2026-03-12", "overruns");
        sheet("fs6", b1, "overruns", "2026-03-12", "ft6");
        row("fr7", b1, "fs6", "r1", ahmad, {40, 0, 0, 0, 0, 0});
        cost("fc1", b1, "ft6", "meter_cost", 100);
        cost("fc2", b1, "ft6", "labor_fee", 5);
        transfer("ft7", b1, "2026-03-13", "eOverruns");
        sheet("fs7", b1, "e_overruns", "2026-03-13", "ft7");
        row("fr8", b1, "fs7", "r1", ahmad, {0, 30, 0, 0, 0, 0});
        cost("fc3", b1, "ft7", "rename_fee", 7);
        // Gives fc1 a second part without touching its amount, which stays 100. The parts of the
        // three costs then add up to 132 while their amounts add up to 112, so the expected total
        // shows which of the two is summed.
        s += QStringLiteral("update costs set inspection_fee = 20 where id = 'fc1';\n");
        // Days received and not transferred.
        sheet("fs10", b1, "cash", "2026-03-03", nullptr);
        row("fr10", b1, "fs10", "r1", ahmad, {10, 0, 0, 0, 0, 0});
        sheet("fs11", b2, "cash", "2026-02-28", nullptr);
        row("fr11", b2, "fs11", "r5", hasan, {20, 0, 0, 0, 0, 0});
        sheet("fs12", b1, "e_readers", "2026-03-01", nullptr);
        // This day holds a payment and no reader row, so it appears among the pending days with 30
        // only if payments are counted as well.
        payment("fp3", b1, "fs12", "home", 30);
        // People of the branches.
        s += QStringLiteral("insert into readers (id, name, seal_no, active, created_at, updated_at, role, branch_id, deleted) values "
                            "('r1', 'أحمد', '11', 1, %1, 'reader', '%2', false), ('c1', 'زينب', '', 0, %1, 'cashier', '%2', false), "
                            "('rx', 'محذوف', '9', 1, %1, 'reader', '%2', true), ('r5', 'حسن', '55', 1, %1, 'reader', '%3', false), "
                            "('r6', 'كاظم', '66', 1, %1, 'reader', '%4', false);\n")
                 .arg(stamp, b1, b2, b3);
        // All statements go to the database as one batch, in the order they were appended: each
        // transfer comes before its sheets, and each sheet before its rows and payments.
        sql(s);
    }
};

TEST_F(Figures, CollectionAndPeopleSumsOfTheVisibleBranches)
{
    const World &w = world();
    signInAs(w.adminA);

    const ManagementCalls::CollectionMap march = resultOf(cloud.management().collection("2026-03-01", "2026-03-31"));
    // Both branches of the governorate and nothing else, although b3 also has a March transfer.
    EXPECT_EQ(march.size(), 2);
    EXPECT_FALSE(march.contains(w.b3)) << "another governorate's branch";
    ASSERT_TRUE(march.contains(w.b1));
    // The April transfer ft3 lies outside the range, so it must not even leave a key for its
    // month.
    EXPECT_EQ(march[w.b1].keys(), QStringList{"2026-03"});
    // Home is 1000 from fr1, 2000 from fr3 and 500 from the payment fp2. The violations rows of 40
    // and 30 are absent, so without a scope argument cash and electronic are counted and the two
    // overruns scopes are not.
    EXPECT_EQ(march[w.b1]["2026-03"], sums(3500, 200, 300, 400, 50, 130));
    EXPECT_EQ(march[w.b2]["2026-03"], sums(111, 0, 0, 0, 0, 0));

    const ManagementCalls::CollectionMap cashOnly =
        resultOf(cloud.management().collection("2026-03-01", "2026-04-30", {TransferScope::cash}));
    // The electronic 2000 of fr3 falls away, which takes home from 3500 to 1500; the other figures
    // came from the cash sheet and stay.
    EXPECT_EQ(cashOnly[w.b1]["2026-03"], sums(1500, 200, 300, 400, 50, 130));
    EXPECT_EQ(cashOnly[w.b1]["2026-04"], sums(9, 0, 0, 0, 0, 0));
    const ManagementCalls::CollectionMap overruns =
        resultOf(cloud.management().collection("2026-03-01", "2026-03-31", {TransferScope::overruns}));
    // The scope filter separates the two kinds of violations as well: the 30 of fr8 belongs to
    // eOverruns and does not appear here.
    EXPECT_EQ(overruns[w.b1]["2026-03"], sums(40, 0, 0, 0, 0, 0));

    const ManagementCalls::PeopleSums people = resultOf(cloud.management().peopleSums("2026-03-01", "2026-03-31"));
    ASSERT_TRUE(people.contains(w.b1));
    // The cashier stands beside the readers, because payments are credited to whoever took them
    // and not to a reader.
    EXPECT_EQ(people[w.b1].keys(), (QStringList{"c1", "r1", "r2"}));
    EXPECT_EQ(people[w.b1]["r1"].first, "أحمد");
    // Adds r1's rows over both March transfers, 1000 + 2000. The 40 and 30 from the violations
    // sheets stay out, as they do in the collection.
    EXPECT_EQ(people[w.b1]["r1"].second, sums(3000, 200, 0, 0, 50, 0));
    EXPECT_EQ(people[w.b1]["r2"].second, sums(0, 0, 300, 400, 0, 60));
    EXPECT_EQ(people[w.b1]["c1"].first, "زينب");
    EXPECT_EQ(people[w.b1]["c1"].second, sums(500, 0, 0, 0, 0, 70));
    EXPECT_EQ(people[w.b2]["r5"].second, sums(111, 0, 0, 0, 0, 0));
    EXPECT_FALSE(people.contains(w.b3));

    // The director sees every governorate.
    signInAs(w.director);
    const ManagementCalls::CollectionMap all = resultOf(cloud.management().collection("2026-03-01", "2026-03-31"));
    EXPECT_EQ(all[w.b3]["2026-03"], sums(777, 0, 0, 0, 0, 0));
    // 3500 + 200 + 300 + 400 + 50 + 130, the same b1 figures that the governorate's own account
    // was given above.
    EXPECT_EQ(all[w.b1]["2026-03"].total(), 4580);
}

TEST_F(Figures, BranchesPeopleViolationsAndPendingDays)
{
    const World &w = world();
    signInAs(w.adminA);

    const QList<BranchInfo> branches = resultOf(cloud.management().branches());
    QStringList names;
    for (const BranchInfo &b : branches)
        names.append(b.name);
    // Descending by name.
    EXPECT_EQ(names, (QStringList{"فرع مبيعات المجر", "فرع مبيعات العمارة"}));
    EXPECT_EQ(branches.first().governorate, "ميسان");

    QMap<QString, Person> people;
    for (const Person &p : resultOf(cloud.management().people()))
        if (QStringList{"c1", "r1", "rx", "r5", "r6"}.contains(p.id)) // the people seeded here
            people.insert(p.id, p);
    // rx is missing because it is deleted and r6 because its branch is in the other governorate.
    // c1 is inactive but still listed, so inactive and deleted are different things here.
    EXPECT_EQ(people.keys(), (QStringList{"c1", "r1", "r5"})) << "live people of the own governorate";
    EXPECT_TRUE(people["c1"].cashier);
    EXPECT_FALSE(people["c1"].active);
    EXPECT_EQ(people["r1"].sealNo, "11");

    // One call returns both kinds of violations for a month, split into cash and electronic, with
    // the costs of each kind kept apart in the same way.
    const OverrunsMonthSums month = resultOf(cloud.management().overrunsMonth(w.b1, "2026-03"));
    EXPECT_EQ(month.cash, sums(40, 0, 0, 0, 0, 0));
    EXPECT_EQ(month.electronic, sums(0, 30, 0, 0, 0, 0));
    EXPECT_EQ(month.costCount, 2);
    // This is fc3. Its own scope column says 'overruns', so it can land on the electronic side
    // only through its transfer ft7.
    EXPECT_EQ(month.eCostCount, 1);
    EXPECT_EQ(month.costParts.value(CostPart::meter), 100);
    EXPECT_EQ(month.costParts.value(CostPart::inspection), 20);
    EXPECT_EQ(month.costParts.value(CostPart::labor), 5);
    EXPECT_EQ(month.eCostParts.value(CostPart::rename), 7);
    // Covers both kinds: 100 + 20 + 5 from the cash side and 7 from the electronic side.
    EXPECT_EQ(month.costTotal(), 132);
    // A month without violations transfers: zeros and no cost parts.
    const OverrunsMonthSums empty = resultOf(cloud.management().overrunsMonth(w.b2, "2026-03"));
    EXPECT_EQ(empty.lists(), LoadSums::zero());
    EXPECT_EQ(empty.costCount + empty.eCostCount, 0);
    EXPECT_EQ(empty.costTotal(), 0);

    const QList<OverrunMonth> books = resultOf(cloud.management().overrunsByMonth("2026-03-01", "2026-03-31"));
    // Both entries belong to b1, one for each scope. The size must be settled first because the
    // entries are then read by index, and the order is part of the expectation.
    ASSERT_EQ(books.size(), 2);
    EXPECT_EQ(books[0].scope, TransferScope::eOverruns);
    EXPECT_EQ(books[0].collected, 30);
    EXPECT_EQ(books[1].scope, TransferScope::overruns);
    EXPECT_EQ(books[1].collected, 40);
    // Counts cost rows and not cost parts: fc1 has two parts, meter and inspection, but is one
    // cost.
    EXPECT_EQ(books[1].costCount, 2);

    QStringList days;
    // The seeded days are worth 10, 20 and 30, so the limit of 30 keeps all of them. A new seeded
    // day for this check has to stay within it.
    for (const PendingDay &d : resultOf(cloud.management().pendingDays()))
        if ((d.branchId == w.b1 || d.branchId == w.b2) && d.amount <= 30) // other tests add larger days
            days.append(d.day + QLatin1Char(' ') + QString::number(d.amount));
    // The oldest day comes first, whatever its branch or channel. Only the first three entries are
    // compared, so small days with later dates do no harm.
    EXPECT_EQ(days.mid(0, 3), (QStringList{"2026-02-28 20", "2026-03-01 30", "2026-03-03 10"}));

    // Newest first. No transfer seeded here is dated 2024, yet that year is expected between the
    // others.
    EXPECT_EQ(resultOf(cloud.management().collectionYears()), (QList<int>{2026, 2025, 2024, 2023}));
}

// Sums past 2^53 (where a double rounds to an even neighbour) come back from
// the server's procedures exact to the last dinar, in a month of their own.
TEST_F(Figures, FiguresPast2To53AreExactToTheLastDinar)
{
    const World &w = world();
    // A guard separate from the one in SetUp, because these rows belong to this test alone. They
    // sit in b3 and in November 2025, away from the March figures the other tests compare.
    static bool seeded = false;
    if (!seeded) {
        seeded = true;
        const QString stamp = QStringLiteral("'2025-11-01T00:00:00.000Z', '2025-11-01T00:00:00.000Z'");
        QString s;
        // A placeholder that occurs several times is replaced everywhere, so one arg() call fills
        // the stamp and the branch in every row of the statement.
        s += QStringLiteral("insert into transfers (id, date, created_at, updated_at, scope, branch_id) values "
                            "('bt1', '2025-11-10', %1, 'cash', '%2'), ('bt2', '2025-11-12', %1, 'overruns', '%2');\n")
                 .arg(stamp, w.b3);
        s += QStringLiteral("insert into sheets (id, channel, date, status, transfer_id, created_at, updated_at, branch_id) "
                            "values ('bs1', 'cash', '2025-11-09', 'transferred', 'bt1', %1, '%2'), "
                            "('bs2', 'overruns', '2025-11-11', 'transferred', 'bt2', %1, '%2');\n")
                 .arg(stamp, w.b3);
        // 9,007,199,254,740,993 = 2^53 + 1 and 10,009,999,999,999,999, each
        // the sum of two rows.
        s += QStringLiteral("insert into reader_rows (id, sheet_id, reader_id, reader_name, home_amount, commercial_amount, "
                            "created_at, updated_at, branch_id) values "
                            "('br1', 'bs1', 'r6', 'كاظم', 9007199254740000, 10009999999999000, %1, '%2'), "
                            "('br2', 'bs1', 'r6', 'كاظم', 993, 999, %1, '%2'), "
                            "('br3', 'bs2', 'r6', 'كاظم', 9007199254740992, 0, %1, '%2'), "
                            "('br4', 'bs2', 'r6', 'كاظم', 1, 0, %1, '%2');\n")
                 .arg(stamp, w.b3);
        // A day not yet transferred, and the branch's monthly target.
        s += QStringLiteral("insert into sheets (id, channel, date, status, created_at, updated_at, branch_id) "
                            "values ('bs3', 'cash', '2025-11-20', 'open', %1, '%2');\n"
                            "insert into reader_rows (id, sheet_id, reader_id, reader_name, home_amount, created_at, "
                            "updated_at, branch_id) values ('br5', 'bs3', 'r6', 'كاظم', 9007199254740993, %1, '%2');\n"
                            "update branches set monthly_cycle = 10009999999999999 where id = '%2';\n")
                 .arg(stamp, w.b3);
        // The open sheet bs3 has no transfer, so its amount must show up among the pending days
        // and not in the month's collection, where it would double the home figure.
        sql(s);
    }
    signInAs(w.director);
    // A double would turn this into 9007199254740992, one too few.
    constexpr qint64 past = 9007199254740993LL;
    // A double would round this one up to 10010000000000000, so the two constants catch errors in
    // both directions.
    constexpr qint64 far = 10009999999999999LL;
    const ManagementCalls::CollectionMap month = resultOf(cloud.management().collection("2025-11-01", "2025-11-30"));
    // The server has to add 9007199254740000 and 993 itself. Neither part needs more than a double
    // can hold; the sum does, so a detour through floating point on the way back would show.
    EXPECT_EQ(month[w.b3]["2025-11"].home, past);
    EXPECT_EQ(month[w.b3]["2025-11"].commercial, far);
    const ManagementCalls::PeopleSums people = resultOf(cloud.management().peopleSums("2025-11-01", "2025-11-30"));
    EXPECT_EQ(people[w.b3]["r6"].second.home, past);
    EXPECT_EQ(people[w.b3]["r6"].second.commercial, far);
    const OverrunsMonthSums overruns = resultOf(cloud.management().overrunsMonth(w.b3, "2025-11"));
    // Here the larger row is exactly 2^53 and the other is 1. Added as doubles, the 1 would be
    // lost entirely.
    EXPECT_EQ(overruns.cash.home, past);
    qint64 collected = 0;
    // The director sees all governorates, so the entries are narrowed to b3 before they are added.
    // The running sum is a 64-bit integer to keep the test itself from rounding.
    for (const OverrunMonth &m : resultOf(cloud.management().overrunsByMonth("2025-11-01", "2025-11-30")))
        if (m.branchId == w.b3)
            collected += m.collected;
    EXPECT_EQ(collected, past);
    // Starts empty so that a day missing from the list fails as missing and is not mistaken for an
    // amount of zero.
    std::optional<qint64> pending;
    for (const PendingDay &d : resultOf(cloud.management().pendingDays()))
        if (d.branchId == w.b3 && d.day == QLatin1String("2025-11-20"))
            pending = d.amount;
    EXPECT_EQ(pending, std::optional<qint64>(past));
    std::optional<qint64> cycle;
    for (const BranchInfo &b : resultOf(cloud.management().branches()))
        if (b.id == w.b3)
            cycle = b.monthlyCycle;
    // The monthly target is a stored value and not a sum, so this checks that a plain column
    // survives the trip exactly too.
    EXPECT_EQ(cycle, std::optional<qint64>(far));
}

// The hosted interface caps every answer at its "max rows"; a list read over
// a stand-in capped below a page comes back whole all the same, row for row
// as over one that is not.
TEST_F(Figures, ListsComeBackWholeOverAServerThatCapsItsAnswers)
{
    const World &w = world();
    QString why;
    const QString capped = testing_support::LocalBackend::instance().startAnother("max_rows=2\n", &why);
    ASSERT_FALSE(capped.isEmpty()) << why.toStdString();
    signInAs(w.sysadmin);
    // Read first through the client that SetUp started, as the reference for the capped reads
    // below.
    const QList<BranchInfo> whole = resultOf(cloud.management().branches());
    const OrderedRows rows = resultOf(cloud.management().archiveRows(QStringLiteral("sheets")));
    // Both lists must be longer than the cap of two; otherwise a client that stopped after the
    // first answer would pass as well.
    ASSERT_GT(whole.size(), 2);
    ASSERT_GT(rows.size(), 2);

    // The client is cleared before it is given the other address, and it must sign in again before
    // it can read. Everything else in the configuration stays as in the normal start.
    cloud.resetForTests();
    BackendConfig c = realConfig();
    c.url = capped;
    cloud.init(c);
    settle();
    signInAs(w.sysadmin);
    const QList<BranchInfo> cut = resultOf(cloud.management().branches());
    QStringList a, b;
    for (const BranchInfo &x : whole)
        a << x.id;
    for (const BranchInfo &x : cut)
        b << x.id;
    // Sorting leaves the order out of the comparison but not repeats: a branch lost or delivered
    // twice between two answers still makes the lists differ.
    a.sort();
    b.sort();
    EXPECT_EQ(b, a);
    const OrderedRows cutRows = resultOf(cloud.management().archiveRows(QStringLiteral("sheets")));
    // For the sheets only the number of rows is compared, which reveals a list cut short or a page
    // read twice.
    EXPECT_EQ(cutRows.size(), rows.size());
    cloud.resetForTests();
    startReal();
}
