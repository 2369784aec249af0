// The version rule end to end: three devices of one branch whose clocks
// disagree, a write the server refuses between two edits, a pass sent twice;
// and a day the cash box received on a device whose sheet is then merged
// away.
#include "e2e_fixture.h"
#include "wait_for.h"
#include "load_sums.h"

using namespace e2e;
using namespace models;
using testing_support::sums;

namespace {

class Versions : public DevicesTest
{
protected:
    // The current device's local time: a Baghdad time of 5 March, moved by
    // the device's own clock error.
    void onDevice(int hour, int minute, int offsetMinutes)
    {
        at(hour, minute);
        clock->advance(qint64(offsetMinutes) * 60 * 1000000);
    }
    Reader reader(const QString &id)
    {
        for (const Reader &r : repo.readers(false, PersonRole::reader))
            if (r.id == id)
                return r;
        ADD_FAILURE() << "no person " << id.toStdString();
        return {};
    }
    qint64 amountOf(const QString &rowId)
    {
        return repo.queryOne(QStringLiteral("SELECT home_amount FROM reader_rows WHERE id = ?"), {rowId})
            .value(QStringLiteral("home_amount"))
            .toLongLong();
    }
    QString serverValue(const QString &sql)
    {
        QString out;
        EXPECT_TRUE(testing_support::LocalBackend::instance().sql(sql, &out)) << out.toStdString();
        return out.trimmed();
    }
};

// Y edits offline on the first version; W edits later and syncs; X pulls W's
// version and edits it with its clock three hours behind. Y's sync is
// refused (its edit is older and was not made on W's version), and X's must
// then land: the refused write may not move the version X built on. Then X's
// next pass is sent twice, as after a kill before its answer, and W edits on
// the version the first one stored with its clock further behind: that edit
// must land too.
TEST_F(Versions, ARefusedWriteOrAPassSentTwiceLosesNoEditOfAnotherDevice)
{
    const Credentials branch = Office::instance().newBranch(QStringLiteral("فرع الأجهزة الثلاثة"));
    const Device w = newDevice(QStringLiteral("w"));
    const Device x = newDevice(QStringLiteral("x"));
    const Device y = newDevice(QStringLiteral("y"));

    use(w);
    at(8, 0);
    signIn(branch);
    const QString branchId = repo.setting(QStringLiteral("branch_id"));
    const QString ali = repo.saveReader({}, QStringLiteral("علي حسين"), QStringLiteral("101"), PersonRole::reader, true);
    const Sheet sheet = repo.openSheet(Channel::cash, QStringLiteral("2026-03-05"));
    const QString row = repo.saveReaderRow(sheet.id, {}, reader(ali), sums(1000), 1);
    syncOk();
    const auto onServer = [&] {
        return serverValue(QStringLiteral("SELECT home_amount FROM public.reader_rows WHERE id = '%1';").arg(row))
            .toLongLong();
    };

    use(y);
    at(8, 10);
    signIn(branch);
    at(9, 0);
    repo.saveReaderRow(sheet.id, row, reader(ali), sums(2000), 1); // offline from here

    use(w);
    at(10, 0);
    repo.saveReaderRow(sheet.id, row, reader(ali), sums(3000), 1);
    syncOk();
    ASSERT_EQ(onServer(), 3000);

    use(x);
    at(10, 10);
    signIn(branch);
    ASSERT_EQ(amountOf(row), 3000);
    onDevice(10, 20, -180);
    repo.saveReaderRow(sheet.id, row, reader(ali), sums(4000), 1); // offline from here

    use(y); // its start-up run sends the edit made on the first version
    EXPECT_EQ(cloud.lastError(), QString());
    EXPECT_EQ(repo.pendingTotal(), 0);
    EXPECT_EQ(amountOf(row), 3000) << "Y ends on W's newer edit";
    EXPECT_EQ(onServer(), 3000) << "Y's older edit is refused";

    use(x);
    EXPECT_EQ(cloud.lastError(), QString());
    EXPECT_EQ(repo.pendingTotal(), 0);
    EXPECT_EQ(onServer(), 4000) << "X's edit on the version it pulled lands";
    EXPECT_EQ(amountOf(row), 4000);

    // X's next edit goes up, but its answer is lost: the row waits again on
    // the version it was made on, as a kill before the answer leaves it.
    onDevice(10, 40, -180);
    const QString base =
        repo.queryOne(QStringLiteral("SELECT server_at FROM reader_rows WHERE id = ?"), {row}).value(QStringLiteral("server_at")).toString();
    repo.saveReaderRow(sheet.id, row, reader(ali), sums(5000), 1);
    syncOk();
    ASSERT_EQ(onServer(), 5000);
    repo.exec(QStringLiteral("UPDATE reader_rows SET synced = 0, server_at = ? WHERE id = ?"), {base, row});

    use(w); // pulls X's 5000
    EXPECT_EQ(amountOf(row), 5000);
    onDevice(10, 50, -240);
    repo.saveReaderRow(sheet.id, row, reader(ali), sums(6000), 1); // on the version X's first pass stored

    use(x); // the same pass again
    EXPECT_EQ(cloud.lastError(), QString());
    EXPECT_EQ(repo.pendingTotal(), 0);

    use(w);
    EXPECT_EQ(cloud.lastError(), QString());
    EXPECT_EQ(onServer(), 6000) << "W's edit on the version the resent pass left lands";

    for (int round = 0; round < 2; ++round)
        for (const Device &d : {w, x, y}) {
            use(d);
            EXPECT_EQ(cloud.lastError(), QString());
            EXPECT_EQ(repo.pendingTotal(), 0);
            EXPECT_EQ(amountOf(row), 6000) << d.folder.toStdString() << ", round " << round;
        }
    EXPECT_EQ(serverRows(QStringLiteral("reader_rows"), branchId).size(), 1);
}

// The branch's first device opens the day's cash sheet offline; the second,
// not knowing it, receives a meter reader's day into a sheet of its own. The
// second device's sheet is then merged into the first one (opened first):
// the received day must follow its money there, on the server and on both
// devices, and never point at the withdrawn sheet (which would read as
// transferred and take the day off the calculator's list).
TEST_F(Versions, ADayReceivedIntoAMergedSheetPointsAtTheKeptOne)
{
    const Credentials branch = Office::instance().newBranch(QStringLiteral("فرع الصندوقين"));
    const Device first = newDevice(QStringLiteral("first"));
    const Device second = newDevice(QStringLiteral("second"));
    const Device phone = newDevice(QStringLiteral("phone"));
    const Device desk = newDevice(QStringLiteral("desk"));

    use(first);
    at(8, 0);
    signIn(branch);
    const QString branchId = repo.setting(QStringLiteral("branch_id"));
    const QString readerId = repo.saveReader({}, QStringLiteral("كريم جواد"), QStringLiteral("31"), PersonRole::reader, true);
    const QString other = repo.saveReader({}, QStringLiteral("سعد ناصر"), QStringLiteral("32"), PersonRole::reader, true);
    syncOk();
    const Credentials readerAccount = readerAccountsCall("create_reader", readerId);
    const Credentials auditorAccount = readerAccountsCall("create_auditor", {});

    // The reader sends a day; the auditor audits it and passes it on.
    use(phone);
    at(8, 10);
    signIn(readerAccount);
    Repo::NewBill bill;
    bill.accountNo = QStringLiteral("1234567890999");
    bill.amount = 25000;
    testing_support::waitFor(repo.addBill(bill));
    const QList<ReaderDay> days = repo.sendBills(false, PayKind::cash);
    ASSERT_EQ(days.size(), 1);
    const QString dayId = days.first().id;
    syncOk();
    use(desk);
    at(8, 20);
    signIn(auditorAccount);
    repo.auditDay(repo.readerDay(dayId), QStringLiteral("مدقق"));
    repo.sendDayToCashbox(repo.readerDay(dayId));
    syncOk();
    ASSERT_EQ(serverValue(QStringLiteral("SELECT status FROM public.reader_days WHERE id = '%1';").arg(dayId)),
              QStringLiteral("cashbox"));

    // The first device opens the day's sheet and enters a row, offline.
    use(first);
    at(9, 0);
    const Sheet kept = repo.openSheet(Channel::cash, QStringLiteral("2026-03-05"));
    Reader saad;
    for (const Reader &r : repo.readers(false, PersonRole::reader))
        if (r.id == other)
            saad = r;
    LoadSums s;
    s.home = 7000;
    repo.saveReaderRow(kept.id, {}, saad, s, 1);

    // The second device receives the day into a sheet of its own and sends it.
    use(second);
    at(9, 30);
    signIn(branch);
    const Sheet took = repo.receiveDay(repo.readerDay(dayId));
    ASSERT_NE(took.id, kept.id);
    syncOk();

    // The first device sends its sheet; the second then merges into it.
    use(first);
    at(9, 40);
    syncOk();
    for (int round = 0; round < 3; ++round)
        for (const Device &d : {second, first}) {
            use(d);
            EXPECT_EQ(cloud.lastError(), QString()) << "round " << round;
        }

    EXPECT_EQ(serverValue(QStringLiteral("SELECT id FROM public.sheets WHERE branch_id = '%1' AND NOT deleted;").arg(branchId)),
              kept.id);
    EXPECT_EQ(serverValue(QStringLiteral("SELECT status || '|' || received_sheet_id FROM public.reader_days WHERE id = '%1';")
                              .arg(dayId)),
              QStringLiteral("received|") + kept.id)
        << "the server's day points at the kept sheet";
    for (const Device &d : {first, second}) {
        SCOPED_TRACE(d.folder.toStdString());
        use(d);
        const ReaderDay day = repo.readerDay(dayId);
        EXPECT_EQ(day.status, DayStatus::received);
        EXPECT_EQ(day.receivedSheetId.value_or(QString()), kept.id);
        EXPECT_FALSE(repo.sheetTransferred(day.receivedSheetId.value_or(QString())))
            << "the received day stays on the calculator's list";
        qint64 total = 0;
        for (const ReaderRow &r : repo.readerRows(kept.id))
            total += r.sums.home;
        EXPECT_EQ(total, 7000 + 25000) << "the day's money stands in the kept sheet";
        EXPECT_EQ(repo.pendingTotal(), 0);
    }
}

} // namespace
