// The reader home's figures summed by the store against the same figures
// added up from every record: both books, both pay kinds, sent and unsent,
// deleted and refused bills, day and half-month edges, odd stored classes
// and amounts, and edit times in every shape the store may hold.
#include "store_fixture.h"
#include "wait_for.h"

#include "core/format.h"

#include <QCoro/QCoroTask>

#include <QSet>

#include <functional>

using namespace Qt::StringLiterals;

using models::AccountType;
using models::PayKind;
using testing_support::localMicros;

namespace {

// The figures read record by record, as the home once added them up.
Repo::ReaderTotals fromRecords(Repo &repo, const QString &reader, bool overrun, const QDate &day, const QString &seen)
{
    Repo::ReaderTotals t;
    Repo::BillFilter f;
    f.readerId = reader;
    f.overrun = overrun;
    f.day = day;
    t.today = models::BillSums::of(repo.bills(f));
    f.day.reset();
    f.unsentOnly = true;
    f.pay = PayKind::cash;
    t.unsentCash = models::BillSums::of(repo.bills(f));
    f.pay = PayKind::electronic;
    t.unsentElectronic = models::BillSums::of(repo.bills(f));
    Repo::DayFilter days;
    days.readerId = reader;
    days.overrun = overrun;
    days.pay = PayKind::cash;
    QSet<QString> months;
    for (const models::ReaderDay &d : repo.readerDays(days))
        months.insert(d.date.left(7));
    t.months = int(months.size());
    const QList<models::BillEdit> edits = repo.billEdits(reader);
    t.edits = int(edits.size());
    for (const models::BillEdit &e : edits)
        if (!e.byReader && e.stamp() > seen)
            ++t.newAuditorEdits;
    return t;
}

std::string shown(const models::BillSums &s)
{
    const models::LoadSums &l = s.sums;
    return QStringLiteral("%1 bills: %2 %3 %4 %5 %6 %7")
        .arg(s.count)
        .arg(l.home)
        .arg(l.commercial)
        .arg(l.agricultural)
        .arg(l.government)
        .arg(l.industrial)
        .arg(l.highCommercial)
        .toStdString();
}

class ReaderSums : public StoreTest
{
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        repo().saveSettings({{QStringLiteral("reader_id"), QStringLiteral("r1")},
                             {QStringLiteral("reader_name"), u"سعد"_s}});
    }
    // A bill entered at that local time, as the reader's entry stores it.
    models::Bill enter(qint64 micros, const QString &account, qint64 amount, PayKind pay = PayKind::cash,
                       bool overrun = false, AccountType type = AccountType::home)
    {
        clock->set(micros);
        Repo::NewBill b;
        b.accountNo = account;
        b.amount = amount;
        b.pay = pay;
        b.overrun = overrun;
        b.accountType = type;
        return testing_support::waitFor(repo().addBill(std::move(b)));
    }
    // A bill row as another device or an older version may have left it.
    QString row(const QString &reader, qint64 micros, const QVariant &amount, const QVariant &type,
                const QString &pay = QStringLiteral("cash"), int overrun = 0)
    {
        const QDateTime taken = QDateTime::fromMSecsSinceEpoch(micros / 1000);
        return repo().upsert(QStringLiteral("bills"), {},
                             {{QStringLiteral("reader_id"), reader},
                              {QStringLiteral("account_no"), QString::number(590000000000LL + ++m_accounts)},
                              {QStringLiteral("amount"), amount},
                              {QStringLiteral("partial"), 0},
                              {QStringLiteral("account_type"), type},
                              {QStringLiteral("taken_at"), Repo::utc(taken)},
                              {QStringLiteral("half"), bills::halfOf(taken.toLocalTime())},
                              {QStringLiteral("status"), QStringLiteral("new")},
                              {QStringLiteral("scanned"), 0},
                              {QStringLiteral("pay"), pay},
                              {QStringLiteral("overrun"), overrun}});
    }
    // An edit of `bill` stamped with exactly that stored text.
    void edit(const QString &bill, const QVariant &role, const QString &createdAt)
    {
        const QString id = repo().upsert(QStringLiteral("bill_edits"), {},
                                         {{QStringLiteral("bill_id"), bill},
                                          {QStringLiteral("field"), QStringLiteral("amount")},
                                          {QStringLiteral("old_value"), QStringLiteral("1")},
                                          {QStringLiteral("new_value"), QStringLiteral("2")},
                                          {QStringLiteral("edited_by_name"), u"مدقق"_s},
                                          {QStringLiteral("editor_role"), role}});
        repo().exec(QStringLiteral("UPDATE bill_edits SET created_at = ? WHERE id = ?"), {createdAt, id});
    }
    // Every figure of both ways, for each book, day and seen mark.
    void expectSame(const char *world, const QList<QDate> &days, const QStringList &marks)
    {
        for (const bool overrun : {false, true})
            for (const QDate &day : days)
                for (const QString &seen : marks) {
                    const std::string where = std::string(world) + (overrun ? ", violations" : ", ordinary") + ", " +
                                              day.toString(Qt::ISODate).toStdString() + ", seen \"" +
                                              seen.toStdString() + "\"";
                    const Repo::ReaderTotals want = fromRecords(repo(), QStringLiteral("r1"), overrun, day, seen);
                    const Repo::ReaderTotals got = repo().readerTotals(QStringLiteral("r1"), overrun, day, seen);
                    EXPECT_EQ(shown(got.today), shown(want.today)) << where;
                    EXPECT_EQ(shown(got.unsentCash), shown(want.unsentCash)) << where;
                    EXPECT_EQ(shown(got.unsentElectronic), shown(want.unsentElectronic)) << where;
                    EXPECT_EQ(got.months, want.months) << where;
                    EXPECT_EQ(got.edits, want.edits) << where;
                    EXPECT_EQ(got.newAuditorEdits, want.newAuditorEdits) << where;
                }
    }

    qint64 m_accounts = 0;
};

const QStringList anyMark = {QString()};

} // namespace

TEST_F(ReaderSums, EmptyStoreSumsToNothing)
{
    const Repo::ReaderTotals t = repo().readerTotals(QStringLiteral("r1"), false, QDate(2026, 3, 5), QString());
    EXPECT_EQ(t.today.count, 0);
    EXPECT_EQ(t.today.total(), 0);
    EXPECT_EQ(t.unsentCash.count + t.unsentElectronic.count, 0);
    EXPECT_EQ(t.months + t.edits + t.newAuditorEdits, 0);
    expectSame("empty", {QDate(2026, 3, 5)}, {QString(), QStringLiteral("2026-03-05T06:00:00.000Z")});
}

TEST_F(ReaderSums, BillsOnTheirWayFromEntryToTheCashBox)
{
    // Both books, both pay kinds, every class, over the edges of a day, a
    // half-month and a month, local time (Baghdad).
    const AccountType types[] = {AccountType::home,       AccountType::commercial, AccountType::agricultural,
                                 AccountType::government, AccountType::industrial, AccountType::commercialHigh};
    int n = 0;
    const auto account = [&n](bool overrun) {
        return QString::number((overrun ? 959000000000LL : 590000000000LL) + 13 * ++n);
    };
    const qint64 moments[] = {
        localMicros(2026, 2, 28, 23, 59, 59, 999999), localMicros(2026, 3, 1, 0, 0, 0),
        localMicros(2026, 3, 4, 23, 59, 59, 999999),  localMicros(2026, 3, 5, 0, 0, 0),
        localMicros(2026, 3, 5, 12, 30),              localMicros(2026, 3, 15, 23, 59, 59, 999999),
        localMicros(2026, 3, 16, 0, 0, 0),            localMicros(2026, 3, 31, 23, 59),
        localMicros(2026, 4, 1, 0, 0, 1),
    };
    QList<models::Bill> entered;
    for (const qint64 at : moments)
        for (int i = 0; i < 6; ++i) {
            const bool overrun = i % 3 == 2;
            entered << enter(at, account(overrun), 1000 * (i + 1) + n, i % 2 ? PayKind::electronic : PayKind::cash,
                             overrun, types[(i + n) % 6]);
        }
    // Another reader's bills never count.
    row(QStringLiteral("r2"), localMicros(2026, 3, 5, 9, 0), 99999, QStringLiteral("home"));
    // Rows of older versions and other devices: an old class name, one the
    // records do not know, an empty one, a number, an amount with a fraction, an
    // unknown pay kind (neither cash nor electronic) and a book flag as 0/1.
    row(QStringLiteral("r1"), localMicros(2026, 3, 5, 8, 0), 1500, QStringLiteral("ct"));
    row(QStringLiteral("r1"), localMicros(2026, 3, 5, 8, 1), 2500, QStringLiteral("villa"));
    row(QStringLiteral("r1"), localMicros(2026, 3, 5, 8, 2), 3500, QString());
    row(QStringLiteral("r1"), localMicros(2026, 3, 5, 8, 2), 3600, 4);
    row(QStringLiteral("r1"), localMicros(2026, 3, 5, 8, 3), 4500.75, QStringLiteral("commercial"));
    row(QStringLiteral("r1"), localMicros(2026, 3, 5, 8, 4), 5500, QStringLiteral("home"), QStringLiteral("card"));
    row(QStringLiteral("r1"), localMicros(2026, 3, 5, 8, 5), 6500, QStringLiteral("government"),
        QStringLiteral("electronic"), 1);
    const QList<QDate> days = {QDate(2026, 2, 28), QDate(2026, 3, 1), QDate(2026, 3, 4), QDate(2026, 3, 5),
                               QDate(2026, 3, 15), QDate(2026, 3, 16), QDate(2026, 4, 1), QDate(2026, 4, 2)};
    expectSame("entered", days, anyMark);

    // Some sent (a reader day per date), one corrected, one deleted, one
    // refused at the server.
    clock->set(localMicros(2026, 3, 16, 9, 0));
    repo().sendBills(false, PayKind::cash);
    repo().sendBills(true, PayKind::electronic);
    expectSame("sent", days, anyMark);
    Repo::BillFilter unsent;
    unsent.unsentOnly = true;
    unsent.readerId = QStringLiteral("r1");
    unsent.pay = PayKind::electronic;
    unsent.overrun = false;
    const QList<models::Bill> left = repo().bills(unsent);
    ASSERT_GE(left.size(), 3);
    Repo::BillChange change{left[0].accountNo, left[0].amount + 1, true, PayKind::cash, AccountType::industrial};
    repo().readerEditBill(left[0], change);
    repo().deleteBill(left[1]);
    repo().refuseBill(repo().queryOne(QStringLiteral("SELECT * FROM bills WHERE id = ?"), {left[2].id}));
    expectSame("corrected, deleted and refused", days, anyMark);

    // The auditor's day: audited, sent on, received.
    Repo::DayFilter sent;
    sent.statuses = QList<models::DayStatus>{models::DayStatus::sent};
    const QList<models::ReaderDay> open = repo().readerDays(sent);
    ASSERT_GE(open.size(), 2);
    repo().auditDay(open[0], u"مدقق"_s);
    repo().sendDayToCashbox(repo().readerDay(open[0].id));
    expectSame("audited", days, anyMark);
}

TEST_F(ReaderSums, EditsCountAgainstTheSeenMark)
{
    const models::Bill mine = enter(localMicros(2026, 3, 5, 9, 0), QStringLiteral("591234000170"), 10000);
    const models::Bill sent = enter(localMicros(2026, 3, 5, 9, 5), QStringLiteral("591234000188"), 20000);
    const QString other = row(QStringLiteral("r2"), localMicros(2026, 3, 5, 9, 0), 5000, QStringLiteral("home"));
    // The reader's own correction, through the store.
    repo().readerEditBill(mine, {mine.accountNo, 9000, false, PayKind::cash, AccountType::home});
    repo().sendBills(false, PayKind::cash);
    // The auditor's, through the store, then edits stamped in every shape a
    // device or the server may have left: UTC with and without fractions,
    // an offset, no zone (local time), a space for the T, microseconds, and
    // a time days before the mark.
    clock->set(localMicros(2026, 3, 6, 11, 0));
    repo().editBill(repo().bills({}).first(), sent.accountNo, 19000, u"مدقق"_s, AccountType::home);
    edit(sent.id, QStringLiteral("auditor"), QStringLiteral("2026-03-05T06:00:00.000Z"));
    edit(sent.id, QStringLiteral("auditor"), QStringLiteral("2026-03-05T06:00:00.001Z"));
    edit(sent.id, QStringLiteral("auditor"), QStringLiteral("2026-03-05T09:00:00+03:00"));
    edit(sent.id, QStringLiteral("auditor"), QStringLiteral("2026-03-05T09:00:00.5"));
    edit(sent.id, QStringLiteral("auditor"), QStringLiteral("2026-03-05 06:00:01.123456+00:00"));
    edit(sent.id, QStringLiteral("auditor"), QStringLiteral("2026-03-06T02:00:00-05:00"));
    edit(sent.id, QStringLiteral("auditor"), QStringLiteral("2026-02-27T23:00:00Z"));
    edit(sent.id, QStringLiteral("auditor"), QStringLiteral("2026-03-01"));
    // Not the reader's: an empty role, a number, another role; the reader's
    // own never counts.
    edit(sent.id, QString(), QStringLiteral("2026-03-07T00:00:00Z"));
    edit(sent.id, 7, QStringLiteral("2026-03-07T00:00:01Z"));
    edit(sent.id, QStringLiteral("branch"), QStringLiteral("2026-03-07T00:00:00Z"));
    edit(sent.id, QStringLiteral("reader"), QStringLiteral("2026-03-08T00:00:00Z"));
    // Another reader's bill.
    edit(other, QStringLiteral("auditor"), QStringLiteral("2026-03-09T00:00:00Z"));
    const QStringList marks = {
        QString(),
        QStringLiteral("2026-03-05T06:00:00.000Z"),
        QStringLiteral("2026-03-05T05:59:59.999Z"),
        QStringLiteral("2026-03-05T06:00:00.500Z"),
        QStringLiteral("2026-03-05T06:00:01.123Z"),
        QStringLiteral("2026-03-06T07:00:00.000Z"),
        QStringLiteral("2026-03-06T08:00:00.000Z"),
        QStringLiteral("2026-02-28T00:00:00.000Z"),
        QStringLiteral("2026-03-05"),
        QStringLiteral("2026-13-45T00:00:00.000Z"),
        QStringLiteral("x"),
        QStringLiteral("9999-12-31T23:59:59.999Z"),
    };
    expectSame("edits", {QDate(2026, 3, 5)}, marks);
    const Repo::ReaderTotals t =
        repo().readerTotals(QStringLiteral("r1"), false, QDate(2026, 3, 5), QStringLiteral("2026-03-05T06:00:00.000Z"));
    EXPECT_EQ(t.edits, 14);
    // Newer than the mark and not the reader's: the store's auditor edit,
    // .001Z, +03:00 is the same moment (no), 09:00:00.5 local is 06:00:00.5Z,
    // 06:00:01.123, 07:00Z on the 6th, an empty role, a number, another role.
    EXPECT_EQ(t.newAuditorEdits, 8);
}

// The months and the edits are kept between reloads: every write that may
// move them (a day, an edit, a bill its edits wait for, a bill moved to
// another reader, a raw statement, a write undone after it was read inside
// it, another mark) gives the figures the records give, and so does every
// bill entered between them (the counts kept across it).
TEST_F(ReaderSums, KeptFiguresFollowEveryWriteThatMovesThem)
{
    const qint64 micros = localMicros(2026, 3, 5, 9, 0);
    const models::Bill mine = enter(micros, QStringLiteral("591234000170"), 10000);
    const QDate day(2026, 3, 5);
    QString seen;
    const auto dayRow = [this](const QString &date) {
        return repo().upsert(QStringLiteral("reader_days"), {},
                             {{QStringLiteral("reader_id"), QStringLiteral("r1")},
                              {QStringLiteral("date"), date},
                              {QStringLiteral("pay"), QStringLiteral("cash")},
                              {QStringLiteral("overrun"), 0}});
    };
    const QString waiting = Repo::newId();    // a bill whose edit came first
    const QString pulledBill = Repo::newId(); // one that comes by a pull
    struct Step
    {
        const char *name;
        std::function<void()> write;
    };
    const QList<Step> steps{
        {"nothing written", [] {}},
        {"a day of another month", [&] { dayRow(QStringLiteral("2026-02-10")); }},
        {"a day of the same month", [&] { dayRow(QStringLiteral("2026-02-11")); }},
        {"an auditor's edit",
         [&] { edit(mine.id, QStringLiteral("auditor"), QStringLiteral("2026-03-05T07:00:00Z")); }},
        {"an edit before its bill",
         [&] { edit(waiting, QStringLiteral("auditor"), QStringLiteral("2026-03-05T08:00:00Z")); }},
        {"the bill it waited for",
         [&] {
             // Stored under the id its edit named.
             const QString id = row(QStringLiteral("r1"), micros, 500, QStringLiteral("home"));
             repo().exec(QStringLiteral("UPDATE bills SET id = ? WHERE id = ?"), {waiting, id});
         }},
        {"a bill moved to another reader",
         [&] { repo().exec(QStringLiteral("UPDATE bills SET reader_id = 'r2' WHERE id = ?"), {mine.id}); }},
        {"days gone by a raw statement", [&] { repo().exec(QStringLiteral("DELETE FROM reader_days")); }},
        {"a day written, read and undone",
         [&] {
             Repo::Tx tx(repo());
             dayRow(QStringLiteral("2026-01-03"));
             EXPECT_EQ(repo().readerTotals(QStringLiteral("r1"), false, day, seen).months, 1);
         }},
        {"another seen mark", [&] { seen = QStringLiteral("2026-03-05T07:30:00.000Z"); }},
        {"a bill entered", [&] { enter(micros + 60'000'000, QStringLiteral("591234000196"), 700); }},
        {"an edit of the bill just entered",
         [&] {
             const QString newest = repo()
                                        .queryOne(QStringLiteral("SELECT id FROM bills ORDER BY taken_at DESC LIMIT 1"))
                                        .value(QStringLiteral("id"))
                                        .toString();
             edit(newest, QStringLiteral("auditor"), QStringLiteral("2026-03-05T09:00:00Z"));
         }},
        {"an edit pulled before its bill",
         [&] { edit(pulledBill, QStringLiteral("auditor"), QStringLiteral("2026-03-05T09:30:00Z")); }},
        {"another bill entered", [&] { enter(micros + 120'000'000, QStringLiteral("591234000212"), 800); }},
        {"the bill that edit named, pulled",
         [&] {
             Row b = repo().queryOne(QStringLiteral("SELECT * FROM bills ORDER BY taken_at DESC LIMIT 1"));
             b.insert(QStringLiteral("id"), pulledBill);
             b.insert(QStringLiteral("reader_id"), QStringLiteral("r1"));
             b.insert(QStringLiteral("account_no"), QStringLiteral("591234000238"));
             b.insert(QStringLiteral("updated_at"), QStringLiteral("2030-01-01T00:00:00.000"));
             EXPECT_TRUE(repo().applyRemote(QStringLiteral("bills"), {b}));
         }},
        {"a bill entered after the pull", [&] { enter(micros + 180'000'000, QStringLiteral("591234000253"), 900); }},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        step.write();
        const Repo::ReaderTotals got = repo().readerTotals(QStringLiteral("r1"), false, day, seen);
        const Repo::ReaderTotals want = fromRecords(repo(), QStringLiteral("r1"), false, day, seen);
        EXPECT_EQ(got.months, want.months);
        EXPECT_EQ(got.edits, want.edits);
        EXPECT_EQ(got.newAuditorEdits, want.newAuditorEdits);
        EXPECT_EQ(shown(got.today), shown(want.today));
        // The other book's figures are kept apart.
        EXPECT_EQ(repo().readerTotals(QStringLiteral("r1"), true, day, seen).months,
                  fromRecords(repo(), QStringLiteral("r1"), true, day, seen).months);
    }
}

namespace {

// Bills at the amount cap add up past 2^53, where a double no longer holds
// every whole number: the store's sums, the record-by-record sums and the
// reader's totals all give the odd dinar at the end.
TEST_F(ReaderSums, SumsOfAmountsAtTheCapStayWhole)
{
    const qint64 micros = localMicros(2026, 3, 5, 10);
    clock->set(micros);
    {
        Repo::Tx tx(repo());
        for (int i = 0; i < 1001; ++i)
            row(QStringLiteral("r1"), micros, format::maxAmount, QStringLiteral("home"));
        row(QStringLiteral("r1"), micros, 2, QStringLiteral("commercial"));
        tx.commit();
    }
    const qint64 want = 1001 * format::maxAmount + 2;
    ASSERT_GT(want, qint64(1) << 53);
    ASSERT_NE(qint64(double(want)), want);
    Repo::BillFilter f;
    f.readerId = QStringLiteral("r1");
    f.overrun = false;
    EXPECT_EQ(repo().billSums(f).total(), want);
    EXPECT_EQ(models::BillSums::of(repo().bills(f)).total(), want);
    const Repo::ReaderTotals t = repo().readerTotals(QStringLiteral("r1"), false, QDate(2026, 3, 5), QString());
    EXPECT_EQ(t.today.total(), want);
    EXPECT_EQ(t.unsentCash.total(), want);
    EXPECT_EQ(format::money(t.today.total()), QStringLiteral("10,009,999,999,999,001"));
}

// The store takes no amount past the cap, whoever asks: a bill of 16 digits
// never reaches the audit and the cash box. (A refused addBill throws before
// its first suspension, which QCoro's waitFor does not return from; the
// reader's correction goes through the same check.)
TEST_F(ReaderSums, TheStoreRefusesAmountsPastTheCap)
{
    const qint64 micros = localMicros(2026, 3, 5, 9, 0);
    const models::Bill b = enter(micros, QStringLiteral("591234000170"), format::maxAmount);
    EXPECT_EQ(b.amount, format::maxAmount);
    try {
        repo().readerEditBill(b, {b.accountNo, 9'999'999'999'999'999, false, PayKind::cash, AccountType::home});
        ADD_FAILURE() << "a 16-digit amount was stored";
    } catch (const RepoError &e) {
        EXPECT_EQ(e.message(), format::tooLongAmount());
    }
    EXPECT_EQ(repo().bills().first().amount, format::maxAmount);
}

} // namespace
