/*
 * Exercises the cost half of the store: which accounts a cost may be saved on, how it reserves or
 * takes over an account and gives it back, and when it may still be changed or made ready. The
 * fixture writes registers, reservations and sheets straight into their tables, while costs go
 * through the store's own saving, so the rules under test apply to them alone. The last two tests
 * compare quick ways of reading costs with a plain full read of the same data.
 */
#include "testsupport.h"

#include "costs_support.h"

#include "core/format.h"
#include "data/store/cost_writes.h"
#include "data/store/repo.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QSignalSpy>

using namespace testing_support;
using models::TransferScope;

namespace {

using costs_support::acc;
using costs_support::str;

// Arabic-Indic digits of a Latin text, with hyphens every four digits.
QString typedArabic(const QString &latin)
{
    // Groups from the left: 595555000016 becomes 5955-5500-0016, written in Arabic-Indic digits.
    QString out;
    for (int i = 0; i < latin.size(); ++i) {
        if (i > 0 && i % 4 == 0)
            out += QLatin1Char('-');
        // U+0660 is the Arabic-Indic zero and its digits follow in order, so a 5 becomes U+0665.
        // The text must consist of digits, because digitValue() gives -1 for other characters.
        out += QChar(0x0660 + latin.at(i).digitValue());
    }
    return out;
}

// The store starts without registers here. Tests about account rules call registers() first, since
// without registers an account goes unchecked and no reservation is made.
class Costs : public TempSupport
{
protected:
    Repo &repo = Repo::instance();

    void SetUp() override
    {
        TempSupport::SetUp();
        openRepo();
    }

    // Adds one stretch of serials to a register. Calling it twice for a prefix gives a register of
    // several stretches, and stray marks a stretch that isn't a book of its own.
    void range(const char *prefix, bool overruns, int from, int to, bool stray = false)
    {
        repo.upsert(QStringLiteral("account_ranges"), {},
                    {{QStringLiteral("prefix"), QString::fromLatin1(prefix)},
                     {QStringLiteral("overruns"), overruns ? 1 : 0},
                     {QStringLiteral("from_serial"), from},
                     {QStringLiteral("to_serial"), to},
                     {QStringLiteral("stray"), stray ? 1 : 0}});
    }
    // The usual setting of the tests: an ordinary register and a violations one, each with the
    // serials 0 to 100.
    void registers()
    {
        range("595555", false, 0, 100);
        range("959555", true, 0, 100);
    }
    // Writes a reservation directly, past the rules of saveCost(). Source "book" without a cost is
    // a booking still waiting for one; with a cost it is used up. Source "cost" is a reservation
    // that a cost made for itself.
    QString reservation(const QString &account, const char *source, const QVariant &costId = {},
                        const char *day = "2026-03-01", int plotSlots = 1)
    {
        return repo.upsert(QStringLiteral("reserved_accounts"), {},
                           {{QStringLiteral("account_no"), account},
                            {QStringLiteral("overruns"), account.startsWith(QLatin1String("959")) ? 1 : 0},
                            {QStringLiteral("source"), QString::fromLatin1(source)},
                            {QStringLiteral("cost_id"), costId},
                            {QStringLiteral("holder"), QStringLiteral("h")},
                            {QStringLiteral("reserved_on"), QString::fromLatin1(day)},
                            {QStringLiteral("plot_slots"), plotSlots}});
    }
    QString sheet(const char *channel, const char *day, const char *status = "open")
    {
        return repo.upsert(QStringLiteral("sheets"), {},
                           {{QStringLiteral("channel"), QString::fromLatin1(channel)},
                            {QStringLiteral("date"), QString::fromLatin1(day)},
                            {QStringLiteral("status"), QString::fromLatin1(status)}});
    }
    // A cost that saves on a suitable account. The spaces around the holder are on purpose, as the
    // tests expect the name to be stored trimmed.
    Repo::CostInput cost(int type, const QString &account, TransferScope scope = TransferScope::cash)
    {
        Repo::CostInput in;
        in.type = models::CostType::of(type);
        in.accountNo = account;
        in.holder = QStringLiteral("  علي  ");
        in.date = QStringLiteral("2026-03-05");
        in.scope = scope;
        // Type 10, the cost difference, has no amounts of its own and is refused without one, so
        // it gets 5000 for labour. The catalogue types bring their own parts.
        if (type == 10)
            in.parts = {{models::CostPart::labor, 5000}};
        return in;
    }
    // In order of creation, with rowid to settle equal times, so that a reservation just made is
    // the last row.
    Rows reservations()
    {
        return repo.query(QStringLiteral("SELECT * FROM reserved_accounts ORDER BY created_at, rowid"));
    }
    Row costRow(const QString &id) { return repo.queryOne(QStringLiteral("SELECT * FROM costs WHERE id = ?"), {id}); }
    static QString error(const std::function<void()> &f) { return costs_support::errorOf(f); }
};

} // namespace

// One table of the rules for the account of a cost. A new meter needs an account that is free or
// booked but unused, a rename or a meter swap needs a reserved one, and a cost difference takes
// any registered one.
TEST_F(Costs, SaveRulesAndMessages)
{
    // The good accounts differ in their reservation: this one has none, `booked` waits for a cost,
    // `used` has already got one, and `taken` was reserved by another cost.
    const QString free = acc("595555", 7);
    const QString booked = acc("595555", 8);
    const QString used = acc("595555", 9);
    const QString taken = acc("595555", 10);
    // Only the check digit is changed, by one modulo ten, so the number has the right length and a
    // serial inside the register but must still fail.
    const QString bad = free.left(11) + QString::number((free.right(1).toInt() + 1) % 10);
    const QString outside = acc("595555", 500);
    const QString viol = acc("959555", 7);

    struct Case
    {
        const char *name;
        Repo::CostInput in;
        // Whether the branch has a booking desk. If so, a free account is no longer enough for a
        // new meter; it has to be booked beforehand.
        bool bookingRequired;
        QString error;         // empty: saved
        int newReservations;   // rows added to reserved_accounts
        QString linkedBooking; // a booking whose cost_id must now be the cost
    };
    // Lets a case state just its difference from a plain cost, on a copy of its own.
    auto with = [](Repo::CostInput in, auto change) {
        change(in);
        return in;
    };
    const QString label5 = models::CostType::of(5).label;
    const QString label1 = models::CostType::of(1).label;
    // Each refusal is compared in full, both lines and the account in it. An account can be
    // accepted in one case and refused in another; `free` takes a new meter, but not a rename.
    const Case cases[] = {
        {"new meter on a free account reserves it", cost(1, free), false, {}, 1, {}},
        {"new meter on a pending booking takes it over", cost(1, booked), false, {}, 0, booked},
        {"new meter on a reserved account",
         cost(1, taken),
         false,
         str("الحساب ") + taken + str(" محجوز مسبقاً") + QStringLiteral("\n") + str("«") + label1 +
             str("» لحساب غير محجوز فقط"),
         0,
         {}},
        {"new meter on a used booking",
         cost(1, used),
         false,
         str("الحساب ") + used + str(" محجوز مسبقاً") + QStringLiteral("\n") + str("«") + label1 +
             str("» لحساب غير محجوز فقط"),
         0,
         {}},
        {"booking desk in force, account free",
         cost(1, free),
         true,
         str("شعبة الحجز فعّالة في فرعك") + QStringLiteral("\n") + str("الكلفة على حساب حجزته الشعبة فقط — الحساب ") +
             free + str(" لم يُحجز منها"),
         0,
         {}},
        {"booking desk in force, account booked", cost(1, booked), true, {}, 0, booked},
        {"rename on an unreserved account",
         cost(5, free),
         false,
         str("الحساب ") + free + str(" غير محجوز") + QStringLiteral("\n") + str("«") + label5 +
             str("» لحساب محجوز فقط"),
         0,
         {}},
        {"rename on a reserved account", cost(5, taken), false, {}, 0, {}},
        {"meter swap on an unreserved account",
         with(cost(1, free), [](auto &c) { c.meterSwap = true; }),
         false,
         str("الحساب ") + free + str(" غير محجوز") + QStringLiteral("\n") + str("إبدال المقياس لحساب محجوز فقط"),
         0,
         {}},
        {"cost difference on any registered account", cost(10, free), false, {}, 0, {}},
        {"cost difference links a pending booking", cost(10, booked), false, {}, 0, booked},
        {"cost difference with a negative part",
         with(cost(10, free), [](auto &c) { c.parts[models::CostPart::meter] = -1; }),
         false,
         str("المبلغ غير صحيح"),
         0,
         {}},
        {"cost difference of nothing",
         with(cost(10, free), [](auto &c) { c.parts.clear(); }),
         false,
         str("اكتب مبلغ الفرق في حقله"),
         0,
         {}},
        {"empty number with registers loaded", cost(1, {}), false, str("اكتب رقم الحساب"), 0, {}},
        {"bad check digit", cost(1, bad), false, str("رقم الحساب غير صحيح — تأكّد من أرقامه"), 0, {}},
        {"eleven digits", cost(1, free.left(11)), false, str("رقم الحساب غير صحيح — تأكّد من أرقامه"), 0, {}},
        {"outside the registers",
         cost(1, outside),
         false,
         str("الحساب ") + outside + str(" غير موجود في سجلات ح.ط لفرعك"),
         0,
         {}},
        {"violations account in an ordinary book",
         cost(1, viol),
         false,
         str("الحساب ") + viol + str(" من التجاوزات (959)") + QStringLiteral("\n") + str("تُسجَّل كلفته في كلف التجاوزات"),
         0,
         {}},
        {"ordinary account in a violations book",
         cost(1, free, TransferScope::eOverruns),
         false,
         str("الحساب ") + free + str(" أصولي (59)") + QStringLiteral("\n") +
             str("تُسجَّل كلفته في الكلف الأصولية لا في كلف التجاوزات"),
         0,
         {}},
        {"violations account in its own book", cost(1, viol, TransferScope::overruns), false, {}, 1, {}},
        {"typed in Arabic-Indic digits with hyphens", cost(1, typedArabic(free)), false, {}, 1, {}},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new file for each case: a cost saved in one would leave its account reserved for the
        // next.
        repo.resetForTests();
        openRepo(path(QStringLiteral("case%1.db").arg(++n)));
        // The registers and the three reservations are the same for each case, so `before` always
        // holds three rows.
        registers();
        reservation(booked, "book");
        reservation(used, "book", QStringLiteral("old-cost"));
        reservation(taken, "cost", QStringLiteral("other-cost"));
        if (c.bookingRequired)
            repo.saveSettings({{QStringLiteral("booking_required"), QStringLiteral("1")}});
        const Rows before = reservations();

        QSignalSpy spy(&repo, &Repo::changed);
        QString id;
        const QString err = error([&] { id = repo.saveCost(c.in); });
        EXPECT_EQ(err, c.error);
        const Rows after = reservations();
        // A refused cost leaves no trace: no signal, no cost, and reservations equal row for row
        // to those read before.
        if (!c.error.isEmpty()) {
            EXPECT_EQ(spy.count(), 0);
            EXPECT_EQ(repo.sum(QStringLiteral("SELECT COUNT(*) FROM costs")), 0);
            EXPECT_EQ(after, before);
            continue;
        }
        // The cost and its reservation are written together and announced once.
        EXPECT_EQ(spy.count(), 1);
        const Row row = costRow(id);
        ASSERT_FALSE(row.isEmpty());
        EXPECT_EQ(row.value(QStringLiteral("name")).toString(), str("علي"));
        // The cost keeps the number as typed, with Latin digits but with its hyphens. The
        // reservation below holds the bare twelve digits.
        EXPECT_EQ(row.value(QStringLiteral("account_no")).toString(), format::latinDigits(c.in.accountNo.trimmed()));
        EXPECT_EQ(after.size() - before.size(), c.newReservations);
        if (c.newReservations == 1) {
            const Row r = after.last();
            EXPECT_EQ(r.value(QStringLiteral("account_no")).toString().size(), 12);
            EXPECT_EQ(r.value(QStringLiteral("source")).toString(), QStringLiteral("cost"));
            EXPECT_EQ(r.value(QStringLiteral("cost_id")).toString(), id);
            EXPECT_EQ(r.value(QStringLiteral("holder")).toString(), str("علي"));
            // The reservation takes the date of the cost and not the day on which it was entered.
            EXPECT_EQ(r.value(QStringLiteral("reserved_on")).toString(), QStringLiteral("2026-03-05"));
        }
        const Row link = repo.queryOne(
            QStringLiteral("SELECT * FROM reserved_accounts WHERE account_no = ? AND source = 'book'"), {booked});
        // A booking that is taken over stays the same row. It gets the cost's id, and its day
        // moves from 1 March to the cost's 5 March.
        if (!c.linkedBooking.isEmpty()) {
            EXPECT_EQ(link.value(QStringLiteral("cost_id")).toString(), id);
            EXPECT_EQ(link.value(QStringLiteral("reserved_on")).toString(), QStringLiteral("2026-03-05"));
        } else {
            EXPECT_TRUE(link.value(QStringLiteral("cost_id")).isNull());
        }
        // The used booking is never taken over again.
        EXPECT_EQ(repo.queryOne(QStringLiteral("SELECT cost_id FROM reserved_accounts WHERE account_no = ?"), {used})
                      .value(QStringLiteral("cost_id"))
                      .toString(),
                  QStringLiteral("old-cost"));
    }
}

// For a catalogue type the amounts come from the catalogue, whatever parts the input brings along.
TEST_F(Costs, CatalogueTypesKeepTheirOwnParts)
{
    registers();
    Repo::CostInput in = cost(2, acc("595555", 20));
    // A wrong amount on purpose. If it were used, the meter column would hold 1 and not the
    // catalogue's price.
    in.parts = {{models::CostPart::meter, 1}};
    const Row row = costRow(repo.saveCost(in));
    const models::CostType &type = models::CostType::of(2);
    // Goes through every part column: those the type doesn't have must be 0, not NULL or left over
    // from the input.
    for (models::CostPart p : models::costParts())
        EXPECT_EQ(row.value(models::column(p)).toLongLong(), type.parts.value(p, 0)) << models::column(p).toStdString();
    EXPECT_EQ(row.value(QStringLiteral("amount")).toLongLong(), type.total());
    EXPECT_EQ(row.value(QStringLiteral("meter_size")).toString(), QStringLiteral("30-90"));
    const models::Cost read = repo.costs(TransferScope::cash).first();
    EXPECT_EQ(read.parts, type.parts);
}

// Registers are what switches the account rules on. Without them an empty number, a short one and
// a violations account in the ordinary book are all saved, and none of them is reserved.
TEST_F(Costs, WithoutRegistersAnyNumberSaves)
{
    for (const QString &number : {QString(), QStringLiteral("123"), acc("959555", 3)}) {
        EXPECT_EQ(error([&] { repo.saveCost(cost(1, number)); }), QString()) << number.toStdString();
    }
    EXPECT_EQ(repo.sum(QStringLiteral("SELECT COUNT(*) FROM costs")), 3);
    EXPECT_TRUE(reservations().isEmpty());
    // Nullopt means that there is nothing to judge the number by, which differs from a state
    // without a refusal.
    EXPECT_EQ(repo.accountState(QStringLiteral("x"), false), std::nullopt);

    // Only the ordinary book loaded: a violations cost on "959" goes unchecked,
    // on "59" it is the wrong system.
    range("595555", false, 0, 100);
    // Each book is judged by its own registers, so a violations cost isn't checked while just the
    // ordinary ones are loaded.
    EXPECT_EQ(error([&] { repo.saveCost(cost(1, acc("959555", 4), TransferScope::overruns)); }), QString());
    EXPECT_EQ(repo.accountState(acc("595555", 4), true), models::AccountState{models::AccountRefusal::wrongSystem});
}

// A cost being edited meets the reservation it made itself. That row must be recognized by its
// cost, follow the new holder and move with the number.
TEST_F(Costs, EditingKeepsItsOwnReservation)
{
    registers();
    // Typed with separators: the stored number keeps them, the reservation
    // holds the digits only. Saving the cost again must not meet its own
    // reservation as somebody else's.
    const QString account = acc("595555", 30);
    Repo::CostInput in = cost(1, typedArabic(account));
    // With the id set, the next save of the same input is an edit and not a second cost.
    in.id = repo.saveCost(in);
    ASSERT_EQ(reservations().size(), 1);

    in.holder = QStringLiteral("حسن");
    QSignalSpy spy(&repo, &Repo::changed);
    EXPECT_EQ(error([&] { repo.saveCost(in); }), QString());
    EXPECT_EQ(spy.count(), 1);
    const Rows rows = reservations();
    // Still one row: the edit renamed the holder on the existing reservation and made no other.
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().value(QStringLiteral("holder")).toString(), QStringLiteral("حسن"));
    EXPECT_EQ(costRow(in.id).value(QStringLiteral("name")).toString(), QStringLiteral("حسن"));

    // Without registers the holder of its own reservation still follows.
    repo.exec(QStringLiteral("DELETE FROM account_ranges"));
    in.holder = QStringLiteral("زيد");
    repo.saveCost(in);
    EXPECT_EQ(reservations().first().value(QStringLiteral("holder")).toString(), QStringLiteral("زيد"));

    // Moving to another account frees the old one; without registers no
    // new one is made, with them the new account is reserved.
    in.accountNo = acc("595555", 31);
    repo.saveCost(in);
    // The old reservation goes even though no registers are loaded; giving back needs none, while
    // making a new one does.
    EXPECT_TRUE(reservations().isEmpty());
    registers();
    in.accountNo = acc("595555", 32);
    repo.saveCost(in);
    ASSERT_EQ(reservations().size(), 1);
    EXPECT_EQ(reservations().first().value(QStringLiteral("account_no")).toString(), acc("595555", 32));
}

// What a cost gives back depends on where it came from. A reservation made by the cost is deleted,
// while a booking goes back to waiting; deleting the cost and changing its number must do the
// same.
TEST_F(Costs, DeletedOrRenumberedCostReleasesItsAccount)
{
    registers();
    auto tombstones = [&] {
        return repo.sum(QStringLiteral("SELECT COUNT(*) FROM tombstones WHERE table_name = 'reserved_accounts'"));
    };
    struct Case
    {
        const char *name;
        bool booked;   // the account was booked from the book, else the cost reserved it
        bool renumber; // else delete
    };
    const Case cases[] = {
        {"own reservation, deleted", false, false},
        {"own reservation, renumbered", false, true},
        {"taken booking, deleted", true, false},
        {"taken booking, renumbered", true, true},
    };
    // Two accounts for each case, from 10 up to 17 in the end, all within the register's 0 to 100.
    int serial = 10;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString account = acc("595555", serial++);
        const QString other = acc("595555", serial++);
        const QString booking = c.booked ? reservation(account, "book") : QString();
        Repo::CostInput in = cost(1, account);
        in.id = repo.saveCost(in);
        if (c.booked) {
            // The booking is taken: it carries the cost and the cost's day.
            const Row taken = repo.queryOne(QStringLiteral("SELECT * FROM reserved_accounts WHERE id = ?"), {booking});
            EXPECT_EQ(taken.value(QStringLiteral("cost_id")).toString(), in.id);
            EXPECT_EQ(taken.value(QStringLiteral("reserved_on")).toString(), in.date);
        }
        // Compared as a difference, because the earlier cases of this loop may have left
        // tombstones.
        const qint64 tombstonesBefore = tombstones();
        if (c.renumber) {
            in.accountNo = other;
            repo.saveCost(in);
        } else {
            // Works because the previous case cleaned up: the first cost listed is the one just
            // saved.
            repo.deleteCost(repo.costs(TransferScope::cash).first());
        }
        const Rows left = repo.query(QStringLiteral("SELECT * FROM reserved_accounts WHERE account_no = ?"), {account});
        if (c.booked) {
            // The booking waits again for a cost: a new meter on it is accepted.
            ASSERT_EQ(left.size(), 1);
            EXPECT_EQ(left.first().value(QStringLiteral("id")).toString(), booking);
            EXPECT_TRUE(left.first().value(QStringLiteral("cost_id")).isNull());
            // Giving the booking back changes the row, so it counts as not synced again.
            EXPECT_EQ(left.first().value(QStringLiteral("synced")).toInt(), 0);
            EXPECT_EQ(repo.accountState(account, false), (models::AccountState{std::nullopt, true, true}));
            // The booking still exists, so no tombstone may be written for it. A reservation the
            // cost made is really deleted and leaves exactly one.
            EXPECT_EQ(tombstones(), tombstonesBefore);
        } else {
            EXPECT_TRUE(left.isEmpty());
            EXPECT_EQ(repo.accountState(account, false), models::AccountState{});
            EXPECT_EQ(tombstones(), tombstonesBefore + 1);
        }
        // The proof in practice: a new meter is accepted, which would be refused if the account
        // were still held by the old cost.
        EXPECT_EQ(error([&] { repo.saveCost(cost(1, account)); }), QString());
        if (c.renumber) {
            // The new number is the cost's own reservation now.
            EXPECT_EQ(repo.sum(QStringLiteral("SELECT COUNT(*) FROM reserved_accounts WHERE account_no = ? AND "
                                              "cost_id = ? AND source = 'cost'"),
                               {other, in.id}),
                      1);
        }
        // Direct deletes, without the rules of deleteCost(), so that the next case starts without
        // costs and reservations.
        repo.exec(QStringLiteral("DELETE FROM costs"));
        repo.exec(QStringLiteral("DELETE FROM reserved_accounts"));
    }
}

// One account may have several booking rows. The cost must pick the one without a cost and leave
// the history of the other alone.
TEST_F(Costs, TakesOverOnlyAnUnusedBooking)
{
    registers();
    const QString account = acc("595555", 40);
    // A booking already used by an earlier cost, and a fresh one of the same number.
    const QString usedId = reservation(account, "book", QStringLiteral("earlier-cost"));
    // Made after the used booking, so taking the first row found for the number would overwrite
    // the earlier cost's link.
    const QString freshId = reservation(account, "book", QString());
    const QString id = repo.saveCost(cost(10, account));
    auto costOf = [&](const QString &rid) {
        return repo.queryOne(QStringLiteral("SELECT cost_id FROM reserved_accounts WHERE id = ?"), {rid})
            .value(QStringLiteral("cost_id"))
            .toString();
    };
    // Both are checked, since a link written to every row of the number would otherwise pass.
    EXPECT_EQ(costOf(usedId), QStringLiteral("earlier-cost"));
    EXPECT_EQ(costOf(freshId), id);
}

// A cost can be changed as long as neither it nor its sheet is ready or transferred. Each state
// has its own message, as the first two can be lifted by cancelling the readiness and the others
// can't.
TEST_F(Costs, RefusedEditsOfReadyTransferredOrSheetCosts)
{
    registers();
    Repo::CostInput in = cost(10, acc("595555", 50));
    in.id = repo.saveCost(in);
    repo.setCostsReady({in.id}, true);
    EXPECT_EQ(error([&] { repo.saveCost(in); }), str("الكلفة مجهّزة للترحيل — ألغِ التجهيز أولاً للتعديل"));
    repo.setCostsReady({in.id}, false);
    // Sets the transfer directly; t1 has no row in transfers, so a filled transfer_id alone is
    // enough for the refusal.
    repo.exec(QStringLiteral("UPDATE costs SET transfer_id = 't1' WHERE id = ?"), {in.id});
    EXPECT_EQ(error([&] { repo.saveCost(in); }), str("الكلفة مُرحّلة ولا يمكن تعديلها"));

    // A sheet's cost takes the sheet's day and the scope of its channel.
    const QString open = sheet("overrun_costs", "2026-03-04");
    // Asks for the cash scope and keeps the 5 March of cost(), both of which the sheet overrules:
    // the row ends up on 4 March in the overruns scope.
    Repo::CostInput s = cost(10, acc("959555", 12), TransferScope::cash);
    s.sheetId = open;
    const Row row = costRow(repo.saveCost(s));
    EXPECT_EQ(row.value(QStringLiteral("date")).toString(), QStringLiteral("2026-03-04"));
    EXPECT_EQ(row.value(QStringLiteral("scope")).toString(), QStringLiteral("overruns"));

    // The input has no id, so these are new costs. A sheet that is ready or transferred takes no
    // additions either.
    s.sheetId = sheet("e_overrun_costs", "2026-03-04", "ready");
    EXPECT_EQ(error([&] { repo.saveCost(s); }), str("الكشف مجهّز للترحيل — ألغِ التجهيز أولاً للتعديل"));
    s.sheetId = sheet("e_overrun_costs", "2026-03-03", "transferred");
    EXPECT_EQ(error([&] { repo.saveCost(s); }), str("الكشف مُرحّل ولا يمكن تعديله"));
}

// The list on the screen can be older than the store. Deleting has to judge the stored row, and
// the copy passed in mainly says which cost is meant.
TEST_F(Costs, DeleteDecidesOnTheStoredRow)
{
    registers();
    const QString id = repo.saveCost(cost(1, acc("595555", 60)));
    // Kept through the whole test while the stored row changes underneath, to play the part of the
    // stale screen.
    const models::Cost onScreen = repo.costs(TransferScope::cash).first();
    ASSERT_TRUE(onScreen.editable());

    // Readied after the list was drawn: the stale record must not delete it.
    repo.setCostsReady({id}, true);
    EXPECT_EQ(error([&] { repo.deleteCost(onScreen); }), str("الكلفة مجهّزة للترحيل — ألغِ التجهيز أولاً"));
    EXPECT_FALSE(costRow(id).isEmpty());

    repo.setCostsReady({id}, false);
    repo.exec(QStringLiteral("UPDATE costs SET transfer_id = 't1' WHERE id = ?"), {id});
    EXPECT_EQ(error([&] { repo.deleteCost(onScreen); }), str("الكلفة مُرحّلة"));
    EXPECT_FALSE(costRow(id).isEmpty());

    // Back to an open cost, so the same old copy that was refused twice now deletes it.
    repo.exec(QStringLiteral("UPDATE costs SET transfer_id = NULL WHERE id = ?"), {id});
    QSignalSpy spy(&repo, &Repo::changed);
    repo.deleteCost(onScreen);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_TRUE(costRow(id).isEmpty());
    // Deleting leaves one tombstone with the cost's own id, unlike a mere change of the row.
    EXPECT_EQ(
        repo.sum(QStringLiteral("SELECT COUNT(*) FROM tombstones WHERE table_name = 'costs' AND row_id = ?"), {id}), 1);
    // The account it reserved is free again.
    EXPECT_TRUE(reservations().isEmpty());
    // Gone meanwhile: said so, not reported as done.
    EXPECT_FALSE(error([&] { repo.deleteCost(onScreen); }).isEmpty());

    // A cost in a sheet that has been made ready stays.
    Repo::CostInput s = cost(10, acc("959555", 13));
    s.sheetId = sheet("overrun_costs", "2026-03-04");
    const QString sheetCost = repo.saveCost(s);
    // Changes the sheet and not the cost. The cost's own ready mark isn't set, so the refusal
    // comes from its sheet.
    repo.exec(QStringLiteral("UPDATE sheets SET status = 'ready' WHERE id = ?"), {s.sheetId});
    EXPECT_EQ(error([&] { repo.deleteCost(repo.sheetCosts(s.sheetId).first()); }),
              str("الكشف مجهّز للترحيل — ألغِ التجهيز أولاً للتعديل"));
    EXPECT_FALSE(costRow(sheetCost).isEmpty());
}

// setCostsReady() changes what it can and returns how many costs that were. Costs that are
// transferred, in a sheet or unknown are passed over without an error.
TEST_F(Costs, ReadyMarksOnlyFreeCostsOutsideSheets)
{
    registers();
    const QString a = repo.saveCost(cost(10, acc("595555", 70)));
    const QString b = repo.saveCost(cost(10, acc("595555", 71)));
    Repo::CostInput s = cost(10, acc("959555", 14));
    s.sheetId = sheet("overrun_costs", "2026-03-04");
    const QString inSheet = repo.saveCost(s);
    repo.exec(QStringLiteral("UPDATE costs SET transfer_id = 't1' WHERE id = ?"), {b});

    QSignalSpy spy(&repo, &Repo::changed);
    // Of the three ids just `a` qualifies: `b` is transferred and the third belongs to a sheet.
    EXPECT_EQ(repo.setCostsReady({a, b, inSheet}, true), 1);
    EXPECT_EQ(spy.count(), 1);
    // Already so, deleted or unknown: nothing changed, nothing counted.
    EXPECT_EQ(repo.setCostsReady({a, QStringLiteral("gone")}, true), 0);
    // One again, since `b` was never marked and there is nothing to take back on it.
    EXPECT_EQ(repo.setCostsReady({a, b}, false), 1);
    EXPECT_EQ(repo.setCostsReady({a}, true), 1);
    EXPECT_EQ(costRow(a).value(QStringLiteral("ready")).toInt(), 1);
    EXPECT_EQ(costRow(b).value(QStringLiteral("ready")).toInt(), 0);
    EXPECT_EQ(costRow(inSheet).value(QStringLiteral("ready")).toInt(), 0);

    // The scope's lists: transferred, untransferred, all, with the transfer's date.
    repo.upsert(QStringLiteral("transfers"), {}, {{QStringLiteral("date"), QStringLiteral("2026-03-06")}});
    // Now a transfer that really exists, so that the lists can join its date to the cost.
    const QString tid =
        repo.queryOne(QStringLiteral("SELECT id FROM transfers")).value(QStringLiteral("id")).toString();
    repo.exec(QStringLiteral("UPDATE costs SET transfer_id = ? WHERE id = ?"), {tid, b});
    EXPECT_EQ(repo.costs(TransferScope::cash).size(), 2);
    // The second argument picks transferred costs with true and open ones with false; without it
    // both are listed.
    ASSERT_EQ(repo.costs(TransferScope::cash, true).size(), 1);
    EXPECT_EQ(repo.costs(TransferScope::cash, true).first().transferDate, QStringLiteral("2026-03-06"));
    EXPECT_EQ(repo.costs(TransferScope::cash, false).first().id, a);
    // The sheet's cost does have the overruns scope, as its channel gives it, and still isn't
    // listed: these lists leave the costs of sheets to sheetCosts().
    EXPECT_TRUE(repo.costs(TransferScope::overruns).isEmpty());
    // The costs are dated 5 March. One is found on the 6th because a transferred cost counts by
    // its transfer's date.
    EXPECT_EQ(repo.rangeCosts(QStringLiteral("2026-03-06"), QStringLiteral("2026-03-06"), TransferScope::cash).size(),
              1);
    EXPECT_TRUE(
        repo.rangeCosts(QStringLiteral("2026-03-07"), QStringLiteral("2026-03-31"), TransferScope::cash).isEmpty());
}

// Reads one set of reservations through the different lists and then as a register book with its
// slots.
TEST_F(Costs, ReservationListsAndBooks)
{
    registers();
    range("595556", false, 0, 3, true); // stray only
    // A second stretch of the same register. The book then spans 0 to 240, with the gap between
    // 100 and 200 inside it.
    range("595555", false, 200, 240);
    reservation(acc("595555", 1), "cost", QStringLiteral("c1"), "2026-03-02");
    reservation(acc("595555", 2), "book", {}, "2026-03-02", 2);
    reservation(acc("595555", 3), "book", QStringLiteral("c3"), "2026-03-03");
    reservation(acc("959555", 1), "cost", QStringLiteral("c4"), "2026-03-03");
    reservation(acc("595555", 4), "cost", QStringLiteral("c5"), "2026-04-01");

    QStringList listed;
    for (const models::ReservedAccount &r :
         repo.newReservations(QStringLiteral("2026-03-01"), QStringLiteral("2026-03-31"), false))
        listed << r.accountNo;
    // Serial 2 is missing because its booking still waits for a cost, serial 4 because it falls in
    // April, and the 959 account because ordinary ones were asked for. Serial 3 counts, as its
    // booking has a cost.
    EXPECT_EQ(listed, (QStringList{acc("595555", 1), acc("595555", 3)}));

    const Rows pending = repo.pendingBookings();
    ASSERT_EQ(pending.size(), 1);
    EXPECT_EQ(pending.first().value(QStringLiteral("account_no")).toString(), acc("595555", 2));

    // Each prefix is listed once however many stretches it has, and the one with nothing but a
    // stray stretch is left out.
    EXPECT_EQ(repo.bookRegisters(),
              (QList<std::pair<QString, bool>>{{QStringLiteral("595555"), false}, {QStringLiteral("959555"), true}}));

    const RegisterBook book = repo.registerBook(QStringLiteral("595555"), false);
    EXPECT_EQ(book.from(), 0);
    EXPECT_EQ(book.to(), 240);
    // The book isn't limited to a month and counts waiting bookings too, so all four ordinary
    // serials are there; the waiting one is also listed as pending.
    EXPECT_EQ(book.reserved(), (QSet<int>{1, 2, 3, 4}));
    EXPECT_EQ(book.pending(), (QSet<int>{2}));
    // The book follows the stored rules.
    EXPECT_EQ(book.rule().size, 20);
    // The rules are JSON in a setting: slot size and step by register, spares by full account
    // number. Here slots of 10 and three spares for serial 2, which lies in slot 0.
    repo.saveSettings({{QStringLiteral("slot_rules"),
                        QStringLiteral("{\"registers\":{\"595555\":{\"size\":10,\"step\":5}},\"spares\":{\"%1\":3}}")
                            .arg(acc("595555", 2))}});
    const RegisterBook ruled = repo.registerBook(QStringLiteral("595555"), false);
    EXPECT_EQ(ruled.rule().size, 10);
    // With ten serials a slot, serial 240 falls in slot 24; counted from 0 that makes 25 slots.
    EXPECT_EQ(ruled.slotCount(), 25);
    EXPECT_EQ(ruled.widthOf(0), 2); // three spares at two places a slot
    // A register without a stretch of its own gives an empty book from 0 to 0, which still has one
    // slot.
    const RegisterBook none = repo.registerBook(QStringLiteral("595556"), false);
    EXPECT_EQ(none.from(), 0);
    EXPECT_EQ(none.to(), 0);
    EXPECT_EQ(none.slotCount(), 1);
}

namespace {

// What a read of costs gave: the costs, or the message it refused them with.
struct CostsRead
{
    QList<models::Cost> costs;
    QString refusal;
    // Compares the refusal text as well, so two reads are equal only if they fail with the same
    // message or give the same costs.
    bool operator==(const CostsRead &) const = default;
};

// Only ReadError becomes a refusal. An exception of another type isn't caught here and fails the
// test.
template<typename Read>
CostsRead readOf(Read read)
{
    try {
        return {read(), {}};
    } catch (const models::ReadError &e) {
        // The list is empty after a refusal even if good rows came before the bad one, because a
        // read gives everything or nothing.
        return {{}, QString::fromUtf8(e.what())};
    }
}

// The yardstick: each row goes through a map of column names and values, without the typed reading
// that is being tested.
QList<models::Cost> fromMaps(const Rows &rows)
{
    QList<models::Cost> out;
    for (const Row &r : rows)
        out << models::Cost::fromMap(r);
    return out;
}

} // namespace

// Lists of costs are read by column type and not through maps. For odd stored values both ways
// must agree, down to the wording of the refusal.
TEST_F(Costs, TypedReadGivesWhatTheMapReadGave)
{
    // Stored values of every kind SQLite holds, in each kind of column the
    // list reads, read by the lists and by a map of the same statement.
    struct Case
    {
        const char *name;
        // SQLite keeps a value of another type when the column can't convert it, so a text can
        // really sit in an amount column. These assignments produce such rows.
        QStringList sets; // "column = SQL value"
        // Whether the read over all costs has to fail. One bad value in one row is enough to
        // refuse the whole list.
        bool refused;
    };
    const QList<Case> cases = {
        {"a plain row", {}, false},
        {"of a sheet", {"sheet_id = 'sh1'"}, false},
        {"transferred, the transfer kept", {"transfer_id = 't1'"}, false},
        {"transferred, the transfer gone (a NULL joined date)", {"transfer_id = 'gone'"}, false},
        {"ready and swapped", {"ready = 1", "meter_swap = 1"}, false},
        {"flags neither 0 nor 1", {"ready = 2", "meter_swap = 'yes'"}, false},
        {"an uncatalogued type", {"type = 99"}, false},
        {"every part", {"meter_cost = 1", "inspection_fee = 2", "labor_fee = 3", "rename_fee = 4",
                        "close_home_fee = 5", "close_commercial_fee = 6"}, false},
        {"empty texts", {"name = ''", "account_no = ''", "meter_size = ''"}, false},
        {"another scope", {"scope = 'overruns'"}, false},
        {"a type as text", {"type = 'x13'"}, true},
        {"a type as a real", {"type = 1.5"}, true},
        {"an amount as text", {"amount = 'abc'"}, true},
        {"a part as text", {"labor_fee = 'five'"}, true},
        {"a part as a real", {"meter_cost = 2.5"}, true},
        {"a name as a blob", {"name = X'6869'"}, true},
        {"a date as a blob", {"date = X'00'"}, true},
        {"a sheet as a blob", {"sheet_id = X'41'"}, true},
        {"an unknown scope", {"scope = 'bank'"}, true},
        {"two bad values: the first one read is named", {"amount = 'abc'", "type = 'x'"}, true},
    };
    // A real transfer with a date, for the case that joins one. The case with a transfer that is
    // gone names an id with no such row, so its joined date is NULL.
    const QString transfer = repo.upsert(QStringLiteral("transfers"), {},
                {{QStringLiteral("date"), QStringLiteral("2026-03-09")}, {QStringLiteral("scope"), QStringLiteral("cash")}});
    // The row that both costs start from. They differ by date alone, which also fixes their order
    // in the lists.
    const auto row = [](const char *date) {
        return QVariantMap{{QStringLiteral("date"), QString::fromLatin1(date)},
                           {QStringLiteral("type"), 13},
                           {QStringLiteral("account_no"), QStringLiteral("595555000071")},
                           {QStringLiteral("name"), str("علي")},
                           {QStringLiteral("amount"), 34250},
                           {QStringLiteral("meter_size"), QStringLiteral("20-80")},
                           {QStringLiteral("meter_cost"), 34250},
                           {QStringLiteral("scope"), QStringLiteral("cash")}};
    };
    const QString columns = QStringLiteral(
        "SELECT c.id, c.meter_swap, c.sheet_id, c.date, c.type, c.account_no, c.name, c.amount, c.meter_size, "
        "c.meter_cost, c.inspection_fee, c.labor_fee, c.rename_fee, c.close_home_fee, c.close_commercial_fee, "
        "c.transfer_id, c.ready, c.scope, t.date AS transfer_date FROM costs c LEFT JOIN transfers t "
        "ON t.id = c.transfer_id ");
    const QString listed = columns + QStringLiteral("WHERE c.sheet_id IS NULL AND c.scope = ? "
                                                    "ORDER BY c.date DESC, c.created_at DESC");
    const QString ofSheet = columns + QStringLiteral("WHERE c.sheet_id = ? ORDER BY c.created_at ASC");
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        repo.exec(QStringLiteral("DELETE FROM costs"));
        repo.upsert(QStringLiteral("costs"), {}, row("2026-03-01"));
        // The other row stays plain and this one gets the odd values, so each list has a good row
        // beside the changed one.
        const QString b = repo.upsert(QStringLiteral("costs"), {}, row("2026-03-02"));
        // Takes a copy of each text, because replace() changes it in place and the table is const.
        // The placeholder 't1' becomes the id of the real transfer.
        for (QString set : k.sets)
            repo.exec(QStringLiteral("UPDATE costs SET %1 WHERE id = ?").arg(set.replace(QLatin1String("'t1'"),
                                                                                            u'\'' + transfer + u'\'')),
                      {b});

        // Both scopes are read because a case may move the row from one to the other. A row of a
        // sheet or of an unknown scope appears in neither.
        for (TransferScope scope : {TransferScope::cash, TransferScope::overruns}) {
            const CostsRead typed = readOf([&] { return repo.costs(scope); });
            const CostsRead mapped = readOf([&] { return fromMaps(repo.query(listed, {models::name(scope)})); });
            EXPECT_EQ(typed, mapped) << typed.refusal.toStdString() << " / " << mapped.refusal.toStdString();
        }
        // The condition "1" is true for every row, so this read also meets the costs of sheets and
        // of unknown scope that the lists above leave out. `refused` is therefore judged here.
        const CostsRead typed = readOf([&] { return repo.costsWhere(QStringLiteral("1")); });
        const CostsRead mapped = readOf([&] {
            return fromMaps(repo.query(QStringLiteral("SELECT c.* FROM costs c ORDER BY c.date ASC, c.created_at ASC")));
        });
        EXPECT_EQ(typed, mapped) << typed.refusal.toStdString() << " / " << mapped.refusal.toStdString();
        EXPECT_EQ(!typed.refusal.isEmpty(), k.refused) << typed.refusal.toStdString();
        if (!k.refused) {
            EXPECT_EQ(typed.costs.size(), 2);
        }
        // Just the case that sets sheet_id to 'sh1' gives a row here; in the others both reads
        // must come back empty.
        EXPECT_EQ(readOf([&] { return repo.sheetCosts(QStringLiteral("sh1")); }),
                  readOf([&] { return fromMaps(repo.query(ofSheet, {QStringLiteral("sh1")})); }));
    }
    // A refused read lets go of its statement: the same read runs again and
    // the store still writes.
    repo.exec(QStringLiteral("UPDATE costs SET type = 13, amount = 5"));
    // The last case spoiled the amount and the type, and the update has just repaired both, so the
    // two rows can be read again.
    EXPECT_EQ(repo.costsWhere(QStringLiteral("c.amount = 5")).size(), 2);
}

// Compares cost_writes::since(), which refreshes a list from what was written, with a full read
// after every write. It must give the same costs, and leave untouched days as they were when the
// store knows what moved.
TEST_F(Costs, KeptListBroughtUpToDateReadsOnlyTheWrittenDays)
{
    // Each step writes, then the kept lists (the open costs and all of
    // them) are brought up to date and must be what a whole read gives;
    // where the store knows which costs moved, a cost on another day keeps
    // the very text it was read with.
    registers();
    // Saves a cost difference of 5000 on the given day and returns its id. Each call needs a
    // serial of its own, so that the costs sit on different accounts.
    const auto on = [this](int serial, const char *day) {
        Repo::CostInput in = cost(10, acc("595555", serial));
        in.date = QString::fromLatin1(day);
        return repo.saveCost(in);
    };
    // The cost watched for being read again. No step writes to it by itself; just the steps that
    // touch every cost, or that the store can't narrow down, may replace it.
    const QString untouched = on(60, "2026-03-01");
    on(61, "2026-03-01");
    const QString third = on(62, "2026-03-03");
    const QString fifth = on(63, "2026-03-05");
    on(64, "2026-03-05");
    const QString moved = on(65, "2026-03-05");
    const QString sent = on(66, "2026-03-04");
    const QString transfer = repo.upsert(QStringLiteral("transfers"), {},
                                         {{QStringLiteral("date"), QStringLiteral("2026-03-06")},
                                          {QStringLiteral("scope"), QStringLiteral("cash")}});
    // Puts one cost into a transfer, so that the list of open costs and the list of all costs
    // differ from the start.
    repo.exec(QStringLiteral("UPDATE costs SET transfer_id = ? WHERE id = ?"), {transfer, sent});
    // Builds the full input from the stored cost, since a save replaces all its fields and an
    // empty one would be written as such. A null day keeps the date.
    const auto edit = [this](const QString &id, const char *day, qint64 labor) {
        const models::Cost c = repo.costsWhere(QStringLiteral("c.id = ?"), {id}).constFirst();
        Repo::CostInput in;
        in.id = c.id;
        in.type = models::CostType::of(c.type);
        in.parts = {{models::CostPart::labor, labor}};
        in.accountNo = c.accountNo;
        in.holder = c.name;
        in.date = day ? QString::fromLatin1(day) : c.date;
        repo.saveCost(in);
    };
    // Filled by the step that adds a cost and used again by the last step, so the order of the
    // steps matters.
    QString added;
    struct Step
    {
        const char *name;
        std::function<void()> write;
        bool partial; // the store can say which costs moved
    };
    // The steps run one after another on the same store. An edit, a new cost and a deletion tell
    // which costs moved, while a transfer's date, a statement without a condition or a foreign
    // commit don't, and force a whole read.
    const QList<Step> steps = {
        {"nothing written", [] {}, true},
        {"an edit on its day", [&] { edit(fifth, nullptr, 7000); }, true},
        {"an edit that moves the cost to another day", [&] { edit(moved, "2026-03-02", 7100); }, true},
        {"a new cost on a day listed", [&] { added = on(67, "2026-03-03"); }, true},
        {"a new cost on a newer day than any", [&] { on(68, "2026-03-09"); }, true},
        {"a new cost on an older day than any", [&] { on(69, "2026-02-20"); }, true},
        {"a deleted cost", [&] { repo.deleteCost(repo.costsWhere(QStringLiteral("c.id = ?"), {third}).constFirst()); },
         true},
        {"made ready", [&] { repo.setCostsReady({fifth}, true); }, true},
        {"the transfer's date written",
         [&] {
             // Writes no cost at all, yet the lists show the transfer's date, so a list kept from
             // before would be out of date.
             repo.upsert(QStringLiteral("transfers"), transfer, {{QStringLiteral("date"), QStringLiteral("2026-03-07")}});
         },
         false},
        {"a raw update of one cost",
         [&] { repo.exec(QStringLiteral("UPDATE costs SET name = 'x' WHERE id = ?"), {fifth}); }, true},
        {"a day changed by condition",
         [&] { repo.exec(QStringLiteral("UPDATE costs SET date = '2026-02-25' WHERE id = ?"), {fifth}); }, true},
        {"moved to another book by condition",
         [&] { repo.exec(QStringLiteral("UPDATE costs SET scope = 'electronic' WHERE id = ?"), {fifth}); }, true},
        {"a raw statement over every cost", [&] { repo.exec(QStringLiteral("UPDATE costs SET notes = notes || 'n'")); },
         false},
        {"another connection's commit",
         [&] {
             // Writes past the store through a second connection, as another program would. The
             // store sees no statement of its own; notify() only announces that something changed.
             SQLite::Database other(repo.dbPath().toStdString(), SQLite::OPEN_READWRITE);
             other.exec("UPDATE costs SET amount = amount + 1");
             repo.notify();
         },
         false},
        {"two writes in one step, a day emptied",
         [&] {
             // `moved` is alone on 2 March since its earlier edit, so deleting it empties that
             // day. `added` leaves 3 March, whose other cost was deleted before, so that day
             // empties too.
             repo.deleteCost(repo.costsWhere(QStringLiteral("c.id = ?"), {moved}).constFirst());
             edit(added, "2026-03-09", 7300);
         },
         true},
    };
    // False asks for the open costs and nullopt for all of them.
    const QList<std::optional<bool>> filters = {false, std::nullopt};
    QList<QList<models::Cost>> kept(filters.size());
    // One mark for each list, as it records how far that list has been brought. Sharing one would
    // make the second list miss what the first had already taken in.
    QList<cost_writes::Mark> marks(filters.size());
    for (int f = 0; f < filters.size(); ++f)
        kept[f] = cost_writes::since(TransferScope::cash, filters.at(f), {}, marks[f]);
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        step.write();
        for (int f = 0; f < filters.size(); ++f) {
            SCOPED_TRACE(filters.at(f).has_value() ? "open costs" : "all costs");
            // Holds on to the previous list during the refresh. Its texts stay in memory, so a new
            // text can't land at an old address and look like a kept one.
            const QList<models::Cost> before = kept.at(f);
            kept[f] = cost_writes::since(TransferScope::cash, filters.at(f), before, marks[f]);
            const QList<models::Cost> whole = repo.costs(TransferScope::cash, filters.at(f));
            // Id and day of each cost in order. A difference here shows which cost is missing or
            // misplaced before the full comparison, which covers the other fields.
            QStringList got, want;
            for (const models::Cost &c : std::as_const(kept[f]))
                got << c.id + u'@' + c.date;
            for (const models::Cost &c : whole)
                want << c.id + u'@' + c.date;
            EXPECT_EQ(got, want);
            EXPECT_TRUE(kept.at(f) == whole);
            // Gives the address of the name's characters, not the name. Copies of a QString share
            // their buffer, so an equal address means a cost carried over, while one read again
            // has a buffer of its own.
            const auto nameOf = [&untouched](const QList<models::Cost> &list) {
                for (const models::Cost &c : list)
                    if (c.id == untouched)
                        return c.name.constData();
                return static_cast<const QChar *>(nullptr);
            };
            // Without this, two missing costs would compare as equal null pointers and pass for a
            // kept one.
            ASSERT_NE(nameOf(before), nullptr);
            // Checked in both directions: a narrow refresh must keep the old text, and a whole
            // read must have replaced it.
            EXPECT_EQ(nameOf(kept.at(f)) == nameOf(before), step.partial);
        }
    }
    // A failed read leaves the mark where it stood: the next read is whole.
    cost_writes::Mark stale = marks.at(0);
    // Spoils the amount of one cost in the list, so that the refresh meets a value it has to
    // refuse.
    repo.exec(QStringLiteral("UPDATE costs SET amount = 'abc' WHERE id = ?"), {untouched});
    EXPECT_ANY_THROW(cost_writes::since(TransferScope::cash, false, kept.at(0), stale));
    // If the mark had moved on despite the failure, the next refresh would take these writes as
    // done and never show them.
    EXPECT_EQ(stale.costs, marks.at(0).costs);
}
