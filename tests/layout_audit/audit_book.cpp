// The reservation book's dialogs (rules, blocks, an account's spares) and
// the booking unit, over the seeded registers.
#include "audit.h"

#include "data/store/repo.h"
#include "ui/book/book_page.h"
#include "ui/book/block_dialog.h"
#include "ui/book/book_rules_dialogs.h"
#include "ui/book/booking_unit.h"
#include "ui/frame/shell.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using layout_audit::Registrar;
using layout_audit::Screen;

// Opens the reservation book's dialogs and the booking unit as audit cases. Their coroutines wait
// for an answer, while an opener must return with its dialog still up for the audit to check; run
// therefore starts the task and returns, leaving it to a small wrapper coroutine that owns it
// until it ends. The book cases first go through bookPage, which waits for a visible page, and
// they finish by settling the event loop so that the dialog is laid out.
void run(QCoro::Task<> task)
{
    [](QCoro::Task<> t) -> QCoro::Task<> { co_await t; }(std::move(task));
}

// The booker's book page, once its registers are built.
ui::ReservationBookPage *bookPage(Screen &s)
{
    s.open(u"دفتر الحجز"_s);
    ui::ReservationBookPage *page = nullptr;
    Screen::waitFor([&] {
        page = s.find<ui::ReservationBookPage>(QString());
        return page != nullptr;
    });
    // The failure is recorded without stopping the program; callers test the null and open
    // nothing.
    if (!page)
        ADD_FAILURE() << "the book page shows no register";
    return page;
}

Registrar rules{{QStringLiteral("book/rules"), QStringLiteral("booker"), [](Screen &s) {
                     if (ui::ReservationBookPage *page = bookPage(s))
                         run([](QWidget *p) -> QCoro::Task<> {
                             auto asked = ui::SlotSettingsDialog::open(p, Repo::instance().slotSettings(),
                                                                       QStringLiteral("594060"));
                             (void)co_await asked;
                         }(page));
                     Screen::settle();
                 }}};
Registrar block{{QStringLiteral("book/block"), QStringLiteral("booker"), [](Screen &s) {
                     if (ui::ReservationBookPage *page = bookPage(s)) {
                         // One copy of the settings gives both the block and its register's rule,
                         // and the coroutine takes it by value so that it outlives this opener.
                         const reservation_book::SlotSettings rules = Repo::instance().slotSettings();
                         run([](QWidget *p, reservation_book::SlotSettings r) -> QCoro::Task<> {
                             auto asked = ui::BlockDialog::open(p, r.blocks.value(0), QStringLiteral("594060"),
                                                                r.ruleFor(QStringLiteral("594060")));
                             (void)co_await asked;
                         }(page, rules));
                     }
                     Screen::settle();
                 }}};
Registrar newBlock{{QStringLiteral("book/new block"), QStringLiteral("booker"), [](Screen &s) {
                        if (ui::ReservationBookPage *page = bookPage(s))
                            run([](QWidget *p) -> QCoro::Task<> {
                                auto asked = ui::BlockDialog::open(p, std::nullopt, QString(), {});
                                (void)co_await asked;
                            }(page));
                        Screen::settle();
                    }}};
Registrar spares{{QStringLiteral("book/account's spares"), QStringLiteral("booker"), [](Screen &s) {
                      if (ui::ReservationBookPage *page = bookPage(s))
                          run([](ui::ReservationBookPage *p) -> QCoro::Task<> {
                              // first() needs the current register to have at least one segment.
                              const reservation_book::BookSegment segment = p->current().segments().first();
                              auto asked = ui::book_rules_dialogs::sparesDialog(
                                  p, reservation_book::accountOf(QStringLiteral("594060"), 0), segment, 4, true);
                              (void)co_await asked;
                          }(page));
                      Screen::settle();
                  }}};
// Without a backend the booking unit stands in its failure state.
Registrar bookingUnit{{QStringLiteral("book/booking unit"), QStringLiteral("branch"), [](Screen &s) {
                           if (QWidget *page = s.open(s.shell->items().first().label))
                               run(ui::booking_unit::showBookingUnit(page));
                           // Two conditions, since the dialog may not be up yet, and while loading
                           // it does not show its final state. The wait ends after about 1.5
                           // seconds at the latest, and the case goes on either way.
                           Screen::waitFor([&] {
                               auto *d = s.find<ui::BookingUnitDialog>(QString());
                               return d && !d->loading();
                           }, 1500);
                       }}};

} // namespace
