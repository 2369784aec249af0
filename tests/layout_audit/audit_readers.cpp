// The meter reader's and the auditor's pages, sheets and dialogs that the
// walk of their destinations does not open, over the seeded reader days.
#include "audit.h"

#include "fake_camera.h"
#include "testsupport.h"

#include "core/platform/camera.h"
#include "data/store/repo.h"
#include "ui/frame/amount_field.h"
#include "ui/frame/shell.h"
#include "ui/readers/account_dialogs.h"
#include "ui/readers/audit_day_page.h"
#include "ui/readers/bill_scanner.h"
#include "ui/readers/confirm_sheet.h"
#include "ui/readers/reader_app.h"
#include "ui/readers/reader_collection_page.h"
#include "ui/readers/reader_edits_page.h"
#include "ui/readers/reader_labels.h"
#include "ui/readers/reader_statements_page.h"
#include "ui/readers/readers_page.h"
#include "ui/readers/refused_bills_page.h"

#include <QDir>
#include <QLineEdit>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using layout_audit::Registrar;
using layout_audit::Screen;

// Starts `task` and leaves it running: the audit closes what it opened.
void run(QCoro::Task<> task)
{
    // The task is moved into the coroutine's parameter, so its frame owns it while it is
    // suspended. QCoro starts the coroutine at once and dropping the returned task does not cancel
    // it, so a dialog that waits for an answer stays open after run() returns.
    [](QCoro::Task<> t) -> QCoro::Task<> { co_await t; }(std::move(task));
}

// Pushes `page` over the role's first destination.
void push(Screen &s, QWidget *page)
{
    // The page has no parent until the shell takes it, so it is deleted here if the first
    // destination does not open. A caller must not touch its pointer after this call; the cases
    // below do their setting up before it.
    if (QWidget *under = s.open(s.shell->items().first().label))
        run(ui::ShellScope::push(under, page));
    else
        delete page;
    Screen::settle();
}

// The newest seeded day of that status, if any.
std::optional<models::ReaderDay> dayOf(models::DayStatus status, bool overrun = false)
{
    // Asks the store for one status, of either ordinary or violations days, and takes the first
    // answer.
    Repo::DayFilter f;
    f.statuses = QList<models::DayStatus>{status};
    f.overrun = overrun;
    const QList<models::ReaderDay> days = Repo::instance().readerDays(f);
    if (days.isEmpty()) {
        // A seed without such a day fails the case here, once for all callers; they only have to
        // skip their work on nullopt.
        ADD_FAILURE() << "no seeded reader day of status " << int(status);
        return std::nullopt;
    }
    return days.first();
}

// The day holds only the reader's id, so the name is looked up in the audit page's own list of
// readers, as the day page needs it for its title.
QString labelOf(const models::ReaderDay &day)
{
    return ui::bills_audit_page::name(ui::bills_audit_page::readers(), day.readerId);
}

// ---- the meter reader ----------------------------------------------------------------------

Registrar collection{{QStringLiteral("readers/collection, cash"), QStringLiteral("reader"),
                      [](Screen &s) { push(s, new ui::ReaderCollectionPage(models::PayKind::cash)); }}};
Registrar collectionElectronic{{QStringLiteral("readers/collection, electronic"), QStringLiteral("reader"),
                                [](Screen &s) { push(s, new ui::ReaderCollectionPage(models::PayKind::electronic)); }}};
Registrar collectionOverruns{{QStringLiteral("readers/collection, violations"), QStringLiteral("reader"),
                              [](Screen &s) {
                                  // The mode lives outside the page, so it is switched and settled
                                  // before the page is built.
                                  ui::reader_app::setReaderOverrun(true);
                                  Screen::settle();
                                  push(s, new ui::ReaderCollectionPage(models::PayKind::cash));
                              }}};
Registrar statements{{QStringLiteral("readers/statements of a month"), QStringLiteral("reader"), [](Screen &s) {
                          // Sets the mode back explicitly, so the case shows ordinary statements
                          // even when the violations case ran before it.
                          ui::reader_app::setReaderOverrun(false);
                          auto *page = new ui::ReaderStatementsPage(models::PayKind::cash);
                          // The month is chosen before the push, so the page comes up on that
                          // month's statements; the next case leaves this out and shows the page
                          // as it first opens.
                          page->chooseMonth(QStringLiteral("2026-03"));
                          push(s, page);
                      }}};
Registrar statementMonths{{QStringLiteral("readers/statements"), QStringLiteral("reader"),
                           [](Screen &s) { push(s, new ui::ReaderStatementsPage(models::PayKind::cash)); }}};
Registrar refused{{QStringLiteral("readers/refused bills"), QStringLiteral("reader"),
                   [](Screen &s) { push(s, new ui::RefusedBillsPage); }}};
Registrar edits{{QStringLiteral("readers/edits"), QStringLiteral("reader"), [](Screen &s) {
                     auto *page = new ui::ReaderEditsPage;
                     // The second tab is picked while the page is still the case's own, before
                     // push() may delete it.
                     page->setTab(1);
                     push(s, page);
                 }}};
// The bill sheet filled by hand, with the pay switch and the pin.
Registrar sheet{{QStringLiteral("readers/bill sheet"), QStringLiteral("reader"), [](Screen &s) {
                     QWidget *page = s.open(s.shell->items().first().label);
                     if (!page)
                         return;
                     ui::bill_scanner::ConfirmOptions o;
                     o.pay = models::PayKind::cash;
                     // An empty callback is enough: the case shows the pin but never presses it.
                     o.onPin = [](std::optional<models::PayKind>) {};
                     // The page and the options are passed by value into the coroutine's frame,
                     // because the sheet outlives this function and its local options. No bill is
                     // passed, so the sheet starts empty and is filled by hand below.
                     run([](QWidget *p, ui::bill_scanner::ConfirmOptions o) -> QCoro::Task<> {
                         auto asked = ui::bill_scanner::confirmBill(p, std::nullopt, o);
                         (void)co_await asked;
                     }(page, o));
                     // The sheet opens from within the coroutine, so it is polled for before its
                     // fields are touched. It is asked for again after the wait, since the wait
                     // may also end without one.
                     Screen::waitFor([&] { return ui::bill_scanner::openSheet(page) != nullptr; });
                     if (ui::ConfirmSheet *sheet = ui::bill_scanner::openSheet(page)) {
                         // The fields are written directly, with a full account number and a
                         // seven-digit amount, to show the sheet filled without the bill being
                         // confirmed.
                         sheet->accountField()->setText(QStringLiteral("591234000170"));
                         sheet->amountField()->setText(QStringLiteral("1250000"));
                     }
                     Screen::settle();
                 }}};
// A part payment's correction of a scanned bill, the picker open on industrial.
Registrar sheetCorrection{{QStringLiteral("readers/bill sheet, part payment correction"), QStringLiteral("reader"),
                           [](Screen &s) {
                               QWidget *page = s.open(s.shell->items().first().label);
                               if (!page)
                                   return;
                               // The bill reads 30000 and 12000 is given as paid, both as the
                               // current and as the stored amount, so the sheet opens on a part
                               // payment with 18000 of the total left.
                               models::BillRead read;
                               read.account = QStringLiteral("591234000188");
                               read.total = 30000;
                               ui::bill_scanner::ConfirmOptions o;
                               o.title = u"تصحيح القائمة"_s;
                               o.pay = models::PayKind::cash;
                               o.paid = 12000;
                               o.stored = ui::bill_scanner::ConfirmOptions::Stored{12000, true};
                               // The remembered type is what puts the picker on industrial; the
                               // bill read above carries no type.
                               o.rememberedType = models::AccountType::industrial;
                               run([](QWidget *p, models::BillRead r, ui::bill_scanner::ConfirmOptions o) -> QCoro::Task<> {
                                   auto asked = ui::bill_scanner::confirmBill(p, r, o);
                                   (void)co_await asked;
                               }(page, read, o));
                               Screen::waitFor([&] { return ui::bill_scanner::openSheet(page) != nullptr; });
                           }}};

// ---- the bill scanner, over a fake camera and recogniser ------------------------------------

testing_support::CameraLog &cameraLog()
{
    // One log serves all the scanner cases and is never deleted, so the fake camera and
    // recogniser, which keep its address, can use it for as long as they exist. What a case leaves
    // in it is cleared on opening and on closing.
    static auto *log = new testing_support::CameraLog;
    return *log;
}

// How the device's camera behaves in a case.
enum class Device { none, denied, starting, running };

// Null while no scanner is open, which is how the opening is waited for and how the closing knows
// whether there is a page to leave.
ui::BillScannerPage *scanner(Screen &s) { return s.find<ui::BillScannerPage>(QStringLiteral("BillScannerPage")); }

// Opens the scanner over the reader's home; `then` drives it on.
void openScanner(Screen &s, Device device, const std::function<void(ui::BillScannerPage *)> &then = {})
{
    testing_support::CameraLog &log = cameraLog();
    // The shared log is reset first: no queued answers, readings let through, and the camera's
    // start held back only for the starting case.
    log.answers.clear();
    log.gate.open = true;
    log.startGate.open = device != Device::starting;
    if (device == Device::none) {
        platform::setCamera(nullptr);
    } else {
        // One back camera is offered. The last argument is the error it answers with: the
        // access-denied code for the denied case, an empty string for the others.
        platform::setCamera(std::make_unique<testing_support::FakeCameras>(
            &log, QList<platform::CameraInfo>{{QStringLiteral("back"), platform::LensFacing::back, 90}}, QDir::tempPath(),
            device == Device::denied ? QString::fromLatin1(platform::cameraAccessDenied) : QString()));
    }
    platform::setTextRecognition(std::make_unique<testing_support::FakeRecognition>(&log));
    QWidget *page = s.open(s.shell->items().first().label);
    if (!page)
        return;
    // The scan ends only when a bill is taken or the page is left, so it runs detached, and the
    // page goes in as a parameter to outlast the lambda.
    run([](QWidget *p) -> QCoro::Task<> {
        auto scanning = ui::bill_scanner::scanBill(p);
        (void)co_await scanning;
    }(page));
    Screen::waitFor([&] { return scanner(s) != nullptr; });
    Screen::settle();
    ui::BillScannerPage *scan = scanner(s);
    // The expectation reports a missing scanner but does not stop the function, hence the null
    // test that follows. The same test skips an empty then, which calling would throw on.
    EXPECT_NE(scan, nullptr);
    if (scan && then)
        then(scan);
    Screen::settle();
}

// A frame from the stream, far enough after the last to be read.
void deliver()
{
    // The clock moves first, so that the frame counts as later than the one before; two frames at
    // the same held time would be too close for the second to be read. The cast leaves any other
    // clock alone.
    if (auto *clock = dynamic_cast<testing_support::FixedClock *>(&platform::clock()))
        clock->advance(100 * 1000);
    auto *fake = dynamic_cast<testing_support::FakeCameras *>(platform::camera());
    // The signal is raised on the last camera the fake handed out, as a device would do it. Before
    // one has been handed out there is nothing to send from, and the call only settles.
    if (fake && fake->last)
        Q_EMIT fake->last->frameArrived(testing_support::cameraFrame());
    Screen::settle();
}

// Undoes openScanner in an order that matters: leave the page, let through whatever the gates
// still hold, settle so that those coroutines run to their end, and only then take the camera and
// the recogniser away from under them.
void closeScanner(Screen &s)
{
    if (ui::BillScannerPage *page = scanner(s))
        page->leave();
    testing_support::CameraLog &log = cameraLog();
    // Leftover answers are dropped before the gates open, so a reading released here does not use
    // one meant for the case.
    log.answers.clear();
    log.gate.release();
    log.startGate.release();
    Screen::settle();
    platform::setCamera(nullptr);
    platform::setTextRecognition(nullptr);
}

// The fourth place, where other cases pass their backend, stays empty; closeScanner goes in the
// fifth, so the fakes are removed once the case is done.
Registrar scanNoCamera{{QStringLiteral("readers/scanner, no camera"), QStringLiteral("reader"),
                        [](Screen &s) { openScanner(s, Device::none); }, {}, closeScanner}};
Registrar scanDenied{{QStringLiteral("readers/scanner, camera denied"), QStringLiteral("reader"),
                      [](Screen &s) { openScanner(s, Device::denied); }, {}, closeScanner}};
// The start gate stays shut for this device, so the page stays at its waiting state until
// closeScanner releases it.
Registrar scanStarting{{QStringLiteral("readers/scanner, starting"), QStringLiteral("reader"),
                        [](Screen &s) { openScanner(s, Device::starting); }, {}, closeScanner}};
// Frames read, no account in them yet.
Registrar scanReading{{QStringLiteral("readers/scanner, reading"), QStringLiteral("reader"),
                       [](Screen &s) {
                           openScanner(s, Device::running, [](ui::BillScannerPage *) {
                               // openScanner has emptied the answers and none are queued here, so
                               // both frames are read without finding an account.
                               deliver();
                               deliver();
                           });
                       },
                       {}, closeScanner}};
// A bill read (not yet steady) and the longest note under it.
Registrar scanRead{{QStringLiteral("readers/scanner, a bill read and a note"), QStringLiteral("reader"),
                    [](Screen &s) {
                        openScanner(s, Device::running, [](ui::BillScannerPage *) {
                            testing_support::CameraLog &log = cameraLog();
                            // The queue is filled here, inside the callback, because openScanner
                            // clears it before the page opens. It holds four answers for the four
                            // frames below: the bill once, which is not enough to be steady, then
                            // three notes.
                            log.answers = {testing_support::billAnswer()};
                            // Each note is 160 letters w with no space to break at, the hardest
                            // text to fit on the page.
                            for (int i = 0; i < 3; ++i)
                                log.answers.push_back({{}, QString(160, QLatin1Char('w'))});
                            for (int i = 0; i < 4; ++i)
                                deliver();
                        });
                    },
                    {}, closeScanner}};
// A photograph being read: the button waits.
Registrar scanCapture{{QStringLiteral("readers/scanner, capturing"), QStringLiteral("reader"),
                       [](Screen &s) {
                           openScanner(s, Device::running, [](ui::BillScannerPage *page) {
                               // The gate is shut before the capture starts, so its reading is
                               // held and the page stays in the capturing state. closeScanner
                               // opens the gate again.
                               cameraLog().gate.open = false;
                               run(page->capture());
                           });
                       },
                       {}, closeScanner}};

// ---- the auditor ---------------------------------------------------------------------------

void auditDay(Screen &s, models::DayStatus status, bool overrun = false)
{
    // Opens the day's page over the auditor's first destination. Without a seeded day nothing is
    // opened, and dayOf has already failed the case.
    if (const auto day = dayOf(status, overrun))
        push(s, new ui::AuditDayPage(*day, labelOf(*day)));
}

Registrar daySent{{QStringLiteral("audit/day, sent"), QStringLiteral("auditor"),
                   [](Screen &s) { auditDay(s, models::DayStatus::sent); }}};
// Asks for the same status as the case before it; only the overrun flag differs, which makes the
// store look among the violations days.
Registrar dayViolations{{QStringLiteral("audit/day, violations"), QStringLiteral("auditor"),
                         [](Screen &s) { auditDay(s, models::DayStatus::sent, true); }}};
Registrar dayAudited{{QStringLiteral("audit/day, audited"), QStringLiteral("auditor"),
                      [](Screen &s) { auditDay(s, models::DayStatus::audited); }}};
Registrar dayCashbox{{QStringLiteral("audit/day, sent to the cash box"), QStringLiteral("auditor"),
                      [](Screen &s) { auditDay(s, models::DayStatus::cashbox); }}};
Registrar correction{{QStringLiteral("audit/correction form"), QStringLiteral("auditor"), [](Screen &s) {
                          // The form is opened straight from the page class over the first
                          // destination, without the day's page in between. It needs a real bill,
                          // so a sent day is found first and its bills are looked up by its id.
                          const auto day = dayOf(models::DayStatus::sent);
                          QWidget *page = s.open(s.shell->items().first().label);
                          if (!day || !page)
                              return;
                          Repo::BillFilter f;
                          f.dayId = day->id;
                          const QList<models::Bill> bills = Repo::instance().bills(f);
                          if (bills.isEmpty())
                              return;
                          // The form waits for its answer in the detached task, so the case ends
                          // with it open and nothing saved.
                          run(ui::AuditDayPage::edit(page, bills.first()));
                          Screen::settle();
                      }}};
Registrar auditQuestion{{QStringLiteral("audit/audit question"), QStringLiteral("auditor"), [](Screen &s) {
                             const auto day = dayOf(models::DayStatus::sent);
                             QWidget *page = s.open(s.shell->items().first().label);
                             // Both are needed: the day to ask about and a page to ask over. The
                             // question is left unanswered, so the seeded day keeps its status for
                             // the other cases.
                             if (day && page)
                                 run(ui::AuditDayPage::audit(page, *day, 2));
                             Screen::settle();
                         }}};
Registrar cashboxQuestion{{QStringLiteral("audit/cash box question"), QStringLiteral("auditor"), [](Screen &s) {
                               // The question is about an audited day, where the audit question
                               // above takes a sent one.
                               const auto day = dayOf(models::DayStatus::audited);
                               QWidget *page = s.open(s.shell->items().first().label);
                               if (day && page)
                                   run(ui::AuditDayPage::toCashbox(page, *day));
                               Screen::settle();
                           }}};

// ---- the branch's people and their accounts ----------------------------------------------
// Without a backend the account dialogs stand in their failure state.

Registrar auditorAccounts{{QStringLiteral("readers/auditor accounts"), QStringLiteral("branch"), [](Screen &s) {
                               if (QWidget *page = s.open(s.shell->items().first().label))
                                   run(ui::readers_page::showAuditorAccounts(page));
                               // The failure view comes only after the accounts call has given up,
                               // so it is waited for by name, with 1500 as the limit.
                               Screen::waitFor([&] { return s.find(QStringLiteral("AccountFailure")) != nullptr; }, 1500);
                           }}};
Registrar readerAccount{{QStringLiteral("readers/reader account"), QStringLiteral("branch"), [](Screen &s) {
                             const QList<models::Reader> readers = Repo::instance().readers();
                             QWidget *page = s.open(s.shell->items().first().label);
                             // last() must not be called on an empty list, so the readers are
                             // checked together with the page.
                             if (page && !readers.isEmpty())
                                 run(ui::readers_page::showReaderAccount(page, readers.last()));
                             Screen::waitFor([&] { return s.find(QStringLiteral("AccountFailure")) != nullptr; }, 1500);
                         }}};
Registrar readerForm{{QStringLiteral("readers/reader form"), QStringLiteral("branch"), [](Screen &s) {
                          const QList<models::Reader> readers = Repo::instance().readers();
                          QWidget *page = s.open(s.shell->items().first().label);
                          // value(1) is the second reader. With only one in the list it gives a
                          // default-built reader, where an index would run past the end.
                          if (page && !readers.isEmpty())
                              run(ui::readers_page::editReader(page, readers.value(1)));
                          Screen::settle();
                      }}};
Registrar newReaderForm{{QStringLiteral("readers/new reader form"), QStringLiteral("branch"), [](Screen &s) {
                             // Leaving out the reader is what makes this the form for a new one,
                             // with empty fields.
                             if (QWidget *page = s.open(s.shell->items().first().label))
                                 run(ui::readers_page::editReader(page));
                             Screen::settle();
                         }}};

} // namespace
