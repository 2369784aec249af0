/*
 * Exercises the meter-bill half of the store: taking a bill, refusing or correcting it, sending
 * it, and moving the reader's day it lands in through audit and cash box into a daily sheet. The
 * fixture opens a store with one signed-in reader, describes bills with a small builder and waits
 * for the asynchronous save, so tests read as plain sequential steps. The test clock is shared
 * state behind most results, because it decides a bill's day and half-month; it has to be set
 * before the bill it should date. Faked server checks report through one global counter.
 */
#include "testsupport.h"
#include "wait_for.h"

#include "costs_support.h"

#include "data/store/repo.h"

#include "core/await_signal.h"
#include <QSignalSpy>
#include <QTimeZone>

#include <ctime>

using namespace testing_support;
using namespace std::chrono_literals;
using models::AccountType;
using models::Bill;
using models::DayStatus;
using models::PayKind;

namespace {

using costs_support::acc;
using costs_support::str;

// Result of one attempt to take a bill. On success the bill is set and the error is empty; on a
// refusal the bill is nullopt and the error holds the store's message.
struct Outcome
{
    std::optional<Bill> bill;
    QString error;
};

// Turns a refusal into a value so that a test can compare messages. The bill is taken by value, so
// the coroutine frame owns it while the save is suspended. Only RepoError is caught; another
// exception type passes through to the caller.
QCoro::Task<Outcome> attemptAdd(Repo::NewBill b)
{
    try {
        Bill bill = co_await Repo::instance().addBill(std::move(b));
        co_return Outcome{bill, {}};
    } catch (const RepoError &e) {
        co_return Outcome{std::nullopt, e.message()};
    }
}

// The lambdas of serverOf() raise this as they start, before they wait, answer or throw, so a
// check that fails or comes too late still counts. SetUp() clears it, and the duplicate test
// clears it again before the bill it measures.
int g_checks = 0; // server checks asked

// The server checks a test can hand in.
enum class Server { none, yes, no, throws, throwsAtCall, slowYes, quickYes };

// Builds the check that bill() puts into NewBill. The lambdas capture nothing, which matters for
// those that suspend: a capture would live in the lambda object and not in the coroutine frame,
// and could be gone when the coroutine resumes.
Repo::BillCheck serverOf(Server s)
{
    switch (s) {
    case Server::none:
        return {};
    case Server::yes:
        return [](const QString &) -> QCoro::Task<bool> {
            ++g_checks;
            co_return true;
        };
    case Server::no:
        return [](const QString &) -> QCoro::Task<bool> {
            ++g_checks;
            co_return false;
        };
    case Server::throws:
        return [](const QString &) -> QCoro::Task<bool> {
            ++g_checks;
            // The short wait makes the exception come out of a check that has already been
            // suspended, and still well inside the 150 ms limit, so this case tests a failure and
            // not a timeout.
            co_await async::sleepFor(5ms);
            throw std::runtime_error("network down");
        };
    case Server::throwsAtCall:
        // With no co_await or co_return in its body this lambda is an ordinary function, so the
        // exception leaves the call itself and no task is ever returned. Adding a co_return would
        // make it a coroutine that stores the exception in its task, and the case would stop
        // covering a throw at the call.
        return [](const QString &) -> QCoro::Task<bool> {
            ++g_checks;
            throw std::runtime_error("no client");
        };
    case Server::slowYes:
        // Answers "taken" only after the time limit.
        return [](const QString &) -> QCoro::Task<bool> {
            ++g_checks;
            // 400 ms lies far beyond the 150 ms checkLimit that bill() sets. A limit raised above
            // this wait would let the "taken" answer arrive in time and turn the expected save
            // into a refusal.
            co_await async::sleepFor(400ms);
            co_return true;
        };
    case Server::quickYes:
        return [](const QString &) -> QCoro::Task<bool> {
            ++g_checks;
            // 20 ms against a limit of 150 ms leaves room for a slow test machine while still
            // making the store wait for the answer.
            co_await async::sleepFor(20ms);
            co_return true;
        };
    }
    return {};
}

// Fixture for the bill tests. It leaves the account registers empty, so a test that doesn't load
// them can use any well-formed number; EntryRefusals loads them to switch the register and
// reservation rules on.
class Bills : public TempSupport
{
protected:
    Repo &repo = Repo::instance();
    // Id the store gave the reader row, filled by SetUp(). Sent days carry it as their owner, and
    // the filters by reader are tested with it.
    QString readerId;

    // The order matters: the store has to be open before rows are written, and the reader row has
    // to exist before its id can go into the settings that sign the reader in.
    void SetUp() override
    {
        TempSupport::SetUp();
        openRepo();
        g_checks = 0;
        readerId =
            repo.upsert(QStringLiteral("readers"), {},
                        {{QStringLiteral("name"), str("كريم")}, {QStringLiteral("seal_no"), QStringLiteral("17")}});
        // These two settings are the sign-in. Without reader_id neither adding nor sending works,
        // and reader_name is the name that the correction log shows as the editor.
        repo.saveSettings({{QStringLiteral("reader_id"), readerId}, {QStringLiteral("reader_name"), str("كريم")}});
    }

    // Sets the test clock to a local wall time. The hour defaults to ten in the morning; tests
    // about day boundaries pass late or early hours instead.
    void at(int y, int m, int d, int h = 10) { clock->set(localMicros(y, m, d, h)); }

    // Describes a bill that is acceptable as long as the account is. Fields not set here keep the
    // defaults of NewBill, which the correction test shows to be a cash payment, a home account
    // and no instalment.
    Repo::NewBill bill(const QString &account, qint64 amount = 5000, Server s = Server::none)
    {
        Repo::NewBill b;
        b.accountNo = account;
        b.amount = amount;
        b.serverCheck = serverOf(s);
        // Sits between the 20 ms of quickYes and the 400 ms of slowYes, so one limit serves both
        // the answer in time and the late one.
        b.checkLimit = 150ms;
        return b;
    }
    Outcome add(Repo::NewBill b) { return testing_support::waitFor(attemptAdd(std::move(b))); }
    // For bills that must be accepted. It uses EXPECT because ASSERT can't be used in a function
    // that returns a value; after a refusal the failure is recorded and an empty Bill comes back,
    // so the test carries on.
    Bill added(Repo::NewBill b)
    {
        Outcome o = add(std::move(b));
        EXPECT_EQ(o.error, QString());
        return o.bill.value_or(Bill{});
    }
    // Runs a call and gives the message it was refused with. A call that goes through gives an
    // empty string, which is what the tables below list for success.
    static QString error(const std::function<void()> &f) { return costs_support::errorOf(f); }
    // A day of bills taken on `d`, sent, audited and passed to the cash box.
    models::ReaderDay dayInCashbox(int d, const QList<std::pair<QString, qint64>> &bills, bool overrun = false,
                                   PayKind pay = PayKind::cash)
    {
        // One clock time for the whole list, so the bills share a date and sendBills() makes a
        // single day of them.
        at(2026, 3, d);
        for (const auto &[a, amount] : bills) {
            Repo::NewBill b = bill(a, amount);
            b.overrun = overrun;
            b.pay = pay;
            added(b);
        }
        // Sending picks bills by book and pay kind, so it has to be asked with the same two values
        // the bills were given; otherwise it would find nothing to send.
        const models::ReaderDay day = repo.sendBills(overrun, pay).first();
        repo.auditDay(day, QStringLiteral("auditor"));
        repo.sendDayToCashbox(day);
        // Read again because `day` is still the copy made at sending, with the status sent. The
        // two calls above accept that old copy, so they go by the stored day and not by the status
        // passed in.
        return repo.readerDay(day.id);
    }
};

// Twelve digits: the six-digit register prefix 595555, the serial 00001 and the check digit 6.
const QString n1 = QStringLiteral("595555000016");

} // namespace

// A duplicate is the same account taken twice in one half-month, days 1 to 15 or 16 to the end.
// The local store is looked at first and the server is asked only if nothing is found there. A
// server that fails or is late doesn't block the bill.
TEST_F(Bills, DuplicatesWithinAHalfMonth)
{
    struct Case
    {
        const char *name;
        int firstDay, secondDay; // March 2026; 0: no first bill
        PayKind firstPay;
        bool firstSent;
        Server server;
        bool duplicate;
        // Checks started for the second bill. In the case whose first bill is already sent the
        // server would say yes, yet 0 is expected: the local match settles it without asking.
        int serverCalls;
    };
    // The first four cases vary the two dates, the pay kind and the sent state, and the other six
    // start from an empty store and vary the server. The 15th and 16th are one day apart but in
    // different halves, while the 16th and 31st share one.
    const Case cases[] = {
        {"15th then 16th", 15, 16, PayKind::cash, false, Server::none, false, 0},
        {"3rd then 14th, other pay kind", 3, 14, PayKind::electronic, false, Server::none, true, 0},
        {"3rd then 15th, first already sent", 3, 15, PayKind::cash, true, Server::yes, true, 0},
        {"16th then 31st", 16, 31, PayKind::cash, false, Server::none, true, 0},
        {"server knows it", 0, 16, PayKind::cash, false, Server::yes, true, 1},
        {"server does not know it", 0, 16, PayKind::cash, false, Server::no, false, 1},
        {"server check fails", 0, 16, PayKind::cash, false, Server::throws, false, 1},
        {"server check fails at once", 0, 16, PayKind::cash, false, Server::throwsAtCall, false, 1},
        {"server answers after the time limit", 0, 16, PayKind::cash, false, Server::slowYes, false, 1},
        {"server answers within the time limit", 0, 16, PayKind::cash, false, Server::quickYes, true, 1},
    };
    // Gives each case its own database file, dup1.db to dup10.db, so no bill or log entry carries
    // over from one case to the next.
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        repo.resetForTests();
        openRepo(path(QStringLiteral("dup%1.db").arg(++n)));
        // The file just opened has no settings, so the reader has to be signed in again before a
        // bill can be taken.
        repo.saveSettings({{QStringLiteral("reader_id"), readerId}});
        if (c.firstDay) {
            at(2026, 3, c.firstDay);
            Repo::NewBill first = bill(n1);
            first.pay = c.firstPay;
            added(first);
            if (c.firstSent)
                repo.sendBills(false, c.firstPay);
        }
        // The first bill asks no server, so this drops what the previous case counted.
        g_checks = 0;
        at(2026, 3, c.secondDay);
        // Created after the first bill and its sending, so it records signals of the second bill
        // alone.
        QSignalSpy spy(&repo, &Repo::changed);
        // 7000 differs from the 5000 of the first bill. The refusal therefore rests on the account
        // and not on an equal amount, and the log entry can be told to be the second bill's.
        const Outcome o = add(bill(n1, 7000, c.server));
        EXPECT_EQ(g_checks, c.serverCalls);
        const QList<models::RefusedBill> log = repo.refusedLog();
        if (c.duplicate) {
            EXPECT_EQ(o.error, str("هذه القائمة مكررة ولا يمكن استلامها\nرقم الحساب ") + n1 +
                                   str(" مستلَم في هذا النصف من الشهر"));
            ASSERT_EQ(log.size(), 1);
            EXPECT_EQ(log.first().accountNo, n1);
            EXPECT_EQ(log.first().amount, 7000);
            // The log keeps its own shorter reason; the account stands in its own field there and
            // isn't repeated in the text as in the message to the reader.
            EXPECT_EQ(log.first().reason, str("مكررة — رقم الحساب مستلَم في هذا النصف من الشهر"));
            // A refused bill isn't stored: what remains is the first bill, or nothing when the
            // case had none.
            EXPECT_EQ(repo.bills().size(), c.firstDay ? 1 : 0);
        } else {
            EXPECT_EQ(o.error, QString());
            EXPECT_TRUE(log.isEmpty());
            ASSERT_TRUE(o.bill.has_value());
            // The half is stored as year, month and 1 or 2, so a bill of 16 March belongs to
            // "2026-03-2".
            EXPECT_EQ(o.bill->half, c.secondDay <= 15 ? QStringLiteral("2026-03-1") : QStringLiteral("2026-03-2"));
            EXPECT_EQ(repo.bills().size(), c.firstDay ? 2 : 1);
            EXPECT_EQ(spy.count(), 1);
        }
    }
}

// Goes through the entry rules that refuse a bill before it is stored. With registers loaded an
// account must carry a right check digit, belong to the chosen book, lie within a register and be
// reserved.
TEST_F(Bills, EntryRefusals)
{
    repo.upsert(QStringLiteral("account_ranges"), {},
                {{QStringLiteral("prefix"), QStringLiteral("595555")},
                 {QStringLiteral("from_serial"), 0},
                 {QStringLiteral("to_serial"), 100}});
    repo.upsert(QStringLiteral("account_ranges"), {},
                {{QStringLiteral("prefix"), QStringLiteral("959555")},
                 {QStringLiteral("overruns"), 1},
                 {QStringLiteral("from_serial"), 0},
                 {QStringLiteral("to_serial"), 100}});
    const QString reserved = acc("595555", 5);
    repo.upsert(
        QStringLiteral("reserved_accounts"), {},
        {{QStringLiteral("account_no"), reserved}, {QStringLiteral("reserved_on"), QStringLiteral("2026-01-01")}});
    // Registered like the account above, but without a reservation row, so the missing reservation
    // is its one fault.
    const QString free = acc("595555", 6);
    const QString viol = acc("959555", 6);
    // Keeps the first eleven digits of a good number and raises the check digit by one, with 9
    // wrapping round to 0. The number stays twelve digits long, so it fails on the check digit and
    // not on its length.
    const QString bad = reserved.left(11) + QString::number((reserved.right(1).toInt() + 1) % 10);
    // Serial 900 lies beyond the register's last serial, 100, while the check digit is right.
    const QString outside = acc("595555", 900);

    struct Case
    {
        const char *name;
        Repo::NewBill in;
        QString error;
    };
    // Changes a copy of a bill inside the table, so each case can state its one difference from a
    // good bill.
    auto with = [](Repo::NewBill b, auto f) {
        f(b);
        return b;
    };
    // The last two cases use the reserved account, so nothing but the amount can refuse them. A
    // received amount of 6000 against a printed total of 5999 is one too many.
    const Case cases[] = {
        {"ten digits", bill(QStringLiteral("5955550000")), str("رقم الحساب غير صحيح")},
        {"fourteen digits", bill(QStringLiteral("59555500001612")), str("رقم الحساب غير صحيح")},
        {"ordinary account in the violations book", with(bill(reserved), [](auto &b) { b.overrun = true; }),
         str("أنت في التجاوزات — حوّل إلى الأصولي أولاً\nالحساب ") + reserved + str(" أصولي (59)")},
        {"violations account in the ordinary book", bill(viol),
         str("أنت في الأصولي — حوّل إلى التجاوزات أولاً\nالحساب ") + viol + str(" من التجاوزات (959)")},
        {"bad check digit", bill(bad), str("رقم الحساب غير صحيح\nتأكّد من أرقام الحساب ") + bad},
        {"not in the registers", bill(outside),
         str("الحساب غير موجود\nالحساب ") + outside + str(" ليس في سجلات ح.ط لفرعك")},
        {"not reserved", bill(free), str("الحساب غير محجوز\nلا تُستلم قائمة الحساب ") + free + str(" لأنه غير محجوز")},
        {"no amount", bill(reserved, 0), str("اكتب المبلغ المستلم")},
        {"more than the printed total", with(bill(reserved, 6000), [](auto &b) { b.printedTotal = 5999; }),
         str("المبلغ المستلم أكبر من المجموع المطلوب")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(add(c.in).error, c.error);
    }
    EXPECT_TRUE(repo.bills().isEmpty());
    // Only duplicates are logged.
    EXPECT_TRUE(repo.refusedLog().isEmpty());

    // Clearing the id signs the reader out. The store holds no bills at this point, yet sending
    // complains about the sign-in and not about having nothing to send, so the sign-in is checked
    // first.
    repo.saveSettings({{QStringLiteral("reader_id"), QString()}});
    EXPECT_EQ(add(bill(reserved)).error, str("سجّل الدخول بحساب قارئ المقياس"));
    EXPECT_EQ(error([&] { repo.sendBills(false, PayKind::cash); }), str("سجّل الدخول بحساب قارئ المقياس"));
}

// What was typed and what is stored may differ in form: the account is reduced to twelve Latin
// digits, and the time is kept as UTC text.
TEST_F(Bills, StoredForm)
{
    // Arabic-Indic digits with a hyphen, no registers loaded.
    const QString typed = str("٥٩٥٥٥٥-٠٠٠٠١٦");
    Repo::NewBill b = bill(typed, 2500);
    b.printedTotal = 9000;
    b.partial = true;
    b.pay = PayKind::electronic;
    b.accountType = AccountType::commercialHigh;
    const Bill stored = added(b);
    EXPECT_EQ(stored.accountNo, n1);
    EXPECT_EQ(stored.printedTotal, 9000);
    EXPECT_TRUE(stored.partial);
    EXPECT_EQ(stored.pay, PayKind::electronic);
    EXPECT_EQ(stored.accountType, AccountType::commercialHigh);
    EXPECT_EQ(stored.status, models::BillStatus::fresh);
    // A bill belongs to no day until sendBills() puts it into one.
    EXPECT_FALSE(stored.dayId.has_value());
    // The test clock counts microseconds while QDateTime keeps milliseconds, hence the division by
    // 1000.
    EXPECT_EQ(stored.takenAt, QDateTime::fromMSecsSinceEpoch(clock->nowMicros() / 1000));
    EXPECT_TRUE(repo.queryOne(QStringLiteral("SELECT taken_at FROM bills"))
                    .value(QStringLiteral("taken_at"))
                    .toString()
                    .endsWith('Z'));
    // Taking a bill also remembers the account's type under its normalized number. An account
    // never seen gives nullopt, not a default type.
    EXPECT_EQ(repo.rememberedType(n1), AccountType::commercialHigh);
    EXPECT_EQ(repo.rememberedType(QStringLiteral("1")), std::nullopt);
}

// The log is a list with the newest entry first and a fixed length. After entries 1 to 301 the
// oldest, "1", has dropped out, so the list runs from "301" down to "2".
TEST_F(Bills, RefusedLogKeepsTheNewest300)
{
    for (int i = 1; i <= 301; ++i)
        repo.logRefused(QString::number(i), i, QStringLiteral("r"));
    const QList<models::RefusedBill> log = repo.refusedLog();
    ASSERT_EQ(log.size(), 300);
    EXPECT_EQ(log.first().accountNo, QStringLiteral("301"));
    EXPECT_EQ(log.last().accountNo, QStringLiteral("2"));

    // A bill the server refused leaves the store with its edits, without a tombstone.
    const Bill b = added(bill(n1));
    // Leaves a row in bill_edits, so that the count of 0 after the refusal shows a real removal.
    repo.readerEditBill(b, {n1, 6000, false, PayKind::cash, AccountType::home});
    QVariantMap row = repo.queryOne(QStringLiteral("SELECT * FROM bills"));
    // A whole row with a fractional amount, to test the conversion: 6000.9 is logged as 6000, cut
    // off and not rounded up to 6001.
    row[QStringLiteral("amount")] = 6000.9;
    QSignalSpy spy(&repo, &Repo::changed);
    repo.refuseBill(row);
    // Removing the bill and its edits and writing the log together make one change signal.
    EXPECT_EQ(spy.count(), 1);
    EXPECT_TRUE(repo.bills().isEmpty());
    EXPECT_EQ(repo.sum(QStringLiteral("SELECT COUNT(*) FROM bill_edits")), 0);
    EXPECT_EQ(repo.sum(QStringLiteral("SELECT COUNT(*) FROM tombstones")), 0);
    EXPECT_EQ(repo.refusedLog().first().amount, 6000);
    EXPECT_EQ(repo.refusedLog().first().reason, str("مكررة — استلمها قارئ آخر في هذا النصف من الشهر"));
}

// refuseBill() removes the bill and writes the log as one unit. If the log can't be written the
// bill must stay, or it would disappear without a trace for the reader.
TEST_F(Bills, ServerRefusalKeepsTheBillWhenTheLogCannotBeWritten)
{
    const Bill b = added(bill(n1, 5000));
    const QVariantMap row = repo.queryOne(QStringLiteral("SELECT * FROM bills"));
    // The setting write fails, as a full disk or a locked file would make it.
    repo.exec(QStringLiteral("CREATE TEMP TRIGGER no_log BEFORE UPDATE ON settings WHEN NEW.key = 'refused_log' "
                             "BEGIN SELECT RAISE(ABORT, 'no log'); END"));
    // No refusal has been logged yet, so the setting may be written as a new row. Blocking inserts
    // as well as updates makes the write fail whichever way the store does it.
    repo.exec(QStringLiteral("CREATE TEMP TRIGGER no_new_log BEFORE INSERT ON settings WHEN NEW.key = 'refused_log' "
                             "BEGIN SELECT RAISE(ABORT, 'no log'); END"));
    QSignalSpy spy(&repo, &Repo::changed);
    EXPECT_ANY_THROW(repo.refuseBill(row));
    // No signal for work that was undone, so listeners aren't told of a change that didn't happen.
    EXPECT_EQ(spy.count(), 0);
    ASSERT_EQ(repo.bills().size(), 1);
    EXPECT_EQ(repo.bills().first().id, b.id);
    EXPECT_TRUE(repo.refusedLog().isEmpty());

    // Once the log can be written, the refusal goes through in one step.
    repo.exec(QStringLiteral("DROP TRIGGER no_log"));
    repo.exec(QStringLiteral("DROP TRIGGER no_new_log"));
    repo.refuseBill(row);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_TRUE(repo.bills().isEmpty());
    ASSERT_EQ(repo.refusedLog().size(), 1);
    EXPECT_EQ(repo.refusedLog().first().accountNo, n1);
    // Compares the value the store hands out with the row in the table. After the failed write
    // followed by a good one, both have to agree.
    EXPECT_EQ(repo.setting(QStringLiteral("refused_log")),
              repo.queryOne(QStringLiteral("SELECT value FROM settings WHERE key = 'refused_log'"))
                  .value(QStringLiteral("value"))
                  .toString());
}

// Follows a reader's own corrections: what is logged, what is refused, and where the right to
// correct ends.
TEST_F(Bills, ReaderCorrections)
{
    const Bill b = added(bill(n1, 5000));
    struct Case
    {
        const char *name;
        // In order: account, amount, instalment, pay kind and account type. A change states the
        // full new contents, not just the fields that differ.
        Repo::BillChange change;
        QString error;
        QList<QStringList> edits; // field, old, new
    };
    // The cases build on each other, since each starts from the bill as the previous one left it.
    // The third still says electronic because the second made it so; therefore the pay kind isn't
    // logged again and just the amount, type and instalment are.
    const Case cases[] = {
        {"nothing changed", {n1, 5000, false, PayKind::cash, AccountType::home}, {}, {}},
        {"only the pay kind",
         {n1, 5000, false, PayKind::electronic, AccountType::home},
         {},
         {{QStringLiteral("pay"), str("نقدي"), str("إلكتروني")}}},
        {"amount, high-load type and instalment",
         {n1, 4000, true, PayKind::electronic, AccountType::commercialHigh},
         {},
         {{QStringLiteral("amount"), QStringLiteral("5000"), QStringLiteral("4000")},
          {QStringLiteral("account_type"), str("منزلي"), str("تجاري أحمال عالية")},
          {QStringLiteral("partial"), str("كامل"), str("قسط")}}},
        {"no amount", {n1, 0, false, PayKind::cash, AccountType::home}, str("المبلغ غير صحيح"), {}},
        {"bad number",
         {QStringLiteral("123"), 5000, false, PayKind::cash, AccountType::home},
         str("رقم الحساب غير صحيح"),
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the log so that the rows read below belong to this case.
        repo.exec(QStringLiteral("DELETE FROM bill_edits"));
        const Bill current = repo.bills().first();
        QSignalSpy spy(&repo, &Repo::changed);
        EXPECT_EQ(error([&] { repo.readerEditBill(current, c.change); }), c.error);
        QList<QStringList> edits;
        // Reading by rowid gives the order of writing, which the expected lists rely on: amount,
        // then account type, then instalment.
        for (const Row &r : repo.query(QStringLiteral("SELECT * FROM bill_edits ORDER BY rowid"))) {
            edits.append({r.value(QStringLiteral("field")).toString(), r.value(QStringLiteral("old_value")).toString(),
                          r.value(QStringLiteral("new_value")).toString()});
            EXPECT_EQ(r.value(QStringLiteral("editor_role")).toString(), QStringLiteral("reader"));
            EXPECT_EQ(r.value(QStringLiteral("edited_by_name")).toString(), str("كريم"));
        }
        EXPECT_EQ(edits, c.edits);
        // One signal for a correction however many fields it touches, and none when nothing
        // changed or the change was refused.
        EXPECT_EQ(spy.count(), c.edits.isEmpty() ? 0 : 1);
        // A reader's correction leaves the bill fresh. An auditor's correction, by contrast, marks
        // it checked, as the audit test shows.
        EXPECT_EQ(repo.bills().first().status, models::BillStatus::fresh);
    }

    // Another bill of this half-month already has the new number.
    const QString n2 = QStringLiteral("595555000024");
    added(bill(n2));
    EXPECT_EQ(error([&] {
                  repo.readerEditBill(b, {n2, 5000, false, PayKind::cash, AccountType::home});
              }),
              str("هذه القائمة مكررة ولا يمكن استلامها\nرقم الحساب ") + n2 + str(" مستلَم في هذا النصف من الشهر"));

    // Deleting a corrected bill keeps its log rows.
    repo.readerEditBill(b, {n1, 4500, false, PayKind::cash, AccountType::home});
    repo.deleteBill(b);
    const QList<models::BillEdit> all = repo.billEdits();
    ASSERT_FALSE(all.isEmpty());
    // The log row outlives the bill, but its account can no longer be shown, and the same row
    // drops out of the list asked for by reader.
    EXPECT_EQ(all.first().accountNo, QString());
    EXPECT_TRUE(repo.billEdits(readerId).isEmpty());

    // Once sent, the reader neither corrects nor deletes.
    const Bill sent = repo.bills().first();
    repo.sendBills(false, PayKind::cash);
    EXPECT_EQ(error([&] {
                  repo.readerEditBill(sent, {n2, 1, false, PayKind::cash, AccountType::home});
              }),
              str("أُرسلت القائمة إلى مدقق الحاسبة — التصحيح عنده"));
    EXPECT_EQ(error([&] { repo.deleteBill(sent); }), str("أُرسلت القائمة إلى مدقق الحاسبة ولا تُحذف"));
}

// One sending can cover several dates and makes a day for each, newest first, whatever order the
// bills were taken in.
TEST_F(Bills, SendingMakesOneDayPerDate)
{
    const int days[] = {3, 5, 4, 5};
    int n = 0;
    for (int d : days) {
        at(2026, 3, d, 23); // late evening: the local date counts, not UTC's
        // Accounts 595555000010 to 595555000013 with amounts of 1000 times the day. The first has
        // the serial of n1 but a different last digit; with no registers loaded that is accepted.
        added(bill(QStringLiteral("5955550000%1").arg(10 + n++), 1000 * d));
    }
    // Same book but another pay kind, so the cash sending below must pass it by.
    Repo::NewBill other = bill(QStringLiteral("595555000099"), 1);
    other.pay = PayKind::electronic;
    added(other);

    const QList<models::ReaderDay> sent = repo.sendBills(false, PayKind::cash);
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(sent.at(0).date, QStringLiteral("2026-03-05"));
    EXPECT_EQ(sent.at(1).date, QStringLiteral("2026-03-04"));
    EXPECT_EQ(sent.at(2).date, QStringLiteral("2026-03-03"));
    // The two bills of the 5th make one day: 5000 + 5000 = 10000.
    EXPECT_EQ(sent.at(0).sums.count, 2);
    EXPECT_EQ(sent.at(0).sums.sums.home, 10000);
    EXPECT_EQ(sent.at(0).status, DayStatus::sent);
    EXPECT_EQ(error([&] { repo.sendBills(false, PayKind::cash); }), str("لا توجد قوائم للإرسال"));
    // The electronic bill stays unsent.
    Repo::BillFilter f;
    f.unsentOnly = true;
    EXPECT_EQ(repo.bills(f).size(), 1);
}

// Takes two bills along the whole road of a day: unsent, sent, audited, in the cash box. At each
// stop it tries what isn't allowed yet or isn't allowed any more.
TEST_F(Bills, AuditRoad)
{
    added(bill(n1, 1000));
    at(2026, 3, 5, 11);
    Repo::NewBill second = bill(QStringLiteral("595555000024"), 2000);
    second.accountType = AccountType::commercial;
    added(second);
    // Bills are listed newest first, so this is the second one, commercial with 2000.
    const Bill unsent = repo.bills().first();
    EXPECT_EQ(error([&] { repo.setBillChecked(unsent, true); }), str("القائمة لم تُرسل بعد"));
    EXPECT_EQ(error([&] { repo.editBill(unsent, n1, 5, QStringLiteral("a"), AccountType::home); }),
              str("القائمة لم تُرسل بعد"));

    const models::ReaderDay day = repo.sendBills(false, PayKind::cash).first();
    EXPECT_EQ(error([&] { repo.sendDayToCashbox(day); }), str("اضغط «تم التدقيق» أولاً"));
    Repo::BillFilter f;
    f.dayId = day.id;
    QList<Bill> bills = repo.bills(f);
    ASSERT_EQ(bills.size(), 2);

    // A correction that changes nothing leaves the bill fresh.
    repo.editBill(bills.at(0), bills.at(0).accountNo, bills.at(0).amount, QStringLiteral("a"), bills.at(0).accountType);
    EXPECT_EQ(repo.bills(f).at(0).status, models::BillStatus::fresh);
    // Entry 1 is the older bill, changed here from 1000 to 1500. A correction that really changes
    // something counts as checking the bill, so its status moves on by itself.
    repo.editBill(bills.at(1), bills.at(1).accountNo, 1500, QStringLiteral("مدقق"), AccountType::home);
    EXPECT_EQ(repo.bills(f).at(1).status, models::BillStatus::checked);
    EXPECT_EQ(repo.billEdits().first().editedByName, str("مدقق"));
    EXPECT_FALSE(repo.billEdits().first().byReader);

    // The commercial bill is still fresh here. Auditing the day checks what the auditor didn't
    // tick, which the loop over the bills below confirms.
    repo.auditDay(day, str("مدقق"));
    const models::ReaderDay audited = repo.readerDay(day.id);
    EXPECT_EQ(audited.status, DayStatus::audited);
    EXPECT_EQ(audited.auditedByName, str("مدقق"));
    EXPECT_EQ(audited.sums.count, 2);
    EXPECT_EQ(audited.sums.sums.home, 1500);
    EXPECT_EQ(audited.sums.sums.commercial, 2000);
    for (const Bill &b : repo.bills(f))
        EXPECT_EQ(b.status, models::BillStatus::checked);
    EXPECT_EQ(error([&] { repo.auditDay(day, str("مدقق")); }), str("الكشف مدقّق من قبل"));
    EXPECT_EQ(error([&] { repo.setBillChecked(bills.at(0), false); }), str("الكشف دُقّق — لا تغيير بعد «تم التدقيق»"));

    repo.sendDayToCashbox(day);
    EXPECT_EQ(repo.readerDay(day.id).status, DayStatus::cashbox);
    Repo::DayFilter waiting;
    waiting.statuses = QList<DayStatus>{DayStatus::cashbox};
    EXPECT_EQ(repo.readerDays(waiting).size(), 1);
    // An empty list of statuses matches no day at all, which is not the same as leaving the filter
    // unset; the default filter returns the days of every status.
    waiting.statuses = QList<DayStatus>{};
    EXPECT_TRUE(repo.readerDays(waiting).isEmpty());

    // A posted bill is never changed.
    repo.exec(QStringLiteral("UPDATE bills SET status = 'posted'"));
    // The day is in the cash box already, yet the messages speak of the bill being entered in a
    // sheet, so the posted state is looked at before the state of the day.
    const Bill posted = repo.bills(f).first();
    EXPECT_EQ(error([&] { repo.setBillChecked(posted, true); }), str("القائمة أُدخلت في الكشف"));
    EXPECT_EQ(error([&] { repo.editBill(posted, n1, 5, QStringLiteral("a"), AccountType::home); }),
              str("القائمة أُدخلت في الكشف ولا تُعدّل"));
}

// Receiving adds a reader's day to the sheet of the day of receipt and not to one of the bills'
// own date. Further days of the same reader grow the same row.
TEST_F(Bills, ReceivingIntoTodaysSheet)
{
    const models::ReaderDay first = dayInCashbox(4, {{n1, 1000}, {QStringLiteral("595555000024"), 2000}});
    const models::ReaderDay second = dayInCashbox(5, {{QStringLiteral("595555000032"), 500}});
    EXPECT_EQ(first.date, QStringLiteral("2026-03-04"));

    at(2026, 3, 6); // received a day or two later
    QSignalSpy spy(&repo, &Repo::changed);
    const models::Sheet sheet = repo.receiveDay(first);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(sheet.date, QStringLiteral("2026-03-06"));
    EXPECT_EQ(sheet.channel, models::Channel::cash);
    EXPECT_EQ(sheet.status, models::SheetStatus::open);
    EXPECT_EQ(sheet.readerSums.home, 3000);
    EXPECT_EQ(sheet.total, 3000);
    // One row for the reader, although the day held two bills.
    EXPECT_EQ(sheet.rowCount, 1);
    const models::ReaderDay received = repo.readerDay(first.id);
    EXPECT_EQ(received.status, DayStatus::received);
    EXPECT_EQ(received.receivedSheetId, sheet.id);
    EXPECT_TRUE(received.receivedAt.has_value());

    const models::Sheet again = repo.receiveDay(second);
    EXPECT_EQ(again.id, sheet.id);
    const Rows rows = repo.query(QStringLiteral("SELECT * FROM reader_rows"));
    ASSERT_EQ(rows.size(), 1);
    // 3000 from the first day plus 500 from the second, and 2 + 1 bills make 3 receipts.
    EXPECT_EQ(rows.first().value(QStringLiteral("home_amount")).toLongLong(), 3500);
    EXPECT_EQ(rows.first().value(QStringLiteral("receipts")).toLongLong(), 3);
    EXPECT_EQ(rows.first().value(QStringLiteral("reader_name")).toString(), str("كريم"));
    EXPECT_EQ(rows.first().value(QStringLiteral("seal_no")).toString(), QStringLiteral("17"));

    // `first` was copied while the day was still in the cash box, so the refusal rests on the
    // stored status.
    EXPECT_EQ(error([&] { repo.receiveDay(first); }), str("استُلم من قبل"));

    // A violations day paid electronically goes to its own channel.
    const models::ReaderDay viol = dayInCashbox(6, {{QStringLiteral("959555000014"), 700}}, true, PayKind::electronic);
    EXPECT_EQ(Repo::channelOf(viol), models::Channel::eOverruns);
    EXPECT_EQ(repo.receiveDay(viol).channel, models::Channel::eOverruns);
}

// A day that can't be received stays in the cash box, and neither a sheet nor a row is left
// behind.
TEST_F(Bills, ReceivingRefusals)
{
    const models::ReaderDay day = dayInCashbox(4, {{n1, 1000}});
    at(2026, 3, 6);
    const QString today = QStringLiteral("2026-03-06");

    struct Case
    {
        const char *name;
        const char *sheetStatus; // today's cash sheet, nullptr: none
        bool readerListed;
        QString error;
    };
    const Case cases[] = {
        {"today's sheet ready", "ready", true, str("كشف اليوم في الجباية اليومية جاهز للترحيل — ألغِ التجهيز أولاً")},
        {"today's sheet transferred", "transferred", true,
         str("كشف اليوم في الجباية اليومية مُرحّل — رُحّل كشف اليوم ولا يُضاف إليه شيء، استلم الكشف في يوم لاحق")},
        {"reader not listed", nullptr, false, str("قارئ المقياس غير موجود في قائمة الفرع")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        repo.exec(QStringLiteral("DELETE FROM sheets"));
        if (c.sheetStatus)
            repo.upsert(
                QStringLiteral("sheets"), {},
                {{QStringLiteral("channel"), QStringLiteral("cash")},
                 {QStringLiteral("date"), today},
                 {QStringLiteral("status"), QString::fromLatin1(c.sheetStatus)},
                 {QStringLiteral("transfer_id"), QString::fromLatin1(c.sheetStatus) == QLatin1String("transferred")
                                                     ? QVariant(QStringLiteral("t1"))
                                                     : QVariant()}});
        // Renaming the one reader's id makes the day point to a reader who isn't listed. The id is
        // put back at the end of the case, since later steps need it.
        if (!c.readerListed)
            repo.exec(QStringLiteral("UPDATE readers SET id = 'other'"));
        // Counted after the case's own sheet is in place. With no sheet for today the count is 0
        // and has to stay 0, so a sheet opened for a receipt that then fails would show.
        const qint64 sheets = repo.sum(QStringLiteral("SELECT COUNT(*) FROM sheets"));
        QSignalSpy spy(&repo, &Repo::changed);
        EXPECT_EQ(error([&] { repo.receiveDay(day); }), c.error);
        EXPECT_EQ(spy.count(), 0);
        EXPECT_EQ(repo.readerDay(day.id).status, DayStatus::cashbox);
        EXPECT_EQ(repo.sum(QStringLiteral("SELECT COUNT(*) FROM sheets")), sheets);
        EXPECT_EQ(repo.sum(QStringLiteral("SELECT COUNT(*) FROM reader_rows")), 0);
        if (!c.readerListed)
            repo.exec(QStringLiteral("UPDATE readers SET id = ?"), {readerId});
    }

    // The reader's row vanishes just as it is updated (as if a pull had
    // deleted it): the receipt fails with a message and changes nothing.
    repo.exec(QStringLiteral("DELETE FROM sheets"));
    const models::ReaderDay other = dayInCashbox(5, {{QStringLiteral("595555000032"), 300}});
    // Building the other day moved the clock back to the 5th; the receipts are meant to happen on
    // the 6th.
    at(2026, 3, 6);
    repo.receiveDay(day);
    // RAISE(IGNORE) skips the update without an SQL error, so the statement succeeds while
    // touching no row. The store has to notice that by itself.
    repo.exec(
        QStringLiteral("CREATE TEMP TRIGGER vanish BEFORE UPDATE ON reader_rows BEGIN SELECT RAISE(IGNORE); END"));
    EXPECT_EQ(error([&] { repo.receiveDay(other); }), str("لم يعد هذا السجل موجوداً، ربما حُذف من جهاز آخر"));
    repo.exec(QStringLiteral("DROP TRIGGER vanish"));
    EXPECT_EQ(repo.readerDay(other.id).status, DayStatus::cashbox);
    // Still the 1000 of the first day and not 1300, so nothing of the second was added.
    EXPECT_EQ(repo.sum(QStringLiteral("SELECT home_amount FROM reader_rows")), 1000);

    at(2026, 3, 7);
    added(bill(QStringLiteral("595555000024"), 10));
    const models::ReaderDay sentOnly = repo.sendBills(false, PayKind::cash).first();
    EXPECT_EQ(error([&] { repo.receiveDay(sentOnly); }), str("الكشف لم يُرسل للصندوق بعد"));
}

// Filters, month totals and sending all have to cut time at local midnight, although taken_at is
// stored in UTC.
TEST_F(Bills, QueriesByLocalDayYearAndMonth)
{
    // Baghdad is three hours ahead of UTC: these local times straddle UTC dates.
    const struct
    {
        int y, m, d, h;
        const char *account;
    } taken[] = {
        {2025, 12, 31, 23, "595555000016"},                                  // 20:00 UTC, still 2025
        {2026, 1, 1, 1, "595555000024"},                                     // 22:00 UTC on 31 Dec, but local 2026
        {2026, 3, 4, 23, "595555000032"},   {2026, 3, 5, 0, "595555000040"}, // 21:00 UTC on the 4th, local 5th
        {2026, 3, 5, 22, "595555000057"},
    };
    for (const auto &t : taken) {
        at(t.y, t.m, t.d, t.h);
        added(bill(QString::fromLatin1(t.account), 100));
    }
    auto accounts = [&](const Repo::BillFilter &f) {
        QStringList out;
        for (const Bill &b : repo.bills(f))
            out << b.accountNo;
        return out;
    };
    // Expects the bills of 22:00 and 00:00 on the 5th, newest first. The one taken at 23:00 on the
    // 4th, an hour before midnight, stays out.
    Repo::BillFilter day;
    day.day = QDate(2026, 3, 5);
    EXPECT_EQ(accounts(day), (QStringList{QStringLiteral("595555000057"), QStringLiteral("595555000040")}));
    Repo::BillFilter year;
    year.year = 2026;
    // Four of the five. The bill of 31 December at 23:00 is the one left out.
    EXPECT_EQ(accounts(year).size(), 4);
    EXPECT_FALSE(accounts(year).contains(QStringLiteral("595555000016")));
    Repo::BillFilter other;
    other.readerId = QStringLiteral("someone else");
    EXPECT_TRUE(accounts(other).isEmpty());

    const QList<std::pair<QString, models::BillSums>> months = repo.billMonths(2026, readerId);
    // Months without bills aren't listed: March with three bills comes first, then January with
    // one, and no entry for February.
    ASSERT_EQ(months.size(), 2);
    EXPECT_EQ(months.at(0).first, QStringLiteral("2026-03"));
    EXPECT_EQ(months.at(0).second.count, 3);
    EXPECT_EQ(months.at(1).first, QStringLiteral("2026-01"));
    EXPECT_EQ(months.at(1).second.sums.home, 100);

    // The sending groups by the same local days.
    const QList<models::ReaderDay> sent = repo.sendBills(false, PayKind::cash);
    QStringList dates;
    for (const models::ReaderDay &d : sent)
        dates << d.date;
    EXPECT_EQ(dates, (QStringList{QStringLiteral("2026-03-05"), QStringLiteral("2026-03-04"),
                                  QStringLiteral("2026-01-01"), QStringLiteral("2025-12-31")}));
    Repo::DayFilter f;
    f.readerId = readerId;
    f.date = QStringLiteral("2026-03-05");
    ASSERT_EQ(repo.readerDays(f).size(), 1);
    EXPECT_EQ(repo.readerDays(f).first().sums.count, 2);
    EXPECT_EQ(repo.readerDays().size(), 4);
}

namespace {

// The same store in a zone whose clocks change twice a year.
class BillsWhereClocksChange : public Bills
{
protected:
    // The zone has to be in force before the base opens the store. tzset() makes the C library
    // read the changed variable, and the old value is kept so that tests running later in this
    // process get their own zone back.
    void SetUp() override
    {
        m_oldZone = qgetenv("TZ");
        qputenv("TZ", "Europe/Berlin");
        tzset();
        Bills::SetUp();
    }
    void TearDown() override
    {
        Bills::TearDown();
        qputenv("TZ", m_oldZone);
        tzset();
    }
    QByteArray m_oldZone;
};

} // namespace

// A day query that added 24 hours to midnight would be wrong twice a year, once taking in a bill
// too many and once missing one.
TEST_F(BillsWhereClocksChange, DayQueryRunsFromMidnightToMidnight)
{
    // 29 March 2026 has 23 hours there, 25 October 25 hours.
    const struct
    {
        QDate day;
        int hour;
        const char *account;
    } taken[] = {
        {QDate(2026, 3, 29), 23, "595555000016"},
        {QDate(2026, 3, 30), 0, "595555000024"},  // within 24 hours of the 29th's midnight
        {QDate(2026, 10, 25), 23, "595555000032"}, // more than 24 hours after that midnight
        {QDate(2026, 10, 26), 0, "595555000040"},
    };
    for (const auto &t : taken) {
        // The half hour gives the numbers: 00:30 on 30 March is 23.5 hours after the short day's
        // midnight, and 23:30 on 25 October is 24.5 hours after the long day's. The zone is named
        // here, so the moment doesn't depend on the system's zone.
        clock->set(QDateTime(t.day, QTime(t.hour, 30), QTimeZone("Europe/Berlin")).toMSecsSinceEpoch() * 1000);
        added(bill(QString::fromLatin1(t.account), 100));
    }
    for (const auto &t : taken) {
        Repo::BillFilter f;
        f.day = t.day;
        QStringList accounts;
        for (const Bill &b : repo.bills(f))
            accounts << b.accountNo;
        EXPECT_EQ(accounts, QStringList{QString::fromLatin1(t.account)}) << t.day.toString(Qt::ISODate).toStdString();
    }
}
