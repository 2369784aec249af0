/*
 * Fills the repository with sample records so that the audited pages are measured over content:
 * long names, thirteen-digit amounts, and days in several states. seed() saves the people first,
 * then the sheets, costs, transfers and closure that refer to them or follow from them. It then
 * hands the first reader to seedReaderDays(), which moves the test clock through 1 to 5 March
 * 2026, and ends with seedBook(). The functions share the Repo singleton, and their order matters
 * because later records are built from ids and states that earlier ones left. A std::exception
 * inside step() becomes a test failure and the seeding goes on.
 */
#include "audit.h"
#include "wait_for.h"

#include "testsupport.h"

#include "data/records/book_rules.h"
#include "data/records/reservation_book.h"
#include "data/store/repo.h"

#include <QCoroTask>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace layout_audit {
namespace {

// Runs one step of the seeding; a refusal fails the test, as a page shown
// over missing data would audit less than it claims.
template<class F>
void step(const char *what, F &&f)
{
    // Only the failing step is cut short: whatever it had still to write is skipped, and the next
    // step runs. ADD_FAILURE does not return from the function, so one run can report several
    // refusals. Exceptions not derived from std::exception pass through.
    try {
        f();
    } catch (const std::exception &e) {
        ADD_FAILURE() << "seeding " << what << ": " << e.what();
    }
}

} // namespace

// Expects the repository to be open already. The people come first because the sheet rows need the
// readers and the payments take the cashier.
void seed()
{
    Repo &repo = Repo::instance();
    QList<models::Reader> readers;
    step("readers", [&] {
        const char *names[] = {"علي حسين", "كريم جاسم محمد الساعدي", "سعد مهدي", "عبد الرحمن عبد الستار عبد الكريم"};
        // The numbers run from "1" to "4" and the cashier takes "9", so no two people here share
        // one.
        for (int i = 0; i < 4; ++i)
            repo.saveReader({}, QString::fromUtf8(names[i]), QString::number(i + 1), models::PersonRole::reader, true);
        repo.saveReader({}, u"أمين الصندوق"_s, QStringLiteral("9"), models::PersonRole::cashier, true);
        // Read back because the rows below need the records as the repository holds them. If this
        // step throws earlier, the list stays empty: sheets then get no reader rows and the
        // reader's days are skipped.
        readers = repo.readers();
    });
    const QList<models::Reader> cashiers = repo.cashiers();
    // Without a cashier the payments are still saved, with an empty optional in the cashier's
    // place.
    const std::optional<models::Reader> cashier
        = cashiers.isEmpty() ? std::nullopt : std::optional<models::Reader>(cashiers.first());
    // Opens one sheet for a channel and day, gives it a row for each reader and two payments, and
    // marks it ready when asked. It is all one step, so a refusal partway leaves the sheet as far
    // as it got and not marked ready.
    auto sheetOf = [&](models::Channel channel, const char *day, bool ready) {
        step("a sheet", [&] {
            const QString sheet = repo.openSheet(channel, QString::fromLatin1(day)).id;
            qint64 k = 1;
            for (const models::Reader &r : readers) {
                // k is the reader's place counted from 1 and scales the amounts, so that rows
                // differ. The second reader gets 2,500,000 for home, 1,461,000 for commercial and
                // a last argument of 80; government is the same in each row.
                models::LoadSums sums;
                // The first reader's row holds the longest amount a field takes.
                sums.home = k == 1 ? 5'740'000'003'449 : 1'250'000 * k;
                sums.commercial = 730'500 * k;
                sums.government = 96'000'000;
                repo.saveReaderRow(sheet, {}, r, sums, 40 * k);
                ++k;
            }
            // Thirteen nines fill the longest amount field, next to a long name, which is the
            // tightest fit for a payment row.
            repo.savePayment(sheet, {}, QStringLiteral("595555000017"), models::AccountType::home, 9'999'999'999'999, cashier,
                             u"محمد عبد الأمير حسن الموسوي"_s);
            repo.savePayment(sheet, {}, QStringLiteral("595555000018"), models::AccountType::commercial, 125'000'000,
                             cashier, u"شركة الرافدين للتجارة العامة المحدودة"_s);
            // Comes last, after the rows and payments are in the sheet.
            if (ready)
                repo.setSheetReady(sheet, true);
        });
    };
    // Saves one cost and marks it ready at once, using the id that saveCost returns.
    auto costOf = [&](int type, const char *day) {
        step("a cost", [&] {
            Repo::CostInput in;
            in.type = models::CostType::of(type);
            // The type is padded to three digits, so type 1 gives 595555000001 and each type gets
            // its own account number of twelve digits.
            in.accountNo = QStringLiteral("595555000%1").arg(type, 3, 10, QLatin1Char('0'));
            in.holder = u"صاحب الحساب عبد الله"_s;
            in.date = QString::fromLatin1(day);
            in.scope = models::TransferScope::cash;
            repo.setCostsReady({repo.saveCost(in)}, true);
        });
    };
    // Two transferred days, one ready and one open.
    sheetOf(models::Channel::cash, "2026-03-01", true);
    costOf(1, "2026-03-01");
    // The day's sheet and cost are both made ready above, before the transfer of that day is asked
    // for.
    step("a transfer", [&] { repo.transfer(models::TransferScope::cash, QStringLiteral("2026-03-01")); });
    sheetOf(models::Channel::cash, "2026-03-02", true);
    step("a transfer", [&] { repo.transfer(models::TransferScope::cash, QStringLiteral("2026-03-02")); });
    sheetOf(models::Channel::cash, "2026-03-04", true);
    costOf(2, "2026-03-04");
    sheetOf(models::Channel::cash, "2026-03-05", false);
    // A second channel on the same date, also left open, so that one day has two sheets.
    sheetOf(models::Channel::eReaders, "2026-03-05", false);
    // Spans exactly the two days transferred above, and therefore has to follow both transfers.
    step("a closure", [&] {
        repo.saveClosure({}, models::ClosureKind::half, models::TransferScope::cash, QStringLiteral("2026-03-01"),
                         QStringLiteral("2026-03-02"));
    });
    // first() on an empty list is not allowed, and the list is empty when the readers' step
    // failed.
    if (!readers.isEmpty())
        seedReaderDays(readers.first());
    seedBook();
}

// The first reader's bills in both books: days sent, audited and sent to the
// cash box on earlier dates, unsent bills of today (a part payment, a
// high-load class, an electronic one), a refused bill and an auditor's edit,
// so that the reader's and the auditor's pages are walked over content.
void seedReaderDays(const models::Reader &reader)
{
    // The settings name this reader as the one signed in, before any bill is added.
    Repo &repo = Repo::instance();
    repo.saveSettings({{"reader_id", reader.id},
                       {"reader_name", reader.name},
                       {"reader_seal", reader.sealNo},
                       {"account_username", QStringLiteral("RD1001")},
                       {"branch_name", u"فرع مبيعات الكرخ الجديدة"_s}});
    // Null when the platform's clock is not the tests' fixed one. at() then does nothing, and the
    // bills fall on whatever day that clock gives. The present time is read before the first at(),
    // so that it can be put back at the end.
    auto *clock = dynamic_cast<testing_support::FixedClock *>(&platform::clock());
    const qint64 now = platform::clock().nowMicros();
    auto at = [&](int day, int hour) {
        if (clock)
            clock->set(testing_support::localMicros(2026, 3, day, hour));
    };
    qint64 serial = 100;
    // Adds one bill at the clock's current time. The defaults describe a plain home bill paid in
    // full and in cash.
    auto collect = [&](qint64 amount, models::AccountType type = models::AccountType::home, bool partial = false,
                       bool overrun = false, models::PayKind pay = models::PayKind::cash) {
        step("a bill", [&] {
            Repo::NewBill b;
            // The serial goes up with each call, so account numbers never repeat: the first bill
            // gets 591234000101. A violations bill has the other prefix, as in 959123400108, the
            // first one of 4 March.
            b.accountNo = QStringLiteral("%1%2").arg(overrun ? "95912340" : "59123400").arg(++serial, 4, 10, QLatin1Char('0'));
            b.amount = amount;
            b.accountType = type;
            b.partial = partial;
            // A part payment needs a printed total above what was paid, so 12,000 collected is set
            // against 36,000. A full payment has none.
            b.printedTotal = partial ? std::optional<qint64>(amount * 3) : std::nullopt;
            b.overrun = overrun;
            b.pay = pay;
            b.checkLimit = std::chrono::milliseconds(0);
            // Waits for the asynchronous add, so the bill is in place before a later send looks
            // for it, and a failure is raised inside the step.
            testing_support::waitFor(repo.addBill(std::move(b)));
        });
    };
    // Sends the cash bills of one book, ordinary or violations, and gives back the first day sent.
    // The result is empty when nothing was sent or the send threw, so callers test it before
    // auditing.
    auto send = [&](bool overrun = false) {
        QList<models::ReaderDay> days;
        step("a send", [&] { days = repo.sendBills(overrun, models::PayKind::cash); });
        return days.isEmpty() ? std::optional<models::ReaderDay>() : std::optional<models::ReaderDay>(days.first());
    };
    // 1 March: sent on to the cash box; 2 March: audited; 3 March: sent,
    // with a correction; 4 March: a violations day, sent.
    at(1, 9);
    // Amounts of every length a field takes, up to 13 digits.
    for (qint64 a : {qint64(25'000), qint64(9'999'999'999'999), qint64(7'500)})
        collect(a);
    if (auto day = send()) {
        step("an audit", [&] {
            repo.auditDay(*day, u"مدقق الحاسبة أحمد عبد الواحد"_s);
            // The day is read again by id, because the copy in hand dates from before the audit.
            repo.sendDayToCashbox(repo.readerDay(day->id));
        });
    }
    at(2, 10);
    collect(45'000, models::AccountType::industrial);
    collect(12'000, models::AccountType::commercialHigh, true);
    if (auto day = send())
        step("an audit", [&] { repo.auditDay(*day, u"مدقق الحاسبة أحمد عبد الواحد"_s); });
    at(3, 11);
    collect(30'000);
    collect(9'876'543'210'987, models::AccountType::government);
    if (auto day = send()) {
        step("a correction", [&] {
            // A copy of the list is walked, so the edit does not disturb the loop. Only the first
            // bill of the day is changed, raised by 1,000, and the others stay as collected.
            const QList<models::Bill> bills = repo.bills();
            for (const models::Bill &b : bills)
                if (b.dayId == day->id) {
                    repo.editBill(b, b.accountNo, b.amount + 1'000, u"مدقق الحاسبة أحمد عبد الواحد"_s, b.accountType);
                    break;
                }
        });
    }
    at(4, 12);
    collect(3'000, models::AccountType::home, true, true);
    collect(150'000, models::AccountType::commercial, false, true);
    // The flag matches the two bills above, which were both collected as violations.
    send(true);
    // Today: unsent bills in both pay kinds.
    at(5, 8);
    // No send follows these three, so they remain unsent when the pages are shown.
    collect(5'740'000'003'449);
    collect(9'000, models::AccountType::commercialHigh, true);
    collect(62'000, models::AccountType::agricultural, false, false, models::PayKind::electronic);
    step("a refusal", [&] {
        repo.logRefused(QStringLiteral("591234009999"), 5'000, u"مكررة — استلمها قارئ آخر في هذا النصف من الشهر"_s);
    });
    // Puts back the time read at the start, so that the book's records and the tests do not run on
    // at 5 March, 8 o'clock.
    if (clock)
        clock->set(now);
}

// Two registers (ordinary and violations) with blocks, reservations and
// pending bookings: the booker's book and pending pages over content.
void seedBook()
{
    // The rules are saved before the registers and the reservations. The reservations are written
    // to the ordinary register only.
    Repo &repo = Repo::instance();
    const QString ordinary = QStringLiteral("594060"), overruns = QStringLiteral("959060");
    step("the book's rules", [&] {
        reservation_book::SlotSettings rules;
        reservation_book::BookBlock block;
        block.prefix = ordinary;
        block.name = u"بلوك 6 — حي الجامعة قرب السوق المركزي"_s;
        block.from = 40;
        block.to = 199;
        // The part, 100 to 139, lies inside its block of 40 to 199.
        block.parts = {reservation_book::BlockPart{100, 139, u"تجاري الشارع العام"_s, true, 9, 4}};
        rules.blocks = {block};
        rules.registers.insert(overruns, reservation_book::SlotRule{30, 3});
        // Keyed by the full account of serial 0, which is also the first reservation below, so
        // that one row shows both.
        rules.spares.insert(reservation_book::accountOf(ordinary, 0), 6);
        repo.saveSettings({{"slot_rules", rules.encode()}});
    });
    step("the registers", [&] {
        // Both registers run from 0 to 999, which takes in the highest serial reserved below, 300.
        // Only the violations prefix carries the flag 1.
        for (const QString &prefix : {ordinary, overruns})
            repo.upsert(QStringLiteral("account_ranges"), {},
                        {{QStringLiteral("prefix"), prefix},
                         {QStringLiteral("overruns"), prefix == overruns ? 1 : 0},
                         {QStringLiteral("from_serial"), 0},
                         {QStringLiteral("to_serial"), 999},
                         {QStringLiteral("stray"), 0}});
    });
    step("the reservations", [&] {
        // The serials are picked around the block: 0 to 24 lie below it, 40 is its first, 100 is
        // the first of its inner part, and 300 lies above it. Two holders have two accounts each.
        const struct
        {
            int serial;
            const char *holder;
            bool pending;
        } rows[] = {{0, "علي حسين", false},
                    {4, "علي حسين", false},
                    {20, "شركة الرافدين للتجارة العامة المحدودة", true},
                    {24, "شركة الرافدين للتجارة العامة المحدودة", true},
                    {40, "محمد عبد الأمير حسن الموسوي", true},
                    {100, "سعد مهدي", false},
                    {300, "كريم جاسم", true}};
        for (const auto &r : rows)
            repo.upsert(QStringLiteral("reserved_accounts"), {},
                        {{QStringLiteral("account_no"), reservation_book::accountOf(ordinary, r.serial)},
                         {QStringLiteral("overruns"), 0},
                         {QStringLiteral("source"), QStringLiteral("book")},
                         {QStringLiteral("cost_id"), r.pending ? QVariant() : QVariant(QStringLiteral("c1"))},
                         {QStringLiteral("holder"), QString::fromUtf8(r.holder)},
                         {QStringLiteral("holder_phone"), QStringLiteral("07701234567")},
                         {QStringLiteral("kind"), QStringLiteral("shop")},
                         {QStringLiteral("reserved_on"), QStringLiteral("2026-03-01")},
                         {QStringLiteral("plot_slots"), 1}});
    });
    // Called once, after the rules, registers and reservations are all written.
    repo.notify();
}

} // namespace layout_audit
