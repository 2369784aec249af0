// Two devices of one branch against the stand-in: what one writes the other
// shows after a synchronisation, a deletion travels, and an edit made on both
// ends as the newer one on both.
#include "e2e_fixture.h"
#include "wait_for.h"
#include "load_sums.h"

using namespace e2e;
using namespace models;
using testing_support::sums;

namespace {

class TwoDevices : public DevicesTest
{
protected:
    Reader reader(const QString &id)
    {
        for (const Reader &r : repo.readers(false, PersonRole::reader) + repo.cashiers())
            if (r.id == id)
                return r;
        ADD_FAILURE() << "no person " << id.toStdString();
        return {};
    }
    ReaderRow rowOf(const QString &sheetId, const QString &rowId)
    {
        for (const ReaderRow &r : repo.readerRows(sheetId))
            if (r.id == rowId)
                return r;
        return {};
    }
};

// How far one device's clock is off against the other's.
struct Skew
{
    const char *name;
    int minutes;
};
const Skew kSkews[] = {{"two minutes ahead", 2}, {"three hours ahead", 180}, {"three hours behind", -180}};

TEST_F(TwoDevices, RowsWrittenOnOneDeviceReachTheOtherAndDeletionsFollow)
{
    const Credentials branch = Office::instance().newBranch(QStringLiteral("فرع الكرادة"));
    ASSERT_FALSE(branch.code.isEmpty());

    // ---- device A writes a day's work
    const Device a = newDevice(QStringLiteral("a"));
    use(a);
    at(8, 30);
    signIn(branch);
    ASSERT_TRUE(Cloud::isBranch());
    const QString branchId = repo.setting(QStringLiteral("branch_id"));
    ASSERT_FALSE(branchId.isEmpty());

    const QString ali =
        repo.saveReader({}, QStringLiteral("علي حسين"), QStringLiteral("101"), PersonRole::reader, true);
    const QString sara =
        repo.saveReader({}, QStringLiteral("سارة كاظم"), QStringLiteral("102"), PersonRole::reader, true);
    const QString cashier =
        repo.saveReader({}, QStringLiteral("مهدي صالح"), QStringLiteral("201"), PersonRole::cashier, true);

    at(9, 0);
    const Sheet yesterday = repo.openSheet(Channel::cash, QStringLiteral("2026-03-04"));
    repo.saveReaderRow(yesterday.id, {}, reader(ali), sums(150000, 20000), 12);
    repo.setSheetReady(yesterday.id, true);
    const QString transfer = repo.transfer(TransferScope::cash, QStringLiteral("2026-03-04"));
    ASSERT_FALSE(transfer.isEmpty());

    at(10, 0);
    const Sheet today = repo.openSheet(Channel::cash, QStringLiteral("2026-03-05"));
    repo.saveReaderRow(today.id, {}, reader(ali), sums(90000), 7);
    const QString saraRow = repo.saveReaderRow(today.id, {}, reader(sara), sums(45000, 5000), 3);
    const QString pay1 = repo.savePayment(today.id, {}, QStringLiteral("123456000017"), AccountType::home, 25000,
                                          reader(cashier), QStringLiteral("كريم جبار"));
    repo.savePayment(today.id, {}, QStringLiteral("123456000025"), AccountType::commercial, 61000, reader(cashier),
                     QStringLiteral("مطعم الساعة"));
    Repo::CostInput cost;
    cost.type = CostType::of(1);
    cost.accountNo = QStringLiteral("123456000033");
    cost.holder = QStringLiteral("حسن علوان");
    cost.date = QStringLiteral("2026-03-05");
    cost.scope = TransferScope::cash;
    const QString costId = repo.saveCost(cost);
    repo.saveClosure({}, ClosureKind::half, TransferScope::cash, QStringLiteral("2026-03-01"),
                     QStringLiteral("2026-03-04"));
    ASSERT_GT(repo.pendingTotal(), 0);

    at(10, 5);
    syncOk();
    const Snapshot onA = snapshot();
    const Sheet aToday = repo.sheet(today.id);
    for (const QString &table : branchTables())
        EXPECT_FALSE(onA.value(table).isEmpty()) << table.toStdString() << " has no row to carry";
    // Every row is on the server once, live, stamped as on the device.
    for (const QString &table : branchTables()) {
        QMap<QString, QString> expected;
        for (const Row &r : onA.value(table))
            expected.insert(r.value(QStringLiteral("id")).toString(), r.value(QStringLiteral("updated_at")).toString());
        EXPECT_EQ(serverRows(table, branchId), expected) << table.toStdString();
    }

    // ---- device B of the same branch starts empty and pulls it all
    const Device b = newDevice(QStringLiteral("b"));
    use(b);
    at(11, 0);
    signIn(branch);
    EXPECT_EQ(cloud.lastError(), QString());
    EXPECT_EQ(differences(onA, snapshot()), QStringList());
    // ... and shows it through the store's own reads.
    const QList<Sheet> sheets = repo.sheets(Channel::cash);
    ASSERT_EQ(sheets.size(), 2);
    const Sheet bToday = repo.sheet(today.id);
    EXPECT_EQ(bToday.status, SheetStatus::open);
    EXPECT_EQ(bToday.rowCount, 4); // reader rows and payments
    EXPECT_EQ(bToday.rowCount, aToday.rowCount);
    EXPECT_EQ(bToday.total, 90000 + 45000 + 5000 + 25000 + 61000);
    EXPECT_EQ(bToday.total, aToday.total);
    EXPECT_EQ(bToday.readerSums.home, aToday.readerSums.home);
    EXPECT_EQ(bToday.listSums.commercial, aToday.listSums.commercial);
    EXPECT_EQ(repo.sheet(yesterday.id).status, SheetStatus::transferred);
    EXPECT_EQ(repo.sheet(yesterday.id).transferDate.value_or(QString()), QStringLiteral("2026-03-04"));
    const QList<Transfer> transfers = repo.transfers(TransferScope::cash);
    ASSERT_EQ(transfers.size(), 1);
    EXPECT_EQ(transfers.first().id, transfer);
    const QList<Payment> pays = repo.payments(today.id);
    ASSERT_EQ(pays.size(), 2);
    EXPECT_EQ(repo.readers(true).size(), 2);
    EXPECT_EQ(repo.cashiers(true).size(), 1);
    const Row pulledCost = repo.queryOne(QStringLiteral("SELECT amount, account_no FROM costs WHERE id = ?"), {costId});
    EXPECT_EQ(pulledCost.value(QStringLiteral("amount")).toLongLong(), CostType::of(1).total());
    EXPECT_EQ(pulledCost.value(QStringLiteral("account_no")).toString(), QStringLiteral("123456000033"));

    // ---- a deletion on B reaches A
    at(11, 30);
    for (const Payment &p : pays)
        if (p.id == pay1)
            repo.deletePayment(p);
    repo.deleteReaderRow(rowOf(today.id, saraRow));
    syncOk();
    const Snapshot onB = snapshot();
    EXPECT_FALSE(onB.value(QStringLiteral("payments")).contains(pay1));
    EXPECT_TRUE(serverRows(QStringLiteral("payments"), branchId).value(pay1).startsWith(QLatin1String("deleted ")));
    EXPECT_TRUE(
        serverRows(QStringLiteral("reader_rows"), branchId).value(saraRow).startsWith(QLatin1String("deleted ")));

    use(a); // start-up's run pulls the deletions
    EXPECT_EQ(cloud.lastError(), QString());
    EXPECT_EQ(differences(onB, snapshot()), QStringList());
    EXPECT_EQ(repo.payments(today.id).size(), 1);
    EXPECT_EQ(repo.readerRows(today.id).size(), 1);
    // A deletion that came down leaves no tombstone to send back.
    EXPECT_EQ(repo.sum(QStringLiteral("SELECT COUNT(*) FROM tombstones")), 0);
}

// Device B edits while its own run is under way, between its upload and
// its download, so the download meets an unsent local edit. B had pulled A's
// edit before, so B's edit is the newer version whatever B's clock says: it
// must end up on both devices.
TEST_F(TwoDevices, AnEditMadeOnBothDevicesEndsAsTheNewerOneOnBoth)
{
    const Credentials branch = Office::instance().newBranch(QStringLiteral("فرع المنصور"));
    const Device a = newDevice(QStringLiteral("a"));
    const Device b = newDevice(QStringLiteral("b"));

    use(a);
    at(8, 0);
    signIn(branch);
    const QString ali =
        repo.saveReader({}, QStringLiteral("علي حسين"), QStringLiteral("101"), PersonRole::reader, true);
    const QString sara =
        repo.saveReader({}, QStringLiteral("سارة كاظم"), QStringLiteral("102"), PersonRole::reader, true);
    const Sheet sheet = repo.openSheet(Channel::cash, QStringLiteral("2026-03-05"));
    const QString rowNewer = repo.saveReaderRow(sheet.id, {}, reader(ali), sums(1000), 1);
    const QString rowOlder = repo.saveReaderRow(sheet.id, {}, reader(sara), sums(1000), 1);
    syncOk();

    use(b);
    at(8, 30);
    signIn(branch);
    ASSERT_EQ(repo.readerRows(sheet.id).size(), 2);

    // A edits both rows at 10:00 and sends them.
    use(a);
    at(10, 0);
    repo.saveReaderRow(sheet.id, rowNewer, reader(ali), sums(2000), 1);
    repo.saveReaderRow(sheet.id, rowOlder, reader(sara), sums(2000), 1);
    syncOk();

    struct Case
    {
        QString row;
        QString person;
        int minute; // of B's edit, after 9:00
        qint64 expected;
        bool keptWaiting;
    };
    const QList<Case> cases{
        {rowNewer, ali, 65, 3000, true},  // 10:05, after A's edit: B's stays and goes up
        {rowOlder, sara, 55, 3000, true}, // 09:55 by a clock behind A's, made on top of A's edit: the same
    };

    use(b);
    // The branch's cost choice goes up after the upload and before the
    // download; its settings write is where B's user "types" the edits.
    repo.saveSettings({{QStringLiteral("hidden_costs"), QStringLiteral("7")},
                       {QStringLiteral("hidden_costs_dirty"), QStringLiteral("1")}});
    bool edited = false;
    const auto hook = QObject::connect(&repo, &Repo::changed, [&] {
        if (edited || !cloud.syncing() || repo.setting(QStringLiteral("hidden_costs_dirty")) != QLatin1String("0"))
            return;
        edited = true;
        for (const Case &c : cases) {
            at(9 + c.minute / 60, c.minute % 60);
            repo.saveReaderRow(sheet.id, c.row, reader(c.person), sums(3000), 1);
        }
    });
    testing_support::waitFor(cloud.sync());
    settle();
    QObject::disconnect(hook);
    ASSERT_TRUE(edited) << "the run never reached its download";
    EXPECT_EQ(cloud.lastError(), QString());
    for (const Case &c : cases) {
        const Row r =
            repo.queryOne(QStringLiteral("SELECT home_amount, synced FROM reader_rows WHERE id = ?"), {c.row});
        EXPECT_EQ(r.value(QStringLiteral("home_amount")).toLongLong(), c.expected) << c.minute;
        EXPECT_EQ(r.value(QStringLiteral("synced")).toInt(), c.keptWaiting ? 0 : 1) << c.minute;
    }

    at(10, 30);
    syncOk(); // B's kept edit goes up
    const Snapshot onB = snapshot();
    use(a);
    EXPECT_EQ(cloud.lastError(), QString());
    EXPECT_EQ(differences(onB, snapshot()), QStringList());
    for (const Case &c : cases)
        EXPECT_EQ(rowOf(sheet.id, c.row).sums.home, c.expected) << c.minute;
}

// Both devices edit the same row while neither talks to the backend; each
// then synchronises twice. Whichever version wins, the devices and the
// server must end with the same one: a row never stays different.
TEST_F(TwoDevices, EditsMadeOfflineOnBothDevicesEndTheSameEverywhere)
{
    const Credentials branch = Office::instance().newBranch(QStringLiteral("فرع الشعلة"));
    const Device a = newDevice(QStringLiteral("a"));
    const Device b = newDevice(QStringLiteral("b"));
    use(a);
    at(8, 0);
    signIn(branch);
    const QString branchId = repo.setting(QStringLiteral("branch_id"));
    const QString ali =
        repo.saveReader({}, QStringLiteral("علي حسين"), QStringLiteral("101"), PersonRole::reader, true);
    const Sheet sheet = repo.openSheet(Channel::cash, QStringLiteral("2026-03-05"));
    const QString row = repo.saveReaderRow(sheet.id, {}, reader(ali), sums(1000), 1);
    syncOk();
    use(b);
    signIn(branch);

    // B's user edits at 09:55 and A's at 10:00, each on its own device.
    at(9, 55);
    repo.saveReaderRow(sheet.id, row, reader(ali), sums(1955), 1);
    use(a);
    at(10, 0);
    repo.saveReaderRow(sheet.id, row, reader(ali), sums(2000), 1);
    const QString newer = repo.queryOne(QStringLiteral("SELECT updated_at FROM reader_rows WHERE id = ?"), {row})
                              .value(QStringLiteral("updated_at"))
                              .toString();
    syncOk();
    use(b);
    // B pushes its older edit first, then pulls: the newer edit must come back.
    syncOk();
    const Snapshot onB = snapshot();
    EXPECT_EQ(rowOf(sheet.id, row).sums.home, 2000) << "device B";
    use(a);
    syncOk();
    EXPECT_EQ(differences(onB, snapshot()), QStringList());
    EXPECT_EQ(rowOf(sheet.id, row).sums.home, 2000) << "device A";
    const QString stamp = repo.queryOne(QStringLiteral("SELECT updated_at FROM reader_rows WHERE id = ?"), {row})
                              .value(QStringLiteral("updated_at"))
                              .toString();
    ASSERT_FALSE(stamp.isEmpty());
    EXPECT_EQ(stamp, newer);
    EXPECT_EQ(serverRows(QStringLiteral("reader_rows"), branchId).value(row), stamp);
}

// A device whose clock is off writes a row; another device pulls it and
// edits it with its own clock: the later edit must land on the server and on
// the first device whatever the two clocks say, and an edit the first device
// makes after pulling that one must land in turn.
TEST_F(TwoDevices, EditsAfterPullingLandWhateverTheClocks)
{
    int n = 0;
    for (const Skew &skew : kSkews) { // of device A's clock against B's
        SCOPED_TRACE(skew.name);
        const Credentials branch = Office::instance().newBranch(QStringLiteral("فرع الساعات %1").arg(++n));
        const Device a = newDevice(QStringLiteral("skewed"));
        const Device b = newDevice(QStringLiteral("plain"));
        auto onA = [&](int hour, int minute) {
            at(hour, minute);
            clock->advance(qint64(skew.minutes) * 60 * 1000000);
        };
        use(a);
        onA(9, 0);
        signIn(branch);
        const QString branchId = repo.setting(QStringLiteral("branch_id"));
        const QString ali =
            repo.saveReader({}, QStringLiteral("علي حسين"), QStringLiteral("101"), PersonRole::reader, true);
        const Sheet sheet = repo.openSheet(Channel::cash, QStringLiteral("2026-03-05"));
        const QString row = repo.saveReaderRow(sheet.id, {}, reader(ali), sums(1000), 1);
        syncOk();

        use(b);
        at(9, 10);
        signIn(branch);
        ASSERT_EQ(rowOf(sheet.id, row).sums.home, 1000);
        at(9, 20);
        repo.saveReaderRow(sheet.id, row, reader(ali), sums(2000), 1);
        syncOk();
        const QString bStamp = repo.queryOne(QStringLiteral("SELECT updated_at FROM reader_rows WHERE id = ?"), {row})
                                   .value(QStringLiteral("updated_at"))
                                   .toString();
        EXPECT_EQ(serverRows(QStringLiteral("reader_rows"), branchId).value(row), bStamp) << "B's edit is stored";

        use(a);
        onA(9, 30);
        syncOk();
        EXPECT_EQ(rowOf(sheet.id, row).sums.home, 2000) << "A shows B's edit";
        onA(9, 40);
        repo.saveReaderRow(sheet.id, row, reader(ali), sums(3000), 1);
        syncOk();
        const Snapshot onADevice = snapshot();
        use(b);
        at(9, 50);
        syncOk();
        EXPECT_EQ(rowOf(sheet.id, row).sums.home, 3000) << "B shows A's later edit";
        EXPECT_EQ(differences(onADevice, snapshot()), QStringList());
        if (HasFailure())
            return;
    }
}

// A meter reader's phone whose clock is off sends its bills; the auditor, on
// a true clock, ticks one ("checked") after pulling it, and the reader then
// corrects a bill it has not sent yet. Both writes must land on the server and
// stay through the next pulls of both devices whatever the reader's clock says.
TEST_F(TwoDevices, AnAuditorsTickAndAReadersCorrectionSurviveTheReadersClock)
{
    int n = 0;
    for (const Skew &skew : kSkews) { // of the reader's clock against the auditor's
        SCOPED_TRACE(skew.name);
        const Credentials branch = Office::instance().newBranch(QStringLiteral("فرع القراءات %1").arg(++n));
        const Device office = newDevice(QStringLiteral("office"));
        use(office);
        at(8, 0);
        signIn(branch);
        const QString branchId = repo.setting(QStringLiteral("branch_id"));
        const QString readerId =
            repo.saveReader({}, QStringLiteral("كريم جواد"), QStringLiteral("31"), PersonRole::reader, true);
        syncOk();
        const Credentials readerAccount = readerAccountsCall("create_reader", readerId);
        const Credentials auditorAccount = readerAccountsCall("create_auditor", {});
        ASSERT_FALSE(readerAccount.username.isEmpty());
        ASSERT_FALSE(auditorAccount.username.isEmpty());

        const Device phone = newDevice(QStringLiteral("reader"));
        const Device desk = newDevice(QStringLiteral("auditor"));
        const auto onPhone = [&](int hour, int minute) {
            at(hour, minute);
            clock->advance(qint64(skew.minutes) * 60 * 1000000);
        };
        // Account numbers of this branch alone: one account's bill is taken
        // once per half-month across the system.
        const auto newBill = [&](int account, qint64 amount) {
            Repo::NewBill in;
            in.accountNo = QStringLiteral("1234567890%1").arg(10 * n + account);
            in.amount = amount;
            const Bill b = testing_support::waitFor(repo.addBill(in));
            return b.id;
        };
        const auto billOf = [&](const QString &id) {
            const Row r = repo.queryOne(QStringLiteral("SELECT * FROM bills WHERE id = ?"), {id});
            EXPECT_FALSE(r.isEmpty()) << "no bill " << id.toStdString() << " on this device";
            return r.isEmpty() ? Bill{} : Bill::fromMap(r);
        };

        // The reader sends one bill to the auditor and keeps another.
        use(phone);
        onPhone(9, 0);
        signIn(readerAccount);
        ASSERT_TRUE(Cloud::isReader());
        const QString sent = newBill(1, 25000);
        repo.sendBills(false, PayKind::cash);
        const QString kept = newBill(2, 30000);
        syncOk();
        ASSERT_EQ(serverRows(QStringLiteral("bills"), branchId).size(), 2) << "the reader's bills are on the server";

        // The auditor ticks the sent one.
        use(desk);
        at(9, 10);
        signIn(auditorAccount);
        ASSERT_TRUE(Cloud::isAuditor());
        ASSERT_EQ(billOf(sent).status, BillStatus::fresh);
        at(9, 20);
        repo.setBillChecked(billOf(sent), true);
        syncOk();

        // The reader pulls the tick and corrects the kept bill.
        use(phone);
        onPhone(9, 30);
        syncOk();
        EXPECT_EQ(billOf(sent).status, BillStatus::checked) << "the reader's phone shows the tick";
        onPhone(9, 40);
        Bill k = billOf(kept);
        repo.readerEditBill(k, Repo::BillChange{k.accountNo, 32000, k.partial, k.pay, k.accountType});
        syncOk();

        // Each device pulls twice more; everything holds.
        for (int round = 0; round < 2; ++round) {
            use(desk);
            at(10, 10 * round);
            syncOk();
            EXPECT_EQ(billOf(sent).status, BillStatus::checked) << "the auditor keeps the tick, pull " << round;
            EXPECT_EQ(billOf(kept).amount, 32000) << "the auditor shows the correction, pull " << round;
            use(phone);
            onPhone(10, 10 * round + 5);
            syncOk();
            EXPECT_EQ(billOf(sent).status, BillStatus::checked) << "the reader keeps the tick, pull " << round;
            EXPECT_EQ(billOf(kept).amount, 32000) << "the reader keeps the correction, pull " << round;
        }
        QString out;
        ASSERT_TRUE(testing_support::LocalBackend::instance().sql(
            QStringLiteral("SELECT status || '|' || amount FROM public.bills WHERE branch_id = '%1' AND NOT deleted "
                           "ORDER BY account_no;")
                .arg(branchId),
            &out))
            << out.toStdString();
        EXPECT_EQ(out.split(QLatin1Char('\n'), Qt::SkipEmptyParts),
                  (QStringList{QStringLiteral("%1|25000").arg(models::code(BillStatus::checked)),
                               QStringLiteral("%1|32000").arg(models::code(BillStatus::fresh))}))
            << "the server holds the tick and the correction";
        if (HasFailure())
            return;
    }
}

} // namespace
