// Whole days of work in a shell: opening a day, leaving it, the list under a
// pushed sheet, and a clerk who types a sheet with the keyboard alone.
#include "sheets_fixture.h"

#include "core/format.h"
#include <QPushButton>
#include "ui/frame/dialogs.h"
#include "ui/frame/locked_banner.h"
#include "ui/frame/page_stack.h"
#include "ui/frame/shell.h"
#include "ui/sheets/list_editor.h"
#include "ui/sheets/phone_row.h"
#include "ui/sheets/reader_row_editor.h"
#include "ui/sheets/reader_sheet_content.h"
#include "ui/sheets/reader_sheet_page.h"
#include "ui/sheets/sheet_line.h"
#include "ui/sheets/sheet_parts.h"
#include "ui/sheets/sheet_card.h"
#include "ui/sheets/sheets_page.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QTest>

using namespace models;
using namespace ui;
using sheetstest::SheetsTest;
using testing_support::waitUntil;

namespace {

// Drives the sheets pages inside a shell window with mouse and key events and then checks both the
// widgets and the store. A test puts a SheetsPage into the first stack of a shell, opens a sheet
// on top of it, does its work there and goes back, so the stack's depth tells where the program
// stands. Opening, saving and cleaning up finish later in the event loop, which is why steps are
// followed by waitUntil or settle before anything is checked. The free helpers send their keys to
// whichever widget has the focus, as a real keyboard would, so a lost focus makes a test fail.
class Flows : public SheetsTest
{
protected:
    void SetUp() override
    {
        SheetsTest::SetUp();
        // Today is 9 March 2026, so the fixed days used below, 2026-03-08 and 2026-03-07, lie in
        // the past and never collide with a sheet opened for today.
        clock->set(testing_support::localMicros(2026, 3, 9, 10));
    }
    ui::Shell *shellOf(QWidget *win) { return win->findChild<ui::Shell *>(); }
    // Looks at stack 0 only: 1 is the list alone, 2 is a sheet pushed over it. The window must
    // come from shellHost, because without a shell there is nothing to dereference.
    int depth(QWidget *win) { return shellOf(win)->stack(0)->depth(); }
    // Picks today in the open day picker with the keyboard.
    void pickToday(QWidget *win)
    {
        QWidget *picker = nullptr;
        waitUntil([&] { return (picker = overlay(win)) != nullptr; });
        // A failed ASSERT leaves only this helper, not the calling test; the caller notices
        // through its own wait for depth 2.
        ASSERT_TRUE(picker);
        // The key goes to the focus widget and not to `picker`, so this also needs the picker to
        // have taken the focus and to start on today.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        settle();
    }
    // Counts cards the user can see. isVisible is also false for a card whose ancestor is hidden,
    // so cards on a hidden page do not count.
    int cards(QWidget *win)
    {
        int n = 0;
        for (SheetCard *c : win->findChildren<SheetCard *>())
            n += c->isVisible() ? 1 : 0;
        return n;
    }
};

QWidget *focused()
{
    return QApplication::focusWidget();
}

void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    // The focus is read anew for each key, and the wait afterwards lets focus changes and queued
    // work happen before the next key picks its target.
    QTest::keyClick(focused(), Qt::Key(k), mods);
    QTest::qWait(30);
}

void typeKeys(const QString &text)
{
    // The focus is read once, so the whole text goes to one widget even if typing were to move the
    // focus.
    QTest::keyClicks(focused(), text);
    QTest::qWait(20);
}

// Tabs (or Shift-Tabs) until `wanted` holds for the focus widget.
bool tabTo(const std::function<bool(QWidget *)> &wanted, bool back = false)
{
    // The check comes before the key, so a widget that already has the focus costs no Tab. The
    // limit ends the search when the wanted widget is not in the tab chain.
    for (int i = 0; i < 40; ++i) {
        if (focused() && wanted(focused()))
            return true;
        key(Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier);
    }
    // The widget reached by the 40th Tab has not been looked at inside the loop.
    return focused() && wanted(focused());
}

bool isLine(QWidget *w)
{
    return qobject_cast<SheetLine *>(w) != nullptr;
}

} // namespace

// Opening a day stores its sheet at once, before any row exists; leaving it without rows has to
// take it out of the store again.
TEST_F(Flows, DayOpenedAndLeftEmptyLeavesNothing)
{
    auto *page = new SheetsPage(Channel::cash);
    QWidget *win = shellHost(page, 1360);
    page->newDay();
    pickToday(win);
    ASSERT_TRUE(waitUntil([&] { return depth(win) == 2; }));
    EXPECT_EQ(repo().sheets(Channel::cash).size(), 1);
    shellOf(win)->back();
    // The removal runs after the page has been popped, so the store is polled instead of being
    // read once.
    ASSERT_TRUE(waitUntil([&] { return repo().sheets(Channel::cash).isEmpty(); }));
    // Gives the list time to reload after the removal; a card counted too early could still belong
    // to the sheet just dropped.
    settle(120);
    EXPECT_EQ(cards(win), 0);
}

TEST_F(Flows, PickedDayReusesItsSheet)
{
    const Reader ali = person(QStringLiteral("علي"), QStringLiteral("1"));
    const Sheet old = sheet(Channel::cash, format::todayKey());
    row(old, ali, LoadSums::of(AccountType::home, 100));
    // The sheet gets its row while still open, is then marked ready and only then transferred, so
    // it is already locked when the page is built.
    repo().setSheetReady(old.id, true);
    repo().transfer(TransferScope::cash, format::todayKey());
    auto *page = new SheetsPage(Channel::cash);
    QWidget *win = shellHost(page, 1360);
    page->newDay();
    pickToday(win);
    ASSERT_TRUE(waitUntil([&] { return depth(win) == 2; }));
    // Only the transferred sheet exists: it opens, locked, and no second one.
    EXPECT_EQ(repo().sheets(Channel::cash).size(), 1);
    // The cast proves that the page on top is a reader sheet, and the id below proves that it is
    // the old one and not a fresh sheet for the same day.
    auto *reader = qobject_cast<ReaderSheetPage *>(shellOf(win)->stack(0)->top());
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->sheetId(), old.id);
    // The result of the wait is dropped on purpose of the next line, which looks again and reports
    // the failure.
    waitUntil([&] { return win->findChild<LockedBanner *>() != nullptr; });
    EXPECT_TRUE(win->findChild<LockedBanner *>());
}

// The list under a pushed sheet missed the notifications meanwhile: it
// reloads when it is shown again.
TEST_F(Flows, ListUnderAPushedSheetIsFreshAfterThePop)
{
    const Reader ali = person(QStringLiteral("علي"), QStringLiteral("1"));
    const Sheet first = sheet(Channel::cash, QStringLiteral("2026-03-08"));
    row(first, ali, LoadSums::of(AccountType::home, 100));
    auto *page = new SheetsPage(Channel::cash);
    QWidget *win = shellHost(page, 1360);
    // On a timeout the ASSERT_EQ below prints the real number of cards, which a bare failed wait
    // would not.
    waitUntil([&] { return cards(win) == 1; });
    ASSERT_EQ(cards(win), 1);
    // The returned task is not kept here; the push is seen through the stack's depth.
    sheets_page::openSheet(page, first);
    ASSERT_TRUE(waitUntil([&] { return depth(win) == 2; }));
    // Stored while the list is covered. Both sheets have a row, so neither is dropped as empty and
    // the list must show two cards; one card would be the state from before the push.
    const Sheet second = sheet(Channel::cash, QStringLiteral("2026-03-07"));
    row(second, ali, LoadSums::of(AccountType::home, 200));
    shellOf(win)->back();
    EXPECT_TRUE(waitUntil([&] { return cards(win) == 2; }));
}

// A failing clean-up after the sheet was left is written to stderr; nothing
// escapes the coroutine.
TEST_F(Flows, FailingCleanUpIsLogged)
{
    auto *page = new SheetsPage(Channel::cash);
    QWidget *win = shellHost(page, 1360);
    // It has to stay without rows, since only an empty sheet is dropped on leaving and this test
    // is about that step failing.
    const Sheet empty = sheet(Channel::cash, QStringLiteral("2026-03-08"));
    // Keeping the task lets the test ask later whether the whole coroutine, clean-up included, has
    // ended.
    QCoro::Task<> open = sheets_page::openSheet(page, empty);
    ASSERT_TRUE(waitUntil([&] { return depth(win) == 2; }));
    // Broken only after the sheet is open, so that opening works and the removal alone runs into
    // the missing table.
    repo().exec(QStringLiteral("DROP TABLE tombstones"));
    testing::internal::CaptureStderr();
    shellOf(win)->back();
    // The message is written before the coroutine ends, so the captured text may be fetched only
    // after this wait.
    EXPECT_TRUE(waitUntil([&] { return open.isReady(); }));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("cannot drop the empty sheet"), std::string::npos) << err;
}

TEST_F(Flows, AClerkTypesASheetWithTheKeyboard)
{
    const Reader ali = person(QStringLiteral("علي"), QStringLiteral("1"));
    const Reader saad = person(QStringLiteral("سعد"), QStringLiteral("2"));
    // With a single active cashier the list form chooses her itself, so the test never has to
    // visit that field.
    person(QStringLiteral("منى"), QString(), PersonRole::cashier);
    auto *page = new SheetsPage(Channel::cash);
    QWidget *win = shellHost(page, 1360);
    settle(120);
    // "كشف يوم" is the first control of the page.
    ASSERT_TRUE(tabTo([](QWidget *w) { return w->objectName() == QStringLiteral("NewDayButton"); }));
    key(Qt::Key_Space);
    pickToday(win);
    ASSERT_TRUE(waitUntil([&] { return depth(win) == 2; }));
    settle(120);
    ASSERT_TRUE(tabTo(isLine));
    // Remembered by address: after the loop the test comes back to this very widget to hold the
    // first reader.
    auto *firstLine = qobject_cast<SheetLine *>(focused());

    // Home amount and number of receipts for each reader, in the order of the lines.
    const QList<QPair<QString, QString>> amounts{{"1500", "4"}, {"2750", "6"}};
    for (int i = 0; i < amounts.size(); ++i) {
        QWidget *line = focused();
        ASSERT_TRUE(isLine(line));
        key(Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return win->findChild<ReaderRowForm *>() != nullptr; }));
        settle();
        auto *form = win->findChild<ReaderRowForm *>();
        // The form must open with the focus in the home amount, because the typing below starts
        // without a Tab.
        EXPECT_EQ(focused(), form->field(QStringLiteral("المبلغ المنزلي"))->edit());
        typeKeys(amounts.at(i).first);
        ASSERT_TRUE(tabTo([form](QWidget *w) { return w == form->receiptsEdit(); }));
        // Focus never leaves the form for the page under it.
        EXPECT_TRUE(overlay(win)->isAncestorOf(focused()));
        typeKeys(amounts.at(i).second);
        // Return in the receipts field saves the form; the overlay going away is the sign that it
        // was accepted.
        key(Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return overlay(win) == nullptr; }));
        settle(120);
        // On to the next reader's line; the last one keeps it.
        auto *content = win->findChild<ReaderSheetContent *>();
        ASSERT_TRUE(content);
        // After row 0 the focus is on line min(1, 1) = 1; after row 1 it is on min(2, 1) = 1, so
        // the last line keeps it.
        EXPECT_EQ(focused(), content->readerLine(qMin(i + 1, int(amounts.size()) - 1))) << i;
        // A save must update the lines in place and not rebuild them, otherwise `firstLine` would
        // no longer be the line on the page.
        EXPECT_EQ(content->readerLine(i), line);
    }

    // A cash-box list with the only cashier.
    ASSERT_TRUE(tabTo([](QWidget *w) { return w->objectName() == QStringLiteral("AddListButton"); }, true));
    key(Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return win->findChild<ListForm *>() != nullptr; }));
    settle();
    auto *list = win->findChild<ListForm *>();
    ASSERT_TRUE(tabTo([list](QWidget *w) { return w == list->accountEdit(); }));
    typeKeys(QStringLiteral("59001"));
    ASSERT_TRUE(tabTo([list](QWidget *w) { return w == list->amountField()->edit(); }));
    typeKeys(QStringLiteral("250"));
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return overlay(win) == nullptr; }));
    settle(120);

    // Prepare, then take the first reader out of the transfer.
    ASSERT_TRUE(tabTo([](QWidget *w) {
        auto *b = qobject_cast<QPushButton *>(w);
        return b && b->text() == QStringLiteral("تجهيز للترحيل");
    }));
    key(Qt::Key_Space);
    // Read from the store and not from the button, so the change is known to be saved.
    ASSERT_TRUE(waitUntil([&] { return repo().sheets(Channel::cash).first().status == SheetStatus::ready; }));
    settle(120);
    ASSERT_TRUE(tabTo([firstLine](QWidget *w) { return w == firstLine; }, true));
    // On a ready sheet Space on a line holds the reader back from the transfer; the `held` check
    // below depends on it.
    key(Qt::Key_Space);
    settle(120);

    const Sheet s = repo().sheets(Channel::cash).first();
    const QList<ReaderRow> rows = repo().readerRows(s.id);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(0).readerId, ali.id);
    EXPECT_EQ(rows.at(0).sums.home, 1500);
    EXPECT_EQ(rows.at(0).receipts, 4);
    EXPECT_TRUE(rows.at(0).held);
    EXPECT_EQ(rows.at(1).readerId, saad.id);
    EXPECT_EQ(rows.at(1).sums.home, 2750);
    ASSERT_EQ(repo().payments(s.id).size(), 1);
    EXPECT_EQ(repo().payments(s.id).first().amount, 250);
    // The held 1500 is left out of the total: 2750 + 250 = 3000, where counting both readers would
    // give 4500.
    EXPECT_EQ(s.total, 2750 + 250);

    // Escape leaves the sheet as the back button does.
    key(Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return depth(win) == 1; }));
}

// A sheet's card and the banner of waiting days open by mouse and key, and a
// line of a sheet (wide or narrow) taps the same way, only when it has a tap.
TEST_F(Flows, CardsBannerAndLinesTapByMouseAndKey)
{
    const Reader ali = person(QStringLiteral("علي"), QStringLiteral("1"));
    row(sheet(Channel::cash, format::todayKey()), ali, LoadSums::of(AccountType::home, 100));
    auto *page = new SheetsPage(Channel::cash);
    QWidget *win = shellHost(page, 1360);
    QWidget *card = nullptr;
    QWidget *banner = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        card = win->findChild<SheetCard *>();
        banner = win->findChild<QWidget *>(QStringLiteral("CalcBannerTile"));
        return card && banner && card->isVisible();
    }));
    settle(120);
    int taps = 0;
    // Declared after `taps`, so it is destroyed first, together with its child lines whose
    // callbacks refer to the counter.
    QWidget lines;
    auto *wide = new SheetLine({QStringLiteral("علي"), QStringLiteral("100")}, {2, 1}, false, false, nullptr,
                               [&] { ++taps; }, &lines);
    // No layout is involved, so the lines are placed by hand without overlap: 0 to 48, 60 to 124
    // and 130 to 178 in a parent 180 high.
    wide->setGeometry(0, 0, 400, 48);
    auto *narrow = new PhoneRow(1, QStringLiteral("علي"), QStringLiteral("100"), QString(), false, nullptr,
                                [&] { ++taps; }, &lines);
    narrow->setGeometry(0, 60, 400, 64);
    // The empty callback is the case of a line without a tap, such as a total.
    auto *plain = new SheetLine({QStringLiteral("المجموع"), QStringLiteral("100")}, {2, 1}, false, false, nullptr, {},
                                &lines);
    plain->setGeometry(0, 130, 400, 48);
    lines.resize(400, 180);
    lines.show();
    QCoreApplication::processEvents();

    // Point (20, 20) is inside the lines, the lowest of which is 48 high.
    const auto left = [](QWidget *w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(20, 20)); };
    const auto right = [](QWidget *w) { QTest::mouseClick(w, Qt::RightButton, {}, QPoint(20, 20)); };
    struct Case
    {
        const char *name;
        std::function<void()> act;
        bool tapped;
    };
    // Enter is the keypad key and Return the main one; both are used, as a widget has to accept
    // them separately.
    const Case cases[] = {
        {"card: left button", [&] { left(card); }, true},
        {"card: right button", [&] { right(card); }, false},
        {"card: Enter", [&] { QTest::keyClick(card, Qt::Key_Enter); }, true},
        {"card: Space", [&] { QTest::keyClick(card, Qt::Key_Space); }, true},
        {"banner: left button", [&] { left(banner); }, true},
        {"banner: Return", [&] { QTest::keyClick(banner, Qt::Key_Return); }, true},
        {"wide line: left button", [&] { left(wide); }, true},
        {"wide line: right button", [&] { right(wide); }, false},
        {"wide line: Space", [&] { QTest::keyClick(wide, Qt::Key_Space); }, true},
        {"narrow line: left button", [&] { left(narrow); }, true},
        {"narrow line: Enter", [&] { QTest::keyClick(narrow, Qt::Key_Enter); }, true},
        {"line without a tap: left button", [&] { left(plain); }, false},
        {"line without a tap: Space", [&] { QTest::keyClick(plain, Qt::Key_Space); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        taps = 0;
        c.act();
        settle(60);
        // A card or the banner answers by pushing a sheet, a line by raising the counter, so
        // either sign counts as a tap.
        EXPECT_EQ(taps > 0 || depth(win) == 2, c.tapped);
        // Back to the list before the next case, where a depth still at 2 would pass for a tap.
        if (depth(win) == 2) {
            shellOf(win)->back();
            ASSERT_TRUE(waitUntil([&] { return depth(win) == 1; }));
            settle(60);
        }
    }
}
